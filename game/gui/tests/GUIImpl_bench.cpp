// One GUI frame with every layout of data/ loaded and shown: a pointer move routed through all
// root layers (alternating between two points, so the hover widget changes and every widget
// gets leave), then the GUI's per-frame update.
#include "game/gui/GUIImpl.h"
#include "game/gui/Layer.h"
#include "game/gui/tests/BenchRenderer.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace
{
void GuiFrameWithAllLayouts(benchmark::State& state)
{
    const BenchRenderer renderer;
    if (!renderer.Ready())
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
}
BENCHMARK(GuiFrameWithAllLayouts)->Unit(benchmark::kMicrosecond);
} // namespace
