#pragma once
// Shared set-up of the AI tests: a scratch working folder with "Logging/" and
// "init\distance.ini", headless message boxes, the code tables built, the object-definition
// store over the fixture tree (folders "controller" and "marketing"), and a fixture that
// returns the process-wide systems to their start state around each test.
#include "game/ai/AIController.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

class GameObject;
class XmlDocument;

namespace aitest
{
// The ground surfaces of the fixture's "groundsurfacemanager" item, in index order (7 is lawn,
// 9 bare ground).
inline constexpr std::initializer_list<const char*> kSurfaces = {
    "grass", "rocksoutheast", "rockeast", "rocknortheast", "rocknorth",
    "snow",  "sand",          "lawn",     "gravel",        "bare"};

// A game object of the id, filed with the object manager.
std::shared_ptr<GameObject> MakeObject(uint32_t id);
// The console log's text so far.
std::string ConsoleLog();

// A controller that records the objects it updates and lets a test act inside the hooks.
class RecordingController : public AIController
{
public:
    std::vector<uint32_t> updated;
    std::vector<uint32_t> added;
    std::vector<uint32_t> removed;
    std::vector<uint32_t> events;
    int stops = 0;
    int settingsLoads = 0;
    std::function<void(const ObjectPtr&)> onUpdate;
    std::function<bool(const ObjectPtr&)> onEvent;

    bool LoadSettings() override;
    void OnStop() override { ++stops; }
    bool OnObjectAdded(const ObjectPtr& object) override;
    bool OnObjectRemoved(const ObjectPtr& object) override;
    bool OnEvent(const ObjectPtr& object, const EventData& event) override;
    void UpdateObject(const ObjectPtr& object) override;
};

// Clears the object manager, the AI registry, the event system's handlers and the clocks
// before and after each test.
class AISystemsTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
};

// Empties the save game's document and starts its sections for saving; the document is
// returned for the test to inspect or fill (then StartSections(true) reads it back).
XmlDocument& NewSaveDocument();

// Empties the AI system's registry (through a start and a stop).
void ResetAISystem();
// Starts the event system at its own clock, so that the next frame of 0.04 s brings one tick.
void StartEvents();
} // namespace aitest
