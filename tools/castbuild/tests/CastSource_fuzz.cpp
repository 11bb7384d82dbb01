// Cast sources of any content: parsed or refused with a reason, never more.
#include "tools/castbuild/CastBuilder.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<castbuild::Item> items;
    std::string error;
    if (castbuild::ParseSource(text, items, error))
    {
        // Every parsed item has a path below the cast folder, a texture and a usable size; only
        // models are crossed or lengthwise (or both).
        for (const castbuild::Item& item : items)
            if (item.path.empty() || item.path[0] == '/' ||
                item.path.find("..") != std::string::npos || item.texture.empty() ||
                !(item.size > 0.0f) || !std::isfinite(item.size) ||
                ((item.crossed || item.lengthwise) && item.kind != castbuild::Item::Model))
                std::abort();
    }
    else if (error.empty())
        std::abort();
    return 0;
}
