// Steering and stepping: turning on the spot and at the target, following a path with the
// heading correction, blocked paths dropped or re-planned, and the moves by a step with fine
// offsets, slides, height limits and boats on dry ground.
#include "game/ai/tests/NavigationTestSupport.h"

#include "game/ai/MoveBlending.h"
#include "game/ai/NavigationRequests.h"
#include "game/ai/NavigationServices.h"
#include "game/ai/Steering.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"

#include <cmath>
#include <vector>

namespace
{
using ObjectPtr = std::shared_ptr<GameObject>;

constexpr float kSteeringPi = 3.14159265359f;

cPosition SteeringPos(const ObjectPtr& o, int32_t id)
{
    bool found = false;
    return o->FindCellVariable(id, found);
}
int32_t SteeringAnim(const ObjectPtr& o)
{
    bool found = false;
    return o->FindAnimCodeVariable(ANIMATION, found);
}
float Heading(const ObjectPtr& o)
{
    return GetHeading(o);
}

class SteeringTest : public aitest::WalkerTest
{
protected:
    // Steps until the object stops navigating; the animations it played, in order, without
    // repeats.
    std::vector<int32_t> RunOrder(int32_t limit)
    {
        std::vector<int32_t> played;
        for (int32_t i = 0; i < limit && IsNavigating(walker); ++i)
        {
            Step(walker);
            if (played.empty() || played.back() != SteeringAnim(walker))
                played.push_back(SteeringAnim(walker));
        }
        return played;
    }
};

TEST_F(SteeringTest, TurnsOnTheSpotAndSnapsOntoTheHeading)
{
    for (const bool atTarget : {false, true})
    {
        SCOPED_TRACE(atTarget);
        SetHeading(walker, 0.2f);
        SetAnimation(walker, 110);
        if (atTarget)
            ASSERT_TRUE(GoTo(walker, SteeringPos(walker, POSITION), 1.0f, 117, nullptr, 0, true));
        else
            *walker->FindFloatVariable(TARGETDIR) = 1.0f;
        std::vector<float> headings;
        for (int32_t i = 0; i < 8; ++i)
        {
            Step(walker);
            headings.push_back(Heading(walker));
        }
        // Stand -> turn right by 0.25 per step -> exactly 1.0 without passing it.
        EXPECT_FLOAT_EQ(headings[0], 0.2f);
        EXPECT_FLOAT_EQ(headings[1], 0.45f);
        EXPECT_FLOAT_EQ(headings[3], 0.95f);
        EXPECT_EQ(headings[4], 1.0f);
        EXPECT_EQ(headings[7], 1.0f);
        bool found = false;
        if (atTarget)
        {
            EXPECT_EQ(SteeringAnim(walker), 117); // the target animation once aligned
            EXPECT_TRUE(HasArrived(walker));
        }
        else
        {
            EXPECT_EQ(SteeringAnim(walker), 110);
            EXPECT_EQ(walker->FindFloatVariable(TARGETDIR, found), -1.0f); // done
            EXPECT_FALSE(IsNavigating(walker));
        }
        StopMoving(walker);
    }
}

TEST_F(SteeringTest, FollowsThePathTurningFirstWhereItBendsAway)
{
    const cPosition target = At(1000.0f, 2000.0f); // a quarter turn to the right of heading 0
    ASSERT_TRUE(GoTo(walker, target, -1.0f, 110, nullptr, 0, true));
    Step(walker);
    EXPECT_EQ(SteeringAnim(walker), 111); // turn left on the spot: the path lies at -pi/2
    EXPECT_EQ(SteeringPos(walker, POSITION), At(1000.0f, 1000.0f));
    const std::vector<int32_t> played = RunOrder(300);
    EXPECT_EQ(played.front(), 111);
    EXPECT_NE(std::find(played.begin(), played.end(), 114), played.end());
    EXPECT_EQ(played.back(), 110);
    EXPECT_TRUE(IsAtTarget(walker));
    EXPECT_TRUE(HasArrived(walker));
    EXPECT_FALSE(IsTargetMissed(walker));
}

TEST_F(SteeringTest, TheHeadingCorrectionFollowsTheSpeed)
{
    struct Case
    {
        int32_t gait;
        float speed;
        bool snaps;
    };
    // Walking at 16: asin(0.1) per step; running snaps onto the path; at 200 units a step the
    // largest correction is a quarter turn (no angle from an arcsine out of range).
    const Case cases[] = {{114, 16.0f, false}, {121, 16.0f, true}, {114, 200.0f, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.gait << " " << c.speed);
        walker->SetPath(nullptr);
        *walker->FindCellVariable(POSITION) = At(1000.0f, 1000.0f);
        COLLISIONSYSTEM().SetAgentPosition(walker, At(1000.0f, 1000.0f));
        ASSERT_TRUE(GoTo(walker, At(2000.0f, 1000.0f), -1.0f, 110, nullptr, 0, true));
        const float path = COLLISIONSYSTEM().GetPathHeading(walker);
        SetHeading(walker, path - 0.3f);
        const float before = Heading(walker);
        *walker->FindAnimCodeVariable(ANIMATION) = AnimCode(c.gait);
        *walker->FindVec3Variable(MOVETRANSLATION) = NiPoint3(c.speed, 0.0f, 0.0f);
        *walker->FindFloatVariable(BLENDTIME) = 0.0f;
        int32_t next = 0;
        NavigateToTarget(walker, next);
        EXPECT_EQ(next, 114);
        if (c.snaps)
            EXPECT_FLOAT_EQ(Heading(walker), COLLISIONSYSTEM().GetPathHeading(walker));
        else
            EXPECT_NEAR(TurnBetween(before, Heading(walker)), std::asin(0.1f), 1e-4f);
        EXPECT_GT(SteeringPos(walker, POSITION).x, 1000); // it stepped on
    }
}

TEST_F(SteeringTest, ABlockedPathIsDroppedOrReplannedAroundTheObstacle)
{
    for (const bool avoid : {false, true})
    {
        SCOPED_TRACE(avoid);
        walker->SetPath(nullptr);
        *walker->FindCellVariable(POSITION) = At(1000.0f, 1000.0f);
        COLLISIONSYSTEM().SetAgentPosition(walker, At(1000.0f, 1000.0f));
        SetHeading(walker, 0.0f);
        SetAvoidMode(walker, avoid);
        ASSERT_TRUE(GoTo(walker, At(2000.0f, 1000.0f), -1.0f, 110, nullptr, 0, true));
        // The way is closed after the path was found.
        ObjectPtr wall = MakeObstacle(1500.0f, 1000.0f, 60.0f, 600.0f);
        // A search budget large enough for the way around.
        COLLISIONSYSTEM().SetCallBackParameters(5, -1);
        RunOrder(400);
        if (avoid)
            EXPECT_TRUE(IsAtTarget(walker));
        else
        {
            EXPECT_TRUE(IsTargetMissed(walker));
            EXPECT_LT(SteeringPos(walker, POSITION).x, 1470);
        }
        COLLISIONSYSTEM().RemoveGameObject(wall->GetId());
        GAMEOBJECTMANAGER().DestroyObject(wall->GetId());
    }
}

TEST_F(SteeringTest, SmallStepsKeepTheirFractionsInTheCollisionSystem)
{
    float newDirection = 0.0f;
    uint32_t blocker = 0;
    const cPosition start = SteeringPos(walker, POSITION);
    EXPECT_TRUE(MoveByStep(walker, 0.4f, 0.0f, 2.0f, newDirection, blocker, false));
    EXPECT_EQ(SteeringPos(walker, POSITION), start); // nothing moved over the ground
    EXPECT_EQ(*walker->FindFloatVariable(FINEPOSX), 0.0f);
    EXPECT_FLOAT_EQ(walker->FindVec3Variable(TRANSLATION)->z, 2.0f); // the vertical step
    EXPECT_TRUE(MoveByStep(walker, 10.6f, 0.0f, 0.0f, newDirection, blocker, false));
    EXPECT_EQ(SteeringPos(walker, POSITION).x, start.x + 10);
    EXPECT_NEAR(*walker->FindFloatVariable(FINEPOSX), 0.6f, 1e-4f);
    EXPECT_TRUE(MoveByStep(walker, 10.6f, 0.0f, 0.0f, newDirection, blocker, false));
    EXPECT_EQ(SteeringPos(walker, POSITION).x, start.x + 21);
    EXPECT_EQ(newDirection, -1.0f);
}

TEST_F(SteeringTest, AWallAtAnAngleTurnsOrSlidesTheWalker)
{
    MakeObstacle(1100.0f, 1000.0f, 40.0f, 800.0f);
    for (const bool slide : {false, true})
    {
        SCOPED_TRACE(slide);
        *walker->FindCellVariable(POSITION) = At(1000.0f, 1000.0f);
        COLLISIONSYSTEM().SetAgentPosition(walker, At(1000.0f, 1000.0f));
        SetHeading(walker, kSteeringPi / 6.0f); // 30 degrees off the wall's normal
        SetSlideMode(walker, slide);
        float newDirection = -1.0f;
        uint32_t blocker = 0;
        bool moved = true;
        int32_t steps = 0;
        for (; steps < 20 && moved; ++steps)
            moved = MoveByStep(walker, 16.0f, 0.0f, 0.0f, newDirection, blocker, false);
        if (slide)
        {
            EXPECT_TRUE(moved); // sliding along it
            EXPECT_LT(SteeringPos(walker, POSITION).y, 1000 - 100);
        }
        else
        {
            EXPECT_FALSE(moved);
            EXPECT_NEAR(newDirection, kSteeringPi / 2.0f, 1e-3f); // along the wall
            EXPECT_NE(blocker, 0u);
            EXPECT_LT(SteeringPos(walker, POSITION).x, 1080);
        }
    }
    // The free walk turns to the wall's direction on the next steps.
    SetSlideMode(walker, false);
    StopMoving(walker);
    *walker->FindAnimCodeVariable(TARGETANIM) = AnimCode(114);
    SetHeading(walker, kSteeringPi / 6.0f);
    SetAnimation(walker, 114);
    int32_t next = 0;
    for (int32_t i = 0; i < 10; ++i)
        NavigateWithoutTarget(walker, next);
    bool found = false;
    EXPECT_NEAR(walker->FindFloatVariable(TARGETDIR, found), kSteeringPi / 2.0f, 1e-3f);
    EXPECT_EQ(next, 112);
}

TEST_F(SteeringTest, FreeObjectsKeepWithinTheirHeights)
{
    ObjectPtr bird = GAMEOBJECTMANAGER().CreateObject("walker", "animals", true, 0);
    ASSERT_TRUE(bird->AddFloatVariable("maxheight", 50.0f));
    ASSERT_TRUE(bird->AddFloatVariable("minheight", 20.0f));
    struct Case
    {
        bool gravity;
        float z, up;
        NiPoint3 expected;
    };
    const Case cases[] = {
        {false, 40.0f, 20.0f, NiPoint3(505.0f, 500.0f, 50.0f)},  // half the step to the top
        {false, 30.0f, -20.0f, NiPoint3(505.0f, 500.0f, 20.0f)}, // to the floor
        {true, 30.0f, 40.0f, NiPoint3(510.0f, 500.0f, 70.0f)},   // no top in gravity mode
        {true, 10.0f, -20.0f, NiPoint3(505.0f, 500.0f, 0.0f)},   // to the ground
        {false, 30.0f, 0.0f, NiPoint3(510.0f, 500.0f, 30.0f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.gravity << " " << c.z << " " << c.up);
        SetGravityMode(bird, c.gravity);
        *bird->FindVec3Variable(TRANSLATION) = NiPoint3(500.0f, 500.0f, c.z);
        float newDirection = 0.0f;
        uint32_t blocker = 0;
        EXPECT_TRUE(MoveByStep(bird, 10.0f, 0.0f, c.up, newDirection, blocker, true));
        EXPECT_EQ(*bird->FindVec3Variable(TRANSLATION), NiPoint3(500.0f, 500.0f, c.z)); // probe
        EXPECT_TRUE(MoveByStep(bird, 10.0f, 0.0f, c.up, newDirection, blocker, false));
        const NiPoint3 t = *bird->FindVec3Variable(TRANSLATION);
        EXPECT_NEAR(t.x, c.expected.x, 1e-3f);
        EXPECT_NEAR(t.y, c.expected.y, 1e-3f);
        EXPECT_NEAR(t.z, c.expected.z, 1e-3f);
    }
}

TEST_F(SteeringTest, ABoatOnDryGroundMovesOnlyUpAndDown)
{
    ASSERT_TRUE(walker->AddBoolVariable("waternavigator", true));
    const cPosition start = SteeringPos(walker, POSITION);
    float newDirection = 0.0f;
    uint32_t blocker = 0;
    EXPECT_TRUE(MoveByStep(walker, 16.0f, 0.0f, 3.0f, newDirection, blocker, false));
    EXPECT_EQ(SteeringPos(walker, POSITION), start);
    EXPECT_FLOAT_EQ(walker->FindVec3Variable(TRANSLATION)->z, 3.0f);
    ASSERT_TRUE(GoTo(walker, At(2000.0f, 1000.0f), -1.0f, 110, nullptr, 0, true));
    EXPECT_TRUE(StepAlongPath(walker, 16.0f, 0.0f, 0.0f, blocker));
    EXPECT_EQ(SteeringPos(walker, POSITION), start);
    SetWater(5 + 5 * 33, 100.0f); // the cell under (1000, 1000)
    EXPECT_TRUE(StepAlongPath(walker, 16.0f, 0.0f, 0.0f, blocker));
    EXPECT_NE(SteeringPos(walker, POSITION), start);
}
} // namespace

namespace
{
// A step of no distance and no height leaves the height as it is, but for a height of -0, which
// adding the zero step turns into +0 (not on a stranded boat, which takes no step at all).
TEST_F(SteeringTest, AStepOfNothingChangesOnlyTheSignOfAZeroHeight)
{
    struct Case
    {
        const char* name;
        bool boat;
        float z, distance, up;
        bool negativeAfter;
    };
    const Case cases[] = {
        {"-0 with +0 up", false, -0.0f, 0.0f, 0.0f, false},
        {"-0 with -0 up", false, -0.0f, 0.0f, -0.0f, true},
        {"-0 walking back", false, -0.0f, -4.0f, 0.0f, false},
        {"-0 on a stranded boat", true, -0.0f, 0.0f, 0.0f, true},
        {"+0 with -0 up", false, 0.0f, 0.0f, -0.0f, false},
    };
    float x = 1400.0f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ObjectPtr actor = MakeActor("walker", x, 1400.0f);
        x += 200.0f;
        if (c.boat)
            ASSERT_TRUE(actor->AddBoolVariable("waternavigator", true));
        actor->FindVec3Variable(TRANSLATION)->z = c.z;
        uint32_t blocker = 7;
        EXPECT_TRUE(StepAlongPath(actor, c.distance, 0.0f, c.up, blocker));
        EXPECT_EQ(blocker, 0u);
        EXPECT_EQ(actor->FindVec3Variable(TRANSLATION)->z, 0.0f);
        EXPECT_EQ(std::signbit(actor->FindVec3Variable(TRANSLATION)->z), c.negativeAfter);
    }
}
} // namespace
