#pragma once
// The process-wide image converter. The core library's converter reads images stored as
// scene-graph files (".nif") and converts only between identical formats (a copy); the
// renderer library's converter (NiDevImageConverter) derives from it, reads the image file
// kinds and converts between formats. The converter also owns the rule by which texture file
// names are redirected into a platform sub-directory.
#include "engine/main/NiPointer.h"
#include "engine/main/NiRefObject.h"

#include <cstdint>
#include <memory>

class NIFImageReader;
class NiPixelData;
class PixelFormatDesc;

class NiImageConverter : public NiRefObject
{
public:
    NiImageConverter();
    ~NiImageConverter() override;

    // Size, format and whether the file holds mipmaps; false when the file cannot be read.
    virtual bool ReadImageHeader(const char* pcFileName, PixelFormatDesc& kFormat,
                                 bool& rbMipmapped, uint32_t& ruiWidth, uint32_t& ruiHeight);
    // New pixel data (uncounted) or null. A reader may refill the given pixel data.
    virtual NiPixelData* ReadImage(const char* pcFileName, NiPixelData* pkReuse);
    virtual bool CanConvertPixelData(const PixelFormatDesc& kSource,
                                     const PixelFormatDesc& kTarget);
    // The converted pixel data: the given destination when it was filled, else new pixel data
    // (uncounted); null when the conversion is impossible. This converter ignores the mipmap
    // request.
    virtual NiPixelData* ConvertPixelData(NiPixelData& kSource, const PixelFormatDesc& kTarget,
                                          NiPixelData* pkDestination, bool bMipmap = false);

    // The same operations under the core library's names.
    bool ReadImageInfo(const char* pcFileName, PixelFormatDesc& kFormat, bool& rbMipmapped,
                       uint32_t& ruiWidth, uint32_t& ruiHeight)
    {
        return ReadImageHeader(pcFileName, kFormat, rbMipmapped, ruiWidth, ruiHeight);
    }
    bool CanConvert(const PixelFormatDesc& kSource, const PixelFormatDesc& kTarget)
    {
        return CanConvertPixelData(kSource, kTarget);
    }
    NiPixelData* Convert(NiPixelData& kSource, const PixelFormatDesc& kTarget,
                         NiPixelData* pkDestination)
    {
        return ConvertPixelData(kSource, kTarget, pkDestination, false);
    }

    // The current converter (counted; the same one changes nothing); null outside the core
    // library's lifetime unless one was installed.
    static void SetImageConverter(NiImageConverter* pkConverter);
    static NiImageConverter* GetImageConverter();

    // The platform sub-directory: a copy of the text, null clears it.
    static void SetPlatformSubdirectory(const char* pcSubdirectory);
    static const char* GetPlatformSubdirectory();
    // A new text owned by the caller: with a sub-directory stored (even an empty one) the name
    // is rebuilt with it below the name's directory (a\b.tga with "low" gives a\low\b.tga);
    // without one an exact copy. Null for a null name.
    static std::unique_ptr<char[]> MakePlatformFileName(const char* pcFileName);

protected:
    std::unique_ptr<NIFImageReader> m_spNIFReader;
};

typedef NiPointer<NiImageConverter> NiImageConverterPtr;
