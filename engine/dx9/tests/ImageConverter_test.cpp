// The renderer library's image converter: reader order, conversion through the row
// converters, mipmaps, bump maps, planar RGB, alpha scaling, mip chains from files and the
// choice of target formats.
#include "ImageFixtures.h"

#include "engine/dx9/BMPImageReader.h"
#include "engine/dx9/DDSImageReader.h"
#include "engine/dx9/NiDevImageConverter.h"
#include "engine/dx9/PNGImageReader.h"
#include "engine/dx9/SGIImageReader.h"
#include "engine/dx9/TGAImageReader.h"
#include "engine/main/NIFImageReader.h"
#include "engine/main/NiPalette.h"
#include "engine/main/NiTexture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

using namespace imagetest;

namespace
{
// A reader that accepts one extension, records its calls and reads nothing.
class SpyReader : public ImageReader
{
public:
    // The log belongs to the test and is held by pointer, so it has to outlive any call made
    // through the converter that holds this reader.
    explicit SpyReader(std::string kExtension, std::vector<std::string>* pkLog)
        : m_kExtension(std::move(kExtension)), m_pkLog(pkLog)
    {
    }
    // The match is exact and includes the dot, as in ".tga". The query is not logged, so the log
    // holds just the attempts to read.
    bool CanRead(const char* pcExtension) const override { return m_kExtension == pcExtension; }
    NiPixelData* ReadFile(BinaryStream&, NiPixelData*) override
    {
        m_pkLog->push_back("ReadFile");
        return nullptr;
    }
    bool ReadHeader(BinaryStream&, uint32_t&, uint32_t&, PixelFormatDesc&, bool&) override
    {
        m_pkLog->push_back("ReadHeader");
        return false;
    }

private:
    std::string m_kExtension;
    std::vector<std::string>* m_pkLog;
};

// Builds pixel data and copies kBytes to the start of level 0. The list may be shorter than the
// data, as in Make(4, 4, RGB24, {99}), where just the first byte is set and tests look at no other
// byte of that level.
NiPixelDataPtr Make(uint32_t w, uint32_t h, const PixelFormatDesc& kFormat,
                    std::initializer_list<uint8_t> kBytes, uint32_t uiLevels = 1)
{
    NiPixelDataPtr sp = new NiPixelData(w, h, kFormat, uiLevels);
    EXPECT_LE(kBytes.size(), sp->GetTotalSizeInBytes());
    // An empty list may have a null begin(), which memcpy must not be given even for zero bytes.
    if (kBytes.size())
        std::memcpy(sp->GetPixels(0), kBytes.begin(), kBytes.size());
    return sp;
}

// Copies one mipmap level into a vector, so that a failed comparison prints both byte sequences in
// full.
std::vector<uint8_t> Bytes(const NiPixelData& k, uint32_t uiLevel = 0)
{
    return std::vector<uint8_t>(k.GetPixels(uiLevel),
                                k.GetPixels(uiLevel) + k.GetSizeInBytes(uiLevel));
}

// Fills a palette from the fixture's PaletteEntry colours. The alpha byte is stored even when
// bAlpha is false, which lets tests tell whether a conversion honours the flag or just copies the
// entry.
NiPalette* Palette(bool bAlpha, uint32_t uiEntries)
{
    NiPalette* pk = new NiPalette(bAlpha, uiEntries);
    for (uint32_t i = 0; i < uiEntries; ++i)
    {
        const RGBA k = PaletteEntry(i);
        pk->GetEntries()[i] = {k[0], k[1], k[2], k[3]};
    }
    return pk;
}

// In-memory files served through the engine's file hook.
std::map<std::string, std::vector<uint8_t>>& MemoryFiles()
{
    // One map serves the whole process, so the test that fills it also clears it.
    static std::map<std::string, std::vector<uint8_t>> s_k;
    return s_k;
}

// An unknown name gives a null stream, which stands for a file that does not open. The last two
// parameters are there to fit the hook's signature and are ignored.
std::unique_ptr<BinaryStream> OpenMemoryFile(std::string_view kPath, int32_t, uint32_t)
{
    auto it = MemoryFiles().find(std::string(kPath));
    if (it == MemoryFiles().end())
        return nullptr;
    return std::make_unique<MemoryStream>(it->second.data(),
                                          static_cast<uint32_t>(it->second.size()));
}

// A top-down 24-bit TGA whose every pixel has the given colour.
std::vector<uint8_t> SolidTGA(uint16_t w, uint16_t h, uint8_t ucValue)
{
    // The 18-byte TGA header starts with these twelve bytes: type 2 is uncompressed true colour,
    // and the colour map and origin fields are zero. Width and height follow low byte first, then
    // 24 bits per pixel and 0x20 for a top-left origin.
    std::vector<uint8_t> k = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    k.push_back(static_cast<uint8_t>(w));
    k.push_back(static_cast<uint8_t>(w >> 8));
    k.push_back(static_cast<uint8_t>(h));
    k.push_back(static_cast<uint8_t>(h >> 8));
    k.push_back(24);
    k.push_back(0x20);
    // One value fills all three channels, so the blue-green-red order of a TGA file cannot affect
    // the result. A 4 by 4 image adds 48 bytes.
    k.insert(k.end(), static_cast<size_t>(w) * h * 3, ucValue);
    return k;
}
} // namespace

TEST(DevImageConverterTest, ReadersAreAskedFromTheMostRecentlyAdded)
{
    NiDevImageConverterPtr spConverter = new NiDevImageConverter;
    std::vector<const char*> kOrder;
    NiTPointerList<ImageReader*>& kList = spConverter->GetReaderList();
    // Walks from the head of the list, the order in which readers are asked. typeid on the
    // dereferenced pointer gives the dynamic type of each reader.
    for (NiTListIterator pos = kList.GetHeadPos(); pos; pos = kList.GetNextPos(pos))
        kOrder.push_back(typeid(*kList.Get(pos)).name());
    const std::vector<const char*> kWant = {
        typeid(NIFImageReader).name(), typeid(TGAImageReader).name(), typeid(SGIImageReader).name(),
        typeid(DDSImageReader).name(), typeid(BMPImageReader).name()};
    ASSERT_EQ(kOrder.size(), kWant.size());
    for (size_t i = 0; i < kWant.size(); ++i)
        EXPECT_STREQ(kOrder[i], kWant[i]) << i;

    // An added reader is asked first; when it reads nothing the next reader tries.
    std::vector<std::string> kLog;
    // The spy claims ".tga" ahead of the built-in TGA reader. Its null result must not end the
    // search, so the image still arrives, 5 pixels wide.
    spConverter->AddReader(new SpyReader(".tga", &kLog));
    NiPixelDataPtr spData =
        spConverter->ReadImage(FixturePath("rgb24_bottomup.tga").c_str(), nullptr);
    ASSERT_TRUE(spData);
    EXPECT_EQ(spData->GetWidth(0), 5u);
    PixelFormatDesc kFormat;
    bool bMipmapped = true;
    uint32_t w = 0, h = 0;
    EXPECT_TRUE(
        spConverter->ReadImageHeader(FixturePath("grey8.tga").c_str(), kFormat, bMipmapped, w, h));
    // A grey file is announced as RGB24 by its header, since the reader that answers after the spy
    // reports the format it would deliver.
    EXPECT_TRUE(kFormat == PixelFormatDesc::RGB24());
    // One entry per call shows that the spy was tried once for the image and once for the header,
    // and that its failure led on to the next reader.
    EXPECT_EQ(kLog, (std::vector<std::string>{"ReadFile", "ReadHeader"}));

    // A file that does not open ends the search at once.
    kLog.clear();
    EXPECT_FALSE(spConverter->ReadImage(FixturePath("missing.tga").c_str(), nullptr));
    EXPECT_FALSE(spConverter->CanReadImage(FixturePath("missing.tga").c_str()));
    EXPECT_TRUE(kLog.empty());
    EXPECT_TRUE(spConverter->CanReadImage(FixturePath("dxt5.dds").c_str()));
    // A name whose extension no reader in the list accepts is refused.
    EXPECT_FALSE(spConverter->CanReadImage(FixturePath("make_images.py").c_str()));

    // PNG files reach the PNG reader once it is added.
    EXPECT_FALSE(spConverter->ReadImage(FixturePath("rgba.png").c_str(), nullptr));
    spConverter->AddReader(new PNGImageReader);
    NiPixelDataPtr spPNG = spConverter->ReadImage(FixturePath("rgba.png").c_str(), nullptr);
    ASSERT_TRUE(spPNG);
    EXPECT_EQ(PixelAt(*spPNG, 4, 2), Colour(4, 2));
}

TEST(DevImageConverterTest, WhichFormatsConvert)
{
    NiDevImageConverterPtr spConverter = new NiDevImageConverter;
    using D = NiDevImageConverter;
    PixelFormatDesc kOddBits;
    // The masks are given in the order red, green, blue, alpha. This layout puts red in the low
    // byte, blue in the middle and green on top, which is neither RGB nor BGR order, and the table
    // below expects it to be refused as a target.
    kOddBits.InitFromLayout(0xFF, 0xFF0000, 0xFF00, 0, 24);
    struct Case
    {
        PixelFormatDesc S, T;
        bool bWant;
    };
    // The answer depends on the pair, not on either format alone: PAL8 goes to RGB565 but PAL4
    // does not, and DXT5 can be unpacked to ARGB4444 while RGB24 cannot be packed to DXT1. A
    // compressed format is accepted as a target when the source already has it. The query is also
    // narrower than ConvertLevels: it answers false for RGB565 to RGBA32, a pair that the row
    // converter test below converts.
    const Case akCases[] = {
        {D::PAL4(), D::RGB565(), false},
        {PixelFormatDesc::PAL8(), D::RGB565(), true},
        {D::PAL4(), PixelFormatDesc::RGBA32(), true},
        {D::PAL4(), PixelFormatDesc::PAL8(), false},
        {PixelFormatDesc::PAL8(), PixelFormatDesc::PALA8(), true},
        {PixelFormatDesc::RGB24(), PixelFormatDesc::DXT1Format(), false},
        {PixelFormatDesc::DXT1Format(), PixelFormatDesc::DXT1Format(), true},
        {PixelFormatDesc::DXT5Format(), D::ARGB4444(), true},
        {PixelFormatDesc::RGBA32(), kOddBits, false},
        {PixelFormatDesc::RGBA32(), PixelFormatDesc::BUMPLUMA32(), true},
        {PixelFormatDesc::BUMP16(), PixelFormatDesc::RGB24(), false},
        {PixelFormatDesc::BUMP16(), PixelFormatDesc::BUMPLUMA32(), true},
        {PixelFormatDesc::RGBA16RedLow(), PixelFormatDesc::RGBA16BlueLow(), true},
        {PixelFormatDesc::RGBA16RedLow(), D::RGB565(), false},
        {D::RGB565(), PixelFormatDesc::RGBA32(), false},
    };
    // The row index is printed on failure, as the formats themselves would not be readable.
    for (size_t i = 0; i < std::size(akCases); ++i)
        EXPECT_EQ(spConverter->CanConvertPixelData(akCases[i].S, akCases[i].T), akCases[i].bWant)
            << i;
}

TEST(DevImageConverterTest, RowConvertersPackAndUnpackChannels)
{
    NiDevImageConverterPtr spConverter = new NiDevImageConverter;
    using D = NiDevImageConverter;
    PixelFormatDesc kBGR24;
    // The same 24 bits as RGB24 but with blue in the lowest byte, so {1, 2, 3} in memory means
    // blue 1, green 2, red 3.
    kBGR24.InitFromLayout(0xFF0000, 0xFF00, 0xFF, 0, 24);
    struct Case
    {
        const char* pcWhat;
        NiPixelDataPtr spSource;
        PixelFormatDesc kTarget;
        std::vector<uint8_t> kWant;
    };
    // Index 5 is the last of the six entries, which checks the upper edge of the palette.
    NiPixelDataPtr spPal8 = Make(3, 1, PixelFormatDesc::PAL8(), {0, 2, 5});
    spPal8->SetPalette(Palette(false, 6));
    NiPixelDataPtr spPala8 = Make(2, 1, PixelFormatDesc::PALA8(), {1, 9});
    spPala8->SetPalette(Palette(true, 4)); // index 9 lies beyond the palette
    // One byte holds both pixels: 0x31 is index 3 followed by index 1.
    NiPixelDataPtr spPal4 = Make(2, 1, D::PAL4(), {0x31});
    NiPixelDataPtr spPalBGR = Make(1, 1, PixelFormatDesc::PAL8(), {1});
    spPalBGR->SetPalette(Palette(false, 6));
    spPal4->SetPalette(Palette(false, 16));
    // The expected bytes of the palette cases are built from these entries, so they follow the
    // fixture if its colours change.
    const RGBA e0 = PaletteEntry(0), e1 = PaletteEntry(1), e2 = PaletteEntry(2), e3 = PaletteEntry(3), e5 = PaletteEntry(5);
    // Packed 16-bit values are stored low byte first. For RGB565, {0xFF, 0x84, 0x0F} becomes 31,
    // 33 and 1, which is 0xF800 + 0x0420 + 0x0001 = 0xFC21, written as 0x21, 0xFC. For ARGB4444,
    // {0x12, 0x34, 0x56, 0x78} keeps the high nibbles 1, 3, 5 and 7, giving 0x7135. Going up, the
    // bits are shifted without being repeated below: 31 becomes 0xF8 rather than 0xFF, and a
    // single alpha bit becomes 0x80.
    std::vector<Case> kCases = {
        {"RGB24 to ARGB32 swaps red and blue, alpha opaque",
         Make(1, 1, PixelFormatDesc::RGB24(), {1, 2, 3}),
         D::ARGB32(),
         {3, 2, 1, 0xFF}},
        {"5-bit channels widen with zero low bits",
         Make(1, 1, PixelFormatDesc::RGBA16RedLow(), {0xFF, 0xFF}),
         PixelFormatDesc::RGBA32(),
         {0xF8, 0xF8, 0xF8, 0x80}},
        {"RGBA32 to RGB565 keeps the top bits",
         Make(1, 1, PixelFormatDesc::RGBA32(), {0xFF, 0x84, 0x0F, 9}),
         D::RGB565(),
         {0x21, 0xFC}},
        {"RGBA32 to ARGB4444",
         Make(1, 1, PixelFormatDesc::RGBA32(), {0x12, 0x34, 0x56, 0x78}),
         D::ARGB4444(),
         {0x35, 0x71}},
        {"RGBA32 to BGR 24 bits",
         Make(1, 1, PixelFormatDesc::RGBA32(), {1, 2, 3, 4}),
         kBGR24,
         {3, 2, 1}},
        {"BGR 24 bits to RGBA32",
         Make(1, 1, kBGR24, {1, 2, 3}),
         PixelFormatDesc::RGBA32(),
         {3, 2, 1, 255}},
        {"ARGB32 to RGB24",
         Make(1, 1, D::ARGB32(), {1, 2, 3, 4}),
         PixelFormatDesc::RGB24(),
         {3, 2, 1}},
        {"RGB565 to RGBA32 without alpha writes 255",
         Make(1, 1, D::RGB565(), {0x1F, 0xF8}),
         PixelFormatDesc::RGBA32(),
         {0xF8, 0, 0xF8, 255}},
        {"RGBA16 to BGRA16",
         Make(1, 1, PixelFormatDesc::RGBA16RedLow(), {0x1F, 0x80}),
         PixelFormatDesc::RGBA16BlueLow(),
         {0x00, 0xFC}},
        {"PAL8 to RGB24",
         spPal8,
         PixelFormatDesc::RGB24(),
         {e0[0], e0[1], e0[2], e2[0], e2[1], e2[2], e5[0], e5[1], e5[2]}},
        {"PAL8 to BGR 24 bits", spPalBGR, kBGR24, {e1[2], e1[1], e1[0]}},
        {"PALA8 to RGBA32, an index beyond the palette reads nothing",
         spPala8,
         PixelFormatDesc::RGBA32(),
         {e1[0], e1[1], e1[2], e1[3], 0, 0, 0, 0}},
        {"PAL4 to RGBA32, high nibble first, opaque",
         spPal4,
         PixelFormatDesc::RGBA32(),
         {e3[0], e3[1], e3[2], 255, e1[0], e1[1], e1[2], 255}},
        {"BUMP16 to BUMPLUMA32 with full luma",
         Make(1, 1, PixelFormatDesc::BUMP16(), {0x81, 0x7F}),
         PixelFormatDesc::BUMPLUMA32(),
         {0x81, 0x7F, 0xFF, 0}},
    };
    for (Case& k : kCases)
    {
        // The target takes its size from the source, because ConvertLevels refuses data of
        // different dimensions.
        NiPixelData kTarget(k.spSource->GetWidth(0), k.spSource->GetHeight(0), k.kTarget);
        // 0xFFFFFFFF as the last argument asks for all levels; any other value used in these tests
        // is the number of one level.
        ASSERT_TRUE(spConverter->ConvertLevels(kTarget, *k.spSource, 0xFFFFFFFF)) << k.pcWhat;
        EXPECT_EQ(Bytes(kTarget), k.kWant) << k.pcWhat;
    }
}

TEST(DevImageConverterTest, ConvertLevelsRefusesMismatchesAndHandlesPalettes)
{
    NiDevImageConverterPtr spConverter = new NiDevImageConverter;
    NiPixelDataPtr spRGB = Make(2, 2, PixelFormatDesc::RGB24(), {});
    NiPixelData kWide(4, 2, PixelFormatDesc::RGBA32());
    // A width of 4 against 2 is refused; nothing is scaled to fit.
    EXPECT_FALSE(spConverter->ConvertLevels(kWide, *spRGB, 0xFFFFFFFF));
    // This target has more levels than the source. Converting all of them or level 1 fails for
    // want of source data, while level 0 exists on both sides and succeeds.
    NiPixelData kChain(2, 2, PixelFormatDesc::RGBA32(), 0);
    EXPECT_FALSE(spConverter->ConvertLevels(kChain, *spRGB, 0xFFFFFFFF)); // source has 1 level
    EXPECT_FALSE(spConverter->ConvertLevels(kChain, *spRGB, 1));
    EXPECT_TRUE(spConverter->ConvertLevels(kChain, *spRGB, 0));
    // ConvertLevels does not compress, even when the sizes agree.
    NiPixelData kDXT(2, 2, PixelFormatDesc::DXT1Format());
    EXPECT_FALSE(spConverter->ConvertLevels(kDXT, *spRGB, 0));
    // Indices without a palette have no colours to look up, so the conversion fails instead of
    // inventing some.
    NiPixelDataPtr spNoPalette = Make(2, 2, PixelFormatDesc::PAL8(), {});
    NiPixelData kFromPal(2, 2, PixelFormatDesc::RGB24());
    EXPECT_FALSE(spConverter->ConvertLevels(kFromPal, *spNoPalette, 0));

    // PAL8 to PALA8: indices and palette copied, only the first entry made opaque.
    NiPixelDataPtr spPal = Make(2, 1, PixelFormatDesc::PAL8(), {4, 1});
    spPal->SetPalette(Palette(false, 256));
    NiPixelData kAlpha(2, 1, PixelFormatDesc::PALA8());
    ASSERT_TRUE(spConverter->ConvertLevels(kAlpha, *spPal, 0));
    EXPECT_EQ(Bytes(kAlpha), (std::vector<uint8_t>{4, 1}));
    ASSERT_TRUE(kAlpha.GetPalette());
    // The target must own a separate palette: its first alpha is about to differ from the
    // source's, and sharing would change the source image as well.
    EXPECT_NE(kAlpha.GetPalette(), spPal->GetPalette());
    EXPECT_EQ(kAlpha.GetPalette()->GetEntries()[0].a, 255);
    // Entry 1 keeps the alpha byte that was stored in the source palette, although that palette
    // was created without alpha.
    EXPECT_EQ(kAlpha.GetPalette()->GetEntries()[1].a, PaletteEntry(1)[3]);
    // And back: a new palette without alpha.
    NiPixelData kOpaque(2, 1, PixelFormatDesc::PAL8());
    ASSERT_TRUE(spConverter->ConvertLevels(kOpaque, kAlpha, 0));
    ASSERT_TRUE(kOpaque.GetPalette());
    EXPECT_FALSE(kOpaque.GetPalette()->GetHasAlpha());
    EXPECT_EQ(kOpaque.GetPalette()->GetEntryCount(), 256u);
    // The colours survive the round trip; what is lost is the alpha flag.
    EXPECT_EQ(kOpaque.GetPalette()->GetEntries()[1].r, PaletteEntry(1)[0]);
}

TEST(DevImageConverterTest, MipmapsAreTruncatedBoxAverages)
{
    NiDevImageConverterPtr spConverter = new NiDevImageConverter;
    // Level 1 averages neighbouring pairs and drops the fraction: red (10 + 13) / 2 = 11 and (100
    // + 201) / 2 = 150. Level 2 is made from level 1, not from the source: (11 + 150) / 2 = 80,
    // where averaging the four original reds would give 81.
    NiPixelDataPtr spRow = Make(4, 1, PixelFormatDesc::RGBA32(),
                                {10, 0, 255, 1, 13, 0, 254, 2, 100, 50, 0, 0, 201, 51, 1, 1});
    NiPixelDataPtr spMips = spConverter->GenerateMipmaps(*spRow, nullptr);
    ASSERT_TRUE(spMips);
    ASSERT_EQ(spMips->GetNumMipmapLevels(), 3u);
    EXPECT_EQ(Bytes(*spMips, 1), (std::vector<uint8_t>{11, 0, 254, 1, 150, 50, 0, 0}));
    EXPECT_EQ(Bytes(*spMips, 2), (std::vector<uint8_t>{80, 25, 127, 0}));

    // Four pixels are summed before one division: red 22 / 4 = 5, green 26 / 4 = 6, blue 31 / 4 =
    // 7. The 13 in place of 12 makes the blue remainder 3, so rounding to nearest would show as 8.
    NiPixelDataPtr spSquare =
        Make(2, 2, PixelFormatDesc::RGB24(), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13});
    NiPixelDataPtr spBox = spConverter->GenerateMipmaps(*spSquare, nullptr);
    ASSERT_TRUE(spBox);
    EXPECT_EQ(Bytes(*spBox, 1), (std::vector<uint8_t>{5, 6, 7}));

    // Palettised sources are filtered in 24 or 32 bits; other formats are refused.
    NiPixelDataPtr spPal = Make(2, 2, PixelFormatDesc::PALA8(), {0, 0, 0, 0});
    spPal->SetPalette(Palette(true, 4));
    NiPixelDataPtr spFromPal = spConverter->GenerateMipmaps(*spPal, nullptr);
    ASSERT_TRUE(spFromPal);
    EXPECT_TRUE(spFromPal->GetPixelFormat() == PixelFormatDesc::RGBA32());
    EXPECT_EQ(PixelAt(*spFromPal, 0, 0, 1), PaletteEntry(0));
    NiPixelData kBump(2, 2, PixelFormatDesc::BUMP16());
    EXPECT_FALSE(spConverter->GenerateMipmaps(kBump, nullptr));
}

TEST(DevImageConverterTest, ConvertPixelDataDecompressesMipmapsAndReusesTheGivenData)
{
    NiDevImageConverterPtr spConverter = new NiDevImageConverter;
    using D = NiDevImageConverter;
    // A given pixel data of the right format with enough levels is the answer itself.
    NiPixelDataPtr spSource = Make(4, 4, PixelFormatDesc::RGBA32(), {}, 3);
    // The source is passed as its own target too. With nothing to convert, the same object comes
    // back instead of a copy.
    EXPECT_EQ(spConverter->ConvertPixelData(*spSource, PixelFormatDesc::RGBA32(), spSource, true),
              spSource);
    // Here the format differs from the source, so the given data is filled and returned, which
    // saves the caller an allocation.
    NiPixelDataPtr spGiven = new NiPixelData(4, 4, D::RGB565(), 3);
    EXPECT_EQ(spConverter->ConvertPixelData(*spSource, D::RGB565(), spGiven, true), spGiven);

    // One DXT1 block of one colour, made 16-bit with a generated chain.
    NiPixelDataPtr spDXT =
        Make(4, 4, PixelFormatDesc::DXT1Format(), {0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0});
    NiPixelDataPtr spResult = spConverter->ConvertPixelData(*spDXT, D::RGB565(), nullptr, true);
    ASSERT_TRUE(spResult);
    EXPECT_TRUE(spResult->GetPixelFormat() == D::RGB565());
    ASSERT_EQ(spResult->GetNumMipmapLevels(), 3u);
    EXPECT_EQ(Bytes(*spResult, 2), (std::vector<uint8_t>{0x00, 0xF8}));

    // A height map becomes a bump map on the way.
    NiPixelDataPtr spHeights = Make(2, 1, PixelFormatDesc::RGB24(), {10, 0, 0, 30, 0, 0});
    NiPixelDataPtr spBump =
        spConverter->ConvertPixelData(*spHeights, PixelFormatDesc::BUMP16(), nullptr, false);
    ASSERT_TRUE(spBump);
    EXPECT_EQ(Bytes(*spBump), (std::vector<uint8_t>{20, 0, 20, 0}));

    // DXT1 is no possible target for uncompressed data here either, and the failure is a null
    // result.
    EXPECT_FALSE(
        spConverter->ConvertPixelData(*spSource, PixelFormatDesc::DXT1Format(), nullptr, false));
}

TEST(DevImageConverterTest, BumpMapsFromHeightMaps)
{
    NiDevImageConverterPtr spConverter = new NiDevImageConverter;
    // Heights 10 20 5 / 250 0 7: differences wrap into signed bytes.
    NiPixelDataPtr spRGB = Make(3, 2, PixelFormatDesc::RGB24(),
                                {10, 0, 0, 20, 0, 0, 5, 0, 0, 250, 0, 0, 0, 0, 0, 7, 0, 0});
    // Each pixel stores the height to its right minus its own, then the height below minus its
    // own, modulo 256. At the top left that is 20 - 10 = 10 and 250 - 10 = 240, which reads as -16
    // when signed. The last column and the last row have no such neighbour and repeat the
    // difference before them: the top right pixel takes 241 from 5 - 20 = -15, and the lower row
    // takes 240, 236 and 2 from the upper one.
    NiPixelDataPtr spBump = spConverter->CreateBumpMap(*spRGB, PixelFormatDesc::BUMP16());
    ASSERT_TRUE(spBump);
    EXPECT_TRUE(spBump->GetPixelFormat() == PixelFormatDesc::BUMP16());
    EXPECT_EQ(Bytes(*spBump), (std::vector<uint8_t>{10, 240, 241, 236, 241, 2, //
                                                    6, 240, 7, 236, 7, 2}));
    NiPixelDataPtr spLuma = spConverter->CreateBumpMap(*spRGB, PixelFormatDesc::BUMPLUMA32());
    ASSERT_TRUE(spLuma);
    // The same differences are kept in the first two bytes. RGB24 has no alpha to supply luma, so
    // it is 255.
    EXPECT_EQ(PixelAt(*spLuma, 1, 1), (RGBA{7, 236, 255, 0}));

    // One column: du is 0; RGBA32 carries alpha into luma.
    NiPixelDataPtr spColumn = Make(1, 2, PixelFormatDesc::RGBA32(), {10, 0, 0, 77, 30, 0, 0, 88});
    NiPixelDataPtr spColumnBump = spConverter->CreateBumpMap(*spColumn, PixelFormatDesc::BUMP16());
    ASSERT_TRUE(spColumnBump);
    EXPECT_TRUE(spColumnBump->GetPixelFormat() == PixelFormatDesc::BUMPLUMA32());
    EXPECT_EQ(Bytes(*spColumnBump), (std::vector<uint8_t>{0, 20, 77, 0, 0, 20, 88, 0}));
    // Palette indices are not heights, so palettised data is refused.
    NiPixelData kPal(2, 2, PixelFormatDesc::PAL8());
    EXPECT_FALSE(spConverter->CreateBumpMap(kPal, PixelFormatDesc::BUMP16()));
}

TEST(DevImageConverterTest, PlanarRGBAndAlphaScaling)
{
    NiDevImageConverterPtr spConverter = new NiDevImageConverter;
    NiPixelDataPtr spRGBA =
        Make(2, 1, PixelFormatDesc::RGBA32(), {255, 100, 2, 255, 128, 0, 51, 7});
    // The planes follow one another: both reds, both greens, both blues, with alpha dropped. Each
    // value is scaled by 128 / 255 and truncated, so red 255 gives 128 and blue 51 gives 25.
    NiPixelDataPtr spPlanar = spConverter->CreatePlanarRGB(*spRGBA, 128);
    ASSERT_TRUE(spPlanar);
    EXPECT_EQ(spPlanar->GetPixelFormat().GetKind(), PixelFormatDesc::RGB24NOALPHA);
    EXPECT_EQ(Bytes(*spPlanar), (std::vector<uint8_t>{128, 64, 50, 0, 1, 25}));

    // Scaling works in place and the calls build on each other. 255 leaves alpha as it is, which
    // the next step relies on.
    EXPECT_TRUE(spConverter->ScaleAlpha(spRGBA, 255));
    EXPECT_EQ(spRGBA->GetPixels(0)[3], 255);
    EXPECT_TRUE(spConverter->ScaleAlpha(spRGBA, 128));
    EXPECT_EQ(spRGBA->GetPixels(0)[3], 128);
    // 7 * 128 / 255 is 3.5 and is truncated to 3. The colour channels stay untouched, as the next
    // check shows.
    EXPECT_EQ(spRGBA->GetPixels(0)[7], 3);
    EXPECT_EQ(spRGBA->GetPixels(0)[0], 255);
    EXPECT_TRUE(spConverter->ScaleAlpha(spRGBA, 0));
    EXPECT_EQ(spRGBA->GetPixels(0)[3], 0);
    EXPECT_EQ(spRGBA->GetPixels(0)[7], 0);

    NiPixelDataPtr spPal = Make(1, 1, PixelFormatDesc::PALA8(), {0});
    spPal->SetPalette(Palette(true, 2));
    EXPECT_TRUE(spConverter->ScaleAlpha(spPal, 0));
    // For palettised data the palette is scaled instead of the pixels. Entry 1 changes although no
    // pixel uses it, so any image sharing that palette would change as well.
    EXPECT_EQ(spPal->GetPalette()->GetEntries()[1].a, 0);
    NiPixelDataPtr spRGB = Make(1, 1, PixelFormatDesc::RGB24(), {1, 2, 3});
    // Data without an alpha channel reports failure, as does a null pointer.
    EXPECT_FALSE(spConverter->ScaleAlpha(spRGB, 10));
    EXPECT_FALSE(spConverter->ScaleAlpha(nullptr, 10));
}

TEST(DevImageConverterTest, MipChainsFromOneFilePerLevel)
{
    // Each file has its own fill value, so a byte found in the chain tells which file it came
    // from. The good files halve from 4 to 2 to 1, as the levels must.
    MemoryFiles() = {{"l0.tga", SolidTGA(4, 4, 10)},
                     {"l1.tga", SolidTGA(2, 2, 20)},
                     {"l2.tga", SolidTGA(1, 1, 30)},
                     {"bad.tga", SolidTGA(2, 1, 40)}};
    // The hook is global to the process. It is reset at the end so that other tests open their
    // fixture files from disk.
    SetOpenEngineFileHook(&OpenMemoryFile);
    NiDevImageConverterPtr spConverter = new NiDevImageConverter;

    const char* apcNames[] = {"l0.tga", "l1.tga", "l2.tga", nullptr};
    NiPixelDataPtr spChain = spConverter->ReadMipmapFiles(apcNames, 3, nullptr);
    ASSERT_TRUE(spChain);
    ASSERT_EQ(spChain->GetNumMipmapLevels(), 3u);
    // Byte 47 is the last of level 0, 4 * 4 * 3 = 48 bytes, so the whole level was copied.
    EXPECT_EQ(spChain->GetPixels(0)[47], 10);
    EXPECT_EQ(spChain->GetPixels(1)[0], 20);
    EXPECT_EQ(spChain->GetPixels(2)[2], 30);

    // When pixel data is passed in, it supplies level 0: the first byte is 99 and not the 10 held
    // by "l0.tga".
    NiPixelDataPtr spLevel0 = Make(4, 4, PixelFormatDesc::RGB24(), {99});
    NiPixelDataPtr spWithLevel0 = spConverter->ReadMipmapFiles(apcNames, 3, spLevel0);
    ASSERT_TRUE(spWithLevel0);
    EXPECT_EQ(spWithLevel0->GetPixels(0)[0], 99);

    // "bad.tga" is 2 by 1 where level 1 of a 4 by 4 image has to be 2 by 2.
    const char* apcWrongSize[] = {"l0.tga", "bad.tga", "l2.tga", nullptr};
    EXPECT_FALSE(spConverter->ReadMipmapFiles(apcWrongSize, 3, nullptr));
    // The null entry ends the names before the three requested levels are reached, and a partial
    // chain is not returned.
    const char* apcShort[] = {"l0.tga", "l1.tga", nullptr};
    EXPECT_FALSE(spConverter->ReadMipmapFiles(apcShort, 3, nullptr));
    const char* apcMissing[] = {"l0.tga", "gone.tga", "l2.tga", nullptr};
    EXPECT_FALSE(spConverter->ReadMipmapFiles(apcMissing, 3, nullptr));
    SetOpenEngineFileHook(nullptr);
    MemoryFiles().clear();
}

TEST(DevImageConverterTest, TargetFormatsFromThePreferenceTables)
{
    NiDevImageConverterPtr spConverter = new NiDevImageConverter;
    using D = NiDevImageConverter;
    const PixelFormatDesc& RGB24 = PixelFormatDesc::RGB24();
    const PixelFormatDesc& RGBA32 = PixelFormatDesc::RGBA32();
    struct Case
    {
        uint32_t uiKind, uiLayout, uiAlpha;
        PixelFormatDesc kSource, kWant;
    };
    // The rows pair a target kind, a pixel layout and an alpha format with a source. Alpha counts
    // when the source has it: for kind 2 and layout 1, RGBA32 gives ARGB1555 with alpha format 1
    // and ARGB4444 with 3, while RGB24 gives RGB565. Layout 6 stays close to the source: kind 2
    // keeps DXT3 as it is, but kind 3 turns DXT5 into DXT1. The kind 7 row gets the source format
    // back.
    const Case akCases[] = {
        {0, 4, 3, PixelFormatDesc::PAL8(), RGBA32},
        {0, 4, 3, D::RGB565(), RGBA32},
        {0, 4, 3, RGB24, RGB24},
        {0, 6, 3, PixelFormatDesc::PAL8(), PixelFormatDesc::PAL8()},
        {1, 0, 3, RGB24, PixelFormatDesc::PALA8()},
        {1, 1, 3, RGB24, D::ABGR1555()},
        {1, 5, 3, RGB24, D::PALA4()},
        {1, 6, 3, D::PAL4(), D::PALA4()},
        {1, 6, 3, D::RGB565(), D::ABGR1555()},
        {1, 6, 3, RGB24, RGB24},
        {1, 2, 3, PixelFormatDesc::DXT3Format(), RGBA32},
        {2, 0, 3, RGB24, PixelFormatDesc::PAL8()},
        {2, 5, 3, PixelFormatDesc::PALA8(), PixelFormatDesc::PALA8()},
        {2, 1, 1, RGBA32, D::ARGB1555()},
        {2, 1, 3, RGBA32, D::ARGB4444()},
        {2, 1, 3, RGB24, D::RGB565()},
        {2, 2, 3, RGB24, D::ARGB32()},
        {2, 3, 2, RGBA32, PixelFormatDesc::DXT5Format()},
        {2, 3, 1, RGBA32, PixelFormatDesc::DXT1Format()},
        {2, 4, 3, RGB24, RGBA32},
        {2, 6, 3, D::ARGB1555(), D::ARGB1555()},
        {2, 6, 3, D::ARGB4444(), D::ARGB4444()},
        {2, 6, 3, D::RGB565(), D::RGB565()},
        {2, 6, 3, PixelFormatDesc::DXT3Format(), PixelFormatDesc::DXT3Format()},
        {2, 6, 3, PixelFormatDesc::PAL8(), PixelFormatDesc::PAL8()},
        {2, 6, 3, RGB24, D::ARGB32()},
        {3, 1, 3, RGBA32, D::ARGB3444()},
        {3, 1, 3, RGB24, D::RGB565()},
        {3, 3, 2, RGBA32, PixelFormatDesc::DXT1Format()},
        {3, 6, 3, PixelFormatDesc::DXT5Format(), PixelFormatDesc::DXT1Format()},
        {3, 6, 3, D::ARGB1555(), D::ARGB3444()},
        {3, 6, 3, RGB24, RGBA32},
        {3, 2, 3, RGB24, RGBA32},
        {7, 1, 3, RGB24, RGB24},
    };
    for (size_t i = 0; i < std::size(akCases); ++i)
    {
        // Fresh preferences for each row keep one case from leaking into the next.
        TextureFormatPrefs kPrefs;
        kPrefs.m_uiPixelLayout = akCases[i].uiLayout;
        kPrefs.m_uiAlphaFormat = akCases[i].uiAlpha;
        EXPECT_TRUE(spConverter->FindTargetFormat(akCases[i].uiKind, kPrefs, 0,
                                                  akCases[i].kSource) == akCases[i].kWant)
            << "case " << i;
    }

    TextureFormatPrefs kPrefs;
    kPrefs.m_uiPixelLayout = 1;
    NiPixelDataPtr spRGB = Make(1, 1, RGB24, {0xFF, 0, 0});
    // ConvertForTarget combines the format choice with the conversion: RGB24 becomes RGB565, and
    // full red packs to 0xF800.
    NiPixelDataPtr spConverted = spConverter->ConvertForTarget(2, kPrefs, *spRGB, 0);
    ASSERT_TRUE(spConverted);
    EXPECT_TRUE(spConverted->GetPixelFormat() == D::RGB565());
    EXPECT_EQ(Bytes(*spConverted), (std::vector<uint8_t>{0x00, 0xF8}));
    kPrefs.m_uiPixelLayout = 6;
    // For kind 1 and layout 6 the chosen format is RGB24 itself, so the source object is returned
    // without a copy.
    EXPECT_EQ(spConverter->ConvertForTarget(1, kPrefs, *spRGB, 0), spRGB);
}

TEST(DevImageConverterTest, OneConverterServesSeveralThreads)
{
    NiDevImageConverterPtr spConverter = new NiDevImageConverter;
    // The reader is added before any thread starts, so the reader list does not change while it is
    // being searched.
    spConverter->AddReader(new PNGImageReader);
    const std::string kTGA = FixturePath("rle24.tga"), kPNG = FixturePath("rgba.png");
    // The threads count good images instead of asserting, and the total is checked after they are
    // joined.
    std::atomic<uint32_t> uiGood{0};
    auto Work = [&](const std::string& kPath)
    {
        for (int i = 0; i < 40; ++i)
        {
            NiPixelDataPtr spData = spConverter->ReadImage(kPath.c_str(), nullptr);
            // The first test recognises the TGA by its corner pixel. The PNG falls through to the
            // second, which looks at a different pixel and also requires RGBA32.
            if (spData && spData->GetWidth(0) == 5 &&
                PixelAt(*spData, 4, 0) == RGBA{200, 220, 27, 255})
                ++uiGood;
            else if (spData && spData->GetPixelFormat() == PixelFormatDesc::RGBA32() &&
                     PixelAt(*spData, 4, 2) == Colour(4, 2))
                ++uiGood;
        }
    };
    // Two threads load the same TGA, so one reader object serves both at once, while the third
    // goes through the PNG reader.
    std::thread kA(Work, kTGA), kB(Work, kTGA), kC(Work, kPNG);
    kA.join();
    kB.join();
    kC.join();
    // Three threads with 40 reads each make 120, so a single failed or garbled image shows up.
    EXPECT_EQ(uiGood.load(), 120u);
}
