#pragma once
// Reads PNG images (".png") through libpng: 8-bit RGB and RGBA, 4- and 8-bit palettes with
// transparency. Grey, grey with alpha, 1-, 2- and 16-bit images are expanded by libpng into
// those layouts.
#include "engine/main/ImageReader.h"
#include "engine/main/PixelFormatDesc.h"

#include <cstdint>
#include <vector>

class PNGImageReader : public ImageReader
{
public:
    bool CanRead(const char* pcExtension) const override;
    NiPixelData* ReadFile(BinaryStream& kFile, NiPixelData* pkReuse) override;
    bool ReadHeader(BinaryStream& kFile, uint32_t& ruiWidth, uint32_t& ruiHeight,
                    PixelFormatDesc& kFormat, bool& rbMipmapped) override;

private:
    bool ReadHeaderLocked(BinaryStream& kFile);

    // The last header read.
    uint16_t m_usWidth = 0;
    uint16_t m_usHeight = 0;
    uint8_t m_ucBitDepth = 0;
    uint8_t m_ucColourType = 0;
    uint32_t m_uiPixelBits = 0;
    uint32_t m_uiBytesPerPixel = 0;
    bool m_bPalettised = false;
    bool m_bAlpha = true;
    PixelFormatDesc m_kFormat;
    std::vector<uint8_t> m_kPalette; // 4-byte entries (only grows)
};
