// libFuzzer target: the animated-cursor (".ani") decoder over any bytes.
#include "platform/win32/Cursor.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    platform::IconImage image;
    uint32_t hotSpotX = 0, hotSpotY = 0;
    std::string error;
    // An accepted file must give a hot spot inside the image and exactly four bytes per pixel. The
    // size_t cast keeps the product from wrapping at 32 bits.
    if (platform::DecodeAnimatedCursorFile(data, size, image, hotSpotX, hotSpotY, &error) &&
        (hotSpotX >= image.width || hotSpotY >= image.height ||
         image.bgra.size() != size_t(image.width) * image.height * 4))
        __builtin_trap();
    return 0;
}
