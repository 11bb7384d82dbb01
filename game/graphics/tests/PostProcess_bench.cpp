// One bloom chain at 1280 x 720 on the headless OpenGL device: the back-buffer copy, the bright
// pass, the four blur passes on the 128 x 128 targets and the full-screen glow, with the game's
// own shaders compiled from data/shader. Each iteration waits for the device by reading one
// pixel back, so the figure is the chain's real cost, not its submission.
#include "game/data/ObjectDefinitionStore.h"
#include "game/graphics/CShaderSystemImpl.h"
#include "game/graphics/GraphicSystemImpl.h"
#include "game/graphics/PostProcess.h"
#include "game/graphics/ShaderHelper.h"

#include "engine/animation/NiAnimationLibrary.h"
#include "engine/app/NiApplication.h"
#include "engine/dx9/NiDX9Library.h"
#include "engine/dx9/NiDX9Renderer.h"
#include "engine/main/NiCamera.h"
#include "engine/main/NiMainLibrary.h"
#include "engine/main/NiPixelData.h"
#include "engine/main/NiProperty.h"
#include "engine/main/ShaderFactory.h"
#include "engine/system/EngineLibraryRegistry.h"
#include "engine/system/EngineMessageBox.h"
#include "platform/d3d9/OpenGLDevice.h"
#include "platform/win32/MessageBox.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
// Answers at once with 0, so that an engine message cannot hold up an unattended run.
int SilentBox(const char*, const char*, uint32_t)
{
    return 0;
}

// Everything the bloom chain needs, from a private work folder to the renderer and its shaders,
// built by the constructor and undone by the destructor. The driver is declared first and so
// destroyed last, after the members that draw through it. Failed setup checks abort, so no figure
// comes from a half-built chain.
struct Chain
{
    platform::OpenGLDriver driver{platform::OpenGLPresentation::Headless};
    NiDX9RendererPtr renderer;
    NiPointer<NiCamera> camera;
    GraphicSystemImpl graphics;
    std::string folder;

    Chain()
    {
        // mkdtemp replaces the X's in place, which is why it gets the string's own writable data
        // and the folder's name is read back from it.
        std::string pattern = (fs::temp_directory_path() / "tamber_bloom_bench_XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        folder = pattern;
        fs::create_directories(fs::path(folder) / "Logging");
        fs::create_directories(fs::path(folder) / "shader");
        fs::create_directories(fs::path(folder) / "init");
        // From here on the relative paths resolve inside the work folder, so the copies below
        // depend on this step.
        fs::current_path(folder);
        for (const auto& entry : fs::directory_iterator(TAMBER_SOURCE_DIR "/data/shader"))
            fs::copy_file(entry.path(), fs::path("shader") / entry.path().filename());
        fs::copy_file(TAMBER_SOURCE_DIR "/data/init/postprocess.ini", "init/postprocess.ini");
        // Gives the five settings their float type; the file has to be there before DATA().Init()
        // reads the folder.
        std::ofstream("init/datatypes.ini", std::ios::binary)
            << "contrast=float\r\nbrightness=float\r\nluminance=float\r\nthreshold=float\r\n"
               "coloroffset=float\r\n";
        DATA() = ObjectDefinitionStore(folder);
        DATA().AddObjectDirectory("init");
        DATA().AddDataTypeDirectory("init");
        if (!DATA().Init())
            std::abort();

        platform::SetHeadless(true);
        platform::SetMessageBoxLogSink([](std::string_view) {});
        EngineMessageBox = &SilentBox;
        RegisterNiMainLibrary();
        RegisterNiAnimationLibrary();
        InitializeEngineLibraries();
        NiApplication::SetMediaRoot("");

        // The driver has to be in place before the renderer is created, since the renderer takes
        // its device from it.
        driver.Install();
        NiProperty::CreateDefaultProperties();
        NiDX9Initialize();
        NiDX9Renderer::CreationArguments k;
        // A made-up handle that is merely not null: no window is opened, as the driver presents
        // headless.
        k.m_kDeviceWindow = reinterpret_cast<platform::HWND>(uintptr_t(0x100));
        k.m_kFocusWindow = k.m_kDeviceWindow;
        k.m_uiDeviceType = NiDX9Renderer::DEVDESC_PURE;
        k.m_uiSwapEffect = NiDX9Renderer::SWAPEFFECT_DISCARD;
        k.m_uiBackBufferCount = 1;
        k.m_uiWidth = 1280;
        k.m_uiHeight = 720;
        k.m_uiPresentationInterval = NiDX9Renderer::PRESENT_INTERVAL_IMMEDIATE;
        renderer = NiDX9Renderer::Create(k);
        if (!renderer)
            std::abort();
        ShaderHelper helper;
        // The checks run from left to right and stop at the first failure: the shaders are set up
        // and the bloom shader found before the post-process is created.
        if (!helper.Initialize("") || !SHADERSYSTEM().Initialize() ||
            !SHADERSYSTEM().GetShader(SHADER_BLOOM) || !graphics.CreatePostProcess())
            std::abort();
        camera = new NiCamera;
        camera->SetRenderer(renderer);
    }
    // Takes things down in reverse: the post-process, camera and shaders go while the renderer
    // still exists, and the engine's shutdown follows the renderer's release.
    ~Chain()
    {
        graphics.DeletePostProcess();
        camera = nullptr;
        SHADERSYSTEM().ReleaseShaders();
        ShaderFactory::RemoveAllShaders();
        ShaderFactory::RemoveAllLibraries();
        renderer = nullptr;
        NiDX9Shutdown();
        NiProperty::ReleaseDefaultProperties();
        std::error_code ec;
        // Leaves the work folder before deleting it. The error codes keep a failed clean-up from
        // throwing out of the destructor.
        fs::current_path(fs::temp_directory_path(), ec);
        fs::remove_all(folder, ec);
    }
};

void BM_BloomChain1280x720(benchmark::State& state)
{
    // Built and torn down within the run: engine pools made while drawing are static and
    // would be gone before a static chain at exit.
    SHADERSYSTEM();
    DATA();
    // The library may call this function several times to settle the iteration count, so each call
    // gets a fresh folder and renderer. Set-up and teardown lie outside the loop and are not
    // timed.
    Chain chain;
    NiDX9Renderer* renderer = chain.renderer;
    const NiRect<uint32_t> pixel(0, 1, 0, 1);
    for (auto _ : state)
    {
        // The glow is drawn into the back buffer that the next iteration copies, so each one
        // starts from the same grey; without the clear, glow would build up from one iteration to
        // the next. The clear's own cost is part of the figure.
        renderer->SetBackgroundColor(NiColor(0.1f, 0.1f, 0.1f));
        renderer->ClearBuffer(nullptr, NiRenderer::CLEAR_BACKBUFFER | NiRenderer::CLEAR_ZBUFFER);
        chain.graphics.ApplyPostProcess(chain.camera);
        NiPixelDataPtr shot = renderer->TakeScreenShot(&pixel);
        benchmark::DoNotOptimize(shot);
    }
}
BENCHMARK(BM_BloomChain1280x720)->Unit(benchmark::kMillisecond);
} // namespace
