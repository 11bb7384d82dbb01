// The statistics graph's pixel buffer: creation, single pixels, lines with their clipping,
// fills and the copy into the engine texture.
#include "game/graphics/PixelBufferTexture.h"

#include "engine/main/NiPixelData.h"
#include "engine/main/NiSourceTexture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

namespace
{
using Points = std::set<std::pair<int, int>>;

// The pixels whose red component is 9.
Points Marked(const PixelBufferTexture& buffer)
{
    // A set keeps the pixels in sorted order without duplicates, so two results compare equal
    // whatever order the line was drawn in.
    Points marked;
    for (uint16_t y = 0; y < buffer.GetHeight(); ++y)
        for (uint16_t x = 0; x < buffer.GetWidth(); ++x)
        {
            uint8_t rgba[4] = {};
            EXPECT_TRUE(buffer.GetPixel(x, y, rgba));
            if (rgba[0] == 9)
                marked.insert({x, y});
        }
    return marked;
}
} // namespace

TEST(PixelBufferTexture, CreateRefusesAnEmptySizeAndStartsBlack)
{
    PixelBufferTexture buffer;
    EXPECT_FALSE(buffer.Create(0, 4));
    EXPECT_FALSE(buffer.Create(4, 0));
    EXPECT_FALSE(buffer.IsCreated());
    EXPECT_EQ(buffer.GetTexture(), nullptr);
    // Nothing is drawn before Create.
    buffer.DrawLine(0, 0, 3, 3, 9, 0, 0, 255);
    // No check follows these calls: the test passes if they return without touching a buffer that
    // does not exist yet.
    buffer.Fill(9, 0, 0, 255);
    buffer.Upload();

    ASSERT_TRUE(buffer.Create(8, 4));
    EXPECT_EQ(buffer.GetBytesPerPixel(), 4u);
    // 8 columns by 4 rows by 4 bytes, so 128 bytes.
    EXPECT_EQ(buffer.GetBufferSize(), 8u * 4u * 4u);
    ASSERT_NE(buffer.GetTexture(), nullptr);
    // Every byte is 0, alpha included, so a new buffer differs from one filled with opaque black.
    EXPECT_TRUE(std::all_of(buffer.GetBuffer().begin(), buffer.GetBuffer().end(),
                            [](uint8_t byte) { return byte == 0; }));
    buffer.Release();
    EXPECT_FALSE(buffer.IsCreated());
    EXPECT_EQ(buffer.GetBufferSize(), 0u);
}

TEST(PixelBufferTexture, LinesIncludeBothEndsAndSkipWhatLiesOutside)
{
    PixelBufferTexture buffer;
    ASSERT_TRUE(buffer.Create(6, 5));
    // For 0,0 to 5,2 the row is 2x/5 rounded to the nearest: 0, 0.4, 0.8, 1.2, 1.6 and 2 give rows
    // 0, 0, 1, 1, 2 and 2. The same line from its other end must mark the same pixels.
    const struct
    {
        int x0, y0, x1, y1;
        Points expected;
    } cases[] = {
        {0, 0, 5, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
        {5, 2, 0, 0, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
        {2, 0, 2, 4, {{2, 0}, {2, 1}, {2, 2}, {2, 3}, {2, 4}}},
        {0, 4, 4, 0, {{0, 4}, {1, 3}, {2, 2}, {3, 1}, {4, 0}}},
        {3, 3, 3, 3, {{3, 3}}},
        // Partly outside: negative coordinates and those past the size are skipped.
        {-2, 1, 7, 1, {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}}},
        {1, -3, 1, 1, {{1, 0}, {1, 1}}},
        // Wholly outside.
        {-5, -5, -1, -1, {}},
        {6, 0, 9, 4, {}},
    };
    for (const auto& c : cases)
    {
        // The cases share one buffer, so red goes back to 0 before each line; otherwise the marks
        // of the case before would be counted too.
        buffer.Fill(0, 0, 0, 255);
        buffer.DrawLine(c.x0, c.y0, c.x1, c.y1, 9, 1, 2, 255);
        EXPECT_EQ(Marked(buffer), c.expected) << c.x0 << "," << c.y0 << " to " << c.x1 << ","
                                              << c.y1;
    }
}

TEST(PixelBufferTexture, PixelsAreRedGreenBlueAlphaAndReachTheTextureOnUpload)
{
    PixelBufferTexture buffer;
    ASSERT_TRUE(buffer.Create(4, 2));
    buffer.Fill(10, 20, 30, 255);
    buffer.SetPixel(3, 1, 9, 8, 7, 6);
    // Both writes use red 9, so one that landed on another pixel would show up in the Marked check
    // below.
    buffer.SetPixel(4, 1, 9, 9, 9, 9); // outside
    buffer.SetPixel(0, 2, 9, 9, 9, 9); // outside
    uint8_t rgba[4] = {};
    ASSERT_TRUE(buffer.GetPixel(3, 1, rgba));
    // The four components differ, so any swap in their order fails here.
    EXPECT_EQ(std::vector<uint8_t>(rgba, rgba + 4), (std::vector<uint8_t>{9, 8, 7, 6}));
    ASSERT_TRUE(buffer.GetPixel(0, 0, rgba));
    EXPECT_EQ(std::vector<uint8_t>(rgba, rgba + 4), (std::vector<uint8_t>{10, 20, 30, 255}));
    // Column 4 of row 0 must be refused: its plain offset, 4 * 4 = 16, is already the first pixel
    // of row 1.
    EXPECT_FALSE(buffer.GetPixel(4, 0, rgba));
    EXPECT_EQ(Marked(buffer), (Points{{3, 1}}));

    NiPixelData* pixels = buffer.GetPixelData();
    ASSERT_NE(pixels, nullptr);
    const uint32_t revision = pixels->GetRevisionID();
    // Drawing changes only the buffer; the texture gets it with the upload.
    EXPECT_NE(pixels->GetPixels(0)[0], 10);
    buffer.Upload();
    EXPECT_GT(pixels->GetRevisionID(), revision);
    EXPECT_EQ(std::memcmp(pixels->GetPixels(0), buffer.GetBuffer().data(), buffer.GetBufferSize()),
              0);
    // Row 1, column 3 of a texture 4 wide is pixel 7, so its red byte is at offset 28.
    EXPECT_EQ(pixels->GetPixels(0)[(1 * 4 + 3) * 4], 9);
}
