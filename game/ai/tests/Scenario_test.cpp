// Scenario "navigation": on a hill and among rocks a walker, a runner (Shift held) and a flyer
// get orders at fixed ticks through the AI system's move commands. Over a game day they arrive
// or report a missed target, the walker changes its gait on the slope, the runner runs, the
// flyer leaves the ground, and no actor ever stands inside a rock expanded by its shape
// (checked every tick); a replay of the recorded events repeats the day's save game exactly.
#include "game/ai/tests/ScenarioHarness.h"

#include "game/ai/AISystemImpl.h"
#include "game/ai/AnimTables.h"
#include "game/ai/NavigationRequests.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/shell/EventData.h"
#include "game/world/GameObject.h"
#include "game/world/ParameterKeys.h"

#include <algorithm>
#include <set>

namespace
{
using ObjectPtr = std::shared_ptr<GameObject>;

class NavigationScenario : public aitest::ScenarioTest
{
protected:
    struct Run
    {
        std::vector<uint64_t> digests;
        std::string finalSave;
        std::set<int32_t> walkerAnims, runnerAnims, flyerAnims;
        float flyerHighest = 0.0f;
        int32_t collisions = 0;
        bool settled = false;
        bool walkerArrived = false;
    };

    // One game day of the scenario from the level, recording or replaying its events.
    Run Day(const std::string& level, const std::string& record, const std::string& replay)
    {
        Run run;
        EXPECT_TRUE(Start(level, 57, record, replay));
        const ObjectPtr walker = Object("walker", 0), runner = Object("walker", 1),
                        flyer = Object("walker", 2);
        EXPECT_TRUE(walker && runner && flyer);
        if (!walker || !runner || !flyer)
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
                run.flyerHighest =
                    std::max(run.flyerHighest, flyer->FindVec3Variable(TRANSLATION)->z);
            });
        run.walkerArrived = IsAtTarget(walker) && HasArrived(walker);
        run.settled = true;
        for (const ObjectPtr& actor : {walker, runner, flyer})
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

    const Run replayed = Day(level, "", "navigation.rec");
    EXPECT_EQ(replayed.digests, recorded.digests);
    EXPECT_TRUE(replayed.finalSave == recorded.finalSave);
    EXPECT_FALSE(recorded.finalSave.empty());
}
} // namespace
