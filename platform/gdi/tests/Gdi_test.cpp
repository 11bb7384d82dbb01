/*
 * Checks font creation, text measuring and text drawing by painting into plain memory and reading
 * the pixels back. Measurer asks for a text's rectangle without drawing, Draw paints the text into
 * a fresh Pixels buffer, and Changed reduces that buffer to the rectangle the ink touched. The
 * layout tests compare the two: the ink must lie inside the measured or computed box. The last
 * test covers refused arguments, forced failures and the counters of created and deleted objects.
 */
#include "platform/gdi/Gdi.h"

#include "platform/win32/DebugOutput.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform;

namespace
{
HFONT MakeFont(const char16_t* face, int height)
{
    return CreateFontW(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face);
}

// A context for measuring with one font selected; both freed with it.
struct Measurer
{
    // Declared before font, so the context exists by the time the constructor body selects the
    // font into it.
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font;
    Measurer(const char16_t* face, int height) : font(MakeFont(face, height))
    {
        SelectObject(dc, font);
    }
    ~Measurer()
    {
        // The context goes first, so that the font is no longer selected when it is deleted.
        DeleteDC(dc);
        DeleteObject(font);
    }
    RECT Measure(const std::u16string& text, uint32_t format = 0) const
    {
        // Empty and away from the origin, so a test can see that measuring keeps left and top and
        // moves only right and bottom.
        RECT rect{10, 20, 10, 20};
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rect, format | DT_CALCRECT);
        return rect;
    }
    int Width(const std::u16string& text) const
    {
        const RECT r = Measure(text);
        return r.right - r.left;
    }
};

// 32-bit pixels (B, G, R, A bytes) filled with one value.
struct Pixels
{
    int width, height;
    std::vector<uint32_t> data;
    Pixels(int w, int h, uint32_t fill) : width(w), height(h), data(size_t(w) * size_t(h), fill) {}
    // Rows follow each other without padding: pixel (3, 2) of a buffer 200 wide is element 403. x
    // and y must lie inside the buffer.
    uint32_t At(int x, int y) const { return data[size_t(y) * size_t(width) + size_t(x)]; }
    // The smallest rectangle holding every pixel that differs from the value (empty: 0,0,0,0).
    RECT Changed(uint32_t background) const
    {
        // Starts inside out, so the first differing pixel sets all four edges. Right and bottom
        // are exclusive: a single changed pixel at (5, 7) gives {5, 7, 6, 8}.
        RECT r{width, height, 0, 0};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (At(x, y) != background)
                {
                    r.left = std::min(r.left, x);
                    r.top = std::min(r.top, y);
                    r.right = std::max(r.right, x + 1);
                    r.bottom = std::max(r.bottom, y + 1);
                }
        // One differing pixel makes right at least 1, so 0 means that none differed.
        return r.right == 0 ? RECT{0, 0, 0, 0} : r;
    }
};

// Draws the text into fresh pixels and returns them.
Pixels Draw(HFONT font, const std::u16string& text, RECT rect, uint32_t format, COLORREF color,
            uint32_t background = 0xFF000000, int width = 200, int height = 100)
{
    Pixels pixels(width, height, background);
    // The context draws straight into the vector's memory, so the vector must keep its size until
    // the context is deleted.
    HDC dc = CreateBitmapDC(pixels.data.data(), width, height, width * 4);
    EXPECT_NE(dc, nullptr);
    // With an opaque background the cells behind the glyphs would be painted too, and Changed
    // would report those instead of the ink.
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, color);
    SelectObject(dc, font);
    DrawTextW(dc, text.c_str(), -1, &rect, format);
    // The font stays with the caller, who may draw with it again.
    DeleteDC(dc);
    return pixels;
}
} // namespace

// Arial and the unknown face give one line each, the two installed faces none. The second request
// for the unknown face differs in case and height and still adds no line, hence two in all.
TEST(Gdi, FacesFoundOrSubstitutedOnceEach)
{
    std::vector<std::string> lines;
    SetDebugOutputSink([&](std::string_view line) { lines.emplace_back(line); });
    const Measurer arial(u"Arial", 20), liberation(u"Liberation Sans", 20);
    const Measurer unknown(u"No Such Face At All", 20), dejavu(u"DejaVu Sans", 20);
    const Measurer unknownAgain(u"no such face at all", 12);
    // The sink holds a reference to lines, so it must be gone before the vector is.
    SetDebugOutputSink(nullptr);
    ASSERT_TRUE(arial.font && unknown.font && dejavu.font && unknownAgain.font);
    // Arial is measured as its metric-compatible substitute, an unknown face as DejaVu Sans.
    const std::u16string sample = u"The quick brown fox 0123456789";
    EXPECT_EQ(arial.Width(sample), liberation.Width(sample));
    EXPECT_EQ(unknown.Width(sample), dejavu.Width(sample));
    // Gives the two equalities above their meaning: they would also hold if every face came out as
    // the same font.
    EXPECT_NE(arial.Width(sample), dejavu.Width(sample));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("\"Arial\" is not installed, using \"Liberation Sans\""),
              std::string::npos);
    EXPECT_NE(lines[1].find("\"No Such Face At All\" is not installed, using \"DejaVu Sans\""),
              std::string::npos);
}

// Heights come in whole cells. The pair \r\n is one break, a lone \r or \n is one too, so
// "a\r\nb\rc\nd" has four lines and measures 56 at height 14. A break at the end opens one more,
// empty line, while empty text has none.
TEST(Gdi, MeasuresCellHeightsAndExplicitLines)
{
    struct Case
    {
        const char16_t* text;
        uint32_t format;
        int lines;
    };
    const Case cases[] = {
        {u"Ag", 0, 1},
        {u"a\nb", 0, 2},
        {u"a\r\nb\rc\nd", 0, 4},
        {u"a\n", 0, 2},
        {u"a\r\nb\rc\nd", DT_SINGLELINE, 1},
        {u"a very long line that is never broken", DT_CENTER | DT_VCENTER, 1},
        {u"", 0, 0},
    };
    for (int height : {9, 14, 15, 33})
    {
        const Measurer m(u"DejaVu Sans", height);
        ASSERT_NE(m.font, nullptr);
        for (const Case& c : cases)
        {
            const RECT r = m.Measure(c.text, c.format);
            EXPECT_EQ(r.left, 10);
            EXPECT_EQ(r.top, 20);
            EXPECT_EQ(r.bottom - r.top, c.lines * height) << height;
        }
        // A string is as wide as its characters; line breaks and control characters add
        // nothing; the widest line sets the width.
        EXPECT_EQ(m.Width(u"Wi"), m.Width(u"W") + m.Width(u"i"));
        EXPECT_GT(m.Width(u"W"), m.Width(u"i"));
        EXPECT_EQ(m.Width(u"W\nii"), std::max(m.Width(u"W"), m.Width(u"ii")));
        EXPECT_EQ(m.Width(u"\t\x01"), 0);
        EXPECT_EQ(m.Width(u""), 0);
    }
}

TEST(Gdi, DrawsColourTimesCoverageInsideTheMeasuredRectangle)
{
    const HFONT font = MakeFont(u"DejaVu Sans", 24);
    ASSERT_NE(font, nullptr);
    const Measurer m(u"DejaVu Sans", 24);
    const uint32_t background = 0x40102030; // the fourth byte too must stay
    for (const std::u16string text : {u"Hejgy|", u"Two\nlines_j", u"WWW\n\nM"})
    {
        const RECT measured = m.Measure(text);
        // Shares its top left corner with the rectangle Measure starts from, so both results can
        // be compared directly. Three lines of 24 need 72 of its 75 rows.
        const RECT at{10, 20, 190, 95};
        const Pixels p = Draw(font, text, at, 0, RGB(255, 128, 0), background);
        const RECT changed = p.Changed(background);
        EXPECT_GT(changed.right, changed.left);
        EXPECT_GE(changed.left, measured.left);
        EXPECT_GE(changed.top, measured.top);
        EXPECT_LE(changed.right, measured.right);
        EXPECT_LE(changed.bottom, measured.bottom);
        bool full = false;
        for (uint32_t pixel : p.data)
        {
            EXPECT_EQ(pixel >> 24, background >> 24);
            // The kept fourth byte 0x40, then red 0xFF, green 0x80 and blue 0. COLORREF has red in
            // its lowest byte and the pixel has blue there, so the two must be swapped while
            // drawing.
            if (pixel == 0x40FF8000)
                full = true; // a fully covered pixel is the text colour itself
        }
        EXPECT_TRUE(full);
    }
    DeleteObject(font);
}

TEST(Gdi, AlignsAndClips)
{
    const HFONT font = MakeFont(u"DejaVu Sans", 20);
    const Measurer m(u"DejaVu Sans", 20);
    const std::u16string text = u"Mid";
    const int w = m.Width(text);
    const RECT box{20, 10, 180, 90};
    struct Case
    {
        uint32_t format;
        RECT expected; // the text's box
    };
    const Case cases[] = {
        {DT_LEFT | DT_TOP, {20, 10, 20 + w, 30}},
        {DT_RIGHT, {180 - w, 10, 180, 30}},
        {DT_CENTER | DT_SINGLELINE | DT_VCENTER,
         {20 + (160 - w) / 2, 40, 20 + (160 - w) / 2 + w, 60}},
        {DT_BOTTOM | DT_SINGLELINE, {20, 70, 20 + w, 90}},
        {DT_BOTTOM | DT_VCENTER, {20, 10, 20 + w, 30}}, // both only on a single line
    };
    for (const Case& c : cases)
    {
        const Pixels p = Draw(font, text, box, c.format, RGB(255, 255, 255));
        const RECT changed = p.Changed(0xFF000000);
        // Glyphs need not fill their cell, so the expected box is only an outer limit for the ink.
        EXPECT_GE(changed.left, c.expected.left) << c.format;
        EXPECT_GE(changed.top, c.expected.top) << c.format;
        EXPECT_LE(changed.right, c.expected.right) << c.format;
        EXPECT_LE(changed.bottom, c.expected.bottom) << c.format;
        // A lower limit as well, so that text mostly cut off does not pass.
        EXPECT_GT(changed.right - changed.left, w / 2) << c.format;
    }
    // Clipped to the rectangle unless DT_NOCLIP, always to the pixels.
    const RECT narrow{-5, -5, 8, 8};
    const RECT clipped = Draw(font, u"WWWW", narrow, 0, RGB(255, 255, 255)).Changed(0xFF000000);
    EXPECT_LE(clipped.right, 8);
    EXPECT_LE(clipped.bottom, 8);
    const RECT unclipped =
        Draw(font, u"WWWW", narrow, DT_NOCLIP, RGB(255, 255, 255)).Changed(0xFF000000);
    EXPECT_GT(unclipped.right, 8);
    const RECT outside{150, 90, 400, 300}; // mostly outside the pixels: nothing beyond them
    // What counts here is making the call: the rectangle shares just 50 columns and 10 rows with
    // the pixels.
    EXPECT_EQ(Draw(font, u"WWWW", outside, DT_NOCLIP, RGB(1, 1, 1)).data.size(), 200u * 100u);
    DeleteObject(font);
}

TEST(Gdi, RefusesBadArgumentsAndSurvivesDeletedFonts)
{
    uint32_t pixel = 0;
    RECT rect{0, 0, 10, 10};
    EXPECT_EQ(CreateBitmapDC(nullptr, 1, 1, 4), nullptr);
    EXPECT_EQ(CreateBitmapDC(&pixel, 0, 1, 4), nullptr);
    EXPECT_EQ(CreateBitmapDC(&pixel, 2, 1, 4), nullptr); // pitch below width × 4
    EXPECT_EQ(DrawTextW(nullptr, u"a", 1, &rect, 0), 0);
    EXPECT_EQ(MakeFont(u"DejaVu Sans", 5000), nullptr);
    EXPECT_EQ(MakeFont(nullptr, 10), nullptr);

    // Between the two snapshots one font and one context are really made, so the differences also
    // show that the refused creations are not counted.
    const GdiCounters before = GetGdiCounters();
    SetGdiFailures(true, true);
    EXPECT_EQ(MakeFont(u"DejaVu Sans", 10), nullptr);
    EXPECT_EQ(CreateCompatibleDC(nullptr), nullptr);
    // Switched off again, or the context and font below would be refused as well.
    SetGdiFailures(false, false);

    HDC dc = CreateCompatibleDC(nullptr);
    // Draw passes -1 for text up to its terminator; -2 has no such meaning and gives 0.
    EXPECT_EQ(DrawTextW(dc, u"a", -2, &rect, 0), 0);
    EXPECT_EQ(DrawTextW(dc, u"a", 1, nullptr, 0), 0);
    EXPECT_EQ(DrawTextW(dc, nullptr, 1, &rect, 0), 0);
    // Selecting nothing keeps the font; deleting the selected font leaves the default one.
    HFONT big = MakeFont(u"DejaVu Sans", 40);
    // Null although text can already be drawn: the default font is not handed out as a previous
    // object.
    EXPECT_EQ(SelectObject(dc, big), nullptr);
    EXPECT_EQ(SelectObject(dc, nullptr), nullptr);
    RECT measured{0, 0, 0, 0};
    EXPECT_EQ(DrawTextW(dc, u"a", 1, &measured, DT_CALCRECT), 40);
    EXPECT_TRUE(DeleteObject(big));
    // The return value is the text height, here one line: 40 with the big font, 16 with the
    // default one the context falls back to.
    EXPECT_EQ(DrawTextW(dc, u"a", 1, &measured, DT_CALCRECT), 16);
    EXPECT_TRUE(DeleteDC(dc));
    const GdiCounters after = GetGdiCounters();
    EXPECT_EQ(after.fontsCreated - before.fontsCreated, 1u);
    EXPECT_EQ(after.fontsDeleted - before.fontsDeleted, 1u);
    EXPECT_EQ(after.contextsCreated - before.contextsCreated, 1u);
    EXPECT_EQ(after.contextsDeleted - before.contextsDeleted, 1u);
}
