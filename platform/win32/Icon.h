#pragma once
// Icon files (".ico") for the window: the directory of images and the bitmap images in it,
// 24 or 32 bits per pixel with their transparency mask. A damaged file is refused with a
// reason; nothing is read outside the file.
#include "platform/win32/WindowMessages.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform
{
using HICON = void*;

// One picture: rows from the top, 4 bytes per pixel (blue, green, red, alpha).
struct IconImage
{
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> bgra;
};

// The first image of the directory that is a 24- or 32-bit bitmap (other kinds are skipped).
// False, with the reason in `error` when given, for a damaged file or one without such an image.
bool DecodeIconFile(const std::vector<uint8_t>& bytes, IconImage& image,
                    std::string* error = nullptr);

// LoadImageW for an icon file at its natural size: null when the file does not open or has no
// usable image. DestroyIcon releases it.
HICON LoadIconFile(std::string_view path);
void DestroyIcon(HICON icon);
// The window's icon (the class icon of the main window); false without window or icon.
bool SetWindowIcon(HWND window, HICON icon);
} // namespace platform
