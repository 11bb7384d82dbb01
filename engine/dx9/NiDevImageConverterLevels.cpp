// The repacking work of the image converter: per-format row converters, box-filtered mipmaps,
// bump maps from height maps and planar RGB.
#include "engine/dx9/NiDevImageConverter.h"

#include "engine/main/NiPalette.h"
#include "engine/main/NiPixelData.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace
{
// The channels of a format: mask, lowest bit and the bits lost against an 8-bit value, for
// red, green, blue and alpha (U, V, -, luminance for bump formats).
struct Channels
{
    // A 5-bit red at bit 11 gives mask 0xF800, position 11 and loss 3. A zero mask marks an absent
    // channel, which Pack and Unpack both answer with 0.
    uint32_t auiMask[4];
    uint8_t aucPosition[4];
    uint8_t aucLoss[4];

    explicit Channels(const PixelFormatDesc& kFormat)
    {
        // Positions take one byte per channel in the position word. Bit counts are 6-bit fields
        // starting at bit 8 of the descriptor word, so green's count sits in bits 14 to 19. A
        // count of 8 or more gets loss 0, because the unsigned subtraction would otherwise wrap.
        for (uint32_t c = 0; c < 4; ++c)
        {
            auiMask[c] = kFormat.GetMask(c);
            aucPosition[c] = static_cast<uint8_t>((kFormat.GetPositionWord() >> (8 * c)) & 0xFF);
            const uint32_t uiBits = (kFormat.GetDescriptorWord() >> (8 + 6 * c)) & 0x3F;
            aucLoss[c] = static_cast<uint8_t>(uiBits < 8 ? 8 - uiBits : 0);
        }
    }
    uint32_t Pack(uint32_t c, uint32_t uiValue) const
    {
        // Shifting a 32-bit value by more than 31 is undefined, so such a position is treated like
        // an absent channel.
        if (!auiMask[c] || aucPosition[c] > 31)
            return 0;
        // Low bits are cut off, not rounded: with loss 3 and position 11, 200 becomes 25 and then
        // 0xC800. The mask keeps the value out of the neighbouring channels.
        return ((uiValue >> aucLoss[c]) << aucPosition[c]) & auiMask[c];
    }
    uint32_t Pack(uint32_t r, uint32_t g, uint32_t b, uint32_t a) const
    {
        return Pack(0, r) | Pack(1, g) | Pack(2, b) | Pack(3, a);
    }
    uint8_t Unpack(uint32_t c, uint32_t uiPixel) const
    {
        if (!auiMask[c] || aucPosition[c] > 31)
            return 0;
        // This reverses Pack except for the lost bits, which come back as zeros: a 5-bit 31
        // unpacks to 248, not 255.
        return static_cast<uint8_t>(((uiPixel & auiMask[c]) >> aucPosition[c]) << aucLoss[c]);
    }
};

uint32_t ReadPixel(const uint8_t* puc, uint32_t uiBytes)
{
    // The whole OR expression belongs to the second branch, so a 2-byte pixel never touches puc[2]
    // or puc[3]. The top byte is cast before its shift because a set high bit would not fit a
    // signed int.
    return uiBytes == 2 ? static_cast<uint32_t>(puc[0] | (puc[1] << 8))
                        : static_cast<uint32_t>(puc[0] | (puc[1] << 8) | (puc[2] << 16)) |
                              (static_cast<uint32_t>(puc[3]) << 24);
}

// Bytes go out lowest first, matching ReadPixel and independent of the host's byte order. For any
// size but 4 just the low 16 bits are stored.
void WritePixel(uint8_t* puc, uint32_t uiBytes, uint32_t uiValue)
{
    puc[0] = static_cast<uint8_t>(uiValue);
    puc[1] = static_cast<uint8_t>(uiValue >> 8);
    if (uiBytes == 4)
    {
        puc[2] = static_cast<uint8_t>(uiValue >> 16);
        puc[3] = static_cast<uint8_t>(uiValue >> 24);
    }
}

bool IsColourKind(uint32_t uiKind)
{
    return uiKind == PixelFormatDesc::RGB || uiKind == PixelFormatDesc::RGBA;
}

bool IsBumpKind(uint32_t uiKind)
{
    return uiKind == PixelFormatDesc::BUMP || uiKind == PixelFormatDesc::BUMPLUMA;
}

enum class Converter
{
    None,
    PalettedTo24,     // 4- or 8-bit indices, palette colours in the target's byte order
    PalettedToPacked, // 4- or 8-bit indices through a table of packed target pixels
    IndicesAddAlpha,  // PAL -> PALA: indices and palette copied
    IndicesDropAlpha, // PALA -> PAL: indices copied, new palette without alpha
    RGB24ToPacked,
    RGB24To24,
    RGBA32ToPacked,
    RGBA32To24,
    BumpToPacked,     // BUMP16
    BumpLumaToPacked, // BUMPLUMA32
    Repack16,         // RGBA16 <-> BGRA16
    PackedToRGBA32,
    Bytes24ToRGBA32,
    PackedToRGB24,
    Bytes24ToRGB24
};

// ChoosePlan fills this once per conversion and RunLevel reuses it for each level. A converter
// left at None means the format pair is unsupported, which ConvertLevels reports as failure.
struct Plan
{
    Converter eConverter = Converter::None;
    bool bSourceFourBit = false;
    bool bPaletteAlpha = false; // the palette's alpha is packed
};

// Exact source descriptors are tested first and each of those branches returns, so the mask-driven
// part at the end sees just the remaining colour layouts. Identical source and target formats do
// not get this far, since ConvertLevels copies them directly.
Plan ChoosePlan(const PixelFormatDesc& S, const PixelFormatDesc& T)
{
    Plan kPlan;
    const uint32_t uiKind = T.GetKind();
    const uint32_t uiBits = T.GetBitsPerPixel();
    const bool bColour = IsColourKind(uiKind);
    const bool bPacked = uiBits == 16 || uiBits == 32;
    const PixelFormatDesc& kPAL4 = NiDevImageConverter::PAL4();
    const PixelFormatDesc& kPALA4 = NiDevImageConverter::PALA4();
    if (S == kPAL4 || S == kPALA4 || S == PixelFormatDesc::PAL8() || S == PixelFormatDesc::PALA8())
    {
        const bool bFour = S == kPAL4 || S == kPALA4;
        const bool bAlpha = S == kPALA4 || S == PixelFormatDesc::PALA8();
        kPlan.bSourceFourBit = bFour;
        kPlan.bPaletteAlpha = bAlpha;
        // A 4-bit source can become 24- or 32-bit colour but not 16-bit, which keeps None. The two
        // index copies need equal index widths, 4 to 4 or 8 to 8, because the index bytes are
        // taken over unchanged.
        if (bColour && uiBits == 24)
            kPlan.eConverter = Converter::PalettedTo24;
        else if (bColour && (uiBits == 32 || (uiBits == 16 && !bFour)))
            kPlan.eConverter = Converter::PalettedToPacked;
        else if (!bAlpha && T == (bFour ? kPALA4 : PixelFormatDesc::PALA8()))
            kPlan.eConverter = Converter::IndicesAddAlpha;
        else if (bAlpha && T == (bFour ? kPAL4 : PixelFormatDesc::PAL8()))
            kPlan.eConverter = Converter::IndicesDropAlpha;
        return kPlan;
    }
    if (S == PixelFormatDesc::RGB24())
    {
        if (bColour && bPacked)
            kPlan.eConverter = Converter::RGB24ToPacked;
        else if (uiBits == 24)
            kPlan.eConverter = Converter::RGB24To24;
        return kPlan;
    }
    if (S == PixelFormatDesc::RGBA32())
    {
        if (bColour && bPacked)
            kPlan.eConverter = Converter::RGBA32ToPacked;
        else if (uiBits == 24)
            kPlan.eConverter = Converter::RGBA32To24;
        return kPlan;
    }
    if (S == PixelFormatDesc::BUMP16() || S == PixelFormatDesc::BUMPLUMA32())
    {
        if (IsBumpKind(uiKind) && bPacked)
            kPlan.eConverter = S == PixelFormatDesc::BUMP16() ? Converter::BumpToPacked
                                                              : Converter::BumpLumaToPacked;
        return kPlan;
    }
    // This pair needs its own test because the general colour part below accepts no targets but
    // RGBA32 and RGB24.
    if ((S == PixelFormatDesc::RGBA16RedLow() && T == PixelFormatDesc::RGBA16BlueLow()) ||
        (S == PixelFormatDesc::RGBA16BlueLow() && T == PixelFormatDesc::RGBA16RedLow()))
    {
        kPlan.eConverter = Converter::Repack16;
        return kPlan;
    }
    if (!IsColourKind(S.GetKind()))
        return kPlan;
    const uint32_t uiSourceBits = S.GetBitsPerPixel();
    const bool bSourcePacked = uiSourceBits == 16 || uiSourceBits == 32;
    // The 24-bit converters move whole bytes, so green must fill the middle byte and red one of
    // the outer two. Other 24-bit layouts are left without a converter.
    const bool bSource24 = uiSourceBits == 24 && S.GetMask(1) == 0xFF00 &&
                           (S.GetMask(0) == 0xFF || S.GetMask(0) == 0xFF0000);
    if (T == PixelFormatDesc::RGBA32())
    {
        if (bSourcePacked)
            kPlan.eConverter = Converter::PackedToRGBA32;
        else if (bSource24)
            kPlan.eConverter = Converter::Bytes24ToRGBA32;
    }
    else if (T == PixelFormatDesc::RGB24())
    {
        if (bSourcePacked)
            kPlan.eConverter = Converter::PackedToRGB24;
        else if (bSource24)
            kPlan.eConverter = Converter::Bytes24ToRGB24;
    }
    return kPlan;
}

// Bytes a level of w x h pixels takes in the format (4-bit: half the pixel count).
uint64_t LevelBytes(const PixelFormatDesc& kFormat, uint32_t uiWidth, uint32_t uiHeight)
{
    // The product is formed in 64 bits so that large dimensions cannot wrap. With 4-bit pixels the
    // halving rounds down: 3 x 1 pixels count as 1 byte and 1 x 1 as 0, which is why Index checks
    // its byte before reading.
    const uint64_t uiPixels = static_cast<uint64_t>(uiWidth) * uiHeight;
    const uint32_t uiBytes = kFormat.GetBitsPerPixel() / 8;
    return uiBytes ? uiPixels * uiBytes : uiPixels / 2;
}

// The palette index of pixel p; a pixel beyond the level's bytes reads index 0.
uint32_t Index(const uint8_t* pucSource, uint64_t uiSourceBytes, uint64_t p, bool bFour)
{
    // An 8-bit index is read without a bounds check here, so the caller must have run LevelsFit
    // first.
    if (!bFour)
        return pucSource[p];
    const uint64_t uiByte = p / 2;
    if (uiByte >= uiSourceBytes)
        return 0;
    // The even pixel of a pair is in the high half of the byte and the odd one in the low half.
    // Pixel 4 is the high half of byte 2 and pixel 5 its low half.
    return (p & 1) ? (pucSource[uiByte] & 0x0F) : (pucSource[uiByte] >> 4);
}

NiPalette::Entry PaletteEntry(const NiPalette& kPalette, uint32_t uiIndex)
{
    // An index beyond the palette's entries reads transparent black.
    return uiIndex < kPalette.GetEntryCount() ? kPalette.GetEntries()[uiIndex] : NiPalette::Entry{};
}

// Converts one level as a flat run of w * h pixels with no padding between rows. It does no
// validation of its own: ConvertLevels must already have checked the buffer sizes, the palette and
// the 24-bit target masks.
void RunLevel(const Plan& kPlan, uint32_t w, uint32_t h, uint8_t* pucTarget,
              const NiPalette* pkPalette, const PixelFormatDesc& T, const uint8_t* pucSource,
              uint64_t uiSourceBytes, const PixelFormatDesc& S)
{
    const uint64_t n = static_cast<uint64_t>(w) * h;
    const Channels kT(T), kS(S);
    const uint32_t uiTargetBytes = T.GetBitsPerPixel() / 8;
    const uint32_t uiSourceBytesPer = S.GetBitsPerPixel() / 8;
    // For 24-bit data the red mask tells the byte order: 0xFF puts red in the first byte,
    // otherwise it is taken to be in the third.
    const bool bTargetRedFirst = T.GetMask(0) == 0xFF;
    const bool bSourceRedFirst = S.GetMask(0) == 0xFF;
    switch (kPlan.eConverter)
    {
    case Converter::PalettedTo24:
        for (uint64_t p = 0; p < n; ++p)
        {
            const NiPalette::Entry e =
                PaletteEntry(*pkPalette, Index(pucSource, uiSourceBytes, p, kPlan.bSourceFourBit));
            uint8_t* puc = pucTarget + 3 * p;
            puc[0] = bTargetRedFirst ? e.r : e.b;
            puc[1] = e.g;
            puc[2] = bTargetRedFirst ? e.b : e.r;
        }
        break;
    case Converter::PalettedToPacked:
    {
        // Packing each palette colour once turns the pixel loop into a plain lookup. All 256 slots
        // are filled even for a short palette, so an 8-bit index cannot hit an uninitialised slot.
        // Without palette alpha, each colour is packed as opaque.
        uint32_t auiTable[256];
        for (uint32_t i = 0; i < 256; ++i)
        {
            const NiPalette::Entry e = PaletteEntry(*pkPalette, i);
            auiTable[i] = kT.Pack(e.r, e.g, e.b, kPlan.bPaletteAlpha ? e.a : 255u);
        }
        for (uint64_t p = 0; p < n; ++p)
            WritePixel(pucTarget + uiTargetBytes * p, uiTargetBytes,
                       auiTable[Index(pucSource, uiSourceBytes, p, kPlan.bSourceFourBit)]);
        break;
    }
    case Converter::IndicesAddAlpha:
    case Converter::IndicesDropAlpha:
        // Source and target have the same index width here, so the target's byte count also fits
        // the source. The palette is dealt with once in ConvertLevels, after the levels are done.
        std::memcpy(pucTarget, pucSource, static_cast<size_t>(LevelBytes(T, w, h)));
        break;
    case Converter::RGB24ToPacked:
        for (uint64_t p = 0; p < n; ++p)
        {
            const uint8_t* puc = pucSource + 3 * p;
            WritePixel(pucTarget + uiTargetBytes * p, uiTargetBytes,
                       kT.Pack(puc[0], puc[1], puc[2], 255));
        }
        break;
    case Converter::RGB24To24:
    case Converter::Bytes24ToRGB24:
    {
        // One side of each pair is the red-first RGB24, so just the other side's order decides
        // between a straight copy and swapping the outer bytes.
        const bool bSame =
            kPlan.eConverter == Converter::RGB24To24 ? bTargetRedFirst : bSourceRedFirst;
        if (bSame)
            std::memcpy(pucTarget, pucSource, static_cast<size_t>(3 * n));
        else
            for (uint64_t p = 0; p < n; ++p)
            {
                pucTarget[3 * p] = pucSource[3 * p + 2];
                pucTarget[3 * p + 1] = pucSource[3 * p + 1];
                pucTarget[3 * p + 2] = pucSource[3 * p];
            }
        break;
    }
    case Converter::RGBA32ToPacked:
        for (uint64_t p = 0; p < n; ++p)
        {
            const uint8_t* puc = pucSource + 4 * p;
            WritePixel(pucTarget + uiTargetBytes * p, uiTargetBytes,
                       kT.Pack(puc[0], puc[1], puc[2], puc[3]));
        }
        break;
    case Converter::RGBA32To24:
        for (uint64_t p = 0; p < n; ++p)
        {
            const uint8_t* puc = pucSource + 4 * p;
            uint8_t* pucOut = pucTarget + 3 * p;
            pucOut[0] = bTargetRedFirst ? puc[0] : puc[2];
            pucOut[1] = puc[1];
            pucOut[2] = bTargetRedFirst ? puc[2] : puc[0];
        }
        break;
    case Converter::BumpToPacked:
    case Converter::BumpLumaToPacked:
    {
        // Bytes 0 and 1 go to the U and V channels, the third channel gets 0, and luminance goes
        // through the alpha slot. A source without luminance supplies 255.
        const bool bLuma = kPlan.eConverter == Converter::BumpLumaToPacked;
        for (uint64_t p = 0; p < n; ++p)
        {
            const uint8_t* puc = pucSource + uiSourceBytesPer * p;
            WritePixel(pucTarget + uiTargetBytes * p, uiTargetBytes,
                       kT.Pack(puc[0], puc[1], 0, bLuma ? puc[2] : 255u));
        }
        break;
    }
    case Converter::Repack16:
    case Converter::PackedToRGBA32:
    case Converter::PackedToRGB24:
        for (uint64_t p = 0; p < n; ++p)
        {
            // Each pixel is first widened to 8-bit channels and then written in the target's
            // layout, so one loop serves three converters. Bits lost by a narrow source stay zero
            // in the result.
            const uint32_t uiPixel = ReadPixel(pucSource + uiSourceBytesPer * p, uiSourceBytesPer);
            const uint8_t r = kS.Unpack(0, uiPixel), g = kS.Unpack(1, uiPixel),
                          b = kS.Unpack(2, uiPixel);
            if (kPlan.eConverter == Converter::Repack16)
                WritePixel(pucTarget + 2 * p, 2, kT.Pack(r, g, b, kS.Unpack(3, uiPixel)));
            else if (kPlan.eConverter == Converter::PackedToRGBA32)
            {
                uint8_t* puc = pucTarget + 4 * p;
                puc[0] = r;
                puc[1] = g;
                puc[2] = b;
                // Unpack returns 0 for a missing alpha channel, which would make the image fully
                // transparent, so 255 is used instead.
                puc[3] = S.GetMask(3) ? kS.Unpack(3, uiPixel) : 255;
            }
            else
            {
                uint8_t* puc = pucTarget + 3 * p;
                puc[0] = r;
                puc[1] = g;
                puc[2] = b;
            }
        }
        break;
    case Converter::Bytes24ToRGBA32:
        for (uint64_t p = 0; p < n; ++p)
        {
            const uint8_t* puc = pucSource + 3 * p;
            uint8_t* pucOut = pucTarget + 4 * p;
            pucOut[0] = bSourceRedFirst ? puc[0] : puc[2];
            pucOut[1] = puc[1];
            pucOut[2] = bSourceRedFirst ? puc[2] : puc[0];
            pucOut[3] = 255;
        }
        break;
    case Converter::None:
        break;
    }
}

void CopyPalette(NiPixelData& kTarget, const NiPalette& kSource)
{
    // An existing palette object is overwritten in place, so other holders of that object see the
    // new colours too. A new one is made just when the target has none.
    if (NiPalette* pkPalette = kTarget.GetPalette())
        *pkPalette = kSource;
    else
        kTarget.SetPalette(new NiPalette(kSource));
}

// The levels a conversion touches, each checked to lie inside both buffers.
bool LevelsFit(const NiPixelData& kData, uint32_t uiFirst, uint32_t uiEnd)
{
    // This is the bounds check the converters and filters rely on, as their pixel loops index by
    // dimensions alone.
    for (uint32_t i = uiFirst; i < uiEnd; ++i)
        if (LevelBytes(kData.GetPixelFormat(), kData.GetWidth(i), kData.GetHeight(i)) >
            kData.GetSizeInBytes(i))
            return false;
    return true;
}
} // namespace

// Checks everything first, then converts level by level and finally settles the palette. Each
// failing return comes before the first write, so a false result leaves the target untouched. The
// sizes of level 0 must agree even when another level is requested.
bool NiDevImageConverter::ConvertLevels(NiPixelData& kTarget, const NiPixelData& kSource,
                                        uint32_t uiLevel)
{
    if (kTarget.GetWidth(0) != kSource.GetWidth(0) || kTarget.GetHeight(0) != kSource.GetHeight(0))
        return false;
    uint32_t uiFirst = 0, uiEnd = 0;
    if (uiLevel == 0xFFFFFFFFu)
    {
        // "All" means the target's level count. A source with more levels is accepted and its
        // extra levels are ignored, while one with fewer is refused.
        uiEnd = kTarget.GetNumMipmapLevels();
        if (kSource.GetNumMipmapLevels() < uiEnd)
            return false;
    }
    else
    {
        if (uiLevel >= kTarget.GetNumMipmapLevels() || uiLevel >= kSource.GetNumMipmapLevels())
            return false;
        uiFirst = uiLevel;
        uiEnd = uiLevel + 1;
    }
    for (uint32_t i = uiFirst; i < uiEnd; ++i)
        if (kTarget.GetWidth(i) != kSource.GetWidth(i) ||
            kTarget.GetHeight(i) != kSource.GetHeight(i))
            return false;

    const PixelFormatDesc& S = kSource.GetPixelFormat();
    const PixelFormatDesc& T = kTarget.GetPixelFormat();
    // Equal formats need no converter, so this path also serves compressed data. It copies the
    // smaller of the two level sizes, and skips the copy when both arguments are the same object,
    // since memcpy must not be given overlapping memory.
    if (S == T)
    {
        for (uint32_t i = uiFirst; i < uiEnd; ++i)
        {
            const uint32_t uiSize = std::min(kSource.GetSizeInBytes(i), kTarget.GetSizeInBytes(i));
            if (uiSize && &kTarget != &kSource)
                std::memcpy(kTarget.GetPixels(i), kSource.GetPixels(i), uiSize);
        }
        if (kSource.GetPalette() && &kTarget != &kSource)
            CopyPalette(kTarget, *kSource.GetPalette());
        return true;
    }
    // No converter writes compressed blocks, so a compressed target succeeds just through the
    // equal-format copy above.
    if (T.IsCompressed())
        return false;
    // The 24-bit writers put green in the middle byte and red at either end, so a target with
    // other masks is refused here. ChoosePlan does not check this for the target.
    if (T.GetBitsPerPixel() == 24 &&
        (T.GetMask(1) != 0xFF00 || (T.GetMask(0) != 0xFF && T.GetMask(0) != 0xFF0000)))
        return false;

    const Plan kPlan = ChoosePlan(S, T);
    if (kPlan.eConverter == Converter::None)
        return false;
    const NiPalette* pkPalette = kSource.GetPalette();
    const bool bPalettised =
        S.GetKind() == PixelFormatDesc::PAL || S.GetKind() == PixelFormatDesc::PALALPHA;
    // RunLevel and the palette steps below dereference the palette without a test.
    if (bPalettised && !pkPalette)
        return false;
    if (!LevelsFit(kSource, uiFirst, uiEnd) || !LevelsFit(kTarget, uiFirst, uiEnd))
        return false;

    for (uint32_t i = uiFirst; i < uiEnd; ++i)
        RunLevel(kPlan, kTarget.GetWidth(i), kTarget.GetHeight(i), kTarget.GetPixels(i), pkPalette,
                 T, kSource.GetPixels(i), kSource.GetSizeInBytes(i), S);

    if (kPlan.eConverter == Converter::IndicesAddAlpha)
    {
        // The copy comes first because it also supplies a palette to a target that had none, and
        // the lines below use that palette.
        CopyPalette(kTarget, *pkPalette);
        NiPalette* pkTargetPalette = kTarget.GetPalette();
        pkTargetPalette->SetHasAlpha(true);
        if (pkTargetPalette->GetEntryCount() > 0)
            pkTargetPalette->GetEntries()[0].a = 255;
    }
    else if (kPlan.eConverter == Converter::IndicesDropAlpha)
    {
        // The new palette has the full 16 or 256 entries even if the source's is shorter; the
        // surplus becomes opaque black. The source palette is read but not altered.
        const uint32_t uiEntries = kPlan.bSourceFourBit ? 16 : 256;
        NiPalette* pkNew = new NiPalette(false, uiEntries);
        for (uint32_t i = 0; i < uiEntries; ++i)
        {
            NiPalette::Entry e = PaletteEntry(*pkPalette, i);
            e.a = 255;
            pkNew->GetEntries()[i] = e;
        }
        kTarget.SetPalette(pkNew);
    }
    return true;
}

// Expands level 0 to RGB24 or RGBA32 and then builds each level from the one above it. Palette
// indices cannot be averaged meaningfully, so palettised sources are turned into colours first.
// Other formats give null. The result may be a new object instead of pkTarget, so the caller has
// to use the returned pointer.
NiPixelData* NiDevImageConverter::GenerateMipmaps(NiPixelData& kSource, NiPixelData* pkTarget)
{
    const PixelFormatDesc& S = kSource.GetPixelFormat();
    PixelFormatDesc kLevelFormat;
    if (S == PAL4() || S == PixelFormatDesc::PAL8() || S == PixelFormatDesc::RGB24())
        kLevelFormat = PixelFormatDesc::RGB24();
    else if (S == PALA4() || S == PixelFormatDesc::PALA8() || S == PixelFormatDesc::RGBA32())
        kLevelFormat = PixelFormatDesc::RGBA32();
    else
        return nullptr;

    // Owns a newly created result so that the failing returns below free it. It stays empty when
    // the caller's target is reused.
    std::unique_ptr<NiPixelData> spCreated;
    NiPixelData* pkResult = pkTarget;
    // The caller's target is reused just when it already has the filter's format and at least one
    // level below level 0.
    if (!pkTarget || pkTarget->GetPixelFormat() != kLevelFormat ||
        pkTarget->GetNumMipmapLevels() < 2)
    {
        spCreated.reset(
            new NiPixelData(kSource.GetWidth(0), kSource.GetHeight(0), kLevelFormat, 0));
        pkResult = spCreated.get();
    }
    // When source and target are the same object, level 0 is already in place and just the smaller
    // levels are rewritten. Otherwise a target of different dimensions makes the conversion fail,
    // and null is returned.
    if (pkResult != &kSource && !ConvertLevels(*pkResult, kSource, 0))
        return nullptr;
    if (!LevelsFit(*pkResult, 0, pkResult->GetNumMipmapLevels()))
        return nullptr;

    const uint32_t uiBytes = kLevelFormat.GetBitsPerPixel() / 8;
    // The order must be ascending, because level i reads the finished pixels of level i - 1.
    for (uint32_t i = 1; i < pkResult->GetNumMipmapLevels(); ++i)
    {
        const uint32_t pw = pkResult->GetWidth(i - 1), ph = pkResult->GetHeight(i - 1);
        const uint32_t w = pkResult->GetWidth(i), h = pkResult->GetHeight(i);
        const uint8_t* pucPrev = pkResult->GetPixels(i - 1);
        uint8_t* pucOut = pkResult->GetPixels(i);
        const uint64_t uiPrevPixels = static_cast<uint64_t>(pw) * ph;
        // A level one pixel wide or high is a contiguous strip, so pairs of neighbours along it
        // are averaged: 10, 20, 30, 40 become 15 and 35. The same index arithmetic serves both
        // directions.
        if (pw == 1 || ph == 1)
        {
            const uint64_t n = static_cast<uint64_t>(w) * h;
            for (uint64_t p = 0; p < n; ++p)
            {
                // Clamping to the last pixel keeps the second read inside the strip. If the
                // previous level is a single pixel, both reads give that pixel.
                const uint64_t a = std::min<uint64_t>(2 * p, uiPrevPixels - 1);
                const uint64_t b = std::min<uint64_t>(2 * p + 1, uiPrevPixels - 1);
                for (uint32_t c = 0; c < uiBytes; ++c)
                    pucOut[p * uiBytes + c] = static_cast<uint8_t>(
                        (pucPrev[a * uiBytes + c] + pucPrev[b * uiBytes + c]) >> 1);
            }
            continue;
        }
        for (uint32_t y = 0; y < h; ++y)
        {
            // Rows and columns are clamped to the last one of the previous level. With a previous
            // height of 3, y = 1 would read rows 2 and 3, so row 2 is used twice instead.
            const uint32_t y0 = std::min(2 * y, ph - 1), y1 = std::min(2 * y + 1, ph - 1);
            for (uint32_t x = 0; x < w; ++x)
            {
                const uint32_t x0 = std::min(2 * x, pw - 1), x1 = std::min(2 * x + 1, pw - 1);
                const uint8_t* p00 = pucPrev + (static_cast<uint64_t>(y0) * pw + x0) * uiBytes;
                const uint8_t* p10 = pucPrev + (static_cast<uint64_t>(y0) * pw + x1) * uiBytes;
                const uint8_t* p01 = pucPrev + (static_cast<uint64_t>(y1) * pw + x0) * uiBytes;
                const uint8_t* p11 = pucPrev + (static_cast<uint64_t>(y1) * pw + x1) * uiBytes;
                uint8_t* puc = pucOut + (static_cast<uint64_t>(y) * w + x) * uiBytes;
                // The sum is formed as int, so four bytes cannot overflow, and the shift rounds
                // down: 10, 20, 30 and 41 give 25. Alpha is averaged like the colours, without
                // weighting them by it.
                for (uint32_t c = 0; c < uiBytes; ++c)
                    puc[c] = static_cast<uint8_t>((p00[c] + p10[c] + p01[c] + p11[c]) >> 2);
            }
        }
    }
    // Hands a newly created result over to the caller; without this it would be deleted on return.
    spCreated.release();
    return pkResult;
}

// Takes the first byte of each pixel, red in these formats, as a height and stores its slopes in x
// and y. Each level is computed from the source's own level, so the source must already hold the
// mip chain wanted in the result. Formats other than RGB24 and RGBA32 give null.
NiPixelData* NiDevImageConverter::CreateBumpMap(NiPixelData& kSource,
                                                const PixelFormatDesc& kFormat)
{
    const PixelFormatDesc& S = kSource.GetPixelFormat();
    PixelFormatDesc kResultFormat;
    uint32_t uiSourceStep = 0, uiTargetStep = 0;
    bool bLumaFromAlpha = false;
    if (S == PixelFormatDesc::RGBA32())
    {
        // An RGBA32 source ignores the requested format, since its alpha is carried over as
        // luminance.
        kResultFormat = PixelFormatDesc::BUMPLUMA32();
        uiSourceStep = 4;
        uiTargetStep = 4;
        bLumaFromAlpha = true;
    }
    else if (S == PixelFormatDesc::RGB24())
    {
        // Any request other than BUMPLUMA32 ends as BUMP16, so the caller should read the format
        // from the result.
        const bool bLuma = kFormat == PixelFormatDesc::BUMPLUMA32();
        kResultFormat = bLuma ? PixelFormatDesc::BUMPLUMA32() : PixelFormatDesc::BUMP16();
        uiSourceStep = 3;
        uiTargetStep = bLuma ? 4 : 2;
    }
    else
        return nullptr;
    if (!LevelsFit(kSource, 0, kSource.GetNumMipmapLevels()))
        return nullptr;

    NiPixelData* pkResult = new NiPixelData(kSource.GetWidth(0), kSource.GetHeight(0),
                                            kResultFormat, kSource.GetNumMipmapLevels());
    for (uint32_t i = 0; i < pkResult->GetNumMipmapLevels(); ++i)
    {
        const uint32_t w = kSource.GetWidth(i), h = kSource.GetHeight(i);
        const uint8_t* pucSource = kSource.GetPixels(i);
        uint8_t* pucTarget = pkResult->GetPixels(i);
        auto Height = [&](uint32_t x, uint32_t y)
        { return pucSource[(static_cast<uint64_t>(y) * w + x) * uiSourceStep]; };
        for (uint32_t y = 0; y < h; ++y)
        {
            for (uint32_t x = 0; x < w; ++x)
            {
                const uint8_t ucHere = Height(x, y);
                // Slopes are differences to the next pixel; the last column or row uses the
                // previous pixel to stay inside the level. Heights 10, 30, 60 give 20, 30, 30.
                // Results are kept modulo 256, so a fall from 100 to 90 is stored as 246, which is
                // -10 as a signed byte. A dimension of 1 has slope 0.
                uint8_t du = 0, dv = 0;
                if (w > 1)
                    du = x + 1 < w ? static_cast<uint8_t>(Height(x + 1, y) - ucHere)
                                   : static_cast<uint8_t>(ucHere - Height(x - 1, y));
                if (h > 1)
                    dv = y + 1 < h ? static_cast<uint8_t>(Height(x, y + 1) - ucHere)
                                   : static_cast<uint8_t>(ucHere - Height(x, y - 1));
                uint8_t* puc = pucTarget + (static_cast<uint64_t>(y) * w + x) * uiTargetStep;
                puc[0] = du;
                puc[1] = dv;
                // Just the 4-byte layout has room for luminance: the source's alpha when there is
                // one, otherwise 255.
                if (uiTargetStep == 4)
                {
                    puc[2] = bLumaFromAlpha
                                 ? pucSource[(static_cast<uint64_t>(y) * w + x) * uiSourceStep + 3]
                                 : 255;
                    puc[3] = 0;
                }
            }
        }
    }
    return pkResult;
}

// Works on RGB24 pixels, converting other formats first, and returns null if that conversion
// fails. The result is a new object even when the source is already RGB24, so the source's pixels
// are not changed.
NiPixelData* NiDevImageConverter::CreatePlanarRGB(NiPixelData& kSource, uint32_t uiFactor)
{
    NiPixelDataPtr spHeld;
    NiPixelData* pkRGB = &kSource;
    if (kSource.GetPixelFormat() != PixelFormatDesc::RGB24())
    {
        NiPixelData* pkConverted =
            ConvertPixelData(kSource, PixelFormatDesc::RGB24(), nullptr, false);
        if (!pkConverted)
            return nullptr;
        // The smart pointer keeps the converted image alive while its pixels are read and lets go
        // of it on return.
        spHeld = pkConverted;
        pkRGB = pkConverted;
    }
    PixelFormatDesc kPlanar;
    kPlanar.InitStandard(PixelFormatDesc::RGB24NOALPHA, 24);
    NiPixelData* pkResult = new NiPixelData(pkRGB->GetWidth(0), pkRGB->GetHeight(0), kPlanar,
                                            pkRGB->GetNumMipmapLevels());
    for (uint32_t i = 0; i < pkResult->GetNumMipmapLevels(); ++i)
    {
        const uint64_t n = static_cast<uint64_t>(pkRGB->GetWidth(i)) * pkRGB->GetHeight(i);
        // A level that does not fit ends the loop, but the result is still returned with the
        // levels written so far.
        if (3 * n > pkRGB->GetSizeInBytes(i) || 3 * n > pkResult->GetSizeInBytes(i))
            break;
        const uint8_t* pucSource = pkRGB->GetPixels(i);
        uint8_t* pucTarget = pkResult->GetPixels(i);
        // Channel c starts at byte c * n, so pixels (1,2,3) and (4,5,6) with factor 255 become 1,
        // 4, 2, 5, 3, 6. Scaling rounds down and is capped: 200 with factor 128 gives 100, and
        // with factor 510 gives 255.
        for (uint32_t c = 0; c < 3; ++c)
            for (uint64_t p = 0; p < n; ++p)
                pucTarget[c * n + p] = static_cast<uint8_t>(
                    std::min<uint32_t>(255, pucSource[3 * p + c] * uiFactor / 255));
    }
    return pkResult;
}
