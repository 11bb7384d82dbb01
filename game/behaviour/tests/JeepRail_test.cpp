// The jeep rail's vehicles on a small track along the x axis (every object faces +x): a vehicle
// waits at its station for passengers, drives piece by piece across the junctions to the next
// station, turns back at a dead end, takes the heights of bridge pieces, refuels at a station,
// stops on a broken link and is deleted when its station or junction goes.
#include "game/ai/tests/NavigationTestSupport.h"

#include "game/ai/AISystemImpl.h"
#include "game/ai/GlobalDateImpl.h"
#include "game/ai/NavigationRequests.h"
#include "game/ai/NavigationServices.h"
#include "game/behaviour/JeepRailAIController.h"
#include "game/behaviour/MessageController.h"
#include "game/behaviour/tests/BehaviourTestSupport.h"
#include "game/construction/LinkedObjects.h"
#include "game/shell/AIControllerPrototypes.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

namespace
{
using ObjectPtr = std::shared_ptr<GameObject>;
using behaviourtest::BoolVar;
using behaviourtest::FloatVar;
namespace js = JeepRailState;

class JeepRailTest : public aitest::NavigationWorldTest
{
protected:
    void SetUp() override
    {
        NavigationWorldTest::SetUp();
        MakeWorld();
        GLOBALDATE().SetTicksPerDay(175);
        machine = new JeepRailAIController;
        AISYSTEM().RegisterController("jeeprailai", machine);
        station = Piece(800, 950.0f, {"station"});
        jeep = MakeActor("railjeep", 1000.0f, 1000.0f);
        ASSERT_TRUE(jeep);
        *jeep->FindBoolVariable(INDOOR) = true;
        *jeep->FindULongVariable(INTERACTORID) = 800;
        FloatVar(*jeep, "satpetrol") = 1.0f;
    }
    void TearDown() override
    {
        jeep.reset();
        station.reset();
        machine = nullptr;
        NavigationWorldTest::TearDown();
    }

    // A track object at (x, 1000) facing +x with the flags set ("station", "jamb", "rail",
    // "bridge", "tunnel", "fence"), at the height z.
    ObjectPtr Piece(uint32_t id, float x, std::initializer_list<const char*> flags, float z = 0.0f)
    {
        ObjectPtr o = aitest::MakeObject(id);
        o->AddVec3Variable("translation", NiPoint3(x, 1000.0f, z));
        o->AddVec3Variable("rotation", NiPoint3(0.0f, 0.0f, 0.0f));
        o->AddVec3Variable("dimension", NiPoint3(100.0f, 60.0f, 50.0f));
        o->AddPositionVariable("position", At(x, 1000.0f));
        for (const char* flag : flags)
            o->AddBoolVariable(flag, true);
        return o;
    }
    // A rail piece, linked to its neighbours.
    ObjectPtr Rail(uint32_t id, float x) { return Piece(id, x, {"rail", "fence"}); }
    ObjectPtr Junction(uint32_t id, float x) { return Piece(id, x, {"jamb"}); }

    // One update of the vehicle in the state (the state's tick, the global tick and the
    // transitions). The state afterwards; -1 when the vehicle was deleted.
    int32_t Tick(int32_t state)
    {
        *jeep->FindLongVariable(AISTATE) = state;
        return Tick();
    }
    int32_t Tick()
    {
        const uint32_t id = jeep->GetId();
        machine->HandleEvent(jeep, StateEvent::Tick, nullptr);
        if (!GAMEOBJECTMANAGER().HasObject(id))
            return -1;
        return GetAIState(*jeep);
    }

    // The vehicle has done what it was told: it stands at its target playing the target
    // animation.
    void Arrive()
    {
        const cPosition target = *jeep->FindCellVariable(TARGETPOS);
        ClearPath(jeep);
        if (target.cell != -1)
        {
            *jeep->FindCellVariable(POSITION) = target;
            NiPoint3& t = *jeep->FindVec3Variable(TRANSLATION);
            t.x = static_cast<float>(target.x);
            t.y = static_cast<float>(target.y);
        }
        *jeep->FindAnimCodeVariable(ANIMATION) = *jeep->FindAnimCodeVariable(TARGETANIM);
    }
    void MoveTo(float x)
    {
        jeep->FindVec3Variable(TRANSLATION)->x = x;
        *jeep->FindCellVariable(POSITION) = At(x, 1000.0f);
    }
    // The vehicle stands where it is, at the interactor, with its current order done.
    void StandAt(const ObjectPtr& interactor)
    {
        *jeep->FindAnimCodeVariable(ANIMATION) = AnimCode(110);
        ASSERT_TRUE(GoTo(jeep, *jeep->FindCellVariable(POSITION), -1.0f, 110, interactor, 0, true));
    }

    uint32_t InteractorId() const { return *jeep->FindULongVariable(INTERACTORID); }
    int32_t TargetAnim() const { return *jeep->FindAnimCodeVariable(TARGETANIM); }
    float Height() const { return jeep->FindVec3Variable(TRANSLATION)->z; }
    void Passengers(int32_t n) { *jeep->FindLongVariable(INTERACTCOUNT) = n; }

    JeepRailAIController* machine = nullptr;
    ObjectPtr station;
    ObjectPtr jeep;
};

TEST_F(JeepRailTest, RegisteredUnderItsName)
{
    shell::RegisterControllerPrototypes(AISYSTEM());
    machine = nullptr;
    EXPECT_TRUE(dynamic_cast<JeepRailAIController*>(AISYSTEM().GetController("jeeprailai")));
}

TEST_F(JeepRailTest, StartsAtItsStationOrOutsideAndOnlyTicksAreHandled)
{
    EXPECT_EQ(Tick(js::Start), js::AtStation);
    EXPECT_TRUE(GetGravityMode(jeep));
    EXPECT_TRUE(*jeep->FindBoolVariable(SMOOTHMODE));
    *jeep->FindBoolVariable(INDOOR) = false;
    EXPECT_EQ(Tick(js::Start), js::Idle);

    AIMessage message{};
    message.code = 3;
    EXPECT_TRUE(machine->ProcessState(jeep, StateEvent::Message, &message, js::Global));
    message.code = 4;
    EXPECT_FALSE(machine->ProcessState(jeep, StateEvent::Message, &message, js::Global));
    EXPECT_TRUE(machine->ProcessState(jeep, StateEvent::Tick, nullptr, js::Global));
    for (const int32_t state : {js::AtStation, js::AlongPiece, js::Dead})
    {
        SCOPED_TRACE(state);
        EXPECT_FALSE(machine->ProcessState(jeep, StateEvent::Enter, nullptr, state));
        EXPECT_FALSE(machine->ProcessState(jeep, StateEvent::Leave, nullptr, state));
    }
    for (const int32_t state : {4, 6, 7, 14, 17, 19, 20})
        EXPECT_FALSE(machine->ProcessState(jeep, StateEvent::Tick, nullptr, state)) << state;
}

TEST_F(JeepRailTest, WaitsAtItsStationUntilPassengersAreAboard)
{
    ObjectPtr stub = Rail(801, 1150.0f);
    ObjectPtr first = Rail(802, 1300.0f);
    LinkedObjects::LinkBothById(800, 801);
    LinkedObjects::LinkBothById(801, 802);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Tick(js::AtStation), js::AtStation);
    EXPECT_EQ(InteractorId(), 800u);
    EXPECT_FALSE(IsNavigating(jeep));

    // Aboard: onto the piece beyond the station's rail.
    Passengers(2);
    EXPECT_EQ(Tick(), js::OntoPiece);
    EXPECT_EQ(InteractorId(), 802u);
    EXPECT_EQ(TargetAnim(), 110);
}

TEST_F(JeepRailTest, LeavesTheStationByItsRailInFront)
{
    // The first rail lies behind the station, the second ahead; each leads to a piece.
    ObjectPtr back = Rail(801, 800.0f);
    ObjectPtr front = Rail(802, 1150.0f);
    ObjectPtr behind = Rail(803, 650.0f);
    ObjectPtr ahead = Rail(804, 1300.0f);
    LinkedObjects::LinkBothById(800, 801);
    LinkedObjects::LinkBothById(800, 802);
    LinkedObjects::LinkBothById(801, 803);
    LinkedObjects::LinkBothById(802, 804);
    Passengers(1);
    EXPECT_EQ(Tick(js::AtStation), js::OntoPiece);
    EXPECT_EQ(InteractorId(), 804u);

    // With the rail behind alone, that one is taken.
    LinkedObjects::RemoveFromPartners(front);
    StopMoving(jeep);
    *jeep->FindULongVariable(INTERACTORID) = 800;
    EXPECT_EQ(Tick(js::AtStation), js::OntoPiece);
    EXPECT_EQ(InteractorId(), 803u);

    // A rail that leads to a piece of another kind is no way out.
    *front->FindBoolVariable(FENCE) = false;
    *behind->FindBoolVariable(RAIL) = false;
    behind->AddBoolVariable("tunnel", true);
    StopMoving(jeep);
    *jeep->FindULongVariable(INTERACTORID) = 800;
    EXPECT_EQ(Tick(js::AtStation), js::AtStation);
    EXPECT_FALSE(IsNavigating(jeep));
}

TEST_F(JeepRailTest, ATripRunsPieceByPieceAcrossTheJunctionsToTheNextStation)
{
    // station 800 | rail 801 - piece 802 | junction 803 | piece 804 | junction 805 | station 806
    Rail(801, 1150.0f);
    Rail(802, 1300.0f);
    Junction(803, 1360.0f);
    Rail(804, 1420.0f);
    Junction(805, 1480.0f);
    Piece(806, 1600.0f, {"station", "rail"}); // a station is never driven onto as a piece
    LinkedObjects::LinkBothById(800, 801);
    LinkedObjects::LinkBothById(801, 802);
    LinkedObjects::LinkBothById(802, 803);
    LinkedObjects::LinkBothById(804, 803);
    LinkedObjects::LinkBothById(804, 805);
    LinkedObjects::LinkBothById(805, 806);
    Passengers(1);

    struct Step
    {
        int32_t state;
        uint32_t interactor;
    };
    const Step kTrip[] = {{js::OntoPiece, 802},  {js::AlongPiece, 802}, {js::OntoPiece, 804},
                          {js::AlongPiece, 804}, {js::AtStation, 805},  {js::Drive, 806},
                          {js::AtStation, 806}};
    *jeep->FindLongVariable(AISTATE) = js::AtStation;
    for (const Step& step : kTrip)
    {
        SCOPED_TRACE(::testing::Message()
                     << "to state " << step.state << " at " << step.interactor);
        ASSERT_EQ(Tick(), step.state);
        EXPECT_EQ(InteractorId(), step.interactor);
        // One update on the way changes nothing.
        if (step.state != js::AtStation)
        {
            EXPECT_EQ(Tick(), step.state);
        }
        Arrive();
    }
    EXPECT_GT(jeep->FindVec3Variable(TRANSLATION)->x, 1480.0f);
}

TEST_F(JeepRailTest, FromAPieceTheVehicleCrossesTheJunctionOnItsSide)
{
    // piece 900 between its junctions: ahead (+x) 901 at 1360, behind 902 at 1240; beyond them
    // the pieces 903 and 904.
    ObjectPtr piece = Rail(900, 1300.0f);
    ObjectPtr ahead = Junction(901, 1360.0f);
    ObjectPtr behind = Junction(902, 1240.0f);
    Rail(903, 1420.0f);
    Rail(904, 1180.0f);
    LinkedObjects::LinkBothById(900, 902); // the first junction lies behind the vehicle
    LinkedObjects::LinkBothById(900, 901);
    LinkedObjects::LinkBothById(901, 903);
    LinkedObjects::LinkBothById(902, 904);
    MoveTo(1350.0f);
    bool moved = false;
    ASSERT_TRUE(JeepRailAIController::AdvanceAcrossJunction(jeep, piece, moved));
    EXPECT_TRUE(moved);
    EXPECT_EQ(InteractorId(), 903u);

    // With no second junction it goes back across the first, the way it came.
    LinkedObjects::RemoveFromPartners(ahead);
    ASSERT_TRUE(JeepRailAIController::AdvanceAcrossJunction(jeep, piece, moved));
    EXPECT_TRUE(moved);
    EXPECT_EQ(InteractorId(), 904u);

    // Both junctions behind the vehicle: it stays on the piece and asks again.
    LinkedObjects::LinkBothById(900, 901);
    ahead->FindVec3Variable(TRANSLATION)->x = 1250.0f;
    *jeep->FindULongVariable(INTERACTORID) = 900;
    StandAt(piece);
    EXPECT_FALSE(JeepRailAIController::AdvanceAcrossJunction(jeep, piece, moved));
    EXPECT_FALSE(moved);
    EXPECT_EQ(Tick(js::AlongPiece), js::AlongPiece);
    EXPECT_EQ(Tick(), js::AlongPiece);
    EXPECT_EQ(InteractorId(), 900u);

    // A single junction behind that offers no other piece: the vehicle is left without a
    // home and deleted.
    LinkedObjects::RemoveFromPartners(ahead);
    LinkedObjects::RemoveFromPartners(GAMEOBJECTMANAGER().FindObject(904));
    ASSERT_TRUE(JeepRailAIController::AdvanceAcrossJunction(jeep, piece, moved));
    EXPECT_FALSE(moved);
    EXPECT_EQ(InteractorId(), 0u);
    EXPECT_EQ(Tick(js::AtStation), -1);
}

TEST_F(JeepRailTest, AtAJunctionWithoutAStationTheVehicleDrivesOnOrTurnsBack)
{
    ObjectPtr junction = Junction(901, 1360.0f);
    ObjectPtr behind = Rail(902, 1300.0f);
    ObjectPtr ahead = Rail(903, 1420.0f);
    LinkedObjects::LinkBothById(901, 902);
    LinkedObjects::LinkBothById(901, 903);
    MoveTo(1360.0f);
    *jeep->FindULongVariable(INTERACTORID) = 901;
    EXPECT_EQ(Tick(js::AtStation), js::OntoPiece);
    EXPECT_EQ(InteractorId(), 903u);

    // A dead end: back onto the only piece.
    LinkedObjects::RemoveFromPartners(ahead);
    StopMoving(jeep);
    *jeep->FindULongVariable(INTERACTORID) = 901;
    EXPECT_EQ(Tick(js::AtStation), js::OntoPiece);
    EXPECT_EQ(InteractorId(), 902u);

    // Two pieces, neither ahead: no way on.
    LinkedObjects::LinkBothById(901, 903);
    ahead->FindVec3Variable(TRANSLATION)->x = 1200.0f;
    StopMoving(jeep);
    *jeep->FindULongVariable(INTERACTORID) = 901;
    EXPECT_EQ(Tick(js::AtStation), js::AtStation);
    EXPECT_EQ(InteractorId(), 901u);
}

TEST_F(JeepRailTest, OnBridgesTheVehicleTakesTheHeightOfThePieceItLeavesOrEnters)
{
    // From the station onto a bridge: the height of the piece entered.
    ObjectPtr stub = Piece(801, 1150.0f, {"bridge", "fence"}, 80.0f);
    ObjectPtr entered = Piece(802, 1300.0f, {"bridge", "fence"}, 100.0f);
    entered->AddFloatVariable("entranceheight", 40.0f);
    LinkedObjects::LinkBothById(800, 801);
    LinkedObjects::LinkBothById(801, 802);
    // The station's link is a bridge piece, and so is the piece beyond it.
    ASSERT_TRUE(JeepRailAIController::DriveOntoTrack(jeep, stub));
    EXPECT_FLOAT_EQ(Height(), 140.0f);
    EXPECT_EQ(InteractorId(), 802u);

    // Across a junction onto the next bridge piece: the height of the piece left.
    ObjectPtr junction = Junction(803, 1360.0f);
    Piece(804, 1420.0f, {"bridge", "fence"}, 300.0f);
    LinkedObjects::LinkBothById(802, 803);
    LinkedObjects::LinkBothById(803, 804);
    MoveTo(1350.0f);
    jeep->FindVec3Variable(TRANSLATION)->z = 0.0f;
    bool moved = false;
    ASSERT_TRUE(JeepRailAIController::AdvanceAcrossJunction(jeep, entered, moved));
    EXPECT_TRUE(moved);
    EXPECT_EQ(InteractorId(), 804u);
    EXPECT_FLOAT_EQ(Height(), 140.0f);

    // Rails and tunnels keep the vehicle's height.
    for (const char* kind : {"rail", "tunnel"})
    {
        SCOPED_TRACE(kind);
        for (const uint32_t id : {802u, 804u})
        {
            ObjectPtr p = GAMEOBJECTMANAGER().FindObject(id);
            *p->FindBoolVariable(BRIDGE) = false;
            BoolVar(*p, kind) = true;
        }
        jeep->FindVec3Variable(TRANSLATION)->z = 5.0f;
        ASSERT_TRUE(JeepRailAIController::AdvanceAcrossJunction(jeep, entered, moved));
        EXPECT_TRUE(moved);
        EXPECT_FLOAT_EQ(Height(), 5.0f);
        BoolVar(*entered, kind) = false;
        BoolVar(*GAMEOBJECTMANAGER().FindObject(804), kind) = false;
    }
}

TEST_F(JeepRailTest, RefuelsAtAStationWhenItsPetrolRunsLow)
{
    // Just above the threshold: no refuelling, and without passengers it waits.
    FloatVar(*jeep, "satpetrol") = 0.76f;
    EXPECT_FALSE(JeepRailAIController::TryRefuel(jeep, station));
    EXPECT_EQ(Tick(js::AtStation), js::AtStation);

    FloatVar(*jeep, "satpetrol") = 0.75f;
    Passengers(1); // refuelling comes first
    EXPECT_FALSE(JeepRailAIController::TryRefuel(jeep, Rail(801, 1150.0f)));
    EXPECT_EQ(Tick(js::AtStation), js::Drive);
    EXPECT_EQ(TargetAnim(), 198);
    EXPECT_EQ(InteractorId(), 800u);
    EXPECT_EQ(Tick(), js::Drive);
    Arrive();
    EXPECT_EQ(Tick(), js::Refuel);
    FloatVar(*jeep, "satpetrol") = 0.99f;
    EXPECT_EQ(Tick(), js::Refuel);
    FloatVar(*jeep, "satpetrol") = 1.0f;
    EXPECT_EQ(Tick(), js::AtStation);
    EXPECT_EQ(TargetAnim(), 110);
    EXPECT_EQ(InteractorId(), 800u);
}

TEST_F(JeepRailTest, ABrokenLinkStopsTheVehicleOutside)
{
    ObjectPtr piece = Rail(802, 1300.0f);
    for (const int32_t state :
         {js::Drive, js::EnterBuilding, js::OntoPiece, js::AlongPiece, js::Placed})
    {
        SCOPED_TRACE(state);
        StandAt(piece);
        piece->FindVec3Variable(ROTATION)->z = 1.0f; // the piece was turned
        EXPECT_EQ(Tick(state), js::Idle);
        EXPECT_FALSE(IsNavigating(jeep));
        EXPECT_EQ(InteractorId(), 0u);
        piece->FindVec3Variable(ROTATION)->z = 0.0f;
    }
    // Refuelling at a station that moved ends outside.
    *jeep->FindBoolVariable(INDOOR) = false;
    StandAt(station);
    station->FindVec3Variable(ROTATION)->z = 1.0f;
    EXPECT_EQ(Tick(js::Refuel), js::Idle);

    // Outside it stays until someone gives it a task.
    EXPECT_EQ(Tick(js::Idle), js::Idle);
    EXPECT_EQ(Tick(), js::Idle);
    ASSERT_TRUE(GoTo(jeep, At(1600.0f, 1000.0f), -1.0f, 110, nullptr, 0, true));
    EXPECT_EQ(Tick(), js::Drive);
    Arrive();
    EXPECT_EQ(Tick(), js::Idle);
}

TEST_F(JeepRailTest, DrivenIntoABuildingItIsAtTheBuildingInsideAndIdleOutside)
{
    ObjectPtr door = Piece(810, 1100.0f, {"door"});
    Piece(811, 1200.0f, {"building"});
    LinkedObjects::LinkBothById(810, 811);
    StandAt(door);
    EXPECT_EQ(Tick(js::EnterBuilding), js::AtStation);
    EXPECT_EQ(InteractorId(), 811u);
    *jeep->FindBoolVariable(INDOOR) = false;
    StandAt(door);
    EXPECT_EQ(Tick(js::EnterBuilding), js::Idle);
    EXPECT_EQ(InteractorId(), 810u);
}

TEST_F(JeepRailTest, IsDeletedWhenItsStationOrJunctionGoes)
{
    Junction(803, 1360.0f);
    for (const uint32_t home : {800u, 803u})
    {
        SCOPED_TRACE(home);
        jeep = MakeActor("railjeep", 1000.0f, 1000.0f);
        ASSERT_TRUE(jeep);
        FloatVar(*jeep, "satpetrol") = 1.0f;
        *jeep->FindULongVariable(INTERACTORID) = home;
        EXPECT_EQ(Tick(js::AtStation), js::AtStation);
        GAMEOBJECTMANAGER().DestroyObject(home);
        EXPECT_EQ(Tick(), -1);
    }
}

TEST_F(JeepRailTest, ADeadVehicleDecaysUntilItIsDeleted)
{
    GLOBALDATE().SetTicksPerDay(machine->GetInterval()); // a day per update
    FloatVar(*jeep, "decay") = 0.0f;
    FloatVar(*jeep, "decayspeed") = 0.5f;
    EXPECT_EQ(Tick(js::Dead), js::Dead);
    EXPECT_FLOAT_EQ(*jeep->FindFloatVariable(DECAY), 0.5f);
    EXPECT_EQ(Tick(), -1);

    // Already at its maximum: left alone.
    jeep = MakeActor("railjeep", 1000.0f, 1000.0f);
    FloatVar(*jeep, "decay") = 2.0f;
    FloatVar(*jeep, "decayspeed") = 0.5f;
    FloatVar(*jeep, "maxdecay") = 2.0f;
    EXPECT_EQ(Tick(js::Dead), js::Dead);
    EXPECT_FLOAT_EQ(*jeep->FindFloatVariable(DECAY), 2.0f);
}
} // namespace
