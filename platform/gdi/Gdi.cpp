/*
 * Checks handles and arguments, then leaves the work to GdiDeviceContext and GdiFont. Handles are
 * raw owning pointers that live until DeleteDC or DeleteObject. Two file-wide switches make
 * creation fail, and the counters move only when an object is really made or deleted.
 */
#include "platform/gdi/Gdi.h"

#include "platform/gdi/GdiDeviceContext.h"
#include "platform/gdi/GdiFont.h"

#include <string>

namespace platform
{
namespace
{
GdiCounters g_counters;
bool g_failFonts = false;
bool g_failContexts = false;
// Text longer than this is refused: 16-bit widths and heights cannot hold it anyway.
constexpr size_t kMaxLength = 1u << 24;
} // namespace

HDC CreateCompatibleDC(HDC)
{
    if (g_failContexts)
        return nullptr;
    ++g_counters.contextsCreated;
    return new GdiDeviceContext;
}

HDC CreateBitmapDC(void* bits, int width, int height, int pitch)
{
    // Dividing the pitch avoids an overflow in width times 4 and also refuses a negative pitch.
    // For width 3, pitch 12 gives 3 and passes, pitch 11 gives 2 and fails.
    if (g_failContexts || !bits || width <= 0 || height <= 0 || pitch / 4 < width)
        return nullptr;
    ++g_counters.contextsCreated;
    return new GdiDeviceContext(static_cast<uint8_t*>(bits), width, height, pitch);
}

bool DeleteDC(HDC hdc)
{
    if (!hdc)
        return false;
    ++g_counters.contextsDeleted;
    delete hdc;
    return true;
}

HFONT CreateFontW(int height, int, int, int, int, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                  uint32_t, uint32_t, uint32_t, const char16_t* faceName)
{
    if (g_failFonts || !faceName)
        return nullptr;
    std::unique_ptr<GdiFont> font = GdiFont::Create(std::u16string(faceName), height);
    if (!font)
        return nullptr;
    ++g_counters.fontsCreated;
    return font.release();
}

HFONT SelectObject(HDC hdc, HFONT font)
{
    // A null font is refused, so handing back the null that a first selection returned leaves the
    // current font selected.
    if (!hdc || !font)
        return nullptr;
    return hdc->SelectFont(font);
}

bool DeleteObject(HFONT font)
{
    if (!font)
        return false;
    ++g_counters.fontsDeleted;
    // The destructor makes contexts forget the font, so font and context can be deleted in either
    // order.
    delete font;
    return true;
}

int SetBkMode(HDC hdc, int mode)
{
    return hdc ? hdc->SetBkMode(mode) : 0;
}

COLORREF SetTextColor(HDC hdc, COLORREF color)
{
    return hdc ? hdc->SetTextColor(color) : CLR_INVALID;
}

int DrawTextW(HDC hdc, const char16_t* text, int count, RECT* rect, uint32_t format)
{
    if (!hdc || !rect || count < -1 || (!text && count != 0))
        return 0;
    size_t length = 0;
    // The scan stops at most one past kMaxLength, enough for the check below to refuse the text.
    if (count == -1)
        while (length <= kMaxLength && text[length])
            ++length;
    else
        length = static_cast<size_t>(count);
    if (length > kMaxLength)
        return 0;
    return hdc->DrawText(text, length, *rect, format);
}

GdiCounters GetGdiCounters()
{
    return g_counters;
}

void SetGdiFailures(bool fontCreation, bool contextCreation)
{
    g_failFonts = fontCreation;
    g_failContexts = contextCreation;
}
} // namespace platform
