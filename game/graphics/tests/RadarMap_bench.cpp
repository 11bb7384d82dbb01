// One full pass of the radar map over a world of 129 x 129 cells holding 5,000 objects: 2,000
// actors, 2,000 plants and 1,000 other obstacles spread over the map, a tenth of the cells wet.
// Run it alone (--benchmark_filter=RadarMap): it works in a folder of its own.
#include "game/graphics/CRadarMapImpl.h"
#include "game/graphics/tests/GroundCastFolder.h"

#include "engine/animation/NiAnimationLibrary.h"
#include "engine/main/NiMainLibrary.h"
#include "engine/system/EngineLibraryRegistry.h"
#include "game/data/ObjectDefinitionStore.h"
#include "game/navigation/CCellPartitionSystemImpl.h"
#include "game/shell/EventData.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/GroundGrid.h"
#include "game/world/ParameterKeys.h"
#include "game/world/WaterSimulation.h"
#include "game/world/World.h"
#include "platform/win32/MessageBox.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
// The constructor splits this number by index: below 2,000 actors, below 4,000 plants, then other
// obstacles. A larger count therefore adds only to the last group.
constexpr int32_t kRadarMapObjects = 5000;

// Fills the global world, partition, object manager and radar map in the order they build on each
// other. A step that fails aborts the process, so no time is reported for a half-built world.
struct RadarWorld
{
    RadarWorld()
    {
        std::string pattern = (fs::temp_directory_path() / "tamber_radar_bench_XXXXXX").string();
        // mkdtemp writes the unique name over the six X in place, so pattern is the real folder
        // from here on.
        if (!::mkdtemp(pattern.data()))
            std::abort();
        fs::create_directories(fs::path(pattern) / "Logging");
        fs::current_path(pattern);
        platform::SetHeadless(true);
        platform::SetMessageBoxLogSink([](std::string_view) {});
        RegisterNiMainLibrary();
        RegisterNiAnimationLibrary();
        InitializeEngineLibraries();

        DATA() =
            ObjectDefinitionStore(std::string(TAMBER_SOURCE_DIR) + "/game/world/tests/fixtures");
        DATA().AddObjectDirectory("init");
        DATA().AddDataTypeDirectory("init");
        if (!DATA().Init())
            std::abort();
        gametest::UseGroundCastFolder(fs::path(pattern));

        // 4 tiles of 33 cells: 129 cells a side.
        World& world = WORLD();
        // Neighbouring tiles share a border line of cells: 4 x (33 - 1) + 1 = 129.
        if (!world.Initialize(4, 33, 200.0f) || world.GetNumCellsPerSide() != 129)
            std::abort();
        const int32_t n = world.GetNumCellsPerSide();
        auto& cells = world.m_GroundGrid.GetCells();
        for (size_t i = 0; i < cells.size(); ++i)
        {
            // Surfaces run from 4 to 18 and the cover from 0 to 1 in steps of 0.25, so the ground
            // colours vary from cell to cell.
            cells[i].surface = int32_t(4 + i % 15);
            cells[i].layer[0] = float(i % 5) * 0.25f;
        }
        auto& water = world.GetWaterSimulation()->GetCells();
        for (size_t i = 0; i < water.size(); i += 10)
            water[i].volume = 1.0f;
        world.m_GroundGrid.UpdateNormals();
        CCellPartitionSystemImpl& partition = CELLPARTITIONSYSTEM();
        if (!partition.ReInit(false))
            std::abort();

        GameObjectManager& objects = GAMEOBJECTMANAGER();
        for (int32_t i = 0; i < kRadarMapObjects; ++i)
        {
            const bool actor = i < 2000, plant = i >= 2000 && i < 4000;
            auto object = objects.CreateObject("thing", "bench", false, 0);
            object->AddBoolVariable(actor ? "actor" : "obstacle", true);
            if (plant)
                object->AddBoolVariable("plant", true);
            // 7919 shares no factor with 129 x 129 = 16641, so the 5,000 objects land in different
            // cells. Object 3 gives 23757 - 16641 = 7116, which is column 21 of row 55.
            const int32_t cell = (i * 7919) % (n * n);
            *object->FindVec3Variable(TRANSLATION) =
                NiPoint3(float(cell % n) * 200.0f, float(cell / n) * 200.0f, 0.0f);
            *object->FindVec3Variable(DIMENSION) = NiPoint3(150.0f, 150.0f, 50.0f);
            // Actors are entered as occupants of a given cell by id, while obstacles are handed
            // over whole, after their position and size are set.
            if (actor)
                partition.AddOccupant(cell, object->GetId());
            else if (!partition.AddObject(object))
                std::abort();
        }
        if (!RADARMAP().Initialize())
            std::abort();
    }
    // The objects leave the partition and the world while both still exist.
    ~RadarWorld()
    {
        RADARMAP().Terminate();
        GAMEOBJECTMANAGER().Reset();
        CELLPARTITIONSYSTEM().Clear();
        WORLD().Shutdown();
    }
};

// Built and torn down within the run: singletons the teardown needs would be gone before a
// static world at exit.
void RadarMapPass(benchmark::State& state)
{
    RadarWorld world;
    CRadarMapImpl& radar = RADARMAP();
    int calls = 0;
    for (auto _ : state)
    {
        // A call paints only part of the rows, and the next row is 0 both before and after a full
        // pass. The body therefore runs first and tests afterwards, which makes one iteration one
        // pass.
        do
        {
            radar.UpdateTexture(EventData{});
            ++calls;
        } while (radar.GetNextRow() != 0);
    }
    state.counters["calls per pass"] = double(calls) / double(state.iterations());
    // The texel counts are those of the last pass. An actor marks up to four texels and shared
    // ones count once, so 2,000 actors give at most 8,000.
    state.counters["actor texels"] = double(radar.GetActorPixelCount());
    state.counters["obstacle texels"] =
        double(radar.GetPlantPixelCount() + radar.GetObstaclePixelCount());
}
BENCHMARK(RadarMapPass)->Unit(benchmark::kMillisecond);
} // namespace
