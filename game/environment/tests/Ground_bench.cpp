// The ground of a 129 x 129-cell world (8 x 8 tiles of 17 x 17 vertices): building every tile
// from the ground grid, and refreshing the tiles of one terrain edit (a round hill of radius 6
// cells raised where four tiles meet, passed through the world's height notice).
#include "engine/main/NiMainLibrary.h"
#include "engine/main/NiTriStrips.h"
#include "engine/system/EngineLibraryRegistry.h"
#include "game/ai/AnimCodes.h"
#include "game/ai/NeedCodes.h"
#include "game/data/ObjectDefinitionStore.h"
#include "game/environment/GroundViewerImpl.h"
#include "game/graphics/tests/GroundCastFolder.h"
#include "game/shell/ShellHelpers.h"
#include "game/world/GroundGrid.h"
#include "game/world/World.h"
#include "platform/win32/MessageBox.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace
{
void SetUpWorld()
{
    static const bool ready = []
    {
        std::string pattern = (fs::temp_directory_path() / "tamber_ground_bench_XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        fs::create_directories(fs::path(pattern) / "Logging");
        fs::current_path(pattern);
        platform::SetHeadless(true);
        platform::SetMessageBoxLogSink([](std::string_view) {});
        RegisterNiMainLibrary();
        InitializeEngineLibraries();
        shell::RegisterVariantNames();
        AnimCodes::_Initialize();
        NeedCodes::SetUpTables();
        DATA() =
            ObjectDefinitionStore(std::string(TAMBER_SOURCE_DIR) + "/game/world/tests/fixtures");
        DATA().AddObjectDirectory("init");
        DATA().AddDataTypeDirectory("init");
        DATA().Init();
        gametest::UseGroundCastFolder(pattern);
        if (!WORLD().Initialize(8, 17, 100.0f) || WORLD().GetNumCellsPerSide() != 129)
            std::abort();
        return true;
    }();
    (void)ready;
}

void BM_BuildGround(benchmark::State& state)
{
    SetUpWorld();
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
    SetUpWorld();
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
