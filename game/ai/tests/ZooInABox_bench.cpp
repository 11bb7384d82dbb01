// The simulation tick of the benchmark world (SimulationBench.h: 2,000 visitors, 300 animals and
// 100 staff navigating, their collider scans, the doors, fountains and the animals' velocity
// animation) with the zoo's entrances at work: eight entrances of the visitor home let visitors
// in while a campaign runs, each arrival paying its fee, navigating from then on and leaving
// (deleted as a finished visit) once 200 newer ones have come; the statistics recount once per
// game day of 175 ticks, as the calendar has them.
#include "game/ai/tests/SimulationBench.h"

#include "game/ai/AIMarketingSystemImpl.h"
#include "game/ai/AISystemImpl.h"
#include "game/ai/GlobalDateImpl.h"
#include "game/ai/VisitorHomeController.h"
#include "game/construction/BuildTools.h"
#include "game/economy/StatisticImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace
{
using namespace simbench;
using ObjectPtr = std::shared_ptr<GameObject>;

constexpr int32_t kEntrances = 8;
constexpr size_t kStayingArrivals = 200;
constexpr int64_t kTicksPerDay = 175;

void BM_ZooInABoxTick(benchmark::State& state)
{
    Game& g = SetUpGame();
    SimulationControllers controllers;
    GLOBALDATE().SetTicksPerDay(kTicksPerDay);
    AIMARKETINGSYSTEM().StartMarketing("zooinabox");
    STATISTIC().SetMaxVisitors(2000 + 2 * static_cast<int32_t>(kStayingArrivals));
    STATISTIC().Recount();

    NiPointer<VisitorHomeController> home = new VisitorHomeController;
    home->SetName("visitorhome");
    home->ReadBaseSettings();
    home->LoadSettings();
    std::vector<ObjectPtr> entrances;
    for (int32_t i = 0; i < kEntrances; ++i)
    {
        ObjectPtr entrance = GAMEOBJECTMANAGER().CreateObject("zooentrance", "buildings", true, 0);
        if (!entrance)
        {
            state.SkipWithError("no entrance item");
            return;
        }
        *entrance->FindVec3Variable(TRANSLATION) =
            NiPoint3(g.Coordinate(400, 25200), g.Coordinate(400, 25200), 0.0f);
        home->AddObject(entrance->GetId());
        entrances.push_back(entrance);
    }

    // The arrivals navigate with the world's actors; the oldest leave.
    const size_t worldActors = g.actors.size();
    std::deque<uint32_t> arrivals;
    int64_t orders = 0, arrived = 0;
    AISystemImpl& ai = AISYSTEM();
    for (auto _ : state)
    {
        ai.SetTickCount(ai.GetTickCount() + 1);
        if (ai.GetTickCount() % kTicksPerDay == 0)
            STATISTIC().Recount();
        const uint32_t before = GameObjectManager::GetMaxId();
        home->Update();
        for (uint32_t id = before + 1; id <= GameObjectManager::GetMaxId(); ++id)
        {
            ObjectPtr visitor;
            if (!GAMEOBJECTMANAGER().GetObjectPtr(id, visitor) ||
                !visitor->GetBoolVariable(VISITOR))
                continue;
            g.actors.push_back(visitor);
            arrivals.push_back(id);
            ++arrived;
        }
        while (arrivals.size() > kStayingArrivals)
        {
            const uint32_t leaving = arrivals.front();
            arrivals.pop_front();
            g.actors.erase(std::find_if(
                g.actors.begin() + static_cast<std::ptrdiff_t>(worldActors), g.actors.end(),
                [&](const ObjectPtr& actor) { return actor->GetId() == leaving; }));
            BuildTools::DeleteObject(leaving, false);
        }
        orders += SimulationTick(g, controllers);
    }
    Report(state, orders);
    state.counters["arrivals"] = benchmark::Counter(static_cast<double>(arrived));

    // The world goes back to what the other benchmarks expect.
    for (uint32_t id : arrivals)
        BuildTools::DeleteObject(id, false);
    g.actors.resize(worldActors);
    home->RemoveAllObjects();
    for (const ObjectPtr& entrance : entrances)
        GAMEOBJECTMANAGER().DestroyObject(entrance->GetId());
    AIMARKETINGSYSTEM().Clear();
}
BENCHMARK(BM_ZooInABoxTick)->Unit(benchmark::kMillisecond)->MinTime(5.0);
} // namespace
