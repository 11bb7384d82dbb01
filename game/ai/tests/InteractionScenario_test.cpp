// Scenario "interactions": over a game day a keeper walks up to a gate that opens for staff,
// stays and walks away again, so the gate opens step by step and closes behind it; an animal
// walks up to a second such gate, which stays shut. A looping fountain runs with the game clock,
// holds while its effect is stopped and runs on when it is started again; a one-shot signal runs
// to its last frame and starts over when its effect is started. A replay of the recorded events
// repeats every day's save game.
#include "game/ai/tests/ScenarioHarness.h"

#include "game/ai/AISystemImpl.h"
#include "game/ai/NavigationRequests.h"
#include "game/ai/SyncAnimController.h"
#include "game/world/GameObject.h"
#include "game/world/ParameterKeys.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
using ObjectPtr = std::shared_ptr<GameObject>;

constexpr int64_t kKeeperGoes = 5, kKeeperLeaves = 110;
constexpr int64_t kFountainStops = 40, kFountainStarts = 80, kSignalStarts = 120;

float Time(const ObjectPtr& o)
{
    return *o->FindFloatVariable(TIME);
}

bool Arrived(const ObjectPtr& actor)
{
    return IsAtTarget(actor) && HasArrived(actor);
}

class InteractionScenario : public aitest::ScenarioTest
{
protected:
    struct Run
    {
        std::vector<uint64_t> digests;
        std::string finalSave;
        // Per tick (index = tick - 1).
        std::vector<float> staffGate, animalGate, fountain, signal;
        bool keeperArrived = false, animalArrived = false;
    };

    Run Day(const std::string& level, const std::string& record, const std::string& replay)
    {
        Run run;
        EXPECT_TRUE(Start(level, 58, record, replay));
        const ObjectPtr staffGate = Object("gate", 0), animalGate = Object("gate", 1),
                        keeper = Object("keeper"), animal = Object("walker"),
                        fountain = Object("fountain"), signal = Object("signal");
        EXPECT_TRUE(staffGate && animalGate && keeper && animal && fountain && signal);
        if (!staffGate || !animalGate || !keeper || !animal || !fountain || !signal)
            return run;
        AISystemImpl& ai = AISYSTEM();
        run.digests = RunDays(
            1,
            [&](int64_t tick)
            {
                switch (tick)
                {
                case kKeeperGoes:
                    EXPECT_TRUE(ai.MoveActorToPoint(keeper, NiPoint3(1540.0f, 1000.0f, 0.0f)));
                    EXPECT_TRUE(ai.MoveActorToPoint(animal, NiPoint3(1540.0f, 2400.0f, 0.0f)));
                    break;
                case kFountainStops:
                    StopObjectEffect(fountain);
                    break;
                case kFountainStarts:
                    StartObjectEffect(fountain, true);
                    break;
                case kKeeperLeaves:
                    run.keeperArrived = Arrived(keeper);
                    run.animalArrived = Arrived(animal);
                    EXPECT_TRUE(ai.MoveActorToPoint(keeper, NiPoint3(400.0f, 1000.0f, 0.0f)));
                    break;
                case kSignalStarts:
                    StartObjectEffect(signal, true);
                    break;
                default:
                    break;
                }
                run.staffGate.push_back(Time(staffGate));
                run.animalGate.push_back(Time(animalGate));
                run.fountain.push_back(Time(fountain));
                run.signal.push_back(Time(signal));
            });
        run.finalSave = SaveBytes("final");
        return run;
    }
};

TEST_F(InteractionScenario, GatesOpenForStaffOnlyEffectsFollowTheClockAndTheReplayRepeats)
{
    const std::string level = BuildLevel("interactions");
    ASSERT_FALSE(level.empty());
    const Run recorded = Day(level, "interactions.rec", "");
    ASSERT_EQ(recorded.staffGate.size(), 175u);

    // The staff gate: shut until the keeper comes, fully open while it stands there, opening and
    // closing a step at a time, and shut again once it has gone.
    EXPECT_TRUE(recorded.keeperArrived);
    EXPECT_EQ(recorded.staffGate[kKeeperGoes - 1], 0.0f);
    EXPECT_FLOAT_EQ(recorded.staffGate[kKeeperLeaves - 1], 1.0f);
    EXPECT_EQ(recorded.staffGate.back(), 0.0f);
    for (size_t i = 1; i < recorded.staffGate.size(); ++i)
        EXPECT_LE(std::abs(recorded.staffGate[i] - recorded.staffGate[i - 1]), 0.04f + 1e-5f) << i;
    // The animal's gate never moves.
    EXPECT_TRUE(recorded.animalArrived);
    EXPECT_TRUE(std::all_of(recorded.animalGate.begin(), recorded.animalGate.end(),
                            [](float t) { return t == 0.0f; }));

    // The fountain: within its two seconds, wrapping round; held while stopped.
    const std::vector<float>& f = recorded.fountain;
    EXPECT_TRUE(std::all_of(f.begin(), f.end(), [](float t) { return t >= 0.0f && t < 2.0f; }));
    EXPECT_GT(f[kFountainStops - 2], f[kFountainStops - 3]); // running before
    for (int64_t tick = kFountainStops; tick < kFountainStarts; ++tick)
        EXPECT_EQ(f[tick], f[kFountainStops - 1]) << tick;
    EXPECT_NE(f[kFountainStarts + 2], f[kFountainStarts + 1]); // running again
    int32_t wraps = 0;
    for (size_t i = 1; i < f.size(); ++i)
        wraps += f[i] < f[i - 1] ? 1 : 0;
    EXPECT_GE(wraps, 1);

    // The signal: runs to its last frame and stays there until it is started again.
    const std::vector<float>& s = recorded.signal;
    EXPECT_FLOAT_EQ(s[kSignalStarts - 2], 3.0f);
    EXPECT_LT(s[kSignalStarts], 0.5f);
    EXPECT_GT(s.back(), s[kSignalStarts]);

    const Run replayed = Day(level, "", "interactions.rec");
    EXPECT_EQ(replayed.digests, recorded.digests);
    EXPECT_TRUE(replayed.finalSave == recorded.finalSave);
    EXPECT_FALSE(recorded.finalSave.empty());
}
} // namespace
