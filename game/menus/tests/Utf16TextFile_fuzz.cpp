// The credits file's decoding on any bytes: never more code units than the bytes allow, and the
// units are the little-endian pairs after the mark.
#include "game/menus/Utf16TextFile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::u16string text = DecodeUtf16Text(data, size);
    const bool marked = size >= 2 && data[0] == 0xFF && data[1] == 0xFE;
    if (text.size() != (marked ? (size - 2) / 2 : 0))
        std::abort();
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] != static_cast<char16_t>(data[2 + 2 * i] | (data[3 + 2 * i] << 8)))
            std::abort();
    return 0;
}
