// The ground of a 129 x 129-cell world (8 x 8 tiles of 17 x 17 vertices): building every tile
// from the ground grid, and refreshing the tiles of one terrain edit (a round hill of radius 6
// cells raised where four tiles meet, passed through the world's height notice).
#include "engine/main/NiTriStrips.h"
#include "game/environment/GroundViewerImpl.h"
#include "game/environment/tests/BenchWorld.h"
#include "game/world/GroundGrid.h"
#include "game/world/World.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace
{
void BM_BuildGround(benchmark::State& state)
{
    benchworld::SetUp();
    GroundViewerImpl& viewer = GROUNDVIEWER();
    for (auto _ : state)
    {
        if (!viewer.Build())
            state.SkipWithError("build failed");
        benchmark::DoNotOptimize(viewer.GetTile(63));
    }
    state.counters["tiles"] = viewer.GetTileCount();
}
BENCHMARK(BM_BuildGround)->Unit(benchmark::kMillisecond);

void BM_RefreshTerrainEdit(benchmark::State& state)
{
    benchworld::SetUp();
    World& world = WORLD();
    GroundViewerImpl& viewer = GROUNDVIEWER();
    if (!viewer.Build())
        std::abort();
    const int32_t n = world.GetNumCellsPerSide();
    CellSet hill;
    for (int32_t row = 64 - 6; row <= 64 + 6; ++row)
        for (int32_t column = 64 - 6; column <= 64 + 6; ++column)
            if ((row - 64) * (row - 64) + (column - 64) * (column - 64) <= 36)
                hill.insert(column + row * n);
    std::vector<float>& heights = world.m_GroundGrid.GetHeights();
    float step = 10.0f * world.m_InvWorldSize;
    for (auto _ : state)
    {
        for (const int32_t cell : hill)
            heights[static_cast<size_t>(cell)] += step;
        world.NotifyCellsChanged(1, hill);
        viewer.UpdateTiles(nullptr);
        step = -step;
    }
    state.counters["cells"] = static_cast<double>(hill.size());
}
BENCHMARK(BM_RefreshTerrainEdit)->Unit(benchmark::kMicrosecond);
} // namespace
