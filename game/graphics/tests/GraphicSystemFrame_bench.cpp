// The graphic system's frame over 5,000 graphic objects on the recording device: one tick update
// (visibility, variable copies, the far-first order) and one Render (draw list, batches,
// buckets, the object passes). The objects stand on a 100 x 50 grid in front of the camera,
// every fourth beyond its hide distance.
#include "game/graphics/GraphicDataImpl.h"
#include "game/graphics/GraphicObject.h"
#include "game/graphics/GraphicSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"

#include "engine/animation/NiAnimationLibrary.h"
#include "engine/app/NiApplication.h"
#include "engine/dx9/NiDX9Library.h"
#include "engine/dx9/NiDX9Renderer.h"
#include "engine/main/NiCamera.h"
#include "engine/main/NiMainLibrary.h"
#include "engine/main/NiMaterialProperty.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiPoint2.h"
#include "engine/main/NiProperty.h"
#include "engine/main/NiTriShape.h"
#include "engine/main/NiTriShapeData.h"
#include "engine/main/NifStream.h"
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
constexpr uint32_t kObjects = 5000;

// One small scene file in "cast/props", the resource table over it, a renderer on the recording
// device, a camera and 5,000 filed and registered objects; built once.
struct Scene
{
    // Declared before the renderer and so destroyed after it.
    platform::RecordingDriver driver;
    NiDX9RendererPtr renderer;
    NiPointer<NiCamera> camera;

    Scene()
    {
        // The call below replaces the six X in place, so the pattern must be a writable string;
        // afterwards it holds the name of the new folder.
        std::string pattern = (fs::temp_directory_path() / "tamber_frame_bench_XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        fs::create_directories(fs::path(pattern) / "Logging");
        fs::create_directories(fs::path(pattern) / "cast" / "props");
        // From here on relative paths such as "cast/props/crate.nif" lead into the temporary
        // folder.
        fs::current_path(pattern);
        platform::SetHeadless(true);
        platform::SetMessageBoxLogSink([](std::string_view) {});
        RegisterNiMainLibrary();
        RegisterNiAnimationLibrary();
        InitializeEngineLibraries();
        NiApplication::SetMediaRoot("");

        // Has to come before the renderer is created, so that the device is made on the recording
        // driver and not on real hardware.
        driver.Install();
        NiProperty::CreateDefaultProperties();
        NiDX9Initialize();
        NiDX9Renderer::CreationArguments k;
        k.m_uiUseFlags = NiDX9Renderer::USE_STENCIL;
        // A made-up handle that merely has to be non-zero; no window is opened for it.
        k.m_kDeviceWindow = reinterpret_cast<platform::HWND>(uintptr_t(0x100));
        k.m_kFocusWindow = k.m_kDeviceWindow;
        k.m_uiDeviceType = NiDX9Renderer::DEVDESC_PURE;
        k.m_uiPresentationInterval = NiDX9Renderer::PRESENT_INTERVAL_ONE;
        k.m_uiSwapEffect = NiDX9Renderer::SWAPEFFECT_DISCARD;
        k.m_uiBackBufferCount = 1;
        renderer = NiDX9Renderer::Create(k);
        if (!renderer)
            std::abort();

        // The geometry data takes these arrays over and frees them itself, so they must come from
        // new[] and are not deleted here.
        auto* points = new NiPoint3[3]{NiPoint3(0, 0, 0), NiPoint3(1, 0, 0), NiPoint3(0, 1, 0)};
        auto* uv = new NiPoint2[3]{NiPoint2(0, 0), NiPoint2(1, 0), NiPoint2(0, 1)};
        auto* triangles = new uint16_t[3]{0, 1, 2};
        NiPointer<NiTriShape> shape =
            new NiTriShape(new NiTriShapeData(3, points, nullptr, nullptr, uv, 1, 0, 1, triangles));
        shape->AddProperty(new NiMaterialProperty);
        NiPointer<NiNode> root = new NiNode;
        root->AttachChild(shape);
        NifStream stream;
        stream.InsertObject(root);
        if (!stream.SaveFile("cast/props/crate.nif"))
            std::abort();
        // The scene file is already on disk at this point; the table is built from the folder's
        // contents.
        GRAPHICDATA().AddRootFolder("cast");
        GRAPHICDATA().Initialize();

        camera = new NiCamera;
        camera->AssignFrustum(ViewFrustum{-1.0f, 1.0f, 1.0f, -1.0f, 1.0f, 100000.0f, false});
        camera->SetRenderer(renderer);
        camera->Update(0.0f, true);

        GraphicSystemImpl& graphics = GRAPHICSYSTEM();
        for (uint32_t id = 1; id <= kObjects; ++id)
        {
            auto object = std::make_shared<GameObject>("crate", "props", false);
            object->SetId(id);
            object->AddBoolVariable("graphic", true);
            // Ids run from 1 to 5000. Id 1 stands at (120, -500), id 100 starts the next row at
            // (100, -480), and id 5000 stands at (100, 500). No object is closer than 100 units to
            // the camera at the origin.
            const float x = 100.0f + 20.0f * float(id % 100);
            const float y = 20.0f * float(id / 100) - 500.0f;
            *object->FindVec3VariableByName("translation") = NiPoint3{x, y, 0.0f};
            *object->FindVec3VariableByName("dimension") = NiPoint3{1.0f, 1.0f, 1.0f};
            // With at least 100 units to the camera, a hide distance of 50 hides every fourth
            // object, 1,250 in all. The others can still drop out at the sides of the view.
            object->AddFloatVariable("hidedistance", id % 4 == 0 ? 50.0f : 5000.0f);
            object->AddFloatVariable("fardistance", 10000.0f);
            object->AddFloatVariable("shadowculldistance", 500.0f);
            // Reads the distance variables added just above, so it must follow them.
            object->ReadDistanceSettings();
            GAMEOBJECTMANAGER().AddObject(object);
            graphics.AddObject(object);
        }
        // Fills the visible list once. The render benchmark does not update the frame itself and
        // would otherwise have nothing to draw.
        graphics.UpdateFrame(camera, 0.0f);
        folder = pattern;
    }
    // Takes things down in the reverse order of use: the objects before the resources they show,
    // the camera before the renderer it refers to, and the renderer before the library is shut
    // down.
    ~Scene()
    {
        GRAPHICSYSTEM().RemoveAllObjects();
        GAMEOBJECTMANAGER().Reset();
        GRAPHICDATA().ClearAll();
        camera = nullptr;
        renderer = nullptr;
        NiDX9Shutdown();
        NiProperty::ReleaseDefaultProperties();
        std::error_code ec;
        // The process leaves the folder before it is deleted. Both calls report through the error
        // code, as an exception must not leave a destructor.
        fs::current_path(fs::temp_directory_path(), ec);
        fs::remove_all(folder, ec);
    }
    std::string folder;
};

// Each benchmark builds and tears down its scene within its run: engine pools made while drawing
// are static and would be gone before a static scene at exit.
void BM_TickUpdate(benchmark::State& state)
{
    Scene scene;
    GraphicSystemImpl& graphics = GRAPHICSYSTEM();
    float time = 0.0f;
    for (auto _ : state)
    {
        graphics.UpdateFrame(scene.camera, time);
        // Steps of 0.04 seconds stand for 25 ticks a second, so time-dependent work sees a moving
        // clock.
        time += 0.04f;
    }
    // Reported next to the timing, so that a change in the number of visible objects is not
    // mistaken for a change in speed.
    state.counters["visible"] = double(graphics.GetVisibleList().size());
}
BENCHMARK(BM_TickUpdate)->Unit(benchmark::kMillisecond);

void BM_Render(benchmark::State& state)
{
    Scene scene;
    GraphicSystemImpl& graphics = GRAPHICSYSTEM();
    // Opened and closed outside the loop, so the timing covers Render alone; all iterations draw
    // into the same device frame.
    scene.renderer->BeginFrame();
    for (auto _ : state)
        graphics.Render(scene.camera, false);
    scene.renderer->EndFrame();
    state.counters["visible"] = double(graphics.GetVisibleList().size());
}
BENCHMARK(BM_Render)->Unit(benchmark::kMillisecond);
} // namespace
