// The pursuer on a flat open world: an animal chasing another animal plans its approach again
// when the prey leaves the recorded place or turns beyond the tolerance, and gives up when no
// way is found.
#include "game/ai/tests/NavigationTestSupport.h"

#include "game/ai/AISystemImpl.h"
#include "game/ai/NavigationRequests.h"
#include "game/ai/NavigationServices.h"
#include "game/ai/PursuanceController.h"
#include "game/behaviour/AnimalAIController.h"
#include "game/behaviour/StaffAIController.h"
#include "game/behaviour/StateMachine.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/ParameterKeys.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using ObjectPtr = std::shared_ptr<GameObject>;

// The first two are values of AISTATE, and kFree is also the state asked for on giving up. The
// other three are animation codes passed to GoToObject or StartJobAt.
constexpr int32_t kFollow = 6, kFree = 2, kPursueStand = 110, kFight = 117, kEat = 170;

cPosition Pos(const GameObject& o, int32_t id)
{
    bool found = false;
    return o.FindPositionVariable(id, found);
}

bool Flag(const GameObject& o, int32_t id)
{
    return o.GetBoolVariable(id);
}

// Fixture with a chaser and its prey 800 units apart. The pursuer is called directly, but it
// reaches the actor's state machine through the AI system, so that machine must be registered
// there.
class PursueTest : public aitest::NavigationWorldTest
{
protected:
    void SetUp() override
    {
        NavigationWorldTest::SetUp();
        MakeWorld();
        animals = new AnimalAIController;
        // The name matters: with no machine registered under it the pursuer leaves the animal as
        // it is, which a later test relies on.
        AISYSTEM().RegisterController("animalai", animals);
        chaser = MakeActor("walker", 1000.0f, 1000.0f);
        prey = MakeActor("walker", 1800.0f, 1000.0f);
        ASSERT_TRUE(chaser && prey);
        // The chaser takes its place in front of the prey.
        ASSERT_TRUE(prey->AddBoolVariable("interactorfront", true));
        // The variable may or may not come with the actor, so it is added or overwritten. 3000 is
        // well beyond the greatest distance used here: after a sideways move of 600 the two are
        // sqrt(800² + 600²) = 1000 apart.
        float* radius = chaser->FindFloatVariable(INFLUENCERADIUS);
        if (!radius)
            chaser->AddFloatVariable("influenceradius", 3000.0f);
        else
            *radius = 3000.0f;
    }
    void TearDown() override
    {
        // The fixture's references go before the base class takes the world down.
        chaser.reset();
        prey.reset();
        animals = nullptr;
        NavigationWorldTest::TearDown();
    }

    // The chaser walks towards the prey to play the animation, in the follow state.
    void Chase(AnimCode animation)
    {
        // This plans the path and records where the prey stands. The state and the difference are
        // written afterwards so that the test's values hold: a difference of 100 gives a tolerance
        // of 50, so a step of 40 stays inside and one of 600 does not.
        ASSERT_TRUE(animals->GoToObject(chaser, prey, animation));
        ASSERT_TRUE(HasNavigationPath(*chaser));
        *chaser->FindLongVariable(AISTATE) = kFollow;
        *chaser->FindLongVariable(INTERACTORDIFF) = 100;
    }

    // Moves the prey by (dx, dy) and turns it by the angle.
    void MovePrey(float dx, float dy, float turn = 0.0f)
    {
        // Changes the translation in place; the cell position is then derived from it again,
        // because the pursuer compares positions and would not notice a changed translation alone.
        NiPoint3& at = *prey->FindVec3Variable(TRANSLATION);
        at.x += dx;
        at.y += dy;
        *prey->FindCellVariable(POSITION) = COLLISIONSYSTEM().PositionAt(at.x, at.y);
        prey->FindVec3Variable(ROTATION)->z += turn;
    }

    bool ChangeRequested() const { return Flag(*chaser, AISTATECHANGE); }

    NiPointer<AnimalAIController> animals;
    NiPointer<PursuanceController> pursuer = new PursuanceController;
    ObjectPtr chaser;
    ObjectPtr prey;
};

// Needs no world: two bare objects carry just the variables of the comparison. With difference 4
// the tolerance is 2, which a step of (2, 1), about 2.24 long, exceeds. The angle limit is pi / 8,
// about 0.393, so a turn of 0.39 passes and 0.4 does not. With difference 100000 the limit is
// 50000, whose square no longer fits 32 bits.
TEST(PursuitTargetMoved, ToleranceIsHalfTheDifferenceOrAnEighthTurn)
{
    const struct
    {
        int32_t dx, dy;
        float heading, recorded;
        int32_t diff;
        bool moved;
    } cases[] = {
        {0, 0, 1.0f, 1.0f, 0, false},          // unchanged
        {1, 0, 1.0f, 1.0f, 0, true},           // no tolerance: any step
        {0, 0, 1.001f, 1.0f, 0, true},         // no tolerance: any turn
        {2, 0, 1.0f, 1.0f, 4, false},          // exactly half of the difference
        {2, 1, 1.0f, 1.0f, 4, true},           // beyond half of it
        {0, 0, 1.39f, 1.0f, 4, false},         // within an eighth of a half turn
        {0, 0, 1.4f, 1.0f, 4, true},           // beyond it
        {0, 0, 0.6f, 1.0f, 4, true},           // beyond it the other way
        {0, 0, 6.2f, 0.05f, 4, true},          // headings are not wrapped
        {40000, 0, 1.0f, 1.0f, 100000, false}, // far-apart positions do not overflow
        {60000, 0, 1.0f, 1.0f, 100000, true},
    };
    for (const auto& c : cases)
    {
        GameObject target;
        GameObject actor;
        target.AddPositionVariable("position", cPosition{100 + c.dx, 200 + c.dy, 5});
        target.AddVec3Variable("rotation", NiPoint3(0.0f, 0.0f, c.heading));
        actor.AddPositionVariable("interactorpos", cPosition{100, 200, 5});
        actor.AddFloatVariable("interactordir", c.recorded);
        actor.AddLongVariable("interactordiff", c.diff);
        EXPECT_EQ(HasPursuitTargetMoved(target, actor), c.moved)
            << c.dx << "," << c.dy << " " << c.heading << " diff " << c.diff;
    }
}

TEST_F(PursueTest, PreyLeavingThePlaceIsApproachedAgain)
{
    Chase(AnimCode(kEat));
    const cPosition goal = Pos(*chaser, TARGETPOS);
    MovePrey(0.0f, 600.0f);
    pursuer->UpdateObject(chaser);

    EXPECT_EQ(Pos(*chaser, INTERACTORPOS), Pos(*prey, POSITION));
    // A new goal, and not just a newly recorded place, shows that the path was planned again.
    EXPECT_NE(Pos(*chaser, TARGETPOS), goal);
    EXPECT_TRUE(HasNavigationPath(*chaser));
    EXPECT_FALSE(ChangeRequested());
    // The collision queries are bounded only while the approach is planned.
    EXPECT_EQ(COLLISIONSYSTEM().GetSearchRadius(), 0);
}

TEST_F(PursueTest, PreyTurningBeyondTheToleranceIsApproachedAgain)
{
    Chase(AnimCode(kEat));
    // The prey stays where it is and turns by 0.5, more than pi / 8, so the turn alone must set
    // off the new approach.
    MovePrey(0.0f, 0.0f, 0.5f);
    pursuer->UpdateObject(chaser);
    bool found = false;
    EXPECT_FLOAT_EQ(chaser->FindFloatVariable(INTERACTORDIR, found),
                    prey->FindVec3Variable(ROTATION)->z);
}

TEST_F(PursueTest, NothingIsPlannedOutsideTheFollowStateOrWithoutAnApproach)
{
    const struct
    {
        const char* what;
        int32_t state;
        AnimCode animation;
        bool cancelGoal;
        float dx;
    } cases[] = {
        {"inside the tolerance", kFollow, AnimCode(kEat), false, 40.0f},
        {"another state", kFree, AnimCode(kEat), false, 600.0f},
        {"an approach to stand", kFollow, AnimCode(kPursueStand), false, 600.0f},
        {"no goal", kFollow, AnimCode(kEat), true, 600.0f},
    };
    for (const auto& c : cases)
    {
        // Each row chases anew, since the row before may have changed the state or cancelled the
        // goal.
        Chase(c.animation);
        *chaser->FindLongVariable(AISTATE) = c.state;
        if (c.cancelGoal)
            chaser->FindPositionVariable(TARGETPOS)->cell = -1;
        // Taken after the row's changes and before the prey moves, so that the cancelled goal is
        // compared with itself. Apart from the first row the prey moves 600, which would cause a
        // new approach if the row's condition did not prevent it.
        const cPosition recorded = Pos(*chaser, INTERACTORPOS);
        const cPosition goal = Pos(*chaser, TARGETPOS);
        MovePrey(c.dx, 0.0f);
        pursuer->UpdateObject(chaser);
        EXPECT_EQ(Pos(*chaser, INTERACTORPOS), recorded) << c.what;
        EXPECT_EQ(Pos(*chaser, TARGETPOS), goal) << c.what;
        EXPECT_FALSE(ChangeRequested()) << c.what;
        // Puts the prey back, so that every row starts from the same distance.
        MovePrey(-c.dx, 0.0f);
    }
}

TEST_F(PursueTest, NoWayToThePreyGivesUpWithTheModesOff)
{
    Chase(AnimCode(kEat));
    // All three modes are switched on first; otherwise finding them off at the end would prove
    // nothing.
    for (void (*mode)(const ObjectPtr&, bool) : {SetRunMode, SetDiveMode, SetFlyMode})
        mode(chaser, true);
    COLLISIONSYSTEM().SetCallLimit(0); // every path search fails
    MovePrey(0.0f, 600.0f);
    pursuer->UpdateObject(chaser);

    EXPECT_TRUE(ChangeRequested());
    bool found = false;
    EXPECT_EQ(chaser->FindLongVariable(AISTATETARGET, found), kFree);
    EXPECT_FALSE(GetRunMode(chaser));
    EXPECT_FALSE(GetDiveMode(chaser));
    EXPECT_FALSE(GetFlyMode(chaser));
    EXPECT_FALSE(HasNavigationPath(*chaser));
    EXPECT_EQ(GetInteractor(chaser), nullptr);
}

TEST_F(PursueTest, AFightApproachedAgainMayEndFacingAnyWay)
{
    Chase(AnimCode(kFight));
    MovePrey(0.0f, 600.0f);
    pursuer->UpdateObject(chaser);
    ASSERT_TRUE(HasNavigationPath(*chaser));
    bool found = false;
    // -1 stands for no required heading at the goal.
    EXPECT_EQ(chaser->FindFloatVariable(TARGETDIR, found), -1.0f);
}

TEST_F(PursueTest, AnActorOfNoKnownKindOrWithoutItsMachineIsLeftAlone)
{
    Chase(AnimCode(kEat));
    const cPosition goal = Pos(*chaser, TARGETPOS);
    MovePrey(0.0f, 600.0f);
    // The fixture still holds the machine, but the AI system no longer knows it, and the lookup
    // there is what counts.
    aitest::ResetAISystem(); // no machine is registered any more
    pursuer->UpdateObject(chaser);
    EXPECT_EQ(Pos(*chaser, TARGETPOS), goal);

    // Registered again so that the second half tests the unknown kind alone: the machine is back,
    // but the actor no longer counts as an animal.
    AISYSTEM().RegisterController("animalai", animals);
    *chaser->FindBoolVariable(ANIMAL) = false;
    pursuer->UpdateObject(chaser);
    EXPECT_EQ(Pos(*chaser, TARGETPOS), goal);
    EXPECT_FALSE(ChangeRequested());
}
TEST_F(PursueTest, AKeeperFollowsTheAnimalThroughItsTradesMachine)
{
    NiPointer<StaffAIController> keepers = new StaffAIController;
    AISYSTEM().RegisterController("keeperai", keepers);
    const ObjectPtr keeper = MakeActor("keeper", 1000.0f, 1400.0f);
    ASSERT_TRUE(keeper);
    keeper->AddFloatVariable("swimdepth", 40.0f); // a keeper may stand on dry ground
    ASSERT_TRUE(keepers->StartJobAt(keeper, prey, AnimCode(kEat)));
    *keeper->FindLongVariable(AISTATE) = kFollow;
    // Read after the job has started, so that a changed goal can come from the pursuer alone.
    const cPosition goal = Pos(*keeper, TARGETPOS);
    MovePrey(0.0f, 600.0f);
    pursuer->UpdateObject(keeper);
    EXPECT_EQ(Pos(*keeper, INTERACTORPOS), Pos(*prey, POSITION));
    EXPECT_NE(Pos(*keeper, TARGETPOS), goal);
    EXPECT_FALSE(Flag(*keeper, AISTATECHANGE));

    // Without its trade's machine the keeper is left alone.
    aitest::ResetAISystem();
    // The animal machine is put back and the keeper's is not, which shows that a keeper does not
    // fall back on the machine of another kind.
    AISYSTEM().RegisterController("animalai", animals);
    const cPosition replanned = Pos(*keeper, TARGETPOS);
    // Takes the prey 600 away from the place just recorded, so a new approach would be due if the
    // machine were there.
    MovePrey(0.0f, -600.0f);
    pursuer->UpdateObject(keeper);
    EXPECT_EQ(Pos(*keeper, TARGETPOS), replanned);
    EXPECT_FALSE(Flag(*keeper, AISTATECHANGE));
}
} // namespace
