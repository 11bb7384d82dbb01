// The reflexes that interrupt an animal: flight, shelter, water escape, rest and dung.
#include "engine/main/NiPoint3.h"
#include "game/ai/AnimCodes.h"
#include "game/ai/CAIWeatherSystemImpl.h"
#include "game/ai/GlobalDateImpl.h"
#include "game/ai/NavigationRequests.h"
#include "game/ai/NavigationServices.h"
#include "game/ai/NeedCodes.h"
#include "game/ai/tests/NavigationTestSupport.h"
#include "game/behaviour/AnimalAIController.h"
#include "game/behaviour/tests/BehaviourTestSupport.h"
#include "game/construction/LinkedObjects.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/shell/EventData.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"
#include "game/world/World.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
using behaviourtest::HoldWeather;
using ObjectPtr = std::shared_ptr<GameObject>;

// Writes through the pointer when the variable exists and adds it otherwise, so a test can set the
// same value several times.
void AnimalReflexesSetFloat(GameObject& object, const std::string& name, float value)
{
    if (float* member = object.FindFloatVariableByName(name))
        *member = value;
    else
        object.AddFloatVariable(name, value);
}

// The found flag is dropped because the tests compare just the code. They expect 0 where no
// animation has been ordered.
AnimCode TargetAnim(const GameObject& object)
{
    bool found = false;
    return object.FindAnimCodeVariable(TARGETANIM, found);
}

// Fixture with one animal on open ground and a controller that is handed this animal in each call.
// The weather is global state, so it is held at 0 before and after each test, and a test that
// wants a storm has to ask for it.
class ReflexTest : public aitest::NavigationWorldTest
{
protected:
    void SetUp() override
    {
        NavigationWorldTest::SetUp();
        MakeWorld(); // 33 x 33 cells 200 apart, dry and open
        HoldWeather(0.0f);
        machine = new AnimalAIController;
        animal = MakeActor("walker", 1000.0f, 1000.0f);
        ASSERT_TRUE(animal);
        // Gravity has to be on for the reflexes tested here; the "carried" case below shows that
        // an animal without it does not flee.
        SetGravityMode(animal, true);
        AnimalReflexesSetFloat(*animal, "influenceradius", 5000.0f);
    }
    void TearDown() override
    {
        HoldWeather(0.0f);
        // The animal and the controller are let go before the base fixture takes the world down.
        animal.reset();
        machine = nullptr;
        NavigationWorldTest::TearDown();
    }

    // An object of the fixture item, not on the mesh, with its POSITION set to (x, y).
    static ObjectPtr MakeAt(const char* item, int32_t x, int32_t y)
    {
        // Sets the whole-number POSITION directly instead of placing the object on the mesh, so a
        // threat may stand far outside the small test map.
        ObjectPtr o = GAMEOBJECTMANAGER().CreateObject(item, "animals", true, 0);
        EXPECT_TRUE(o);
        o->FindCellVariable(POSITION)->x = x;
        o->FindCellVariable(POSITION)->y = y;
        o->FindCellVariable(POSITION)->cell = 0;
        return o;
    }

    // The controller is created with new and owned by this counted pointer, so setting it to null
    // in TearDown gives up the fixture's reference.
    NiPointer<AnimalAIController> machine;
    ObjectPtr animal;
};

// The escape distance is 500, or 250000 squared. An offset of (299, 400) gives 249401 and the
// animal flees; (301, 400) gives 250601 and it stays. The remaining cases put the threat near and
// change one condition that forbids the flight.
TEST_F(ReflexTest, AnAnimalFleesFromTheFirstLivingThreatWithinItsEscapeDistance)
{
    const struct
    {
        const char* what;
        const char* item; // of the threat; "chick" is still an egg
        int32_t dx, dy;   // from the animal
        std::function<void(GameObject& animal, GameObject& threat)> set;
        bool flees;
    } cases[] = {
        {"near", "zebra", 299, 400, [](GameObject&, GameObject&) {}, true},
        {"beyond", "zebra", 301, 400, [](GameObject&, GameObject&) {}, false},
        {"an egg", "chick", 100, 0, [](GameObject&, GameObject&) {}, false},
        {"dead", "zebra", 100, 0,
         [](GameObject&, GameObject& t) { *t.FindLongVariable(AISTATE) = 18; }, false},
        {"running", "zebra", 100, 0,
         [](GameObject& a, GameObject&) { *a.FindAnimCodeVariable(ANIMATION) = AnimCode(121); },
         false},
        {"hurt", "zebra", 100, 0,
         [](GameObject& a, GameObject&) { *a.FindAnimCodeVariable(ANIMATION) = AnimCode(118); },
         false},
        {"indoors", "zebra", 100, 0,
         [](GameObject& a, GameObject&) { *a.FindBoolVariable(INDOOR) = true; }, false},
        {"carried", "zebra", 100, 0,
         [](GameObject& a, GameObject&) { *a.FindBoolVariable(GRAVITYMODE) = false; }, false},
        // 50000 squared does not fit 32 bits: wrapped round it would look near.
        {"far on a large map", "zebra", 50000, 0, [](GameObject&, GameObject&) {}, false},
    };
    for (const auto& c : cases)
    {
        // A path left from the case before would look like a new flight. The lines that follow
        // also restore the animation, INDOOR and gravity, which earlier cases change on the shared
        // animal.
        ClearPath(animal);
        AnimalReflexesSetFloat(*animal, "escapedistance", 500.0f);
        *animal->FindAnimCodeVariable(ANIMATION) = AnimCode(110);
        *animal->FindBoolVariable(INDOOR) = false;
        SetGravityMode(animal, true);
        const cPosition own = At(1000.0f, 1000.0f);
        const ObjectPtr threat = MakeAt(c.item, own.x + c.dx, own.y + c.dy);
        std::vector<uint32_t>* list = animal->FindIdListVariable(LISTESCAPE);
        // The animal may come without the list. After adding it the pointer is looked up again,
        // because the first lookup gave null.
        if (!list)
        {
            animal->AddULongVectorVariable("listescape", {});
            list = animal->FindIdListVariable(LISTESCAPE);
        }
        *list = {9999, threat->GetId()}; // a stale id first
        // Runs last, so that a case can override the state that was just restored.
        c.set(*animal, *threat);
        EXPECT_EQ(machine->TryFlee(animal), c.flees) << c.what;
        // The answer alone is not enough: a flight must also leave a path to walk, and a refusal
        // must leave none.
        EXPECT_EQ(HasNavigationPath(*animal), c.flees) << c.what;
        GAMEOBJECTMANAGER().DestroyObject(threat->GetId());
    }
}

TEST_F(ReflexTest, RestIsTakenOnTheSpotWhenExhausted)
{
    // The limit lies between the two values tried: 0.21 is not yet exhausted, 0.2 is.
    AnimalReflexesSetFloat(*animal, "satrest", 0.21f);
    EXPECT_FALSE(machine->TryRest(animal));
    EXPECT_EQ(TargetAnim(*animal), AnimCode(0));

    AnimalReflexesSetFloat(*animal, "satrest", 0.2f);
    EXPECT_TRUE(machine->TryRest(animal));
    EXPECT_EQ(TargetAnim(*animal), AnimCode(202));
    bool found = false;
    // The target is the animal's own position, so it lies down without walking.
    EXPECT_EQ(animal->FindPositionVariable(TARGETPOS, found).x, At(1000.0f, 1000.0f).x);

    // Already resting: nothing new is ordered.
    *animal->FindAnimCodeVariable(TARGETANIM) = AnimCode(0);
    *animal->FindAnimCodeVariable(ANIMATION) = AnimCode(202);
    // The answer stays true because the animal is busy resting. The target animation was set to 0
    // just before, so an order repeated here would show.
    EXPECT_TRUE(machine->TryRest(animal));
    EXPECT_EQ(TargetAnim(*animal), AnimCode(0));

    *animal->FindAnimCodeVariable(ANIMATION) = AnimCode(110);
    *animal->FindBoolVariable(INDOOR) = true;
    // The satisfaction is still at 0.2, so INDOOR alone explains the refusal.
    EXPECT_FALSE(machine->TryRest(animal));
}

TEST_F(ReflexTest, AWaterAnimalRestsInTheWaterAndALandAnimalLeavesDeepWater)
{
    const int32_t cell = WORLD().GetCellIndexAt(1000.0f, 1000.0f);
    // Floods the cell the animal stands in to 300, far deeper than the limit of 2 for land
    // animals.
    SetWater(cell, 300.0f);
    AnimalReflexesSetFloat(*animal, "satrest", 0.0f);

    animal->AddBoolVariable("waternavigator", true);
    EXPECT_TRUE(machine->TryRest(animal));
    // Rest in the water has its own animation, 229, where rest on land uses 202.
    EXPECT_EQ(TargetAnim(*animal), AnimCode(229));

    // A land animal in water deeper than 2 walks to its remembered rest place on dry ground.
    *animal->FindBoolVariable(WATERNAVIGATOR) = false;
    *animal->FindAnimCodeVariable(TARGETANIM) = AnimCode(0);
    // The remembered place is 2000 away in a cell that was not flooded, so it can be told from the
    // animal's own position in the last check.
    animal->AddPositionVariable("posrest", At(3000.0f, 1000.0f));
    EXPECT_TRUE(machine->TryRest(animal));
    EXPECT_EQ(TargetAnim(*animal), AnimCode(202));
    bool found = false;
    EXPECT_EQ(animal->FindPositionVariable(TARGETPOS, found).x, At(3000.0f, 1000.0f).x);
}

// An urge of 0 or less is due, and one of 0.5 is not. Indoors the urge stays at 0 and waits. A
// clean animal and one in water drop nothing, but their urge still goes back to 1.
TEST_F(ReflexTest, DungIsDroppedThroughTheBuildSystemOnDryGround)
{
    const struct
    {
        const char* what;
        // When false the variable is not added at all, which is different from an urge of 0 that
        // would be due.
        bool hasUrge;
        float urge, cleanness;
        bool indoor, wet;
        const char* target; // SHITTARGET, or null
        bool drops;         // the answer, and whether a dung object appears
        float urgeAfter;
    } cases[] = {
        {"no urge at all", false, 0.0f, 1.0f, false, false, nullptr, false, 0.0f},
        {"not yet", true, 0.5f, 1.0f, false, false, nullptr, false, 0.5f},
        {"indoors", true, 0.0f, 1.0f, true, false, nullptr, false, 0.0f},
        {"clean", true, 0.0f, 0.0f, false, false, nullptr, false, 1.0f},
        {"in water", true, 0.0f, 1.0f, false, true, nullptr, false, 1.0f},
        {"dry", true, 0.0f, 1.0f, false, false, nullptr, true, 1.0f},
        {"its own kind", true, -0.5f, 0.5f, false, false, "guano", true, 1.0f},
    };
    const NiPoint3 at(1210.0f, 990.0f, 0.0f);
    // The heading of the dung is derived from the place: the remainder of 1210 x 990 = 1197900
    // after whole turns. It is computed here in the same float type, and compared with a small
    // tolerance.
    const float rotation = std::fmod(1210.0f * 990.0f, 6.2831855f);
    for (const auto& c : cases)
    {
        // The wet case stands apart, so that the others stay on dry ground.
        const NiPoint3 place = c.wet ? NiPoint3(3010.0f, 3020.0f, 0.0f) : at;
        const ObjectPtr a = MakeActor("walker", place.x, place.y);
        if (c.hasUrge)
            a->AddFloatVariable("satshit", c.urge);
        AnimalReflexesSetFloat(*a, "cleanness", c.cleanness);
        *a->FindBoolVariable(INDOOR) = c.indoor;
        if (c.target)
            a->AddStringVariable("shittarget", c.target);
        // The water comes after the actor has been placed, and just in the cell of that place.
        if (c.wet)
            SetWater(WORLD().GetCellIndexAt(place.x, place.y), 50.0f);
        // Ids are handed out in order, so the next object created, the dung if there is any, has
        // the id last + 1.
        const uint32_t last = GameObjectManager::NewId();

        EXPECT_EQ(machine->TryDropDung(a), c.drops) << c.what;
        bool found = false;
        EXPECT_EQ(a->FindFloatVariable(SATSHIT, found), c.urgeAfter) << c.what;
        const ObjectPtr dung = GAMEOBJECTMANAGER().FindObject(last + 1);
        // Checks both directions, that dung appears when expected and that nothing does otherwise.
        // It is fatal because the lines below use the pointer.
        ASSERT_EQ(dung != nullptr, c.drops) << c.what;
        if (!c.drops)
            continue;
        // Without a SHITTARGET the item "shit" is used; with one, the dung is made from the item
        // it names.
        EXPECT_EQ(dung->GetName(), c.target ? c.target : "shit");
        EXPECT_EQ(dung->GetFolder(), "special");
        EXPECT_TRUE(dung->GetBoolVariable(SHIT)) << "made from its item";
        const NiPoint3& t = dung->FindVec3Variable(TRANSLATION, found);
        EXPECT_EQ(t.x, at.x);
        EXPECT_EQ(t.y, at.y);
        EXPECT_NEAR(dung->FindVec3Variable(ROTATION, found).z, rotation, 1e-3f);
        // The dropping animal is also given the target animation 205.
        EXPECT_EQ(TargetAnim(*a), AnimCode(205));
    }
}

// The heat stays at 0.5 throughout while the knowledge of water grows step by step: no list, an
// empty list, a list with a dry cell. Each step must be refused for its own reason and leave no
// animation ordered.
TEST_F(ReflexTest, AnOverheatedLandAnimalGoesSwimmingOnlyWhenItCan)
{
    AnimalReflexesSetFloat(*animal, "heat", 0.5f);
    EXPECT_FALSE(machine->TryWaterEscape(animal)) << "no swimming water known";
    animal->AddCellListVariable("listswimwater", {});
    EXPECT_FALSE(machine->TryWaterEscape(animal)) << "an empty list";
    *animal->FindIntVectorVariable(LISTSWIMWATER) = {WORLD().GetCellIndexAt(3000.0f, 1000.0f)};
    EXPECT_FALSE(machine->TryWaterEscape(animal)) << "a dry cell has no swimming water";

    // Turns the same hot animal into a water animal; its list still holds the dry cell.
    animal->AddBoolVariable("waternavigator", true);
    EXPECT_FALSE(machine->TryWaterEscape(animal)) << "a water animal away from any bank";
    EXPECT_EQ(TargetAnim(*animal), AnimCode(0));
}
} // namespace

namespace
{
// Adds buildings and doors to the reflex fixture, which supplies the animal, the controller and
// the calm weather.
class ShelterTest : public ReflexTest
{
protected:
    // A plain object at (x, y) of the size, facing the heading.
    ObjectPtr Thing(float x, float y, float heading, const NiPoint3& size)
    {
        // A bare object with just the variables for its place, heading and size. What makes it a
        // building or a door is added by the caller.
        ObjectPtr o = aitest::MakeObject(GameObjectManager::NewId());
        o->AddVec3Variable("translation", NiPoint3(x, y, 0.0f));
        o->AddVec3Variable("rotation", NiPoint3(0.0f, 0.0f, heading));
        o->AddVec3Variable("dimension", size);
        o->AddPositionVariable("position", At(x, y));
        return o;
    }
    // A building of the flag at (x, y) with a door on its near side facing the animal, known to
    // the animal.
    ObjectPtr MakeShelter(const char* flag, float x, float y)
    {
        const ObjectPtr building = Thing(x, y, 0.0f, NiPoint3(300.0f, 300.0f, 300.0f));
        building->AddBoolVariable("building", true);
        building->AddBoolVariable(flag, true);
        // The door lies 170 before the building's middle, 20 more than half its size of 300. For a
        // building at x = 2400 that is 2230, on the side of the animal at 1000.
        const ObjectPtr door = Thing(x - 170.0f, y, 3.1415927f, NiPoint3(20.0f, 60.0f, 200.0f));
        door->AddBoolVariable("door", true);
        // The animal is told of the door alone. The link is what leads from the door to the
        // building and its flag.
        LinkedObjects::LinkBothById(door->GetId(), building->GetId());
        // The list is used without a check, so the animal must already have it. Doors are
        // appended, so a second call for the same animal would add another shelter to choose from.
        std::vector<uint32_t>& doors = *animal->FindIdListVariable(LISTDOOR);
        doors.push_back(door->GetId());
        return building;
    }
};

// Heat of 0.21 either way drives the animal into an enclosed building, while 0.2 does not. A storm
// of 0.9 asks for a roof, and walls alone do not serve. Being weatherproof or already inside
// cancels the walk.
TEST_F(ShelterTest, HeatSeeksAnEnclosedBuildingAndBadWeatherARoofedOne)
{
    const struct
    {
        const char* what;
        const char* flag; // of the only building
        float heat, weather;
        bool indoor, weatherproof;
        bool walks;
    } cases[] = {
        {"hot", "enclosed", 0.21f, 0.0f, false, false, true},
        {"cold", "enclosed", -0.21f, 0.0f, false, false, true},
        {"warm enough", "enclosed", 0.2f, 0.0f, false, false, false},
        {"hot, only a roof, fine weather", "roofing", 0.5f, 0.0f, false, false, false},
        {"storm, a roof", "roofing", 0.0f, 0.9f, false, false, true},
        {"storm, only walls", "enclosed", 0.0f, 0.9f, false, false, false},
        {"storm, weatherproof", "roofing", 0.0f, 1.0f, false, true, false},
        {"already inside", "enclosed", 0.5f, 1.0f, true, false, false},
    };
    for (const auto& c : cases)
    {
        // The world is rebuilt for each case, because a building left from the case before would
        // be a second shelter. Objects go first, then the collision system, then the world they
        // stand in.
        GAMEOBJECTMANAGER().DestroyAllObjects();
        COLLISIONSYSTEM().Release();
        WORLD().Shutdown();
        MakeWorld();
        // The fixture's animal was destroyed with the other objects, so a new one is made and
        // given the same gravity and radius as in SetUp.
        animal = MakeActor("walker", 1000.0f, 1000.0f);
        SetGravityMode(animal, true);
        AnimalReflexesSetFloat(*animal, "influenceradius", 5000.0f);
        HoldWeather(c.weather);
        // Must come after the new animal, since the door is entered in that animal's list.
        MakeShelter(c.flag, 2400.0f, 1000.0f);
        AnimalReflexesSetFloat(*animal, "heat", c.heat);
        *animal->FindBoolVariable(INDOOR) = c.indoor;
        animal->AddBoolVariable("weatherproof", c.weatherproof);
        EXPECT_EQ(machine->TrySeekShelter(animal), c.walks) << c.what;
        // A walk to shelter is ordered with animation 167; a refusal must leave the fresh animal
        // without any order.
        EXPECT_EQ(TargetAnim(*animal), c.walks ? AnimCode(167) : AnimCode(0)) << c.what;
    }
}
} // namespace
