/*
 * Checks the AI system as a registry of named controller prototypes and as the clock that drives
 * them. Prototypes go in by name, objects are attached to them by id, and each update then runs as
 * many steps as the game speed says, moving the tick count, the calendar, the plants and the world
 * along. Tests of the registry alone build their own AISystemImpl. Those that involve the actor
 * look-up, the object manager, the events or the world use the shared AISYSTEM(), since that is
 * the instance those parts reach. Controllers that record their calls show what arrived.
 */
#include "game/ai/tests/AITestSupport.h"

#include "game/ai/AISystemImpl.h"
#include "game/ai/GlobalDateImpl.h"
#include "game/behaviour/NeedActionInterface.h"
#include "game/environment/PlantSystemImpl.h"
#include "game/shell/AIControllerPrototypes.h"
#include "game/shell/EventSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"
#include "game/world/WaterSimulation.h"
#include "game/world/World.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using aitest::MakeObject;
using aitest::RecordingController;

namespace
{
class AISystemTest : public aitest::AISystemsTest
{
};

// Lists the names in the registry's own walking order. The name comes from the registration, as
// the controllers are constructed without one.
std::vector<std::string> WalkNames(const AISystemImpl& ai)
{
    std::vector<std::string> names;
    for (AIController* controller : ai.GetControllers())
        names.push_back(controller->GetName());
    return names;
}

// An animal machine that would eat fruit (need 18) only.
class FruitEater : public AIController, public NeedActionInterface
{
public:
    // Notes the need before judging it, so asked also holds the refused ones. The score is written
    // only together with an answer.
    AnimCode GetObjectAction(const ObjectPtr&, const ObjectPtr&, NeedCode need,
                             float& score) override
    {
        asked.push_back(need);
        if (need != 18)
            return ANIM_NONE;
        score = 0.5f;
        return AnimCode(172);
    }
    AnimCode GetPlaceAction(const ObjectPtr&, const cPosition&, NeedCode, float&) override
    {
        return ANIM_NONE;
    }
    bool IsInReach(const ObjectPtr&, const cPosition&) override { return false; }

    std::vector<int32_t> asked;
};
} // namespace

// Pins the walking order, which is neither alphabetical nor the order of registration: "decay" is
// registered first but walked 27th, while "colliderscan", registered ninth, comes first. A change
// to the hashing or to how entries are placed shows up here.
TEST_F(AISystemTest, RegistryWalksInHashOrder)
{
    // The start-up's 41 registrations, in their order.
    const char* const registrations[] = {"decay",
                                         "decaydestroy",
                                         "decayanim",
                                         "need",
                                         "needposition",
                                         "objectscan",
                                         "interactorlist",
                                         "celllist",
                                         "colliderscan",
                                         "animalenvironment",
                                         "visitorenvironment",
                                         "animalage",
                                         "fencedecay",
                                         "plantdecay",
                                         "plantenvironment",
                                         "syncanim",
                                         "velocityanim",
                                         "pursue",
                                         "navigation",
                                         "actor",
                                         "animalai",
                                         "staffhome",
                                         "keeperai",
                                         "gardenerai",
                                         "doctorai",
                                         "workmanai",
                                         "garbagemanai",
                                         "trainerai",
                                         "researcherai",
                                         "serviceai",
                                         "visitorhome",
                                         "visitorai",
                                         "animalemitter",
                                         "serviceemitter",
                                         "railhome",
                                         "jeeprailai",
                                         "staffenvironment",
                                         "research",
                                         "foodproduction",
                                         "door",
                                         "directactor"};
    AISystemImpl ai;
    for (const char* name : registrations)
        ai.RegisterController(name, new RecordingController);
    const std::vector<std::string> expected = {"colliderscan",
                                               "visitorenvironment",
                                               "plantenvironment",
                                               "researcherai",
                                               "celllist",
                                               "staffenvironment",
                                               "workmanai",
                                               "research",
                                               "pursue",
                                               "serviceemitter",
                                               "need",
                                               "decayanim",
                                               "actor",
                                               "velocityanim",
                                               "navigation",
                                               "railhome",
                                               "visitorai",
                                               "jeeprailai",
                                               "door",
                                               "visitorhome",
                                               "trainerai",
                                               "garbagemanai",
                                               "keeperai",
                                               "needposition",
                                               "syncanim",
                                               "staffhome",
                                               "decay",
                                               "animalemitter",
                                               "doctorai",
                                               "animalai",
                                               "fencedecay",
                                               "directactor",
                                               "foodproduction",
                                               "animalage",
                                               "interactorlist",
                                               "serviceai",
                                               "objectscan",
                                               "gardenerai",
                                               "plantdecay",
                                               "animalenvironment",
                                               "decaydestroy"};
    EXPECT_EQ(WalkNames(ai), expected);
    // All 41 names are distinct, so no registration may have replaced another.
    EXPECT_EQ(ai.GetControllerCount(), 41u);
}

TEST_F(AISystemTest, RegisteringANameAgainReplacesThePrototype)
{
    AISystemImpl ai;
    NiPointer<RecordingController> first = new RecordingController;
    NiPointer<RecordingController> second = new RecordingController;
    ai.RegisterController("need", first);
    // One reference is the test's pointer and the other the registry's.
    EXPECT_EQ(first->GetRefCount(), 2u);
    ai.RegisterController("need", second);
    // Back to the test's own reference: the registry has let go of the replaced prototype, which
    // would otherwise leak.
    EXPECT_EQ(first->GetRefCount(), 1u);
    EXPECT_EQ(ai.GetController("need"), second);
    EXPECT_EQ(second->GetName(), "need");
    EXPECT_EQ(ai.GetControllerCount(), 1u);
    // A null prototype is not entered, so a walk over the controllers never meets a null from
    // here.
    ai.RegisterController("door", nullptr);
    EXPECT_EQ(ai.GetControllerCount(), 1u);
}

TEST_F(AISystemTest, ARememberedLookUpFollowsEveryChangeOfTheRegistry)
{
    AISystemImpl ai;
    // The key lives across all the look-ups below, so an answer remembered in it must not outlast
    // a change of the registry.
    AISystemImpl::ControllerKey key{"need"};
    // The miss is asked for on purpose: "not found" may not be remembered past the registration
    // that follows.
    EXPECT_EQ(ai.GetController(key), nullptr);
    NiPointer<RecordingController> first = new RecordingController;
    NiPointer<RecordingController> second = new RecordingController;
    ai.RegisterController("need", first);
    EXPECT_EQ(ai.GetController(key), first);
    ai.RegisterController("need", second);
    EXPECT_EQ(ai.GetController(key), second);
    // The same key on another system answers that system's prototype.
    AISystemImpl other;
    // The two systems hold different prototypes under one name, so an answer remembered without
    // regard to the system it came from would be wrong here.
    other.RegisterController("need", first);
    EXPECT_EQ(other.GetController(key), first);
    // Going back to the first system must not return what the other one has just answered.
    EXPECT_EQ(ai.GetController(key), second);
}

TEST_F(AISystemTest, ActorMachinesFollowEveryChangeOfTheRegistry)
{
    AISystemImpl& ai = AISYSTEM();
    // The "animal" flag leads to the prototype "animalai". For staff the object's name decides
    // instead, so "keeper" leads to "keeperai".
    auto animal = MakeObject(1);
    animal->AddBoolVariable("animal", true);
    auto keeper = std::make_shared<GameObject>("keeper", "staff", false);
    keeper->AddBoolVariable("staff", true);
    auto gardener = std::make_shared<GameObject>("gardener", "staff", false);
    gardener->AddBoolVariable("staff", true);
    // Asked before any registration, so the later calls also prove that an empty answer is not
    // kept.
    EXPECT_EQ(NeedActionInterface::ForActor(*animal), nullptr);

    NiPointer<FruitEater> first = new FruitEater;
    NiPointer<FruitEater> second = new FruitEater;
    ai.RegisterController("animalai", first);
    // The interface is a second base class of FruitEater, so both sides have to be compared as
    // pointers to that base.
    EXPECT_EQ(NeedActionInterface::ForActor(*animal), static_cast<NeedActionInterface*>(first));
    ai.RegisterController("animalai", second);
    EXPECT_EQ(NeedActionInterface::ForActor(*animal), static_cast<NeedActionInterface*>(second));
    // A prototype without need actions answers none.
    ai.RegisterController("animalai", new RecordingController);
    // RecordingController does not implement NeedActionInterface. The look-up has to notice this
    // and give null rather than treat the prototype as a machine.
    EXPECT_EQ(NeedActionInterface::ForActor(*animal), nullptr);

    // Staff by their object's name.
    ai.RegisterController("keeperai", first);
    ai.RegisterController("gardenerai", second);
    EXPECT_EQ(NeedActionInterface::ForActor(*keeper), static_cast<NeedActionInterface*>(first));
    EXPECT_EQ(NeedActionInterface::ForActor(*gardener), static_cast<NeedActionInterface*>(second));
    // Replaces the keeper's machine alone, so an answer remembered for staff has to be renewed as
    // well, not just the one for animals.
    ai.RegisterController("keeperai", second);
    EXPECT_EQ(NeedActionInterface::ForActor(*keeper), static_cast<NeedActionInterface*>(second));

    // An emptied registry answers none.
    aitest::ResetAISystem();
    EXPECT_EQ(NeedActionInterface::ForActor(*animal), nullptr);
    EXPECT_EQ(NeedActionInterface::ForActor(*keeper), nullptr);
}

TEST_F(AISystemTest, EveryPrototypeNameGetsItsController)
{
    AISystemImpl ai;
    // The return value and the registry's count are compared separately: a name used twice would
    // still be registered 41 times but leave fewer entries.
    EXPECT_EQ(shell::RegisterControllerPrototypes(ai), 41u);
    EXPECT_EQ(ai.GetControllerCount(), 41u);
    for (const char* name : shell::kControllerPrototypeNames)
        EXPECT_NE(ai.GetController(name), nullptr) << name;
}

TEST_F(AISystemTest, StepsPerFrameFollowTheGameSpeed)
{
    AISystemImpl& ai = AISYSTEM();
    NiPointer<RecordingController> controller = new RecordingController;
    ai.RegisterController("need", controller);
    // The controller needs an attached object, as updated gains one entry per object and step.
    ai.AttachController("need", MakeObject(1));
    // Starts away from zero to keep the two counts apart. Three steps lead from 10 to 13, while
    // the simulation count starts again at 0 and reaches 3.
    ai.SetTickCount(10);

    ai.SetGameSpeed(3);
    ai.Update(EventData{});
    EXPECT_EQ(ai.GetTickCount(), 13);
    EXPECT_EQ(ai.GetSimulationTickCount(), 3);
    EXPECT_EQ(controller->updated.size(), 3u);
    EXPECT_EQ(GLOBALDATE().GetDaysElapsed(), 13); // one tick per day in the tests
    // The plant system got the time after the first and the second step, not after the last.
    EXPECT_FLOAT_EQ(PLANTSYSTEM().GetTime(), 2 * 0.04f);

    ai.SetGameSpeed(0);
    ai.Update(EventData{});
    EXPECT_EQ(ai.GetTickCount(), 13);
    EXPECT_EQ(controller->updated.size(), 3u);
    // No step runs while paused, but the plants still receive the current time. It is 0.12, the
    // time after the third step, which the previous update had not passed on.
    EXPECT_FLOAT_EQ(PLANTSYSTEM().GetTime(), 3 * 0.04f); // paused: unchanged simulation time

    // A negative speed is stored as 0 and so means paused.
    ai.SetGameSpeed(-2);
    EXPECT_EQ(ai.GetGameSpeed(), 0);
}

TEST_F(AISystemTest, RegisteredTaskRunsOnTheTickEvent)
{
    AISystemImpl& ai = AISYSTEM();
    NiPointer<RecordingController> controller = new RecordingController;
    // Registered before Initialize, because that is when the settings of the prototypes are
    // loaded.
    ai.RegisterController("stagger4", controller); // its settings item: interval 4
    EXPECT_TRUE(ai.Initialize());
    // A second start is refused, and the single settings load checked below shows that it does not
    // repeat the work.
    EXPECT_FALSE(ai.Initialize());
    EXPECT_EQ(controller->GetInterval(), 4);
    EXPECT_EQ(controller->GetMultiplicator(), 1);
    EXPECT_EQ(controller->settingsLoads, 1);

    EventSystemImpl& events = EVENTSYSTEM();
    aitest::StartEvents();
    // Each update of 0.04 s is one tick period, so two of them give two ticks without any direct
    // call to the AI system.
    events.Update(0.04f);
    events.Update(0.04f);
    EXPECT_EQ(ai.GetTickCount(), 2);

    // Stopping ends each controller, empties the registry and takes the task off the tick event.
    // The test's own pointer keeps the controller alive, so its stop can still be counted.
    ai.Stop();
    EXPECT_FALSE(ai.IsRunning());
    EXPECT_EQ(controller->stops, 1);
    EXPECT_EQ(ai.GetControllerCount(), 0u);
    events.Update(0.04f);
    // The events go on but the count stays at 2, which shows that the task is really gone.
    EXPECT_EQ(ai.GetTickCount(), 2);
}

TEST_F(AISystemTest, SetTickCountRestampsCreationTimes)
{
    auto stamped = MakeObject(1);
    stamped->AddInt64Variable("creationtime", 5);
    auto plain = MakeObject(2);
    AISystemImpl& ai = AISYSTEM();
    // Moves the simulation count first, so that the return to 0 below is a visible change.
    ai.Update(EventData{});
    ai.SetTickCount(1000);
    EXPECT_EQ(ai.GetTickCount(), 1000);
    EXPECT_EQ(ai.GetSimulationTickCount(), 0);
    // This overload returns the value and reports through found whether the variable exists. The
    // one without the flag returns a pointer that can be written through.
    bool found = false;
    EXPECT_EQ(stamped->FindInt64Variable(CREATIONTIME, found), 1000);
    // Restamping changes an existing creation time but adds none to an object that lacks it.
    EXPECT_FALSE(plain->HasInt64Variable(CREATIONTIME));
}

TEST_F(AISystemTest, AdvanceClockStepsTheCountsAndKeepsCreationTimes)
{
    auto stamped = MakeObject(1);
    stamped->AddInt64Variable("creationtime", 5);
    AISystemImpl& ai = AISYSTEM();
    // This restamps the object to 1000, so the line after it puts 5 back. Otherwise the check at
    // the end could not tell a kept time from a restamped one.
    ai.SetTickCount(1000);
    *stamped->FindInt64Variable(CREATIONTIME) = 5;
    for (int step = 0; step < 3; ++step)
        ai.AdvanceClock();
    EXPECT_EQ(ai.GetTickCount(), 1003);
    EXPECT_EQ(ai.GetSimulationTickCount(), 3);
    bool found = false;
    EXPECT_EQ(stamped->FindInt64Variable(CREATIONTIME, found), 5);
    // The calendar follows the count as it does under the per-frame task.
    EXPECT_EQ(GLOBALDATE().GetDaysElapsed(),
              static_cast<int32_t>(1003 / GLOBALDATE().GetTicksPerDay()));
}

TEST_F(AISystemTest, WorldClockFollowsTheSimulationTime)
{
    World& world = WORLD();
    ASSERT_TRUE(world.Initialize(1, 9, 200.0f));
    std::shared_ptr<WaterSimulation> water = world.GetWaterSimulation();
    ASSERT_TRUE(water);
    AISystemImpl& ai = AISYSTEM();

    // A loaded count restarts the world's and the water's clocks at simulation time 0.
    world.m_Time = 7.0f;
    water->m_Time = 7.0f;
    ai.SetTickCount(1000);
    EXPECT_EQ(world.m_Time, 0.0f);
    EXPECT_EQ(water->m_Time, 0.0f);

    // Each AI step advances the world to the simulation time (0.02 s world steps).
    ai.SetGameSpeed(3);
    ai.Update(EventData{});
    // Compared exactly, so the target has to be the step count times 0.04. Adding 0.04 three times
    // could differ in the last bit.
    EXPECT_EQ(world.m_Target, 3.0f * 0.04f);
    // 0.12 s holds six world steps of 0.02 s. Rounding may leave the sixth for later, at about
    // 0.10, so the lower bound accepts five or six.
    EXPECT_GT(world.m_Time, 0.09f);
    EXPECT_LE(world.m_Time, 3.0f * 0.04f);

    // A smaller count than the present one restarts the clocks too; the reset does not depend on
    // the direction of the jump.
    ai.SetTickCount(5);
    EXPECT_EQ(world.m_Time, 0.0f);
    EXPECT_EQ(water->m_Time, 0.0f);
    // The world is shared between tests, so it is closed again here.
    world.Shutdown();
}

TEST_F(AISystemTest, AttachAndDetachByName)
{
    AISystemImpl& ai = AISYSTEM();
    NiPointer<RecordingController> need = new RecordingController;
    NiPointer<RecordingController> decay = new RecordingController;
    ai.RegisterController("need", need);
    ai.RegisterController("decay", decay);
    auto object = MakeObject(5);
    // Holds a repeated name and one with no prototype. The list is followed literally: "need"
    // receives the object twice, and "unknown" is passed over without stopping "decay" behind it.
    object->AddStringListVariable("controller", {"need", "unknown", "need", "decay"});

    ai.AttachControllers(object);
    EXPECT_EQ(need->GetObjectIds(), (std::vector<uint32_t>{5, 5}));
    EXPECT_EQ(decay->GetObjectIds(), std::vector<uint32_t>{5});
    ai.AttachControllers(MakeObject(6)); // no CONTROLLER list
    EXPECT_FALSE(ai.AttachController("unknown", object));
    EXPECT_FALSE(ai.AttachController("need", nullptr));

    // Removes one of the two entries for object 5, which is why one is left.
    EXPECT_TRUE(ai.DetachController("need", 5));
    EXPECT_EQ(need->GetObjectCount(), 1u);
    // Takes the object out of every controller at once. The repeated call below returns false
    // because none holds it any more.
    EXPECT_TRUE(ai.DetachObject(5));
    EXPECT_EQ(need->GetObjectCount(), 0u);
    EXPECT_EQ(decay->GetObjectCount(), 0u);
    EXPECT_FALSE(ai.DetachObject(5));
    // True although object 99 was never attached: the result tells whether the controller exists,
    // not whether something was removed.
    EXPECT_TRUE(ai.DetachController("need", 99));
    EXPECT_FALSE(ai.DetachController("unknown", 5));

    ai.AttachController("decay", object);
    EXPECT_TRUE(ai.ClearController("decay"));
    EXPECT_EQ(decay->GetObjectCount(), 0u);
    EXPECT_FALSE(ai.ClearController("unknown"));

    // The object manager's removal step detaches a destroyed object.
    ai.AttachController("need", object);
    // The test still holds the object through its own pointer, so the detaching must come from the
    // destruction request and not from the last reference going away.
    GAMEOBJECTMANAGER().DestroyObject(5);
    EXPECT_EQ(need->GetObjectCount(), 0u);
}

TEST_F(AISystemTest, CommandActorAsksTheActorsMachine)
{
    AISystemImpl& ai = AISYSTEM();
    NiPointer<FruitEater> machine = new FruitEater;
    ai.RegisterController("animalai", machine);
    auto animal = MakeObject(1);
    animal->AddBoolVariable("animal", true);
    // Of these codes, 0 and -1 are not put to the machine, 99 is reported, 20 is asked and
    // refused, and 18 is answered with animation 172.
    animal->AddNeedListVariable(
        "needlist", {NeedCode(0), NeedCode(99), NeedCode(20), NeedCode(18), NeedCode(-1)});
    auto fruit = MakeObject(2);

    // The log keeps growing, so its text up to here is saved and the search below looks only at
    // what the command added.
    const std::string before = aitest::ConsoleLog();
    int32_t animation = 0;
    EXPECT_TRUE(ai.CommandActor(animal, fruit, animation));
    EXPECT_EQ(animation, 172);
    // 0 is passed over and the code outside the table dropped with an entry.
    EXPECT_EQ(machine->asked, (std::vector<int32_t>{20, 18}));
    EXPECT_NE(aitest::ConsoleLog().substr(before.size()).find("invalid need code 99"),
              std::string::npos);

    auto visitor = MakeObject(3);
    visitor->AddBoolVariable("visitor", true);
    // The "visitor" flag leads to a machine name that is not registered, which gives a plain false
    // rather than an error.
    EXPECT_FALSE(ai.CommandActor(visitor, fruit, animation)); // no "visitorai"
    EXPECT_FALSE(ai.CommandActor(fruit, animal, animation));  // no actor kind

    machine->asked.clear();
    // Edits the object's own list in place, leaving a single need that the machine refuses.
    animal->FindNeedListVariable(NEEDLIST)->assign({NeedCode(20)});
    // Any value but 0, so that the failed command can be seen to clear it.
    animation = 5;
    EXPECT_FALSE(ai.CommandActor(animal, fruit, animation));
    EXPECT_EQ(animation, 0);
}

TEST_F(AISystemTest, TimeLogListsEveryPrototype)
{
    AISystemImpl& ai = AISYSTEM();
    NiPointer<RecordingController> controller = new RecordingController;
    ai.RegisterController("need", controller);
    MakeObject(1);
    MakeObject(2);
    controller->AddObject(1);
    controller->AddObject(2);
    // Sets the measured times to zero, and no update follows. The log text is then fixed and does
    // not depend on how fast the machine is.
    ai.ResetTimings();
    // The log adds "controller" to the registered name. The 2 matches the two objects added above,
    // and the 0 before it shows that none has been updated since the reset.
    EXPECT_EQ(ai.FormatTimeLog(), "needcontroller:\n\t\t\t (interval = 1 ticks)\t max/avg 0 / 0 ms "
                                  " for 0\t of 2\t gameobjects\n");
}
