// Mounted motion: a rider follows the object it rides rigidly, gets off at the dismount
// transform or through the ridden object's dismount animation (checked against the tables),
// and waits where it is when the ridden object is gone.
#include "game/ai/tests/NavigationTestSupport.h"

#include "game/ai/NavigationController.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"

#include <cmath>

namespace
{
using ObjectPtr = std::shared_ptr<GameObject>;

constexpr float kMountedMotionPi = 3.14159265359f;
// Positions may differ from the expected ones by just over one unit on each axis.
constexpr float kMountedMotionPlace = 1.01f;

int32_t MountedMotionAnim(const ObjectPtr& o, int32_t id = ANIMATION)
{
    bool found = false;
    return o->FindAnimCodeVariable(id, found);
}

// Returns a copy, so a value kept by a test does not change with later steps. The variable must
// exist, as the pointer is not checked.
NiPoint3 MountedMotionVec(const ObjectPtr& o, int32_t id)
{
    return *o->FindVec3Variable(id);
}

class MountedTest : public aitest::WalkerTest
{
protected:
    void SetUp() override
    {
        WalkerTest::SetUp();
        horse = MakeActor("walker", 1500.0f, 1000.0f, 0.0f, 40.0f);
        // A fatal failure here keeps the test body from running. Below, the rider is put straight
        // into the riding state: current and target animation are both 411, so it stays mounted
        // until a test sets another target.
        ASSERT_TRUE(horse);
        *walker->FindULongVariable(INTERACTORID) = horse->GetId();
        *walker->FindBoolVariable(MOUNTED) = true;
        *walker->FindAnimCodeVariable(ANIMATION) = AnimCode(411); // "ride"
        *walker->FindAnimCodeVariable(TARGETANIM) = AnimCode(411);
    }
    void TearDown() override
    {
        horse.reset();
        WalkerTest::TearDown();
    }

    // Writes the transform directly, without stepping the horse or changing its POSITION; the
    // rider has to follow from translation and rotation alone.
    void MoveHorse(float x, float y, float heading)
    {
        *horse->FindVec3Variable(TRANSLATION) = NiPoint3(x, y, 0.0f);
        horse->FindVec3Variable(ROTATION)->z = heading;
    }

    ObjectPtr horse;
};

TEST_F(MountedTest, TheRiderFollowsTheRiddenObjectEveryStep)
{
    // An ordinary heading, a negative one and one above a full turn: the rider's heading must come
    // out within one turn for each.
    const float headings[] = {0.5f, -0.25f, 7.0f};
    float x = 1500.0f;
    for (float heading : headings)
    {
        x += 150.0f;
        MoveHorse(x, 1200.0f, heading);
        Step(walker);
        EXPECT_NEAR(MountedMotionVec(walker, TRANSLATION).x, x, kMountedMotionPlace);
        EXPECT_NEAR(MountedMotionVec(walker, TRANSLATION).y, 1200.0f, kMountedMotionPlace);
        // std::fmod keeps the sign of its first argument, so a turn is added first: -0.25 becomes
        // about 6.033, and 7.0 becomes about 0.717.
        const float expected = std::fmod(heading + 2.0f * kMountedMotionPi, 2.0f * kMountedMotionPi);
        EXPECT_NEAR(MountedMotionVec(walker, ROTATION).z, expected, 1e-5f);
        EXPECT_EQ(MountedMotionAnim(walker), 411);
        EXPECT_TRUE(walker->GetBoolVariable(MOUNTED));
    }
}

TEST_F(MountedTest, WithoutADismountAnimationTheRiderIsSetDownInTheSameStep)
{
    // The horse has no "animdismount" variable in this test, so the target 110 is reached in a
    // single step, at the horse's new place.
    MoveHorse(1800.0f, 1400.0f, -1.0f);
    *walker->FindAnimCodeVariable(TARGETANIM) = AnimCode(110);
    Step(walker);
    EXPECT_EQ(MountedMotionAnim(walker), 110);
    EXPECT_FALSE(walker->GetBoolVariable(MOUNTED));
    EXPECT_NEAR(MountedMotionVec(walker, TRANSLATION).x, 1800.0f, kMountedMotionPlace);
    EXPECT_NEAR(MountedMotionVec(walker, TRANSLATION).y, 1400.0f, kMountedMotionPlace);
    EXPECT_NEAR(MountedMotionVec(walker, ROTATION).z, 2.0f * kMountedMotionPi - 1.0f, 1e-5f);

    // Off the animal the rider no longer follows it.
    MoveHorse(2400.0f, 1400.0f, 0.0f);
    // The horse is now 600 units further on, so a rider still attached would show at 2400.
    Step(walker);
    EXPECT_NEAR(MountedMotionVec(walker, TRANSLATION).x, 1800.0f, kMountedMotionPlace);
}

TEST_F(MountedTest, TheRiddenObjectsDismountAnimationIsPlayedWhenItIsAKnownCode)
{
    // One row gives the object's dismount code, the animation expected after one step, and whether
    // the rider is moved to the horse or stays where it was.
    struct Case
    {
        uint32_t dismount;
        int32_t next;
        bool setDown;
    };
    // 412: a code within the tables; 5000 and 2^32 - 1: damaged object data.
    const Case cases[] = {{412, 412, false}, {5000, 110, true}, {0xFFFFFFFFu, 110, true}};
    // Added once before the loop, since the loop writes through the pointer found for this
    // variable.
    ASSERT_TRUE(horse->AddULongVariable("animdismount", 0));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.dismount);
        *horse->FindULongVariable(ANIMDISMOUNT) = c.dismount;
        *walker->FindBoolVariable(MOUNTED) = true;
        *walker->FindAnimCodeVariable(ANIMATION) = AnimCode(411);
        *walker->FindAnimCodeVariable(TARGETANIM) = AnimCode(110);
        *walker->FindVec3Variable(TRANSLATION) = NiPoint3(1000.0f, 1000.0f, 0.0f);
        *walker->FindCellVariable(POSITION) = At(1000.0f, 1000.0f);
        // Each step unmounts the rider and changes its animation, so the state is rebuilt for each
        // case. Rider and horse start 700 units apart to make a set-down visible.
        MoveHorse(1700.0f, 1300.0f, 0.0f);
        Step(walker);
        // With 412 the animation starts and MOUNTED is already false while the rider is still at
        // 1000. The bad codes fall back to 110 and put it at 1700.
        EXPECT_EQ(MountedMotionAnim(walker), c.next);
        EXPECT_FALSE(walker->GetBoolVariable(MOUNTED));
        EXPECT_NEAR(MountedMotionVec(walker, TRANSLATION).x, c.setDown ? 1700.0f : 1000.0f, kMountedMotionPlace);
    }
}

TEST_F(MountedTest, ARiderOfAVanishedObjectWaitsWhereItIs)
{
    MoveHorse(1700.0f, 1200.0f, 0.0f);
    // One step with the horse still there, so the place remembered is the one beside it and not
    // the starting place.
    Step(walker);
    const NiPoint3 riding = MountedMotionVec(walker, TRANSLATION);
    // The id is needed before the pointer is dropped. Both the manager's object and the fixture's
    // own reference go, so the test does not keep the horse alive.
    GAMEOBJECTMANAGER().DestroyObject(horse->GetId());
    horse.reset();
    *walker->FindAnimCodeVariable(TARGETANIM) = AnimCode(110);
    Step(walker, 3);
    // The comparison is exact: three steps may not shift the rider at all. The wish to get off
    // (110) stays unanswered, with the rider still mounted in 411.
    EXPECT_EQ(MountedMotionVec(walker, TRANSLATION), riding);
    EXPECT_TRUE(walker->GetBoolVariable(MOUNTED));
    EXPECT_EQ(MountedMotionAnim(walker), 411);
}
} // namespace
