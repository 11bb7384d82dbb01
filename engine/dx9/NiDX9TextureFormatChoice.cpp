/*
 * Picks a format by walking ranked lists of table indexes and taking the first usable entry, and
 * translates formats between engine and device. ChooseTextureFormat gets its list from
 * CandidateOrder and asks the image converter about each present entry, while
 * FindClosestFormatForPreferences uses the shorter fixed rows and checks presence alone. Both
 * return a pointer taken from the caller's table, so the result lives only as long as the entry it
 * points to. ToPixelFormat links the two halves: it turns a table entry into the engine format
 * that the converter is asked about.
 */
#include "engine/dx9/NiDX9TextureFormatChoice.h"

#include "engine/dx9/NiDX9FormatDesc.h"
#include "engine/main/NiImageConverter.h"
#include "engine/main/NiTexture.h"
#include "engine/main/PixelFormatDesc.h"

#include <initializer_list>
#include <iterator>
#include <vector>

using namespace platform;

namespace
{

using Order = std::vector<uint32_t>;

// Sources with alpha and DXT sources.
void AppendAlphaOrder(Order& kOrder, uint32_t uiLayout, uint32_t uiAlpha)
{
    // For a given layout the binary and the other list hold the same indexes, so the alpha
    // preference changes the rank but never drops a candidate. With PIX_HIGH_COLOR_16, for
    // example, binary alpha tries 3, 4, 5 and smooth alpha tries 4, 5, 3.
    static constexpr uint32_t kCompressedBinary[] = {8, 9, 10, 5, 3, 4};
    static constexpr uint32_t kCompressedOther[] = {9, 10, 8, 5, 4, 3};
    static constexpr uint32_t kHighColorBinary[] = {3, 4, 5};
    static constexpr uint32_t kHighColorOther[] = {4, 5, 3};
    static constexpr uint32_t kOtherBinary[] = {5, 3, 4};
    static constexpr uint32_t kOtherOther[] = {5, 4, 3};
    // Every value except ALPHA_BINARY takes the other list, ALPHA_NONE and ALPHA_DEFAULT included.
    const bool bBinary = uiAlpha == TextureFormatPrefs::ALPHA_BINARY;
    if (uiLayout == TextureFormatPrefs::PIX_COMPRESSED)
        bBinary
            ? kOrder.insert(kOrder.end(), std::begin(kCompressedBinary),
                            std::end(kCompressedBinary))
            : kOrder.insert(kOrder.end(), std::begin(kCompressedOther), std::end(kCompressedOther));
    else if (uiLayout == TextureFormatPrefs::PIX_HIGH_COLOR_16)
        bBinary
            ? kOrder.insert(kOrder.end(), std::begin(kHighColorBinary), std::end(kHighColorBinary))
            : kOrder.insert(kOrder.end(), std::begin(kHighColorOther), std::end(kHighColorOther));
    else
        bBinary ? kOrder.insert(kOrder.end(), std::begin(kOtherBinary), std::end(kOtherBinary))
                : kOrder.insert(kOrder.end(), std::begin(kOtherOther), std::end(kOtherOther));
}

// Returns table indexes with the most wanted first. An empty list, given for a kind without a
// case, makes ChooseTextureFormat return null.
Order CandidateOrder(uint32_t uiKind, uint32_t uiLayout, uint32_t uiAlpha)
{
    // A bump-map preference outranks the source kind: an RGB source gets 11, 13, 12 and has no
    // colour entry to fall back on.
    if (uiLayout == TextureFormatPrefs::PIX_BUMPMAP)
    {
        if (uiKind == PixelFormatDesc::RGBA || uiKind == PixelFormatDesc::BUMPLUMA)
            return {13, 12, 11};
        return {11, 13, 12};
    }
    Order kOrder;
    switch (uiKind)
    {
    case PixelFormatDesc::RGB:
    case PixelFormatDesc::PAL:
        // The alpha preference plays no part for these kinds, which carry no alpha; entries 3 and
        // 4 come last, as a final resort.
        if (uiLayout == TextureFormatPrefs::PIX_COMPRESSED)
            return {8, 9, 10, 2, 5, 1, 0, 3, 4};
        if (uiLayout == TextureFormatPrefs::PIX_HIGH_COLOR_16)
            return {1, 0, 2, 5, 3, 4};
        return {2, 5, 1, 0, 3, 4};
    case PixelFormatDesc::DXT1:
    case PixelFormatDesc::DXT3:
    case PixelFormatDesc::DXT5:
        // The source's own compressed entry goes first unless a 16-bit or 32-bit layout is asked
        // for; those layouts get no compressed candidates at all. The appended list may name the
        // same index again: DXT1 with PIX_COMPRESSED and smooth alpha gives 8, 9, 10, 8, 5, 4, 3.
        // The repeat is harmless, since it is reached only after the first try was refused.
        if (uiLayout != TextureFormatPrefs::PIX_HIGH_COLOR_16 &&
            uiLayout != TextureFormatPrefs::PIX_TRUE_COLOR_32)
            kOrder.push_back(8 + (uiKind - PixelFormatDesc::DXT1));
        AppendAlphaOrder(kOrder, uiLayout, uiAlpha);
        return kOrder;
    case PixelFormatDesc::RGBA:
    case PixelFormatDesc::PALALPHA:
        AppendAlphaOrder(kOrder, uiLayout, uiAlpha);
        return kOrder;
    case PixelFormatDesc::BUMP:
        return {11, 13, 12};
    case PixelFormatDesc::BUMPLUMA:
        return {12, 13, 11};
    default:
        return {};
    }
}

// The indexes are not checked against the table size, so callers must pass values below
// kTableSize; the rows below stay at 5 or less.
const NiDX9FormatDesc* FirstPresent(std::initializer_list<uint32_t> kOrder,
                                    NiDX9TextureFormatChoice::FormatTable apkTable)
{
    for (uint32_t uiIndex : kOrder)
        if (apkTable[uiIndex])
            return apkTable[uiIndex];
    return nullptr;
}

// Stricter than the lists of AppendAlphaOrder: smooth alpha stops after 4 and 5 and never falls
// back to 3. An alpha value outside the three cases gives null even when the table is full.
const NiDX9FormatDesc* HighColorRow(uint32_t uiAlpha, NiDX9TextureFormatChoice::FormatTable apk)
{
    switch (uiAlpha)
    {
    case TextureFormatPrefs::ALPHA_NONE:
        return FirstPresent({1, 0, 2, 5, 3, 4}, apk);
    case TextureFormatPrefs::ALPHA_BINARY:
        return FirstPresent({3, 4, 5}, apk);
    case TextureFormatPrefs::ALPHA_SMOOTH:
        return FirstPresent({4, 5}, apk);
    default:
        return nullptr;
    }
}

// Same rules as HighColorRow with entries 2 and 5 moved forward: without alpha and with slot 2
// empty, entry 5 wins over 1 and 0.
const NiDX9FormatDesc* TrueColorRow(uint32_t uiAlpha, NiDX9TextureFormatChoice::FormatTable apk)
{
    switch (uiAlpha)
    {
    case TextureFormatPrefs::ALPHA_NONE:
        return FirstPresent({2, 5, 1, 0, 3, 4}, apk);
    case TextureFormatPrefs::ALPHA_BINARY:
        return FirstPresent({5, 3, 4}, apk);
    case TextureFormatPrefs::ALPHA_SMOOTH:
        return FirstPresent({5, 4}, apk);
    default:
        return nullptr;
    }
}
} // namespace

const NiDX9FormatDesc* NiDX9TextureFormatChoice::ChooseTextureFormat(
    const PixelFormatDesc& kSource, const TextureFormatPrefs& kPrefs, FormatTable apkTable)
{
    if (!apkTable || kSource.GetLayoutValue() != 0)
        return nullptr;
    NiImageConverter* pkConverter = NiImageConverter::GetImageConverter();
    if (!pkConverter)
        return nullptr;
    // The first match ends the search, so order decides and not the quality of the conversion. For
    // an RGB source with PIX_TRUE_COLOR_32 the order is 2, 5, 1, 0, 3, 4; if slot 2 is empty and
    // the converter accepts 5, then 1 is never tried.
    for (uint32_t uiIndex :
         CandidateOrder(kSource.GetKind(), kPrefs.m_uiPixelLayout, kPrefs.m_uiAlphaFormat))
    {
        // The literal indexes reach 13 at most; the bound also covers the index that
        // CandidateOrder computes from the source kind.
        const NiDX9FormatDesc* pkEntry = uiIndex < kTableSize ? apkTable[uiIndex] : nullptr;
        if (pkEntry && pkConverter->CanConvertPixelData(kSource, ToPixelFormat(*pkEntry)))
            return pkEntry;
    }
    return nullptr;
}

const NiDX9FormatDesc*
NiDX9TextureFormatChoice::FindClosestFormatForPreferences(const TextureFormatPrefs& kPrefs,
                                                          FormatTable apkTable)
{
    if (!apkTable)
        return nullptr;
    uint32_t uiLayout = kPrefs.m_uiPixelLayout;
    const uint32_t uiAlpha = kPrefs.m_uiAlphaFormat;
    // The default is settled first, so that the tests below see a concrete layout.
    if (uiLayout == TextureFormatPrefs::PIX_DEFAULT)
        uiLayout = TextureFormatPrefs::PIX_TRUE_COLOR_32;
    if (uiLayout == 0)
    {
        // Palettised entries (never filled by the renderer, but honoured when present).
        if ((uiAlpha == TextureFormatPrefs::ALPHA_NONE ||
             uiAlpha == TextureFormatPrefs::ALPHA_DEFAULT) &&
            apkTable[6])
            return apkTable[6];
        // An empty slot does not end the search here; control goes on to the layout tests below.
        if ((uiAlpha == TextureFormatPrefs::ALPHA_BINARY ||
             uiAlpha == TextureFormatPrefs::ALPHA_SMOOTH) &&
            apkTable[7])
            return apkTable[7];
    }
    // This relies on the numeric order of the layout constants: any layout numbered above
    // PIX_COMPRESSED has no row and gives null.
    if (uiLayout > TextureFormatPrefs::PIX_COMPRESSED)
        return nullptr;
    if (uiLayout == TextureFormatPrefs::PIX_PALETTIZED ||
        uiLayout == TextureFormatPrefs::PIX_COMPRESSED)
    {
        if ((uiAlpha == TextureFormatPrefs::ALPHA_NONE ||
             uiAlpha == TextureFormatPrefs::ALPHA_BINARY) &&
            apkTable[8])
            return apkTable[8];
        if (uiAlpha == TextureFormatPrefs::ALPHA_SMOOTH && apkTable[9])
            return apkTable[9];
        // Reached when the wanted slot is empty or the alpha value has no compressed match. Smooth
        // alpha with slot 9 empty goes on to 4 and then 5; entry 10 is not considered.
        return HighColorRow(uiAlpha, apkTable);
    }
    return uiLayout == TextureFormatPrefs::PIX_HIGH_COLOR_16 ? HighColorRow(uiAlpha, apkTable)
                                                             : TrueColorRow(uiAlpha, apkTable);
}

PixelFormatDesc NiDX9TextureFormatChoice::ToPixelFormat(const NiDX9FormatDesc& kFormat)
{
    PixelFormatDesc kDesc;
    switch (kFormat.GetKind())
    {
    case NiDX9FormatDesc::KIND_RGB:
    case NiDX9FormatDesc::KIND_RGBA:
        kDesc.InitFromLayout(kFormat.GetRedMask(), kFormat.GetGreenMask(), kFormat.GetBlueMask(),
                             kFormat.GetAlphaMask(), kFormat.GetBitsPerPixel());
        break;
    case NiDX9FormatDesc::KIND_BUMP:
    case NiDX9FormatDesc::KIND_BUMPLUMA:
        kDesc = PixelFormatDesc(kFormat.GetRedMask(), kFormat.GetGreenMask(), kFormat.GetBlueMask(),
                                kFormat.GetBitsPerPixel());
        break;
    case NiDX9FormatDesc::KIND_PAL:
        kDesc = PixelFormatDesc(false, kFormat.GetBitsPerPixel());
        break;
    case NiDX9FormatDesc::KIND_PALALPHA:
        kDesc = PixelFormatDesc(true, kFormat.GetBitsPerPixel());
        break;
    case NiDX9FormatDesc::KIND_DXT1:
    case NiDX9FormatDesc::KIND_DXT3:
    case NiDX9FormatDesc::KIND_DXT5:
    case NiDX9FormatDesc::KIND_RGB24NONINTERLEAVED:
        // The renderer's kind is passed on as an engine kind, so both enumerations must agree on
        // these values.
        kDesc.InitStandard(kFormat.GetKind(), 0);
        break;
    default:
    {
        // InitStandard runs first to set up the size, descriptor and position words, which SetRaw
        // then passes back unchanged while it puts the device format into the first mask.
        // GetD3DFormat reads that mask to recover the format, so the two must be changed together.
        kDesc.InitStandard(PixelFormatDesc::RENDERERSPECIFIC, kFormat.GetBitsPerPixel());
        const uint32_t auiMasks[4] = {uint32_t(kFormat.GetD3DFormat()), 0, 0, 0};
        kDesc.SetRaw(PixelFormatDesc::RENDERERSPECIFIC, auiMasks, kDesc.GetBitsPerPixel(),
                     kDesc.GetDescriptorWord(), kDesc.GetPositionWord(), 0);
        break;
    }
    }
    return kDesc;
}

PixelFormatDesc NiDX9TextureFormatChoice::PixelFormatFromD3DFormat(D3DFORMAT eFormat)
{
    // Going through a temporary descriptor keeps the result equal to what ToPixelFormat gives for
    // a descriptor set from the same device format.
    NiDX9FormatDesc kFormat;
    kFormat.SetFromD3DFormat(eFormat);
    return ToPixelFormat(kFormat);
}

// Works from kind, then bit count, then usually the red mask alone. The other masks are mostly not
// compared, so a layout that differs only in green or blue still maps to the format with that red
// mask. For example, 16-bit RGB with red 0xF800 gives R5G6B5, and with 0x7C00 gives X1R5G5B5.
D3DFORMAT NiDX9TextureFormatChoice::GetD3DFormat(const PixelFormatDesc& kFormat)
{
    const uint32_t uiBits = kFormat.GetBitsPerPixel();
    const uint32_t uiRed = kFormat.GetMask(0);
    switch (kFormat.GetKind())
    {
    case PixelFormatDesc::RGB:
        switch (uiBits)
        {
        case 8:
            return uiRed == 0xE0 ? D3DFMT_R3G3B2 : uiRed == 0 ? D3DFMT_L8 : D3DFMT_UNKNOWN;
        case 16:
            switch (uiRed)
            {
            // A zero red mask marks luminance among the RGB kinds, here and in the 8-bit case.
            case 0:
                return D3DFMT_L16;
            case 0x0F00:
                return D3DFMT_X4R4G4B4;
            case 0x7C00:
                return D3DFMT_X1R5G5B5;
            case 0xF800:
                return D3DFMT_R5G6B5;
            default:
                return D3DFMT_UNKNOWN;
            }
        case 24:
            return D3DFMT_R8G8B8;
        case 32:
            switch (uiRed)
            {
            case 0xFF:
                return D3DFMT_X8B8G8R8;
            case 0xFF0000:
                return D3DFMT_X8R8G8B8;
            case 0xFFFF0000:
                return D3DFMT_G16R16;
            default:
                return D3DFMT_UNKNOWN;
            }
        default:
            return D3DFMT_UNKNOWN;
        }
    case PixelFormatDesc::RGBA:
        switch (uiBits)
        {
        case 8:
        {
            // Red is not consulted at this size; the third mask separates the luminance format
            // from the one holding alpha alone.
            const uint32_t uiLuminance = kFormat.GetMask(2);
            return uiLuminance == 0x0F ? D3DFMT_A4L4
                   : uiLuminance == 0  ? D3DFMT_A8
                                       : D3DFMT_UNKNOWN;
        }
        case 16:
            switch (uiRed)
            {
            case 0:
                return D3DFMT_A8L8;
            case 0xE0:
                return D3DFMT_A8R3G3B2;
            case 0x0F00:
                return D3DFMT_A4R4G4B4;
            case 0x7C00:
                return D3DFMT_A1R5G5B5;
            default:
                return D3DFMT_UNKNOWN;
            }
        case 32:
            switch (uiRed)
            {
            case 0xFF0000:
                return D3DFMT_A8R8G8B8;
            case 0x3FF:
                return D3DFMT_A2B10G10R10;
            case 0xFF:
                return D3DFMT_A8B8G8R8;
            case 0x3FF00000:
                return D3DFMT_A2R10G10B10;
            default:
                return D3DFMT_UNKNOWN;
            }
        default:
            return D3DFMT_UNKNOWN;
        }
    case PixelFormatDesc::PAL:
        return D3DFMT_P8;
    case PixelFormatDesc::DXT1:
        return D3DFMT_DXT1;
    case PixelFormatDesc::DXT3:
        return D3DFMT_DXT3;
    case PixelFormatDesc::DXT5:
        return D3DFMT_DXT5;
    case PixelFormatDesc::BUMP:
        return D3DFMT_V8U8;
    case PixelFormatDesc::BUMPLUMA:
        return uiBits == 16 ? D3DFMT_L6V5U5 : uiBits == 32 ? D3DFMT_X8L8V8U8 : D3DFMT_UNKNOWN;
    case PixelFormatDesc::RENDERERSPECIFIC:
        // The mask holds the device format number itself, as ToPixelFormat stored it, and is
        // returned without a check.
        return D3DFORMAT(uiRed);
    default:
        return D3DFMT_UNKNOWN;
    }
}
