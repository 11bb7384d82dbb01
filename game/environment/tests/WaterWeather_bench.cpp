// Refilling every water tile of a 129 x 129-cell world (8 x 8 tiles) from the visual cell
// records, half of the cells wet and some of them waterfalls; and one frame of precipitation at
// full strength (2500 particles a second, so 100 births a tick, each placed in view).
#include "engine/main/NiCamera.h"
#include "engine/main/NiMainLibrary.h"
#include "engine/main/NiTriStrips.h"
#include "engine/particle/NiPSysData.h"
#include "engine/particle/NiParticleLibrary.h"
#include "engine/particle/NiParticleSystem.h"
#include "engine/system/EngineLibraryRegistry.h"
#include "game/ai/AISystemImpl.h"
#include "game/ai/AnimCodes.h"
#include "game/ai/NeedCodes.h"
#include "game/data/ObjectDefinitionStore.h"
#include "game/environment/EnvironmentModels.h"
#include "game/environment/EnvironmentWaterViewerSSImpl.h"
#include "game/environment/WeatherParticles.h"
#include "game/graphics/tests/GroundCastFolder.h"
#include "game/shell/ShellHelpers.h"
#include "game/world/WaterSimulation.h"
#include "game/world/World.h"
#include "platform/win32/MessageBox.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace
{
// Times two jobs on one shared world: rebuilding the water tiles and stepping a particle emitter
// by one tick per pass. Both benchmarks call this set-up first, and its function-local static runs
// the lambda only on the first call, so the libraries, the data store and the world are made once
// per process and outside the timed loops. A step whose result is checked aborts the process on
// failure, so no time is reported for a world of the wrong size.
void SetUpWaterWorld()
{
    static const bool ready = []
    {
        std::string pattern = (fs::temp_directory_path() / "tamber_water_bench_XXXXXX").string();
        // mkdtemp writes the real folder name over the X's in place, so pattern is the finished
        // path from here on.
        if (!::mkdtemp(pattern.data()))
            std::abort();
        fs::create_directories(fs::path(pattern) / "Logging");
        fs::current_path(pattern);
        platform::SetHeadless(true);
        platform::SetMessageBoxLogSink([](std::string_view) {});
        RegisterNiMainLibrary();
        RegisterNiParticleLibrary();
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
        // Eight tiles of 17 cells share their border cells: 8 x 16 + 1 = 129 cells a side.
        if (!WORLD().Initialize(8, 17, 100.0f) || WORLD().GetNumCellsPerSide() != 129)
            std::abort();
        return true;
    }();
    (void)ready;
}

void BM_RefillAllWaterTiles(benchmark::State& state)
{
    SetUpWaterWorld();
    std::vector<WaterCell>& cells = WaterSimulationOfWorld()->GetCells();
    for (size_t i = 0; i < cells.size(); ++i)
    {
        // Odd cells are wet, even ones dry; the waterfall flag lands on cells of both kinds, such
        // as 0 (dry) and 97 (wet).
        cells[i].volume = i % 2 ? 1.0f : 0.0f;
        cells[i].fallIntoWater = i % 97 == 0;
    }
    EnvironmentWaterViewerSSImpl viewer;
    if (!viewer.Setup(WORLD().GetWorldSize(), 129, 0, "") || viewer.GetTileCount() != 64)
        std::abort();
    viewer.CreateTileTextureSets(6);
    for (auto _ : state)
    {
        // Marked again in each pass, so that every pass has all 64 tiles to refill and not just
        // the first.
        viewer.SetAllTilesDirty();
        viewer.UpdateVisibleDirtyTiles(nullptr);
        benchmark::DoNotOptimize(viewer.GetTile(63));
    }
    state.counters["tiles"] = viewer.GetTileCount();
}
BENCHMARK(BM_RefillAllWaterTiles)->Unit(benchmark::kMicrosecond);

void BM_WeatherFrameAtFullStrength(benchmark::State& state)
{
    SetUpWaterWorld();
    AISYSTEM().SetGameSpeed(1);
    ParticleModelSpec spec;
    spec.capacity = 4000;
    // The model brings no emitter, so the births come from the one added below.
    spec.ownEmitter = false;
    NiPointer<NiNode> model = MakeParticleModel(spec);
    NiParticleSystem* system = FindParticleSystem(model);
    NiPointer<CWeatherEmitter> emitter =
        new CWeatherEmitter(2500.0f, 900.0f, 100.0f, 3.1416f, 0.05f, 0.0f, 3.1416f,
                            NiColorA(1, 1, 1, 1), 3.0f, 1.5f, 0.3f, 3000.0f);
    system->AddModifier(emitter);
    NiPointer<NiCamera> camera = new NiCamera;
    camera->AssignFrustum(ViewFrustum(-0.5f, 0.5f, 0.4f, -0.4f, 10.0f, 10000.0f));
    camera->SetTranslate(NiPoint3(6400.0f, 6400.0f, 800.0f));
    // Carries the translation into the camera's world transform, which the emitter needs to place
    // births in view.
    camera->Update(0.0f);
    emitter->SetCamera(camera);
    emitter->SetIntensity(1.0f);
    // Kept outside the loop: time must go on rising from pass to pass. The first passes run with
    // fewer live particles than the later ones.
    float t = 0.0f;
    for (auto _ : state)
    {
        t += 0.04f;
        system->UpdateParticles(t);
    }
    state.counters["live"] = system->GetPSysData()->GetActiveVertexCount();
}
BENCHMARK(BM_WeatherFrameAtFullStrength)->Unit(benchmark::kMicrosecond);
} // namespace
