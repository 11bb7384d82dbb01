#pragma once
// Reads baseline and progressive JPEG images (".jpg") through libjpeg into 24-bit RGB; grey
// images are widened to RGB. Damaged or cut files, and files libjpeg only warns about, are
// refused.
#include "engine/main/ImageReader.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct JPEGDecoder;

class JPEGImageReader : public ImageReader
{
public:
    bool CanRead(const char* pcExtension) const override;
    NiPixelData* ReadFile(BinaryStream& kFile, NiPixelData* pkReuse) override;
    bool ReadHeader(BinaryStream& kFile, uint32_t& ruiWidth, uint32_t& ruiHeight,
                    PixelFormatDesc& kFormat, bool& rbMipmapped) override;

private:
    // Reads the whole file into m_kBytes and the image's header into the decoder; false when
    // the file is too large, no JPEG or its header is refused.
    bool Open(BinaryStream& kFile, JPEGDecoder& kDecoder);

    std::vector<uint8_t> m_kBytes; // the file being read (only grows)
};
