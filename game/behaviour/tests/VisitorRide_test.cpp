// Visitors riding vehicles and animals: a waiting vehicle at its station, boarding with the
// ride's animation, mounting, the ride until the need is met and the vehicle back at a
// station, and getting off into the station, a catwalk or the open.
#include "game/behaviour/tests/VisitorAITestSupport.h"

#include "game/ai/NavigationRequests.h"
#include "game/behaviour/VisitorBehaviour.h"
#include "game/construction/LinkedObjects.h"

namespace
{
using namespace visitortest;

// The two needs a ride can serve. A vehicle with a "needride" variable serves 39, the others in
// these tests serve 40.
constexpr int32_t kVisitorRideRide = 39;
constexpr int32_t kVisitorRideWatch = 40;
constexpr float kTwoPi = 6.2831855f;

// Fixture with one station, object 800, to which the tests link vehicles through Vehicle().
// Riding() then puts the visitor on one, so that a single Tick() from a given state shows the next
// step.
class VisitorRideTest : public VisitorTest
{
protected:
    void SetUp() override
    {
        VisitorTest::SetUp();
        station = Thing(800, 1400.0f, 1000.0f);
        station->AddBoolVariable("station", true);
        station->AddBoolVariable("building", true);
    }
    void TearDown() override
    {
        // The fixture's own reference goes before the base class clears up, so the station is not
        // held beyond that.
        station.reset();
        VisitorTest::TearDown();
    }

    // A vehicle of the name standing in the station and linked to it.
    ObjectPtr Vehicle(uint32_t id, const char* name)
    {
        auto v = std::make_shared<GameObject>(name, "vehicles", false);
        v->SetId(id);
        // Registered before the link at the end, which names both objects by id.
        GAMEOBJECTMANAGER().AddObject(v);
        // A named object starts with some variables of its own: each is set or added.
        const auto vec3 = [&](const char* name, NiPoint3 value)
        {
            if (NiPoint3* p = v->FindVec3VariableByName(name))
                *p = value;
            else
                v->AddVec3Variable(name, value);
        };
        // 100 units short of the station's x of 1400, at the same y.
        vec3("translation", NiPoint3(1300.0f, 1000.0f, 0.0f));
        vec3("rotation", NiPoint3(0.0f, 0.0f, 0.0f));
        vec3("dimension", NiPoint3(60.0f, 30.0f, 40.0f));
        if (cPosition* p = v->FindPositionVariableByName("position"))
            *p = At(1300.0f, 1000.0f);
        else
            v->AddPositionVariable("position", At(1300.0f, 1000.0f));
        v->AddBoolVariable("vehicle", true);
        // Being indoor, naming the station as interactor and having no "targetpos" makes the
        // vehicle count as waiting. The first test takes these away one at a time.
        v->AddBoolVariable("indoor", true);
        v->AddULongVariable("interactorid", station->GetId());
        v->AddLongVariable("interactcount", 0);
        if (AnimCode* a = v->FindAnimCodeVariableByName("animation"))
            *a = AnimCode(110);
        else
            v->AddAnimCodeVariable("animation", AnimCode(110));
        // The set-up writes by name and the code under test reads by key, so both must reach the
        // same variable.
        EXPECT_EQ(*v->FindCellVariable(POSITION), At(1300.0f, 1000.0f));
        LinkedObjects::LinkBothById(station->GetId(), id);
        return v;
    }
    // Sets the satisfaction with a need, adding the variable on first use. A value at or below the
    // need's threshold makes the visitor board, and 1.0 counts as met during the ride.
    void SetSat(int32_t need, float value)
    {
        const std::string name = SatName(need);
        if (float* p = visitor->FindFloatVariableByName(name))
            *p = value;
        else
            visitor->AddFloatVariable(name, value);
    }
    // The visitor stands where it was sent, at the interactor, playing the animation.
    void Riding(const ObjectPtr& vehicle, int32_t animation)
    {
        // The target is the visitor's own position, so it has arrived at once, with the vehicle as
        // its interactor. The animation to test is set last, after the visitor was sent off with
        // 110. A failed ASSERT_TRUE leaves only this helper, not the calling test.
        SetAnimation(visitor, ANIMATION, 110);
        ASSERT_TRUE(
            GoTo(visitor, *visitor->FindCellVariable(POSITION), -1.0f, 110, vehicle, 0, true));
        SetAnimation(visitor, ANIMATION, animation);
    }
    static int32_t Count(const ObjectPtr& o) { return *o->FindLongVariable(INTERACTCOUNT); }

    ObjectPtr station;
};

// Each condition is broken, checked and put back before the next, so every refusal has one cause.
// The target position added last stays in place to the end.
TEST_F(VisitorRideTest, OnlyAVehicleStandingInItsStationWaits)
{
    ObjectPtr jeep = Vehicle(900, "jeep");
    EXPECT_EQ(visitorai::FindWaitingVehicle(station), jeep);
    *jeep->FindULongVariable(INTERACTORID) = 801;
    EXPECT_EQ(visitorai::FindWaitingVehicle(station), nullptr) << "in another station";
    *jeep->FindULongVariable(INTERACTORID) = 800;
    *jeep->FindBoolVariable(INDOOR) = false;
    EXPECT_EQ(visitorai::FindWaitingVehicle(station), nullptr) << "out on its track";
    *jeep->FindBoolVariable(INDOOR) = true;
    jeep->AddPositionVariable("targetpos", At(2000.0f, 1000.0f));
    EXPECT_EQ(visitorai::FindWaitingVehicle(station), nullptr) << "still driving";
    // With the need at 0 the visitor wants to ride, so the refusal comes from the vehicle that is
    // still driving.
    SetSat(kVisitorRideWatch, 0.0f);
    EXPECT_FALSE(visitorai::BoardVehicle(visitor, station));
    EXPECT_EQ(visitorai::FindWaitingVehicle(nullptr), nullptr);
    EXPECT_FALSE(visitorai::BoardVehicle(visitor, nullptr));
}

// The rider's animation depends on the vehicle's name: 413 for jeep and boat, 409 for the
// seascooter, and the need's own animation for another name. A "needride" variable goes before the
// name: the second jeep gives the animation of need 39, not 413.
TEST_F(VisitorRideTest, BoardingPlaysTheRidesAnimationBesideTheVehicle)
{
    struct Case
    {
        const char* name;
        bool rideNeed; // the vehicle has "need" + "ride"
        int32_t animation;
    };
    const Case kCases[] = {{"jeep", false, 413},
                           {"boat", false, 413},
                           {"seascooter", false, 409},
                           {"balloon", false, NeedTables::GetNeedAnimation(kVisitorRideWatch)},
                           {"jeep", true, NeedTables::GetNeedAnimation(kVisitorRideRide)}};
    uint32_t id = 900;
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(::testing::Message() << c.name << " " << c.rideNeed);
        // Without this the vehicle of the previous case would still be linked to the station and
        // could be found first. The first pass finds none.
        if (const ObjectPtr former = visitorai::FindWaitingVehicle(station))
            LinkedObjects::RemoveFromPartners(former); // the station's next vehicle waits
        ObjectPtr v = Vehicle(id++, c.name);
        if (c.rideNeed)
            v->AddFloatVariable("needride", 1.0f);
        const int32_t need = c.rideNeed ? kVisitorRideRide : kVisitorRideWatch;
        // The previous case left the visitor on its way to another vehicle.
        StopMoving(visitor);
        // The threshold itself still counts as pressing: 0.01 above it the visitor stays, exactly
        // on it the visitor boards.
        SetSat(need, NeedTables::GetSatisfactionThreshold(need) + 0.01f);
        EXPECT_FALSE(visitorai::BoardVehicle(visitor, station)) << "not pressing";
        SetSat(need, NeedTables::GetSatisfactionThreshold(need));
        *visitor->FindBoolVariable(INDOOR) = true;
        *visitor->FindULongVariable(INTERACTORID) = station->GetId();
        // Boarding is reached here through the state machine, which needs the visitor indoors with
        // the station as interactor. Afterwards the interactor is the vehicle.
        EXPECT_EQ(Tick(VisitorState::Inside), VisitorState::WalkToMount);
        EXPECT_EQ(Anim(visitor, TARGETANIM), c.animation);
        EXPECT_EQ(InteractorId(visitor), v->GetId());
        // The heading beside the vehicle must come out wrapped into one turn, 0 included and two
        // pi excluded.
        const float heading = *visitor->FindFloatVariableByName("targetdir");
        EXPECT_GE(heading, 0.0f);
        EXPECT_LT(heading, kTwoPi);
    }
}

// Mounting raises the vehicle's count by one. Going from 0 to 1 also sets animation 410, unless
// the vehicle has "actor" set.
TEST_F(VisitorRideTest, TheFirstRiderStartsTheVehicleUnlessItDrivesItself)
{
    ObjectPtr jeep = Vehicle(900, "jeep");
    Riding(jeep, 110);
    EXPECT_EQ(Tick(VisitorState::WalkToMount), VisitorState::Ride);
    EXPECT_EQ(Count(jeep), 1);
    EXPECT_EQ(Anim(jeep, ANIMATION), 410);
    // Back to 110, so that a second start would show as 410.
    SetAnimation(jeep, ANIMATION, 110);
    Riding(jeep, 110);
    EXPECT_EQ(Tick(VisitorState::WalkToMount), VisitorState::Ride);
    EXPECT_EQ(Count(jeep), 2);
    EXPECT_EQ(Anim(jeep, ANIMATION), 110) << "only the first rider";

    ObjectPtr driven = Vehicle(901, "boat");
    driven->AddBoolVariable("actor", true);
    Riding(driven, 110);
    EXPECT_EQ(Tick(VisitorState::WalkToMount), VisitorState::Ride);
    EXPECT_EQ(Count(driven), 1);
    EXPECT_EQ(Anim(driven, ANIMATION), 110);
}

// Three things must hold together before a rider gets off: the need is met, the vehicle plays 198
// or 199, and the place is a station. The test leaves out one at a time.
TEST_F(VisitorRideTest, AVehicleWithLinksLetsRidersOffOnlyAtAStationAtItsStop)
{
    ObjectPtr jeep = Vehicle(900, "jeep");
    *jeep->FindLongVariable(INTERACTCOUNT) = 2;
    Riding(jeep, 413);
    SetSat(kVisitorRideWatch, 0.9f);
    SetAnimation(jeep, ANIMATION, 198);
    EXPECT_EQ(Tick(VisitorState::Ride), VisitorState::Ride) << "not yet satisfied";
    SetSat(kVisitorRideWatch, 1.0f);
    SetAnimation(jeep, ANIMATION, 410);
    EXPECT_EQ(Tick(VisitorState::Ride), VisitorState::Ride) << "still on the tour";
    for (const int32_t stop : {198, 199})
    {
        SCOPED_TRACE(stop);
        // Puts the visitor on board again, since the stop before ended in a dismount. The count
        // starts at 2 and goes to 1 at stop 198 and to 0 at stop 199.
        Riding(jeep, 413);
        SetAnimation(jeep, ANIMATION, stop);
        const int32_t before = Count(jeep);
        EXPECT_EQ(Tick(VisitorState::Ride), VisitorState::Dismount);
        EXPECT_EQ(Anim(visitor, TARGETANIM), 110);
        EXPECT_EQ(Count(jeep), before - 1);
        // This holds even for the last rider: at 199 the count reaches 0 and the animation stays,
        // where the unlinked pony further down falls back to 110.
        EXPECT_EQ(Anim(jeep, ANIMATION), stop) << "a vehicle with links keeps its animation";
    }
    // At a place that is no station nobody gets off.
    *station->FindBoolVariable(STATION) = false;
    Riding(jeep, 413);
    SetAnimation(jeep, ANIMATION, 198);
    EXPECT_EQ(Tick(VisitorState::Ride), VisitorState::Ride);
}

// Animation 410 kept the jeep's rider on board in the test above, but it does not hold the rider
// of a shark cage.
TEST_F(VisitorRideTest, ASharkCageLetsRidersOffAtAStationWhateverItPlays)
{
    ObjectPtr cage = Vehicle(900, "sharkcage");
    *cage->FindLongVariable(INTERACTCOUNT) = 1;
    SetSat(kVisitorRideWatch, 1.0f);
    Riding(cage, 409);
    SetAnimation(cage, ANIMATION, 410);
    EXPECT_EQ(Tick(VisitorState::Ride), VisitorState::Dismount);
    EXPECT_EQ(Count(cage), 0);
}

// The pony is linked to nothing, so no station or stop animation is asked for. Its count goes from
// 2 to 1 with animation 410 kept, then to 0, where it returns to 110 unless "actor" is set.
TEST_F(VisitorRideTest, AMountWithoutLinksLetsItsRiderOffOnceTheNeedIsMet)
{
    SetSat(kVisitorRideRide, 1.0f);
    const int32_t rideAnimation = NeedTables::GetNeedAnimation(kVisitorRideRide);
    // Guards the set-up: the rider's animation must lead back to need 39, the one set as met
    // above.
    ASSERT_EQ(NeedTables::GetAnimationNeed(rideAnimation), kVisitorRideRide);
    for (const bool actor : {false, true})
    {
        SCOPED_TRACE(actor);
        auto pony = aitest::MakeObject(actor ? 951 : 950);
        pony->AddBoolVariable("mountable", true);
        pony->AddBoolVariable("actor", actor);
        pony->AddLongVariable("interactcount", 2);
        pony->AddAnimCodeVariable("animation", AnimCode(410));
        pony->AddVec3Variable("rotation", NiPoint3(0.0f, 0.0f, 0.0f));
        pony->AddPositionVariable("position", At(1100.0f, 1000.0f));
        Riding(pony, rideAnimation);
        EXPECT_EQ(Tick(VisitorState::Ride), VisitorState::Dismount);
        EXPECT_EQ(Count(pony), 1);
        EXPECT_EQ(Anim(pony, ANIMATION), 410) << "another rider is still on";
        // Mounts again for the second dismount, without raising the count, because Riding() does
        // not touch it.
        Riding(pony, rideAnimation);
        EXPECT_EQ(Tick(VisitorState::Ride), VisitorState::Dismount);
        EXPECT_EQ(Count(pony), 0);
        EXPECT_EQ(Anim(pony, ANIMATION), actor ? 410 : 110);
    }
}

// The local pointer still holds the jeep, but its id no longer leads to an object in the manager.
// The rider must let go of that id, and 0 stands for no interactor.
TEST_F(VisitorRideTest, ARiderWhoseVehicleVanishedStopsAndRoams)
{
    ObjectPtr jeep = Vehicle(900, "jeep");
    Riding(jeep, 413);
    GAMEOBJECTMANAGER().DestroyObject(900);
    EXPECT_EQ(Tick(VisitorState::Ride), VisitorState::Roam);
    EXPECT_EQ(InteractorId(visitor), 0u);
}

// Animation 198, a met need and the linked station are what let the jeep's rider off above. Here
// the boat has "actor" set and still has a target position, and the rider stays.
TEST_F(VisitorRideTest, ADrivingVehicleKeepsASatisfiedRiderOnBoard)
{
    ObjectPtr boat = Vehicle(900, "boat");
    boat->AddBoolVariable("actor", true);
    boat->AddPositionVariable("targetpos", At(2000.0f, 1000.0f));
    SetAnimation(boat, ANIMATION, 198);
    SetSat(kVisitorRideWatch, 1.0f);
    Riding(boat, 413);
    EXPECT_EQ(Tick(VisitorState::Ride), VisitorState::Ride);
}

// The same dismount ends in three ways, depending on the station's flags and on whether the
// vehicle is indoor. The jeep stays linked to the station throughout.
TEST_F(VisitorRideTest, GettingOffLeadsIntoTheStationItsCatwalkOrTheOpen)
{
    ObjectPtr jeep = Vehicle(900, "jeep");
    Riding(jeep, 110);
    // A ride ends with 110 as the target animation, so the dismount starts from there.
    SetAnimation(visitor, TARGETANIM, 110);
    EXPECT_EQ(Tick(VisitorState::Dismount), VisitorState::Inside);
    EXPECT_EQ(InteractorId(visitor), 800u);

    // A catwalk station: onto its first stretch.
    *station->FindBoolVariable(BUILDING) = false;
    // No longer a building but a catwalk, the station sends the visitor on to the linked stretch
    // 901 instead of taking it in.
    station->AddBoolVariable("catwalk", true);
    ObjectPtr walk = Thing(901, 1600.0f, 1000.0f);
    walk->AddBoolVariable("catwalk", true);
    LinkedObjects::LinkBothById(800, 901);
    Riding(jeep, 110);
    EXPECT_EQ(Tick(VisitorState::Dismount), VisitorState::PassageStep);
    EXPECT_EQ(InteractorId(visitor), 901u);

    // Off a vehicle out in the open.
    *jeep->FindBoolVariable(INDOOR) = false;
    *visitor->FindBoolVariable(INDOOR) = true;
    // The visitor was marked indoor just before, so the check below shows that getting off in the
    // open clears the flag.
    Riding(jeep, 110);
    EXPECT_EQ(Tick(VisitorState::Dismount), VisitorState::Roam);
    EXPECT_FALSE(*visitor->FindBoolVariable(INDOOR));
}
} // namespace
