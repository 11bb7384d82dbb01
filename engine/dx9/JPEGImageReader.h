#pragma once
// Reads baseline and progressive JPEG images (".jpg") through libjpeg into 24-bit RGB; grey
// images are widened to RGB. Damaged or cut files, and files libjpeg only warns about, are
// refused.
#include "engine/main/ImageReader.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class JPEGImageReader : public ImageReader
{
public:
    bool CanRead(const char* pcExtension) const override;
    NiPixelData* ReadFile(BinaryStream& kFile, NiPixelData* pkReuse) override;
    bool ReadHeader(BinaryStream& kFile, uint32_t& ruiWidth, uint32_t& ruiHeight,
                    PixelFormatDesc& kFormat, bool& rbMipmapped) override;

private:
    // The rest of the stream into m_kBytes; false when it is too large or no JPEG.
    bool ReadAll(BinaryStream& kFile, size_t& ruiSize);

    std::vector<uint8_t> m_kBytes; // the file being read (only grows)
};
