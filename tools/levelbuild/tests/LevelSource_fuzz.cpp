// Level sources of any content: parsed or refused with a reason, never more.
#include "tools/levelbuild/LevelSource.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    levelbuild::LevelSource source;
    std::string error;
    if (levelbuild::ParseSource(text, source, error))
    {
        // A parsed source describes a map the world can hold and areas inside it.
        const int32_t n = source.CellsPerSide();
        if (source.tiles < 1 || n < 2 || n > 257 || !(source.cellSize > 0.0f) || !error.empty())
            std::abort();
        for (const auto* areas : {&source.heights, &source.surfaces, &source.waters})
            for (const levelbuild::Area& a : *areas)
                if (a.x0 < 0 || a.y0 < 0 || a.x1 >= n || a.y1 >= n || a.x0 > a.x1 || a.y0 > a.y1)
                    std::abort();
        // Water lies inside the map's outer ring of cells, at a finite level.
        for (const levelbuild::Area& a : source.waters)
            if (a.x0 < 1 || a.y0 < 1 || a.x1 > n - 2 || a.y1 > n - 2 || a.x0 > a.x1 ||
                a.y0 > a.y1 || !std::isfinite(a.height))
                std::abort();
    }
    else if (error.empty())
        std::abort();
    return 0;
}
