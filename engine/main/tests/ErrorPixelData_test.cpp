// The replacement images of textures whose own image cannot be used.
#include "engine/main/NiPixelData.h"
#include "engine/main/NiTexture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// Reads one pixel as a 32-bit value. The memcpy makes no demand on the alignment of the pixel
// bytes. The offset takes the rows of level 0 as packed and each pixel as 4 bytes, so this only
// suits RGBA32 images: in an 8 pixel wide image, (2, 2) starts at byte (2 * 8 + 2) * 4 = 72.
uint32_t PixelAt(const NiPixelData& kPixels, uint32_t x, uint32_t y)
{
    uint32_t ui = 0;
    std::memcpy(&ui, kPixels.GetPixels(0) + (y * kPixels.GetWidth(0) + x) * 4, 4);
    return ui;
}

// Puts the default callback back whatever a test did.
class ErrorPixelData : public ::testing::Test
{
protected:
    // The callback is static state of NiTexture, so it is reset before a test as well as after it.
    void SetUp() override { NiTexture::SetErrorPixelDataCallback(nullptr); }
    void TearDown() override { NiTexture::SetErrorPixelDataCallback(nullptr); }
};

struct CallbackLog
{
    std::vector<uint32_t> kCodes;
    std::vector<NiTexture*> kTextures;
    bool bMake = true;
};
// Global because the callback is a plain function pointer with no argument for user data. A test
// that uses it must reset it first.
CallbackLog g_kLog;

// Logs the request before it decides on the result, so failed attempts are counted too. The 2 x 2
// size tells its images from the 8 x 8 default ones.
NiPixelData* LoggingCallback(uint32_t uiCode, NiTexture* pkTexture)
{
    g_kLog.kCodes.push_back(uiCode);
    g_kLog.kTextures.push_back(pkTexture);
    return g_kLog.bMake ? new NiPixelData(2, 2, PixelFormatDesc::RGBA32(), 1) : nullptr;
}

TEST_F(ErrorPixelData, EachFailureCodeHasItsOwnCheckerboard)
{
    std::vector<uint32_t> kSeen;
    for (uint32_t uiCode = 0x80000001; uiCode <= 0x80000006; ++uiCode)
    {
        NiPixelData* pkImage = NiTexture::GetErrorPixelData(uiCode, nullptr);
        ASSERT_NE(pkImage, nullptr) << std::hex << uiCode;
        EXPECT_EQ(pkImage->GetWidth(0), 8u);
        EXPECT_EQ(pkImage->GetHeight(0), 8u);
        EXPECT_TRUE(pkImage->GetPixelFormat() == PixelFormatDesc::RGBA32());
        uint32_t uiFirst = 0, uiSecond = 0;
        NiTexture::GetErrorColors(uiCode, uiFirst, uiSecond);
        EXPECT_NE(uiFirst, uiSecond);
        // 2 x 2 squares: the first colour at the corners of the pattern, the second between.
        EXPECT_EQ(PixelAt(*pkImage, 0, 0), uiFirst);
        EXPECT_EQ(PixelAt(*pkImage, 1, 1), uiFirst);
        EXPECT_EQ(PixelAt(*pkImage, 2, 0), uiSecond);
        EXPECT_EQ(PixelAt(*pkImage, 0, 2), uiSecond);
        EXPECT_EQ(PixelAt(*pkImage, 2, 2), uiFirst);
        EXPECT_EQ(PixelAt(*pkImage, 7, 7), uiFirst);
        // Made once and shared.
        EXPECT_EQ(NiTexture::GetErrorPixelData(uiCode, nullptr), pkImage);
        kSeen.push_back(uiFirst);
    }
    // The first colours must differ between all six codes, compared pair by pair.
    for (size_t i = 0; i < kSeen.size(); ++i)
        for (size_t j = i + 1; j < kSeen.size(); ++j)
            EXPECT_NE(kSeen[i], kSeen[j]) << i << " " << j;

    // 0x80000000 and 0x80000007 lie just outside the valid range; codes out of range give null,
    // not a fallback image.
    for (uint32_t uiCode : {0u, 1u, 0x7FFFFFFFu, 0x80000000u, 0x80000007u, 0xFFFFFFFFu})
        EXPECT_EQ(NiTexture::GetErrorPixelData(uiCode, nullptr), nullptr) << std::hex << uiCode;
}

TEST_F(ErrorPixelData, TheCallbackMakesEachImageOnce)
{
    g_kLog = CallbackLog{};
    NiTexture::SetErrorPixelDataCallback(&LoggingCallback);
    auto* pkTexture = reinterpret_cast<NiTexture*>(0x1000); // only passed through
    NiPixelData* pkImage = NiTexture::GetErrorPixelData(NiTexture::ERROR_NO_IMAGE, pkTexture);
    ASSERT_NE(pkImage, nullptr);
    EXPECT_EQ(pkImage->GetWidth(0), 2u);
    // Images are kept per code, not per texture: another texture argument still returns the first
    // image.
    EXPECT_EQ(NiTexture::GetErrorPixelData(NiTexture::ERROR_NO_IMAGE, nullptr), pkImage);
    EXPECT_NE(NiTexture::GetErrorPixelData(NiTexture::ERROR_BAD_SIZE, nullptr), nullptr);
    EXPECT_EQ(NiTexture::GetErrorPixelData(0, nullptr), nullptr);
    // Four requests, two log entries: the repeated code came from the stored image, and code 0
    // never reached the callback.
    ASSERT_EQ(g_kLog.kCodes,
              (std::vector<uint32_t>{NiTexture::ERROR_NO_IMAGE, NiTexture::ERROR_BAD_SIZE}));
    EXPECT_EQ(g_kLog.kTextures[0], pkTexture);

    // An image the callback cannot make is asked for again next time.
    g_kLog.bMake = false;
    EXPECT_EQ(NiTexture::GetErrorPixelData(NiTexture::ERROR_NO_FORMAT, nullptr), nullptr);
    EXPECT_EQ(NiTexture::GetErrorPixelData(NiTexture::ERROR_NO_FORMAT, nullptr), nullptr);
    // Two entries from before plus one for each failed attempt; a null result is not stored.
    EXPECT_EQ(g_kLog.kCodes.size(), 4u);

    // Back to the default: the callback's images are gone.
    NiTexture::SetErrorPixelDataCallback(nullptr);
    // A width of 2 here would mean that the callback's image had outlived the change.
    EXPECT_EQ(NiTexture::GetErrorPixelData(NiTexture::ERROR_NO_IMAGE, nullptr)->GetWidth(0), 8u);
    EXPECT_EQ(g_kLog.kCodes.size(), 4u);
}

TEST_F(ErrorPixelData, ReleaseDropsTheSharedImages)
{
    // Holding a reference keeps the image alive past the release. The count of 2 is this pointer
    // and the shared store.
    NiPixelDataPtr spImage = NiTexture::GetErrorPixelData(NiTexture::ERROR_BAD_SIZE, nullptr);
    ASSERT_NE(spImage, nullptr);
    EXPECT_EQ(spImage->GetRefCount(), 2u);
    NiTexture::ReleaseErrorPixelData();
    EXPECT_EQ(spImage->GetRefCount(), 1u);
    // Made again when asked for.
    NiPixelData* pkAgain = NiTexture::GetErrorPixelData(NiTexture::ERROR_BAD_SIZE, nullptr);
    ASSERT_NE(pkAgain, nullptr);
    // The old image is still held by spImage, so its address cannot be reused and a different
    // pointer proves a new object.
    EXPECT_NE(pkAgain, static_cast<NiPixelData*>(spImage));
}
} // namespace
