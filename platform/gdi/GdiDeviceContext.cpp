/*
 * Measures text and draws it into 32-bit pixels with the selected font, or the default one.
 * DrawText splits the text into lines and sums their advances, then either sets the rectangle or
 * places each line and hands it to DrawLine with a clip box. Context and font point at each other:
 * SelectFont and the destructor keep the font's user list in step with m_font, and a font being
 * deleted calls ForgetFont.
 */
#include "platform/gdi/GdiDeviceContext.h"

#include "platform/gdi/GdiFont.h"

#include <algorithm>
#include <vector>

namespace platform
{
namespace
{
// The code point at the position (a surrogate pair read as one), moving past it.
char32_t NextCodePoint(const char16_t* text, size_t& at, size_t end)
{
    const char16_t c = text[at++];
    // An unpaired surrogate is returned as it is, and end keeps the look-ahead inside the text.
    // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    if (c >= 0xD800 && c < 0xDC00 && at < end && text[at] >= 0xDC00 && text[at] < 0xE000)
        return 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(text[at++]) - 0xDC00);
    return c;
}

uint8_t Blend(uint8_t background, uint8_t color, uint32_t coverage)
{
    // The weights add up to 255, so coverage 0 keeps the background and 255 gives the colour
    // exactly; the 127 rounds to nearest. Black on 255 at coverage 128 gives 32512 / 255 = 127.
    return static_cast<uint8_t>((color * coverage + background * (255 - coverage) + 127) / 255);
}

RECT Intersect(const RECT& a, const RECT& b)
{
    // Rectangles that do not meet give left >= right or top >= bottom, which the caller has to
    // test for.
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}
} // namespace

GdiDeviceContext::~GdiDeviceContext()
{
    if (m_font)
        m_font->RemoveUser(this);
}

GdiFont* GdiDeviceContext::SelectFont(GdiFont* font)
{
    GdiFont* previous = m_font;
    // Leaving before joining keeps one entry per context, even when the same font is selected
    // again.
    if (previous)
        previous->RemoveUser(this);
    m_font = font;
    if (font)
        font->AddUser(this);
    return previous;
}

void GdiDeviceContext::ForgetFont(GdiFont* font)
{
    // Only the pointer is cleared: the font calls this from its destructor, and its user list goes
    // with it.
    if (m_font == font)
        m_font = nullptr;
}

int GdiDeviceContext::SetBkMode(int mode)
{
    const int previous = m_bkMode;
    if (mode == TRANSPARENT || mode == OPAQUE)
        m_bkMode = mode;
    return previous;
}

COLORREF GdiDeviceContext::SetTextColor(COLORREF color)
{
    const COLORREF previous = m_textColor;
    // Dropping the top byte means a stored colour can never equal CLR_INVALID, the answer for a
    // null context.
    m_textColor = color & 0x00FFFFFF;
    return previous;
}

int GdiDeviceContext::DrawText(const char16_t* text, size_t length, RECT& rect, uint32_t format)
{
    GdiFont* font = m_font ? m_font : GdiFont::Default();
    if (!font)
        return 0;
    const bool singleLine = (format & DT_SINGLELINE) != 0;

    std::vector<Line> lines;
    Line line{0, 0, 0};
    for (size_t at = 0; at < length;)
    {
        const char16_t c = text[at];
        if (!singleLine && (c == u'\r' || c == u'\n'))
        {
            line.end = at;
            lines.push_back(line);
            // CR LF counts as one break: for a, b, CR, LF, c the lines cover 0 to 2 and 4 to 5.
            at += (c == u'\r' && at + 1 < length && text[at + 1] == u'\n') ? 2 : 1;
            line = {at, at, 0};
            continue;
        }
        line.width += font->Advance(NextCodePoint(text, at, length));
    }
    // A break at the very end leaves an empty last line that still takes a cell of height; text of
    // length 0 has no lines.
    if (length > 0)
    {
        line.end = length;
        lines.push_back(line);
    }
    const int lineHeight = font->CellHeight();
    const int height = static_cast<int>(lines.size()) * lineHeight;
    int width = 0;
    for (const Line& l : lines)
        width = std::max(width, l.width);

    if (format & DT_CALCRECT)
    {
        rect.right = rect.left + width;
        rect.bottom = rect.top + height;
        return height;
    }

    int y = rect.top;
    int result = height;
    if (singleLine && (format & (DT_VCENTER | DT_BOTTOM)))
    {
        y = (format & DT_VCENTER) ? rect.top + (rect.bottom - rect.top - lineHeight) / 2
                                  : rect.bottom - lineHeight;
        // With top 10, bottom 30 and a 16-pixel cell, DT_VCENTER gives y = 12 and a result of 18.
        result = y + lineHeight - rect.top;
    }
    if (!m_bits)
        return result;
    // DT_NOCLIP lifts the rectangle's limit but not the bitmap's, which keeps writes inside
    // m_bits.
    RECT clip{0, 0, m_width, m_height};
    if (!(format & DT_NOCLIP))
        clip = Intersect(clip, rect);
    for (const Line& l : lines)
    {
        int x = rect.left;
        if (format & DT_CENTER)
            x = rect.left + (rect.right - rect.left - l.width) / 2;
        else if (format & DT_RIGHT)
            x = rect.right - l.width;
        // A glyph's pixels stay inside its line's box, the box the measurement gave.
        const RECT box = Intersect(clip, RECT{x, y, x + l.width, y + lineHeight});
        if (box.left < box.right && box.top < box.bottom)
            DrawLine(*font, text, l, x, y, box);
        y += lineHeight;
    }
    return result;
}

void GdiDeviceContext::DrawLine(GdiFont& font, const char16_t* text, const Line& line, int x, int y,
                                const RECT& clip)
{
    const uint8_t red = GetRValue(m_textColor), green = GetGValue(m_textColor),
                  blue = GetBValue(m_textColor);
    if (m_bkMode == OPAQUE)
        for (int row = clip.top; row < clip.bottom; ++row)
        {
            uint8_t* pixel = m_bits + size_t(row) * size_t(m_pitch) + size_t(clip.left) * 4;
            for (int column = clip.left; column < clip.right; ++column, pixel += 4)
                pixel[0] = pixel[1] = pixel[2] = 0xFF;
        }
    const int baseline = y + font.Ascent();
    for (size_t at = line.begin; at < line.end;)
    {
        const char32_t codePoint = NextCodePoint(text, at, line.end);
        // These must be the same advances DrawText summed, or the glyphs would drift out of the
        // measured box.
        const int advance = font.Advance(codePoint);
        if (const GdiFont::Glyph* glyph = font.GetGlyph(codePoint); glyph && x < clip.right)
        {
            const int left = x + glyph->left, top = baseline - glyph->top;
            const int fromX = std::max(left, static_cast<int>(clip.left));
            const int toX = std::min(left + glyph->width, static_cast<int>(clip.right));
            const int fromY = std::max(top, static_cast<int>(clip.top));
            const int toY = std::min(top + glyph->rows, static_cast<int>(clip.bottom));
            for (int row = fromY; row < toY; ++row)
            {
                // Skips what the clip cuts off: with left 8 and clip.left 10, each row starts at
                // coverage column 2.
                const uint8_t* coverage =
                    &glyph->coverage[size_t(row - top) * size_t(glyph->width) +
                                     size_t(fromX - left)];
                uint8_t* pixel = m_bits + size_t(row) * size_t(m_pitch) + size_t(fromX) * 4;
                for (int column = fromX; column < toX; ++column, pixel += 4, ++coverage)
                {
                    if (*coverage == 0)
                        continue;
                    pixel[0] = Blend(pixel[0], blue, *coverage);
                    pixel[1] = Blend(pixel[1], green, *coverage);
                    pixel[2] = Blend(pixel[2], red, *coverage);
                }
            }
        }
        x += advance;
    }
}
} // namespace platform
