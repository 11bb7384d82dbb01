#include "game/ai/tests/AITestSupport.h"

#include "game/ai/AISystemImpl.h"
#include "game/shell/EventSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/World.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using aitest::MakeObject;
using aitest::RecordingController;

namespace
{
class AIControllerTest : public aitest::AISystemsTest
{
protected:
    // A controller named after a settings item of the fixture, with its settings read.
    NiPointer<RecordingController> Configured(const std::string& name)
    {
        NiPointer<RecordingController> controller = new RecordingController;
        controller->SetName(name);
        EXPECT_TRUE(controller->ReadBaseSettings());
        return controller;
    }

    // The ticks among 0 .. 11 at which the controller updates the object.
    std::vector<int64_t> UpdateTicks(RecordingController& controller, uint32_t id)
    {
        std::vector<int64_t> ticks;
        for (int64_t tick = 0; tick < 12; ++tick)
        {
            AISYSTEM().SetTickCount(tick);
            controller.updated.clear();
            controller.Update();
            for (uint32_t updated : controller.updated)
                if (updated == id)
                    ticks.push_back(tick);
        }
        return ticks;
    }
};
} // namespace

TEST_F(AIControllerTest, StaggerSpreadsObjectsOverTheInterval)
{
    const struct
    {
        const char* item;
        uint32_t id;
        std::vector<int64_t> ticks;
    } cases[] = {
        {"stagger4", 8, {0, 4, 8}},
        {"stagger4", 12, {0, 4, 8}},
        {"stagger4", 9, {1, 5, 9}},
        {"stagger4x3", 5, {3, 7, 11}}, // 15 mod 4 = 3
        {"nosuchitem", 5, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
    };
    for (const auto& c : cases)
    {
        NiPointer<RecordingController> controller = Configured(c.item);
        MakeObject(c.id);
        controller->AddObject(c.id);
        EXPECT_EQ(UpdateTicks(*controller, c.id), c.ticks) << c.item << " id " << c.id;
        GAMEOBJECTMANAGER().Reset();
    }
}

TEST_F(AIControllerTest, StaggerKeepsEveryObjectsTurnAtAnyTickCount)
{
    NiPointer<RecordingController> controller = Configured("stagger4");
    MakeObject(9);
    controller->AddObject(9);
    // Past the 32-bit range and below 0 the slot is still the tick count modulo the interval.
    for (int64_t tick : {int64_t(0x80000001), int64_t(-3), int64_t(0x100000005)})
    {
        AISYSTEM().SetTickCount(tick);
        controller->updated.clear();
        controller->Update();
        EXPECT_EQ(controller->updated, std::vector<uint32_t>{9}) << tick;
    }
}

TEST_F(AIControllerTest, SettingsReadByTheRule)
{
    const struct
    {
        const char* item;
        int32_t interval, multiplicator;
        bool logged;
    } cases[] = {
        {"stagger4x3", 4, 3, false},  {"multiplicatoronly", 1, 7, false},
        {"zerointerval", 1, 1, true}, {"negativeinterval", 1, 2, true},
        {"nosuchitem", 1, 1, false},
    };
    for (const auto& c : cases)
    {
        const std::string before = aitest::ConsoleLog();
        NiPointer<RecordingController> controller = Configured(c.item);
        EXPECT_EQ(controller->GetInterval(), c.interval) << c.item;
        EXPECT_EQ(controller->GetMultiplicator(), c.multiplicator) << c.item;
        const std::string added = aitest::ConsoleLog().substr(before.size());
        EXPECT_EQ(added.find(std::string(c.item) + ".interval") != std::string::npos, c.logged)
            << c.item << ": " << added;
    }
}

TEST_F(AIControllerTest, AttachOrderAndDetach)
{
    NiPointer<RecordingController> controller = new RecordingController;
    MakeObject(1);
    MakeObject(2);
    MakeObject(3)->AddBoolVariable("vehicle", true);
    controller->AddObject(1);
    controller->AddObject(2);
    controller->AddObject(3);
    controller->AddObject(1); // listed twice
    EXPECT_EQ(controller->GetObjectIds(), (std::vector<uint32_t>{3, 1, 2, 1}));
    EXPECT_EQ(controller->added, (std::vector<uint32_t>{1, 2, 3, 1}));

    controller->Update();
    EXPECT_EQ(controller->updated, (std::vector<uint32_t>{3, 1, 2, 1}));

    EXPECT_TRUE(controller->RemoveObject(1));
    EXPECT_EQ(controller->GetObjectIds(), (std::vector<uint32_t>{3, 2, 1}));
    EXPECT_EQ(controller->removed, std::vector<uint32_t>{1});

    // An object that no longer exists leaves the list without the hook.
    GAMEOBJECTMANAGER().DestroyObject(2); // the removal step detaches nothing here
    EXPECT_TRUE(controller->RemoveObject(2));
    EXPECT_EQ(controller->removed, std::vector<uint32_t>{1});
    EXPECT_FALSE(controller->RemoveObject(2));
    EXPECT_EQ(controller->GetObjectCount(), 2u);

    controller->RemoveAllObjects();
    EXPECT_EQ(controller->GetObjectCount(), 0u);
    EXPECT_EQ(controller->removed, (std::vector<uint32_t>{1, 3, 1}));
}

TEST_F(AIControllerTest, UnknownIdIsRefusedWithAConsoleEntry)
{
    NiPointer<RecordingController> controller = new RecordingController;
    const std::string before = aitest::ConsoleLog();
    controller->AddObject(77);
    EXPECT_EQ(controller->GetObjectCount(), 0u);
    EXPECT_TRUE(controller->added.empty());
    const std::string added = aitest::ConsoleLog().substr(before.size());
    EXPECT_NE(
        added.find("LINE: 78, COMMENT: \"AIController: Failed to add invalid game object id\""),
        std::string::npos)
        << added;
}

TEST_F(AIControllerTest, UpdateSurvivesObjectsDestroyedDuringTheWalk)
{
    // The AI system's removal step detaches destroyed objects from registered prototypes.
    NiPointer<RecordingController> controller = new RecordingController;
    AISYSTEM().RegisterController("walker", controller);
    for (uint32_t id : {1u, 2u, 3u, 4u})
    {
        MakeObject(id);
        controller->AddObject(id);
    }
    std::weak_ptr<GameObject> destroyed;
    bool aliveAfterDestroy = false;
    controller->onUpdate = [&](const AIController::ObjectPtr& object)
    {
        if (object->GetId() == 1)
            GAMEOBJECTMANAGER().DestroyObject(2); // the next entry
        if (object->GetId() == 3)
        {
            destroyed = object;
            GAMEOBJECTMANAGER().DestroyObject(3); // the current entry
            // The update goes on with its object until it returns.
            aliveAfterDestroy = !destroyed.expired() && object && object->GetId() == 3 &&
                                !GAMEOBJECTMANAGER().ObjectExists(3);
        }
    };
    controller->Update();
    EXPECT_TRUE(aliveAfterDestroy);
    EXPECT_TRUE(destroyed.expired());
    EXPECT_EQ(controller->updated, (std::vector<uint32_t>{1, 3, 4}));
    EXPECT_EQ(controller->GetObjectIds(), (std::vector<uint32_t>{1, 4}));
    controller->updated.clear();
    controller->Update();
    EXPECT_EQ(controller->updated, (std::vector<uint32_t>{1, 4}));
}

TEST_F(AIControllerTest, DispatchVisitsEveryObject)
{
    NiPointer<RecordingController> controller = new RecordingController;
    for (uint32_t id : {1u, 2u, 3u})
    {
        MakeObject(id);
        controller->AddObject(id);
    }
    controller->onEvent = [](const AIController::ObjectPtr& object)
    { return object->GetId() == 2; };
    EXPECT_TRUE(controller->DispatchEvent(EventData{}));
    EXPECT_EQ(controller->events, (std::vector<uint32_t>{1, 2, 3}));

    controller->SetEnabled(false);
    EXPECT_FALSE(controller->DispatchEvent(EventData{}));
    controller->Update();
    EXPECT_TRUE(controller->updated.empty());
}

TEST_F(AIControllerTest, SubscriptionsEndAtStopAndAtDestruction)
{
    EventSystemImpl& events = EVENTSYSTEM();
    aitest::StartEvents();
    MakeObject(1);

    NiPointer<RecordingController> stopped = new RecordingController;
    stopped->SetName("stopped");
    stopped->AddObject(1);
    EXPECT_TRUE(stopped->SubscribeTicks(1));
    events.Update(0.04f);
    EXPECT_EQ(stopped->events.size(), 1u);
    stopped->Stop();
    EXPECT_EQ(stopped->stops, 1);
    events.Update(0.04f);
    EXPECT_EQ(stopped->events.size(), 1u);

    {
        NiPointer<RecordingController> destroyed = new RecordingController;
        destroyed->SetName("destroyed");
        destroyed->AddObject(1);
        EXPECT_TRUE(destroyed->SubscribeTicks(0)); // taken as 1
        EXPECT_TRUE(destroyed->Subscribe(evtKeyPress, 'A', 0));
    }
    // A dangling handler would call the freed controller here.
    events.Update(0.04f);
    EventData key;
    key.type = evtKeyPress;
    key.key = 'A';
    events.QueueEvent(key);
    events.Update(0.04f);
    EXPECT_EQ(events.GetHandlerCount(evtTimer), 0u);
    EXPECT_EQ(events.GetHandlerCount(evtKeyPress), 0u);
}

TEST_F(AIControllerTest, GroundPositionTakesTheWorldsHeight)
{
    World& world = WORLD();
    ASSERT_TRUE(world.Initialize(1, 5, 100.0f));
    // Ground rising by 3 per cell along x and 1 per cell along y: a plane the triangles keep.
    const int32_t n = world.GetNumCellsPerSide();
    std::vector<float>& heights = world.m_GroundGrid.GetHeights();
    for (int32_t row = 0; row < n; ++row)
        for (int32_t column = 0; column < n; ++column)
            heights[static_cast<size_t>(column + row * n)] =
                (3.0f * column + 1.0f * row) * world.m_InvWorldSize;

    const NiPoint3 ground = AIController::GetGroundPosition(150.0f, 120.0f, 999.0f);
    EXPECT_EQ(ground.x, 150.0f);
    EXPECT_EQ(ground.y, 120.0f);
    EXPECT_NEAR(ground.z, 3.0f * 1.5f + 1.0f * 1.2f, 1e-3f);
    // Off the ground the world answers its default height; the point form gives the same.
    const NiPoint3 outside = AIController::GetGroundPosition(NiPoint3(-50.0f, 10.0f, 999.0f));
    EXPECT_EQ(outside.x, -50.0f);
    EXPECT_FLOAT_EQ(outside.z, world.m_DefaultWorldHeight);
    world.Shutdown();
}

TEST_F(AIControllerTest, AWalkReachesTheTailAttachedDuringItButNotTheHead)
{
    // Attached during the walk: at the tail, updated in the same walk unless it came while the
    // last entry was updated; at the head (vehicles), first in the next walk.
    NiPointer<RecordingController> controller = new RecordingController;
    for (uint32_t id = 1; id <= 8; ++id)
        MakeObject(id);
    for (uint32_t vehicle : {3u, 5u, 7u})
        GAMEOBJECTMANAGER().FindObject(vehicle)->AddBoolVariable("vehicle", true);
    for (uint32_t id : {1u, 2u, 3u})
        controller->AddObject(id);
    controller->onUpdate = [&](const AIController::ObjectPtr& object)
    {
        if (object->GetId() == 1)
        {
            controller->AddObject(4);
            controller->AddObject(5);
        }
        if (object->GetId() == 4)
            controller->AddObject(6);
    };
    controller->Update();
    EXPECT_EQ(controller->updated, (std::vector<uint32_t>{3, 1, 2, 4}));
    EXPECT_EQ(controller->GetObjectIds(), (std::vector<uint32_t>{5, 3, 1, 2, 4, 6}));
    controller->onUpdate = nullptr;
    controller->updated.clear();
    controller->Update();
    EXPECT_EQ(controller->updated, (std::vector<uint32_t>{5, 3, 1, 2, 4, 6}));

    // A walk that ends at the head: nothing attached meanwhile is reached.
    NiPointer<RecordingController> vehicles = new RecordingController;
    vehicles->AddObject(7);
    vehicles->onUpdate = [&](const AIController::ObjectPtr&) { vehicles->AddObject(8); };
    vehicles->Update();
    EXPECT_EQ(vehicles->updated, std::vector<uint32_t>{7});
    EXPECT_EQ(vehicles->GetObjectIds(), (std::vector<uint32_t>{7, 8}));
}

TEST_F(AIControllerTest, AStaggeredWalkFindsItsDueEntriesAsTheyStandWhenReached)
{
    // At tick 0 of "stagger4" the ids 8, 12, 16 and 20 are due, 9 and 13 are not. The walk finds
    // due entries ahead of the one it updates; what an update does to the list must still
    // count as in a walk that asked each entry only when it came to it.
    const struct
    {
        const char* what;
        std::vector<uint32_t> attached;
        uint32_t updating;     // the update that changes the list
        uint32_t detach;       // detached by it, the object kept (0: none)
        std::vector<uint32_t> add; // attached at the tail by it
        std::vector<uint32_t> updated;
    } cases[] = {
        {"an entry two due ahead detached", {8, 9, 12, 16, 20}, 8, 16, {}, {8, 12, 20}},
        {"the tail past entries not due", {8, 9}, 8, 0, {13, 12}, {8, 12}},
        {"the tail reached after a found entry", {8, 12, 9}, 12, 0, {16}, {8, 12, 16}},
        {"nothing after the last entry's update", {9, 8}, 8, 0, {12}, {8}},
    };
    for (const auto& c : cases)
    {
        NiPointer<RecordingController> controller = Configured("stagger4");
        for (uint32_t id : {8u, 9u, 12u, 13u, 16u, 20u})
            MakeObject(id);
        for (uint32_t id : c.attached)
            controller->AddObject(id);
        controller->onUpdate = [&](const AIController::ObjectPtr& object)
        {
            if (object->GetId() != c.updating)
                return;
            if (c.detach != 0)
                controller->RemoveObject(c.detach);
            for (uint32_t id : c.add)
                controller->AddObject(id);
        };
        AISYSTEM().SetTickCount(0);
        controller->Update();
        EXPECT_EQ(controller->updated, c.updated) << c.what;
        controller->onUpdate = nullptr;
        GAMEOBJECTMANAGER().Reset();
    }
}
