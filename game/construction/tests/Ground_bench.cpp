// The ground's load on a 129 x 129-cell world with 5,000 filed objects: one terraform step with
// the largest brush (raising and lowering in turn), one traversal batch of the irrigation, and
// 10,000 environment queries of the sizes the AI controllers ask for.
#include "game/ai/AISystemImpl.h"
#include "game/ai/AnimCodes.h"
#include "game/ai/GlobalDateImpl.h"
#include "game/ai/NeedCodes.h"
#include "game/construction/TerraformSystemImpl.h"
#include "game/data/ObjectDefinitionStore.h"
#include "game/graphics/GraphicDataImpl.h"
#include "game/navigation/CCellPartitionSystemImpl.h"
#include "game/shell/EventData.h"
#include "game/shell/EventSystemImpl.h"
#include "game/shell/ShellHelpers.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/World.h"
#include "game/world/WaterSimulation.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/Random.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace
{
constexpr float kSide = 25600.0f; // 128 cells of 200 units

// The static initializer runs once, in whichever benchmark comes first. All benchmarks then share
// one world, and what one of them changes is still there for the next.
void SetUpGround()
{
    static const bool ready = [] {
        std::string pattern = (fs::temp_directory_path() / "tamber_ground_bench_XXXXXX").string();
        // mkdtemp replaces the X characters inside the string itself, so pattern names the real
        // folder afterwards.
        if (!::mkdtemp(pattern.data()))
            std::abort();
        fs::create_directories(fs::path(pattern) / "Logging");
        fs::current_path(pattern);
        platform::SetHeadless(true);
        platform::SetMessageBoxLogSink([](std::string_view) {});
        shell::RegisterVariantNames();
        AnimCodes::_Initialize();
        NeedCodes::SetUpTables();
        DATA() = ObjectDefinitionStore(std::string(TAMBER_TEST_DIR) + "/fixtures");
        DATA().AddObjectDirectory("init");
        DATA().AddDataTypeDirectory("init");
        DATA().Init();
        fs::create_directories(fs::path(pattern) / "cast" / "ground");
        // The files hold only two bytes each. They must exist before the graphic data is
        // initialized below, and the relative folder "cast" resolves because the working directory
        // was changed above.
        for (const char* name : {"rocksoutheast", "rockeast", "rocknortheast", "rocknorth", "snow",
                                 "grass", "sand", "earth", "path", "mud", "gravel", "swamp"})
            std::ofstream(fs::path(pattern) / "cast" / "ground" / (std::string(name) + ".bmp"))
                << "BM";
        GRAPHICDATA().AddRootFolder("cast");
        GRAPHICDATA().Initialize();
        // Four patches of 33 points share their border points: 4 * 32 + 1 = 129 points a side, 128
        // * 200 = 25600 units. The partition is built after the world it divides.
        if (!WORLD().Initialize(4, 33, 200.0f) || !CELLPARTITIONSYSTEM().ReInit(true))
            std::abort();
        TERRAFORMSYSTEM().Reset();
        // 5,000 objects: a fifth obstacles, the rest actors of every kind the query weighs.
        platform::CrtRandom random(7);
        const char* kinds[] = {"plant", "animal", "decoration", "watersource", "animalhouse"};
        for (int32_t i = 0; i < 5000; ++i)
        {
            auto object = std::make_shared<GameObject>();
            object->SetId(GameObjectManager::NewId());
            const float x = static_cast<float>(random.Next() % 25600);
            const float y = static_cast<float>(random.Next() % 25600);
            object->AddVec3Variable("translation", NiPoint3(x, y, 0.0f));
            object->AddVec3Variable("rotation", NiPoint3(0.0f, 0.0f, 0.3f));
            object->AddVec3Variable("dimension", NiPoint3(300.0f, 200.0f, 100.0f));
            // This test and the kind below both use i % 5, so the 1,000 obstacles are exactly the
            // plants and the other four kinds are actors.
            object->AddBoolVariable(i % 5 == 0 ? "obstacle" : "actor", true);
            object->AddBoolVariable(kinds[i % 5], true);
            object->AddFloatVariable("attractiveness", 1.0f + static_cast<float>(i % 7));
            object->AddFloatVariable("decay", 0.1f);
            if (i % 11 == 0)
                object->AddFloatVariable("offerdung", 1.0f);
            GAMEOBJECTMANAGER().AddObject(object);
            CELLPARTITIONSYSTEM().AddObject(object);
        }
        EventSystemImpl& events = EVENTSYSTEM();
        events.Start(events.GetTime());
        // Leaves the left mouse button pressed for the terraform benchmark; no release is queued
        // in these benchmarks.
        events.QueueEvent(EventData{evtKeyPress, KEY_MOUSE_LEFT});
        events.Update(0.04f);
        GLOBALDATE().SetTicksPerDay(175);
        AISYSTEM().SetGameSpeed(1);
        return true;
    }();
    (void)ready;
}

void TerraformStep(benchmark::State& state)
{
    SetUpGround();
    TerraformSystemImpl& terraform = TERRAFORMSYSTEM();
    TerraformToolSettings& settings = terraform.GetSettings();
    settings.SetTool("raise");
    // The largest brush the shipped tools allow ("maxradius" 2000).
    settings.SetSize(2000.0f, 2000.0f);
    // The centre of the world, (12800, 12800), keeps the whole brush away from the borders.
    settings.m_CenterX = settings.m_CenterY = kSide * 0.5f;
    terraform.SetActive(true);
    AreaCellList area;
    // Collected once outside the timed loop, only to report how many cells the brush covers.
    terraform.CollectAreaCells(area, 0, false, true, true);
    bool raise = true;
    int64_t changed = 0;
    for (auto _ : state)
    {
        // Alternating the direction keeps the ground from climbing further with each iteration.
        settings.m_Kind = raise ? TerraformToolSettings::Raise : TerraformToolSettings::Lower;
        raise = !raise;
        // Moves the tool's own clock on by a fixed 0.051, so the work doesn't depend on how fast
        // the loop runs.
        terraform.Advance(terraform.m_Time + 0.051f);
        changed += terraform.HasChangedTerrain();
    }
    terraform.SetActive(false);
    state.counters["cells"] = static_cast<double>(area.GetCount());
    // Averaged over the iterations; a value of 0 would show that the timed steps changed no
    // terrain.
    state.counters["changed"] =
        benchmark::Counter(static_cast<double>(changed), benchmark::Counter::kAvgIterations);
}
BENCHMARK(TerraformStep)->Unit(benchmark::kMicrosecond);

void TraversalBatch(benchmark::State& state)
{
    SetUpGround();
    CCellPartitionSystemImpl& partition = CELLPARTITIONSYSTEM();
    // Some water for the wet branch.
    auto& water = WORLD().GetWaterSimulation()->GetCells();
    // Every third cell gets water, outside the timed loop. It isn't removed, so benchmarks run
    // later see it too.
    for (size_t i = 0; i < water.size(); i += 3)
        water[i].volume = 1.0f;
    for (auto _ : state)
        benchmark::DoNotOptimize(partition.MapTraversal(EventData{}));
    state.counters["cells"] = partition.GetCellsPerStep();
}
BENCHMARK(TraversalBatch)->Unit(benchmark::kMicrosecond);

void RangeQueries(benchmark::State& state)
{
    SetUpGround();
    CCellPartitionSystemImpl& partition = CELLPARTITIONSYSTEM();
    platform::CrtRandom random(11);
    // Influence radii of visitors, plants and animals: 400 to 1600 units.
    const float ranges[] = {400.0f, 800.0f, 1200.0f, 1600.0f};
    // One iteration is 10,000 queries, so 1 ms reported means 0.1 microseconds a query. The
    // generator isn't reseeded between iterations, so the positions keep changing.
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (int32_t i = 0; i < 10000; ++i)
        {
            const float position[2] = {static_cast<float>(random.Next() % 25600),
                                       static_cast<float>(random.Next() % 25600)};
            // A fresh query each time keeps results from adding up across calls.
            EnvironmentQuery query;
            query.wantPlants = query.wantAnimals = query.wantDecoration = true;
            // Even i also selects the ranges 400 and 1200, so hilliness is never asked for with
            // 800 or 1600.
            query.wantHilliness = i % 2 == 0;
            query.wantDirt = query.wantFreeShare = i % 3 == 0;
            partition.CollectCellsInRange(position, ranges[i % 4], query);
            // Uses the results so that the compiler can't drop the queries.
            sum += query.plantValue + query.hilliness + query.freeShare;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(RangeQueries)->Unit(benchmark::kMillisecond);
} // namespace
