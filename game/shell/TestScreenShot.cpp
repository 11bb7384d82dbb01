#include "game/shell/TestScreenShot.h"

#include "engine/main/NiPixelData.h"
#include "engine/main/NiRenderer.h"

#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

bool WriteTestScreenShot(NiRenderer* renderer)
{
    static bool written = false;
    static long frames = 0;
    const char* path = std::getenv("TAMBER_TEST_SCREENSHOT");
    if (written || !path || !*path || !renderer)
        return false;
    const char* wanted = std::getenv("TAMBER_TEST_SCREENSHOT_FRAME");
    if (++frames < (wanted ? std::max(1L, std::strtol(wanted, nullptr, 10)) : 1L))
        return false;
    written = true;
    NiPixelDataPtr shot = renderer->TakeScreenShot(nullptr);
    // The back buffer's 32-bit pixels are blue, green, red, unused in memory.
    if (!shot || shot->GetPixelStride() != 4 || !shot->GetPixels(0))
        return false;
    const uint32_t width = shot->GetWidth(0), height = shot->GetHeight(0);
    const uint8_t* from = shot->GetPixels(0);
    std::vector<uint8_t> rgb(size_t(width) * height * 3);
    for (size_t i = 0; i < size_t(width) * height; ++i)
    {
        rgb[i * 3] = from[i * 4 + 2];
        rgb[i * 3 + 1] = from[i * 4 + 1];
        rgb[i * 3 + 2] = from[i * 4];
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGB;
    return png_image_write_to_file(&image, path, 0, rgb.data(), 0, nullptr) != 0;
}
