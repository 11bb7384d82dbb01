// One GUI frame with every layout of data/ loaded and shown: a pointer move routed through all
// root layers (alternating between two points, so the hover widget changes and every widget
// gets leave), then the GUI's per-frame update.
#include "engine/dx9/NiDX9Library.h"
#include "engine/dx9/NiDX9Renderer.h"
#include "engine/main/NiProperty.h"
#include "game/gui/GUIImpl.h"
#include "game/gui/Layer.h"
#include "platform/d3d9/RecordingDevice.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace
{
void GuiFrameWithAllLayouts(benchmark::State& state)
{
    platform::RecordingDriver driver;
    driver.Install();
    NiProperty::CreateDefaultProperties();
    NiDX9Initialize();
    NiDX9Renderer::CreationArguments k;
    const platform::HWND window = reinterpret_cast<platform::HWND>(uintptr_t(0x100));
    k.m_uiUseFlags = NiDX9Renderer::USE_STENCIL | NiDX9Renderer::USE_FULLSCREEN;
    k.m_kDeviceWindow = window;
    k.m_kFocusWindow = window;
    k.m_uiDeviceType = NiDX9Renderer::DEVDESC_PURE;
    k.m_uiPresentationInterval = NiDX9Renderer::PRESENT_INTERVAL_ONE;
    k.m_uiSwapEffect = NiDX9Renderer::SWAPEFFECT_DISCARD;
    k.m_uiBackBufferCount = 1;
    k.m_uiWidth = 1024;
    k.m_uiHeight = 768;
    k.m_uiRefreshRate = 60;
    NiDX9RendererPtr renderer = NiDX9Renderer::Create(k);
    if (!renderer)
    {
        state.SkipWithError("no renderer");
        return;
    }
    const std::string folder = std::string(TAMBER_SOURCE_DIR) + "/data/init/menu";
    GUIImpl& gui = GUI();
    size_t layouts = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (Layer* root = gui.LoadLayer(entry.path().filename().string(), folder))
        {
            root->SetVisible(true);
            root->Update();
            ++layouts;
        }
    int16_t x = 0;
    for (auto _ : state)
    {
        x = static_cast<int16_t>(x == 512 ? 40 : 512);
        gui.SetMousePosition(x, 384);
        gui.UpdateHover(x, 384);
        gui.Update();
    }
    state.counters["layouts"] = double(layouts);
    gui.Shutdown();
    renderer = nullptr;
    NiDX9Shutdown();
    NiProperty::ReleaseDefaultProperties();
}
BENCHMARK(GuiFrameWithAllLayouts)->Unit(benchmark::kMicrosecond);
} // namespace
