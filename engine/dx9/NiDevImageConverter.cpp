/*
 * Loads image files into pixel data and converts pixel data between formats. Loading goes through
 * Walk, which offers the file to the registered readers by extension until one succeeds.
 * Conversion runs in stages (decompress, build mipmaps, make a bump map, convert the levels),
 * while ConvertForTarget first picks a format from a target kind and the texture preferences, then
 * converts levels directly. Results come back as raw, uncounted pointers, and some calls hand back
 * the caller's own object instead of a new one. The reader list is the state that loading depends
 * on, and its order decides which reader is tried first.
 */
#include "engine/dx9/NiDevImageConverter.h"

#include "engine/dx9/BMPImageReader.h"
#include "engine/dx9/DDSImageReader.h"
#include "engine/dx9/SGIImageReader.h"
#include "engine/dx9/TGAImageReader.h"
#include "engine/main/NIFImageReader.h"
#include "engine/main/NiPalette.h"
#include "engine/main/NiPixelData.h"
#include "engine/main/NiTexture.h"
#include "engine/system/BinaryStream.h"
#include "engine/system/EngineFile.h"
#include "engine/system/PathParts.h"

#include <cstring>
#include <memory>
#include <string>

namespace
{
constexpr uint32_t kFileBufferSize = 0x8000;
// Longer file names are cut to this many characters before the extension is split off, so an
// overlong name loses its extension and may match no reader.
constexpr uint32_t kMaxPathLength = 259;

bool IsColourKind(uint32_t uiKind)
{
    return uiKind == PixelFormatDesc::RGB || uiKind == PixelFormatDesc::RGBA;
}

bool IsBumpKind(uint32_t uiKind)
{
    return uiKind == PixelFormatDesc::BUMP || uiKind == PixelFormatDesc::BUMPLUMA;
}

bool IsPalettised(const PixelFormatDesc& kFormat)
{
    return kFormat.GetKind() == PixelFormatDesc::PAL ||
           kFormat.GetKind() == PixelFormatDesc::PALALPHA;
}

bool Is16_24_32(uint32_t uiBits)
{
    return uiBits == 16 || uiBits == 24 || uiBits == 32;
}

// Alpha in the sense of the format choice: palettised with alpha, compressed, or alpha bits.
bool HasAlpha(const PixelFormatDesc& kFormat)
{
    // Compressed formats count as having alpha whatever their kind, so a DXT1 source takes the
    // alpha branch in the format choices below.
    return kFormat.GetKind() == PixelFormatDesc::PALALPHA || kFormat.IsCompressed() ||
           (kFormat.GetDescriptorWord() >> 26) != 0;
}

// The alpha bit count sits in the descriptor word from bit 26 up: a word of 0x20000000 gives 8.
uint32_t AlphaBits(const PixelFormatDesc& kFormat)
{
    return kFormat.GetDescriptorWord() >> 26;
}

// Holds the intermediate results of a conversion; objects that belong to the caller are never
// counted here, so releasing the holder cannot delete them.
class Temporaries
{
public:
    Temporaries(const NiPixelData* pkSource, const NiPixelData* pkGiven)
        : m_pkSource(pkSource), m_pkGiven(pkGiven)
    {
    }
    void Hold(NiPixelData* pkData)
    {
        // GenerateMipmaps is passed the caller's target and may return it. Counting that object
        // here would drop it to zero and delete it when the holder goes out of scope.
        if (pkData && pkData != m_pkSource && pkData != m_pkGiven)
            m_aspHeld[m_uiCount++] = pkData;
    }

private:
    const NiPixelData* m_pkSource;
    const NiPixelData* m_pkGiven;
    // ConvertPixelData holds at most three results: decompressed, mipmapped and bump data. Hold
    // does not check the bound, so another conversion stage needs another slot.
    NiPixelDataPtr m_aspHeld[3];
    uint32_t m_uiCount = 0;
};
} // namespace

// The masks go in the order red, green, blue, alpha; here red is in the low five bits and bit 15
// belongs to no channel. Like the other formats below, it is a function-local static, built on
// first use, so it can be used during static initialisation elsewhere.
const PixelFormatDesc& NiDevImageConverter::XBGR16()
{
    static const PixelFormatDesc s_k = PixelFormatDesc::FromLayout(0x1F, 0x3E0, 0x7C00, 0, 16);
    return s_k;
}
const PixelFormatDesc& NiDevImageConverter::ABGR1555()
{
    static const PixelFormatDesc s_k = PixelFormatDesc::FromLayout(0x1F, 0x3E0, 0x7C00, 0x8000, 16);
    return s_k;
}
const PixelFormatDesc& NiDevImageConverter::RGB565()
{
    static const PixelFormatDesc s_k = PixelFormatDesc::FromLayout(0xF800, 0x7E0, 0x1F, 0, 16);
    return s_k;
}
const PixelFormatDesc& NiDevImageConverter::ARGB1555()
{
    static const PixelFormatDesc s_k = PixelFormatDesc::FromLayout(0x7C00, 0x3E0, 0x1F, 0x8000, 16);
    return s_k;
}
const PixelFormatDesc& NiDevImageConverter::ARGB4444()
{
    static const PixelFormatDesc s_k = PixelFormatDesc::FromLayout(0xF00, 0xF0, 0xF, 0xF000, 16);
    return s_k;
}
const PixelFormatDesc& NiDevImageConverter::XRGB32()
{
    static const PixelFormatDesc s_k = PixelFormatDesc::FromLayout(0xFF0000, 0xFF00, 0xFF, 0, 32);
    return s_k;
}
const PixelFormatDesc& NiDevImageConverter::ARGB32()
{
    static const PixelFormatDesc s_k =
        PixelFormatDesc::FromLayout(0xFF0000, 0xFF00, 0xFF, 0xFF000000u, 32);
    return s_k;
}
// The alpha mask 0x7000 covers three bits, leaving bit 15 outside every channel.
const PixelFormatDesc& NiDevImageConverter::ARGB3444()
{
    static const PixelFormatDesc s_k = PixelFormatDesc::FromLayout(0xF00, 0xF0, 0xF, 0x7000, 16);
    return s_k;
}
// Palettised formats have no channel masks; they are described by an alpha flag for the palette
// and the index width in bits.
const PixelFormatDesc& NiDevImageConverter::PAL4()
{
    static const PixelFormatDesc s_k(false, 4);
    return s_k;
}
const PixelFormatDesc& NiDevImageConverter::PALA4()
{
    static const PixelFormatDesc s_k(true, 4);
    return s_k;
}

// AddReader puts each reader at the head, so Walk asks them in reverse: NIF, TGA, SGI, DDS, BMP.
NiDevImageConverter::NiDevImageConverter()
{
    AddReader(new BMPImageReader);
    AddReader(new DDSImageReader);
    AddReader(new SGIImageReader);
    AddReader(new TGAImageReader);
    AddReader(new NIFImageReader);
}

// The converter owns whatever is in the list at this point, including readers added from outside.
NiDevImageConverter::~NiDevImageConverter()
{
    while (!m_kReaders.IsEmpty())
        delete m_kReaders.RemoveHead();
}

// Takes ownership of a heap-allocated reader; null is ignored. A reader added later is asked
// before the existing ones and so can take over an extension.
void NiDevImageConverter::AddReader(ImageReader* pkReader)
{
    if (pkReader)
        m_kReaders.AddHead(pkReader);
}

// This is the live list, not a copy. A reader removed through it is no longer deleted by the
// converter, and one inserted through it will be.
NiTPointerList<ImageReader*>& NiDevImageConverter::GetReaderList()
{
    return m_kReaders;
}

// Shared search behind the three public read calls. Success is reported through pbResult; the
// return value is non-null only for kReadFile. The format and size pointers are written only in
// kReadHeader mode, so the other modes may pass null for them.
NiPixelData* NiDevImageConverter::Walk(const char* pcFileName, ReadMode eMode, NiPixelData* pkReuse,
                                       PixelFormatDesc* pkFormat, bool* pbMipmapped,
                                       uint32_t* puiWidth, uint32_t* puiHeight, bool* pbResult)
{
    *pbResult = false;
    if (!pcFileName)
        return nullptr;
    std::string kPath(pcFileName, strnlen(pcFileName, kMaxPathLength));
    PathParts kParts;
    kParts.Split(kPath);
    const char* pcExtension = kParts.extension.c_str();
    for (NiTListIterator pos = m_kReaders.GetHeadPos(); pos; pos = m_kReaders.GetNextPos(pos))
    {
        ImageReader* pkReader = m_kReaders.Get(pos);
        if (!pkReader->CanRead(pcExtension))
            continue;
        // The file is opened anew for each matching reader, so one that failed halfway does not
        // leave the next at a wrong stream position. A file that cannot be opened ends the search,
        // as no other reader could do better.
        std::unique_ptr<BinaryStream> spFile = OpenEngineFile(kPath, 0, kFileBufferSize);
        if (!spFile || !spFile->IsGood())
            return nullptr;
        switch (eMode)
        {
        // Only the extension and a successful open are tested; the contents may still turn out to
        // be unreadable.
        case kCanRead:
            *pbResult = true;
            return nullptr;
        case kReadHeader:
        {
            // The reader fills locals first, so a failed attempt leaves the caller's values
            // untouched.
            uint32_t uiWidth = 0, uiHeight = 0;
            PixelFormatDesc kFormat;
            bool bMipmapped = false;
            if (pkReader->ReadHeader(*spFile, uiWidth, uiHeight, kFormat, bMipmapped))
            {
                *pkFormat = kFormat;
                *pbMipmapped = bMipmapped;
                *puiWidth = uiWidth;
                *puiHeight = uiHeight;
                *pbResult = true;
                return nullptr;
            }
            // Leaves only the switch; the loop goes on to the next reader that accepts the
            // extension.
            break;
        }
        case kReadFile:
            if (NiPixelData* pkData = pkReader->ReadFile(*spFile, pkReuse))
            {
                *pbResult = true;
                return pkData;
            }
            break;
        }
    }
    return nullptr;
}

bool NiDevImageConverter::ReadImageHeader(const char* pcFileName, PixelFormatDesc& kFormat,
                                          bool& rbMipmapped, uint32_t& ruiWidth,
                                          uint32_t& ruiHeight)
{
    bool bResult = false;
    Walk(pcFileName, kReadHeader, nullptr, &kFormat, &rbMipmapped, &ruiWidth, &ruiHeight, &bResult);
    return bResult;
}

// The result flag is dropped because a null return already means failure.
NiPixelData* NiDevImageConverter::ReadImage(const char* pcFileName, NiPixelData* pkReuse)
{
    bool bResult = false;
    return Walk(pcFileName, kReadFile, pkReuse, nullptr, nullptr, nullptr, nullptr, &bResult);
}

bool NiDevImageConverter::CanReadImage(const char* pcFileName)
{
    bool bResult = false;
    Walk(pcFileName, kCanRead, nullptr, nullptr, nullptr, nullptr, nullptr, &bResult);
    return bResult;
}

bool NiDevImageConverter::IsStandardFormat(const PixelFormatDesc& kFormat)
{
    return IsStandardAlphaFormat(kFormat) || IsStandardOpaqueFormat(kFormat);
}

bool NiDevImageConverter::IsStandardAlphaFormat(const PixelFormatDesc& kFormat)
{
    return kFormat == PALA4() || kFormat == PixelFormatDesc::PALA8() ||
           kFormat == PixelFormatDesc::RGBA32();
}

bool NiDevImageConverter::IsStandardOpaqueFormat(const PixelFormatDesc& kFormat)
{
    return kFormat == PAL4() || kFormat == PixelFormatDesc::PAL8() ||
           kFormat == PixelFormatDesc::RGB24();
}

// Says which source and target pairs are supported. Equal formats pass even when compressed;
// otherwise a compressed target is refused, so DXT1 to DXT1 passes but RGB24 to DXT1 does not. A
// source format not named below converts only to itself.
bool NiDevImageConverter::CanConvertPixelData(const PixelFormatDesc& S, const PixelFormatDesc& T)
{
    if (S == T)
        return true;
    if (T.IsCompressed())
        return false;
    const uint32_t uiBits = T.GetBitsPerPixel();
    const uint32_t uiKind = T.GetKind();
    // Three-byte targets must be byte-aligned, with green in the middle and red in the lowest or
    // highest byte.
    if (uiBits == 24 &&
        (T.GetMask(1) != 0xFF00 || (T.GetMask(0) != 0xFF && T.GetMask(0) != 0xFF0000)))
        return false;
    // Four-bit indices expand to 24 or 32 bits but not to 16, and among palettised targets only
    // the alpha flag may change, not the index width.
    if (S == PAL4() || S == PALA4())
    {
        if (IsColourKind(uiKind))
            return uiBits == 24 || uiBits == 32;
        return T == PAL4() || T == PALA4();
    }
    // Eight-bit indices also reach 16-bit colour, but cannot be narrowed to four-bit ones.
    if (S == PixelFormatDesc::PAL8() || S == PixelFormatDesc::PALA8())
    {
        if (IsColourKind(uiKind))
            return Is16_24_32(uiBits);
        return T == PixelFormatDesc::PAL8() || T == PixelFormatDesc::PALA8();
    }
    if (S == PixelFormatDesc::RGB24() || S == PixelFormatDesc::RGBA32() ||
        S == PixelFormatDesc::DXT1Format() || S == PixelFormatDesc::DXT3Format() ||
        S == PixelFormatDesc::DXT5Format())
        return (IsColourKind(uiKind) || IsBumpKind(uiKind)) && Is16_24_32(uiBits);
    if (S == PixelFormatDesc::BUMP16() || S == PixelFormatDesc::BUMPLUMA32())
        return IsBumpKind(uiKind) && Is16_24_32(uiBits);
    // These sources only go to a 1555 layout with either red or blue low. ABGR1555 and ARGB1555
    // pass; XBGR16 fails for its missing alpha mask and RGB565 for its green mask 0x7E0.
    if (S == PixelFormatDesc::RGBA16RedLow() || S == PixelFormatDesc::RGBA16BlueLow())
        return uiBits == 16 && T.GetMask(3) == 0x8000 && T.GetMask(1) == 0x3E0 &&
               ((T.GetMask(0) == 0x1F && T.GetMask(2) == 0x7C00) ||
                (T.GetMask(0) == 0x7C00 && T.GetMask(2) == 0x1F));
    return false;
}

// Returns pkGiven when it could be used as the destination, else a new uncounted object, or null
// on failure. Temporaries frees the intermediate results on every return path, so the returned
// object must never be one it holds.
NiPixelData* NiDevImageConverter::ConvertPixelData(NiPixelData& kSource,
                                                   const PixelFormatDesc& kTarget,
                                                   NiPixelData* pkGiven, bool bMipmap)
{
    Temporaries kTemporaries(&kSource, pkGiven);
    NiPixelData* pkSource = &kSource;
    const uint32_t uiTargetKind = kTarget.GetKind();

    // Decompression comes first because the later stages then work on plain pixels. A compressed
    // source of the target's own kind is left as it is.
    if (pkSource->GetPixelFormat().IsCompressed() &&
        pkSource->GetPixelFormat().GetKind() != uiTargetKind)
    {
        NiPixelData* pkDecompressed = m_kDecompressor.Decompress(*pkSource);
        if (!pkDecompressed)
            return nullptr;
        kTemporaries.Hold(pkDecompressed);
        pkSource = pkDecompressed;
    }

    // Runs before the result is allocated, since the result takes its level count from pkSource. A
    // failure here is not fatal: the conversion goes on with the levels the source has.
    if (bMipmap && pkSource->GetNumMipmapLevels() < 2 &&
        (IsColourKind(uiTargetKind) || IsBumpKind(uiTargetKind)))
    {
        if (NiPixelData* pkMipmapped = GenerateMipmaps(*pkSource, pkGiven))
        {
            kTemporaries.Hold(pkMipmapped);
            pkSource = pkMipmapped;
        }
    }

    // The given object is reused only if its format matches and, when mipmaps are wanted, it has
    // more than one level.
    if (pkGiven && pkGiven->GetPixelFormat() == kTarget &&
        (!bMipmap || pkGiven->GetNumMipmapLevels() > 1))
    {
        // The mipmap stage may already have written into the given object, or the caller passed
        // the source itself; either way nothing is left to copy. If ConvertLevels fails below, a
        // new object is tried instead.
        if (pkGiven == pkSource)
            return pkGiven;
        if (ConvertLevels(*pkGiven, *pkSource, 0xFFFFFFFFu))
            return pkGiven;
    }

    if (IsBumpKind(uiTargetKind))
    {
        if (NiPixelData* pkBump = CreateBumpMap(*pkSource, kTarget))
        {
            kTemporaries.Hold(pkBump);
            pkSource = pkBump;
        }
    }

    NiPixelData* pkResult = new NiPixelData(pkSource->GetWidth(0), pkSource->GetHeight(0), kTarget,
                                            pkSource->GetNumMipmapLevels());
    if (!ConvertLevels(*pkResult, *pkSource, 0xFFFFFFFFu))
    {
        delete pkResult; // never counted
        return nullptr;
    }
    return pkResult;
}

// Builds one mipmapped image from one file per level. The first file's header fixes the format and
// size of the whole chain, so ppcNames[0] must be readable even when pkLevel0 supplies the pixels.
// Any failure discards the partial result.
NiPixelData* NiDevImageConverter::ReadMipmapFiles(const char* const* ppcNames, uint32_t uiLevels,
                                                  NiPixelData* pkLevel0)
{
    if (!ppcNames || !ppcNames[0] || uiLevels == 0)
        return nullptr;
    PixelFormatDesc kFormat;
    bool bMipmapped = false;
    uint32_t uiWidth = 0, uiHeight = 0;
    if (!ReadImageHeader(ppcNames[0], kFormat, bMipmapped, uiWidth, uiHeight))
        return nullptr;
    // Uncounted until handed to the caller.
    std::unique_ptr<NiPixelData> spResult(new NiPixelData(uiWidth, uiHeight, kFormat, uiLevels));
    if (spResult->GetNumMipmapLevels() != uiLevels)
        return nullptr; // more levels than a pixel data holds
    for (uint32_t i = 0; i < uiLevels; ++i)
    {
        if (!ppcNames[i])
            return nullptr; // the list is shorter than the level count
        NiPixelDataPtr spRead;
        // A plain pointer, so that pkLevel0 is never counted: releasing a count on the caller's
        // object could delete it. Images read here are held by spRead for one iteration.
        const NiPixelData* pkLevel = nullptr;
        if (i == 0 && pkLevel0)
            pkLevel = pkLevel0;
        else
        {
            spRead = ReadImage(ppcNames[i], nullptr);
            pkLevel = spRead;
        }
        // Each image must match its level's byte count exactly. For a 64 x 64 RGBA32 chain that is
        // 16384 bytes, then 4096 for level 1.
        if (!pkLevel || pkLevel->GetTotalSizeInBytes() != spResult->GetSizeInBytes(i))
            return nullptr;
        if (const uint32_t uiSize = spResult->GetSizeInBytes(i))
            std::memcpy(spResult->GetPixels(i), pkLevel->GetPixels(0), uiSize);
        // The levels share one palette, taken from level 0; palettes of later files are ignored.
        if (i == 0 && IsPalettised(kFormat))
            spResult->SetPalette(pkLevel->GetPalette());
    }
    return spResult.release();
}

// Scales alpha in place by uiFactor / 255. A factor of 255 succeeds for any format without
// touching the data; otherwise only RGBA32 and the palettised alpha formats are supported.
bool NiDevImageConverter::ScaleAlpha(NiPixelData* pkData, uint32_t uiFactor)
{
    if (!pkData)
        return false;
    if (uiFactor == 255)
        return true;
    const float fScale = static_cast<float>(uiFactor) * 0.003921569f;
    auto Scale = [fScale](uint8_t ucAlpha)
    {
        // The result is truncated, not rounded: factor 128 turns alpha 200 into 100 (100.39).
        // Factors above 255 brighten, so the value is clamped before the cast to a byte: factor
        // 510 would make 200 into 400, stored as 255.
        const float fValue = static_cast<float>(ucAlpha) * fScale;
        return static_cast<uint8_t>(fValue >= 255.0f ? 255u : static_cast<uint32_t>(fValue));
    };
    const PixelFormatDesc& kFormat = pkData->GetPixelFormat();
    if (kFormat == PixelFormatDesc::RGBA32())
    {
        // Alpha is the fourth byte of each pixel. The loop runs over the total size from level 0,
        // so the mipmap levels are scaled too.
        uint8_t* puc = pkData->GetPixels(0);
        const uint32_t uiTotal = pkData->GetTotalSizeInBytes();
        for (uint32_t i = 3; i < uiTotal; i += 4)
            puc[i] = Scale(puc[i]);
        return true;
    }
    if (kFormat == PixelFormatDesc::PALA8() || kFormat == PALA4())
    {
        NiPalette* pkPalette = pkData->GetPalette();
        if (!pkPalette)
            return false;
        // Alpha lives in the palette here, so the indices stay unchanged and any other image using
        // the same palette object is affected as well.
        NiPalette::Entry* pkEntries = pkPalette->GetEntries();
        for (uint32_t i = 0; i < pkPalette->GetEntryCount(); ++i)
            pkEntries[i].a = Scale(pkEntries[i].a);
        return true;
    }
    return false;
}

PixelFormatDesc NiDevImageConverter::FindTargetFormat(uint32_t uiTargetKind,
                                                      const TextureFormatPrefs& kPrefs,
                                                      uint32_t uiReserved,
                                                      const PixelFormatDesc& kSource)
{
    switch (uiTargetKind)
    {
    case 0:
        // Kind 0 keeps the source format, except that layout 4 widens palettised and 16-bit
        // sources to 32 bits.
        if (kPrefs.m_uiPixelLayout == 4 &&
            (IsPalettised(kSource) || kSource.GetBitsPerPixel() == 16))
            return PixelFormatDesc::RGBA32();
        return kSource;
    case 1:
        return FindFormatForTarget1(kPrefs, uiReserved, kSource);
    case 2:
        return FindFormatForTarget2(kPrefs, uiReserved, kSource);
    case 3:
        return FindFormatForTarget3(kPrefs, uiReserved, kSource);
    default:
        return kSource;
    }
}

PixelFormatDesc NiDevImageConverter::FindFormatForTarget1(const TextureFormatPrefs& kPrefs,
                                                          uint32_t, const PixelFormatDesc& kSource)
{
    const bool bAlpha = HasAlpha(kSource);
    switch (kPrefs.m_uiPixelLayout)
    {
    case 0:
        return PixelFormatDesc::PALA8();
    case 1:
        return ABGR1555();
    case 5:
        return PALA4();
    case 6:
        // Layout 6 follows the source's depth; depths not listed fall through to the 32-bit or
        // 24-bit choice at the end.
        switch (kSource.GetBitsPerPixel())
        {
        case 4:
            return PALA4();
        case 8:
            return PixelFormatDesc::PALA8();
        case 16:
            return ABGR1555();
        default:
            break;
        }
        break;
    default:
        break;
    }
    return bAlpha ? PixelFormatDesc::RGBA32() : PixelFormatDesc::RGB24();
}

PixelFormatDesc NiDevImageConverter::FindFormatForTarget2(const TextureFormatPrefs& kPrefs,
                                                          uint32_t, const PixelFormatDesc& kSource)
{
    const bool bAlpha = HasAlpha(kSource);
    const PixelFormatDesc& kPalettised =
        bAlpha ? PixelFormatDesc::PALA8() : PixelFormatDesc::PAL8();
    switch (kPrefs.m_uiPixelLayout)
    {
    case 0:
    case 5:
        return kPalettised;
    case 1:
        // With layout 1, alpha format 1 picks a single alpha bit; other values get four.
        if (bAlpha)
            return kPrefs.m_uiAlphaFormat == 1 ? ARGB1555() : ARGB4444();
        return RGB565();
    case 3:
        return bAlpha && kPrefs.m_uiAlphaFormat == 2 ? PixelFormatDesc::DXT5Format()
                                                     : PixelFormatDesc::DXT1Format();
    case 4:
        return PixelFormatDesc::RGBA32();
    case 6:
        // The order matters: compressed sources must be caught before the depth tests, so that
        // they are kept as they are.
        if (IsPalettised(kSource))
            return kPalettised;
        if (kSource.IsCompressed())
            return kSource;
        if (kSource.GetBitsPerPixel() == 16)
        {
            // Picks by the source's alpha depth, ignoring the alpha preference: ABGR1555 has one
            // bit and becomes ARGB1555, while ARGB3444 has three and becomes ARGB4444.
            if (bAlpha)
                return AlphaBits(kSource) == 1 ? ARGB1555() : ARGB4444();
            return RGB565();
        }
        return ARGB32();
    default:
        return ARGB32();
    }
}

// Unlike target 2, this one ignores the alpha format preference, uses ARGB3444 for 16-bit alpha
// and turns any compressed choice into DXT1.
PixelFormatDesc NiDevImageConverter::FindFormatForTarget3(const TextureFormatPrefs& kPrefs,
                                                          uint32_t, const PixelFormatDesc& kSource)
{
    const bool bAlpha = HasAlpha(kSource);
    const PixelFormatDesc& kPalettised =
        bAlpha ? PixelFormatDesc::PALA8() : PixelFormatDesc::PAL8();
    const PixelFormatDesc& kSixteen = bAlpha ? ARGB3444() : RGB565();
    switch (kPrefs.m_uiPixelLayout)
    {
    case 0:
    case 5:
        return kPalettised;
    case 1:
        return kSixteen;
    case 3:
        return PixelFormatDesc::DXT1Format();
    case 6:
        if (IsPalettised(kSource))
            return kPalettised;
        if (kSource.GetBitsPerPixel() == 16)
            return kSixteen;
        if (kSource.IsCompressed())
            return PixelFormatDesc::DXT1Format();
        return PixelFormatDesc::RGBA32();
    default:
        return PixelFormatDesc::RGBA32();
    }
}

NiPixelData* NiDevImageConverter::ConvertForTarget(uint32_t uiTargetKind,
                                                   const TextureFormatPrefs& kPrefs,
                                                   NiPixelData& kSource, uint32_t uiReserved)
{
    const PixelFormatDesc kFormat =
        FindTargetFormat(uiTargetKind, kPrefs, uiReserved, kSource.GetPixelFormat());
    // The source itself is returned when no change is needed, so callers must compare pointers
    // before releasing the result separately.
    if (kFormat == kSource.GetPixelFormat())
        return &kSource;
    // FindTargetFormat does not check whether the conversion is possible. A DXT choice for a
    // source in another format ends here with null.
    if (!CanConvertPixelData(kSource.GetPixelFormat(), kFormat))
        return nullptr;
    // The level count is carried over; no mipmaps are generated on this path. The unique_ptr
    // deletes the uncounted result if ConvertLevels fails.
    std::unique_ptr<NiPixelData> spResult(new NiPixelData(kSource.GetWidth(0), kSource.GetHeight(0),
                                                          kFormat, kSource.GetNumMipmapLevels()));
    if (!ConvertLevels(*spResult, kSource, 0xFFFFFFFFu))
        return nullptr;
    return spResult.release();
}
