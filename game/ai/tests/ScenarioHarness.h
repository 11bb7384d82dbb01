#pragma once
// The scenario harness of the behaviour tests: levels written by the level tool from readable
// sources kept in game/ai/tests/scenarios/, loaded through the save game as the game loads a
// level, and run headless under a manual clock for whole game days (175 ticks each). The AI's
// task runs on the event system's ticks, one per frame of 0.04 s; a run records its events to
// a record file, and a replay of that file from the same level repeats it.
#include "game/ai/tests/AITestSupport.h"

#include "platform/win32/Clock.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class GameObject;

namespace aitest
{
class ScenarioTest : public AISystemsTest
{
protected:
    static constexpr int32_t kTicksPerDay = 175;

    void SetUp() override;
    void TearDown() override;

    // Writes the level of scenarios/<name>.txt into the work folder; its file name ("" and a
    // test failure when the tool refuses the source).
    std::string BuildLevel(const std::string& name);
    // The same for a source made by the test (a generated world), written as <name>.krv.
    std::string BuildLevelFromSource(const std::string& name, const std::string& text);
    // Starts the AI's systems as the start-up does (every controller prototype, the AI's task),
    // loads the level, puts every object on the path-finding mesh at its translation, seeds the
    // generator and starts the events, recording to `record` or replaying `replay` (either
    // may be empty). One process cannot set its event clock back, so a replay reads a copy of
    // the record whose times are moved to the event clock of the same frame counted from the
    // replay's start (the clock's own float steps, so no rounding drift builds up): each record
    // falls due in the frame it was recorded in. False when the level does not load.
    bool Start(const std::string& level, uint32_t seed, const std::string& record,
               const std::string& replay);
    // Runs whole days, one frame per tick; `everyTick` runs after each frame with the AI's tick
    // count. The digest of the save game at the end of each day.
    std::vector<uint64_t> RunDays(int32_t days, const std::function<void(int64_t)>& everyTick);
    // The bytes of an uncompressed save game written now.
    std::string SaveBytes(const std::string& name);
    // Queue a key press or release as live input (nothing while replaying: the record brings
    // it).
    void PressKey(int32_t key);
    void ReleaseKey(int32_t key);
    bool IsReplaying() const;
    // The object made from the item with the given index among those of that item (id order).
    std::shared_ptr<GameObject> Object(const std::string& item, size_t index = 0) const;
    // Every actor.
    std::vector<std::shared_ptr<GameObject>> Actors() const;
    // Puts an actor made during the run on the path-finding mesh where it stands, as Start does
    // for the level's objects (nothing when it is there already). Headless, a new object has no
    // model to take its size from: with `walkerSize` it gets a walker's.
    static void PutOnMesh(const std::shared_ptr<GameObject>& actor, bool walkerSize);

private:
    std::unique_ptr<platform::ManualClock> m_Clock;
    float m_RecordStart = 0.0f;
};
} // namespace aitest
