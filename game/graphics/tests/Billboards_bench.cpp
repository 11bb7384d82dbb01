// The billboards on the recording device: one frame of 20,000 object billboards spread over
// four pages (reset, draws, bounds, render), and building four sets of 16 sprites each (the
// plant-like set with four stages) into DXT3 pages written beside the cache.
// Run it alone (--benchmark_filter=BM_Billboard): it works in a folder of its own.
#include "game/graphics/CBillboardSystem.h"
#include "game/graphics/GraphicUtil.h"
#include "game/graphics/SpriteRepository.h"

#include "engine/animation/NiAnimationLibrary.h"
#include "engine/dx9/NiDX9Library.h"
#include "engine/dx9/NiDX9Renderer.h"
#include "engine/main/NiCamera.h"
#include "engine/main/NiMainLibrary.h"
#include "engine/main/NiProperty.h"
#include "engine/main/NiTexture.h"
#include "engine/system/EngineLibraryRegistry.h"
#include "platform/d3d9/RecordingDevice.h"
#include "platform/win32/MessageBox.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
// Times two costs of the billboards on a device that records draws: queueing and rendering one
// frame of quads, and packing sources into page files. Both benchmarks start the shared device
// before they create a texture. Adopting the set and registering the ids stay outside the frame
// benchmark's timed loop, while the build benchmark makes its repository and sources inside the
// loop, because building uses up the pending sources.
constexpr uint32_t kBillboards = 20000;

struct Device
{
    platform::RecordingDriver driver;
    NiDX9RendererPtr renderer;

    // Changes the working folder of the whole process, so that relative log and settings paths
    // lead into the new one. Libraries are registered before they are initialised, and the driver
    // is installed before the renderer is created.
    Device()
    {
        std::string pattern = (fs::temp_directory_path() / "tamber_billboard_bench_XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        fs::create_directories(fs::path(pattern) / "Logging");
        fs::create_directories(fs::path(pattern) / "settings");
        fs::current_path(pattern);
        platform::SetHeadless(true);
        platform::SetMessageBoxLogSink([](std::string_view) {});
        RegisterNiMainLibrary();
        RegisterNiAnimationLibrary();
        InitializeEngineLibraries();
        driver.Install();
        NiProperty::CreateDefaultProperties();
        NiDX9Initialize();
        NiDX9Renderer::CreationArguments k;
        k.m_kDeviceWindow = reinterpret_cast<platform::HWND>(uintptr_t(0x100));
        k.m_kFocusWindow = k.m_kDeviceWindow;
        k.m_uiDeviceType = NiDX9Renderer::DEVDESC_PURE;
        k.m_uiSwapEffect = NiDX9Renderer::SWAPEFFECT_DISCARD;
        k.m_uiBackBufferCount = 1;
        renderer = NiDX9Renderer::Create(k);
        if (!renderer)
            std::abort();
    }
};

// The local static is built at the first call and then shared, so the registrations are not
// repeated when both benchmarks run.
Device& TheDevice()
{
    static Device device;
    return device;
}

void BM_BillboardFrame(benchmark::State& state)
{
    TheDevice();
    SpriteRepository repository;
    auto set = std::make_unique<SpriteTextureSet>();
    set->type = 1;
    set->spriteSize = 128;
    set->stages = 4;
    set->variations = 1;
    for (int page = 0; page < 4; ++page)
        set->textures.push_back(CreateEngineTexture(512, 512, false, false));
    repository.AdoptTextureSet(std::move(set));
    // Four sprites fill a page: 4 x 128 pixels wide, four stages high. Sprite 6 goes to page 6 / 4
    // = 1, block 6 % 4 = 2, at x = 256.
    for (uint16_t i = 0; i < 16; ++i)
        repository.AddSpriteInfo({"tree" + std::to_string(i), "plant", 0, uint16_t(i / 4),
                                  uint16_t(i % 4), uint16_t(128 * (i % 4)), 0, 128, 500.0f});
    CBillboardSystem billboards(&repository);
    billboards.CreateBatches(nullptr);
    // Ids 1 to 20000 spread evenly, 1250 to a sprite and 5000 to a page; id 17 shows tree1.
    for (uint32_t id = 1; id <= kBillboards; ++id)
        billboards.AddObjectBillboard(id, "tree" + std::to_string(id % 16), "plant");
    NiPointer<NiCamera> camera = new NiCamera;
    camera->Update(0.0f, true);
    const NiPoint3 eye(0, 0, 500);
    for (auto _ : state)
    {
        billboards.ResetBatches();
        // Positions form a grid 200 wide with steps of 50: id 450 lands in column 50, row 2, at
        // (2500, 100, 0), in stage 450 % 4 = 2.
        for (uint32_t id = 1; id <= kBillboards; ++id)
            billboards.DrawObjectBillboard(
                id, NiPoint3(float(id % 200) * 50.0f, float(id / 200) * 50.0f, 0.0f), eye,
                id % 4, 1.0f, 1.0f, 1.0f, 1.0f);
        billboards.UpdateBounds(camera);
        billboards.Render(camera, -1);
    }
    state.counters["quads"] = float(kBillboards);
}
BENCHMARK(BM_BillboardFrame)->Unit(benchmark::kMillisecond);

void BM_BillboardBuildSets(benchmark::State& state)
{
    TheDevice();
    NiPointer<NiTexture> picture = CreateEngineTexture(128, 128, false, false);
    struct Shape
    {
        uint8_t stages;
        uint16_t width, height;
    };
    // A block is 128 pixels wide and 128 x stages high. The first shape fits 4 blocks on a page,
    // so 16 sources take four pages; the others fit 8 x 8 = 64 blocks and take one.
    const Shape shapes[4] = {{4, 512, 512}, {1, 1024, 1024}, {1, 1024, 1024}, {1, 1024, 1024}};
    for (auto _ : state)
    {
        SpriteRepository repository;
        for (const Shape& shape : shapes)
        {
            auto set = std::make_unique<SpriteTextureSet>();
            // Type 0 copies loaded textures, so no model is rendered. The set keeps savePages at
            // its default of true, so writing the page files is part of the measured time.
            set->type = 0;
            set->spriteSize = 128;
            set->stages = shape.stages;
            set->variations = 1;
            set->atlasWidth = shape.width;
            set->atlasHeight = shape.height;
            for (int s = 0; s < 16; ++s)
            {
                auto source = std::make_unique<SpriteSource>();
                source->name = "sprite" + std::to_string(s);
                source->pictures.resize(1);
                for (uint8_t stage = 0; stage < shape.stages; ++stage)
                {
                    auto image = std::make_unique<SpriteImage>();
                    image->texture = picture;
                    source->pictures[0].push_back(std::move(image));
                }
                set->pending.push_back(std::move(source));
            }
            const uint16_t index = repository.AdoptTextureSet(std::move(set));
            // A failed build stops the run, so no time is reported for pages that were not made.
            if (!repository.BuildTextureSet(index))
                std::abort();
        }
        benchmark::DoNotOptimize(repository.GetSprites().size());
    }
}
BENCHMARK(BM_BillboardBuildSets)->Unit(benchmark::kMillisecond);
} // namespace
