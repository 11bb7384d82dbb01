// Saving and loading a world of 129 x 129 cells (4 tiles of 33) and the largest world (8 tiles:
// 257 x 257 cells), each with 5,000 objects, compressed and plain, and one water step on the
// largest world (a small world in the smoke run).
#include "game/ai/AnimCodes.h"
#include "game/ai/NeedCodes.h"
#include "game/data/Conversions.h"
#include "game/data/LzmaBuffer.h"
#include "game/data/ObjectDefinitionStore.h"
#include "game/graphics/tests/GroundCastFolder.h"
#include "game/shell/ShellHelpers.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/LoadSaveImpl.h"
#include "game/world/ParameterKeys.h"
#include "game/world/WaterSimulation.h"
#include "game/world/WaterSimulationIntegrator.h"
#include "game/world/World.h"
#include "platform/win32/MessageBox.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace
{
// The smoke run in the test suite (TAMBER_BENCH_TICKS set) runs every benchmark once on a small
// world (65 cells a side, 200 objects); a measurement takes the world the benchmark names with
// 5,000.
bool SmokeRun()
{
    return std::getenv("TAMBER_BENCH_TICKS") != nullptr;
}

constexpr int kLargestSide = 257;

// Tiles of 33 cells (32 steps) a side for a world of `side` cells a side; 2 in the smoke run.
int TilesFor(int side)
{
    return SmokeRun() ? 2 : (side - 1) / 32;
}

int ObjectCount()
{
    static const int count = SmokeRun() ? 200 : 5000;
    return count;
}

// Rewrites the item file without the lines that set the parameter.
void DropItemLines(const fs::path& file, const std::string& name)
{
    std::ifstream in(file);
    std::string line, kept;
    while (std::getline(in, line))
        if (line.rfind(name + " ", 0) != 0 && line.rfind(name + "=", 0) != 0)
            kept += line + "\n";
    in.close();
    std::ofstream(file, std::ios::trunc) << kept;
}

// A world of `tiles` tiles with shaped ground, water and 5,000 objects (200 in the smoke run),
// in place of the world there was.
void BuildWorld(int32_t tiles)
{
    GAMEOBJECTMANAGER().DestroyAllObjects();
    World& world = WORLD();
    if (!world.Initialize(tiles, 33, 200.0f) || world.GetNumCellsPerSide() != 32 * tiles + 1)
        std::abort();
    std::vector<float>& heights = world.m_GroundGrid.GetHeights();
    for (size_t i = 0; i < heights.size(); ++i)
        heights[i] = static_cast<float>((i * 7) % 50) * world.m_InvWorldSize;
    world.NotifyAllCellsChanged(1);
    WaterSimulation& water = *world.GetWaterSimulation();
    for (int32_t i = 200; i < std::min<int32_t>(16000, world.GetCellCount()); i += 37)
        water.AddWater(i, 1.0f);
    water.Advance(0.6f);
    const int row = SmokeRun() ? 60 : 120; // objects a row, inside the world
    for (int i = 0; i < ObjectCount(); ++i)
    {
        const auto object = GAMEOBJECTMANAGER().CreateObject(
            i % 2 ? "lion" : "visitor", i % 2 ? "animals" : "special", true, 0);
        *object->FindVec3Variable(TRANSLATION) = NiPoint3(
            static_cast<float>(i % row) * 200.0f, static_cast<float>(i / row) * 200.0f, 0.0f);
    }
}

// A scratch working folder and the world's fixture store (made once), and the world of `side`
// cells a side (made again when the side changes).
std::u16string SetUpGame(int side)
{
    static int32_t builtTiles = 0;
    const int32_t tiles = TilesFor(side);
    static const std::u16string folder = [] {
        std::string pattern = (fs::temp_directory_path() / "tamber_world_bench_XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        // The folder (the saves take tens of megabytes) goes again when the run ends.
        static std::string made;
        made = pattern;
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(made, ignored);
        });
        fs::create_directories(fs::path(pattern) / "Logging");
        fs::create_directories(fs::path(pattern) / "init");
        fs::copy_file(fs::path(TAMBER_SOURCE_DIR) / "game/data/tests/fixtures/init/distance.ini",
                      fs::path(pattern) / "init" / "distance.ini");
        fs::current_path(pattern);
        platform::SetHeadless(true);
        platform::SetMessageBoxLogSink([](std::string_view) {});
        shell::RegisterVariantNames();
        AnimCodes::_Initialize();
        NeedCodes::SetUpTables();
        // The tests' world fixture, less the variables its lion and visitor declare although
        // the built-ins add them (the tests check the entries those write; here they would
        // write thousands of debug lines on each load).
        const fs::path store = fs::path(pattern) / "fixtures";
        fs::copy(fs::path(TAMBER_TEST_DIR) / "fixtures", store, fs::copy_options::recursive);
        DropItemLines(store / "init" / "animals" / "lion.ini", "health");
        DropItemLines(store / "init" / "special" / "visitor.ini", "textureindex");
        DATA() = ObjectDefinitionStore(store.string());
        DATA().AddObjectDirectory("init");
        DATA().AddDataTypeDirectory("init");
        DATA().Init();
        // The world finds its ground surfaces' resources in the cast folder, as in the tests.
        gametest::UseGroundCastFolder(pattern);
        return NarrowToWide(pattern);
    }();
    if (builtTiles != tiles)
    {
        BuildWorld(tiles);
        builtTiles = tiles;
    }
    return folder;
}

// Every save and load benchmark on both worlds: (compressed, side) pairs, the sides grouped so
// that each world is built once per benchmark.
void SaveLoadArgs(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"compressed", "side"});
    for (int side : {129, kLargestSide})
        for (int compressed : {1, 0})
            b->Args({compressed, side});
}

void BM_Save(benchmark::State& state)
{
    const std::u16string folder = SetUpGame(static_cast<int>(state.range(1)));
    LoadSaveImpl& saveGame = XMLDOCUMENT();
    saveGame.SetCompression(state.range(0) != 0);
    for (auto _ : state)
        if (!saveGame.Save(u"bench.sav", folder))
            state.SkipWithError("save failed");
    state.SetItemsProcessed(state.iterations() * ObjectCount());
}
// CPU time counts every thread of the process (the packing thread of a compressed save too).
BENCHMARK(BM_Save)->Apply(SaveLoadArgs)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void BM_Load(benchmark::State& state)
{
    const std::u16string folder = SetUpGame(static_cast<int>(state.range(1)));
    LoadSaveImpl& saveGame = XMLDOCUMENT();
    saveGame.SetCompression(state.range(0) != 0);
    if (!saveGame.Save(u"load.sav", folder))
        state.SkipWithError("save failed");
    for (auto _ : state)
        if (!saveGame.Load(u"load.sav", folder))
            state.SkipWithError("load failed");
    state.counters["bytes"] =
        static_cast<double>(fs::file_size(fs::path(WideToNarrow(folder)) / "load.sav"));
    state.SetItemsProcessed(state.iterations() * ObjectCount());
}
BENCHMARK(BM_Load)->Apply(SaveLoadArgs)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// The bytes of a save of the benchmark world, plain or compressed.
std::string SavedFile(benchmark::State& state, bool compressed)
{
    const std::u16string folder = SetUpGame(static_cast<int>(state.range(0)));
    LoadSaveImpl& saveGame = XMLDOCUMENT();
    saveGame.SetCompression(compressed);
    if (!saveGame.Save(u"bench.sav", folder))
        state.SkipWithError("save failed");
    std::ifstream in(fs::path(WideToNarrow(folder)) / "bench.sav", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The packing alone, with the settings of a compressed save, of the text a plain save of the
// same world writes: the least a compressed save costs on one core.
void BM_PackSaveText(benchmark::State& state)
{
    const std::string text = SavedFile(state, false);
    for (auto _ : state)
    {
        LzmaBuffer packed;
        if (!packed.Compress(reinterpret_cast<const uint8_t*>(text.data()), text.size()))
            state.SkipWithError("packing failed");
        benchmark::DoNotOptimize(packed.GetSize());
    }
    state.counters["bytes"] = static_cast<double>(text.size());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_PackSaveText)
    ->ArgName("side")
    ->Arg(129)
    ->Arg(kLargestSide)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

// The unpacking alone of a compressed save of the same world: the least a compressed load
// costs on one core.
void BM_UnpackSave(benchmark::State& state)
{
    const std::string file = SavedFile(state, true);
    for (auto _ : state)
    {
        LzmaBuffer unpacked;
        if (file.size() < 4 ||
            !unpacked.Decompress(reinterpret_cast<const uint8_t*>(file.data()) + 4, file.size() - 4))
            state.SkipWithError("unpacking failed");
        benchmark::DoNotOptimize(unpacked.GetSize());
    }
    state.counters["bytes"] = static_cast<double>(file.size());
}
BENCHMARK(BM_UnpackSave)
    ->ArgName("side")
    ->Arg(129)
    ->Arg(kLargestSide)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

// One integrator step on the world's cells, run directly.
void BM_WaterStep(benchmark::State& state)
{
    SetUpGame(kLargestSide);
    WaterSimulation& water = *WORLD().GetWaterSimulation();
    WaterSimulationIntegrator& integrator = *water.GetIntegrator();
    integrator.WaitUntilIdle();
    for (auto _ : state)
        integrator.DoStep();
    state.SetItemsProcessed(state.iterations() * WORLD().GetCellCount());
}
BENCHMARK(BM_WaterStep)->Unit(benchmark::kMicrosecond);

// One fixed step of the simulation as the main thread sees it: the request, the integrator's
// step on its thread and, every second step, the copy of results.
void BM_WaterSimulationStep(benchmark::State& state)
{
    SetUpGame(kLargestSide);
    WaterSimulation& water = *WORLD().GetWaterSimulation();
    float time = water.m_Time;
    for (auto _ : state)
    {
        time += water.m_Step;
        water.Advance(time + 0.01f);
        water.GetIntegrator()->WaitUntilIdle();
    }
    state.SetItemsProcessed(state.iterations() * WORLD().GetCellCount());
}
BENCHMARK(BM_WaterSimulationStep)->Unit(benchmark::kMicrosecond);
} // namespace
