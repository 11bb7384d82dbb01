#pragma once
// The renderer library's image converter: a list of image-file readers asked in turn, format
// conversion through per-format row converters, DXT decompression, box-filtered mipmaps, bump
// maps from height maps, mip chains from one file per level, alpha scaling, planar RGB and the
// choice of a target format from a texture's format preferences.
#include "engine/dx9/DXTDecompressor.h"
#include "engine/main/NiImageConverter.h"
#include "engine/main/NiTPointerList.h"
#include "engine/main/PixelFormatDesc.h"

#include <cstdint>

class ImageReader;
class NiPixelData;
struct TextureFormatPrefs;

class NiDevImageConverter : public NiImageConverter
{
public:
    // The list is asked in this order: the pixel-data (".nif") reader, TGA, SGI, DDS, BMP;
    // readers added later come first.
    NiDevImageConverter();
    ~NiDevImageConverter() override;

    bool ReadImageHeader(const char* pcFileName, PixelFormatDesc& kFormat, bool& rbMipmapped,
                         uint32_t& ruiWidth, uint32_t& ruiHeight) override;
    NiPixelData* ReadImage(const char* pcFileName, NiPixelData* pkReuse) override;
    bool CanConvertPixelData(const PixelFormatDesc& kSource,
                             const PixelFormatDesc& kTarget) override;
    NiPixelData* ConvertPixelData(NiPixelData& kSource, const PixelFormatDesc& kTarget,
                                  NiPixelData* pkDestination, bool bMipmap = false) override;
    virtual bool CanReadImage(const char* pcFileName);
    virtual bool IsStandardFormat(const PixelFormatDesc& kFormat);
    virtual bool IsStandardAlphaFormat(const PixelFormatDesc& kFormat);
    virtual bool IsStandardOpaqueFormat(const PixelFormatDesc& kFormat);
    // Level 0 of the source (RGB24 or RGBA32 after conversion) filtered down to a full chain.
    virtual NiPixelData* GenerateMipmaps(NiPixelData& kSource, NiPixelData* pkTarget);
    // One file per level; ppcNames ends with null. The level-0 pixel data, when given, stands
    // in for the first file's pixels.
    virtual NiPixelData* ReadMipmapFiles(const char* const* ppcNames, uint32_t uiLevels,
                                         NiPixelData* pkLevel0);
    // Converts one level (or all, uiLevel 0xFFFFFFFF) of the source into the target.
    virtual bool ConvertLevels(NiPixelData& kTarget, const NiPixelData& kSource, uint32_t uiLevel);
    virtual NiPixelData* CreateBumpMap(NiPixelData& kSource, const PixelFormatDesc& kBumpFormat);
    // The reader goes to the head of the list; the converter owns it.
    virtual void AddReader(ImageReader* pkReader);
    virtual PixelFormatDesc FindTargetFormat(uint32_t uiTargetKind,
                                             const TextureFormatPrefs& kPrefs, uint32_t uiReserved,
                                             const PixelFormatDesc& kSource);
    virtual NiPixelData* ConvertForTarget(uint32_t uiTargetKind, const TextureFormatPrefs& kPrefs,
                                          NiPixelData& kSource, uint32_t uiReserved);
    virtual bool ScaleAlpha(NiPixelData* pkData, uint32_t uiFactor);
    // Planar 24-bit copy: per level all red bytes, then green, then blue, each scaled by
    // factor / 255.
    virtual NiPixelData* CreatePlanarRGB(NiPixelData& kSource, uint32_t uiFactor);
    virtual NiTPointerList<ImageReader*>& GetReaderList();
    virtual PixelFormatDesc FindFormatForTarget1(const TextureFormatPrefs& kPrefs,
                                                 uint32_t uiReserved,
                                                 const PixelFormatDesc& kSource);
    virtual PixelFormatDesc FindFormatForTarget2(const TextureFormatPrefs& kPrefs,
                                                 uint32_t uiReserved,
                                                 const PixelFormatDesc& kSource);
    virtual PixelFormatDesc FindFormatForTarget3(const TextureFormatPrefs& kPrefs,
                                                 uint32_t uiReserved,
                                                 const PixelFormatDesc& kSource);

    // The converter's own 16- and 32-bit descriptors and the 4-bit palettised ones.
    static const PixelFormatDesc& XBGR16();
    static const PixelFormatDesc& ABGR1555();
    static const PixelFormatDesc& RGB565();
    static const PixelFormatDesc& ARGB1555();
    static const PixelFormatDesc& ARGB4444();
    static const PixelFormatDesc& XRGB32();
    static const PixelFormatDesc& ARGB32();
    static const PixelFormatDesc& ARGB3444();
    static const PixelFormatDesc& PAL4();
    static const PixelFormatDesc& PALA4();

private:
    enum ReadMode
    {
        kReadHeader,
        kReadFile,
        kCanRead
    };
    NiPixelData* Walk(const char* pcFileName, ReadMode eMode, NiPixelData* pkReuse,
                      PixelFormatDesc* pkFormat, bool* pbMipmapped, uint32_t* puiWidth,
                      uint32_t* puiHeight, bool* pbResult);

    DXTDecompressor m_kDecompressor;
    NiTPointerList<ImageReader*> m_kReaders;
};

typedef NiPointer<NiDevImageConverter> NiDevImageConverterPtr;
