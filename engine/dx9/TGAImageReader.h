#pragma once
// Reads Targa images (".tga", ".targa"): colour-mapped, true-colour and grey, raw or
// run-length encoded, bottom-up or top-down rows.
#include "engine/main/ImageReader.h"
#include "engine/main/PixelFormatDesc.h"

#include <cstdint>
#include <vector>

class TGAImageReader : public ImageReader
{
public:
    bool CanRead(const char* pcExtension) const override;
    NiPixelData* ReadFile(BinaryStream& kFile, NiPixelData* pkReuse) override;
    bool ReadHeader(BinaryStream& kFile, uint32_t& ruiWidth, uint32_t& ruiHeight,
                    PixelFormatDesc& kFormat, bool& rbMipmapped) override;

private:
    bool ReadHeaderLocked(BinaryStream& kFile);
    bool ReadRow(BinaryStream& kFile, uint8_t* pucRow);
    void UnpackRow(const uint8_t* pucSource, uint8_t* pucTarget) const;

    // The last header read.
    uint8_t m_ucIdLength = 0;
    uint8_t m_ucMapType = 0;
    uint8_t m_ucImageType = 0;
    uint16_t m_usMapFirst = 0;
    uint16_t m_usMapLength = 0;
    uint8_t m_ucMapBits = 0;
    uint16_t m_usWidth = 0;
    uint16_t m_usHeight = 0;
    uint8_t m_ucPixelBits = 0;
    uint8_t m_ucDescriptor = 0;
    bool m_bAlpha = false;
    bool m_bColourMapped = false;
    bool m_bRLE = false;
    PixelFormatDesc m_kFormat;
    // Run-length state, carried from row to row.
    uint32_t m_uiRunLeft = 0;
    bool m_bRunRepeats = false;
    uint8_t m_aucRunValue[4] = {0, 0, 0, 0};
    // Work buffers (only grow).
    std::vector<uint8_t> m_kRow;
    std::vector<uint8_t> m_kMap; // 4-byte entries
};
