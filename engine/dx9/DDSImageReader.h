#pragma once
// Reads DDS images (".dds"): DXT1, DXT3 and DXT5 blocks or 16-, 24- and 32-bit RGB(A) pixels,
// with their mipmap levels. Cube maps and volumes are refused.
#include "engine/main/ImageReader.h"
#include "engine/main/PixelFormatDesc.h"

#include <cstdint>
#include <vector>

class DDSImageReader : public ImageReader
{
public:
    bool CanRead(const char* pcExtension) const override;
    NiPixelData* ReadFile(BinaryStream& kFile, NiPixelData* pkReuse) override;
    bool ReadHeader(BinaryStream& kFile, uint32_t& ruiWidth, uint32_t& ruiHeight,
                    PixelFormatDesc& kFormat, bool& rbMipmapped) override;

private:
    bool ReadHeaderLocked(BinaryStream& kFile);

    // The last header read.
    uint32_t m_uiWidth = 0;
    uint32_t m_uiHeight = 0;
    uint32_t m_uiLevels = 1;
    uint32_t m_uiFileBits = 0;
    uint32_t m_auiMasks[4] = {0, 0, 0, 0};
    bool m_bMipmapped = false;
    PixelFormatDesc m_kFileFormat;   // the layout stored in the file
    PixelFormatDesc m_kTargetFormat; // what ReadFile makes
    std::vector<uint8_t> m_kLevel;   // work buffer (only grows)
};
