/*
 * Loads DDS textures with their mipmap levels, keeping DXT blocks compressed and converting plain
 * pixels to RGB24 or RGBA32. The header parser records two formats in members, the one in the file
 * and the one to produce, and the full read picks its path by comparing them. Equal formats are
 * read straight into the target; otherwise 24-bit pixels are read in place and reordered, and 16-
 * and 32-bit ones pass through a work buffer and are widened by channel mask. Both public reads
 * hold the lock while they use those members.
 */
#include "engine/dx9/DDSImageReader.h"

#include "engine/dx9/ImageFileBytes.h"
#include "engine/main/NiPixelData.h"

#include <algorithm>
#include <memory>
#include <utility>

using namespace ImageFileBytes;

namespace
{
constexpr uint32_t kMagic = 0x20534444; // "DDS "
// The code's letters with the first in the lowest byte: 0x44, 0x58, 0x54, 0x31 spell "DXT1".
constexpr uint32_t kFourCCDXT1 = 0x31545844;
constexpr uint32_t kFourCCDXT3 = 0x33545844;
constexpr uint32_t kFourCCDXT5 = 0x35545844;

// The channel under the mask widened to 8 bits by repeating its bit pattern; 8 or more bits
// keep their top 8.
uint8_t ExpandChannel(uint32_t uiPixel, uint32_t uiMask)
{
    // A zero mask must leave here, since the search for its lowest set bit below would never find
    // one.
    if (!uiMask)
        return 0;
    uint32_t uiShift = 0;
    while (!(uiMask & (1u << uiShift)))
        ++uiShift;
    uint32_t uiBits = 0;
    // The test against 32 comes first, because a mask reaching the top bit would otherwise lead to
    // a shift by 32.
    while (uiShift + uiBits < 32 && (uiMask & (1u << (uiShift + uiBits))))
        ++uiBits;
    const uint32_t v = (uiPixel & uiMask) >> uiShift;
    if (uiBits >= 8)
        return static_cast<uint8_t>(v >> (uiBits - 8));
    uint32_t uiResult = 0;
    int32_t iPos = 8 - static_cast<int32_t>(uiBits);
    // Lays copies of the value from the top bit down until all 8 bits are filled; the last copy
    // may be cut. For 5 bits, 22 goes in as 22 << 3 = 176, then 22 >> 2 = 5, giving 181. A single
    // set bit is repeated eight times and gives 255.
    for (; iPos > -static_cast<int32_t>(uiBits); iPos -= static_cast<int32_t>(uiBits))
        uiResult |= iPos >= 0 ? v << iPos : v >> -iPos;
    return static_cast<uint8_t>(uiResult);
}

// Counts the levels from the given size down to 1x1, led by the larger side: 8x2 gives 8, 4, 2, 1,
// so 4 levels.
uint32_t FullChain(uint32_t uiWidth, uint32_t uiHeight)
{
    uint32_t uiLarger = std::max(uiWidth, uiHeight), uiLevels = 1;
    while (uiLarger > 1)
    {
        uiLarger >>= 1;
        ++uiLevels;
    }
    return uiLevels;
}
} // namespace

bool DDSImageReader::CanRead(const char* pcExtension) const
{
    return IsExtension(pcExtension, ".dds");
}

bool DDSImageReader::ReadHeader(BinaryStream& kFile, uint32_t& ruiWidth, uint32_t& ruiHeight,
                                PixelFormatDesc& kFormat, bool& rbMipmapped)
{
    EngineLockGuard kGuard(m_kLock);
    if (!ReadHeaderLocked(kFile))
        return false;
    ruiWidth = m_uiWidth;
    ruiHeight = m_uiHeight;
    kFormat = m_kFileFormat;
    rbMipmapped = m_bMipmapped;
    return true;
}

// Expects the caller to hold m_kLock. Consumes exactly 128 bytes on success, leaving the stream at
// the first level's data, where ReadFile continues. Members may be partly overwritten when it
// returns false.
bool DDSImageReader::ReadHeaderLocked(BinaryStream& kFile)
{
    kFile.ClearFailures();
    uint32_t uiMagic = 0, uiSize = 0, uiFlags = 0, uiPitch = 0, uiDepth = 0, uiMipmaps = 0;
    kFile.ReadValue(uiMagic);
    kFile.ReadValue(uiSize);
    kFile.ReadValue(uiFlags);
    kFile.ReadValue(m_uiHeight);
    kFile.ReadValue(m_uiWidth);
    kFile.ReadValue(uiPitch);
    kFile.ReadValue(uiDepth);
    kFile.ReadValue(uiMipmaps);
    if (kFile.ReadFailed() || !Skip(kFile, 44))
        return false;
    // The stated size excludes the 4-byte magic, hence 124 of the 128 bytes. All the bits of
    // 0x1007 must be set, not just some of them.
    if (uiMagic != kMagic || uiSize != 124 || (uiFlags & 0x1007) != 0x1007)
        return false;
    if ((uiFlags & 0x800000) && uiDepth != 0)
        return false;

    uint32_t uiFormatSize = 0, uiFormatFlags = 0, uiFourCC = 0;
    kFile.ReadValue(uiFormatSize);
    kFile.ReadValue(uiFormatFlags);
    kFile.ReadValue(uiFourCC);
    if (kFile.ReadFailed())
        return false;
    // Both branches consume the same 20 bytes after the four-character code, one by skipping and
    // the other as bit count and masks, so the capability fields below line up either way.
    if (uiFormatFlags & 4)
    {
        switch (uiFourCC)
        {
        case kFourCCDXT1:
            m_kFileFormat = PixelFormatDesc::DXT1Format();
            break;
        case kFourCCDXT3:
            m_kFileFormat = PixelFormatDesc::DXT3Format();
            break;
        case kFourCCDXT5:
            m_kFileFormat = PixelFormatDesc::DXT5Format();
            break;
        default:
            return false;
        }
        // Blocks are handed on undecoded, so target and file formats match and ReadFile takes its
        // direct path. Clearing the bit count drops a value left by an earlier file.
        m_kTargetFormat = m_kFileFormat;
        m_uiFileBits = 0;
        if (!Skip(kFile, 20))
            return false;
    }
    else
    {
        if (!(uiFormatFlags & 0x40))
            return false;
        kFile.ReadValue(m_uiFileBits);
        kFile.ReadValues(m_auiMasks, 4);
        if (kFile.ReadFailed())
            return false;
        // Without the alpha flag the fourth mask may hold anything. Zeroing it makes a 16-bit file
        // choose RGB24 below and makes ReadFile write opaque alpha.
        if (!(uiFormatFlags & 1))
            m_auiMasks[3] = 0;
        if (m_uiFileBits != 16 && m_uiFileBits != 24 && m_uiFileBits != 32)
            return false;
        m_kFileFormat.InitFromLayout(m_auiMasks[0], m_auiMasks[1], m_auiMasks[2], m_auiMasks[3],
                                     m_uiFileBits);
        // 32-bit files become RGBA32 even without alpha. 16-bit ones do so only with an alpha
        // mask, so a 5-6-5 layout becomes RGB24.
        const bool bRGBA = m_uiFileBits == 32 || (m_uiFileBits == 16 && m_auiMasks[3]);
        m_kTargetFormat = bRGBA ? PixelFormatDesc::RGBA32() : PixelFormatDesc::RGB24();
    }

    uint32_t uiCaps1 = 0, uiCaps2 = 0;
    kFile.ReadValue(uiCaps1);
    kFile.ReadValue(uiCaps2);
    if (kFile.ReadFailed() || !Skip(kFile, 12))
        return false;
    if (!(uiCaps1 & (0x8 | 0x1000 | 0x400000)))
        return false;
    // These bits mark cube maps and volumes, whose extra faces or slices the level loop in
    // ReadFile does not handle.
    if (uiCaps2 & (0x200 | 0x200000))
        return false;
    if (m_uiWidth == 0 || m_uiHeight == 0)
        return false;

    // Needs both capability bits as well as a count other than 1; otherwise only the top level is
    // read, whatever count the file gives.
    m_bMipmapped = (uiCaps1 & 0x8) && (uiCaps1 & 0x400000) && uiMipmaps != 1;
    m_uiLevels = m_bMipmapped ? uiMipmaps : 1;
    if (m_bMipmapped && m_uiLevels == 0)
    {
        // No count given: the top level only.
        m_bMipmapped = false;
        m_uiLevels = 1;
    }
    // More levels than the full chain (or than pixel data holds) is a damaged file.
    if (m_uiLevels > FullChain(m_uiWidth, m_uiHeight) || m_uiLevels > NiPixelData::MAX_LEVELS)
        return false;
    return true;
}

NiPixelData* DDSImageReader::ReadFile(BinaryStream& kFile, NiPixelData* pkReuse)
{
    EngineLockGuard kGuard(m_kLock);
    if (!ReadHeaderLocked(kFile))
        return nullptr;

    // The bytes the file must hold for every level, before anything is allocated.
    uint64_t uiFileBytes = 0, uiTargetBytes = 0;
    const uint32_t uiFileStride = m_uiFileBits / 8;
    for (uint32_t i = 0; i < m_uiLevels; ++i)
    {
        // Each level halves the size but no side drops below 1: level 3 of 8x2 is 1x1. The level
        // limit checked by the header parser keeps the shift below 32.
        const uint64_t w = std::max<uint32_t>(1, m_uiWidth >> i);
        const uint64_t h = std::max<uint32_t>(1, m_uiHeight >> i);
        // Compressed levels are stored as whole 4x4 blocks: 5x3 pixels take 2x1 blocks, 16 bytes
        // in DXT1 or 32 in the other kinds.
        if (m_kFileFormat.IsCompressed())
            uiFileBytes += ((w + 3) / 4) * ((h + 3) / 4) *
                           (m_kFileFormat.GetKind() == PixelFormatDesc::DXT1 ? 8 : 16);
        else
            uiFileBytes += w * h * uiFileStride;
        uiTargetBytes +=
            m_kFileFormat.IsCompressed() ? 0 : w * h * (m_kTargetFormat.GetBitsPerPixel() / 8);
    }
    if (uiFileBytes > 0xFFFFFFFFull || uiTargetBytes > 0xFFFFFFFFull ||
        !kFile.HasRemaining(uiFileBytes))
        return nullptr;

    std::unique_ptr<NiPixelData> spNew;
    NiPixelData* pkData = pkReuse;
    // The caller's pixel data is reused only if its size, format and level count all match, since
    // the loops below write every level in place.
    if (!pkData || pkData->GetWidth(0) != m_uiWidth || pkData->GetHeight(0) != m_uiHeight ||
        pkData->GetPixelFormat() != m_kTargetFormat || pkData->GetNumMipmapLevels() != m_uiLevels)
    {
        spNew.reset(NewPixelData(m_uiWidth, m_uiHeight, m_kTargetFormat, m_uiLevels));
        pkData = spNew.get();
        if (!pkData)
            return nullptr;
    }

    // Compressed files take this path, as do plain ones whose layout already equals the target;
    // the bytes need no change.
    if (m_kFileFormat == m_kTargetFormat)
    {
        for (uint32_t i = 0; i < m_uiLevels; ++i)
            if (!kFile.ReadBytes(pkData->GetPixels(i), pkData->GetSizeInBytes(i)))
                return nullptr;
        spNew.release();
        return pkData;
    }

    for (uint32_t i = 0; i < m_uiLevels; ++i)
    {
        const uint32_t uiPixels = pkData->GetWidth(i) * pkData->GetHeight(i);
        uint8_t* pucTarget = pkData->GetPixels(i);
        // File and target pixels are both 3 bytes wide here, so no work buffer is needed. A red
        // mask of 0xFF0000 puts red in the third byte, and the swap moves it to the first.
        if (m_uiFileBits == 24)
        {
            if (!kFile.ReadBytes(pucTarget, uiPixels * 3))
                return nullptr;
            if (m_auiMasks[0] == 0xFF0000)
                for (uint32_t p = 0; p < uiPixels; ++p)
                    std::swap(pucTarget[3 * p], pucTarget[3 * p + 2]);
            continue;
        }
        const uint32_t uiBytes = uiPixels * uiFileStride;
        // The buffer is kept between levels and reads and may be larger than this level, so
        // uiBytes, not its size, sets how much is read.
        if (m_kLevel.size() < uiBytes)
            m_kLevel.resize(uiBytes);
        if (!kFile.ReadBytes(m_kLevel.data(), uiBytes))
            return nullptr;
        const uint32_t uiTargetStride = pkData->GetPixelStride();
        for (uint32_t p = 0; p < uiPixels; ++p)
        {
            const uint8_t* puc = m_kLevel.data() + p * uiFileStride;
            // Assembles the pixel with its first byte lowest, as the masks expect, whatever the
            // machine's byte order. Only strides of 2 and 4 get here, as 24-bit files were handled
            // above.
            uint32_t uiPixel = puc[0] | (puc[1] << 8);
            if (uiFileStride == 4)
                uiPixel |=
                    (static_cast<uint32_t>(puc[2]) << 16) | (static_cast<uint32_t>(puc[3]) << 24);
            uint8_t* pucOut = pucTarget + p * uiTargetStride;
            pucOut[0] = ExpandChannel(uiPixel, m_auiMasks[0]);
            pucOut[1] = ExpandChannel(uiPixel, m_auiMasks[1]);
            pucOut[2] = ExpandChannel(uiPixel, m_auiMasks[2]);
            // A missing alpha mask must give 255; ExpandChannel would return 0 for it and make the
            // image fully transparent.
            if (uiTargetStride == 4)
                pucOut[3] = m_auiMasks[3] ? ExpandChannel(uiPixel, m_auiMasks[3]) : 255;
        }
    }
    // Success: gives up ownership so the caller receives the new object. It does nothing when
    // pkReuse was filled, and on the early returns spNew frees only what was made here.
    spNew.release();
    return pkData;
}
