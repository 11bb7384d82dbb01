// One refresh of the listings screen's visitor list with 2,000 visitors, under each sort mode
// (the resource sorts 3 and 4 leave the collected order): collecting with the condition
// labels, sorting, fitting the scroll bar and filling the twelve lines of the real layout.
#include "engine/dx9/NiDX9Library.h"
#include "engine/dx9/NiDX9Renderer.h"
#include "engine/main/NiProperty.h"
#include "game/data/FileNameIndex.h"
#include "game/data/LogFiles.h"
#include "game/gui/GUIImpl.h"
#include "game/gui/LanguageImpl.h"
#include "game/menus/GUIListingsImpl.h"
#include "game/shell/ShellHelpers.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "platform/d3d9/RecordingDevice.h"
#include "platform/win32/MessageBox.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace
{
namespace fs = std::filesystem;

// The index's folders are relative to the program's folder: a path that climbs to the root
// first.
std::string ClimbingPath(const fs::path& absolute)
{
    std::string path;
    for (const auto& part : fs::path(shell::ExecutableFolder()))
        if (part != fs::path(shell::ExecutableFolder()).root_path())
            path += "..\\";
    return path + absolute.relative_path().string();
}

void RefreshVisitors(benchmark::State& state)
{
    platform::RecordingDriver driver;
    driver.Install();
    platform::SetHeadless(true);
    platform::SetMessageBoxLogSink([](std::string_view) {});
    LOGFILES().SetVerbose(false);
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
    const fs::path data = fs::path(TAMBER_SOURCE_DIR) / "data";
    MenuFileIndex().AddDirectory(ClimbingPath(data / "init" / "menu"));
    MenuFileIndex().Rebuild();
    LANGUAGE().Load("en", (data / "text").string());
    GUIListingsImpl& listings = GUILISTINGS();
    if (!listings.Init())
    {
        state.SkipWithError("the listings did not build");
        return;
    }
    for (uint32_t id = 1; id <= 2000; ++id)
    {
        auto visitor = std::make_shared<GameObject>("visitor", "visitor", false);
        visitor->SetId(id);
        visitor->AddBoolVariable("visitor", true);
        visitor->AddWStringVariable("objectname", u"Visitor " + GUIScreen::Decimal(id * 7919 % 2000));
        visitor->AddFloatVariable("satisfaction", float(id * 37 % 101) / 100.0f);
        visitor->AddInt64Variable("maintenancetotal", int64_t(id * 13 % 97));
        visitor->AddInt64Variable("incometotal", int64_t(id * 29 % 89));
        GAMEOBJECTMANAGER().AddObject(visitor);
    }
    listings.SetListKind(GUIListingsImpl::kVisitors);
    listings.Show();
    // Choosing the current mode again turns the direction: every mode is measured ascending.
    listings.SortPressed(static_cast<uint8_t>(state.range(0)));
    GUIListingsImpl::SortDescending() = false;
    for (auto _ : state)
        listings.Refresh();
    state.counters["entries"] = double(listings.GetEntries().size());
    listings.Close();
    GAMEOBJECTMANAGER().DestroyAllObjects();
    LANGUAGE().Clear();
    GUI().Shutdown();
    renderer = nullptr;
    NiDX9Shutdown();
    NiProperty::ReleaseDefaultProperties();
}
BENCHMARK(RefreshVisitors)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);
} // namespace
