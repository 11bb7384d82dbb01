#pragma once
// Reads SGI images (".sgi", ".rgb", ".rgba", ".int", ".inta"): one to four channels of
// one or two bytes, verbatim or run-length encoded.
#include "engine/main/ImageReader.h"
#include "engine/main/PixelFormatDesc.h"

#include <cstdint>
#include <vector>

class SGIImageReader : public ImageReader
{
public:
    bool CanRead(const char* pcExtension) const override;
    NiPixelData* ReadFile(BinaryStream& kFile, NiPixelData* pkReuse) override;
    bool ReadHeader(BinaryStream& kFile, uint32_t& ruiWidth, uint32_t& ruiHeight,
                    PixelFormatDesc& kFormat, bool& rbMipmapped) override;

private:
    bool ReadHeaderLocked(BinaryStream& kFile);

    // The last header read.
    uint8_t m_ucStorage = 0;
    uint8_t m_ucBytesPerChannel = 0;
    uint16_t m_usDimension = 0;
    uint16_t m_usWidth = 0;
    uint16_t m_usHeight = 0;
    uint16_t m_usChannels = 0;
    PixelFormatDesc m_kFormat;
    // Work buffers (only grow).
    std::vector<uint32_t> m_kOffsets;
    std::vector<uint32_t> m_kLengths;
    std::vector<uint8_t> m_kData;
};
