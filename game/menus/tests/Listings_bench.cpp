// One refresh of the listings screen's visitor list with 2,000 visitors, under each sort mode
// (the resource sorts 3 and 4 leave the collected order): collecting with the condition
// labels, sorting, fitting the scroll bar and filling the twelve lines of the real layout.
#include "game/data/FileNameIndex.h"
#include "game/data/LogFiles.h"
#include "game/gui/GUIImpl.h"
#include "game/gui/LanguageImpl.h"
#include "game/gui/tests/BenchRenderer.h"
#include "game/menus/GUIListingsImpl.h"
#include "game/shell/ShellHelpers.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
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
    platform::SetHeadless(true);
    platform::SetMessageBoxLogSink([](std::string_view) {});
    LOGFILES().SetVerbose(false);
    const BenchRenderer renderer;
    if (!renderer.Ready())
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
}
BENCHMARK(RefreshVisitors)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);
} // namespace
