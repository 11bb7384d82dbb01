// The simulation tick of the benchmark world (SimulationBench.h: 2,000 visitors, 300 animals and
// 100 staff navigating, their collider scans, the doors, fountains and the animals' velocity
// animation) with the zoo's entrances at work: eight entrances of the visitor home let visitors
// in while a campaign runs, each arrival paying its fee, navigating from then on and leaving
// (deleted as a finished visit) once 200 newer ones have come; the statistics recount once per
// game day of 175 ticks, as the calendar has them.
#include "game/ai/tests/SimulationBench.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace
{
using namespace simbench;

void BM_ZooInABoxTick(benchmark::State& state)
{
    Game& g = SetUpGame();
    SimulationControllers controllers;
    ZooEntrances zoo(g);
    if (!zoo.IsOpen())
    {
        state.SkipWithError("no entrance item");
        return;
    }
    int64_t orders = 0;
    const int64_t allocations = Allocations();
    for (auto _ : state)
    {
        zoo.Tick();
        orders += SimulationTick(g, controllers);
    }
    Report(state, orders, Allocations() - allocations);
    state.counters["arrivals"] = benchmark::Counter(static_cast<double>(zoo.Arrived()));
}
BENCHMARK(BM_ZooInABoxTick)->Unit(benchmark::kMillisecond)->Apply(Ticks);
} // namespace
