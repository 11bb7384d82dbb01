#pragma once
// Reads Windows bitmaps (".bmp"): 4- and 8-bit palettised (read as 8-bit indices), 24- and
// 32-bit, bottom-up or top-down, uncompressed.
#include "engine/main/ImageReader.h"
#include "engine/main/PixelFormatDesc.h"

#include <cstdint>
#include <vector>

class BMPImageReader : public ImageReader
{
public:
    bool CanRead(const char* pcExtension) const override;
    NiPixelData* ReadFile(BinaryStream& kFile, NiPixelData* pkReuse) override;
    bool ReadHeader(BinaryStream& kFile, uint32_t& ruiWidth, uint32_t& ruiHeight,
                    PixelFormatDesc& kFormat, bool& rbMipmapped) override;

private:
    bool ReadHeaderLocked(BinaryStream& kFile);

    // The last header read.
    uint32_t m_uiOffset = 0;
    uint32_t m_uiInfoSize = 0;
    uint32_t m_uiWidth = 0;
    uint32_t m_uiHeight = 0;
    bool m_bBottomUp = true;
    uint16_t m_usBits = 0;
    uint32_t m_uiColours = 0;
    PixelFormatDesc m_kFormat;
    std::vector<uint8_t> m_kRow; // work buffer (only grows)
};
