// Visitors on bridges, in tunnels and on catwalks: up the stairs only for a pressing "climb" or
// "watch" need, onto the first stretch and on from stretch to stretch through the jamb on the
// visitor's side at the stretches' heights, and down the stairs at a bridge's end only.
#include "game/behaviour/tests/VisitorAITestSupport.h"

#include "game/ai/NavigationRequests.h"
#include "game/behaviour/VisitorBehaviour.h"
#include "game/construction/LinkedObjects.h"

namespace
{
using namespace visitortest;

constexpr int32_t kClimb = 5;
constexpr int32_t kWatch = 40;
constexpr int32_t kRide = 39;

class VisitorPassageTest : public VisitorTest
{
protected:
    // A stretch of the kind ("bridge", "tunnel" or "catwalk") at (x, y) along the x axis.
    ObjectPtr Stretch(uint32_t id, const char* kind, float x, float z = 0.0f)
    {
        ObjectPtr s = Thing(id, x, 1000.0f);
        s->AddBoolVariable(kind, true);
        s->FindVec3Variable(TRANSLATION)->z = z;
        return s;
    }
    ObjectPtr Jamb(uint32_t id, float x)
    {
        ObjectPtr j = Thing(id, x, 1000.0f, 0.0f, NiPoint3(10.0f, 60.0f, 50.0f));
        j->AddBoolVariable("jamb", true);
        return j;
    }
    // Stairs at the stretch: up at the foot (1000 + 190 in y), down on the other side.
    static void AddStairs(const ObjectPtr& s)
    {
        s->AddFloatVariable("stairheight", 100.0f);
        s->AddFloatVariable("stairradius", 100.0f);
        s->AddFloatVariable("stairwidth", 120.0f);
        s->AddFloatVariable("stairupangle", 90.0f);
        s->AddFloatVariable("stairdownangle", 270.0f);
    }
    // The visitor has reached its current target next to the interactor: an order at its own
    // place.
    void StandAt(const ObjectPtr& interactor)
    {
        SetAnimation(visitor, ANIMATION, 110);
        ASSERT_TRUE(
            GoTo(visitor, *visitor->FindCellVariable(POSITION), -1.0f, 110, interactor, 0, true));
    }
    void MoveVisitorTo(float x)
    {
        visitor->FindVec3Variable(TRANSLATION)->x = x;
        *visitor->FindCellVariable(POSITION) = At(x, 1000.0f);
    }
    float Height() const { return visitor->FindVec3Variable(TRANSLATION)->z; }
    void Offer(int32_t need, float score = 1.0f)
    {
        machine->offered = NeedTables::GetNeedAnimation(need);
        machine->offeredScore = score;
    }
    void SetSat(int32_t need, float value)
    {
        const std::string name = SatName(need);
        if (float* p = visitor->FindFloatVariableByName(name))
            *p = value;
        else
            visitor->AddFloatVariable(name, value);
    }
};

TEST_F(VisitorPassageTest, StairsUpOnlyForAPressingClimbOrWatchNeed)
{
    ObjectPtr bridge = Stretch(900, "bridge", 1000.0f);
    bridge->AddBoolVariable("building", true);
    AddStairs(bridge);
    struct Case
    {
        int32_t need;
        float score;
        float sat; // the visitor's satisfaction of that need, relative to its threshold
        bool stairs;
        bool climbs;
    };
    const Case kCases[] = {
        {kClimb, 1.0f, -0.1f, true, true},  {kWatch, 0.5f, 0.0f, true, true},
        {kRide, 1.0f, -0.1f, true, false},  {kClimb, 0.0f, -0.1f, true, false},
        {kClimb, 1.0f, 0.01f, true, false}, {kWatch, 1.0f, -0.1f, false, false},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(::testing::Message() << "need " << c.need << " score " << c.score << " sat "
                                          << c.sat << " stairs " << c.stairs);
        StopMoving(visitor);
        Offer(c.need, c.score);
        SetSat(c.need, NeedTables::GetSatisfactionThreshold(c.need) + c.sat);
        if (!c.stairs)
            bridge->RemoveFloatVariable("stairheight");
        EXPECT_EQ(visitorai::StairsUp(visitor, bridge), c.climbs);
        EXPECT_EQ(Anim(visitor, TARGETANIM), c.climbs ? 165 : 110);
        EXPECT_EQ(InteractorId(visitor), c.climbs ? 900u : 0u);
    }
}

TEST_F(VisitorPassageTest, AtTheDoorOfABridgeTheVisitorClimbsOrStaysInside)
{
    ObjectPtr bridge = Stretch(900, "bridge", 1000.0f);
    bridge->AddBoolVariable("building", true);
    AddStairs(bridge);
    ObjectPtr door = Thing(901, 1100.0f, 1000.0f);
    LinkedObjects::LinkBothById(901, 900);
    *visitor->FindBoolVariable(INDOOR) = true;
    for (const int32_t need : {kRide, kClimb})
    {
        SCOPED_TRACE(need);
        Offer(need);
        SetSat(need, 0.0f);
        StandAt(door);
        EXPECT_EQ(Tick(VisitorState::WalkToDoor),
                  need == kClimb ? VisitorState::ClimbStairs : VisitorState::Inside);
        EXPECT_EQ(InteractorId(visitor), 900u);
    }
}

TEST_F(VisitorPassageTest, AtTheDoorOfATunnelOrCatwalkTheVisitorStepsOntoIt)
{
    ObjectPtr door = Thing(901, 1100.0f, 1000.0f);
    struct Case
    {
        const char* kind;
        const char* name;
        int32_t state;
        int32_t morph;
    };
    const Case kCases[] = {{"tunnel", "tunnel_j", VisitorState::PassageStep, 0},
                           {"catwalk", "catwalk_j", VisitorState::PassageStep, 0},
                           {"catwalk", "divestation_j", VisitorState::PassageStep, 20},
                           {"catwalk", "sharkcage_j", VisitorState::PassageStep, 20},
                           {"building", "hall", VisitorState::Inside, 0}};
    uint32_t id = 910;
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.name);
        auto b = std::make_shared<GameObject>(c.name, "buildings", false);
        b->SetId(id++);
        GAMEOBJECTMANAGER().AddObject(b);
        b->AddBoolVariable("building", true);
        b->AddBoolVariable(c.kind, true);
        ObjectPtr first = Stretch(id++, c.kind, 1300.0f);
        LinkedObjects::LinkBothById(b->GetId(), first->GetId());
        LinkedObjects::LinkBothById(901, b->GetId());
        *visitor->FindMorphStateVariable(MORPHSTATE) = MorphState(0);
        *visitor->FindBoolVariable(INDOOR) = true;
        StandAt(door);
        EXPECT_EQ(Tick(VisitorState::WalkToDoor), c.state);
        EXPECT_EQ(InteractorId(visitor),
                  c.state == VisitorState::Inside ? b->GetId() : first->GetId());
        EXPECT_EQ(*visitor->FindMorphStateVariable(MORPHSTATE), c.morph);
        LinkedObjects::RemoveFromPartners(b);
    }
    // Outdoors at a door: nothing to enter.
    *visitor->FindBoolVariable(INDOOR) = false;
    StandAt(door);
    EXPECT_EQ(Tick(VisitorState::WalkToDoor), VisitorState::Roam);
}

TEST_F(VisitorPassageTest, StairsDownOnlyAtTheEndOfABridge)
{
    ObjectPtr end = Stretch(900, "bridge", 1000.0f, 100.0f);
    AddStairs(end);
    ObjectPtr joint = Stretch(901, "bridge", 1300.0f, 100.0f);
    AddStairs(joint);
    ObjectPtr plain = Stretch(902, "bridge", 1600.0f, 100.0f);
    ObjectPtr other = Stretch(903, "bridge", 1900.0f, 100.0f);
    LinkedObjects::LinkBothById(900, 901);
    LinkedObjects::LinkBothById(901, 902);
    LinkedObjects::LinkBothById(902, 903);
    // A joint between two stretches and a stretch without stairs keep the visitor on the
    // bridge.
    for (const ObjectPtr& s : {joint, plain})
    {
        SCOPED_TRACE(s->GetId());
        StopMoving(visitor);
        *visitor->FindULongVariable(INTERACTORID) = s->GetId();
        EXPECT_FALSE(visitorai::StairsDown(visitor, s));
        EXPECT_EQ(Tick(VisitorState::OnBridge), VisitorState::OnBridge);
    }
    StopMoving(visitor);
    *visitor->FindULongVariable(INTERACTORID) = 900;
    EXPECT_EQ(Tick(VisitorState::OnBridge), VisitorState::DescendStairs);
    EXPECT_EQ(Anim(visitor, TARGETANIM), 166);
    EXPECT_EQ(InteractorId(visitor), 900u);
    // Down at the foot: inside.
    StandAt(end);
    EXPECT_EQ(Tick(VisitorState::DescendStairs), VisitorState::Inside);
}

TEST_F(VisitorPassageTest, EnteringLiftsTheVisitorOntoTheFirstStretchOfABridgeOnly)
{
    struct Case
    {
        const char* kind;
        bool entranceHeight;
        float height;
    };
    const Case kCases[] = {{"bridge", true, 150.0f},
                           {"bridge", false, 100.0f},
                           {"tunnel", true, 0.0f},
                           {"catwalk", true, 0.0f}};
    uint32_t id = 900;
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(::testing::Message() << c.kind << " " << c.entranceHeight);
        visitor->FindVec3Variable(TRANSLATION)->z = 0.0f;
        ObjectPtr building = Stretch(id++, c.kind, 2000.0f);
        ObjectPtr first = Stretch(id++, c.kind, 1300.0f, 100.0f);
        if (c.entranceHeight)
            first->AddFloatVariable("entranceheight", 50.0f);
        LinkedObjects::LinkBothById(building->GetId(), first->GetId());
        ASSERT_TRUE(VisitorAIController::EnterPassage(visitor, building));
        EXPECT_EQ(InteractorId(visitor), first->GetId());
        EXPECT_EQ(Anim(visitor, TARGETANIM), 110);
        EXPECT_FLOAT_EQ(Height(), c.height);
    }
    // A building of no passage kind, or without a linked stretch of its kind.
    ObjectPtr hall = Thing(id++, 2500.0f, 1000.0f);
    ObjectPtr tunnel = Stretch(id++, "tunnel", 2700.0f);
    LinkedObjects::LinkBothById(hall->GetId(), tunnel->GetId());
    EXPECT_FALSE(VisitorAIController::EnterPassage(visitor, hall));
    ObjectPtr lone = Stretch(id++, "bridge", 2900.0f);
    LinkedObjects::LinkBothById(lone->GetId(), tunnel->GetId());
    EXPECT_FALSE(VisitorAIController::EnterPassage(visitor, lone));
}

TEST_F(VisitorPassageTest, ContinuingGoesThroughTheJambOnTheVisitorsSide)
{
    // t between its jambs: front (+x) at 1360, back at 1240; the next stretch lies beyond the
    // front jamb.
    ObjectPtr t = Stretch(900, "bridge", 1300.0f, 100.0f);
    t->AddFloatVariable("entranceheight", 40.0f);
    ObjectPtr front = Jamb(901, 1360.0f);
    ObjectPtr back = Jamb(902, 1240.0f);
    ObjectPtr next = Stretch(903, "bridge", 1420.0f, 300.0f);
    LinkedObjects::LinkBothById(900, 901);
    LinkedObjects::LinkBothById(900, 902);
    LinkedObjects::LinkBothById(901, 903);
    bool stepped = false;

    MoveVisitorTo(1500.0f);
    ASSERT_TRUE(VisitorAIController::ContinuePassage(visitor, t, stepped));
    EXPECT_TRUE(stepped);
    EXPECT_EQ(InteractorId(visitor), 903u);
    EXPECT_FLOAT_EQ(Height(), 140.0f) << "the stretch left, plus its entrance height";

    // On the back side the walk ends at the back jamb.
    MoveVisitorTo(1000.0f);
    visitor->FindVec3Variable(TRANSLATION)->z = 0.0f;
    ASSERT_TRUE(VisitorAIController::ContinuePassage(visitor, t, stepped));
    EXPECT_FALSE(stepped);
    EXPECT_EQ(InteractorId(visitor), 902u);
    EXPECT_FLOAT_EQ(Height(), 0.0f);

    // Both jambs on the other side: no way on.
    front->FindVec3Variable(TRANSLATION)->x = 1350.0f;
    back->FindVec3Variable(TRANSLATION)->x = 1370.0f;
    *visitor->FindULongVariable(INTERACTORID) = 900;
    EXPECT_FALSE(VisitorAIController::ContinuePassage(visitor, t, stepped));
    EXPECT_FALSE(stepped);
    EXPECT_EQ(InteractorId(visitor), 900u);

    // A single jamb counts on either side.
    LinkedObjects::RemoveFromPartners(back);
    ASSERT_TRUE(VisitorAIController::ContinuePassage(visitor, t, stepped));
    EXPECT_TRUE(stepped);
    EXPECT_EQ(InteractorId(visitor), 903u);
}

TEST_F(VisitorPassageTest, AWalkAlongAPassageStepsUntilItsEnd)
{
    for (const char* kind : {"bridge", "tunnel"})
    {
        SCOPED_TRACE(kind);
        GAMEOBJECTMANAGER().DestroyObject(900);
        GAMEOBJECTMANAGER().DestroyObject(901);
        GAMEOBJECTMANAGER().DestroyObject(902);
        ObjectPtr t = Stretch(900, kind, 1300.0f);
        ObjectPtr jamb = Jamb(901, 1240.0f);
        LinkedObjects::LinkBothById(900, 901);
        // Arrived on the stretch: the exit is the next target.
        StandAt(t);
        EXPECT_EQ(Tick(VisitorState::PassageStep), VisitorState::PassageWalk);
        EXPECT_EQ(InteractorId(visitor), 900u);
        // At the exit with no stretch beyond the jamb: off a bridge onto its end, out of a
        // tunnel inside.
        StandAt(t);
        EXPECT_EQ(Tick(VisitorState::PassageWalk),
                  std::string(kind) == "bridge" ? VisitorState::OnBridge : VisitorState::Inside);
        EXPECT_EQ(InteractorId(visitor), 901u);
        // A further stretch: one more step.
        ObjectPtr next = Stretch(902, kind, 1180.0f);
        LinkedObjects::LinkBothById(901, 902);
        StandAt(t);
        EXPECT_EQ(Tick(VisitorState::PassageWalk), VisitorState::PassageStep);
        EXPECT_EQ(InteractorId(visitor), 902u);
    }
}

TEST_F(VisitorPassageTest, AStretchThatMovedAwaySendsTheVisitorBackToRoam)
{
    ObjectPtr t = Stretch(900, "bridge", 1300.0f);
    for (const int32_t state : {VisitorState::ClimbStairs, VisitorState::DescendStairs,
                                VisitorState::PassageStep, VisitorState::PassageWalk})
    {
        SCOPED_TRACE(state);
        StandAt(t);
        t->FindVec3Variable(ROTATION)->z = 1.0f;
        EXPECT_EQ(Tick(state), VisitorState::Roam);
        EXPECT_EQ(InteractorId(visitor), 0u);
        t->FindVec3Variable(ROTATION)->z = 0.0f;
    }
}
} // namespace
