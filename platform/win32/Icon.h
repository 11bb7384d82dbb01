#pragma once
// Icon files (".ico") for the window and cursor files (".cur"): the directory of images and the
// bitmap images in it (1, 4, 8, 24 or 32 bits per pixel) with their transparency mask. A
// damaged file is refused with a reason; nothing is read outside the file.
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

// The first image of the directory that is an uncompressed bitmap of 1, 4, 8, 24 or 32 bits per
// pixel (other kinds are skipped).
// False, with the reason in `error` when given, for a damaged file or one without such an image.
bool DecodeIconFile(const std::vector<uint8_t>& bytes, IconImage& image,
                    std::string* error = nullptr);

// A cursor file (".cur"): an icon directory of type 2 whose entries hold the hot spot; the
// first usable image and its hot spot (inside the image). An icon directory is taken too, with
// the image's centre as hot spot (animated cursors may carry icons as frames).
bool DecodeCursorFile(const uint8_t* data, size_t size, IconImage& image, uint32_t& hotSpotX,
                      uint32_t& hotSpotY, std::string* error = nullptr);

// The whole file when it opens and holds at most `limit` bytes.
bool ReadSmallFile(std::string_view path, std::vector<uint8_t>& bytes, size_t limit);

// LoadImageW for an icon file at its natural size: null when the file does not open or has no
// usable image. DestroyIcon releases it.
HICON LoadIconFile(std::string_view path);
void DestroyIcon(HICON icon);
// The window's icon (the class icon of the main window); false without window or icon.
bool SetWindowIcon(HWND window, HICON icon);
} // namespace platform
