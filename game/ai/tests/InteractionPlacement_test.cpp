// Interaction placement and preparation: the target transform at the interactor (node, offsets
// and headings), the preparation of each kind of target animation (partners, fees, mounting,
// jumps, stairs, doors, effects, water variants), the jump arc, the door passage and the door,
// passage and stairs position finders with their size tests.
#include "game/ai/tests/NavigationTestSupport.h"

#include "game/ai/AISystemImpl.h"
#include "game/ai/AnimCodes.h"
#include "game/ai/AnimTables.h"
#include "game/ai/InteractionPlacement.h"
#include "game/ai/MoveBlending.h"
#include "game/ai/NavigationRequests.h"
#include "game/behaviour/StateMachine.h"
#include "game/construction/LinkedObjects.h"
#include "game/economy/EcoSimImpl.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/navigation/Navigation.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"
#include "game/world/World.h"

#include "engine/main/Matrix33.h"

#include <cmath>
#include <string>

using aitest::MakeObject;

namespace
{
using ObjectPtr = std::shared_ptr<GameObject>;

constexpr float kInteractionPlacementPi = 3.14159265359f;

template <typename T>
T Var(const ObjectPtr& o, T* (GameObject::*find)(int32_t), int32_t id)
{
    T* p = ((*o).*find)(id);
    EXPECT_NE(p, nullptr) << "variable " << id;
    return p ? *p : T{};
}
NiPoint3 InteractionPlacementVec(const ObjectPtr& o, int32_t id)
{
    return Var<NiPoint3>(o, &GameObject::FindVec3Variable, id);
}
int32_t TargetAnim(const ObjectPtr& o)
{
    bool found = false;
    return o->FindAnimCodeVariable(TARGETANIM, found);
}
uint32_t InteractorId(const ObjectPtr& o)
{
    bool found = false;
    return o->FindULongVariable(INTERACTORID, found);
}
bool Flag(const ObjectPtr& o, int32_t id)
{
    return o->GetBoolVariable(id);
}
int64_t Money(const ObjectPtr& o)
{
    return Var<int64_t>(o, &GameObject::FindInt64Variable, MONEY);
}
std::string Named(const char* prefix, int32_t code)
{
    return std::string(prefix) + AnimCodes::GetName(code);
}

// A node lookup that answers for one node name only.
std::string g_nodeName;
float g_node[13];
bool FakeNodeLookup(const ObjectPtr&, const char* name, float out[13])
{
    if (g_nodeName != name)
        return false;
    for (int k = 0; k < 13; ++k)
        out[k] = g_node[k];
    return true;
}

class InteractionTest : public aitest::WalkerTest
{
protected:
    void SetUp() override
    {
        WalkerTest::SetUp();
        AnimTables::SetUp(); // the names again, should an earlier test have emptied them
        AISYSTEM().SetSecondsPerTick(0.04f);
        ECOSIM().Reset();
        ECOSIM().SetMoneyAccount(0); // the balance then shows exactly the fees taken
        former = InstallNodeTransformLookup(nullptr);
    }
    void TearDown() override
    {
        InstallNodeTransformLookup(former);
        g_nodeName.clear();
        ECOSIM().Reset();
        WalkerTest::TearDown();
    }

    // A plain object (no actor) standing at (x, y) facing the heading.
    ObjectPtr Thing(uint32_t id, float x, float y, float heading = 0.0f,
                    NiPoint3 size = NiPoint3(20.0f, 20.0f, 50.0f))
    {
        ObjectPtr o = MakeObject(id);
        o->AddVec3Variable("translation", NiPoint3(x, y, 0.0f));
        o->AddVec3Variable("rotation", NiPoint3(0.0f, 0.0f, heading));
        o->AddVec3Variable("dimension", size);
        o->AddPositionVariable("position", At(x, y));
        return o;
    }
    // A plain object with a fee the visitors accept.
    ObjectPtr Paid(uint32_t id, int32_t fee)
    {
        ObjectPtr o = Thing(id, 1100.0f, 1000.0f);
        o->AddLongVariable("fee", fee);
        o->AddLongVariable("maxfee", 2 * fee);
        o->AddBoolVariable("stop", true);
        return o;
    }
    ObjectPtr Visitor(int64_t money)
    {
        ObjectPtr v = MakeActor("visitor", 1000.0f, 1000.0f);
        EXPECT_TRUE(v);
        *v->FindInt64Variable(MONEY) = money;
        return v;
    }
    // Stores the interactor as an order at the object's place would, then prepares next.
    bool Prepare(const ObjectPtr& object, const ObjectPtr& interactor, int32_t& next)
    {
        StopAt(object, next, interactor, 0);
        return PrepareInteraction(object, next);
    }

    NodeTransformLookup former = nullptr;
};
} // namespace

TEST_F(InteractionTest, TargetTransformAddsOffsetsAndHeadingsInTheirFrames)
{
    const int32_t code = 170;
    ObjectPtr trough = Thing(900, 2000.0f, 1500.0f, kInteractionPlacementPi / 2.0f);
    trough->AddVec3Variable(Named("interactoroffset", code), NiPoint3(10.0f, 0.0f, 5.0f));
    trough->AddVec3Variable(Named("interactorheading", code), NiPoint3(0.0f, 0.0f, 90.0f));
    walker->AddVec3Variable(Named("offset", code), NiPoint3(0.0f, 20.0f, 0.0f));
    walker->AddVec3Variable(Named("heading", code), NiPoint3(0.0f, 0.0f, -45.0f));

    ComputeInteractionTransform(walker, trough, code);
    // The object's offset turns with the target heading (pi/2), the interactor's with its own
    // heading (pi/2): forward is (cos h, -sin h), sideways (sin h, cos h).
    const NiPoint3 t = InteractionPlacementVec(walker, TARGETTRANSLATION);
    EXPECT_NEAR(t.x, 2000.0f + 20.0f, 1e-3f);
    EXPECT_NEAR(t.y, 1500.0f - 10.0f, 1e-3f);
    EXPECT_NEAR(t.z, 5.0f, 1e-4f);
    EXPECT_NEAR(InteractionPlacementVec(walker, TARGETROTATION).z, kInteractionPlacementPi / 2.0f + kInteractionPlacementPi / 2.0f - kInteractionPlacementPi / 4.0f, 1e-5f);
    bool found = false;
    EXPECT_EQ(walker->FindPositionVariable(INTERACTORPOS, found), At(2000.0f, 1500.0f));
    EXPECT_FLOAT_EQ(walker->FindFloatVariable(INTERACTORDIR, found), kInteractionPlacementPi / 2.0f);
}

TEST_F(InteractionTest, TargetTransformStartsFromTheNodeOfTheAnimationsName)
{
    const int32_t code = 170;
    ObjectPtr trough = Thing(900, 2000.0f, 1500.0f, 0.3f);
    trough->FindVec3Variable(ROTATION)->x = 0.1f;
    trough->AddVec3Variable(Named("interactorheading", code), NiPoint3(0.0f, 0.0f, 90.0f));
    Matrix33 turn;
    turn.MakeZRotation(0.5f);
    for (int k = 0; k < 9; ++k)
        g_node[k] = turn.GetEntry(static_cast<uint32_t>(k / 3), static_cast<uint32_t>(k % 3));
    g_node[9] = 2100.0f;
    g_node[10] = 1400.0f;
    g_node[11] = 30.0f;
    g_node[12] = 1.0f;
    g_nodeName = AnimCodes::GetName(code);
    InstallNodeTransformLookup(FakeNodeLookup);

    ComputeInteractionTransform(walker, trough, code);
    EXPECT_EQ(InteractionPlacementVec(walker, TARGETTRANSLATION), NiPoint3(2100.0f, 1400.0f, 30.0f));
    const NiPoint3 r = InteractionPlacementVec(walker, TARGETROTATION);
    float ex = 0.0f, ey = 0.0f, ez = 0.0f;
    turn.ToEulerAnglesXYZ(ex, ey, ez);
    EXPECT_FLOAT_EQ(r.x, 0.1f); // the interactor's tilt, no roll
    EXPECT_EQ(r.y, 0.0f);
    EXPECT_NEAR(std::fabs(ez), 0.5f, 1e-5f);
    EXPECT_NEAR(r.z, ez + kInteractionPlacementPi / 2.0f, 1e-5f);

    // A code whose node the graphic lacks keeps the interactor's own transform.
    ComputeInteractionTransform(walker, trough, 110);
    EXPECT_EQ(InteractionPlacementVec(walker, TARGETTRANSLATION), NiPoint3(2000.0f, 1500.0f, 0.0f));
    EXPECT_FLOAT_EQ(InteractionPlacementVec(walker, TARGETROTATION).z, 0.3f);
}

TEST_F(InteractionTest, PartnersAreEngagedFacingTheObject)
{
    struct Case
    {
        int32_t next;
        int32_t partnerAnim;
    };
    const Case cases[] = {{117, 118}, {119, 170}, {208, 209}, {412, 209},
                          {210, 211}, {218, 219}, {303, AnimCodes::GetPerformAnim(0.0f)}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.next);
        ObjectPtr partner = MakeActor("walker", 1100.0f, 1000.0f);
        int32_t next = c.next;
        EXPECT_TRUE(Prepare(walker, partner, next));
        EXPECT_EQ(next, c.next);
        EXPECT_EQ(TargetAnim(partner), c.partnerAnim);
        EXPECT_EQ(InteractorId(partner), walker->GetId());
        bool found = false;
        EXPECT_EQ(partner->FindLongVariable(AISTATETARGET, found), AIStates::Interaction);
        EXPECT_TRUE(Flag(partner, AISTATECHANGE));
    }

    // A dead visitor is not hurt; a performer already busy does not perform; 119 needs an animal.
    ObjectPtr visitor = MakeActor("visitor", 1100.0f, 1000.0f);
    *visitor->FindLongVariable(AISTATE) = AIStates::Dead;
    int32_t next = 117;
    EXPECT_TRUE(Prepare(walker, visitor, next));
    EXPECT_FALSE(Flag(visitor, AISTATECHANGE));
    next = 119;
    EXPECT_FALSE(Prepare(walker, visitor, next));
    ObjectPtr busy = MakeActor("walker", 1200.0f, 1000.0f);
    *busy->FindULongVariable(INTERACTORID) = visitor->GetId();
    next = 303;
    EXPECT_FALSE(Prepare(walker, busy, next));
    EXPECT_FALSE(Flag(busy, AISTATECHANGE));
}

TEST_F(InteractionTest, InWaterTheWaterVariantsPlay)
{
    ObjectPtr partner = MakeActor("walker", 1100.0f, 1000.0f);
    struct Case
    {
        int32_t next, wet;
        bool result;
    };
    const Case cases[] = {{117, 228, true}, {218, 223, true}, {219, 224, true},
                          {178, 179, false}, {182, 183, false}};
    for (const bool water : {false, true})
    {
        if (water)
            SetWater(WORLD().GetCellIndexAt(1000.0f, 1000.0f), 100.0f);
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << c.next << " water " << water);
            int32_t next = c.next;
            EXPECT_EQ(Prepare(walker, partner, next), c.result);
            EXPECT_EQ(next, water ? c.wet : c.next);
        }
    }
}

TEST_F(InteractionTest, MountingTakesTheFeeOrStopsAVisitorThatCannotPay)
{
    ObjectPtr carousel = Paid(900, 5);
    carousel->AddBoolVariable("mountable", true);
    ObjectPtr rich = Visitor(100);
    int32_t next = 411;
    EXPECT_TRUE(Prepare(rich, carousel, next));
    EXPECT_EQ(next, 411);
    EXPECT_TRUE(Flag(rich, MOUNTED));
    EXPECT_TRUE(Flag(rich, INDOOR));
    EXPECT_EQ(Money(rich), 95);
    EXPECT_EQ(ECOSIM().GetMoneyAccount(), 5);
    EXPECT_EQ(InteractorId(rich), 900u);
    // Mounted already: nothing more is charged.
    next = 411;
    EXPECT_FALSE(Prepare(rich, carousel, next));
    EXPECT_EQ(Money(rich), 95);

    ObjectPtr poor = Visitor(3);
    next = 124;
    EXPECT_FALSE(Prepare(poor, carousel, next));
    EXPECT_EQ(TargetAnim(poor), 405);
    EXPECT_EQ(InteractorId(poor), 0u);
    EXPECT_FALSE(Flag(poor, MOUNTED));
    EXPECT_EQ(Money(poor), 3);
    EXPECT_EQ(ECOSIM().GetMoneyAccount(), 5);

    // Climbing up to watch: the ride plays "watch".
    *poor->FindInt64Variable(MONEY) = 10;
    next = 124;
    EXPECT_TRUE(Prepare(poor, carousel, next));
    EXPECT_EQ(next, 414);
    EXPECT_EQ(TargetAnim(poor), 414);
    EXPECT_EQ(ECOSIM().GetMoneyAccount(), 10);
}

TEST_F(InteractionTest, TheMountAnimationOfTheRiddenObjectIsRangeChecked)
{
    ObjectPtr horse = Thing(900, 1300.0f, 1200.0f);
    horse->AddBoolVariable("mountable", true);
    horse->AddULongVariable("animmount", 406);
    int32_t next = 401;
    EXPECT_TRUE(Prepare(walker, horse, next));
    EXPECT_EQ(next, 406);
    EXPECT_EQ(TargetAnim(walker), 401);
    EXPECT_EQ(InteractionPlacementVec(walker, TARGETTRANSLATION), NiPoint3(1300.0f, 1200.0f, 0.0f));

    for (const uint32_t bad : {1000u, 0xFFFFFFF0u})
    {
        SCOPED_TRACE(bad);
        *horse->FindULongVariable(ANIMMOUNT) = bad;
        *walker->FindBoolVariable(MOUNTED) = false;
        next = 401;
        EXPECT_TRUE(Prepare(walker, horse, next));
        EXPECT_EQ(next, 401);
        EXPECT_TRUE(Flag(walker, MOUNTED));
    }
    EXPECT_NE(aitest::ConsoleLog().find("out of range"), std::string::npos);

    // The dismount code is read the same way.
    horse->AddULongVariable("animdismount", 4000);
    EXPECT_EQ(GetStoredAnimCode(horse, ANIMDISMOUNT), 0);
    *horse->FindULongVariable(ANIMDISMOUNT) = 407;
    EXPECT_EQ(GetStoredAnimCode(horse, ANIMDISMOUNT), 407);
    EXPECT_EQ(GetStoredAnimCode(walker, ANIMDISMOUNT), 0);
}

TEST_F(InteractionTest, ShowsAndPaidObjects)
{
    // The clown stage: "watch" becomes the clown show, the fee is taken, the stage's effect
    // starts and its staff member performs at once.
    auto stage = std::make_shared<GameObject>("clownstage", "buildings", false);
    stage->SetId(900);
    GAMEOBJECTMANAGER().AddObject(stage);
    stage->AddVec3Variable("translation", NiPoint3(1100.0f, 1000.0f, 0.0f));
    stage->AddLongVariable("fee", 4);
    stage->AddLongVariable("maxfee", 8);
    stage->AddBoolVariable("stop", true);
    ObjectPtr clown = MakeActor("keeper", 1150.0f, 1000.0f);
    *clown->FindFloatVariable(MOVETIME) = 3.0f;
    LinkedObjects::LinkBothById(900, clown->GetId());
    ObjectPtr v = Visitor(50);
    int32_t next = 414;
    EXPECT_FALSE(Prepare(v, stage, next));
    EXPECT_EQ(TargetAnim(v), 401);
    EXPECT_EQ(InteractorId(v), 900u);
    EXPECT_EQ(Money(v), 46);
    EXPECT_FALSE(Flag(stage, STOP));
    EXPECT_EQ(TargetAnim(clown), 311);
    EXPECT_EQ(InteractorId(clown), 900u);
    EXPECT_EQ(Var<float>(clown, &GameObject::FindFloatVariable, MOVETIME), 0.0f);

    // The cash point fills the purse.
    ObjectPtr cash = Thing(901, 1100.0f, 1100.0f);
    next = 415;
    EXPECT_FALSE(Prepare(v, cash, next));
    EXPECT_EQ(Money(v), 1000);

    // At a building only the building's effect starts; nothing is charged.
    ObjectPtr hall = Paid(902, 7);
    hall->AddBoolVariable("building", true);
    next = 406;
    EXPECT_FALSE(Prepare(v, hall, next));
    EXPECT_FALSE(Flag(hall, STOP));
    EXPECT_EQ(Money(v), 1000);

    // Too poor: stopped with no interactor, charged nothing, no effect.
    ObjectPtr show = Paid(903, 2000);
    next = 417;
    EXPECT_FALSE(Prepare(v, show, next));
    EXPECT_EQ(TargetAnim(v), 405);
    EXPECT_EQ(InteractorId(v), 0u);
    EXPECT_TRUE(Flag(show, STOP));
    EXPECT_EQ(Money(v), 1000);
    EXPECT_EQ(ECOSIM().GetMoneyAccount(), 4);
}

TEST_F(InteractionTest, EffectsStartForPlayOverhandAndDoorlessOpendoor)
{
    for (const int32_t code : {210, 163, 167})
    {
        SCOPED_TRACE(code);
        ObjectPtr lamp = Thing(900 + static_cast<uint32_t>(code), 1100.0f, 1000.0f);
        lamp->AddBoolVariable("stop", true);
        int32_t next = code;
        EXPECT_TRUE(Prepare(walker, lamp, next));
        EXPECT_EQ(next, code);
        EXPECT_FALSE(Flag(lamp, STOP));
    }
    // A trick at a feat: the trick of the feat's level is stored as the target with the feat
    // as interactor, the feat's effect starts and the object stands until the trick starts.
    ObjectPtr hoop = Thing(990, 1100.0f, 1000.0f);
    hoop->AddBoolVariable("feat", true);
    hoop->AddFloatVariable("mintrainlevel", 0.6f);
    hoop->AddBoolVariable("stop", true);
    int32_t next = 249;
    EXPECT_TRUE(Prepare(walker, hoop, next));
    EXPECT_EQ(next, 110);
    EXPECT_EQ(TargetAnim(walker), AnimCodes::GetTrainingAnim(0.6f));
    EXPECT_EQ(InteractorId(walker), 990u);
    EXPECT_FALSE(Flag(hoop, STOP));
    EXPECT_FALSE(Flag(walker, MOUNTED));
    hoop->AddBoolVariable("mountable", true);
    next = 249;
    EXPECT_TRUE(Prepare(walker, hoop, next));
    EXPECT_TRUE(Flag(walker, MOUNTED));
    EXPECT_EQ(TargetAnim(walker), AnimCodes::GetTrainingAnim(0.6f));

    // Swimming to a water cell object: the water stops being the interactor.
    ObjectPtr water = Thing(991, 1100.0f, 1000.0f);
    water->AddBoolVariable("cellwater", true);
    next = 134;
    EXPECT_TRUE(Prepare(walker, water, next));
    EXPECT_EQ(TargetAnim(walker), 134);
    EXPECT_EQ(InteractorId(walker), 0u);

    // An actor that is no animal neither shows an effect nor plays.
    ObjectPtr visitor = MakeActor("visitor", 1100.0f, 1000.0f);
    for (const int32_t code : {210, 163, 167})
    {
        next = code;
        EXPECT_FALSE(Prepare(walker, visitor, next)) << code;
    }
}

TEST_F(InteractionTest, EatingPicksTheHighVariantWhenTheFoodIsHighEnough)
{
    struct Case
    {
        float foodHeight, minFeed, eaterHeight;
        int32_t next, played;
    };
    const Case cases[] = {{50.0f, 0.0f, 50.0f, 170, 171},
                          {50.0f, 0.0f, 50.5f, 170, 170},
                          {50.0f, 2.0f, 50.5f, 198, 199},
                          {10.0f, 0.0f, 50.0f, 184, 184}};
    uint32_t id = 900;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.next);
        ObjectPtr food = Thing(id++, 1100.0f, 1000.0f, 0.0f, NiPoint3(20.0f, 20.0f, c.foodHeight));
        food->AddFloatVariable("minfeedheight", c.minFeed);
        walker->FindVec3Variable(DIMENSION)->z = c.eaterHeight;
        int32_t next = c.next;
        EXPECT_FALSE(Prepare(walker, food, next));
        EXPECT_EQ(next, c.played);
    }
    // Eating on something to mount (a feeding platform) mounts it.
    ObjectPtr platform = Thing(id, 1100.0f, 1000.0f);
    platform->AddBoolVariable("mountable", true);
    int32_t next = 172;
    EXPECT_TRUE(Prepare(walker, platform, next));
    EXPECT_TRUE(Flag(walker, MOUNTED));
    EXPECT_EQ(TargetAnim(walker), next);
}

TEST_F(InteractionTest, JumpArcOverAnObstacle)
{
    ObjectPtr fence = Thing(900, 1100.0f, 1000.0f, 0.0f, NiPoint3(10.0f, 100.0f, 20.0f));
    walker->FindVec3Variable(DIMENSION)->x = 10.0f;
    // Rise 50 and fall 50 over L = 2 (10 + 10) + 20 = 60: T = 2 sqrt(100 / 981).
    const float t = 2.0f * std::sqrt(100.0f / 981.0f);
    EXPECT_NEAR(t, 0.6386f, 1e-4f);
    NiPoint3 step = ComputeJumpMove(walker, fence, 50.0f);
    EXPECT_NEAR(step.x / 0.04f, 93.96f, 0.01f);
    EXPECT_EQ(step.y, 0.0f);
    EXPECT_NEAR(step.z / 0.04f, std::sqrt(100.0f / 981.0f) * 981.0f, 0.01f);

    // Across the fence's length: its width counts (L = 2 (100 + 10) + 20 = 240).
    fence->FindVec3Variable(ROTATION)->z = kInteractionPlacementPi / 2.0f;
    step = ComputeJumpMove(walker, fence, 50.0f);
    EXPECT_NEAR(step.x / 0.04f, 240.0f / t, 0.05f);

    // A fence standing in a ditch 50 deep: the rise (and the fall) keep at least 10.
    fence->FindVec3Variable(ROTATION)->z = 0.0f;
    const float flat = ComputeJumpMove(walker, fence, 50.0f).x;
    fence->FindVec3Variable(TRANSLATION)->z = -50.0f;
    step = ComputeJumpMove(walker, fence, 50.0f);
    EXPECT_NEAR(step.z / 0.04f, std::sqrt(20.0f / 981.0f) * 981.0f, 0.01f);
    EXPECT_GT(step.x, flat);
}

TEST_F(InteractionTest, JumpsOverLowFencesNotHighOnesAndInPlace)
{
    walker->AddFloatVariable("maxjumpheight", 60.0f);
    ObjectPtr low = Thing(900, 1100.0f, 1000.0f, 0.0f, NiPoint3(10.0f, 100.0f, 20.0f));
    int32_t next = 146;
    EXPECT_TRUE(Prepare(walker, low, next));
    EXPECT_EQ(next, 146);
    EXPECT_EQ(TargetAnim(walker), 110);
    EXPECT_EQ(InteractorId(walker), 900u);
    NiPoint3 t, r;
    GetBlendedMove(walker, t, r);
    const NiPoint3 arc = ComputeJumpMove(walker, low, 60.0f);
    EXPECT_NEAR(t.x, arc.x, 1e-4f);
    EXPECT_NEAR(t.z, arc.z, 1e-4f);
    EXPECT_EQ(r, NiPoint3(0.0f, 0.0f, 0.0f));

    ObjectPtr high = Thing(901, 1100.0f, 1000.0f, 0.0f, NiPoint3(10.0f, 100.0f, 40.0f));
    next = 146;
    EXPECT_TRUE(Prepare(walker, high, next));
    EXPECT_EQ(next, 110);

    // Without an interactor the object jumps in place, to a tenth of its best height.
    StopAt(walker, 146, nullptr, 0);
    next = 146;
    EXPECT_TRUE(PrepareInteraction(walker, next));
    GetBlendedMove(walker, t, r);
    EXPECT_FLOAT_EQ(t.z, 6.0f);
    next = 210;
    EXPECT_FALSE(PrepareInteraction(walker, next));

    // Up onto another actor: straight up by 6 per step.
    ObjectPtr rock = MakeActor("walker", 1100.0f, 1000.0f);
    next = 146;
    EXPECT_TRUE(Prepare(walker, rock, next));
    GetBlendedMove(walker, t, r);
    EXPECT_EQ(t, NiPoint3(0.0f, 0.0f, 6.0f));
}

TEST_F(InteractionTest, StairsMoveAlongTheWalkingLineAndSetTheClimbHeight)
{
    walker->AddVec3Variable(Named("move", 165), NiPoint3(10.0f, 0.0f, 4.0f));
    walker->FindVec3Variable(DIMENSION)->y = 10.0f;
    ObjectPtr tower = Thing(900, 1100.0f, 1000.0f, 0.0f, NiPoint3(50.0f, 50.0f, 150.0f));
    tower->AddBoolVariable("building", true);
    tower->AddFloatVariable("stairradius", 0.0f);
    tower->AddFloatVariable("stairwidth", 0.0f);
    tower->AddFloatVariable("stairspiralheight", 300.0f);
    tower->AddFloatVariable("entranceheight", 10.0f);

    // No radius: no turn, the vertical move is negated going up and kept going down.
    NiPoint3 t, r;
    for (const int32_t code : {165, 166})
    {
        int32_t next = code;
        EXPECT_TRUE(Prepare(walker, tower, next));
        GetBlendedMove(walker, t, r);
        EXPECT_EQ(t, NiPoint3(10.0f, 0.0f, code == 165 ? -4.0f : 4.0f)) << code;
        EXPECT_EQ(r, NiPoint3(0.0f, 0.0f, 0.0f));
        EXPECT_EQ(TargetAnim(walker), code);
    }
    EXPECT_FLOAT_EQ(Var<float>(walker, &GameObject::FindFloatVariable, CLIMBHEIGHT), 10.0f);

    // A spiral: climbers keep outside (r = 100 + 20 + 10), descenders inside (r = 110).
    *tower->FindFloatVariable(STAIRRADIUS) = 100.0f;
    *tower->FindFloatVariable(STAIRWIDTH) = 40.0f;
    for (const int32_t code : {165, 166})
    {
        SCOPED_TRACE(code);
        const float radius = code == 165 ? 130.0f : 110.0f;
        int32_t next = code;
        EXPECT_TRUE(Prepare(walker, tower, next));
        GetBlendedMove(walker, t, r);
        const float rise = 10.0f * 300.0f / (2.0f * kInteractionPlacementPi * radius);
        const float turn = std::asin(10.0f / radius);
        EXPECT_NEAR(t.z, code == 165 ? rise : -rise, 1e-4f);
        EXPECT_NEAR(r.z, code == 165 ? -turn : turn, 1e-5f);
        EXPECT_NEAR(t.y, 10.0f / std::sin(turn) - radius, 1e-3f);
    }
    // Up: ramp height 0 + twice the height + the entrance; the stair height when given.
    int32_t next = 165;
    Prepare(walker, tower, next);
    EXPECT_FLOAT_EQ(Var<float>(walker, &GameObject::FindFloatVariable, CLIMBHEIGHT), 310.0f);
    tower->AddFloatVariable("stairheight", 120.0f);
    next = 165;
    Prepare(walker, tower, next);
    EXPECT_FLOAT_EQ(Var<float>(walker, &GameObject::FindFloatVariable, CLIMBHEIGHT), 130.0f);

    // Stairs of no building are not climbed here.
    *tower->FindBoolVariable(BUILDING) = false;
    next = 165;
    EXPECT_FALSE(Prepare(walker, tower, next));
}

TEST_F(InteractionTest, DoorPositionsTestHeightAndWidthAndPassWideDoorsOffCentre)
{
    ObjectPtr v = MakeActor("visitor", 1300.0f, 1000.0f); // 30 wide, 100 high
    struct Case
    {
        NiPoint3 door;
        bool found;
        float offset; // sideways from the door's centre line
    };
    const Case cases[] = {
        {NiPoint3(20.0f, 60.0f, 99.0f), false, 0.0f},  // too low
        {NiPoint3(20.0f, 29.0f, 200.0f), false, 0.0f}, // too narrow
        {NiPoint3(20.0f, 30.0f, 100.0f), true, 0.0f},  // just fits
        {NiPoint3(20.0f, 59.0f, 200.0f), true, 0.0f},
        {NiPoint3(20.0f, 60.0f, 200.0f), true, 30.0f}, // twice as wide: off-centre
    };
    uint32_t id = 900;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.door.y);
        ObjectPtr door = Thing(id++, 1000.0f, 1000.0f, 0.0f, c.door);
        door->AddBoolVariable("door", true);
        for (const bool front : {true, false})
        {
            cPosition p, exit;
            float heading = -1.0f, exitHeading = -1.0f;
            ASSERT_EQ(FindDoorPassPosition(v, door, p, heading, front), c.found);
            ASSERT_EQ(FindDoorExitPosition(v, door, exit, exitHeading, front), c.found);
            cPosition viaNavigation;
            float navigationHeading = -1.0f;
            EXPECT_EQ(Navigation::Get().FindDoorPassPosition(v, door, viaNavigation,
                                                             navigationHeading, front),
                      c.found);
            if (!c.found)
                continue;
            EXPECT_EQ(viaNavigation, p);
            // In front (+x) the visitor faces back through the door; behind, forward. Both
            // keep to the same side of a wide door.
            EXPECT_EQ(p.x > 1000, front);
            EXPECT_NEAR(static_cast<float>(p.y), 1000.0f + (front ? c.offset : -c.offset), 1.0f);
            EXPECT_NEAR(heading, front ? kInteractionPlacementPi : 0.0f, 1e-5f);
            EXPECT_EQ(exit, p);
            EXPECT_NEAR(exitHeading, front ? 0.0f : kInteractionPlacementPi, 1e-5f);
        }
    }
}

TEST_F(InteractionTest, PassagePositionsTestOnlyTheWidthFromTheSideTheObjectIsOn)
{
    ObjectPtr v = MakeActor("visitor", 1300.0f, 1000.0f);
    v->FindVec3Variable(DIMENSION)->z = 500.0f; // taller than the bridge: no height test
    ObjectPtr bridge = Thing(900, 1000.0f, 1000.0f, 0.0f, NiPoint3(100.0f, 60.0f, 50.0f));
    cPosition p;
    float heading = -1.0f;
    for (const bool inFront : {true, false})
    {
        SCOPED_TRACE(inFront);
        *v->FindVec3Variable(TRANSLATION) = NiPoint3(inFront ? 1300.0f : 700.0f, 1000.0f, 0.0f);
        ASSERT_TRUE(FindPassagePosition(v, bridge, p, heading));
        // The entry faces onto the stretch; the exit keeps that direction.
        const float along = inFront ? kInteractionPlacementPi : 0.0f;
        EXPECT_NEAR(heading, along, 1e-5f);
        EXPECT_NEAR(static_cast<float>(p.y), inFront ? 1030.0f : 970.0f, 1.0f); // wide: 2 x 30
        ASSERT_TRUE(FindPassageExit(v, bridge, p, heading));
        EXPECT_NEAR(heading, along, 1e-5f);
    }
    bridge->FindVec3Variable(DIMENSION)->y = 59.0f;
    ASSERT_TRUE(FindPassagePosition(v, bridge, p, heading));
    EXPECT_NEAR(static_cast<float>(p.y), 1000.0f, 1.0f); // narrow: centred
    bridge->FindVec3Variable(DIMENSION)->y = 29.0f;
    EXPECT_FALSE(FindPassagePosition(v, bridge, p, heading));
    EXPECT_FALSE(FindPassageExit(v, bridge, p, heading));
}

TEST_F(InteractionTest, StairsPositionLiesOnTheWalkingLineAtTheStairsAngle)
{
    ObjectPtr tower = Thing(900, 1000.0f, 1000.0f, 0.0f, NiPoint3(50.0f, 50.0f, 150.0f));
    tower->AddFloatVariable("stairradius", 100.0f);
    tower->AddFloatVariable("stairwidth", 40.0f);
    tower->AddFloatVariable("stairupangle", 90.0f);
    tower->AddFloatVariable("stairdownangle", 270.0f);
    walker->FindVec3Variable(DIMENSION)->y = 10.0f;
    walker->FindVec3Variable(DIMENSION)->z = 40.0f;
    cPosition p;
    float heading = -1.0f;
    // Up: x = 100 + 20 + 10 at a = pi/2, i.e. 130 towards -y; heading a - pi/2.
    ASSERT_TRUE(FindStairsPosition(walker, tower, p, heading, true));
    EXPECT_EQ(p, At(1000.0f, 870.0f));
    EXPECT_NEAR(heading, 0.0f, 1e-5f);
    // Down: x = 110 at a = 3 pi / 2; heading a + pi/2, brought into [0, 2 pi).
    ASSERT_TRUE(FindStairsPosition(walker, tower, p, heading, false));
    EXPECT_EQ(p, At(1000.0f, 1110.0f));
    EXPECT_NEAR(std::cos(heading), 1.0f, 1e-5f);
    EXPECT_GE(heading, 0.0f);
    EXPECT_LT(heading, 2.0f * kInteractionPlacementPi);
    // Narrow stairs (less than 4 x the width): the walking line stays at the middle.
    walker->FindVec3Variable(DIMENSION)->y = 10.5f;
    ASSERT_TRUE(FindStairsPosition(walker, tower, p, heading, true));
    EXPECT_EQ(p, At(1000.0f, 880.0f));
    // Too narrow for the object's height, or off the mesh.
    walker->FindVec3Variable(DIMENSION)->z = 40.5f;
    EXPECT_FALSE(FindStairsPosition(walker, tower, p, heading, true));
    walker->FindVec3Variable(DIMENSION)->z = 40.0f;
    *tower->FindVec3Variable(TRANSLATION) = NiPoint3(50.0f, 50.0f, 0.0f);
    EXPECT_FALSE(FindStairsPosition(walker, tower, p, heading, true));
    EXPECT_EQ(p.cell, -1);
}

namespace
{
class DoorPassTest : public InteractionTest
{
protected:
    void SetUp() override
    {
        InteractionTest::SetUp();
        building = Paid(901, 5);
        building->AddBoolVariable("building", true);
        building->AddBoolVariable("open", true);
        door = Thing(900, 1000.0f, 1000.0f, 0.0f, NiPoint3(20.0f, 60.0f, 200.0f));
        door->AddBoolVariable("door", true);
        LinkedObjects::LinkBothById(900, 901);
    }
    void TearDown() override
    {
        building.reset();
        door.reset();
        InteractionTest::TearDown();
    }
    // A visitor standing at its place in front of the door, in the state given.
    ObjectPtr AtDoor(int64_t money, int32_t state)
    {
        ObjectPtr v = Visitor(money);
        cPosition p;
        float heading = -1.0f;
        EXPECT_TRUE(FindDoorPassPosition(v, door, p, heading, true));
        const NiPoint3 at(static_cast<float>(p.x), static_cast<float>(p.y), 0.0f);
        *v->FindVec3Variable(TRANSLATION) = at;
        *v->FindPositionVariable(POSITION) = p;
        COLLISIONSYSTEM().SetAgentPosition(v, p);
        v->FindVec3Variable(ROTATION)->z = heading;
        EXPECT_TRUE(GoTo(v, p, heading, 167, door, 0, true));
        *v->FindLongVariable(AISTATE) = state;
        return v;
    }

    ObjectPtr building, door;
};
} // namespace

TEST_F(DoorPassTest, AVisitorPaysAndPassesOrIsStoppedAndChargedNothing)
{
    ObjectPtr v = AtDoor(100, AIStates::ToDoor);
    int32_t next = 167;
    EXPECT_TRUE(PrepareInteraction(v, next));
    EXPECT_EQ(next, 110);
    EXPECT_TRUE(Flag(v, INDOOR));
    EXPECT_EQ(Money(v), 95);
    EXPECT_EQ(ECOSIM().GetMoneyAccount(), 5);
    EXPECT_EQ(TargetAnim(v), 110);
    EXPECT_EQ(InteractorId(v), 900u);
    cPosition exit;
    float heading = -1.0f;
    ASSERT_TRUE(FindDoorExitPosition(v, door, exit, heading, true));
    bool found = false;
    EXPECT_EQ(v->FindPositionVariable(TARGETPOS, found), exit);

    ObjectPtr poor = AtDoor(4, AIStates::ToDoor);
    PassDoor(poor, door);
    EXPECT_FALSE(Flag(poor, INDOOR));
    EXPECT_EQ(TargetAnim(poor), 110);
    EXPECT_EQ(InteractorId(poor), 0u);
    EXPECT_EQ(Money(poor), 4);

    *building->FindBoolVariable(OPEN) = false;
    ObjectPtr shut = AtDoor(100, AIStates::ToDoor);
    PassDoor(shut, door);
    EXPECT_FALSE(Flag(shut, INDOOR));
    EXPECT_EQ(Money(shut), 100);
    EXPECT_EQ(ECOSIM().GetMoneyAccount(), 5);
}

TEST_F(DoorPassTest, NothingHappensAwayFromTheDoorAndNoFeeWithoutAWayThrough)
{
    ObjectPtr v = AtDoor(100, AIStates::ToDoor);
    v->FindVec3Variable(ROTATION)->z = 1.0f; // not facing its target direction
    PassDoor(v, door);
    EXPECT_FALSE(Flag(v, INDOOR));
    EXPECT_EQ(TargetAnim(v), 167);
    EXPECT_EQ(Money(v), 100);

    // The door shrank under the visitor: no way through, so no fee either.
    ObjectPtr w = AtDoor(100, AIStates::ToDoor);
    door->FindVec3Variable(DIMENSION)->z = 50.0f;
    PassDoor(w, door);
    EXPECT_FALSE(Flag(w, INDOOR));
    EXPECT_EQ(Money(w), 100);
    EXPECT_EQ(ECOSIM().GetMoneyAccount(), 0);
}

TEST_F(DoorPassTest, GoingOutWalksToThePlaceBeyondTheDoor)
{
    ObjectPtr v = AtDoor(100, AIStates::PassDoor);
    *v->FindBoolVariable(INDOOR) = true;
    PassDoor(v, door);
    cPosition exit;
    float heading = -1.0f;
    ASSERT_TRUE(FindDoorExitPosition(v, door, exit, heading, false));
    bool found = false;
    EXPECT_EQ(v->FindPositionVariable(TARGETPOS, found), exit);
    EXPECT_EQ(TargetAnim(v), 110);
    EXPECT_EQ(Money(v), 100);
}

TEST_F(InteractionTest, ArrivalPreparesTheTargetAnimation)
{
    ObjectPtr lamp = Thing(900, 1100.0f, 1000.0f);
    lamp->AddBoolVariable("stop", true);
    bool found = false;
    ASSERT_TRUE(GoTo(walker, walker->FindPositionVariable(POSITION, found), -1.0f, 210, lamp, 0,
                     true));
    Step(walker);
    EXPECT_FALSE(Flag(lamp, STOP));
    EXPECT_EQ(walker->FindAnimCodeVariable(ANIMATION, found), 210);
}
