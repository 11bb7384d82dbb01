// DXT blocks decode bit-exactly in both colour modes, with both alpha kinds, and partial
// blocks at level edges.
#include "engine/dx9/DXTDecompressor.h"
#include "engine/main/NiPixelData.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace
{
using Pixels = std::array<uint8_t, 64>;

Pixels DecodeDXT1(const std::array<uint8_t, 8>& kBlock)
{
    Pixels k{};
    DXTDecompressor::DecodeDXT1Colour(kBlock.data(), k.data());
    return k;
}

std::array<uint8_t, 4> At(const Pixels& k, uint32_t uiPixel)
{
    return {k[4 * uiPixel], k[4 * uiPixel + 1], k[4 * uiPixel + 2], k[4 * uiPixel + 3]};
}
} // namespace

TEST(DXTDecompressorTest, FourColourModeInterpolatesAndTruncates)
{
    // c0 = 0xFFFF (248, 252, 248) > c1 = 0x0841 (8, 8, 8); index bytes pick 0, 1, 2, 3 per row.
    const Pixels k = DecodeDXT1({0xFF, 0xFF, 0x41, 0x08, 0xE4, 0xE4, 0xE4, 0x1B});
    using C = std::array<uint8_t, 4>;
    EXPECT_EQ(At(k, 0), (C{248, 252, 248, 255}));
    EXPECT_EQ(At(k, 1), (C{8, 8, 8, 255}));
    EXPECT_EQ(At(k, 2), (C{168, 170, 168, 255})); // (2 * 248 + 8) / 3, (2 * 252 + 8) / 3
    EXPECT_EQ(At(k, 3), (C{88, 89, 88, 255}));    // (248 + 16) / 3, (252 + 16) / 3
    // Last row: byte 0x1B gives indices 3, 2, 1, 0.
    EXPECT_EQ(At(k, 12), At(k, 3));
    EXPECT_EQ(At(k, 15), At(k, 0));

    // The four-colour decoder of DXT3/5 writes the same colours and leaves alpha alone.
    Pixels kFour;
    kFour.fill(0x77);
    const uint8_t aucBlock[8] = {0xFF, 0xFF, 0x41, 0x08, 0xE4, 0xE4, 0xE4, 0x1B};
    DXTDecompressor::DecodeFourColour(aucBlock, kFour.data());
    for (uint32_t p = 0; p < 16; ++p)
    {
        EXPECT_EQ(kFour[4 * p + 3], 0x77);
        EXPECT_EQ(0, std::memcmp(&kFour[4 * p], &k[4 * p], 3)) << p;
    }
}

TEST(DXTDecompressorTest, ThreeColourModeAveragesAndMakesIndexThreeTransparent)
{
    // c0 = c1: three-colour mode; index 3 is the endpoint colour (the average) with alpha 0.
    const Pixels kEqual = DecodeDXT1({0x1F, 0xF8, 0x1F, 0xF8, 0xFF, 0x00, 0x00, 0x00});
    using C = std::array<uint8_t, 4>;
    EXPECT_EQ(At(kEqual, 0), (C{248, 0, 248, 0}));
    EXPECT_EQ(At(kEqual, 4), (C{248, 0, 248, 255}));
    // c0 < c1: colour 2 = truncated average with alpha 255, colour 3 the same with alpha 0.
    const Pixels k = DecodeDXT1({0x01, 0x00, 0x20, 0x00, 0x0E, 0, 0, 0}); // indices 2, 3, 0, 0
    // c0 = (0, 0, 8), c1 = (0, 4, 0).
    EXPECT_EQ(At(k, 0), (C{0, 2, 4, 255}));
    EXPECT_EQ(At(k, 1), (C{0, 2, 4, 0}));
    EXPECT_EQ(At(k, 2), (C{0, 0, 8, 255}));
}

TEST(DXTDecompressorTest, ExplicitAndInterpolatedAlpha)
{
    DXTDecompressor kDecompressor;
    Pixels k{};
    const uint8_t aucExplicit[8] = {0xF0, 0x5A, 0, 0, 0, 0, 0, 0xFF};
    kDecompressor.DecodeExplicitAlpha(aucExplicit, k.data());
    EXPECT_EQ(k[3], 0);       // low nibble 0
    EXPECT_EQ(k[4 + 3], 255); // high nibble 15
    EXPECT_EQ(k[8 + 3], 170); // 0xA * 17
    EXPECT_EQ(k[12 + 3], 85); // 0x5 * 17
    EXPECT_EQ(k[60 + 3], 255);

    // a0 > a1: eight values; indices 0..7 for pixels 0..7 and 7..0 for pixels 8..15.
    const uint32_t uiLow = 0 | 1 << 3 | 2 << 6 | 3 << 9 | 4 << 12 | 5 << 15 | 6 << 18 | 7 << 21;
    const uint32_t uiHigh = 7 | 6 << 3 | 5 << 6 | 4 << 9 | 3 << 12 | 2 << 15 | 1 << 18 | 0u << 21;
    uint8_t aucInterp[8] = {200,
                            10,
                            static_cast<uint8_t>(uiLow),
                            static_cast<uint8_t>(uiLow >> 8),
                            static_cast<uint8_t>(uiLow >> 16),
                            static_cast<uint8_t>(uiHigh),
                            static_cast<uint8_t>(uiHigh >> 8),
                            static_cast<uint8_t>(uiHigh >> 16)};
    DXTDecompressor::DecodeInterpolatedAlpha(aucInterp, k.data());
    const uint8_t aucEight[8] = {200,
                                 10,
                                 (6 * 200 + 10) / 7,
                                 (5 * 200 + 20) / 7,
                                 (4 * 200 + 30) / 7,
                                 (3 * 200 + 40) / 7,
                                 (2 * 200 + 50) / 7,
                                 (200 + 60) / 7};
    for (uint32_t p = 0; p < 8; ++p)
    {
        EXPECT_EQ(k[4 * p + 3], aucEight[p]) << p;
        EXPECT_EQ(k[4 * (15 - p) + 3], aucEight[p]) << p;
    }
    // a0 <= a1: six values, then 0 and 255.
    aucInterp[0] = 10;
    aucInterp[1] = 200;
    DXTDecompressor::DecodeInterpolatedAlpha(aucInterp, k.data());
    const uint8_t aucSix[8] = {
        10, 200, (4 * 10 + 200) / 5, (3 * 10 + 400) / 5, (2 * 10 + 600) / 5, (10 + 800) / 5,
        0,  255};
    for (uint32_t p = 0; p < 8; ++p)
        EXPECT_EQ(k[4 * p + 3], aucSix[p]) << p;
}

TEST(DXTDecompressorTest, LevelsCopyOnlyTheirPartOfEdgeBlocks)
{
    // 6 x 2 DXT5 with a 3 x 1 second level: two blocks, then one.
    NiPixelData kSource(6, 2, PixelFormatDesc::DXT5Format(), 2);
    ASSERT_EQ(kSource.GetSizeInBytes(0), 32u);
    ASSERT_EQ(kSource.GetSizeInBytes(1), 16u);
    uint8_t* puc = kSource.GetPixels(0);
    // Block 0: alpha 255 everywhere (a0 = a1 = 255, indices 0), colour 0xF800 (red) index 0.
    const uint8_t aucRed[16] = {255, 255, 0, 0, 0, 0, 0, 0, 0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0};
    // Block 1: alpha 0x40, colour 0x001F (blue); its columns 2 and 3 fall outside the level.
    const uint8_t aucBlue[16] = {0x40, 0x40, 0, 0, 0, 0, 0, 0, 0x1F, 0x00, 0x1F, 0x00, 0, 0, 0, 0};
    std::memcpy(puc, aucRed, 16);
    std::memcpy(puc + 16, aucBlue, 16);
    std::memcpy(kSource.GetPixels(1), aucBlue, 16);

    DXTDecompressor kDecompressor;
    NiPixelDataPtr spResult = kDecompressor.Decompress(kSource);
    ASSERT_TRUE(spResult);
    EXPECT_TRUE(spResult->GetPixelFormat() == PixelFormatDesc::RGBA32());
    ASSERT_EQ(spResult->GetNumMipmapLevels(), 2u);
    const uint8_t aucWantRed[4] = {248, 0, 0, 255}, aucWantBlue[4] = {0, 0, 248, 0x40};
    for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t x = 0; x < 6; ++x)
            EXPECT_EQ(0, std::memcmp(spResult->GetPixelPointer(x, y, 0),
                                     x < 4 ? aucWantRed : aucWantBlue, 4))
                << x << "," << y;
    for (uint32_t x = 0; x < 3; ++x)
        EXPECT_EQ(0, std::memcmp(spResult->GetPixelPointer(x, 0, 1), aucWantBlue, 4));

    NiPixelData kPlain(4, 4, PixelFormatDesc::RGBA32());
    EXPECT_EQ(kDecompressor.Decompress(kPlain), nullptr);
}
