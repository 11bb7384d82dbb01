#pragma once
// As much of GDI as the GUI's text needs, on FreeType and fontconfig: memory drawing contexts
// with a selected font, a text colour and a background mode; fonts by face name and cell height;
// DrawTextW measuring and drawing antialiased text into 32-bit pixels.
//
// Fonts: a positive height is the cell height (ascent plus descent, as GDI matches it), a
// negative one the em height. Weight, italics, underline, width and the character set are taken
// and ignored: every font is upright, of normal weight and antialiased. fontconfig finds the
// face; a face that is not installed gets its metric-compatible substitute when fontconfig knows
// one (Liberation), else DejaVu Sans; each substitution is reported once per face on the
// debugger output.
//
// Text: UTF-16. Lines end at CR, LF or CR LF unless DT_SINGLELINE is given; lines are never
// broken elsewhere. Widths are the sums of whole-pixel advances (no kerning), so a string is as
// wide as its characters one by one. No pixel is drawn outside the rectangle DT_CALCRECT
// measures for the same text placed there. '&' is an ordinary character.
#include "platform/d3d9/D3D9Types.h" // RECT

#include <cstdint>

namespace platform
{
class GdiFont;
class GdiDeviceContext;
using HFONT = GdiFont*;
using HDC = GdiDeviceContext*;
using COLORREF = uint32_t; // 0x00BBGGRR

constexpr COLORREF RGB(uint8_t r, uint8_t g, uint8_t b)
{
    return COLORREF(r) | (COLORREF(g) << 8) | (COLORREF(b) << 16);
}
constexpr uint8_t GetRValue(COLORREF c)
{
    return uint8_t(c);
}
constexpr uint8_t GetGValue(COLORREF c)
{
    return uint8_t(c >> 8);
}
constexpr uint8_t GetBValue(COLORREF c)
{
    return uint8_t(c >> 16);
}

// DrawTextW formats.
constexpr uint32_t DT_TOP = 0x0000;
constexpr uint32_t DT_LEFT = 0x0000;
constexpr uint32_t DT_CENTER = 0x0001;
constexpr uint32_t DT_RIGHT = 0x0002;
constexpr uint32_t DT_VCENTER = 0x0004; // single line only
constexpr uint32_t DT_BOTTOM = 0x0008;  // single line only
constexpr uint32_t DT_SINGLELINE = 0x0020;
constexpr uint32_t DT_NOCLIP = 0x0100;
constexpr uint32_t DT_CALCRECT = 0x0400;

// Background modes.
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2; // the text's lines are filled white first

// CreateFontW's arguments the callers pass.
constexpr int FW_NORMAL = 400;
constexpr uint32_t DEFAULT_CHARSET = 1;
constexpr uint32_t OUT_DEFAULT_PRECIS = 0;
constexpr uint32_t CLIP_DEFAULT_PRECIS = 0;
constexpr uint32_t ANTIALIASED_QUALITY = 4;
constexpr uint32_t DEFAULT_PITCH = 0;
constexpr uint32_t FF_DONTCARE = 0;

// hdc null: a context compatible with the screen. Null when it cannot be made. Without pixels
// to draw into, it measures text and draws nothing.
HDC CreateCompatibleDC(HDC hdc);
// A context drawing into caller-owned 32-bit pixels (bytes blue, green, red, unused/alpha per
// pixel; the fourth byte is never written), rows pitch bytes apart. Null for a null pointer,
// a size of 0 or a pitch below width × 4. It stands for a bitmap selected into a memory context.
HDC CreateBitmapDC(void* bits, int width, int height, int pitch);
bool DeleteDC(HDC hdc);

HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight,
                  uint32_t italic, uint32_t underline, uint32_t strikeOut, uint32_t charSet,
                  uint32_t outPrecision, uint32_t clipPrecision, uint32_t quality,
                  uint32_t pitchAndFamily, const char16_t* faceName);
// Fonts are the only objects a context selects here. Returns the font selected before (null for
// the context's default font, or when nothing was selected because hdc or the font is null).
HFONT SelectObject(HDC hdc, HFONT font);
// Deletes a font; false for null. Contexts that still have it selected go back to their default
// font.
bool DeleteObject(HFONT font);
// Both return the previous value (0 and CLR_INVALID for a null context).
int SetBkMode(HDC hdc, int mode);
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;
COLORREF SetTextColor(HDC hdc, COLORREF color);

// count -1: the text ends at its first 0. Returns the text's height (with DT_VCENTER or
// DT_BOTTOM on a single line, the distance from the rectangle's top to the text's bottom), 0
// on failure. DT_CALCRECT draws nothing and sets the rectangle's right and bottom to hold the
// text, leaving its left and top.
int DrawTextW(HDC hdc, const char16_t* text, int count, RECT* rect, uint32_t format);

// Tests: counts of live objects and failures to inject.
struct GdiCounters
{
    uint32_t fontsCreated = 0;
    uint32_t fontsDeleted = 0;
    uint32_t contextsCreated = 0;
    uint32_t contextsDeleted = 0;
};
GdiCounters GetGdiCounters();
// While set, CreateFontW, CreateCompatibleDC or CreateBitmapDC answer null.
void SetGdiFailures(bool fontCreation, bool contextCreation);
} // namespace platform
