// Scenario "keyactor": a walker steered from the keyboard through the direct actor. Keys are
// pressed and released at set ticks as live input, which the harness records: with nothing held
// the walker stands; while keypad 5 is held it walks straight on along its heading; with keypad 4
// pressed as well it walks on turning left by 0.03 each tick, and straight on again once that is
// let go; keypad 8 as well sets its run mode and it breaks into a run; with everything let go it
// stops and stands; the key 1 makes it jump, and a walk asked for while the jump plays starts
// only once it has ended. A replay of the record gives the same track tick for tick, the same
// days' digests and the same final save.
#include "game/ai/tests/ScenarioHarness.h"

#include "game/ai/AnimTables.h"
#include "game/ai/NavigationServices.h"
#include "game/behaviour/DirectActorController.h"
#include "game/world/GameObject.h"
#include "game/world/ParameterKeys.h"

#include "platform/win32/WindowMessages.h"

#include <cmath>
#include <vector>

namespace
{
using ObjectPtr = std::shared_ptr<GameObject>;

constexpr int32_t kStand = 110, kKeyActorScenarioWalk = 114, kRun = 121, kJumpUp = 146;
constexpr int32_t kWalkKey = platform::VK_NUMPAD0 + 5, kLeftKey = platform::VK_NUMPAD0 + 4,
                  kRunKey = platform::VK_NUMPAD0 + 8, kJumpKey = '1';

// The key stream: after the AI tick `tick` the key goes down or up, so it counts from the next
// tick on.
struct KeyStep
{
    int64_t tick;
    int32_t key;
    bool down;
};
constexpr KeyStep kStream[] = {
    {20, kWalkKey, true},   {60, kLeftKey, true},   {90, kLeftKey, false}, {110, kRunKey, true},
    {200, kRunKey, false},  {210, kWalkKey, false}, {240, kJumpKey, true}, {241, kWalkKey, true},
    {260, kJumpKey, false}, {280, kWalkKey, false},
};

class KeyActorScenario : public aitest::ScenarioTest
{
protected:
    struct Sample
    {
        NiPoint3 at;
        float heading = 0.0f;
        int32_t animation = 0, target = 0;
        bool run = false;
        bool operator==(const Sample& o) const
        {
            return at == o.at && heading == o.heading && animation == o.animation &&
                   target == o.target && run == o.run;
        }
    };
    struct Run
    {
        std::vector<Sample> track; // [t] as the walker stands after the AI tick t (0 = start)
        std::vector<uint64_t> digests;
        std::string finalSave;
    };

    Run Play(const std::string& level, const std::string& record, const std::string& replay)
    {
        Run run;
        EXPECT_TRUE(Start(level, 65, record, replay));
        const ObjectPtr walker = Object("walker"), steering = Object("keysteering");
        EXPECT_TRUE(walker && steering);
        if (!walker || !steering)
            return run;
        // The steering object's partner is the walker it steers.
        if (uint32_t* partner = steering->FindULongVariable(INTERACTORID))
            *partner = walker->GetId();
        else
            EXPECT_TRUE(steering->AddULongVariable("interactorid", walker->GetId()));
        const auto sample = [&]
        {
            bool found = false;
            Sample s;
            s.at = walker->FindVec3Variable(TRANSLATION, found);
            s.heading = walker->FindVec3Variable(ROTATION, found).z;
            s.animation = walker->FindAnimCodeVariable(ANIMATION, found);
            s.target = walker->FindAnimCodeVariable(TARGETANIM, found);
            s.run = GetRunMode(walker);
            return s;
        };
        run.track.push_back(sample());
        run.digests = RunDays(2,
                              [&](int64_t tick)
                              {
                                  run.track.push_back(sample());
                                  for (const KeyStep& step : kStream)
                                  {
                                      if (step.tick != tick)
                                          continue;
                                      if (step.down)
                                          PressKey(step.key);
                                      else
                                          ReleaseKey(step.key);
                                  }
                              });
        run.finalSave = SaveBytes("final");
        return run;
    }

    static float Step(const Run& run, size_t tick)
    {
        const NiPoint3 d = run.track[tick].at - run.track[tick - 1].at;
        return std::hypot(d.x, d.y);
    }
    // The turn from one heading to the next, the short way round.
    static float TurnedBy(float from, float to)
    {
        constexpr float kFullTurn = 6.2831853f;
        float turn = std::fmod(to - from, kFullTurn);
        if (turn > kFullTurn / 2)
            turn -= kFullTurn;
        if (turn < -kFullTurn / 2)
            turn += kFullTurn;
        return turn;
    }
    // How far the walker went over the ticks (from, to].
    static float Walked(const Run& run, size_t from, size_t to)
    {
        float sum = 0.0f;
        for (size_t t = from + 1; t <= to; ++t)
            sum += Step(run, t);
        return sum;
    }
};

TEST_F(KeyActorScenario, TheWalkerFollowsTheKeysAndTheReplayRepeatsItsTrack)
{
    const std::string level = BuildLevel("keyactor");
    ASSERT_FALSE(level.empty());
    const Run run = Play(level, "keyactor.rec", "");
    const std::vector<Sample>& track = run.track;
    ASSERT_EQ(run.track.size(), static_cast<size_t>(2 * kTicksPerDay + 1));

    // Nothing held: it is asked to stand and stays where it is.
    for (size_t t = 1; t <= 20; ++t)
    {
        EXPECT_EQ(track[t].target, kStand) << t;
        EXPECT_EQ(track[t].at, track[0].at) << t;
    }
    // Keypad 5: it walks straight on along its heading, without running.
    for (size_t t = 21; t <= 60; ++t)
    {
        EXPECT_EQ(track[t].target, kKeyActorScenarioWalk) << t;
        EXPECT_EQ(track[t].animation, kKeyActorScenarioWalk) << t;
        EXPECT_FALSE(track[t].run) << t;
        EXPECT_EQ(track[t].heading, track[20].heading) << t;
    }
    EXPECT_GT(Walked(run, 20, 60), 500.0f);
    const NiPoint3 way = track[60].at - track[30].at;
    const float heading = track[30].heading;
    EXPECT_GT((way.x * std::cos(heading) + way.y * std::sin(heading)) / std::hypot(way.x, way.y),
              0.99f);
    // Keypad 4 as well (the later key decides): it turns left by 0.03 each tick and walks on.
    for (size_t t = 61; t <= 90; ++t)
    {
        EXPECT_NEAR(TurnedBy(track[t - 1].heading, track[t].heading),
                    -DirectActorController::kTurnStep, 1e-4f)
            << t;
        EXPECT_EQ(track[t].target, kKeyActorScenarioWalk) << t;
        EXPECT_GT(Step(run, t), 10.0f) << t;
    }
    // Keypad 4 let go: straight on again.
    for (size_t t = 91; t <= 110; ++t)
        EXPECT_EQ(track[t].heading, track[90].heading) << t;
    EXPECT_GT(Walked(run, 90, 110), 250.0f);
    // Keypad 8 as well: it is asked to walk with its run mode on and breaks into a run; let go,
    // it walks on with the run mode off.
    bool ran = false;
    for (size_t t = 111; t <= 200; ++t)
    {
        EXPECT_EQ(track[t].target, kKeyActorScenarioWalk) << t;
        EXPECT_TRUE(track[t].run) << t;
        EXPECT_GT(Step(run, t), 10.0f) << t;
        ran = ran || track[t].animation == kRun;
    }
    EXPECT_TRUE(ran);
    for (size_t t = 201; t <= 210; ++t)
    {
        EXPECT_EQ(track[t].target, kKeyActorScenarioWalk) << t;
        EXPECT_FALSE(track[t].run) << t;
    }
    // Everything let go: it stops and stands.
    for (size_t t = 211; t <= 240; ++t)
    {
        EXPECT_EQ(track[t].target, kStand) << t;
        EXPECT_EQ(track[t].at, track[211].at) << t;
    }
    EXPECT_EQ(track[240].animation, kStand);
    // The key 1: it jumps. Keypad 5 pressed while the jump plays asks for nothing until the jump
    // has ended; then it walks.
    size_t jumpStart = 0, jumpEnd = 0;
    for (size_t t = 241; t <= 260 && jumpEnd == 0; ++t)
    {
        const bool jumping = AnimTables::GetAnimType(track[t].animation) == ANIMTYPE_JUMP;
        if (jumping && jumpStart == 0)
            jumpStart = t;
        if (!jumping && jumpStart != 0)
            jumpEnd = t;
    }
    ASSERT_EQ(jumpStart, 241u);
    EXPECT_EQ(track[jumpStart].animation, kJumpUp);
    ASSERT_NE(jumpEnd, 0u);
    for (size_t t = jumpStart + 1; t <= jumpEnd; ++t)
        EXPECT_NE(track[t].target, kKeyActorScenarioWalk) << t;
    EXPECT_EQ(track[jumpEnd + 1].target, kKeyActorScenarioWalk);
    EXPECT_GT(Walked(run, jumpEnd + 1, 280), 100.0f);
    // Let go: it stands to the end.
    for (size_t t = 282; t < track.size(); ++t)
    {
        EXPECT_EQ(track[t].target, kStand) << t;
        EXPECT_EQ(track[t].at, track[282].at) << t;
    }

    const Run replayed = Play(level, "", "keyactor.rec");
    ASSERT_EQ(replayed.track.size(), track.size());
    for (size_t t = 0; t < track.size(); ++t)
        ASSERT_TRUE(replayed.track[t] == track[t]) << "first difference after tick " << t;
    EXPECT_EQ(replayed.digests, run.digests);
    EXPECT_TRUE(replayed.finalSave == run.finalSave);
    EXPECT_FALSE(run.finalSave.empty());
}
} // namespace
