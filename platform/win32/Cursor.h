#pragma once
// Mouse cursors of the game window: cursor files (".cur", and ".ani" animated cursors of which
// the first frame is shown) loaded as colour cursors, the cursor shown, the display counter of
// ShowCursor and the window class cursor. On a display they are SDL colour cursors; headless
// (see IsHeadless) nothing is shown, but every call is recorded and the counter is kept.
#include "platform/win32/Icon.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform
{
using HANDLE = void*;
using HCURSOR = void*;
using HINSTANCE = void*;

enum : unsigned
{
    IMAGE_CURSOR = 2,
    LR_LOADFROMFILE = 0x10,
};
enum : int
{
    GCL_HCURSOR = -12,
};

// The first frame of an animated cursor file (RIFF "ACON"): the first "icon" chunk of its
// "fram" list, read as a cursor file. False, with the reason, for a damaged file.
bool DecodeAnimatedCursorFile(const uint8_t* data, size_t size, IconImage& image,
                              uint32_t& hotSpotX, uint32_t& hotSpotY,
                              std::string* error = nullptr);

// A loaded cursor: its picture and hot spot.
struct CursorInfo
{
    IconImage image;
    uint32_t hotSpotX = 0;
    uint32_t hotSpotY = 0;
};
// The picture behind a handle from LoadImageW, or null for anything else.
const CursorInfo* GetCursorInfo(HCURSOR cursor);

// Loads a cursor file (IMAGE_CURSOR with LR_LOADFROMFILE; width and height 0: the file's own
// size). A file starting with "RIFF" is read as an animated cursor, any other as a ".cur".
// Null when the file does not open, is damaged, or the type or flags ask for anything else.
HANDLE LoadImageW(HINSTANCE instance, const char16_t* name, unsigned type, int width, int height,
                  unsigned flags);
// Makes the cursor the one shown over the window (null: none); the previous one.
HCURSOR SetCursor(HCURSOR cursor);
// Raises (true) or lowers (false) the display counter; the cursor shows while it is 0 or more.
// The new counter.
int ShowCursor(bool show);
// Frees a cursor from LoadImageW; false for anything else. A freed cursor that is shown stops
// being shown.
bool DestroyCursor(HCURSOR cursor);
// GCL_HCURSOR sets the window class cursor (the one the window puts back on its own); the
// previous value. Other indexes change nothing and answer 0.
uintptr_t SetClassLongW(HWND window, int index, uintptr_t value);

// What the calls did, for tests: one line per call, as "SetCursor", "ShowCursor 1",
// "ShowCursor 0", "DestroyCursor", "SetClassLongW -12 0", "LoadImageW <path> ok|failed".
const std::vector<std::string>& CursorCalls();
void ClearCursorCalls();
HCURSOR GetShownCursor();
int GetCursorDisplayCount();
// Forgets the recorded calls and sets the counter back to 0 and the shown cursor to none.
void ResetCursorState();
} // namespace platform
