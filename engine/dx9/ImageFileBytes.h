#pragma once
// Small byte helpers shared by the image-file readers: big-endian values, checked skips and
// case-blind extension tests.
#include "engine/main/NiPixelData.h"
#include "engine/system/BinaryStream.h"

#include <cstdint>
#include <new>
#include <strings.h>

namespace ImageFileBytes
{
inline bool ReadBE16(BinaryStream& kFile, uint16_t& rus)
{
    uint8_t auc[2];
    if (!kFile.ReadBytes(auc, 2))
        return false;
    rus = static_cast<uint16_t>((auc[0] << 8) | auc[1]);
    return true;
}

inline bool ReadBE32(BinaryStream& kFile, uint32_t& rui)
{
    uint8_t auc[4];
    if (!kFile.ReadBytes(auc, 4))
        return false;
    rui = (static_cast<uint32_t>(auc[0]) << 24) | (auc[1] << 16) | (auc[2] << 8) | auc[3];
    return true;
}

// Moves on by that many bytes; false when the stream does not hold them.
inline bool Skip(BinaryStream& kFile, uint64_t uiBytes)
{
    if (uiBytes == 0)
        return true;
    if (uiBytes > 0x7FFFFFFF || !kFile.HasRemaining(uiBytes))
        return false;
    return kFile.Seek(static_cast<int32_t>(uiBytes), BinaryStream::kSeekCurrent);
}

// New pixel data for a reader, or null when its bytes would not fit the level offsets or the
// memory is not there.
inline NiPixelData* NewPixelData(uint32_t uiWidth, uint32_t uiHeight,
                                 const PixelFormatDesc& kFormat, uint32_t uiLevels)
{
    const uint64_t uiBytes = static_cast<uint64_t>(uiWidth) * uiHeight *
                             (kFormat.GetBitsPerPixel() ? (kFormat.GetBitsPerPixel() + 7) / 8 : 1);
    if (uiBytes > 0xFFFFFFFFull)
        return nullptr;
    try
    {
        return new NiPixelData(uiWidth, uiHeight, kFormat, uiLevels);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

inline bool IsExtension(const char* pcExtension, const char* pcWanted)
{
    return pcExtension && strcasecmp(pcExtension, pcWanted) == 0;
}
} // namespace ImageFileBytes
