// Word wrap of a long text, and the redraw of a text object as large as the screen.
#include "game/gui/TextBase.h"
#include "game/gui/TextObject2D.h"
#include "game/gui/tests/BenchRenderer.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
std::u16string LongText(size_t length)
{
    const std::u16string words = u"The visitors walk past the elephant house and stop at the "
                                 u"kiosk for an ice cream before the sea lion show begins. ";
    std::u16string text;
    // Whole sentences are added until the length is reached, then the surplus is cut, so the
    // result has exactly the asked length and may end inside a word.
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
    // Items are characters, so the reported rate is characters per second.
    state.SetItemsProcessed(state.iterations() * int64_t(text.size()));
}
BENCHMARK(WrapLongText);

void RedrawFullScreenText(benchmark::State& state)
{
    const BenchRenderer renderer;
    if (!renderer.Ready())
    {
        // SkipWithError does not leave the function, hence the return.
        state.SkipWithError("no renderer");
        return;
    }
    {
        TextObject2D text;
        text.SetFont("DejaVu Sans", "Font");
        text.SetFontSize(16, 16);
        // Wrapped once, outside the timed loop, to a width below the 1024 pixels of the screen.
        text.SetText(TextBase::FormatText(LongText(4000), TextBase::FormatWrap, 1000, 100, 0,
                                          "DejaVu Sans", 16));
        text.SetSize(1.0f, 1.0f); // 1024 x 768 in a 1024 x 1024 texture
        text.Update();
        // Redraw is called directly because Update would find nothing changed and draw nothing.
        for (auto _ : state)
            benchmark::DoNotOptimize(text.Redraw());
    }
}
BENCHMARK(RedrawFullScreenText)->Unit(benchmark::kMillisecond);
} // namespace
