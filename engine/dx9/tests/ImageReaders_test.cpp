// The image-file readers against the fixture images (fixtures/make_images.py) and damaged
// copies of them.
#include "ImageFixtures.h"

#include "engine/dx9/BMPImageReader.h"
#include "engine/dx9/DDSImageReader.h"
#include "engine/dx9/JPEGImageReader.h"
#include "engine/dx9/NiDevImageConverter.h"
#include "engine/dx9/PNGImageReader.h"
#include "engine/dx9/SGIImageReader.h"
#include "engine/dx9/TGAImageReader.h"
#include "engine/main/NiPalette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include <cstdio> // jpeglib.h needs FILE
#include <jpeglib.h>

using namespace imagetest;

namespace
{
using Expect = std::function<RGBA(uint32_t x, uint32_t y)>;

// Stops at the first wrong byte, but an ASSERT here leaves just this helper and the calling test
// carries on. With uiChannels at 3 the alpha is not compared, because for RGB24 it would be
// PixelAt's own default and not something the reader wrote.
void ExpectPixels(const NiPixelData& kData, uint32_t w, uint32_t h, uint32_t uiChannels,
                  const Expect& kExpect, const std::string& kName)
{
    // The size comes first because PixelAt computes its offsets from the stored width and has no
    // range check of its own.
    ASSERT_EQ(kData.GetWidth(0), w) << kName;
    ASSERT_EQ(kData.GetHeight(0), h) << kName;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
        {
            const RGBA kGot = PixelAt(kData, x, y), kWant = kExpect(x, y);
            for (uint32_t c = 0; c < uiChannels; ++c)
                ASSERT_EQ(kGot[c], kWant[c])
                    << kName << " pixel " << x << "," << y << " byte " << c;
        }
}

// Reorders an entry into the array form of PaletteEntry so that the two compare whole. The index
// is not checked, so it must lie within the palette's entries.
RGBA FromEntry(const NiPalette& kPalette, uint32_t uiIndex)
{
    const NiPalette::Entry& e = kPalette.GetEntries()[uiIndex];
    return {e.r, e.g, e.b, e.a};
}

// The three-channel form readers give to grey images: Grey(1, 1) is 68, so the pixel is {68, 68,
// 68, 255}.
RGBA GreyRGB(uint32_t x, uint32_t y)
{
    return {Grey(x, y), Grey(x, y), Grey(x, y), 255};
}

RGBA RGBOpaque(uint32_t x, uint32_t y)
{
    RGBA k = Colour(x, y);
    k[3] = 255;
    return k;
}

// One row of a RunCases table: the fixture, the format the reader must produce, which may differ
// from the one stored in the file, and the formula for its pixels.
struct FileCase
{
    const char* pcName;
    PixelFormatDesc kFormat;
    uint32_t uiWidth, uiHeight, uiChannels;
    Expect kExpect;
};

// A file that gives no pixels ends the whole table, since ASSERT_TRUE returns from this function;
// a wrong format or level count is reported and the run goes on.
void RunCases(ImageReader& kReader, const std::vector<FileCase>& kCases)
{
    for (const FileCase& k : kCases)
    {
        NiPixelDataPtr spData = ReadFixture(kReader, k.pcName);
        ASSERT_TRUE(spData) << k.pcName;
        EXPECT_TRUE(spData->GetPixelFormat() == k.kFormat) << k.pcName;
        EXPECT_EQ(spData->GetNumMipmapLevels(), 1u) << k.pcName;
        ExpectPixels(*spData, k.uiWidth, k.uiHeight, k.uiChannels, k.kExpect, k.pcName);
    }
}
} // namespace

TEST(TGAReaderTest, TrueColourGreyAndRunLengthImagesInBothRowOrders)
{
    TGAImageReader kReader;
    // Row 2 and the first two pixels of row 1 share one colour. In bottom-up order these 5 + 2 = 7
    // pixels follow one another, so a run can cross the end of a row.
    auto Rle = [](uint32_t x, uint32_t y) -> RGBA
    {
        if (y == 2 || (y == 1 && x < 2))
            return {11, 22, 33, 255};
        return RGBOpaque(x, y);
    };
    // Five-bit channels are expected shifted up with their low three bits zero: a red of 50
    // becomes 48. The DDS reader's rule differs, as it repeats the high bits and gives 49.
    auto Rgb16 = [](uint32_t x, uint32_t y) -> RGBA
    {
        const RGBA k = Colour(x, y);
        return {static_cast<uint8_t>(k[0] & 0xF8), static_cast<uint8_t>(k[1] & 0xF8),
                static_cast<uint8_t>(k[2] & 0xF8), 255};
    };
    RunCases(kReader, {
                          {"rgb24_bottomup.tga", PixelFormatDesc::RGB24(), 5, 3, 3, RGBOpaque},
                          {"rgba32_topdown.tga", PixelFormatDesc::RGBA32(), 5, 3, 4, Colour},
                          {"grey8.tga", PixelFormatDesc::RGB24(), 5, 3, 3, GreyRGB},
                          {"rgb16.tga", PixelFormatDesc::RGB24(), 5, 3, 3, Rgb16},
                          {"rle24.tga", PixelFormatDesc::RGB24(), 5, 3, 3, Rle},
                          {"rle_grey.tga", PixelFormatDesc::RGB24(), 5, 3, 3, GreyRGB},
                      });
}

TEST(TGAReaderTest, ColourMappedImagesKeepIndicesFromTheFirstMapEntry)
{
    TGAImageReader kReader;
    NiPixelDataPtr spMap8 = ReadFixture(kReader, "map8.tga");
    ASSERT_TRUE(spMap8);
    EXPECT_TRUE(spMap8->GetPixelFormat() == PixelFormatDesc::PAL8());
    ASSERT_TRUE(spMap8->GetPalette());
    EXPECT_EQ(spMap8->GetPalette()->GetEntryCount(), 6u);
    for (uint32_t i = 0; i < 6; ++i)
    {
        RGBA kWant = PaletteEntry(i);
        // The expected palette is opaque whatever alpha the formula gives, since this image is
        // PAL8 and not an alpha palette.
        kWant[3] = 255;
        EXPECT_EQ(FromEntry(*spMap8->GetPalette(), i), kWant);
    }
    // Bottom-up file: file row 0 is image row 2.
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 5; ++x)
            EXPECT_EQ(spMap8->GetPixels(0)[y * 5 + x], Index(x, y, 6));

    NiPixelDataPtr spMap4 = ReadFixture(kReader, "map4.tga");
    ASSERT_TRUE(spMap4);
    EXPECT_TRUE(spMap4->GetPixelFormat() == NiDevImageConverter::PALA4());
    ASSERT_TRUE(spMap4->GetPalette());
    EXPECT_TRUE(spMap4->GetPalette()->GetHasAlpha());
    EXPECT_EQ(FromEntry(*spMap4->GetPalette(), 9), PaletteEntry(9));
    // Two pixels share a byte with the left one in the high half, and a 4-wide row takes two
    // bytes. Pixels (2, 1) and (3, 1) have indices 4 and 5, so byte 3 must be 0x45.
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 4; x += 2)
            EXPECT_EQ(spMap4->GetPixels(0)[y * 2 + x / 2],
                      (Index(x, y, 16) << 4) | Index(x + 1, y, 16));

    // A run of 14 pixels over three rows, then one raw pixel.
    NiPixelDataPtr spRle = ReadFixture(kReader, "rle_map8.tga");
    ASSERT_TRUE(spRle);
    for (uint32_t p = 0; p < 15; ++p)
        EXPECT_EQ(spRle->GetPixels(0)[p], p < 14 ? 3 : 1) << p;
}

TEST(TGAReaderTest, HeaderAndDamagedFiles)
{
    TGAImageReader kReader;
    EXPECT_TRUE(kReader.CanRead(".TGA"));
    EXPECT_TRUE(kReader.CanRead(".targa"));
    EXPECT_FALSE(kReader.CanRead(".tg"));

    const std::vector<uint8_t> kMap8 = FixtureBytes("map8.tga");
    ASSERT_FALSE(kMap8.empty());
    MemoryStream kStream(kMap8.data(), static_cast<uint32_t>(kMap8.size()));
    uint32_t w = 0, h = 0;
    PixelFormatDesc kFormat;
    // Set to the opposite of the expected answer, so that the check below proves the reader wrote
    // it.
    bool bMipmapped = true;
    ASSERT_TRUE(kReader.ReadHeader(kStream, w, h, kFormat, bMipmapped));
    EXPECT_EQ(w, 5u);
    EXPECT_EQ(h, 3u);
    EXPECT_FALSE(bMipmapped);
    EXPECT_EQ(kReader.GetLockCount(), 0u);

    // Each damage must be refused.
    const size_t uiPixels = kMap8.size() - 15;
    // The edits rely on the TGA header layout: map type at 1, image type at 2, first map entry at
    // 3, width at 12, height at 14 and pixel bits at 16, with 16-bit values low byte first. The
    // indices are the last 15 bytes of the file, one for each of the 5 x 3 pixels. The map starts
    // at entry 2 and holds six, so stored indices 2 to 7 are valid, and 1 and 8 fall just outside
    // on either side.
    std::vector<std::pair<const char*, std::function<void(std::vector<uint8_t>&)>>> kDamage = {
        {"index below the first map entry", [&](auto& k) { k[uiPixels] = 1; }},
        {"index beyond the map", [&](auto& k) { k[uiPixels + 3] = 2 + 6; }},
        {"image type 4", [](auto& k) { k[2] = 4; }},
        {"colour-mapped without a map", [](auto& k) { k[1] = 0; }},
        {"map beyond 16382 entries",
         [](auto& k)
         {
             // The first entry becomes 0x3FFF = 16383, so the six-entry map now ends at 16389,
             // although its length is unchanged.
             k[3] = 0xFF;
             k[4] = 0x3F;
         }},
        {"pixel bits 12", [](auto& k) { k[16] = 12; }},
        {"truncated pixels", [](auto& k) { k.resize(k.size() - 1); }},
        {"65535 x 65535 pixels in a small file", [](auto& k) { k[12] = k[13] = k[14] = k[15] = 0xFF; }},
        {"truncated header", [](auto& k) { k.resize(10); }},
    };
    for (auto& [pcWhat, kChange] : kDamage)
    {
        // Each case damages a fresh copy, so a refusal comes from that one change and not from an
        // earlier one.
        std::vector<uint8_t> kBytes = kMap8;
        kChange(kBytes);
        EXPECT_FALSE(ReadBytes(kReader, kBytes)) << pcWhat;
    }
    // A run-length image whose packets run out.
    std::vector<uint8_t> kRle = FixtureBytes("rle24.tga");
    kRle.resize(kRle.size() - 4);
    EXPECT_FALSE(ReadBytes(kReader, kRle));
    // The cut file now claims 65535 x 65535 pixels as well. Run-length data may rightly be much
    // shorter than its pixels, so the reader cannot refuse this by comparing the file size with
    // the unpacked size, as it could for plain rows.
    kRle[12] = kRle[13] = kRle[14] = kRle[15] = 0xFF;
    EXPECT_FALSE(ReadBytes(kReader, kRle));
}

// Covers the second argument of ReadFile: pixel data of the same size and format is filled in
// place and returned, while other pixel data is left aside for a new object.
TEST(TGAReaderTest, AFittingPixelDataIsRefilled)
{
    TGAImageReader kReader;
    NiPixelDataPtr spFirst = ReadFixture(kReader, "rgb24_bottomup.tga");
    ASSERT_TRUE(spFirst);
    // Clearing the pixels makes the comparison below prove that the second read wrote them again.
    std::memset(spFirst->GetPixels(0), 0, spFirst->GetSizeInBytes(0));
    std::unique_ptr<BinaryStream> spFile =
        OpenEngineFile(FixturePath("rgb24_bottomup.tga"), 0, 0x8000);
    EXPECT_EQ(kReader.ReadFile(*spFile, spFirst), spFirst);
    ExpectPixels(*spFirst, 5, 3, 3, RGBOpaque, "refilled");
    std::unique_ptr<BinaryStream> spOther = OpenEngineFile(FixturePath("grey8.tga"), 0, 0x8000);
    // The format matches and the 4 x 4 x 3 = 48 bytes would hold the image's 5 x 3 x 3 = 45, so
    // this shows that the dimensions must agree, not just the room.
    NiPixelDataPtr spMismatch = new NiPixelData(4, 4, PixelFormatDesc::RGB24());
    NiPixelDataPtr spNew = kReader.ReadFile(*spOther, spMismatch);
    EXPECT_NE(spNew, spMismatch);
}

TEST(SGIReaderTest, VerbatimAndRunLengthWithOneToFourChannels)
{
    SGIImageReader kReader;
    auto Value = [](uint32_t x, uint32_t y, uint32_t uiChannels) -> RGBA
    {
        // Halving x gives neighbouring pixels the same value, columns 0 and 1, then 2 and 3, which
        // leaves short runs for the run-length files to pack.
        const RGBA k = Colour(x / 2, y);
        const uint8_t g = Grey(x / 2, y);
        // One channel is grey spread over RGB, two are grey with alpha, and three or four are
        // colour without or with alpha. Images with no alpha channel are expected opaque.
        switch (uiChannels)
        {
        case 1:
            return {g, g, g, 255};
        case 2:
            return {g, g, g, k[3]};
        case 3:
            return {k[0], k[1], k[2], 255};
        default:
            return k;
        }
    };
    // Binds the channel count to give a function of x and y, as FileCase needs. Value and the
    // count are captured by copy, because the returned function is used after this call has ended.
    auto Plain = [Value](uint32_t uiChannels)
    { return [Value, uiChannels](uint32_t x, uint32_t y) { return Value(x, y, uiChannels); }; };
    const PixelFormatDesc& kRGB = PixelFormatDesc::RGB24();
    const PixelFormatDesc& kRGBA = PixelFormatDesc::RGBA32();
    // Each channel count appears in verbatim and run-length form with the same expected pixels, so
    // a fault in unpacking shows apart from one in channel handling. The last file must give the
    // same bytes as the plain three-channel one.
    RunCases(kReader, {
                          {"verbatim_grey.sgi", kRGB, 5, 3, 3, Plain(1)},
                          {"verbatim_greyalpha.sgi", kRGBA, 5, 3, 4, Plain(2)},
                          {"verbatim_rgb.rgb", kRGB, 5, 3, 3, Plain(3)},
                          {"verbatim_rgba.rgba", kRGBA, 5, 3, 4, Plain(4)},
                          {"rle_grey.sgi", kRGB, 5, 3, 3, Plain(1)},
                          {"rle_greyalpha.sgi", kRGBA, 5, 3, 4, Plain(2)},
                          {"rle_rgb.rgb", kRGB, 5, 3, 3, Plain(3)},
                          {"rle_rgba.rgba", kRGBA, 5, 3, 4, Plain(4)},
                          {"verbatim16.rgb", kRGB, 5, 3, 3, Plain(3)},
                      });
    EXPECT_TRUE(kReader.CanRead(".INTA"));
    EXPECT_FALSE(kReader.CanRead(".tga"));
}

TEST(SGIReaderTest, DamagedFilesAreRefused)
{
    SGIImageReader kReader;
    const std::vector<uint8_t> kRle = FixtureBytes("rle_rgb.rgb");
    const std::vector<uint8_t> kPlain = FixtureBytes("verbatim_rgb.rgb");
    ASSERT_FALSE(kRle.empty());
    ASSERT_FALSE(kPlain.empty());
    // SGI headers and row tables store numbers high byte first, so the bytes are written one by
    // one and do not depend on the host's order: 0x10000 becomes 00 01 00 00.
    auto SetBE32 = [](std::vector<uint8_t>& k, size_t uiAt, uint32_t ui)
    {
        k[uiAt] = static_cast<uint8_t>(ui >> 24);
        k[uiAt + 1] = static_cast<uint8_t>(ui >> 16);
        k[uiAt + 2] = static_cast<uint8_t>(ui >> 8);
        k[uiAt + 3] = static_cast<uint8_t>(ui);
    };
    // After the 512-byte header come nine 4-byte row offsets, 3 rows for each of 3 channels, so
    // the lengths start at 548. They take another 36 bytes, and row data can begin no earlier than
    // 584.
    const size_t uiLengths = 512 + 4 * 9;
    // Offset 100 points into the header, below the 584 bytes taken by header and tables, and must
    // be refused although it lies inside the file. The length edit hits the last of the nine rows,
    // so checking the first row alone is not enough.
    std::vector<std::pair<const char*, std::function<void(std::vector<uint8_t>&)>>> kDamage = {
        {"row offset beyond the data", [&](auto& k) { SetBE32(k, 512 + 4, 0x7FFFFFF0); }},
        {"row offset inside the tables", [&](auto& k) { SetBE32(k, 512, 100); }},
        {"row length beyond the data", [&](auto& k) { SetBE32(k, uiLengths + 8 * 4, 0x10000); }},
        {"huge row lengths",
         [&](auto& k)
         {
             // In 32-bit arithmetic an offset plus this length wraps to one less than the offset,
             // 584 giving 583, which would look like an end inside the file. The bounds check must
             // not be fooled by that.
             for (int i = 0; i < 9; ++i)
                 SetBE32(k, uiLengths + 4 * i, 0xFFFFFFFF);
         }},
        {"wrong magic", [](auto& k) { k[1] = 0xDB; }},
        {"storage 2", [](auto& k) { k[2] = 2; }},
        {"five channels", [](auto& k) { k[11] = 5; }},
        {"three bytes per channel", [](auto& k) { k[3] = 3; }},
        {"truncated data", [](auto& k) { k.resize(k.size() - 3); }},
    };
    for (auto& [pcWhat, kChange] : kDamage)
    {
        std::vector<uint8_t> kBytes = kRle;
        kChange(kBytes);
        EXPECT_FALSE(ReadBytes(kReader, kBytes)) << pcWhat;
    }
    // Verbatim planes need 5 x 3 x 3 = 45 bytes after the header and have no row tables to check,
    // so the missing byte must be found from the image size.
    std::vector<uint8_t> kShort = kPlain;
    kShort.resize(kShort.size() - 1);
    EXPECT_FALSE(ReadBytes(kReader, kShort));
}

TEST(DDSReaderTest, CompressedFilesKeepTheirBlocksAndLevels)
{
    DDSImageReader kReader;
    struct Case
    {
        const char* pcName;
        PixelFormatDesc kFormat;
        uint32_t uiSize, uiLevels, uiBlock;
    };
    // The DXT5 case has a full chain of 16, 8, 4, 2 and 1 pixels. Levels below 4 pixels still take
    // a whole block, so it holds 16 + 4 + 1 + 1 + 1 = 23 blocks of 16 bytes, 368 in all.
    for (const Case& k : {Case{"dxt1.dds", PixelFormatDesc::DXT1Format(), 4, 1, 8},
                          Case{"dxt3.dds", PixelFormatDesc::DXT3Format(), 4, 1, 16},
                          Case{"dxt5.dds", PixelFormatDesc::DXT5Format(), 16, 5, 16}})
    {
        const std::vector<uint8_t> kBytes = FixtureBytes(k.pcName);
        NiPixelDataPtr spData = ReadBytes(kReader, kBytes);
        ASSERT_TRUE(spData) << k.pcName;
        EXPECT_TRUE(spData->GetPixelFormat() == k.kFormat);
        ASSERT_EQ(spData->GetNumMipmapLevels(), k.uiLevels) << k.pcName;
        EXPECT_EQ(spData->GetWidth(0), k.uiSize);
        // 128 is the 4-byte mark plus the 124-byte DDS header. The total is asserted before the
        // memcmp, which would otherwise read past the pixel data if a level were missing.
        ASSERT_EQ(spData->GetTotalSizeInBytes(), kBytes.size() - 128) << k.pcName;
        // One comparison covers the whole chain, so the levels must lie one after another from
        // level 0, in file order and without gaps.
        EXPECT_EQ(0, std::memcmp(spData->GetPixels(0), kBytes.data() + 128, kBytes.size() - 128));

        // The header is read through a stream of its own, because ReadFile has already moved the
        // first one on.
        MemoryStream kStream(kBytes.data(), static_cast<uint32_t>(kBytes.size()));
        uint32_t w = 0, h = 0;
        PixelFormatDesc kFormat;
        bool bMipmapped = false;
        ASSERT_TRUE(kReader.ReadHeader(kStream, w, h, kFormat, bMipmapped));
        EXPECT_EQ(bMipmapped, k.uiLevels > 1);
    }
}

TEST(DDSReaderTest, PlainFormatsAreWidenedByRepeatingTheirBits)
{
    DDSImageReader kReader;
    // Moves the value to the top of the byte and fills the low bits with its own high bits, so
    // zero stays 0 and the maximum reaches 255. In five bits 31 gives 248 + 7 = 255 and 16 gives
    // 132; in six bits 32 gives 130.
    auto Widen = [](uint32_t v, uint32_t uiBits) -> uint8_t
    { return static_cast<uint8_t>(uiBits == 5 ? (v << 3) | (v >> 2) : (v << 2) | (v >> 4)); };
    // Reduces each channel to its stored width before widening it, which repeats the loss in the
    // file: Colour(1, 0) starts {50, 130, 12} and comes back as {49, 130, 8}.
    auto Rgb565 = [Widen](uint32_t x, uint32_t y) -> RGBA
    {
        const RGBA k = Colour(x, y);
        return {Widen(k[0] >> 3, 5), Widen(k[1] >> 2, 6), Widen(k[2] >> 3, 5), 255};
    };
    auto Argb1555 = [Widen](uint32_t x, uint32_t y) -> RGBA
    {
        const RGBA k = Colour(x, y);
        // A single alpha bit leaves just 0 or 255, decided by the top bit of the source: 80
        // becomes 0 and 150 becomes 255.
        return {Widen(k[0] >> 3, 5), Widen(k[1] >> 3, 5), Widen(k[2] >> 3, 5),
                static_cast<uint8_t>(k[3] & 0x80 ? 255 : 0)};
    };
    RunCases(kReader, {
                          {"argb32.dds", PixelFormatDesc::RGBA32(), 3, 2, 4, Colour},
                          {"abgr32.dds", PixelFormatDesc::RGBA32(), 3, 2, 4, Colour},
                          {"bgr24.dds", PixelFormatDesc::RGB24(), 3, 2, 3, RGBOpaque},
                          {"rgb565.dds", PixelFormatDesc::RGB24(), 3, 2, 3, Rgb565},
                          {"argb1555.dds", PixelFormatDesc::RGBA32(), 3, 2, 4, Argb1555},
                      });
    // The header answers the file's own layout.
    const std::vector<uint8_t> kBytes = FixtureBytes("rgb565.dds");
    MemoryStream kStream(kBytes.data(), static_cast<uint32_t>(kBytes.size()));
    uint32_t w = 0, h = 0;
    PixelFormatDesc kFormat;
    bool bMipmapped = true;
    ASSERT_TRUE(kReader.ReadHeader(kStream, w, h, kFormat, bMipmapped));
    // RunCases has just shown ReadFile giving RGB24 for this file, so a caller must not size its
    // pixel buffer from the format ReadHeader reports.
    EXPECT_TRUE(kFormat == NiDevImageConverter::RGB565());
    EXPECT_FALSE(bMipmapped);
}

TEST(DDSReaderTest, CubeMapsVolumesAndDamagedFilesAreRefused)
{
    DDSImageReader kReader;
    const std::vector<uint8_t> kDXT5 = FixtureBytes("dxt5.dds");
    ASSERT_FALSE(kDXT5.empty());
    // Writes in the host's byte order, which matches the DDS fields on a little-endian machine.
    auto SetU32 = [](std::vector<uint8_t>& k, size_t uiAt, uint32_t ui)
    { std::memcpy(k.data() + uiAt, &ui, 4); };
    // Offsets count from the start of the file and so include the 4-byte mark. The edits touch the
    // header size at 4, height at 12, width at 16, level count at 28, FourCC at 84 and the two
    // caps words at 108 and 112. A 16 x 16 image has at most five levels, which makes six the
    // smallest count that must be refused.
    std::vector<std::pair<const char*, std::function<void(std::vector<uint8_t>&)>>> kDamage = {
        {"cube map", [&](auto& k) { SetU32(k, 112, 0x200); }},
        {"volume", [&](auto& k) { SetU32(k, 112, 0x200000); }},
        {"depth with the depth flag",
         [&](auto& k)
         {
             // The depth field is set together with its flag, so the header plainly declares two
             // slices and the reader cannot pass the value over as unused.
             SetU32(k, 8, 0x1007 | 0x800000);
             SetU32(k, 24, 2);
         }},
        {"six levels for 16 x 16", [&](auto& k) { SetU32(k, 28, 6); }},
        {"level count beyond any chain", [&](auto& k) { SetU32(k, 28, 0xFFFFFFFF); }},
        {"unknown FourCC", [](auto& k) { k[84 + 3] = '2'; }},
        {"no caps", [&](auto& k) { SetU32(k, 108, 0); }},
        {"size 125", [&](auto& k) { SetU32(k, 4, 125); }},
        {"huge size",
         [&](auto& k)
         {
             // Both sides are 2 to the power 30. The block data would take 2 to the power 60
             // bytes, which is zero in 32-bit arithmetic, so a size check done in 32 bits would
             // let it pass. One level keeps the chain length out of the matter.
             SetU32(k, 12, 0x40000000);
             SetU32(k, 16, 0x40000000);
             SetU32(k, 28, 1);
         }},
        {"truncated last level", [](auto& k) { k.resize(k.size() - 1); }},
    };
    for (auto& [pcWhat, kChange] : kDamage)
    {
        std::vector<uint8_t> kBytes = kDXT5;
        kChange(kBytes);
        EXPECT_FALSE(ReadBytes(kReader, kBytes)) << pcWhat;
    }
    // The bit count matters for uncompressed pixels, so this case needs a plain file and not the
    // DXT5 one.
    std::vector<uint8_t> kPlain = FixtureBytes("argb32.dds");
    SetU32(kPlain, 88, 8); // 8 bits per pixel
    EXPECT_FALSE(ReadBytes(kReader, kPlain));
}

TEST(BMPReaderTest, BottomUpTopDownAndPalettes)
{
    BMPImageReader kReader;
    RunCases(kReader, {
                          {"rgb24_bottomup.bmp", PixelFormatDesc::RGB24(), 5, 3, 3, RGBOpaque},
                          {"rgba32_topdown.bmp", PixelFormatDesc::RGBA32(), 3, 2, 4, Colour},
                      });
    // Both files must come out as PAL8 with one byte per index, so the 4-bit one has its packed
    // indices spread. The number beside each name is its colour count and also the first palette
    // entry the file does not fill.
    for (const auto& [pcName, uiColours] : {std::pair{"pal8.bmp", 6u}, std::pair{"pal4.bmp", 16u}})
    {
        NiPixelDataPtr spData = ReadFixture(kReader, pcName);
        ASSERT_TRUE(spData) << pcName;
        EXPECT_TRUE(spData->GetPixelFormat() == PixelFormatDesc::PAL8());
        NiPalette* pkPalette = spData->GetPalette();
        ASSERT_TRUE(pkPalette);
        EXPECT_FALSE(pkPalette->GetHasAlpha());
        // The palette is full size whatever the file holds, so an index beyond the file's colours
        // still finds an entry.
        ASSERT_EQ(pkPalette->GetEntryCount(), 256u);
        RGBA kWant = PaletteEntry(2);
        kWant[3] = 255;
        EXPECT_EQ(FromEntry(*pkPalette, 2), kWant);
        // Unfilled entries are all zero, alpha included, whereas entries from the file have alpha
        // 255.
        EXPECT_EQ(FromEntry(*pkPalette, uiColours), (RGBA{0, 0, 0, 0}));
        for (uint32_t y = 0; y < 3; ++y)
            for (uint32_t x = 0; x < 5; ++x)
                ASSERT_EQ(spData->GetPixels(0)[y * 5 + x], Index(x, y, uiColours)) << pcName;
    }
}

TEST(BMPReaderTest, DamagedFilesAreRefused)
{
    BMPImageReader kReader;
    const std::vector<uint8_t> kPal8 = FixtureBytes("pal8.bmp");
    ASSERT_FALSE(kPal8.empty());
    auto SetU32 = [](std::vector<uint8_t>& k, size_t uiAt, uint32_t ui)
    { std::memcpy(k.data() + uiAt, &ui, 4); };
    // The info header follows the 14-byte file header, which puts its size at 14, width at 18,
    // bits at 28, compression at 30 and colour count at 46. Width 0xFFFFFFFB is -5 when read as
    // signed. Rows of 5 indices are padded to 8 bytes, so cutting up to three bytes would lose
    // padding alone; cutting five reaches real pixels.
    std::vector<std::pair<const char*, std::function<void(std::vector<uint8_t>&)>>> kDamage = {
        {"signature", [](auto& k) { k[0] = 'X'; }},
        {"info size 4", [&](auto& k) { SetU32(k, 14, 4); }},
        {"run-length", [&](auto& k) { SetU32(k, 30, 1); }},
        {"16 bits", [](auto& k) { k[28] = 16; }},
        {"257 colours", [&](auto& k) { SetU32(k, 46, 257); }},
        {"huge width", [&](auto& k) { SetU32(k, 18, 0x7FFFFFFF); }},
        {"negative width", [&](auto& k) { SetU32(k, 18, 0xFFFFFFFB); }},
        {"truncated rows", [](auto& k) { k.resize(k.size() - 5); }},
    };
    for (auto& [pcWhat, kChange] : kDamage)
    {
        std::vector<uint8_t> kBytes = kPal8;
        kChange(kBytes);
        EXPECT_FALSE(ReadBytes(kReader, kBytes)) << pcWhat;
    }
}

TEST(PNGReaderTest, RGBAndRGBAImagesBecomeRGBA32)
{
    PNGImageReader kReader;
    // Hides the one-byte Grey of the fixtures inside this test, which is why the values come
    // through GreyRGB.
    auto Grey = [](uint32_t x, uint32_t y) -> RGBA { return GreyRGB(x, y); };
    // Grey and alpha come from separate formulas, so a reader that copied the grey into the alpha
    // would be caught.
    auto GreyAlpha = [](uint32_t x, uint32_t y) -> RGBA
    {
        RGBA k = GreyRGB(x, y);
        k[3] = Colour(x, y)[3];
        return k;
    };
    const PixelFormatDesc& kRGBA = PixelFormatDesc::RGBA32();
    // All four channels are compared, also for files without alpha, since the reader has to supply
    // the 255 itself. The interlaced file must give the same pixels as the plain one.
    RunCases(kReader, {
                          {"rgb.png", kRGBA, 5, 3, 4, RGBOpaque},
                          {"rgba.png", kRGBA, 5, 3, 4, Colour},
                          {"grey.png", kRGBA, 5, 3, 4, Grey},
                          {"greyalpha.png", kRGBA, 5, 3, 4, GreyAlpha},
                          {"rgb16.png", kRGBA, 5, 3, 4, RGBOpaque},
                          {"rgb_interlaced.png", kRGBA, 5, 3, 4, RGBOpaque},
                      });
    EXPECT_TRUE(kReader.CanRead(".PNG"));
    EXPECT_FALSE(kReader.CanRead(".pn"));
}

TEST(PNGReaderTest, PalettesWithTransparencyAndPackedIndices)
{
    PNGImageReader kReader;
    NiPixelDataPtr spPal8 = ReadFixture(kReader, "pal8_trns.png");
    ASSERT_TRUE(spPal8);
    EXPECT_TRUE(spPal8->GetPixelFormat() == PixelFormatDesc::PALA8());
    ASSERT_TRUE(spPal8->GetPalette());
    ASSERT_EQ(spPal8->GetPalette()->GetEntryCount(), 6u);
    for (uint32_t i = 0; i < 6; ++i)
    {
        RGBA kWant = PaletteEntry(i);
        // A PNG transparency chunk may be shorter than the palette, and the entries it leaves out
        // are opaque. Entries 0 to 2 keep 255, 245 and 235, while entry 3 is 255 and not the
        // formula's 225.
        if (i >= 3)
            kWant[3] = 255;
        EXPECT_EQ(FromEntry(*spPal8->GetPalette(), i), kWant) << i;
    }
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 5; ++x)
            EXPECT_EQ(spPal8->GetPixels(0)[y * 5 + x], Index(x, y, 6));

    NiPixelDataPtr spPal4 = ReadFixture(kReader, "pal4.png");
    ASSERT_TRUE(spPal4);
    EXPECT_TRUE(spPal4->GetPixelFormat() == NiDevImageConverter::PALA4());
    // Six pixels take three bytes per row. Pixels (4, 1) and (5, 1) have indices 6 and 7, so byte
    // 1 * 3 + 2 = 5 must be 0x67.
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 6; x += 2)
            EXPECT_EQ(spPal4->GetPixels(0)[y * 3 + x / 2],
                      (Index(x, y, 16) << 4) | Index(x + 1, y, 16));

    // Four-bit indices of an odd width are widened to bytes: a 4-bit row holds pairs.
    NiPixelDataPtr spNarrow = ReadFixture(kReader, "pal4_1wide.png");
    ASSERT_TRUE(spNarrow);
    EXPECT_TRUE(spNarrow->GetPixelFormat() == PixelFormatDesc::PALA8());
    // One pixel wide and two high, with a byte for each pixel; the indices checked below are 0 and
    // 2.
    ASSERT_EQ(spNarrow->GetSizeInBytes(0), 2u);
    EXPECT_EQ(spNarrow->GetPixels(0)[0], Index(0, 0, 16));
    EXPECT_EQ(spNarrow->GetPixels(0)[1], Index(0, 1, 16));

    // One-bit indices are widened to bytes.
    NiPixelDataPtr spPal1 = ReadFixture(kReader, "pal1.png");
    ASSERT_TRUE(spPal1);
    EXPECT_TRUE(spPal1->GetPixelFormat() == PixelFormatDesc::PALA8());
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 5; ++x)
            EXPECT_EQ(spPal1->GetPixels(0)[y * 5 + x], Index(x, y, 2));
}

TEST(PNGReaderTest, DamagedFilesAreRefusedEveryTime)
{
    PNGImageReader kReader;
    const std::vector<uint8_t> kRGBA = FixtureBytes("rgba.png");
    ASSERT_FALSE(kRGBA.empty());
    // Eight signature bytes and a 4-byte length come before the IHDR name at 12, and the width
    // follows at 16, high byte first. Setting byte 17 to 1 adds 65536 to the width of 5. A cut at
    // 20 bytes ends right after the width.
    std::vector<std::pair<const char*, std::function<void(std::vector<uint8_t>&)>>> kDamage = {
        {"first chunk not IHDR", [](auto& k) { std::memcpy(k.data() + 12, "IHDX", 4); }},
        {"truncated image data", [](auto& k) { k.resize(k.size() - 30); }},
        {"truncated header", [](auto& k) { k.resize(20); }},
        {"width beyond 16 bits", [](auto& k) { k[17] = 1; }},
        {"corrupt compressed data",
         [](auto& k)
         {
             // Flipping every bit is sure to change the bytes, whatever the compressor wrote
             // there.
             k[45] ^= 0xFF;
             k[46] ^= 0xFF;
         }},
    };
    // The same reader takes every damaged file three times over, so state left behind by one
    // failure would upset a later read.
    for (int iRound = 0; iRound < 3; ++iRound)
        for (auto& [pcWhat, kChange] : kDamage)
        {
            std::vector<uint8_t> kBytes = kRGBA;
            kChange(kBytes);
            EXPECT_FALSE(ReadBytes(kReader, kBytes)) << pcWhat;
            // A refused read must give up its locks just as a successful one does.
            EXPECT_EQ(kReader.GetLockCount(), 0u);
        }
    // The reader still works after the failures.
    EXPECT_TRUE(ReadBytes(kReader, kRGBA));

    // 65,535 x 65,535 pixels declared by a 66-byte file: refused from the header, before any
    // pixels are reserved.
    const std::vector<uint8_t> kHuge = FixtureBytes("huge_header.png");
    ASSERT_FALSE(kHuge.empty());
    // The pixel count, 4,294,836,225, just fits in 32 bits, but four bytes for each pixel come to
    // about 17 GB and do not.
    EXPECT_FALSE(ReadBytes(kReader, kHuge));
    MemoryStream kStream(kHuge.data(), static_cast<uint32_t>(kHuge.size()));
    uint32_t uiWidth = 0, uiHeight = 0;
    PixelFormatDesc kFormat;
    bool bMipmapped = false;
    EXPECT_FALSE(kReader.ReadHeader(kStream, uiWidth, uiHeight, kFormat, bMipmapped));
}

TEST(PNGReaderTest, ADamagedFileLeavesThePixelsToReuseAlone)
{
    PNGImageReader kReader;
    NiPixelDataPtr spPixels = ReadFixture(kReader, "rgba.png");
    ASSERT_TRUE(spPixels);
    const std::vector<uint8_t> kBefore(spPixels->GetPixels(0),
                                       spPixels->GetPixels(0) + spPixels->GetSizeInBytes(0));
    std::vector<uint8_t> kCut = FixtureBytes("rgba.png");
    // Cutting the tail leaves the header whole, so the reader accepts the size and format and
    // fails later, in the image data, when it could already have begun to fill the reused pixels.
    kCut.resize(kCut.size() - 30);
    // The cut file holds the same image, so decoding it into these pixels would restore equal
    // bytes and go unseen. The first red is 0 in the image, and the 7 put here would be
    // overwritten.
    std::fill(spPixels->GetPixels(0), spPixels->GetPixels(0) + 4, uint8_t(7));
    MemoryStream kStream(kCut.data(), static_cast<uint32_t>(kCut.size()));
    EXPECT_EQ(kReader.ReadFile(kStream, spPixels), nullptr);
    EXPECT_EQ(spPixels->GetPixels(0)[0], 7);
    // Compares from the second pixel on, since the first was changed on purpose.
    EXPECT_TRUE(std::equal(kBefore.begin() + 4, kBefore.end(), spPixels->GetPixels(0) + 4));
}

namespace
{
// A JPEG of 16 x 16 pixels in four flat 8 x 8 blocks (red, green / blue, white), every
// component sampled in full so that no colour bleeds into the next block; grey images hold
// one grey level per block.
RGBA JpegBlock(uint32_t x, uint32_t y)
{
    static const RGBA kBlocks[4] = {{230, 20, 20, 255}, {20, 230, 20, 255},
                                    {20, 20, 230, 255}, {250, 250, 250, 255}};
    // Blocks are numbered along the rows: (9, 3) gives 0 * 2 + 1 = 1, green, and (3, 9) gives 2,
    // blue.
    return kBlocks[(y / 8) * 2 + x / 8];
}

uint8_t JpegGrey(uint32_t x, uint32_t y)
{
    // The four blocks get the levels 40, 100, 160 and 220, far enough apart that the test's
    // tolerance of 6 cannot mix them up.
    return static_cast<uint8_t>(40 + 60 * ((y / 8) * 2 + x / 8));
}

std::vector<uint8_t> EncodeJpeg(bool bGrey, bool bProgressive)
{
    jpeg_compress_struct kInfo;
    jpeg_error_mgr kError;
    // The error manager must be in place before jpeg_create_compress, which already reports
    // through it.
    kInfo.err = jpeg_std_error(&kError);
    jpeg_create_compress(&kInfo);
    unsigned char* pucOut = nullptr;
    unsigned long uiOut = 0;
    // With a null pointer and size zero, libjpeg allocates the output buffer and grows it as
    // needed; the caller has to free it.
    jpeg_mem_dest(&kInfo, &pucOut, &uiOut);
    kInfo.image_width = 16;
    kInfo.image_height = 16;
    kInfo.input_components = bGrey ? 1 : 3;
    kInfo.in_color_space = bGrey ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults depend on the input colour space, so that is set first. This call also resets
    // the sampling factors, so the changes to them come after it.
    jpeg_set_defaults(&kInfo);
    jpeg_set_quality(&kInfo, 95, TRUE);
    // For colour, libjpeg by default stores the two chroma components at half size, which would
    // mix colours across the block edges.
    for (int i = 0; i < kInfo.num_components; ++i)
        kInfo.comp_info[i].h_samp_factor = kInfo.comp_info[i].v_samp_factor = 1;
    // The scan script must be chosen after the defaults and before compression starts.
    if (bProgressive)
        jpeg_simple_progression(&kInfo);
    jpeg_start_compress(&kInfo, TRUE);
    // Sized for RGB, 48 bytes; a grey row uses the first 16.
    std::vector<uint8_t> kRow(16 * 3);
    // jpeg_write_scanlines moves next_scanline on, which is what ends the loop.
    while (kInfo.next_scanline < 16)
    {
        const uint32_t y = kInfo.next_scanline;
        for (uint32_t x = 0; x < 16; ++x)
            if (bGrey)
                kRow[x] = JpegGrey(x, y);
            else
                for (uint32_t c = 0; c < 3; ++c)
                    kRow[x * 3 + c] = JpegBlock(x, y)[c];
        JSAMPROW pucRow = kRow.data();
        jpeg_write_scanlines(&kInfo, &pucRow, 1);
    }
    // The last coded bytes are written here, and pucOut and uiOut are final only after it.
    // Destroying the compressor does not release that buffer, so it is still there to copy and
    // then free.
    jpeg_finish_compress(&kInfo);
    jpeg_destroy_compress(&kInfo);
    std::vector<uint8_t> kBytes(pucOut, pucOut + uiOut);
    free(pucOut);
    return kBytes;
}

// The offset of the frame header's height (FF C0 or FF C2, length, precision, height, width).
size_t JpegFrameSize(const std::vector<uint8_t>& kBytes)
{
    // Starts behind the two-byte start mark. The bound keeps the four bytes of height and width, i
    // + 5 to i + 8, inside the data.
    for (size_t i = 2; i + 9 < kBytes.size(); ++i)
        if (kBytes[i] == 0xFF && (kBytes[i + 1] == 0xC0 || kBytes[i + 1] == 0xC2))
            return i + 5;
    // Zero can mean not found because the earliest real answer is 2 + 5 = 7.
    return 0;
}
} // namespace

TEST(JPEGReaderTest, ColourGreyAndProgressiveImagesBecomeRGB24)
{
    JPEGImageReader kReader;
    EXPECT_TRUE(kReader.CanRead(".jpg"));
    EXPECT_TRUE(kReader.CanRead(".JPEG"));
    EXPECT_FALSE(kReader.CanRead(".png"));
    const struct
    {
        const char* pcName;
        bool bGrey, bProgressive;
    } kCases[] = {{"colour", false, false}, {"progressive", false, true}, {"grey", true, false}};
    // The images are encoded in memory, and the header and the pixels are then read from the same
    // bytes by one reader, which must accept one image after another.
    for (const auto& kCase : kCases)
    {
        SCOPED_TRACE(kCase.pcName);
        const std::vector<uint8_t> kBytes = EncodeJpeg(kCase.bGrey, kCase.bProgressive);
        const HeaderRead kHeader = ReadHeaderOf(kReader, kBytes);
        ASSERT_TRUE(kHeader.bRead);
        EXPECT_EQ(kHeader.uiWidth, 16u);
        EXPECT_EQ(kHeader.uiHeight, 16u);
        EXPECT_TRUE(kHeader.kFormat == PixelFormatDesc::RGB24());
        EXPECT_FALSE(kHeader.bMipmapped);
        NiPixelDataPtr spPixels = ReadBytes(kReader, kBytes);
        ASSERT_TRUE(spPixels);
        EXPECT_TRUE(spPixels->GetPixelFormat() == PixelFormatDesc::RGB24());
        ASSERT_EQ(spPixels->GetWidth(0), 16u);
        ASSERT_EQ(spPixels->GetHeight(0), 16u);
        // Lossy: each channel within a few steps of what was written.
        for (uint32_t y = 0; y < 16; ++y)
            for (uint32_t x = 0; x < 16; ++x)
            {
                RGBA kWant = JpegBlock(x, y);
                // A grey image must come out as RGB24 with its level in all three channels.
                if (kCase.bGrey)
                    kWant = {JpegGrey(x, y), JpegGrey(x, y), JpegGrey(x, y), 255};
                const RGBA kGot = PixelAt(*spPixels, x, y);
                for (uint32_t c = 0; c < 3; ++c)
                    ASSERT_LE(std::abs(int(kGot[c]) - int(kWant[c])), 6)
                        << "pixel " << x << "," << y << " byte " << c;
            }
    }
}

TEST(JPEGReaderTest, DamagedFilesAreRefusedAndThePixelsToReuseKept)
{
    JPEGImageReader kReader;
    const std::vector<uint8_t> kGood = EncodeJpeg(false, false);
    const size_t uiSize = JpegFrameSize(kGood);
    ASSERT_NE(uiSize, 0u);
    // The start of the scan: its coded data runs from there to the end mark.
    size_t uiScan = 0;
    // Takes the first scan mark after the frame header; the test on uiScan ends the loop once it
    // is found.
    for (size_t i = uiSize; i + 1 < kGood.size() && !uiScan; ++i)
        if (kGood[i] == 0xFF && kGood[i + 1] == 0xDA)
            uiScan = i;
    ASSERT_NE(uiScan, 0u);
    // Damage in the image data is found only when the pixels are read, not by the header.
    const struct
    {
        const char* pcWhat;
        std::function<void(std::vector<uint8_t>&)> kChange;
        // True where ReadHeader must refuse the bytes as well; ReadFile must refuse them in every
        // case.
        bool bHeaderRefused;
    } kDamage[] = {
        {"empty", [](auto& k) { k.clear(); }, true},
        {"no start mark", [](auto& k) { k[1] = 0xD9; }, true},
        {"cut in the header", [&](auto& k) { k.resize(uiSize); }, true},
        {"cut in the image data", [&](auto& k) { k.resize((uiScan + k.size()) / 2); }, false},
        {"no end mark", [](auto& k) { k.resize(k.size() - 2); }, false},
        {"height 0", [&](auto& k) { k[uiSize] = k[uiSize + 1] = 0; }, true},
        {"65535 x 65535", [&](auto& k) { std::fill_n(k.begin() + uiSize, 4, uint8_t(0xFF)); },
         true},
        {"a PNG", [](auto& k) { k = FixtureBytes("rgb.png"); }, true},
    };
    NiPixelDataPtr spReuse = ReadBytes(kReader, kGood);
    ASSERT_TRUE(spReuse);
    // Every byte gets one known value, so a write by any refused read shows in the check after the
    // loops.
    std::fill_n(spReuse->GetPixels(0), spReuse->GetSizeInBytes(0), uint8_t(7));
    for (int iRound = 0; iRound < 2; ++iRound)
        for (const auto& kCase : kDamage)
        {
            SCOPED_TRACE(kCase.pcWhat);
            std::vector<uint8_t> kBytes = kGood;
            kCase.kChange(kBytes);
            MemoryStream kStream(kBytes.data(), static_cast<uint32_t>(kBytes.size()));
            EXPECT_EQ(kReader.ReadFile(kStream, spReuse), nullptr);
            EXPECT_EQ(kReader.GetLockCount(), 0u);
            EXPECT_EQ(ReadHeaderOf(kReader, kBytes).bRead, !kCase.bHeaderRefused);
        }
    // Checked once after both rounds, so it covers all the refused reads together: even a file
    // that breaks off late in its image data must leave the reused pixels as they were.
    EXPECT_TRUE(std::all_of(spReuse->GetPixels(0),
                            spReuse->GetPixels(0) + spReuse->GetSizeInBytes(0),
                            [](uint8_t uc) { return uc == 7; }));
    // The reader still works after the failures, into the pixels handed to it.
    MemoryStream kStream(kGood.data(), static_cast<uint32_t>(kGood.size()));
    EXPECT_EQ(kReader.ReadFile(kStream, spReuse), spReuse);
    // The first block is red with a value near 230, so a 7 here would mean the pixels were handed
    // back unfilled.
    EXPECT_NE(spReuse->GetPixels(0)[0], 7);
}

TEST(TGAReaderTest, MapSizeDoesNotDecideTheIndexWidth)
{
    // 8-bit indices into a 16-entry map stay one byte per pixel; 16-bit indices into a map are
    // looked up into colours.
    TGAImageReader kReader;
    // The header gives a colour-mapped image of 3 x 1 pixels with a map from entry 0, 16 entries
    // of 24 bits, 8-bit indices and top-down rows. A reader that chose four-bit indices from the
    // 16 entries would give a different format and size.
    std::vector<uint8_t> kEight = {0, 1, 1, 0, 0, 16, 0, 24, 0, 0, 0, 0, 3, 0, 1, 0, 8, 0x20};
    for (uint32_t i = 0; i < 16; ++i)
        kEight.insert(kEight.end(), {static_cast<uint8_t>(i), 0, 0});
    kEight.insert(kEight.end(), {15, 0, 7});
    NiPixelDataPtr spEight = ReadBytes(kReader, kEight);
    ASSERT_TRUE(spEight);
    EXPECT_TRUE(spEight->GetPixelFormat() == PixelFormatDesc::PAL8());
    ASSERT_EQ(spEight->GetSizeInBytes(0), 3u);
    EXPECT_EQ(spEight->GetPixels(0)[0], 15);
    EXPECT_EQ(spEight->GetPixels(0)[2], 7);

    // The first map entry is 0x012C = 300 and the map has two entries, so an index is looked up
    // after taking 300 off. The image is 2 x 1 pixels with 16-bit indices stored low byte first.
    std::vector<uint8_t> kSixteen = {0, 1, 1, 0x2C, 0x01, 2, 0, 24, 0,
                                     0, 0, 0, 2,    0,    1, 0, 16, 0x20};
    kSixteen.insert(kSixteen.end(), {3, 2, 1, 6, 5, 4});       // entries 300 and 301
    kSixteen.insert(kSixteen.end(), {0x2D, 0x01, 0x2C, 0x01}); // indices 301, 300
    NiPixelDataPtr spSixteen = ReadBytes(kReader, kSixteen);
    ASSERT_TRUE(spSixteen);
    EXPECT_TRUE(spSixteen->GetPixelFormat() == PixelFormatDesc::RGB24());
    // Map entries are stored blue first, so entry 301, written as 6, 5, 4, reads as red 4, green
    // 5, blue 6.
    EXPECT_EQ(PixelAt(*spSixteen, 0, 0), (RGBA{4, 5, 6, 255}));
    EXPECT_EQ(PixelAt(*spSixteen, 1, 0), (RGBA{1, 2, 3, 255}));
    kSixteen[kSixteen.size() - 1] = 0x02; // index 556: beyond the map
    EXPECT_FALSE(ReadBytes(kReader, kSixteen));
}

TEST(BMPReaderTest, ALongerInformationHeaderComesBeforeThePalette)
{
    BMPImageReader kReader;
    std::vector<uint8_t> kBytes = FixtureBytes("pal8.bmp");
    ASSERT_FALSE(kBytes.empty());
    // The file header and the 40-byte info header end at 54. Adding 68 bytes there makes the info
    // header 108 bytes long, and the 0xEE filler would turn up as palette colours if a reader took
    // the palette from a fixed offset of 54.
    kBytes.insert(kBytes.begin() + 54, 68, 0xEE);
    const uint32_t uiInfo = 108;
    uint32_t uiOffset = 0;
    std::memcpy(&uiOffset, kBytes.data() + 10, 4);
    // The pixel data moves back with the insertion, so the offset stored at byte 10 has to grow by
    // the same 68. It is copied with memcpy because byte 10 is not aligned for a 32-bit access.
    uiOffset += 68;
    std::memcpy(kBytes.data() + 10, &uiOffset, 4);
    std::memcpy(kBytes.data() + 14, &uiInfo, 4);
    NiPixelDataPtr spData = ReadBytes(kReader, kBytes);
    ASSERT_TRUE(spData);
    RGBA kWant = PaletteEntry(3);
    kWant[3] = 255;
    EXPECT_EQ(FromEntry(*spData->GetPalette(), 3), kWant);
    // Byte 7 is pixel (2, 1) of the 5-wide image, whose index is (2 + 2) % 6 = 4. It shows that
    // the pixels, too, were found behind the longer header.
    EXPECT_EQ(spData->GetPixels(0)[7], Index(2, 1, 6));
}
