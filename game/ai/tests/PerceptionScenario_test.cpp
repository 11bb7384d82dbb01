// Scenario "perception": two animals with the object scan and the interactor and cell lists,
// and a machine that wants fruit at the bowls, water at the pond's sides and forage on the lawn.
// Over two game days the animal by the bowls lists both of them, the water sides and the lawn at
// once and rates the water sides; the one far east lists nothing until its walk brings the bowls
// into its scan's reach; a bowl removed by the build tools leaves the lists; the rest place,
// which serves no need of any list, is listed nowhere. A replay of the recorded events repeats
// every day's save game.
#include "game/ai/tests/ScenarioHarness.h"
#include "game/ai/tests/ScriptedNeedMachine.h"

#include "game/ai/AISystemImpl.h"
#include "game/ai/NeedTables.h"
#include "game/construction/BuildTools.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/ParameterKeys.h"

#include <algorithm>
#include <vector>

namespace
{
using ObjectPtr = std::shared_ptr<GameObject>;
using Ids = std::vector<uint32_t>;

constexpr int32_t kWater = 16, kPerceptionScenarioForage = 17, kPerceptionScenarioFruit = 18;
constexpr int64_t kFarWalks = 5, kBowlRemoved = 120;

bool Holds(const Ids& ids, uint32_t id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

class PerceptionScenario : public aitest::ScenarioTest
{
protected:
    struct Run
    {
        std::vector<uint64_t> digests;
        std::string finalSave;
        bool nearListedBothBowls = false; // before the removal
        int64_t farFoundBowl = -1;        // the first tick the far animal listed a bowl
        Ids nearFruitAtEnd, farFruitAtEnd;
        size_t lawnCells = 0, watersideCells = 0;
        bool watersideRated = false;
        bool benchListed = false;
    };

    Run Days(const std::string& level, const std::string& record, const std::string& replay)
    {
        Run run;
        EXPECT_TRUE(Start(level, 60, record, replay));
        NiPointer<aitest::ScriptedNeedMachine> machine = new aitest::ScriptedNeedMachine;
        machine->rule = [](const GameObject& object, int32_t need)
        {
            if (need == kPerceptionScenarioFruit && object.GetName() == "bowl")
                return 0.8f;
            if (need == kWater && object.GetBoolVariable(CELLWATERSIDE))
                return 0.7f;
            if (need == kPerceptionScenarioForage && object.GetBoolVariable(CELLLAWN))
                return 0.6f;
            return 0.0f;
        };
        AISYSTEM().RegisterController("animalai", machine);
        // The ground's objects are used from any side.
        for (int32_t kind = CollisionSystemImpl::ENV_ROCKSIDE;
             kind <= CollisionSystemImpl::ENV_LAWN; ++kind)
            if (const ObjectPtr ground = COLLISIONSYSTEM().GetEnvironmentObject(kind))
                if (!ground->HasVariable(INTERACTORFRONT))
                    ground->AddBoolVariable("interactorfront", true);
        const ObjectPtr near = Object("scout", 0), far = Object("scout", 1),
                        kept = Object("bowl", 0), removed = Object("bowl", 1),
                        bench = Object("bench");
        EXPECT_TRUE(near && far && kept && removed && bench);
        if (!near || !far || !kept || !removed || !bench)
            return run;
        const int32_t fruitList = NeedTables::GetObjectListVariable(kPerceptionScenarioFruit);
        const uint32_t removedId = removed->GetId(), benchId = bench->GetId();
        run.digests = RunDays(
            2,
            [&](int64_t tick)
            {
                if (tick == kFarWalks)
                {
                    EXPECT_TRUE(AISYSTEM().MoveActorToPoint(far, NiPoint3(3000, 1200, 0)));
                }
                if (tick == kBowlRemoved - 1)
                {
                    const Ids& fruit = *near->FindULongVectorVariable(fruitList);
                    run.nearListedBothBowls =
                        Holds(fruit, kept->GetId()) && Holds(fruit, removedId);
                }
                if (tick == kBowlRemoved)
                    BuildTools::DeleteObject(removedId, false);
                const Ids& farFruit = *far->FindULongVectorVariable(fruitList);
                if (run.farFoundBowl < 0 && !farFruit.empty())
                    run.farFoundBowl = tick;
                for (const ObjectPtr& actor : {near, far})
                    for (int32_t list : {fruitList, NeedTables::GetObjectListVariable(kWater),
                                         NeedTables::GetObjectListVariable(kPerceptionScenarioForage),
                                         NeedTables::GetObjectListVariable(10)})
                        if (const Ids* ids = actor->FindULongVectorVariable(list))
                            run.benchListed = run.benchListed || Holds(*ids, benchId);
                const std::vector<float>& values =
                    *near->FindFloatVectorVariable(LISTWATERSIDEVALUE);
                run.watersideRated =
                    run.watersideRated ||
                    std::any_of(values.begin(), values.end(), [](float v) { return v > 0.0f; });
            });
        run.nearFruitAtEnd = *near->FindULongVectorVariable(fruitList);
        run.farFruitAtEnd = *far->FindULongVectorVariable(fruitList);
        run.lawnCells = near->FindCellListVariable(LISTLAWN)->size();
        run.watersideCells = near->FindCellListVariable(LISTWATERSIDE)->size();
        run.finalSave = SaveBytes("final");
        return run;
    }
};

TEST_F(PerceptionScenario, ListsFillAsTheScanReachesObjectsAndDropARemovedOne)
{
    const std::string level = BuildLevel("perception");
    ASSERT_FALSE(level.empty());
    const Run recorded = Days(level, "perception.rec", "");
    ASSERT_EQ(recorded.digests.size(), 2u);

    EXPECT_TRUE(recorded.nearListedBothBowls);
    EXPECT_GT(recorded.farFoundBowl, kFarWalks + 20); // only after walking a while
    ASSERT_EQ(recorded.nearFruitAtEnd.size(), 1u);    // the removed bowl is gone
    EXPECT_EQ(recorded.farFruitAtEnd, recorded.nearFruitAtEnd);
    EXPECT_GT(recorded.lawnCells, 0u);
    EXPECT_GT(recorded.watersideCells, 0u);
    EXPECT_TRUE(recorded.watersideRated);
    EXPECT_FALSE(recorded.benchListed);

    const Run replayed = Days(level, "", "perception.rec");
    EXPECT_EQ(replayed.digests, recorded.digests);
    EXPECT_TRUE(replayed.finalSave == recorded.finalSave);
    EXPECT_FALSE(recorded.finalSave.empty());
}
} // namespace
