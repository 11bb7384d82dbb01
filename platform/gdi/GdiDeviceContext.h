#pragma once
// A drawing context of the GDI layer: the selected font, the text colour, the background mode
// and, for a bitmap context, the 32-bit pixels it draws into.
#include "platform/gdi/Gdi.h"

#include <cstddef>
#include <cstdint>

namespace platform
{
class GdiDeviceContext
{
public:
    GdiDeviceContext() = default;
    GdiDeviceContext(uint8_t* bits, int width, int height, int pitch)
        : m_bits(bits), m_width(width), m_height(height), m_pitch(pitch)
    {
    }

    ~GdiDeviceContext();
    GdiDeviceContext(const GdiDeviceContext&) = delete;
    GdiDeviceContext& operator=(const GdiDeviceContext&) = delete;

    GdiFont* SelectFont(GdiFont* font);
    // The font is being deleted: the default font takes its place.
    void ForgetFont(GdiFont* font);
    int SetBkMode(int mode);
    COLORREF SetTextColor(COLORREF color);
    int DrawText(const char16_t* text, size_t length, RECT& rect, uint32_t format);

private:
    struct Line
    {
        size_t begin;
        size_t end;
        int width;
    };

    void DrawLine(GdiFont& font, const char16_t* text, const Line& line, int x, int y,
                  const RECT& clip);

    GdiFont* m_font = nullptr; // null: the default font
    COLORREF m_textColor = 0;  // black
    int m_bkMode = OPAQUE;
    uint8_t* m_bits = nullptr;
    int m_width = 0;
    int m_height = 0;
    int m_pitch = 0;
};
} // namespace platform
