// The animal's free movement: swimming to its water, jumping over or breaking through a fence
// with the "breakout" news, following the herd's leader and the pseudo-random wander.
#include "game/ai/tests/NavigationTestSupport.h"

#include "game/ai/AISystemImpl.h"
#include "game/behaviour/AnimalAIController.h"
#include "game/behaviour/tests/BehaviourTestSupport.h"
#include "game/economy/MessageSystemImpl.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"
#include "game/world/World.h"

#include <cmath>
#include <string>
#include <vector>

namespace
{
using ObjectPtr = std::shared_ptr<GameObject>;

// Codes compared with the animal's target animation. The stand code is expected both for wandering
// and for following the herd, so the herd test tells those two apart by the target position.
constexpr int32_t kSwimAnim = 134, kJumpUp = 146, kFight = 117, kAnimalFreeMoveStand = 110, kWalk = 114;
constexpr float kPi = 3.1415927f;

// The tests prepare one animal, call ChooseFreeMove and read the decision back from the animal's
// own variables: target animation, interactor and target position. Breakouts are also read from
// the message system.
class AnimalFreeMoveTest : public aitest::NavigationWorldTest
{
protected:
    void SetUp() override
    {
        NavigationWorldTest::SetUp();
        MakeWorld();                                    // 33 x 33 cells 200 apart
        COLLISIONSYSTEM().SetCallBackParameters(5, -1); // searches run to the end
        MESSAGESYSTEM().ClearMessages();
        // The wander is derived from position and tick, so a fixed tick makes it repeatable.
        AISYSTEM().SetTickCount(0);
        machine = new AnimalAIController;
        animal = MakeActor("walker", 1000, 1000);
        ASSERT_TRUE(animal);
        Set(animal, "influenceradius", 3000.0f);
        Set(animal, "interactdistance", 40.0f);
        Set(animal, "morphscale", 1.0f);
        // A fully satisfied animal leaves fences alone; the fence tests lower this value.
        Set(animal, "satisfaction", 1.0f);
        ASSERT_TRUE(animal->FindWStringVariable(OBJECTNAME));
        *animal->FindWStringVariable(OBJECTNAME) = u"Zebra 1";
    }
    void TearDown() override
    {
        MESSAGESYSTEM().ClearMessages();
        // The animal and the controller are let go before the base class takes its world down.
        animal.reset();
        machine = nullptr;
        NavigationWorldTest::TearDown();
    }

    static void Set(const ObjectPtr& o, const std::string& name, float value)
    {
        behaviourtest::FloatVar(*o, name) = value;
    }
    static void SetFlag(const ObjectPtr& o, const std::string& name, bool on)
    {
        behaviourtest::BoolVar(*o, name) = on;
    }
    static void SetLifeCount(const ObjectPtr& o, int64_t ticks)
    {
        behaviourtest::Int64Var(*o, "lifecount") = ticks;
    }

    // A fence segment at (x, y) standing 2 x z high (half sizes 10 x 100 x z), usable from the
    // front.
    ObjectPtr Fence(float x, float y, float z)
    {
        ObjectPtr f = MakeObstacle(x, y, 10, 100);
        EXPECT_TRUE(f);
        // Only the height is changed after creation; z is a half size, so 50 gives a fence 100
        // high before decay.
        f->FindVec3Variable(DIMENSION)->z = z;
        SetFlag(f, "interactorfront", true);
        SetFlag(f, "fence", true);
        return f;
    }
    // Sets the fences the animal knows, replacing earlier ones. The order counts, because only the
    // first entries are tried.
    void KnowFences(std::vector<uint32_t> ids)
    {
        if (std::vector<uint32_t>* list = animal->FindULongVectorVariable(LISTFENCE))
            *list = std::move(ids);
        else
            ASSERT_TRUE(animal->AddULongVectorVariable("listfence", ids));
    }

    int32_t TargetAnim() const { return *animal->FindAnimCodeVariable(TARGETANIM); }
    // The id is unsigned, so the negative id of an environment object has to be cast back before
    // it is compared.
    uint32_t Interactor() const { return *animal->FindULongVariable(INTERACTORID); }
    cPosition Target() const { return *animal->FindPositionVariable(TARGETPOS); }
    // Counts the breakout messages and, along the way, checks that every message in the system
    // belongs to this animal, does not move the camera and carries its name. A message from
    // anything else therefore fails the test, whatever its label.
    int32_t BreakoutNews() const
    {
        int32_t n = 0;
        for (const auto& message : MESSAGESYSTEM().GetMessages())
        {
            n += message.label == u"breakout" ? 1 : 0;
            EXPECT_EQ(message.objectId, animal->GetId());
            EXPECT_FALSE(message.cameraJump);
            EXPECT_EQ(message.parameters, std::vector<std::u16string>{u"Zebra 1"});
        }
        return n;
    }
    // Clears the last decision so that a stale animation or interactor cannot pass for a new one.
    // The target position is left as it is.
    void Forget()
    {
        *animal->FindAnimCodeVariable(TARGETANIM) = ANIM_NONE;
        *animal->FindULongVariable(INTERACTORID) = 0;
    }

    NiPointer<AnimalAIController> machine;
    ObjectPtr animal;
};
} // namespace

TEST_F(AnimalFreeMoveTest, AWaterAnimalSwimsToOneOfItsFirstThreeWaterCells)
{
    // A pool of 5 x 5 cells 100 deep around cell (12, 5); the animal swims in it.
    for (int32_t row = 3; row <= 7; ++row)
        for (int32_t column = 10; column <= 14; ++column)
            SetWater(column + row * 33, 100.0f);
    // Run after the cells are filled; the assertion on the deep cell below confirms that the water
    // is registered before the animal is asked to swim.
    COLLISIONSYSTEM().RefreshEnvironment();
    // A new actor replaces the one from SetUp, so the values it needs are set again. At 200 per
    // cell, x 2200 is column 11 and y 1000 is row 5, which lies inside the pool.
    animal = MakeActor("walker", 2200, 1000);
    ASSERT_TRUE(animal);
    Set(animal, "influenceradius", 3000.0f);
    Set(animal, "interactdistance", 40.0f);
    Set(animal, "morphscale", 1.0f);
    Set(animal, "satisfaction", 1.0f);
    const ObjectPtr water = COLLISIONSYSTEM().GetEnvironmentObject(CollisionSystemImpl::ENV_WATER);
    ASSERT_TRUE(water);
    // The water is a single environment object, so its interactor side and its swim offer are set
    // once for the whole pool.
    SetFlag(water, "interactorfront", true);
    Set(water, "offerswim", 1.0f);
    Set(water, "waterdepth", 0.0f);
    SetFlag(animal, "waternavigator", true);
    ASSERT_TRUE(animal->AddCellListVariable("listswimwater", {}));
    // A reference to the animal's own list, so the assignments below change what ChooseFreeMove
    // reads.
    std::vector<int32_t>& cells = *animal->FindCellListVariable(LISTSWIMWATER);
    // Cell index as column plus row times 33, here 12 + 165 = 177. The dry cells 34, 35 and 36 lie
    // in row 1, outside the pool.
    const int32_t deep = 12 + 5 * 33;
    ASSERT_TRUE(COLLISIONSYSTEM().HasEnvironment(deep, CollisionSystemImpl::ENV_WATER));

    // Dry cells first: the fourth entry is never looked at, the animal wanders instead.
    cells = {1 + 1 * 33, 2 + 1 * 33, 3 + 1 * 33, deep};
    machine->ChooseFreeMove(animal);
    EXPECT_NE(TargetAnim(), kSwimAnim);
    // The same deep cell, moved from fourth to third place, is now within reach.
    cells = {1 + 1 * 33, 2 + 1 * 33, deep};
    Forget();
    ASSERT_TRUE(machine->ChooseFreeMove(animal));
    EXPECT_EQ(TargetAnim(), kSwimAnim);
    EXPECT_EQ(static_cast<int32_t>(Interactor()), -4); // the water cell

    // A land animal does not swim.
    SetFlag(animal, "waternavigator", false);
    Forget();
    machine->ChooseFreeMove(animal);
    EXPECT_NE(TargetAnim(), kSwimAnim);
}

TEST_F(AnimalFreeMoveTest, AnUnhappyAnimalJumpsALowFenceAndBreaksAWeakOne)
{
    // The fence stands (1 - 0.5) x 2 x 50 = 50 high.
    const ObjectPtr fence = Fence(1400, 1000, 50);
    Set(fence, "decay", 0.5f);
    KnowFences({fence->GetId()});
    Set(animal, "maxjumpheight", 50.0f);
    Set(animal, "strength", 0.0f);

    struct Case
    {
        float satisfaction, jump, strength;
        bool environmentAnimal;
        int32_t animation;
        int32_t news;
    };
    // The cases sit on both sides of each limit. Satisfaction must be below 0.3. A jump of 50
    // clears a fence 50 high and 49 does not. Strength must exceed the resistance, so 0.5 fails
    // against 0.5 and 0.51 succeeds.
    const std::vector<Case> cases = {
        {0.3f, 50.0f, 9.0f, false, kAnimalFreeMoveStand, 0}, // content enough: never tries
        {0.29f, 50.0f, 0.0f, false, kJumpUp, 1},
        {0.29f, 49.0f, 0.0f, false, kAnimalFreeMoveStand, 0},  // too low a jump, too weak to break
        {0.29f, 49.0f, 0.51f, false, kFight, 1}, // no stability: 1 x (1 - 0.5) < 0.51
        {0.29f, 49.0f, 0.5f, false, kAnimalFreeMoveStand, 0},
        {0.1f, 50.0f, 0.0f, true, kJumpUp, 0}, // an environment animal breaks out silently
    };
    for (const Case& c : cases)
    {
        Set(animal, "satisfaction", c.satisfaction);
        Set(animal, "maxjumpheight", c.jump);
        Set(animal, "strength", c.strength);
        SetFlag(animal, "environmentanimal", c.environmentAnimal);
        // The news is counted per case, so messages of the case before must be gone.
        MESSAGESYSTEM().ClearMessages();
        Forget();
        const std::string what = std::to_string(c.satisfaction) + " " + std::to_string(c.jump) +
                                 " " + std::to_string(c.strength);
        ASSERT_TRUE(machine->ChooseFreeMove(animal)) << what;
        EXPECT_EQ(TargetAnim(), c.animation) << what;
        // A wandering animal has no interactor; one that jumps or fights has the fence as its
        // interactor.
        EXPECT_EQ(Interactor(), c.animation == kAnimalFreeMoveStand ? 0u : fence->GetId()) << what;
        EXPECT_EQ(BreakoutNews(), c.news) << what;
    }
    // A sturdy fence holds.
    Set(fence, "stability", 2.0f);
    Set(animal, "satisfaction", 0.0f);
    Set(animal, "maxjumpheight", 0.0f);
    Set(animal, "strength", 0.9f);
    SetFlag(animal, "environmentanimal", false);
    Forget();
    ASSERT_TRUE(machine->ChooseFreeMove(animal));
    EXPECT_EQ(TargetAnim(), kAnimalFreeMoveStand);
    Set(animal, "strength", 1.1f);
    ASSERT_TRUE(machine->ChooseFreeMove(animal));
    EXPECT_EQ(TargetAnim(), kFight);
}

TEST_F(AnimalFreeMoveTest, OnlyTheFirstFourFencesAreTried)
{
    std::vector<uint32_t> ids;
    for (int i = 0; i < 5; ++i)
    {
        const ObjectPtr f = Fence(1400, 600.0f + 200.0f * i, 500); // too high
        // With a strength of 1 the animal cannot break a stability of 100, so a fight can only
        // mean that the fifth fence was reached.
        Set(f, "stability", i == 4 ? 0.0f : 100.0f);               // only the fifth breaks
        ids.push_back(f->GetId());
    }
    KnowFences(ids);
    Set(animal, "satisfaction", 0.0f);
    Set(animal, "strength", 1.0f);
    ASSERT_TRUE(machine->ChooseFreeMove(animal));
    EXPECT_EQ(TargetAnim(), kAnimalFreeMoveStand);
    EXPECT_EQ(BreakoutNews(), 0);
    // Dropping the first id moves the weak fence from fifth to fourth place, which is just within
    // the limit.
    ids.erase(ids.begin());
    KnowFences(ids);
    ASSERT_TRUE(machine->ChooseFreeMove(animal));
    EXPECT_EQ(TargetAnim(), kFight);
    EXPECT_EQ(BreakoutNews(), 1);
}

TEST_F(AnimalFreeMoveTest, TheYoungerFollowsTheOlderAndAmongEqualsTheLargerId)
{
    // The two stand about 2828 apart. A wander covers no more than about 600, so it cannot end
    // near the other animal by chance.
    const ObjectPtr leader = MakeActor("walker", 3000, 3000);
    ASSERT_TRUE(leader);
    Set(leader, "interactdistance", 40.0f);
    SetFlag(leader, "interactorback", true);
    // Both get the flag because each is followed by the other at some point in this test.
    SetFlag(animal, "interactorback", true);
    for (const ObjectPtr& o : {animal, leader})
    {
        if (int32_t* size = o->FindLongVariable(MINHERDSIZE))
            *size = 2;
        else
            ASSERT_TRUE(o->AddLongVariable("minherdsize", 2));
        if (std::vector<float>* values = o->FindFloatVectorVariable(LISTHERDVALUE))
            *values = {1.0f};
        else
            ASSERT_TRUE(o->AddFloatVectorVariable("listherdvalue", {1.0f}));
        // Equal life counts leave the id to decide who leads, until one of them is raised below.
        SetLifeCount(o, 1000);
    }
    // Each animal's herd list names the other one, matching the single value in its herd value
    // list.
    for (const auto& [o, other] : {std::pair{animal, leader}, std::pair{leader, animal}})
    {
        if (std::vector<uint32_t>* herd = o->FindULongVectorVariable(LISTHERD))
            *herd = {other->GetId()};
        else
            ASSERT_TRUE(o->AddULongVectorVariable("listherd", {other->GetId()}));
    }
    // A follower's target only has to lie within 300 of the other animal, not exactly on it.
    const auto near = [](const cPosition& a, const ObjectPtr& o)
    {
        const cPosition b = *o->FindPositionVariable(POSITION);
        return std::hypot(double(a.x - b.x), double(a.y - b.y)) < 300.0;
    };
    // The animal was made first and has the smaller id: among equals it leads.
    ASSERT_LT(animal->GetId(), leader->GetId());
    // Despite its name, the leader is the follower here, because its id is the larger one.
    ASSERT_TRUE(machine->ChooseFreeMove(leader));
    EXPECT_TRUE(near(*leader->FindPositionVariable(TARGETPOS), animal));
    EXPECT_EQ(*leader->FindAnimCodeVariable(TARGETANIM), kAnimalFreeMoveStand);
    ASSERT_TRUE(machine->ChooseFreeMove(animal));
    EXPECT_FALSE(near(Target(), leader)) << "the leader wanders";

    // The older one leads, whatever the ids.
    SetLifeCount(leader, 1001);
    Forget();
    ASSERT_TRUE(machine->ChooseFreeMove(animal));
    EXPECT_TRUE(near(Target(), leader));
    // A member of value 0 or an animal without a herd size follows nobody.
    *animal->FindFloatVectorVariable(LISTHERDVALUE) = {0.0f};
    // The target was near the leader after the last call, so a call that left it unchanged would
    // fail the check.
    ASSERT_TRUE(machine->ChooseFreeMove(animal));
    EXPECT_FALSE(near(Target(), leader));
    *animal->FindFloatVectorVariable(LISTHERDVALUE) = {1.0f};
    *animal->FindLongVariable(MINHERDSIZE) = 0;
    ASSERT_TRUE(machine->ChooseFreeMove(animal));
    EXPECT_FALSE(near(Target(), leader));
}

TEST_F(AnimalFreeMoveTest, TheWanderDependsOnPositionAndTickAndFallsBackToWalkingOn)
{
    // Tick 0: the heading is a quarter turn right of the animal's, the distance 300.
    animal->FindVec3Variable(ROTATION)->z = 0.0f;
    ASSERT_TRUE(machine->ChooseFreeMove(animal));
    EXPECT_EQ(TargetAnim(), kAnimalFreeMoveStand);
    EXPECT_EQ(Interactor(), 0u);
    // A heading of 1.5 pi points along positive y, so from (1000, 1000) the target is about (1000,
    // 1300). The check on y below fixes that direction without relying on PointAlongHeading.
    const cPosition expected = COLLISIONSYSTEM().PointAlongHeading(
        *animal->FindPositionVariable(POSITION), 1.5f * kPi, 300.0f);
    EXPECT_EQ(Target().x, expected.x);
    EXPECT_EQ(Target().y, expected.y);
    EXPECT_NEAR(Target().y - 1000, 300, 2);

    // Huge products wrap; the walk still goes at most 600 in some heading.
    for (int64_t tick : {int64_t(1), int64_t(12345), int64_t(1) << 40, INT64_MAX})
    {
        // The ticks run up to the largest 64-bit value, where multiplying the tick no longer fits
        // the type.
        AISYSTEM().SetTickCount(tick);
        Forget();
        ASSERT_TRUE(machine->ChooseFreeMove(animal)) << tick;
        const cPosition t = Target();
        const double d = std::hypot(double(t.x - 1000), double(t.y - 1000));
        // The extra 1 above 600 leaves room for rounding of the coordinates.
        EXPECT_LE(d, 601.0) << tick;
        EXPECT_GT(d, 0.0) << tick;
    }

    // A blocked target: the animal walks straight on in the chosen heading.
    AISYSTEM().SetTickCount(0);
    // Tick 0 gives the target (1000, 1300) again. With half sizes of 150 the obstacle covers y
    // from 1150 to 1450, so that point is blocked while the animal itself stands clear of it.
    MakeObstacle(1000, 1300, 150, 150);
    Forget();
    ASSERT_TRUE(machine->ChooseFreeMove(animal));
    EXPECT_EQ(TargetAnim(), kWalk);
    // In this fallback the decision is checked through the target direction, which keeps the
    // heading that was chosen for the blocked point.
    EXPECT_NEAR(*animal->FindFloatVariable(TARGETDIR), 1.5f * kPi, 1e-5f);
}
