// The fence preview on a 129 x 129-cell world with 2,000 trees: one mouse move of a 40-post
// stretch (route, posts and segments laid along it, snapping of its end, price), the cursor
// going back and forth by one post so that the last post and segment are made again each time.
// Posts stand 150 units apart, so the stretch (5,850 units) stays inside the 6,000-unit bounds
// of the preview's route search.
#include "game/construction/BuildSystemImpl.h"
#include "game/construction/FenceBuildController.h"
#include "game/construction/FenceSnapper.h"
#include "game/data/ObjectDefinitionStore.h"
#include "game/editor/LeveleditorImpl.h"
#include "game/graphics/GraphicDataImpl.h"
#include "game/graphics/GraphicSystemImpl.h"
#include "game/navigation/CCellPartitionSystemImpl.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/shell/ShellHelpers.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/World.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/Random.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace
{
constexpr float kLineY = 12800.0f;
constexpr float kStartX = 4000.0f;
constexpr float kPostSpacing = 150.0f; // MAXDISTANCE of the fixture item "picket"

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "fence benchmark set-up failed: %s\n", what);
    std::abort();
}

// The world needs its ground surfaces as graphics: a scratch folder with one file per surface
// becomes the working folder for the run.
std::filesystem::path SetUpWorld()
{
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "tamber_fence_bench_XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        Fail("scratch folder");
    const fs::path folder(pattern);
    fs::create_directories(folder / "Logging");
    fs::create_directories(folder / "cast" / "ground");
    for (const char* name : {"rocksoutheast", "rockeast", "rocknortheast", "rocknorth", "snow",
                             "grass", "sand", "earth", "path", "mud", "gravel", "swamp"})
        std::ofstream(folder / "cast" / "ground" / (std::string(name) + ".bmp")) << "BM";
    fs::current_path(folder);
    platform::SetHeadless(true);
    platform::SetMessageBoxLogSink([](std::string_view) {});
    shell::RegisterVariantNames();
    DATA() = ObjectDefinitionStore(std::string(TAMBER_TEST_DIR) + "/fixtures");
    DATA().AddObjectDirectory("init");
    DATA().AddDataTypeDirectory("init");
    DATA().Init();
    GRAPHICDATA().AddRootFolder("cast");
    GRAPHICDATA().Initialize();
    LEVELEDITOR().SetActive(false);
    GAMEOBJECTMANAGER().DestroyAllObjects();
    if (!WORLD().Initialize(4, 33, 200.0f) || !CELLPARTITIONSYSTEM().ReInit(false))
        Fail("world");
    CollisionSystemImpl& collision = COLLISIONSYSTEM();
    collision.SetLibraryName("pathengine");
    collision.SetRootProvider(nullptr);
    collision.SetShapeParameters(8, 20.0f, 160.0f);
    collision.SetCallBackParameters(5, 10);
    collision.SetUpdateParameters(0.0f, cPosition{});
    if (!collision.Init(4, 33, 200))
        Fail("collision");
    // 2,000 trees anywhere but on the fence's own line.
    BuildSystemImpl& build = BUILDSYSTEM();
    platform::CrtRandom random(5);
    for (int32_t placed = 0; placed < 2000;)
    {
        const float x = 200.0f + static_cast<float>(random.Next() % 25000);
        const float y = 200.0f + static_cast<float>(random.Next() % 25000);
        if (y > kLineY - 300.0f && y < kLineY + 300.0f)
            continue;
        const uint32_t id = build.CreateObject("tree", "plants", x, y, 0.0f, 0.0f, 0, true, false);
        if (id == 0 || !build.FinishPlacement(id, false))
            Fail("tree");
        ++placed;
    }
    return folder;
}

void FencePreviewMove(benchmark::State& state)
{
    const std::filesystem::path previous = std::filesystem::current_path();
    const std::filesystem::path folder = SetUpWorld();
    BuildSystemImpl& build = BUILDSYSTEM();
    std::shared_ptr<GameObject> buildObject;
    GAMEOBJECTMANAGER().GetObjectById(
        build.CreateObject("picket", "fencetool", kStartX, kLineY, 0.0f, 0.0f, 0, true, false),
        buildObject);
    if (!buildObject)
        Fail("build object");
    GraphicSystemImpl::GroundPoint& mouse = GRAPHICSYSTEM().m_MouseGroundPoint;
    mouse = {true, kStartX, kLineY, 0.0f};
    FenceBuildController fence;
    if (!fence.Begin(buildObject) || !fence.IsActive())
        Fail("fence start");
    const float ends[2] = {kStartX + 39.0f * kPostSpacing, kStartX + 38.0f * kPostSpacing};
    int64_t posts = 0, moves = 0;
    for (auto _ : state)
    {
        mouse = {true, ends[moves % 2], kLineY, 0.0f};
        fence.Hover(buildObject);
        posts += static_cast<int64_t>(fence.GetPosts().size());
        ++moves;
    }
    if (fence.GetPosts().size() < 39)
        state.SkipWithError("the stretch was not laid");
    state.counters["posts"] =
        benchmark::Counter(static_cast<double>(posts), benchmark::Counter::kAvgIterations);
    fence.Deactivate();
    buildObject.reset();
    GAMEOBJECTMANAGER().DestroyAllObjects();
    COLLISIONSYSTEM().Release();
    std::filesystem::current_path(previous);
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}
BENCHMARK(FencePreviewMove)->Unit(benchmark::kMicrosecond);
} // namespace
