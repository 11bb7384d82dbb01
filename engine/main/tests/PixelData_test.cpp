/*
 * Checks pixel images and palettes through their public calls and through saved bytes. Images of
 * chosen sizes and formats are built first, and their mipmap counts, offsets and pixel addresses
 * are compared with values worked out by hand. The conformance rows pass a maker and a one-byte
 * edit to the shared harness. The fixture at the end saves a small image, overwrites chosen words
 * of the byte stream and loads it again, so its offsets must follow the block layout of the
 * stream.
 */
#include "Conformance.h"
#include "SceneTestSupport.h"
#include "StreamTestSupport.h"

#include "engine/main/NiPalette.h"
#include "engine/main/NiPixelData.h"
#include "engine/main/NifStream.h"
#include "engine/main/PixelFormatDesc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using conformance::Objects;

namespace
{
NiPixelData* MakePalettised()
{
    // The last argument 0 asks for the full mipmap chain: 4x2, 2x1 and 1x1, so 8 + 2 + 1 = 11
    // bytes at one byte a pixel. The conformance edit below writes into level 1 and needs it to
    // exist.
    NiPixelData* pkData = new NiPixelData(4, 2, PixelFormatDesc::PAL8(), 0);
    for (uint32_t i = 0; i < pkData->GetTotalSizeInBytes(); ++i)
        pkData->GetPixels()[i] = static_cast<uint8_t>(i * 7);
    NiPalette::Entry akEntries[2] = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    pkData->SetPalette(new NiPalette(false, 2, akEntries));
    return pkData;
}

TAMBER_CONFORMANCE_ROW(
    NiPixelData, [] { return Objects{NiObjectPtr(MakePalettised())}; },
    [](NiObject* p) { static_cast<NiPixelData*>(p)->GetPixels(1)[0] ^= 1; });

TAMBER_CONFORMANCE_ROW(
    NiPalette,
    []
    {
        NiPalette::Entry akEntries[3] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
        return Objects{NiObjectPtr(new NiPalette(true, 3, akEntries))};
    },
    [](NiObject* p) { static_cast<NiPalette*>(p)->GetEntries()[2].a = 13; });

TEST(PixelDataTest, MipmapChainsAndLevelLayouts)
{
    // Going from 256 to 1 takes eight halvings, so nine levels. 48 is no power of two and leaves a
    // single level; a zero side gives none.
    EXPECT_EQ(NiPixelData::ComputeMipmapLevels(256, 64), 9u);
    EXPECT_EQ(NiPixelData::ComputeMipmapLevels(256, 48), 1u);
    EXPECT_EQ(NiPixelData::ComputeMipmapLevels(0, 16), 0u);

    NiPixelDataPtr spRGBA = new NiPixelData(64, 32, PixelFormatDesc::RGBA32(), 0);
    ASSERT_EQ(spRGBA->GetNumMipmapLevels(), 7u);
    // Level sizes add up as width * height * 4: 64 * 32 * 4 = 8192, then 32 * 16 * 4 = 2048 more
    // gives 10240. Index 7 is one past the last level and holds the total size.
    const uint32_t auiOffsets[8] = {0, 8192, 10240, 10752, 10880, 10912, 10920, 10924};
    for (uint32_t i = 0; i <= 7; ++i)
        EXPECT_EQ(spRGBA->GetOffset(i), auiOffsets[i]) << i;
    // Level 1 is 32 pixels wide, so (1, 1) is pixel 33, 132 bytes into the level. Column 32 would
    // fit level 0 but not this one, hence the null below.
    EXPECT_EQ(spRGBA->GetPixelPointer(1, 1, 1) - spRGBA->GetPixels(), 8192 + (1 + 32) * 4);
    EXPECT_EQ(spRGBA->GetPixelPointer(32, 0, 1), nullptr) << "outside the level";

    NiPixelDataPtr spDXT1 = new NiPixelData(4, 4, PixelFormatDesc::DXT1Format(), 1);
    EXPECT_EQ(spDXT1->GetTotalSizeInBytes(), 8u);
    EXPECT_EQ(spDXT1->GetPixelPointer(0, 0), nullptr);
    // Compressed levels take whole 4x4 blocks, so even a 2x2 image fills one 16-byte block. Single
    // pixels have no address of their own there, and GetPixelPointer gives null.
    NiPixelDataPtr spDXT3 = new NiPixelData(2, 2, PixelFormatDesc::DXT3Format(), 1);
    EXPECT_EQ(spDXT3->GetSizeInBytes(0), 16u);
    NiPixelDataPtr spFour = new NiPixelData(2, 2, PixelFormatDesc(false, 4), 0);
    EXPECT_EQ(spFour->GetSizeInBytes(1), 0u) << "1 x 1 at four bits";

    PixelFormatDesc kLayout;
    kLayout.InitFromLayout(0xFF, 0xFF00, 0xFF0000, 0, 24);
    EXPECT_EQ(kLayout, PixelFormatDesc::RGB24());
    EXPECT_NE(kLayout, PixelFormatDesc::RGBA32());
    EXPECT_EQ(PixelFormatDesc::RGBA16RedLow().GetPositionWord(), (0u) | (5u << 8) | (10u << 16) | (15u << 24));
}

TEST(PixelDataTest, PalettesCompareEveryByte)
{
    NiPalette::Entry akA[2] = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    NiPalette::Entry akB[2] = {{1, 2, 3, 4}, {5, 6, 7, 9}};
    NiPalettePtr spA = new NiPalette(false, 2, akA);
    NiPalettePtr spB = new NiPalette(false, 2, akB);
    EXPECT_FALSE(spA->IsEqual(spB));
    // Taken while both palettes live. The copy constructor has to raise the count too, or
    // destroying the copy would leave it one short.
    const uint32_t uiCount = NiPalette::GetPaletteCount();
    {
        NiPalettePtr spCopy = new NiPalette(*spA);
        EXPECT_TRUE(spCopy->IsEqual(spA));
        EXPECT_EQ(NiPalette::GetPaletteCount(), uiCount + 1);
    }
    EXPECT_EQ(NiPalette::GetPaletteCount(), uiCount);
}

class PixelDataFileTest : public ::testing::Test
{
protected:
    void SetUp() override { scenetest::EnsureSceneClasses(); }

    // A saved RGBA image without palette; the block starts after the header.
    std::vector<uint8_t> SavedRGBA(size_t& ruiBlock)
    {
        NiPixelDataPtr spData = new NiPixelData(4, 4, PixelFormatDesc::RGBA32(), 0);
        std::vector<uint8_t> kBytes;
        scenetest::RoundTrip({spData}, &kBytes);
        // Builds a header with the same version and class name only to measure it; the size
        // depends on both.
        ruiBlock = niftest::Bytes().Header(NifStream::kCurrentVersion, {"NiPixelData"}, {0}).Size();
        return kBytes;
    }
    // Overwrites four bytes in place in the machine's byte order. There is no range check: uiAt +
    // 4 must stay within the vector.
    static void Put(std::vector<uint8_t>& k, size_t uiAt, uint32_t uiValue)
    {
        std::memcpy(k.data() + uiAt, &uiValue, 4);
    }
};

TEST_F(PixelDataFileTest, DamagedLevelTablesAreRefused)
{
    size_t uiBlock = 0;
    const std::vector<uint8_t> kGood = SavedRGBA(uiBlock);
    ASSERT_FALSE(scenetest::LoadFile(kGood).empty());
    const size_t uiLevels = uiBlock + 36 + 4; // format, palette link
    uint32_t uiSaved = 0;
    std::memcpy(&uiSaved, kGood.data() + uiLevels, 4);
    ASSERT_EQ(uiSaved, 3u) << "the header size guess holds";

    struct Case
    {
        size_t m_uiAt;
        uint32_t m_uiValue;
        // Also the text the loader's error must contain, so a case cannot pass by failing for
        // another reason.
        const char* m_pcWhy;
    };
    // Levels at +0, bytes per pixel +4, level i at +8 + 12 i (w, h, offset), total at +44.
    for (const Case& k : {Case{uiLevels, 16, "more than 15"},
                          Case{uiLevels + 8 + 12 + 8, 200, "offset beyond the total"},
                          Case{uiLevels + 8, 5, "larger than its bytes"},
                          Case{uiLevels + 44, 0x7FFFFFFF, "beyond the block"}})
    {
        // The good image holds 64 + 16 + 4 = 84 bytes in three levels. An offset of 200 lies past
        // that, and a first level 5 wide needs 5 * 4 * 4 = 80 bytes where only 64 precede level 1.
        std::vector<uint8_t> kBytes = kGood;
        Put(kBytes, k.m_uiAt, k.m_uiValue);
        std::string kError;
        EXPECT_TRUE(scenetest::LoadFile(kBytes, &kError).empty()) << k.m_pcWhy;
        EXPECT_NE(kError.find(k.m_pcWhy), std::string::npos) << kError;
    }
}

TEST_F(PixelDataFileTest, OldFilesSpreadFiveBitChannelPositions)
{
    for (uint32_t uiVersion : {NifStream::MakeVersion(10, 1, 0, 102), NifStream::MakeVersion(10, 1, 0, 103)})
    {
        size_t uiBlock = 0;
        std::vector<uint8_t> kBytes = SavedRGBA(uiBlock);
        const size_t uiVersionAt = std::strlen(NifStream::kHeaderLine) + 1;
        Put(kBytes, uiVersionAt, uiVersion);
        // These versions carry a block id in every object's block.
        kBytes.insert(kBytes.begin() + uiBlock, 4, 0);
        const uint32_t uiFiveBit = 1u | (2u << 5) | (3u << 10) | (20u << 15);
        // The 4 skips the block id just inserted, so this write must come after the insert. The
        // position word sits 28 bytes into the format.
        Put(kBytes, uiBlock + 4 + 28, uiFiveBit);
        const auto kObjects = scenetest::LoadFile(kBytes);
        ASSERT_EQ(kObjects.size(), 1u);
        NiPixelData* pkData = NiDynamicCast(NiPixelData, static_cast<NiObject*>(kObjects[0]));
        ASSERT_NE(pkData, nullptr);
        if (uiVersion < NifStream::MakeVersion(10, 1, 0, 103))
            EXPECT_EQ(pkData->GetPixelFormat().GetPositionWord(), 1u | (2u << 8) | (3u << 16) | (20u << 24));
        else
            EXPECT_EQ(pkData->GetPixelFormat().GetPositionWord(), uiFiveBit);
    }
}
} // namespace
