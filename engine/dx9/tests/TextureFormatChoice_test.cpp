/*
 * Checks how a source pixel layout and the preferences select one of the renderer's texture
 * formats, and how device formats translate to pixel descriptors and back. The choice tests build
 * a table of candidates, with null for a format the device lacks, and compare the index of the
 * chosen entry with the expected one. ChooseTextureFormat also asks the installed converter what
 * is possible, so the fixture installs a TestConverter whose rule a test can replace. The search
 * by preferences alone and the translation tests run without installing one.
 */
#include "TextureTestSupport.h"

#include "engine/dx9/NiDX9FormatDesc.h"
#include "engine/dx9/NiDX9TextureFormatChoice.h"
#include "engine/main/NiTexture.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

using namespace platform;
using textest::ScopedConverter;
using textest::TestConverter;

namespace
{
// The renderer's 14 candidate formats; a device table holds the present ones.
const NiDX9FormatDesc kAll[14] = {
    {NiDX9FormatDesc::KIND_RGB, 16, 0x7C00, 0x03E0, 0x001F, 0, 0, D3DFMT_X1R5G5B5},
    {NiDX9FormatDesc::KIND_RGB, 16, 0xF800, 0x07E0, 0x001F, 0, 1, D3DFMT_R5G6B5},
    {NiDX9FormatDesc::KIND_RGB, 32, 0xFF0000, 0xFF00, 0xFF, 0, 2, D3DFMT_X8R8G8B8},
    {NiDX9FormatDesc::KIND_RGBA, 16, 0x7C00, 0x03E0, 0x001F, 0x8000, 3, D3DFMT_A1R5G5B5},
    {NiDX9FormatDesc::KIND_RGBA, 16, 0x0F00, 0x00F0, 0x000F, 0xF000, 4, D3DFMT_A4R4G4B4},
    {NiDX9FormatDesc::KIND_RGBA, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, 5, D3DFMT_A8R8G8B8},
    {NiDX9FormatDesc::KIND_PAL, 8, 0, 0, 0, 0, 6, D3DFMT_P8},
    {NiDX9FormatDesc::KIND_PALALPHA, 8, 0, 0, 0, 0, 7, D3DFMT_UNKNOWN},
    {NiDX9FormatDesc::KIND_DXT1, 0, 0, 0, 0, 0, 8, D3DFMT_DXT1},
    {NiDX9FormatDesc::KIND_DXT3, 0, 0, 0, 0, 0, 9, D3DFMT_DXT3},
    {NiDX9FormatDesc::KIND_DXT5, 0, 0, 0, 0, 0, 10, D3DFMT_DXT5},
    {NiDX9FormatDesc::KIND_BUMP, 16, 0xFF, 0xFF00, 0, 0, 11, D3DFMT_V8U8},
    {NiDX9FormatDesc::KIND_BUMPLUMA, 16, 0x1F, 0x3E0, 0xFC00, 0, 12, D3DFMT_L6V5U5},
    {NiDX9FormatDesc::KIND_BUMPLUMA, 32, 0xFF, 0xFF00, 0xFF0000, 0, 13, D3DFMT_X8L8V8U8},
};

// The candidate table of an imagined device. Slot n is either null or points to kAll[n], whose
// format index is also n, so the expected numbers in the tests are both slots and format indexes.
// The table owns nothing, as kAll is static.
struct Table
{
    // The initializer makes every slot null. Only relies on this, since it fills just the slots it
    // is given.
    const NiDX9FormatDesc* a[14] = {};
    // Every renderer format (indexes 6 and 7 are never filled) except the ones named.
    static Table Without(std::initializer_list<uint32_t> kMissing)
    {
        Table k;
        for (uint32_t ui = 0; ui < 14; ++ui)
            k.a[ui] = (ui == 6 || ui == 7) ? nullptr : &kAll[ui];
        for (uint32_t ui : kMissing)
            k.a[ui] = nullptr;
        return k;
    }
    // Unlike Without, this can fill slots 6 and 7, which is how the palettised entries get tested.
    static Table Only(std::initializer_list<uint32_t> kPresent)
    {
        Table k;
        for (uint32_t ui : kPresent)
            k.a[ui] = &kAll[ui];
        return k;
    }
};

// Sets the two preferences that the choice depends on here and leaves the others at their
// defaults. In the tests layout 1 asks for 16-bit colour, 2 for 32-bit, 3 for compression and 4
// for a bump map.
TextureFormatPrefs Prefs(uint32_t uiLayout, uint32_t uiAlpha)
{
    TextureFormatPrefs k;
    k.m_uiPixelLayout = uiLayout;
    k.m_uiAlphaFormat = uiAlpha;
    return k;
}

PixelFormatDesc Standard(uint32_t uiKind)
{
    PixelFormatDesc k;
    k.InitStandard(uiKind, 0);
    return k;
}

// The index chosen, or -1 for none.
int Choose(const PixelFormatDesc& kSource, uint32_t uiLayout, uint32_t uiAlpha, const Table& kTable)
{
    const NiDX9FormatDesc* pk =
        NiDX9TextureFormatChoice::ChooseTextureFormat(kSource, Prefs(uiLayout, uiAlpha), kTable.a);
    // Index 0 is a real format, X1R5G5B5, so a missing result has to be -1.
    return pk ? int(pk->GetFormatIndex()) : -1;
}

// Works like Choose but has no source layout, so the answer rests on the preferences and the
// table.
int Closest(uint32_t uiLayout, uint32_t uiAlpha, const Table& kTable)
{
    const NiDX9FormatDesc* pk = NiDX9TextureFormatChoice::FindClosestFormatForPreferences(
        Prefs(uiLayout, uiAlpha), kTable.a);
    return pk ? int(pk->GetFormatIndex()) : -1;
}

class TextureFormatChoice : public ::testing::Test
{
protected:
    // Keeps the converter's address while handing it to the scope, so that a test can later swap
    // m_fnCanConvert on the installed converter.
    TextureFormatChoice() : m_kScope(m_pkConverter = new TestConverter)
    {
        // Packed formats convert into each other; DXT and bump sources into themselves and
        // into packed formats; bump targets only from bump sources.
        m_pkConverter->m_fnCanConvert = [](const PixelFormatDesc& s, const PixelFormatDesc& t)
        {
            // This has to come first: a DXT source converts into its own layout, which the
            // compressed-target check below would otherwise refuse.
            if (s == t)
                return true;
            const bool bBumpTarget =
                t.GetKind() == PixelFormatDesc::BUMP || t.GetKind() == PixelFormatDesc::BUMPLUMA;
            const bool bBumpSource =
                s.GetKind() == PixelFormatDesc::BUMP || s.GetKind() == PixelFormatDesc::BUMPLUMA;
            if (t.IsCompressed())
                return false;
            // Packed sources may become bump maps too. BumpFormats needs this to get entries 11
            // and 13 from RGB24 and RGBA32.
            if (bBumpTarget)
                return bBumpSource || textest::IsPacked(s);
            return textest::IsPacked(t);
        };
    }
    TestConverter* m_pkConverter;
    ScopedConverter m_kScope;
};

TEST_F(TextureFormatChoice, ColourSourcesOnDevicesWithAndWithout16BitFormats)
{
    const PixelFormatDesc& kRgb = PixelFormatDesc::RGB24();
    const PixelFormatDesc& kRgba = PixelFormatDesc::RGBA32();
    const Table kFull = Table::Without({});
    // 16-bit colour tries R5G6B5 (1), then X1R5G5B5 (0), and takes the 32-bit entry 2 only when
    // both are missing.
    EXPECT_EQ(Choose(kRgb, 1, 0, kFull), 1);
    EXPECT_EQ(Choose(kRgb, 1, 0, Table::Without({1})), 0);
    EXPECT_EQ(Choose(kRgb, 1, 0, Table::Without({0, 1})), 2);
    EXPECT_EQ(Choose(kRgb, 2, 0, kFull), 2);
    EXPECT_EQ(Choose(kRgb, 6, 3, Table::Only({0, 1, 3, 4})), 1); // no 32-bit formats
    // Alpha sources: 32-bit alpha first for true colour, the 16-bit alpha kinds for high colour.
    EXPECT_EQ(Choose(kRgba, 2, 1, kFull), 5);
    // Without A8R8G8B8 the alpha preference decides between the 16-bit formats: 1 gives A1R5G5B5
    // (3), and 3 gives A4R4G4B4 (4).
    EXPECT_EQ(Choose(kRgba, 2, 1, Table::Without({5})), 3);
    EXPECT_EQ(Choose(kRgba, 2, 3, Table::Without({5})), 4);
    EXPECT_EQ(Choose(kRgba, 1, 1, kFull), 3);
    EXPECT_EQ(Choose(kRgba, 1, 2, kFull), 4);
    // Entry 2 is present but has no alpha, so the search passes over it and takes 5. Alpha is not
    // given up even when nothing else is left, as the -1 in the next check shows.
    EXPECT_EQ(Choose(kRgba, 1, 2, Table::Only({2, 5})), 5);
    EXPECT_EQ(Choose(kRgba, 2, 3, Table::Only({0, 1, 2})), -1); // no alpha format at all
}

TEST_F(TextureFormatChoice, CompressedLayoutsAndDxtSources)
{
    const Table kFull = Table::Without({});
    const Table kNoDxt = Table::Without({8, 9, 10});
    // A colour source asking for compression gets DXT1 only when the converter can make it.
    EXPECT_EQ(Choose(PixelFormatDesc::RGB24(), 3, 0, kFull), 2);
    // From here to the end of the test every conversion is possible, so only the source, the
    // preferences and the table decide.
    m_pkConverter->m_fnCanConvert = [](const PixelFormatDesc&, const PixelFormatDesc&)
    { return true; };
    EXPECT_EQ(Choose(PixelFormatDesc::RGB24(), 3, 0, kFull), 8);
    EXPECT_EQ(Choose(PixelFormatDesc::RGB24(), 3, 0, kNoDxt), 2);
    // For an alpha source the alpha preference picks the DXT kind: 1 gives DXT1 (8) and 2 gives
    // DXT3 (9). Without DXT entries the choice falls back to 32-bit alpha (5).
    EXPECT_EQ(Choose(PixelFormatDesc::RGBA32(), 3, 1, kFull), 8);
    EXPECT_EQ(Choose(PixelFormatDesc::RGBA32(), 3, 2, kFull), 9);
    EXPECT_EQ(Choose(PixelFormatDesc::RGBA32(), 3, 2, kNoDxt), 5);

    // DXT sources keep their kind unless 16- or 32-bit colour is asked for.
    EXPECT_EQ(Choose(Standard(PixelFormatDesc::DXT1), 6, 3, kFull), 8);
    EXPECT_EQ(Choose(Standard(PixelFormatDesc::DXT3), 6, 3, kFull), 9);
    EXPECT_EQ(Choose(Standard(PixelFormatDesc::DXT5), 0, 3, kFull), 10);
    EXPECT_EQ(Choose(Standard(PixelFormatDesc::DXT5), 1, 3, kFull), 4);
    EXPECT_EQ(Choose(Standard(PixelFormatDesc::DXT5), 1, 1, kFull), 3);
    EXPECT_EQ(Choose(Standard(PixelFormatDesc::DXT5), 2, 3, kFull), 5);
    EXPECT_EQ(Choose(Standard(PixelFormatDesc::DXT5), 6, 3, kNoDxt), 5);
    // With DXT5 missing, a request for compression moves on to DXT3. This needs the replaced rule,
    // because the fixture's own rule refuses conversion from one DXT kind to another.
    EXPECT_EQ(Choose(Standard(PixelFormatDesc::DXT5), 3, 3, Table::Without({10})), 9);
}

TEST_F(TextureFormatChoice, BumpFormats)
{
    const Table kFull = Table::Without({});
    const PixelFormatDesc& kBump = PixelFormatDesc::BUMP16();
    const PixelFormatDesc& kBumpLuma = PixelFormatDesc::BUMPLUMA32();
    EXPECT_EQ(Choose(kBump, 6, 3, kFull), 11);
    EXPECT_EQ(Choose(kBumpLuma, 6, 3, kFull), 12);
    // Bump-luma sources take the 16-bit L6V5U5 (12) before the 32-bit X8L8V8U8 (13).
    EXPECT_EQ(Choose(kBumpLuma, 6, 3, Table::Without({12})), 13);
    // A bump-map preference: luminance formats first for RGBA and bump-luma sources.
    EXPECT_EQ(Choose(PixelFormatDesc::RGBA32(), 4, 3, kFull), 13);
    EXPECT_EQ(Choose(PixelFormatDesc::RGB24(), 4, 3, kFull), 11);
    // With V8U8 missing the answer is 13, although the 16-bit luminance entry 12 is in the table
    // too.
    EXPECT_EQ(Choose(PixelFormatDesc::RGB24(), 4, 3, Table::Without({11})), 13);
    // A device without bump formats, or a converter that cannot make them: none.
    EXPECT_EQ(Choose(kBump, 6, 3, Table::Without({11, 12, 13})), -1);
    // This rule refuses a bump source even its own layout, so a full table does not help.
    m_pkConverter->m_fnCanConvert = [](const PixelFormatDesc& s, const PixelFormatDesc& t)
    { return s == t && s.GetKind() != PixelFormatDesc::BUMP; };
    EXPECT_EQ(Choose(kBump, 6, 3, kFull), -1);
}

TEST_F(TextureFormatChoice, RefusedSources)
{
    const Table kFull = Table::Without({});
    // A descriptor with a non-zero word after the kind is refused whatever the table holds.
    PixelFormatDesc kOdd = PixelFormatDesc::RGBA32();
    // Everything else in the descriptor is still RGBA32, so the refusal comes from this word
    // alone.
    kOdd.SetLayoutValue(1);
    EXPECT_EQ(Choose(kOdd, 2, 3, kFull), -1);
    PixelFormatDesc kPlanar;
    kPlanar.InitStandard(PixelFormatDesc::RGB24NOALPHA, 24);
    EXPECT_EQ(Choose(kPlanar, 2, 3, kFull), -1);
    EXPECT_EQ(Choose(PixelFormatDesc::RGBA32(), 2, 3, Table{}), -1);
}

TEST(TextureFormatChoiceWithoutConverter, ChoosesNothing)
{
    // Without a converter no conversion can be confirmed, so even a full table gives no format.
    // The test stays outside the fixture because the fixture would install one.
    ScopedConverter kScope(nullptr);
    EXPECT_EQ(Choose(PixelFormatDesc::RGBA32(), 2, 3, Table::Without({})), -1);
}

TEST(TextureFormatChoiceForPreferences, FollowsTheRows)
{
    const Table kFull = Table::Without({});
    const Table kNoDxt = Table::Without({8, 9, 10});
    // For alpha 0 to 3, 32-bit colour gives 2, 5, 5 and none, and 16-bit colour gives 1, 3, 4 and
    // none. Without DXT entries a compressed layout falls back to the 16-bit entries 1 and 4 here,
    // whereas ChooseTextureFormat falls back to the 32-bit entries 2 and 5.
    struct Case
    {
        uint32_t uiLayout, uiAlpha;
        const Table* pkTable;
        int iExpected;
    } kCases[] = {
        {2, 0, &kFull, 2},  {6, 0, &kFull, 2},  {2, 1, &kFull, 5},  {2, 2, &kFull, 5},
        {2, 3, &kFull, -1}, {6, 3, &kFull, -1}, {1, 0, &kFull, 1},  {1, 1, &kFull, 3},
        {1, 2, &kFull, 4},  {1, 3, &kFull, -1}, {3, 0, &kFull, 8},  {3, 1, &kFull, 8},
        {3, 2, &kFull, 9},  {3, 3, &kFull, -1}, {3, 0, &kNoDxt, 1}, {3, 2, &kNoDxt, 4},
        {0, 0, &kFull, 8},  {0, 2, &kNoDxt, 4}, {4, 0, &kFull, -1}, {5, 0, &kFull, -1},
    };
    for (const Case& k : kCases)
        EXPECT_EQ(Closest(k.uiLayout, k.uiAlpha, *k.pkTable), k.iExpected)
            << "layout " << k.uiLayout << " alpha " << k.uiAlpha;
    EXPECT_EQ(Closest(2, 2, Table::Only({4})), 4);
    // An opaque request accepts a format with alpha when the table has nothing else, and entry 3
    // comes before 4.
    EXPECT_EQ(Closest(1, 0, Table::Only({3, 4})), 3);
    // Palettised entries, when a table holds them.
    const Table kPalettes = Table::Only({6, 7, 1});
    // For layout 0 a palettised entry beats the R5G6B5 entry that is also present. Alpha 1 selects
    // the palette with alpha (7), while 0 and 3 select the plain one (6).
    EXPECT_EQ(Closest(0, 0, kPalettes), 6);
    EXPECT_EQ(Closest(0, 3, kPalettes), 6);
    EXPECT_EQ(Closest(0, 1, kPalettes), 7);
}

TEST(TextureFormatTranslation, DeviceFormatsSurviveTheEngineDescriptor)
{
    const D3DFORMAT kFormats[] = {
        D3DFMT_R8G8B8,   D3DFMT_A8R8G8B8,     D3DFMT_X8R8G8B8, D3DFMT_R5G6B5,
        D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5,     D3DFMT_A4R4G4B4, D3DFMT_R3G3B2,
        D3DFMT_A8,       D3DFMT_A8R3G3B2,     D3DFMT_X4R4G4B4, D3DFMT_A2B10G10R10,
        D3DFMT_A8B8G8R8, D3DFMT_X8B8G8R8,     D3DFMT_G16R16,   D3DFMT_A2R10G10B10,
        D3DFMT_L8,       D3DFMT_A8L8,         D3DFMT_A4L4,     D3DFMT_L16,
        D3DFMT_V8U8,     D3DFMT_L6V5U5,       D3DFMT_X8L8V8U8, D3DFMT_P8,
        D3DFMT_DXT1,     D3DFMT_DXT3,         D3DFMT_DXT5,     D3DFMT_D16,
        D3DFMT_Q8W8V8U8, D3DFMT_A16B16G16R16,
    };
    // The round trip works only if each of these formats has a descriptor of its own. A8R8G8B8 and
    // A8B8G8R8, for example, have equal channel sizes and differ only in which masks are red and
    // blue.
    for (D3DFORMAT e : kFormats)
        EXPECT_EQ(NiDX9TextureFormatChoice::GetD3DFormat(
                      NiDX9TextureFormatChoice::PixelFormatFromD3DFormat(e)),
                  e)
            << e;
    // Renderer-specific formats keep their device format in the red mask.
    const PixelFormatDesc kDepth = NiDX9TextureFormatChoice::PixelFormatFromD3DFormat(D3DFMT_D24S8);
    EXPECT_EQ(kDepth.GetKind(), uint32_t(PixelFormatDesc::RENDERERSPECIFIC));
    EXPECT_EQ(kDepth.GetBitsPerPixel(), 32u);
    EXPECT_EQ(kDepth.GetMask(0), uint32_t(D3DFMT_D24S8));
    // Palettised with alpha and unknown layouts have no device format.
    EXPECT_EQ(NiDX9TextureFormatChoice::GetD3DFormat(PixelFormatDesc::PALA8()), D3DFMT_UNKNOWN);
    PixelFormatDesc kOdd;
    // Masks of 6, 6 and 4 bits fill 16 bits but match no device format, so the lookup must not
    // settle for another 16-bit layout.
    kOdd.InitFromLayout(0x3F, 0xFC0, 0xF000, 0, 16);
    EXPECT_EQ(NiDX9TextureFormatChoice::GetD3DFormat(kOdd), D3DFMT_UNKNOWN);
    // The engine's RGBA32 (red in the low byte) is the device's A8B8G8R8.
    EXPECT_EQ(NiDX9TextureFormatChoice::GetD3DFormat(PixelFormatDesc::RGBA32()), D3DFMT_A8B8G8R8);
}
} // namespace
