// Scenario "navigation": on a hill, at a pond and among rocks a walker, a runner (Shift held), a
// flyer and a swimmer get orders at fixed ticks through the AI system's move commands. Over a
// game day they arrive or report a missed target, the walker changes its gait on the slope, the
// runner runs, the flyer leaves the ground, the swimmer swims across the pond at its swim
// height and stays within the pond's shore, and no actor ever stands inside a rock or the shore
// expanded by its shape (checked every tick); a replay of the recorded events repeats the day's
// save game exactly.
#include "game/ai/tests/ScenarioHarness.h"

#include "game/ai/AISystemImpl.h"
#include "game/ai/AnimTables.h"
#include "game/ai/GroundMotion.h"
#include "game/ai/NavigationRequests.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/shell/EventData.h"
#include "game/world/GameObject.h"
#include "game/world/ParameterKeys.h"
#include "game/world/World.h"

#include <algorithm>
#include <set>

namespace
{
using ObjectPtr = std::shared_ptr<GameObject>;
constexpr int32_t kSwim = 134;

class NavigationScenario : public aitest::ScenarioTest
{
protected:
    struct Run
    {
        std::vector<uint64_t> digests;
        std::string finalSave;
        std::set<int32_t> walkerAnims, runnerAnims, flyerAnims, swimmerAnims;
        float flyerHighest = 0.0f;
        // The swimmer's height while it swims, and the water level above it then.
        float swimmerLowest = 0.0f, swimmerHighest = -1000.0f;
        float waterLevel = -1000.0f;
        int32_t collisions = 0;
        bool settled = false;
        bool walkerArrived = false;
        bool swimmerArrived = false;
        NiPoint3 swimmerEnd;
    };

    // One game day of the scenario from the level, recording or replaying its events.
    Run Day(const std::string& level, const std::string& record, const std::string& replay)
    {
        Run run;
        EXPECT_TRUE(Start(level, 57, record, replay));
        const ObjectPtr walker = Object("walker", 0), runner = Object("walker", 1),
                        flyer = Object("walker", 2), swimmer = Object("swimmer", 0);
        EXPECT_TRUE(walker && runner && flyer && swimmer);
        if (!walker || !runner || !flyer || !swimmer)
            return run;
        AISystemImpl& ai = AISYSTEM();
        run.digests = RunDays(
            1,
            [&](int64_t tick)
            {
                switch (tick)
                {
                case 5:
                    EXPECT_TRUE(ai.MoveActorToPoint(walker, NiPoint3(2400.0f, 2400.0f, 0.0f)));
                    break;
                case 6:
                    PressKey(KEY_SHIFT);
                    break;
                case 8:
                    EXPECT_TRUE(ai.MoveActorToPoint(runner, NiPoint3(3000.0f, 4000.0f, 0.0f)));
                    break;
                case 10:
                    EXPECT_TRUE(ai.MoveActorToPoint(flyer, NiPoint3(5600.0f, 1000.0f, 0.0f)));
                    break;
                case 12:
                    EXPECT_TRUE(ai.MoveActorToPoint(swimmer, NiPoint3(4900.0f, 4900.0f, 0.0f)));
                    break;
                default:
                    break;
                }
                for (const ObjectPtr& actor : Actors())
                {
                    bool found = false;
                    const std::string kind = actor->FindStringVariable(COLLISIONTYPE, found);
                    if (actor->GetAgentHandle() && COLLISIONSYSTEM().TestCollisionAtCurrentPosition(
                                                       actor, kind.c_str(), false))
                        ++run.collisions;
                }
                bool found = false;
                run.walkerAnims.insert(walker->FindAnimCodeVariable(ANIMATION, found));
                run.runnerAnims.insert(runner->FindAnimCodeVariable(ANIMATION, found));
                run.flyerAnims.insert(flyer->FindAnimCodeVariable(ANIMATION, found));
                const int32_t swim = swimmer->FindAnimCodeVariable(ANIMATION, found);
                run.swimmerAnims.insert(swim);
                if (swim == kSwim)
                {
                    const NiPoint3 t = swimmer->FindVec3Variable(TRANSLATION, found);
                    run.swimmerLowest = std::min(run.swimmerLowest, t.z);
                    run.swimmerHighest = std::max(run.swimmerHighest, t.z);
                    run.waterLevel =
                        std::max(run.waterLevel, t.z + WORLD().GetWaterDepthAt(t.x, t.y, t.z));
                }
                run.flyerHighest =
                    std::max(run.flyerHighest, flyer->FindVec3Variable(TRANSLATION)->z);
            });
        run.walkerArrived = IsAtTarget(walker) && HasArrived(walker);
        run.swimmerArrived = IsAtTarget(swimmer) && HasArrived(swimmer);
        bool found = false;
        run.swimmerEnd = swimmer->FindVec3Variable(TRANSLATION, found);
        run.settled = true;
        for (const ObjectPtr& actor : {walker, runner, flyer, swimmer})
            run.settled =
                run.settled && !IsNavigating(actor) && (HasArrived(actor) || IsTargetMissed(actor));
        run.finalSave = SaveBytes("final");
        return run;
    }
};

TEST_F(NavigationScenario, ActorsArriveChangeGaitAndKeepOutOfRocksAndTheReplayRepeats)
{
    const std::string level = BuildLevel("navigation");
    ASSERT_FALSE(level.empty());
    const Run recorded = Day(level, "navigation.rec", "");
    EXPECT_EQ(recorded.collisions, 0);
    EXPECT_TRUE(recorded.settled);
    // Up and down the hill.
    EXPECT_TRUE(recorded.walkerAnims.count(114));
    EXPECT_TRUE(recorded.walkerAnims.count(125) || recorded.walkerAnims.count(124));
    EXPECT_TRUE(recorded.runnerAnims.count(121));
    EXPECT_TRUE(recorded.walkerArrived);
    // The flyer takes off (flying or jumping) and leaves the ground.
    EXPECT_TRUE(std::any_of(recorded.flyerAnims.begin(), recorded.flyerAnims.end(),
                            [](int32_t a)
                            {
                                return AnimTables::GetAnimType(a) == ANIMTYPE_FLY ||
                                       AnimTables::GetAnimType(a) == ANIMTYPE_JUMP;
                            }));
    EXPECT_GT(recorded.flyerHighest, 20.0f);
    // The swimmer swims at its swim depth (40) below the pond's level (-20), in water gaits only,
    // and reaches the far side of the pond.
    EXPECT_TRUE(recorded.swimmerAnims.count(kSwim));
    EXPECT_TRUE(std::all_of(recorded.swimmerAnims.begin(), recorded.swimmerAnims.end(),
                            [](int32_t a) { return IsWaterAnimType(a); }));
    EXPECT_NEAR(recorded.swimmerLowest, -60.0f, 0.5f);
    EXPECT_NEAR(recorded.swimmerHighest, -60.0f, 0.5f);
    EXPECT_NEAR(recorded.waterLevel, -20.0f, 0.5f);
    EXPECT_TRUE(recorded.swimmerArrived);
    EXPECT_NEAR(recorded.swimmerEnd.x, 4900.0f, 30.0f);
    EXPECT_NEAR(recorded.swimmerEnd.y, 4900.0f, 30.0f);
    EXPECT_NEAR(recorded.swimmerEnd.z, -60.0f, 0.5f);

    const Run replayed = Day(level, "", "navigation.rec");
    EXPECT_EQ(replayed.digests, recorded.digests);
    EXPECT_TRUE(replayed.finalSave == recorded.finalSave);
    EXPECT_FALSE(recorded.finalSave.empty());
}
} // namespace
