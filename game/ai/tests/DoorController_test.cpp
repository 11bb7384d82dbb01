// The door controller: doors and their buildings open step by step for the objects the door's
// "openfor" list names and close otherwise, maintenance doors only while OPEN, frozen without
// a list.
#include "game/ai/tests/NavigationTestSupport.h"

#include "game/ai/AISystemImpl.h"
#include "game/ai/CDoorController.h"
#include "game/construction/LinkedObjects.h"
#include "game/navigation/CCellPartitionSystemImpl.h"
#include "game/shell/AIControllerPrototypes.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"
#include "game/world/World.h"

#include <string>
#include <vector>

using aitest::MakeObject;

namespace
{
using ObjectPtr = std::shared_ptr<GameObject>;

// Fixture with one door, id 100, whose rectangle is centred on (1050, 1050). Every test drives the
// controller by calling UpdateObject directly, so no tick has to pass between two steps.
class DoorTest : public aitest::NavigationWorldTest
{
protected:
    void SetUp() override
    {
        NavigationWorldTest::SetUp();
        MakeWorld(); // 33 x 33 cells 200 apart
        // Together with the interval of 5 asserted below this fixes the step: 5 ticks of 0.04 s
        // move TIME by 0.2 per update. The expected times in these tests all rest on that number.
        AISYSTEM().SetSecondsPerTick(0.04f);
        controller = new CDoorController;
        AISYSTEM().RegisterController("decay5", controller); // interval 5
        controller->ReadBaseSettings();
        ASSERT_EQ(controller->GetInterval(), 5);
        door = MakeObject(100);
        door->AddBoolVariable("graphic", true);
        // TIME runs from 0 (closed) to MAXTIME (open), so this door needs five steps of 0.2 for
        // the full way.
        door->AddFloatVariable("maxtime", 1.0f);
        door->AddFloatVariable("time", 0.0f);
        door->AddVec3Variable("translation", NiPoint3(1050.0f, 1050.0f, 0.0f));
        door->AddVec3Variable("dimension", NiPoint3(40.0f, 20.0f, 100.0f));
        door->AddStringListVariable("openfor", std::vector<std::string>{"zookeeper", "staff"});
    }
    void TearDown() override
    {
        // The references are dropped before the base class takes down the systems that the
        // controller and the door belong to.
        controller = nullptr;
        door = nullptr;
        NavigationWorldTest::TearDown();
    }

    // An object standing at (x, y) as the cell partition lists it, with the flag given.
    static ObjectPtr Standing(uint32_t id, float x, float y, const char* flag, bool value)
    {
        ObjectPtr o = MakeObject(id);
        if (flag)
            o->AddBoolVariable(flag, value);
        // The coordinates only choose the cell that lists the id; this helper gives the object no
        // translation.
        CELLPARTITIONSYSTEM().AddOccupant(WORLD().GetCellIndexAt(x, y), id);
        return o;
    }
    static float Time(const ObjectPtr& o) { return *o->FindFloatVariable(TIME); }
    // Updates the door each time but records the TIME of the watched object, which may be a linked
    // building. Entry i is the value after i + 1 updates.
    std::vector<float> Run(int32_t updates, const ObjectPtr& watched)
    {
        std::vector<float> times;
        for (int32_t i = 0; i < updates; ++i)
        {
            controller->UpdateObject(door);
            times.push_back(Time(watched));
        }
        return times;
    }

    NiPointer<CDoorController> controller;
    ObjectPtr door;
};

// Five steps of 0.2 reach MAXTIME 1.0; the sixth update must hold there and not run past it.
constexpr float kOpening[] = {0.2f, 0.4f, 0.6f, 0.8f, 1.0f, 1.0f};
} // namespace

TEST_F(DoorTest, RegisteredUnderItsName)
{
    AISystemImpl& ai = AISYSTEM();
    shell::RegisterControllerPrototypes(ai);
    // The cast yields null both for a missing controller and for one of another type, so either
    // fails the test.
    EXPECT_TRUE(dynamic_cast<CDoorController*>(ai.GetController("door")));
}

TEST_F(DoorTest, OpensStepByStepForListedObjectsAndClosesFromWhereItIs)
{
    // The keeper matches the second name of the list, so matching just the first would not open
    // the door.
    const ObjectPtr keeper = Standing(1, 1100.0f, 1120.0f, "staff", true);
    const std::vector<float> opening = Run(6, door);
    for (size_t i = 0; i < opening.size(); ++i)
        EXPECT_FLOAT_EQ(opening[i], kOpening[i]) << i;

    *door->FindFloatVariable(TIME) = 0.5f; // half open when the keeper leaves
    *keeper->FindBoolVariable(STAFF) = false;
    const std::vector<float> closing = Run(4, door);
    // Closing goes on from 0.5 by the same step: 0.3, 0.1, then 0 instead of -0.1. The held value
    // is exactly 0, while 0.1 carries rounding from the subtractions and gets a tolerance.
    EXPECT_FLOAT_EQ(closing[0], 0.3f);
    EXPECT_NEAR(closing[1], 0.1f, 1e-6f);
    EXPECT_EQ(closing[2], 0.0f);
    EXPECT_EQ(closing[3], 0.0f);
}

TEST_F(DoorTest, OnlyAListedFlagSetWithinTheRectangleOpens)
{
    struct Case
    {
        float x, y;
        const char* flag;
        bool value;
        bool opens;
    };
    // The rectangle reaches 40 + 50 across and 20 + 100 along y around (1050, 1050).
    const Case cases[] = {{1060.0f, 1160.0f, "zookeeper", true, true},
                          {1060.0f, 1060.0f, "zookeeper", false, false},
                          {1060.0f, 1060.0f, "visitor", true, false},
                          {1060.0f, 1060.0f, nullptr, false, false},
                          {1850.0f, 1050.0f, "zookeeper", true, false}};
    uint32_t id = 1;
    for (const Case& test : cases)
    {
        SCOPED_TRACE(testing::Message() << test.x << ", " << test.y << " " << id);
        *door->FindFloatVariable(TIME) = 0.5f;
        Standing(id, test.x, test.y, test.flag, test.value);
        controller->UpdateObject(door);
        // Starting half open makes both outcomes visible in one update: 0.5 + 0.2 when it opens,
        // 0.5 - 0.2 when it closes.
        EXPECT_FLOAT_EQ(Time(door), test.opens ? 0.7f : 0.3f);
        // The occupant has to go before the next case, or the zookeeper of the first case would
        // still hold the door open in the second.
        CELLPARTITIONSYSTEM().RemoveOccupant(WORLD().GetCellIndexAt(test.x, test.y), id);
        GAMEOBJECTMANAGER().DestroyObject(id++);
    }
}

TEST_F(DoorTest, AMaintenanceDoorOpensOnlyWhileOpen)
{
    Standing(1, 1050.0f, 1050.0f, "zookeeper", true);
    ASSERT_TRUE(door->AddBoolVariable("open", false));
    *door->FindFloatVariable(TIME) = 0.5f;
    controller->UpdateObject(door); // without MAINTENANCE, OPEN does not matter
    EXPECT_FLOAT_EQ(Time(door), 0.7f);

    // The value is 0 and the door still turns to closing, 0.7 to 0.5: having the variable is what
    // makes OPEN count, not its value.
    ASSERT_TRUE(door->AddLongVariable("maintenance", 0));
    controller->UpdateObject(door);
    EXPECT_FLOAT_EQ(Time(door), 0.5f);
    *door->FindBoolVariable(OPEN) = true;
    controller->UpdateObject(door);
    EXPECT_FLOAT_EQ(Time(door), 0.7f);
}

TEST_F(DoorTest, ThePlayingDoorLeavesItsBuildingToTheController)
{
    Standing(1, 1050.0f, 1050.0f, "zookeeper", true);
    const ObjectPtr building = MakeObject(200);
    building->AddBoolVariable("building", true);
    building->AddFloatVariable("maxtime", 2.0f);
    building->AddFloatVariable("time", 0.0f);
    const ObjectPtr other = MakeObject(201); // linked, but not a building
    other->AddFloatVariable("maxtime", 2.0f);
    other->AddFloatVariable("time", 0.0f);
    // Both objects are linked to the door and both have times, so only the BUILDING flag tells
    // them apart.
    LinkedObjects::LinkBothById(100, 201);
    LinkedObjects::LinkBothById(100, 200);
    door->AddBoolVariable("play", true);

    // Ten steps of 0.2 cover the building's MAXTIME of 2.0; the eleventh, times[10], shows that it
    // stays there.
    const std::vector<float> times = Run(11, building);
    EXPECT_FLOAT_EQ(times[0], 0.2f);
    EXPECT_FLOAT_EQ(times[10], 2.0f);
    EXPECT_EQ(Time(door), 0.0f);
    EXPECT_EQ(Time(other), 0.0f);

    *building->FindBoolVariable(BUILDING) = false; // no building left: nothing is driven
    *door->FindBoolVariable(PLAY) = false;
    // With PLAY off and no MAXTIME the door cannot move itself either, so both times must stay as
    // they were, although the zookeeper is still there.
    door->RemoveFloatVariable("maxtime");
    Run(1, door);
    EXPECT_EQ(Time(door), 0.0f);
    EXPECT_EQ(Time(building), 2.0f);
}

TEST_F(DoorTest, WithoutListOrGraphicTheDoorStaysFrozen)
{
    Standing(1, 1050.0f, 1050.0f, "zookeeper", true);
    *door->FindFloatVariable(TIME) = 0.5f;
    *door->FindBoolVariable(GRAPHIC) = false;
    // The zookeeper stands at the door's centre, yet TIME stays at 0.5: frozen means neither
    // opening nor closing.
    Run(2, door);
    EXPECT_EQ(Time(door), 0.5f);

    *door->FindBoolVariable(GRAPHIC) = true;
    door->FindStringListVariableByName("openfor")->clear();
    Run(2, door);
    EXPECT_EQ(Time(door), 0.5f);
    // A list that is empty and one that is absent must behave alike, so both are tried.
    door->RemoveStringListVariable("openfor");
    Run(2, door);
    EXPECT_EQ(Time(door), 0.5f);
}
