// The replacement images the renderer shows for textures whose own image cannot be used.
#include "engine/main/NiPixelData.h"
#include "engine/main/NiSourceTexture.h"
#include "engine/main/PixelFormatDesc.h"
#include "engine/main/PlaceholderPixelData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// Copies one pixel into the low bytes of a zeroed word, so a 16-bit pixel compares directly with a
// value such as 0xF800 on a little-endian machine. Rows are taken as unpadded, and a pixel must
// have from one to four whole bytes.
uint32_t PixelAt(const NiPixelData& kPixels, uint32_t x, uint32_t y)
{
    const uint32_t uiBytes = kPixels.GetPixelFormat().GetBitsPerPixel() / 8;
    uint32_t ui = 0;
    std::memcpy(&ui, kPixels.GetPixels(0) + (y * kPixels.GetWidth(0) + x) * uiBytes, uiBytes);
    return ui;
}

// Puts the default generator and format back whatever a test did.
class Placeholders : public ::testing::Test
{
protected:
    // Generator and format are set through free functions and outlast a test, so they are reset
    // before the test as well as after it.
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset()
    {
        SetPlaceholderGenerator(nullptr);
        SetPlaceholderPixelFormat(PixelFormatDesc::RGBA32());
    }
};

struct GeneratorLog
{
    std::vector<uint32_t> kIds;
    std::vector<NiTexture*> kTextures;
};
// Global because the generator is a plain function pointer and has no argument for a context of
// its own.
GeneratorLog g_kLog;

// Answers null on purpose: the test can then see that the null is passed on and not replaced by a
// default image.
NiPixelData* LoggingGenerator(NiTexture* pkTexture, uint32_t uiId)
{
    g_kLog.kIds.push_back(uiId);
    g_kLog.kTextures.push_back(pkTexture);
    return nullptr;
}
} // namespace

TEST_F(Placeholders, ColoursAndQuartersByIdInTheStandardFormat)
{
    // Colour A, colour B (top-left and bottom-right quarters), as 0xAABBGGRR in RGBA32.
    const struct
    {
        // Where A equals B the image is one solid colour. Red is the lowest byte, so 0xFF0000FF is
        // opaque red and 0xFFFF0000 opaque blue.
        uint32_t uiId, uiA, uiB;
    } kCases[] = {
        {0x80000000, 0xFFFF00FF, 0xFFFF00FF}, {0x80000001, 0xFF00FFFF, 0xFFFF0000},
        {0x80000002, 0xFF0000FF, 0xFF00FF00}, {0x80000003, 0xFF00FFFF, 0xFFFFFF00},
        {0x80000004, 0xFF00FFFF, 0xFF0000FF}, {0x80000005, 0xFFFF00FF, 0xFFFF00FF},
        {0x80000006, 0xFFFFFF00, 0xFFFFFF00},
    };
    for (const auto& k : kCases)
    {
        NiPixelData* pkData = GetPlaceholderPixelData(nullptr, k.uiId);
        ASSERT_NE(pkData, nullptr) << std::hex << k.uiId;
        EXPECT_EQ(pkData->GetWidth(0), 8u);
        EXPECT_EQ(pkData->GetHeight(0), 8u);
        EXPECT_EQ(pkData->GetNumMipmapLevels(), 1u);
        // The image is 8x8 with quarters of 4x4: (0, 0) and (3, 3) are opposite corners of the
        // top-left quarter, and (4, 0) is the first pixel past its edge.
        EXPECT_EQ(PixelAt(*pkData, 0, 0), k.uiB) << std::hex << k.uiId;
        EXPECT_EQ(PixelAt(*pkData, 3, 3), k.uiB);
        EXPECT_EQ(PixelAt(*pkData, 7, 7), k.uiB);
        EXPECT_EQ(PixelAt(*pkData, 4, 0), k.uiA) << std::hex << k.uiId; // top right
        EXPECT_EQ(PixelAt(*pkData, 0, 4), k.uiA);                        // bottom left
        // Made once and kept.
        EXPECT_EQ(GetPlaceholderPixelData(nullptr, k.uiId), pkData);
    }
}

TEST_F(Placeholders, IdsThatAreNotPlaceholdersGiveNull)
{
    // The ids probe both ends of the range: 0x7FFFFFFF is just below the first placeholder,
    // 0x80000007 just above the last, and 5 is a valid number without the top bit.
    for (uint32_t uiId : {0u, 5u, 0x7FFFFFFFu, 0x80000007u, 0xFFFFFFFFu})
        EXPECT_EQ(GetPlaceholderPixelData(nullptr, uiId), nullptr) << std::hex << uiId;
}

TEST_F(Placeholders, ANewFormatRebuildsThemInThatFormat)
{
    // Held by a smart pointer because the format change makes the cache drop this image. While it
    // lives its address cannot be reused, so the pointer comparison below means something.
    NiPixelDataPtr spOld = GetPlaceholderPixelData(nullptr, PLACEHOLDER_FACE_MISMATCH);
    ASSERT_NE(spOld, nullptr);
    // 5-6-5: red in the top five bits, green in the middle six.
    SetPlaceholderPixelFormat(PixelFormatDesc::FromLayout(0xF800, 0x07E0, 0x001F, 0, 16));
    NiPixelData* pkNew = GetPlaceholderPixelData(nullptr, PLACEHOLDER_FACE_MISMATCH);
    ASSERT_NE(pkNew, nullptr);
    EXPECT_NE(pkNew, static_cast<NiPixelData*>(spOld));
    EXPECT_EQ(pkNew->GetPixelFormat().GetBitsPerPixel(), 16u);
    EXPECT_EQ(PixelAt(*pkNew, 4, 0), 0xF800u); // red: 255 << 11 masked
    // Full green fills the six bits from 5 to 10: 63 << 5 = 0x07E0.
    EXPECT_EQ(PixelAt(*pkNew, 0, 0), 0x07E0u); // green
    // The caller's reference keeps the old image alive and unchanged.
    EXPECT_EQ(PixelAt(*spOld, 4, 0), 0xFF0000FFu);
}

TEST_F(Placeholders, AGeneratorGetsTheTextureAndTheIdAndNullRestoresTheDefault)
{
    // The log outlives a test, so entries from an earlier run would spoil the exact comparisons
    // below.
    g_kLog = {};
    SetPlaceholderGenerator(&LoggingGenerator);
    NiPointer<NiSourceTexture> spTexture =
        NiSourceTexture::CreateFromFile("missing.tga", TextureFormatPrefs());
    EXPECT_EQ(GetPlaceholderPixelData(spTexture, PLACEHOLDER_NO_IMAGE), nullptr);
    EXPECT_EQ(GetPlaceholderPixelData(spTexture, 3), nullptr); // not negative: never asked
    // Two requests but one entry: id 3 was turned away before the generator was called.
    EXPECT_EQ(g_kLog.kIds, std::vector<uint32_t>{PLACEHOLDER_NO_IMAGE});
    EXPECT_EQ(g_kLog.kTextures, std::vector<NiTexture*>{static_cast<NiTexture*>(spTexture)});

    SetPlaceholderGenerator(nullptr);
    // The same id got null a moment ago, so that answer must not stick once the default generator
    // is back.
    EXPECT_NE(GetPlaceholderPixelData(spTexture, PLACEHOLDER_NO_IMAGE), nullptr);
}

TEST_F(Placeholders, ReleaseMakesThemAgainOnTheNextRequest)
{
    NiPixelDataPtr spImage = GetPlaceholderPixelData(nullptr, PLACEHOLDER_BAD_SIZE);
    ASSERT_NE(spImage, nullptr);
    // Counts the reference held here together with the one of the cache, so a release must lower
    // it by exactly one and leave the image alive.
    const uint32_t uiHeld = spImage->GetRefCount();
    ReleasePlaceholders();
    EXPECT_EQ(spImage->GetRefCount(), uiHeld - 1); // the cache let go
    NiPixelData* pkAgain = GetPlaceholderPixelData(nullptr, PLACEHOLDER_BAD_SIZE);
    ASSERT_NE(pkAgain, nullptr);
    EXPECT_NE(pkAgain, static_cast<NiPixelData*>(spImage));
}
