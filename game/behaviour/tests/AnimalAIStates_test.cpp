// The animal machine's states on a flat open world: which events each state takes, the
// transitions of the walking, door, stair, mount and held states, the global interrupts and
// their order, injury and recovery, death, decay and removal during the controller's walk.
#include "game/ai/tests/NavigationTestSupport.h"

#include "game/ai/AISystemImpl.h"
#include "game/ai/GlobalDateImpl.h"
#include "game/ai/NavigationRequests.h"
#include "game/ai/NavigationServices.h"
#include "game/ai/NeedTables.h"
#include "game/behaviour/AnimalAIController.h"
#include "game/construction/LinkedObjects.h"
#include "game/economy/MessageSystemImpl.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace
{
using ObjectPtr = std::shared_ptr<GameObject>;
namespace S = AnimalState;

// Animation codes compared with ANIMATION and TARGETANIM below. 202 is the resting pose on land
// and indoors, 229 the one an injured water animal takes outdoors, and 410 the one a mount shows
// while it carries a rider.
constexpr int32_t kStand = 110, kAnimalAIStatesRest = 202, kRestInWater = 229, kRiding = 410;

int32_t State(const GameObject& o)
{
    return GetAIState(o);
}

// The three readers below drop the found flag, so use them on variables the object is known to
// have; a missing one is not reported here.
float Float(const GameObject& o, int32_t id)
{
    bool found = false;
    return o.FindFloatVariable(id, found);
}

int32_t Anim(const GameObject& o, int32_t id)
{
    bool found = false;
    return o.FindAnimCodeVariable(id, found);
}

uint32_t Id(const GameObject& o, int32_t id)
{
    bool found = false;
    return o.FindULongVariable(id, found);
}

// Counts over the messages of all objects and compares labels exactly, so an expected count of 1
// relies on SetUp having emptied the message system.
size_t NewsCount(const std::u16string& label)
{
    size_t n = 0;
    for (const auto& m : MESSAGESYSTEM().GetMessages())
        n += m.label == label ? 1 : 0;
    return n;
}

// Builds a fresh world and controller for each test and then drives single animals by hand: a test
// sets the state and variables, calls Tick and reads the state back. Only the decay test registers
// its animals with AddObject and walks them with Update.
class AnimalAITest : public aitest::NavigationWorldTest
{
protected:
    void SetUp() override
    {
        NavigationWorldTest::SetUp();
        MakeWorld();
        // The message system is global, so it is emptied here as well as in TearDown; the news
        // counts then start from zero whatever ran before in the same process.
        MESSAGESYSTEM().ClearMessages();
        // The member is a counting smart pointer, so it owns the new controller and nothing here
        // deletes it by hand.
        machine = new AnimalAIController;
        AISYSTEM().RegisterController("animalai", machine);
    }
    void TearDown() override
    {
        MESSAGESYSTEM().ClearMessages();
        // The fixture gives up its reference before the base class takes the world down.
        machine = nullptr;
        NavigationWorldTest::TearDown();
    }

    // An outdoor animal in the state, standing idle at (x, y), with what the machine reads.
    ObjectPtr Animal(int32_t state, float x = 1000.0f, float y = 1000.0f)
    {
        ObjectPtr a = MakeActor("walker", x, y);
        EXPECT_TRUE(a);
        Set<int32_t>(a, "aistate", state);
        // State and target agree and no change is pending, so the first Tick starts from a settled
        // state.
        Set<int32_t>(a, "aistatetarget", state);
        Set<bool>(a, "aistatechange", false);
        // Writing each flag makes the result independent of what a walker has by default. It also
        // makes sure the variables exist, because tests later write through
        // FindBoolVariable(INDOOR) and the like without a null check.
        for (const char* flag : {"smoothmode", "watermode", "runmode", "divemode", "flymode",
                                 "avoidmode", "indoor", "waternavigator"})
            Set<bool>(a, flag, false);
        // Gravity must be on, since an animal without it is not interrupted by an injury; one test
        // below switches it off for that purpose.
        Set<bool>(a, "gravitymode", true);
        Set<float>(a, "injury", 0.0f);
        Set<std::u16string>(a, "objectname", u"Bruno");
        // -1 stands for no pregnancy. It is also the value the birth test expects to find again
        // after the birth.
        Set<int64_t>(a, "gestationcount", -1);
        // Healthy, rested and far from old age.
        Set<float>(a, "health", 1.0f);
        Set<int32_t>(a, "agedead", 20);
        Set<int64_t>(a, "lifecount", 0);
        // Need 10 is rest. A satisfaction of 1 ends a ride at once, so tests of mounting and
        // resting have to lower it first.
        SetSat(a, 10, 1.0f);
        return a;
    }

    // Sets the variable, adding it when the object lacks it.
    template <class T> static void Set(const ObjectPtr& o, const char* name, const T& value)
    {
        bool created = false;
        // The branch is picked at compile time by the exact type, which is why callers spell out
        // Set<int32_t> or Set<int64_t>: a bare int literal would go to the long variable even when
        // a 64-bit one is meant. A type that is not listed falls through to the wide string branch
        // and compiles only if it can be assigned to one.
        if constexpr (std::is_same_v<T, bool>)
        {
            if (bool* p = o->FindBoolVariableByName(name))
                *p = value;
            else
                o->CreateBoolVariable(name, created) = value;
        }
        else if constexpr (std::is_same_v<T, int32_t>)
        {
            if (int32_t* p = o->FindLongVariableByName(name))
                *p = value;
            else
                o->CreateLongVariable(name, created) = value;
        }
        else if constexpr (std::is_same_v<T, int64_t>)
        {
            if (int64_t* p = o->FindInt64VariableByName(name))
                *p = value;
            else
                o->CreateInt64Variable(name, created) = value;
        }
        else if constexpr (std::is_same_v<T, float>)
        {
            if (float* p = o->FindFloatVariableByName(name))
                *p = value;
            else
                o->CreateFloatVariable(name, created) = value;
        }
        else
        {
            if (std::u16string* p = o->FindWStringVariableByName(name))
                *p = value;
            else
                o->CreateWStringVariable(name, created) = value;
        }
    }

    // A plain object with the flags, standing at (x, y) on the mesh.
    ObjectPtr Thing(std::initializer_list<const char*> flags, float x = 1400.0f, float y = 1000.0f)
    {
        auto o = std::make_shared<GameObject>();
        // The id is assigned before the object is added, so that tests can name it as an
        // interactor and the manager can look it up.
        o->SetId(GameObjectManager::NewId());
        bool created = false;
        for (const char* flag : flags)
            o->CreateBoolVariable(flag, created) = true;
        // The place is kept twice, as a mesh position here and as coordinates in translation. The
        // tests that need an interactor to have moved change only this position.
        o->CreatePositionVariable("position", created) = At(x, y);
        o->CreateVec3Variable("rotation", created);
        o->CreateVec3Variable("translation", created) = NiPoint3(x, y, 0.0f);
        o->CreateAnimCodeVariable("animation", created) = AnimCode(kStand);
        // Both counters exist from the start because a mount counts its riders in interactcount
        // and an indoor door names its building in interactorid.
        o->CreateLongVariable("interactcount", created) = 0;
        o->CreateULongVariable("interactorid", created) = 0;
        EXPECT_TRUE(GAMEOBJECTMANAGER().AddObject(o));
        return o;
    }

    void SetSat(const ObjectPtr& a, int32_t need, float value)
    {
        // Finds the variable by the id in the need table and otherwise adds it under a name built
        // from the need, so need 18 gives "satfruit".
        const int32_t id = NeedTables::GetSatisfactionVariable(need);
        if (float* p = a->FindFloatVariable(id))
            *p = value;
        else
            a->AddFloatVariable(std::string("sat") + NeedCodes::GetName(need), value);
    }

    // The animal has reached its target animation beside the interactor.
    static void Arrive(const ObjectPtr& a, int32_t anim, const ObjectPtr& interactor)
    {
        // StopAt gives the order, and writing the same code into ANIMATION makes it count as
        // carried out. A test that wants a lost interactor must move it after this call, so that
        // the place noted with the order no longer matches.
        StopAt(a, anim, interactor, 0);
        *a->FindAnimCodeVariable(ANIMATION) = AnimCode(anim);
    }

    void Tick(const ObjectPtr& a, int n = 1)
    {
        // Calls UpdateObject directly, so the controller's own list and its walk play no part; n
        // ticks pass for this animal alone.
        for (int i = 0; i < n; ++i)
            machine->UpdateObject(a);
    }

    NiPointer<AnimalAIController> machine;
};

// Checks only the return value of ProcessState, which says whether a state took the event; what
// the handlers do is left to the tests below.
TEST_F(AnimalAITest, EachStateTakesOnlyItsTicksAndTheGlobalStateTheRest)
{
    // Code 3 is taken by the global state alone and code 5 by no state, so the pair tells a
    // handled message from an unknown one.
    AIMessage code3;
    code3.code = 3;
    AIMessage code5;
    code5.code = 5;
    // The range runs one past the real states on either side: 0 is the global state, 1 to 22 are
    // real except 12 and 13, and 23 lies beyond the end. For state 12 both flags are false, so its
    // tick must come back untaken.
    for (int32_t state = 0; state <= 23; ++state)
    {
        const ObjectPtr a = Animal(state);
        const bool real = state >= 1 && state <= 22 && state != 12 && state != 13;
        const bool global = state == 0;
        EXPECT_EQ(machine->ProcessState(a, StateEvent::Tick, nullptr, state), real || global)
            << state;
        EXPECT_EQ(machine->ProcessState(a, StateEvent::Message, &code3, state), global) << state;
        EXPECT_FALSE(machine->ProcessState(a, StateEvent::Message, &code5, state)) << state;
        // Enter and Leave are turned down by all of them, the global state included, so no state
        // may depend on being told that it begins or ends.
        EXPECT_FALSE(machine->ProcessState(a, StateEvent::Enter, nullptr, state)) << state;
        EXPECT_FALSE(machine->ProcessState(a, StateEvent::Leave, nullptr, state)) << state;
        // The loop makes each animal at the same default place, so the last one is removed before
        // the next is put there.
        GAMEOBJECTMANAGER().DestroyObject(a->GetId());
    }
}

// Start lasts a single tick. INDOOR alone decides between Roam and Inside, while WATERNAVIGATOR
// decides whether the outdoor animal begins in water mode.
TEST_F(AnimalAITest, StartSendsTheAnimalOutdoorsOrInsideWithItsModes)
{
    const ObjectPtr out = Animal(S::Start);
    *out->FindBoolVariable(WATERNAVIGATOR) = true;
    Tick(out);
    EXPECT_EQ(State(*out), S::Roam);
    EXPECT_TRUE(GetWaterMode(out));
    EXPECT_TRUE(GetSmoothMode(out));

    // This animal keeps WATERNAVIGATOR false, so the last check shows that water mode is not
    // switched on without it.
    const ObjectPtr in = Animal(S::Start, 1200.0f);
    *in->FindBoolVariable(INDOOR) = true;
    Tick(in);
    EXPECT_EQ(State(*in), S::Inside);
    EXPECT_FALSE(GetWaterMode(in));
}

TEST_F(AnimalAITest, SimpleStatesReturnToRoamOrStay)
{
    const ObjectPtr thing = Thing({});
    // Each row is one tick from a given state. A row with an interactor in place shows that the
    // state holds, and the same state without one shows the way back to Roam; Interact appears in
    // both forms.
    const struct
    {
        int32_t state;
        bool interactorInPlace; // an interactor named and standing where it was
        int32_t expected;
    } cases[] = {
        {S::FreeMove, false, S::Roam}, // no path
        {S::Interact, false, S::Roam}, // no interactor
        {S::Interact, true, S::Interact},
        {S::Held, true, S::Held},
        {S::Inside, false, S::Roam}, // its building is gone
        {12, false, 12},             // no handler
    };
    for (const auto& k : cases)
    {
        const ObjectPtr a = Animal(k.state);
        if (k.interactorInPlace)
            StopAt(a, kStand, thing, 0);
        if (k.state == S::Inside)
        {
            *a->FindBoolVariable(INDOOR) = true;
            // StopAt comes first because it names an interactor as well. The id 9999, which
            // belongs to no object, is written afterwards so that it is the one the tick looks up.
            StopAt(a, kStand, nullptr, 0);
            *a->FindULongVariable(INTERACTORID) = 9999;
        }
        Tick(a);
        EXPECT_EQ(State(*a), k.expected) << k.state;
        if (k.state == S::Inside)
        {
            // Leaving a building that has vanished must clear INDOOR too, or the animal would roam
            // the open world while still marked as inside.
            EXPECT_FALSE(a->GetBoolVariable(INDOOR));
        }
        GAMEOBJECTMANAGER().DestroyObject(a->GetId());
    }
}

// Arrival shows in ANIMATION matching TARGETANIM. The need served by that animation then picks the
// next state, provided the interactor is still where it was.
TEST_F(AnimalAITest, WalkToTargetEndsInItsNeedOrBackInRoam)
{
    const ObjectPtr a = Animal(S::WalkToTarget);
    // Switched on by hand so that the check after the tick proves that arriving ends the run.
    SetRunMode(a, true);
    Arrive(a, kAnimalAIStatesRest, nullptr); // rest serves a need
    Tick(a);
    EXPECT_EQ(State(*a), S::PerformNeed);
    EXPECT_FALSE(GetRunMode(a));

    const ObjectPtr b = Animal(S::WalkToTarget, 1200.0f);
    Arrive(b, 130, nullptr); // an idle pose serves none
    Tick(b);
    EXPECT_EQ(State(*b), S::Roam);

    // Lost: the interactor has moved away since the order.
    const ObjectPtr c = Animal(S::WalkToTarget, 1400.0f);
    const ObjectPtr thing = Thing({});
    // The order is noted while the thing stands at (1400, 1000), and the next line moves it to
    // (2000, 2000). Code 202 would lead to PerformNeed by itself, as for the first animal, so
    // ending in Roam shows that the check of the interactor comes before the need.
    Arrive(c, kAnimalAIStatesRest, thing);
    *thing->FindCellVariable(POSITION) = At(2000.0f, 2000.0f);
    Tick(c);
    EXPECT_EQ(State(*c), S::Roam);
    // The resting order is replaced as well, otherwise the animal would go on lying down beside
    // nothing.
    EXPECT_EQ(Anim(*c, TARGETANIM), kStand);
}

// Four animals use one door. They differ in their state, in their INDOOR flag and in whether the
// door itself stands inside a building.
TEST_F(AnimalAITest, DoorsLeadInsideTheBuildingAndOutAgain)
{
    const ObjectPtr building = Thing({"building"}, 2000.0f, 2000.0f);
    const ObjectPtr door = Thing({"door"});
    // The link is how the machine gets from the door, which is the animal's interactor, to the
    // building behind it.
    LinkedObjects::Link(door->GetId(), building->GetId());

    // At the door with INDOOR set by the passage: the building becomes the animal's.
    const ObjectPtr a = Animal(S::WalkToDoor);
    Arrive(a, kAnimalAIStatesRest, door);
    *a->FindBoolVariable(INDOOR) = true;
    Tick(a);
    EXPECT_EQ(State(*a), S::Inside);
    // The interactor changes from the door to the building, because Inside looks up its building
    // through INTERACTORID.
    EXPECT_EQ(Id(*a, INTERACTORID), building->GetId());

    // Still outdoors at the door: back to Roam.
    const ObjectPtr b = Animal(S::WalkToDoor, 1200.0f);
    Arrive(b, kAnimalAIStatesRest, door);
    Tick(b);
    EXPECT_EQ(State(*b), S::Roam);

    // Through an outdoor door: outdoors again.
    const ObjectPtr c = Animal(S::PassDoor, 800.0f);
    *c->FindBoolVariable(INDOOR) = true;
    // The door has no indoor flag yet, so PassDoor takes it as leading to the open and clears
    // INDOOR, which was raised for this check.
    Arrive(c, kAnimalAIStatesRest, door);
    Tick(c);
    EXPECT_EQ(State(*c), S::Roam);
    EXPECT_FALSE(c->GetBoolVariable(INDOOR));

    // Through a door inside another building: in that building.
    Set<bool>(door, "indoor", true);
    *door->FindULongVariable(INTERACTORID) = building->GetId();
    // INDOOR stays false on this animal, as Animal() left it. It still ends inside, so the result
    // comes from the door's own indoor flag and the building named in its INTERACTORID.
    const ObjectPtr d = Animal(S::PassDoor, 600.0f);
    Arrive(d, kAnimalAIStatesRest, door);
    Tick(d);
    EXPECT_EQ(State(*d), S::Inside);
    EXPECT_EQ(Id(*d, INTERACTORID), building->GetId());
}

// A finished climb leads Upstairs or Inside, but only if the building has not moved since the
// order was given.
TEST_F(AnimalAITest, StairsAreClimbedOnlyWhileTheBuildingStaysInPlace)
{
    const ObjectPtr building = Thing({"building"});
    const ObjectPtr up = Animal(S::ClimbUp);
    Arrive(up, kAnimalAIStatesRest, building);
    Tick(up);
    EXPECT_EQ(State(*up), S::Upstairs);

    const ObjectPtr down = Animal(S::ClimbDown, 1200.0f);
    Arrive(down, kAnimalAIStatesRest, building);
    Tick(down);
    EXPECT_EQ(State(*down), S::Inside);

    const ObjectPtr moved = Animal(S::ClimbUp, 800.0f);
    // The order notes the building at (1400, 1000); the next line shifts it by 200, so the stairs
    // are no longer where the animal climbed and it returns to Roam instead of Upstairs.
    Arrive(moved, kAnimalAIStatesRest, building);
    *building->FindCellVariable(POSITION) = At(1600.0f, 1000.0f);
    Tick(moved);
    EXPECT_EQ(State(*moved), S::Roam);

    // Upstairs in a building without stairs: the animal waits there.
    const ObjectPtr top = Animal(S::Upstairs, 600.0f);
    *top->FindULongVariable(INTERACTORID) = building->GetId();
    // Three ticks show that the animal really stays, rather than leaving one tick late.
    Tick(top, 3);
    EXPECT_EQ(State(*top), S::Upstairs);
}

// Follows one mount through two riders: both get on, the first leaves while the second still
// rides, and then the second leaves.
TEST_F(AnimalAITest, MountCountsItsRidersAndTheLastOneEndsTheRide)
{
    const ObjectPtr mount = Thing({"mountable"});
    const ObjectPtr first = Animal(S::WalkToMount);
    const ObjectPtr second = Animal(S::WalkToMount, 1200.0f);
    // Animal() sets the satisfaction of rest to 1, at which a ride is over, so both riders are
    // lowered to 0.5 to make them stay on.
    SetSat(first, 10, 0.5f);
    SetSat(second, 10, 0.5f);
    for (const ObjectPtr& a : {first, second})
    {
        Arrive(a, kAnimalAIStatesRest, mount);
        Tick(a);
        EXPECT_EQ(State(*a), S::Mounted);
    }
    bool found = false;
    // The count started at 0 in Thing() and rises by one for each rider that mounts.
    EXPECT_EQ(mount->FindLongVariable(INTERACTCOUNT, found), 2);
    EXPECT_EQ(Anim(*mount, ANIMATION), kRiding);

    // Riding serves rest: they stay on while it is below 1.
    Tick(first);
    EXPECT_EQ(State(*first), S::Mounted);
    SetSat(first, 10, 1.0f);
    SetSat(second, 10, 1.0f);
    Tick(first);
    EXPECT_EQ(State(*first), S::Dismount);
    // One rider is still on, so the mount must keep its riding animation. It goes back to standing
    // only with the next tick, when the count falls to 0.
    EXPECT_EQ(Anim(*mount, ANIMATION), kRiding);
    Tick(second);
    EXPECT_EQ(mount->FindLongVariable(INTERACTCOUNT, found), 0);
    EXPECT_EQ(Anim(*mount, ANIMATION), kStand);
    EXPECT_EQ(Anim(*second, TARGETANIM), kStand);

    // Off the mount, outdoors.
    *first->FindAnimCodeVariable(ANIMATION) = AnimCode(kStand);
    *first->FindBoolVariable(INDOOR) = true;
    // INDOOR was raised by hand just above so that the check can show Dismount clearing it.
    // ANIMATION was set to the standing pose because the rider has to have reached it.
    Tick(first);
    EXPECT_EQ(State(*first), S::Roam);
    EXPECT_FALSE(first->GetBoolVariable(INDOOR));

    // A mount that is gone: back to Roam.
    GAMEOBJECTMANAGER().DestroyObject(mount->GetId());
    Tick(second); // Dismount -> Roam
    // The local shared pointer keeps the destroyed mount in memory, so its id can still be read,
    // but the manager no longer finds an object for it. That is the situation a rider meets when
    // its mount is removed.
    const ObjectPtr third = Animal(S::Mounted, 800.0f);
    *third->FindULongVariable(INTERACTORID) = mount->GetId();
    Tick(third);
    EXPECT_EQ(State(*third), S::Roam);
}

TEST_F(AnimalAITest, InjuryInterruptsOnceWithNewsAndHealingReturnsToRoam)
{
    const ObjectPtr a = Animal(S::WalkToTarget);
    Arrive(a, 130, nullptr);
    *a->FindFloatVariable(INJURY) = 0.6f;
    Tick(a); // the state's own Roam request is overridden by the interrupt
    EXPECT_EQ(State(*a), S::Injured);
    EXPECT_EQ(Anim(*a, TARGETANIM), kAnimalAIStatesRest);
    // The injury stays at 0.6 over five more ticks. Were the interrupt to fire on each of them,
    // the news count would reach 6 instead of 1.
    Tick(a, 5);
    EXPECT_EQ(State(*a), S::Injured);
    EXPECT_EQ(NewsCount(u"injured"), 1u);
    ASSERT_FALSE(MESSAGESYSTEM().GetMessages().empty());
    EXPECT_EQ(MESSAGESYSTEM().GetMessages().front().objectId, a->GetId());

    *a->FindFloatVariable(INJURY) = 0.0f;
    Tick(a);
    EXPECT_EQ(State(*a), S::Roam);
    EXPECT_EQ(Anim(*a, TARGETANIM), kStand);

    // A wild animal of the surroundings, living in water: no news, the water resting pose.
    const ObjectPtr wild = Animal(S::Roam, 1200.0f);
    Set<bool>(wild, "environmentanimal", true);
    *wild->FindBoolVariable(WATERNAVIGATOR) = true;
    *wild->FindFloatVariable(INJURY) = 0.9f;
    Tick(wild);
    EXPECT_EQ(State(*wild), S::Injured);
    EXPECT_EQ(Anim(*wild, TARGETANIM), kRestInWater);
    // The count is still the 1 left by the first animal, so the wild one added nothing.
    EXPECT_EQ(NewsCount(u"injured"), 1u);
}

// An injury of 0.75 would interrupt an ordinary roaming animal. The table and the two animals
// after it show what holds the interrupt back.
TEST_F(AnimalAITest, InterruptsWaitForProtectedStatesGravityAndHatching)
{
    const struct
    {
        int32_t state;
        bool interrupted;
    } cases[] = {
        {S::Upstairs, false}, {S::ClimbUp, false}, {S::ClimbDown, false},
        {S::Dead, false},     {S::Held, true},     {S::Mounted, true},
        {S::Interact, true},  {S::Roam, true},     {12, true},
    };
    for (const auto& k : cases)
    {
        const ObjectPtr a = Animal(k.state);
        *a->FindFloatVariable(INJURY) = 0.75f;
        *a->FindULongVariable(INTERACTORID) = 0;
        // The tick goes straight to the global state, so the animal's own state cannot alter the
        // outcome. The interrupt shows up as a new AISTATETARGET, which is why the check reads the
        // target and not the current state.
        machine->ProcessState(a, StateEvent::Tick, nullptr, S::Global);
        bool found = false;
        EXPECT_EQ(a->FindLongVariable(AISTATETARGET, found) == S::Injured, k.interrupted)
            << k.state;
        GAMEOBJECTMANAGER().DestroyObject(a->GetId());
    }

    const ObjectPtr lifted = Animal(S::Roam);
    SetGravityMode(lifted, false);
    *lifted->FindFloatVariable(INJURY) = 0.75f;
    // The animal stays in Roam with the same injury that interrupts Roam in the table, so the
    // missing gravity alone makes the difference.
    Tick(lifted);
    EXPECT_EQ(State(*lifted), S::Roam);

    const ObjectPtr egg = Animal(S::Roam, 1200.0f);
    // A hatching time holds the injury back in the same way, here with gravity left on.
    Set<int32_t>(egg, "durationhatch", 1);
    *egg->FindFloatVariable(INJURY) = 0.75f;
    Tick(egg);
    EXPECT_EQ(State(*egg), S::Roam);
}

TEST_F(AnimalAITest, BirthComesAfterInjuryOnlyForADuePregnancyOutdoors)
{
    // With a gestation length of 1, a count of 30 * 175 = 5250 is due and a count of 10 is not.
    // The second row has both a due birth and an injury, and the injury is served first.
    const struct
    {
        int64_t gestation; // GESTATIONCOUNT
        bool indoor;
        float injury;
        int32_t expected;
    } cases[] = {
        {30 * 175, false, 0.0f, S::GiveBirth}, // due
        {30 * 175, false, 0.6f, S::Injured},   // injury first
        {30 * 175, true, 0.0f, S::Roam},       // not indoors
        {10, false, 0.0f, S::Roam},            // not yet
        {-1, false, 0.0f, S::Roam},            // not pregnant
    };
    for (const auto& k : cases)
    {
        const ObjectPtr a = Animal(S::Roam);
        Set<int32_t>(a, "durationgestation", 1);
        *a->FindInt64Variable(GESTATIONCOUNT) = k.gestation;
        *a->FindBoolVariable(INDOOR) = k.indoor;
        *a->FindFloatVariable(INJURY) = k.injury;
        Tick(a);
        // Without an interrupt the animal goes on roaming (it may start to wander).
        if (k.expected == S::Roam)
        {
            EXPECT_NE(State(*a), S::GiveBirth) << k.gestation << " " << k.indoor;
            EXPECT_NE(State(*a), S::Injured) << k.gestation << " " << k.indoor;
        }
        else
        {
            EXPECT_EQ(State(*a), k.expected) << k.gestation << " " << k.indoor << " " << k.injury;
        }
        if (k.expected == S::GiveBirth)
        {
            EXPECT_EQ(Anim(*a, TARGETANIM), kAnimalAIStatesRest);
            // The birth takes one tick and puts the counter back to -1; a count left at 5250 would
            // make the animal due again on the next tick.
            Tick(a);
            EXPECT_EQ(State(*a), S::Roam);
            bool found = false;
            EXPECT_EQ(a->FindInt64Variable(GESTATIONCOUNT, found), -1);
        }
        GAMEOBJECTMANAGER().DestroyObject(a->GetId());
    }
    // An animal without a gestation length that carries nothing is never due.
    const ObjectPtr male = Animal(S::Roam);
    // The count of -1 must not pass for a completed pregnancy just because there is no length to
    // compare it with.
    for (int i = 0; i < 3; ++i)
    {
        Tick(male);
        EXPECT_NE(State(*male), S::GiveBirth);
    }
}

TEST_F(AnimalAITest, CollisionBoundsAreSetOnlyWhileTheAnimalIsHandled)
{
    // The bounds are the animal's while it is handled, and none afterwards, whatever they
    // were before.
    const ObjectPtr a = Animal(S::Roam);
    Set<float>(a, "influenceradius", 750.0f);
    // The two radii differ on purpose: a final 0 shows that the bounds were cleared, neither left
    // at the animal's 750 nor put back to the earlier 500.
    COLLISIONSYSTEM().SetUpdateParameters(500.0f, cPosition{});
    Tick(a);
    EXPECT_EQ(COLLISIONSYSTEM().GetSearchRadius(), 0);
}

TEST_F(AnimalAITest, DeadBodyDecaysAboutADayAndIsRemovedDuringTheWalk)
{
    // With 175 ticks a day and a decay speed of 1, each tick adds about 1/175 to DECAY, so the
    // body should reach 1 after about 175 ticks.
    GLOBALDATE().SetTicksPerDay(175);
    const ObjectPtr before = Animal(S::Start, 600.0f);
    const ObjectPtr dead = Animal(S::Dead);
    const ObjectPtr after = Animal(S::Start, 1400.0f);
    Set<float>(dead, "decay", 0.0f);
    Set<float>(dead, "decayspeed", 1.0f);
    // The order of registration matters: the dead animal sits between two living ones, so its
    // removal happens in the middle of the controller's walk.
    for (const ObjectPtr& a : {before, dead, after})
        machine->AddObject(a->GetId());
    const uint32_t deadId = dead->GetId();

    int ticks = 0;
    // The limit of 400 ends the loop with a failed check if the body is never removed, instead of
    // hanging the run.
    while (GAMEOBJECTMANAGER().HasObject(deadId) && ticks < 400)
    {
        // After 173 updates DECAY is about 173 / 175 = 0.989, so the body must still be there.
        if (ticks == 173)
        {
            EXPECT_LT(Float(*dead, DECAY), 1.0f);
        }
        // Update walks the whole list, unlike Tick, and here the object is destroyed while that
        // walk is under way.
        machine->Update();
        ++ticks;
    }
    // Adding 1/175 over and over in floats can reach 1 a tick early or late, hence a range instead
    // of exactly 175.
    EXPECT_GE(ticks, 174);
    EXPECT_LE(ticks, 176);
    // The local pointer keeps the removed body readable. The exact comparison requires DECAY to
    // stop at 1 and not to overshoot by part of a step.
    EXPECT_EQ(Float(*dead, DECAY), 1.0f);
    // The walk went on past the removed body, and its entry is gone.
    EXPECT_NE(State(*before), S::Start);
    // Start is left on the first tick, so this animal would still be in it had the walk ended at
    // the removed body.
    EXPECT_NE(State(*after), S::Start);
    const std::vector<uint32_t> ids = machine->GetObjectIds();
    EXPECT_EQ(ids, (std::vector<uint32_t>{before->GetId(), after->GetId()}));

    // A maximum below 1 ends the decay sooner.
    const ObjectPtr early = Animal(S::Dead);
    Set<float>(early, "decay", 0.0f);
    Set<float>(early, "decayspeed", 1.0f);
    // Half the decay takes half the time: 0.5 * 175 = 87.5 ticks, so removal falls at about tick
    // 88.
    Set<float>(early, "maxdecay", 0.5f);
    const uint32_t earlyId = early->GetId();
    int n = 0;
    while (GAMEOBJECTMANAGER().HasObject(earlyId) && n < 400)
    {
        // This body was never added to the controller's list, so removal works from a single
        // UpdateObject call as well.
        Tick(early);
        ++n;
    }
    EXPECT_GE(n, 87);
    EXPECT_LE(n, 89);
}
TEST_F(AnimalAITest, DeathWinsOverEveryOtherInterruptAndEndsTheInjury)
{
    const ObjectPtr a = Animal(S::Roam);
    Set<int32_t>(a, "durationgestation", 1);
    *a->FindInt64Variable(GESTATIONCOUNT) = 30 * 175;
    *a->FindFloatVariable(INJURY) = 0.6f;
    *a->FindFloatVariable(HEALTH) = 0.0f;
    // A due birth, an injury of 0.6 and a health of 0 all hold at this tick. Dead must win, and
    // the injury must not send its news on the way.
    Tick(a);
    EXPECT_EQ(State(*a), S::Dead);
    EXPECT_EQ(NewsCount(u"injured"), 0u);

    // An injured animal that dies of its injury.
    const ObjectPtr b = Animal(S::Roam, 1200.0f);
    *b->FindFloatVariable(INJURY) = 0.6f;
    Tick(b);
    // An assertion, because the step after it means nothing unless the animal is really in Injured
    // when its injury rises.
    ASSERT_EQ(State(*b), S::Injured);
    *b->FindFloatVariable(INJURY) = 1.0f;
    // Health is still 1 from Animal(), so an injury of 1 is enough to kill, even from within the
    // Injured state.
    Tick(b);
    EXPECT_EQ(State(*b), S::Dead);
}

TEST_F(AnimalAITest, IndoorRestUsesTheBuildingsSpotAndHeadingInFlagOrder)
{
    constexpr float kTurn = 0.5f, kHalfPi = 1.5707964f;
    // Right adds a quarter turn, 0.5 + 1.571 = 2.071, and left three quarters, 0.5 + 4.712 =
    // 5.212. The rows with two flags fix the order: left is asked before right, and reverse, which
    // gives -1, before left. The centre flag changes the spot and keeps the building's heading.
    const struct
    {
        std::initializer_list<const char*> flags;
        bool atCentre;
        float heading;
    } cases[] = {
        {{}, false, kTurn},
        {{"interactindoorright"}, false, kTurn + kHalfPi},
        {{"interactindoorleft", "interactindoorright"}, false, kTurn + 3.0f * kHalfPi},
        {{"interactindoorreverse", "interactindoorleft"}, false, -1.0f},
        {{"interactindoorcenter"}, true, kTurn},
    };
    for (const auto& k : cases)
    {
        const ObjectPtr building = Thing(k.flags, 1200.0f, 1000.0f);
        building->FindVec3Variable(ROTATION)->z = kTurn;
        Set<float>(building, "offerrest", 1.0f);
        const ObjectPtr a = Animal(S::Inside);
        *a->FindBoolVariable(WATERNAVIGATOR) = true; // indoors even water animals rest with 202
        SetSat(a, 10, 0.1f);
        ASSERT_TRUE(machine->TryRestIndoors(a, building));
        EXPECT_EQ(Anim(*a, TARGETANIM), kAnimalAIStatesRest);
        EXPECT_EQ(Id(*a, INTERACTORID), building->GetId());
        EXPECT_FLOAT_EQ(Float(*a, TARGETDIR), k.heading);
        bool found = false;
        const cPosition target = a->FindPositionVariable(TARGETPOS, found);
        // Without the centre flag the animal lies down where it stands, at (1000, 1000); with it
        // the target is the building's own position.
        EXPECT_EQ(target, k.atCentre ? At(1200.0f, 1000.0f) : At(1000.0f, 1000.0f));
        GAMEOBJECTMANAGER().DestroyObject(a->GetId());
        GAMEOBJECTMANAGER().DestroyObject(building->GetId());
    }

    // Not without an offer of rest, nor for a rested animal.
    const ObjectPtr bare = Thing({});
    const ObjectPtr tired = Animal(S::Inside);
    SetSat(tired, 10, 0.1f);
    EXPECT_FALSE(machine->TryRestIndoors(tired, bare));
    const ObjectPtr hall = Thing({});
    Set<float>(hall, "offerrest", 1.0f);
    // 0.99 instead of 1 shows that an animal need not be fully rested to be refused. The hall does
    // offer rest, so the refusal can only come from the animal.
    SetSat(tired, 10, 0.99f);
    EXPECT_FALSE(machine->TryRestIndoors(tired, hall));
}

TEST_F(AnimalAITest, StairsNeedAStairHeightAndUseGoesToWhatTheBuildingOffers)
{
    const ObjectPtr a = Animal(S::Upstairs);
    const ObjectPtr flat = Thing({"building"});
    // A stair width without a stair height does not count as stairs, so both directions are
    // refused.
    Set<float>(flat, "stairwidth", 200.0f);
    EXPECT_FALSE(machine->ClimbDown(a, flat));
    EXPECT_FALSE(machine->TryClimbUp(a, flat));

    const ObjectPtr tower = Thing({"building"});
    Set<float>(tower, "stairheight", 300.0f);
    Set<float>(tower, "stairwidth", 200.0f);
    *tower->FindVec3Variable(TRANSLATION) = NiPoint3(1400.0f, 1000.0f, 0.0f);
    ASSERT_TRUE(machine->ClimbDown(a, tower));
    EXPECT_EQ(Anim(*a, TARGETANIM), 166);
    EXPECT_EQ(Id(*a, INTERACTORID), tower->GetId());

    // A hungry animal inside a building that serves fruit walks to its spot to eat; a fed one
    // does not, and neither climbs stairs for it.
    const ObjectPtr kitchen = Thing({"building"}, 1200.0f, 1000.0f);
    Set<float>(kitchen, "offerfruit", 2.0f);
    Set<float>(kitchen, "stairheight", 300.0f);
    const ObjectPtr eater = Animal(S::Inside, 1000.0f, 1200.0f);
    // The list is assigned to below, so it has to exist even if a walker comes without one.
    if (!eater->FindNeedListVariable(NEEDLIST))
        eater->AddNeedListVariable("needlist", {});
    std::vector<NeedCode>* needs = eater->FindNeedListVariable(NEEDLIST);
    ASSERT_TRUE(needs);
    // Fruit becomes the only need on the list, so the action chosen below cannot be for anything
    // else.
    needs->assign({NeedCode(18)});
    SetSat(eater, 18, 0.05f);
    EXPECT_FALSE(machine->TryClimbUp(eater, kitchen));
    ASSERT_TRUE(machine->UseIndoorInteractor(eater, kitchen));
    // The animation is mapped back to its need, so the check does not depend on which code is
    // chosen for eating fruit.
    EXPECT_EQ(NeedTables::GetAnimationNeed(Anim(*eater, TARGETANIM)), 18);
    EXPECT_EQ(Id(*eater, INTERACTORID), kitchen->GetId());
    // Same animal and same kitchen; only the satisfaction changes, so hunger alone decides.
    SetSat(eater, 18, 1.0f);
    EXPECT_FALSE(machine->UseIndoorInteractor(eater, kitchen));
}

} // namespace
