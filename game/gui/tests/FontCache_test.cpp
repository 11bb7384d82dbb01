/*
 * Checks how the font cache creates, shares and deletes GDI fonts and measures text in the
 * selected one. The counts come from global GDI counters, so tests compare with a number taken
 * beforehand instead of expecting absolute totals. SetGdiFailures is global too, so each test that
 * switches a failure on switches it off again before it ends.
 */
#include "game/gui/FontCache.h"

#include "platform/gdi/Gdi.h"

#include <gtest/gtest.h>

namespace
{
uint32_t FontsMade()
{
    return platform::GetGdiCounters().fontsCreated;
}
uint32_t FontsLive()
{
    const platform::GdiCounters c = platform::GetGdiCounters();
    return c.fontsCreated - c.fontsDeleted;
}
} // namespace

TEST(FontCache, OneFontPerFaceAndHeightFacesComparedWithCase)
{
    const uint32_t live = FontsLive();
    {
        // The inner scope ends the cache's life before the last count, so the destructor's own
        // releases are measured.
        FontCache cache;
        ASSERT_TRUE(cache.HasContext());
        const uint32_t made = FontsMade();
        cache.SelectFont("DejaVu Sans", 14);
        EXPECT_EQ(FontsMade(), made + 1);
        cache.SelectFont("DejaVu Sans", 14);
        EXPECT_EQ(FontsMade(), made + 1);
        EXPECT_EQ(cache.GetFont("DejaVu Sans", 14), cache.FindFont("DejaVu Sans", 14));
        cache.SelectFont("dejavu sans", 14);
        EXPECT_EQ(FontsMade(), made + 2);
        EXPECT_EQ(cache.FaceCount(), 2u);
        cache.SelectFont("DejaVu Sans", 20);
        EXPECT_EQ(FontsMade(), made + 3);
        // FindFont only looks up: a missing height or face gives null, where GetFont would create
        // a font.
        EXPECT_EQ(cache.FindFont("DejaVu Sans", 15), nullptr);
        EXPECT_EQ(cache.FindFont("Other", 14), nullptr);

        // Adding again replaces the stored font without losing the old one.
        const FontCache::FontHandle again = cache.AddFont("DejaVu Sans", 20);
        EXPECT_EQ(cache.FindFont("DejaVu Sans", 20), again);
        // Three fonts are stored, 14 and 20 under one face and 14 under the other, so live + 3
        // holds only if the replaced one was deleted.
        EXPECT_EQ(FontsLive(), live + 3);

        // Releasing the only height of a face takes the face away.
        cache.ReleaseFont("dejavu sans", 14);
        EXPECT_EQ(cache.FindFont("dejavu sans", 14), nullptr);
        EXPECT_EQ(cache.FaceCount(), 1u);
        cache.ReleaseFont("DejaVu Sans", 99); // absent: nothing happens
        EXPECT_EQ(FontsLive(), live + 2);
        cache.ReleaseAllFonts();
        EXPECT_EQ(cache.FaceCount(), 0u);
        EXPECT_EQ(FontsLive(), live);
        // The selected font was deleted: measuring still works, in the default font.
        EXPECT_GT(cache.GetTextWidth(u"abc", 0), 0);
        // Gives the destructor a font to release, since the count is already back at live here.
        cache.SelectFont("DejaVu Sans", 14);
    }
    EXPECT_EQ(FontsLive(), live); // the destructor releases every font
}

TEST(FontCache, MeasuresInTheSelectedFont)
{
    FontCache cache;
    cache.SelectFont("DejaVu Sans", 18);
    // Only the first character counts for a character width.
    EXPECT_EQ(cache.GetCharWidth(u"Wi", 0), cache.GetTextWidth(u"W", 0));
    EXPECT_GT(cache.GetCharWidth(u"W", 0), cache.GetCharWidth(u"i", 0));
    EXPECT_EQ(cache.GetTextWidth(u"Wi", 0),
              cache.GetTextWidth(u"W", 0) + cache.GetTextWidth(u"i", 0));
    // Two lines of 18 make 36; with DT_SINGLELINE the newline no longer breaks the text, leaving
    // 18.
    EXPECT_EQ(cache.GetTextHeight(u"one\ntwo", 0), 36);
    EXPECT_EQ(cache.GetTextHeight(u"one\ntwo", platform::DT_SINGLELINE), 18);
    uint16_t width = 0, height = 0;
    cache.GetTextExtent(u"Wi\nW", 0, width, height);
    EXPECT_EQ(width, cache.GetTextWidth(u"Wi", 0));
    EXPECT_EQ(height, 36);
    EXPECT_EQ(cache.GetCharWidth(nullptr, 0), 0);
    cache.SelectFont("DejaVu Sans", 36);
    EXPECT_EQ(cache.GetTextHeight(u"x", 0), 36);
}

TEST(FontCache, WithoutAContextEverythingIsZero)
{
    // The second switch makes the context fail. It is on only while the constructor runs, so the
    // zeros below show that no later call tries for a context again.
    platform::SetGdiFailures(false, true);
    FontCache cache;
    platform::SetGdiFailures(false, false);
    EXPECT_FALSE(cache.HasContext());
    const uint32_t made = FontsMade();
    cache.SelectFont("DejaVu Sans", 14);
    EXPECT_EQ(FontsMade(), made);
    EXPECT_EQ(cache.GetCharWidth(u"W", 0), 0);
    EXPECT_EQ(cache.GetTextWidth(u"Wide", 0), 0);
    EXPECT_EQ(cache.GetTextHeight(u"Wide", 0), 0);
    uint16_t width = 7, height = 7;
    cache.GetTextExtent(u"Wide", 0, width, height);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
}

TEST(FontCache, AFailedFontIsTriedAgain)
{
    FontCache cache;
    platform::SetGdiFailures(true, false);
    EXPECT_EQ(cache.GetFont("DejaVu Sans", 12), nullptr);
    platform::SetGdiFailures(false, false);
    EXPECT_EQ(cache.FaceCount(), 1u); // the null entry is kept
    EXPECT_EQ(cache.FindFont("DejaVu Sans", 12), nullptr);
    EXPECT_NE(cache.GetFont("DejaVu Sans", 12), nullptr);
    // An unknown face falls back to the default face.
    EXPECT_NE(cache.GetFont("No Such Face", 12), nullptr);
}

TEST(FontCache, AlignmentTable)
{
    // Alignments 1 and 9 give the same as 0 and 8, and 0x20 appears only from 12 upwards: 12 gives
    // 0x124, 8 gives 0x108.
    const std::pair<uint8_t, uint32_t> cases[] = {
        {0, 0x100}, {1, 0x100}, {2, 0x102},  {3, 0x101},  {4, 0x100},
        {8, 0x108}, {9, 0x108}, {12, 0x124}, {14, 0x126}, {15, 0x125},
    };
    for (const auto& [alignment, format] : cases)
        EXPECT_EQ(FontCache::AlignmentToFormat(alignment), format) << int(alignment);
}
