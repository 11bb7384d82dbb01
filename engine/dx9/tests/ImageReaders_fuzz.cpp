// libFuzzer target: the BMP, DDS, JPEG, PNG, SGI and TGA readers over any bytes. The reader is
// chosen by the file's mark, as the engine chooses it by the extension; bytes without a known
// mark go to the TGA reader, whose files have none.
#include "engine/dx9/BMPImageReader.h"
#include "engine/dx9/DDSImageReader.h"
#include "engine/dx9/JPEGImageReader.h"
#include "engine/dx9/PNGImageReader.h"
#include "engine/dx9/SGIImageReader.h"
#include "engine/dx9/TGAImageReader.h"
#include "engine/main/NiPixelData.h"
#include "engine/system/MemoryStream.h"

#include <cstdint>
#include <cstring>

namespace
{
ImageReader& ReaderFor(const uint8_t* data, size_t size)
{
    static BMPImageReader s_kBmp;
    static DDSImageReader s_kDds;
    static JPEGImageReader s_kJpeg;
    static PNGImageReader s_kPng;
    static SGIImageReader s_kSgi;
    static TGAImageReader s_kTga;
    if (size >= 2 && std::memcmp(data, "BM", 2) == 0)
        return s_kBmp;
    if (size >= 4 && std::memcmp(data, "DDS ", 4) == 0)
        return s_kDds;
    if (size >= 2 && data[0] == 0xFF && data[1] == 0xD8)
        return s_kJpeg;
    if (size >= 4 && std::memcmp(data, "\x89PNG", 4) == 0)
        return s_kPng;
    if (size >= 2 && data[0] == 0x01 && data[1] == 0xDA)
        return s_kSgi;
    return s_kTga;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > UINT32_MAX)
        return 0;
    ImageReader& kReader = ReaderFor(data, size);
    {
        MemoryStream kStream(data, static_cast<uint32_t>(size));
        uint32_t uiWidth = 0, uiHeight = 0;
        PixelFormatDesc kFormat;
        bool bMipmapped = false;
        kReader.ReadHeader(kStream, uiWidth, uiHeight, kFormat, bMipmapped);
    }
    MemoryStream kStream(data, static_cast<uint32_t>(size));
    NiPixelDataPtr spPixels = kReader.ReadFile(kStream, nullptr);
    return 0;
}
