// Word wrap of a long text, and the redraw of a text object as large as the screen.
#include "engine/dx9/NiDX9Library.h"
#include "engine/dx9/NiDX9Renderer.h"
#include "engine/main/NiProperty.h"
#include "game/gui/TextBase.h"
#include "game/gui/TextObject2D.h"
#include "platform/d3d9/RecordingDevice.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
std::u16string LongText(size_t length)
{
    const std::u16string words = u"The visitors walk past the elephant house and stop at the "
                                 u"kiosk for an ice cream before the sea lion show begins. ";
    std::u16string text;
    while (text.size() < length)
        text += words;
    text.resize(length);
    return text;
}

void WrapLongText(benchmark::State& state)
{
    const std::u16string text = LongText(2000);
    for (auto _ : state)
    {
        std::u16string wrapped =
            TextBase::FormatText(text, TextBase::FormatWrap, 400, 200, 0, "DejaVu Sans", 14);
        benchmark::DoNotOptimize(wrapped);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(text.size()));
}
BENCHMARK(WrapLongText);

void RedrawFullScreenText(benchmark::State& state)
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
    {
        TextObject2D text;
        text.SetFont("DejaVu Sans", "Font");
        text.SetFontSize(16, 16);
        text.SetText(TextBase::FormatText(LongText(4000), TextBase::FormatWrap, 1000, 100, 0,
                                          "DejaVu Sans", 16));
        text.SetSize(1.0f, 1.0f); // 1024 x 768 in a 1024 x 1024 texture
        text.Update();
        for (auto _ : state)
            benchmark::DoNotOptimize(text.Redraw());
    }
    renderer = nullptr;
    NiDX9Shutdown();
    NiProperty::ReleaseDefaultProperties();
}
BENCHMARK(RedrawFullScreenText)->Unit(benchmark::kMillisecond);
} // namespace
