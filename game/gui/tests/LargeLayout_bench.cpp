// Loading, showing and removing a layout of one grid row: 4,096 text buttons, or four rows of
// 4,096 pictures each.
#include "game/gui/GUIImpl.h"
#include "game/gui/Layer.h"
#include "game/gui/tests/BenchRenderer.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
namespace fs = std::filesystem;

// A UTF-16 layout file in a scratch folder.
std::string WriteLayout(const std::string& rows)
{
    const fs::path folder = fs::temp_directory_path() / "tamber_large_layout";
    fs::create_directories(folder);
    const std::string text =
        "Type|Parent|Name|Texture|PixelPosX|PixelPosY|PixelSizeX|PixelSizeY|VecNumX|VecNumY|"
        "VecPixelOffsetX|VecPixelOffsetY\r\n" + rows;
    std::ofstream out(folder / "large.txt", std::ios::binary);
    // The bytes FF FE mark the file as little-endian UTF-16, so the low byte of a character goes
    // out first and a zero byte follows. This widening is right for ASCII, which the header and
    // rows must therefore keep to.
    out.put(char(0xFF)).put(char(0xFE));
    for (char c : text)
        out.put(c).put('\0');
    return folder.string();
}

void LoadShowAndRemove(benchmark::State& state, const std::string& rows)
{
    const BenchRenderer renderer;
    if (!renderer.Ready())
    {
        state.SkipWithError("no renderer");
        return;
    }
    const std::string folder = WriteLayout(rows);
    GUIImpl& gui = GUI();
    for (auto _ : state)
    {
        Layer* root = gui.LoadLayer("large.txt", folder);
        if (!root)
        {
            state.SkipWithError("the layout did not load");
            break;
        }
        root->SetVisible(true);
        root->Update();
        gui.RemoveLayer(root);
        // RemoveLayer leaves deletion to the next GUI update, so this call keeps the teardown
        // inside the timed pass and stops removed layers from piling up between passes.
        gui.Update();
    }
    gui.Shutdown();
}

void TextButtonGrid4096(benchmark::State& state)
{
    // VecNumX and VecNumY are both 64, giving 64 * 64 = 4,096 cells. The offset of 12 by 9 pixels
    // equals the cell size, so neighbours touch without overlapping.
    LoadShowAndRemove(state, "TextButton_Vector||cell||0|0|12|9|64|64|12|9\r\n");
}
BENCHMARK(TextButtonGrid4096)->Unit(benchmark::kMillisecond);

void PictureGrids4x4096(benchmark::State& state)
{
    // The rows differ in name alone, tile0 to tile3, so the four grids cover the same area.
    std::string rows;
    for (int i = 0; i < 4; ++i)
        rows += "Picture_Vector||tile" + std::to_string(i) + "|menu\\tile.tga|0|0|12|9|64|64|12|9\r\n";
    LoadShowAndRemove(state, rows);
}
BENCHMARK(PictureGrids4x4096)->Unit(benchmark::kMillisecond);
} // namespace
