// The plants: one plant-system update with a tree and 300 instances of it in the list, in
// software and in hardware wind; one frame of each grass method over a 129 x 129-cell world
// (cells of 100 units): alpha-tested nodes at full density (20 blades per cell), swaying, the
// camera moving; alpha-blended grass at the largest density its one shape holds (7).
#include "engine/app/NiApplication.h"
#include "engine/dx9/NiDX9Library.h"
#include "engine/dx9/NiDX9Renderer.h"
#include "engine/main/NiCamera.h"
#include "engine/main/NiMainLibrary.h"
#include "engine/main/NiProperty.h"
#include "engine/system/EngineLibraryRegistry.h"
#include "game/ai/AnimCodes.h"
#include "game/ai/NeedCodes.h"
#include "game/data/ObjectDefinitionStore.h"
#include "game/environment/CGrass.h"
#include "game/environment/CSpeedTreeWrapper.h"
#include "game/environment/PlantSystemImpl.h"
#include "game/graphics/GraphicDataImpl.h"
#include "game/graphics/tests/GroundCastFolder.h"
#include "game/shell/ShellHelpers.h"
#include "game/world/GroundGrid.h"
#include "game/world/World.h"
#include "platform/d3d9/RecordingDevice.h"
#include "platform/speedtree/tests/TreeTestSupport.h"
#include "platform/win32/MessageBox.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// The scratch folder, set once by SetUp, which also makes it the working folder. Relative paths
// such as trees/small.spt therefore resolve inside it.
fs::path g_work;

// Replaces the file's whole content. The parent folders are made first because an output stream
// does not create them, and binary mode keeps the bitmap's bytes unchanged.
void Write(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A 256 x 128 24-bit bitmap.
std::string Atlas()
{
    // 54 bytes of headers and 256 * 3 * 128 = 98304 bytes of pixels make 98358. A row of 768 bytes
    // is already a multiple of four, as the format requires, so no padding is added.
    const uint32_t width = 256, height = 128, size = 54 + width * 3 * height;
    std::string bytes(size, '\0');
    // Writes the lowest count bytes of a value with the low byte first, the byte order of bitmap
    // headers: 256 in four bytes becomes 00 01 00 00.
    auto put = [&bytes](size_t at, uint32_t value, int count)
    {
        for (int k = 0; k < count; ++k)
            bytes[at + size_t(k)] = static_cast<char>((value >> (8 * k)) & 0xFF);
    };
    bytes[0] = 'B', bytes[1] = 'M';
    // The file size, the offset of the pixels, the size of the info header, then width and height.
    // The next line sets one plane and 24 bits per pixel; all other bytes stay zero, which means
    // no compression and black pixels.
    put(2, size, 4), put(10, 54, 4), put(14, 40, 4), put(18, width, 4), put(22, height, 4);
    put(26, 1, 2), put(28, 24, 2);
    return bytes;
}

// Prepares the process once: the static's initialiser runs on the first call and later calls
// return at once. The work folder comes first because everything after it reads or writes there; a
// failed step that is checked aborts, since no benchmark could run without it.
void SetUp()
{
    static const bool ready = []
    {
        std::string pattern = (fs::temp_directory_path() / "tamber_plants_bench_XXXXXX").string();
        // mkdtemp replaces the six X characters inside the string itself, so the pattern holds the
        // real folder name afterwards. The X characters must stay at its end.
        if (!::mkdtemp(pattern.data()))
            std::abort();
        g_work = pattern;
        fs::create_directories(g_work / "Logging");
        fs::current_path(g_work);
        platform::SetHeadless(true);
        platform::SetMessageBoxLogSink([](std::string_view) {});
        // Media below the working folder, as the game reads them.
        NiApplication::SetMediaRoot("");
        RegisterNiMainLibrary();
        InitializeEngineLibraries();
        shell::RegisterVariantNames();
        AnimCodes::_Initialize();
        NeedCodes::SetUpTables();
        const fs::path base = g_work / "store";
        fs::create_directories(base / "init");
        fs::copy(fs::path(TAMBER_SOURCE_DIR) / "game/world/tests/fixtures/init", base / "init",
                 fs::copy_options::recursive);
        // Appended, not written anew, so that the types copied from the fixtures stay. The added
        // names are the keys used by the two grass setting files.
        std::ofstream(base / "init" / "datatypes.ini", std::ios::app)
            << "\ndensity = uchar\nrepeats = long\nheight = long\nvariation = float\n"
               "fardistance = float\nhidedistance = float\ntexturesize = long\n"
               "numcellspergrassnodeside = long\ndecalindex = uchar\n";
        Write(base / "init" / "ground" / "grass.ini", "decalindex=0\n");
        // The plant system does not start without this file; a section without any values is
        // enough.
        Write(g_work / "Init" / "SpeedWind.ini", "[General]\n");
        Write(g_work / "trees" / "small.spt", treetest::kSmallTree);
        Write(g_work / "cast" / "environment" / "decals.bmp", Atlas());
        DATA() = ObjectDefinitionStore(base.string());
        DATA().AddObjectDirectory("init");
        DATA().AddDataTypeDirectory("init");
        DATA().Init();
        gametest::UseGroundCastFolder(g_work);
        GRAPHICDATA().Initialize();
        // Neighbouring tiles share their border vertices, so 8 tiles of 17 give 8 * 16 + 1 = 129
        // per side. The benchmarks' camera path assumes this size.
        if (!WORLD().Initialize(8, 17, 100.0f) || WORLD().GetNumCellsPerSide() != 129)
            std::abort();
        // The plant system starts only once a renderer exists: one on the recording device.
        static platform::RecordingDriver driver;
        // The driver is static because the renderer, also static, goes on using it after this
        // function. Being constructed first, it is destroyed last.
        driver.Install();
        NiProperty::CreateDefaultProperties();
        NiDX9Initialize();
        NiDX9Renderer::CreationArguments k;
        k.m_uiUseFlags = NiDX9Renderer::USE_STENCIL;
        // Not a real window: the recording driver stands in for the device, and the renderer is
        // only given a handle that is not null.
        k.m_kDeviceWindow = reinterpret_cast<platform::HWND>(uintptr_t(0x100));
        k.m_kFocusWindow = k.m_kDeviceWindow;
        k.m_uiDeviceType = NiDX9Renderer::DEVDESC_PURE;
        k.m_uiPresentationInterval = NiDX9Renderer::PRESENT_INTERVAL_ONE;
        k.m_uiSwapEffect = NiDX9Renderer::SWAPEFFECT_DISCARD;
        k.m_uiBackBufferCount = 1;
        static NiDX9RendererPtr renderer = NiDX9Renderer::Create(k);
        if (!renderer)
            std::abort();
        return true;
    }();
    (void)ready;
}

// Needs SetUp to have run, for the folder and the data types, and must come before a grass is
// built. The two store directories have to be added before Init reads them.
void UseGrassSettings(int density)
{
    Write(g_work / "store" / "init" / "environment" / "decals.ini",
          "density=" + std::to_string(density) +
              "\nrepeats=2\nheight=90\nvariation=45\nfardistance=2200\nhidedistance=3000\n"
              "texturesize=64\nnumcellspergrassnodeside=8\n");
    // A new store: one that has read the item keeps its values.
    DATA() = ObjectDefinitionStore((g_work / "store").string());
    DATA().AddObjectDirectory("init");
    DATA().AddDataTypeDirectory("init");
    DATA().Init();
}

// Times Update alone: loading, placing and listing the trees happen before the loop. Grass is
// switched off in Initialize so that it takes no part in the figures.
void PlantUpdate(benchmark::State& state, ETreeWindMode mode)
{
    SetUp();
    treetest::ResetLibrary();
    // Declared before the trees, so it is destroyed after them; its list holds plain pointers and
    // does not keep the trees alive.
    PlantSystemImpl plants;
    if (!plants.Initialize(mode == TreeWindHardware ? "hw" : "sw", false, false, false))
        std::abort();
    auto base = std::make_unique<CSpeedTreeWrapper>();
    if (!base->LoadTree("trees/small.spt") || !base->Setup(1, -1.0f, -1.0f))
        std::abort();
    std::vector<std::unique_ptr<CSpeedTreeWrapper>> instances;
    // The instances stand in 20 columns and 15 rows, 300 units apart: number 45 is in column 5 and
    // row 2, at (1500, 600). With the base tree added below, the list holds 301.
    for (int i = 0; i < 300; ++i)
    {
        instances.push_back(base->MakeInstance());
        instances.back()->SetPosition(float(i % 20) * 300.0f, float(i / 20) * 300.0f, 0.0f);
        plants.AddTree(instances.back().get());
    }
    plants.AddTree(base.get());
    plants.SetWindStrength(0.6f);
    const float camera[3] = {3000.0f, 2000.0f, 200.0f};
    const float direction[3] = {0.0f, 1.0f, 0.0f};
    // Set directly in the library, as no camera object is given to the system. The point lies near
    // the middle of the tree grid, so the trees are at many different distances.
    CSpeedTreeRT::SetCamera(camera, direction);
    float time = 0.0f;
    for (auto _ : state)
    {
        // The time moves on in every pass, so each one is a new frame of wind.
        time += 0.02f;
        plants.Update(time);
    }
    state.counters["trees"] = static_cast<double>(plants.GetTreeCount());
    // Taken off the list while the instances still exist, before their owners are destroyed.
    for (auto& instance : instances)
        plants.RemoveTree(instance.get());
    // Initialize changed this global, so it is put back for the benchmarks that follow.
    g_TreeWindMode = TreeWindSoftware;
}

void BM_PlantUpdateSoftwareWind(benchmark::State& state)
{
    PlantUpdate(state, TreeWindSoftware);
}
BENCHMARK(BM_PlantUpdateSoftwareWind)->Unit(benchmark::kMicrosecond);

void BM_PlantUpdateHardwareWind(benchmark::State& state)
{
    PlantUpdate(state, TreeWindHardware);
}
BENCHMARK(BM_PlantUpdateHardwareWind)->Unit(benchmark::kMicrosecond);

// Times one Update per camera step; building the grass is not measured. The settings must be
// written before Build, and the density must fit the grass type: for the alpha-blended one it is
// limited to 7.
template <class Grass> void GrassFrame(benchmark::State& state, int density)
{
    SetUp();
    UseGrassSettings(density);
    Grass grass;
    if (!grass.Build())
    {
        // SkipWithError only marks the run as failed, so the return is needed to leave the
        // function.
        state.SkipWithError("grass build failed");
        return;
    }
    NiPointer<NiCamera> camera = new NiCamera;
    Matrix33 look;
    look.MakeRotation(-0.4f, 0.0f, 1.0f, 0.0f); // along +x, tipped down
    camera->SetRotate(look);
    float x = 2000.0f;
    for (auto _ : state)
    {
        // The camera moves 5 units a frame from 2000 to 9005 and then starts again, which keeps it
        // inside the world however many passes are run. Its y of 6400 is about the middle of the
        // 12900 units.
        x = x > 9000.0f ? 2000.0f : x + 5.0f;
        camera->SetTranslate(NiPoint3(x, 6400.0f, 600.0f));
        // The new position reaches the camera's world transform only through this call, so it has
        // to come before the grass update.
        camera->Update(0.0f);
        benchmark::DoNotOptimize(grass.Update(camera));
    }
    state.counters["density"] = density;
}

void BM_AlphaTestGrassFrame(benchmark::State& state)
{
    GrassFrame<CAlphaTestGrass>(state, 20);
}
BENCHMARK(BM_AlphaTestGrassFrame)->Unit(benchmark::kMicrosecond);

void BM_AlphaBlendGrassFrame(benchmark::State& state)
{
    GrassFrame<CAlphaBlendGrass>(state, 7);
}
BENCHMARK(BM_AlphaBlendGrassFrame)->Unit(benchmark::kMicrosecond);
} // namespace
