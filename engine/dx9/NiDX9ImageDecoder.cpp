/*
 * Turns an image file held in memory into mip levels that the texture-file layer can use. Install
 * registers Decode as the callback; Decode picks a reader from the current converter by file
 * extension, converts the pixels where needed and copies each level out with its row layout. It
 * works only while the current converter is an NiDevImageConverter.
 */
#include "engine/dx9/NiDX9ImageDecoder.h"

#include "engine/dx9/NiDX9TextureFormatChoice.h"
#include "engine/dx9/NiDevImageConverter.h"
#include "engine/main/ImageReader.h"
#include "engine/main/NiPixelData.h"
#include "engine/system/MemoryStream.h"
#include "platform/d3dx9/D3DXTexture.h"

using namespace platform;

namespace
{
// Readers are asked by extension, so the file kind is turned back into one; a kind without its own
// case is tried as .tga.
const char* Extension(D3DXIMAGE_FILEFORMAT eKind)
{
    switch (eKind)
    {
    case D3DXIFF_DDS:
        return ".dds";
    case D3DXIFF_BMP:
        return ".bmp";
    case D3DXIFF_PNG:
        return ".png";
    case D3DXIFF_JPG:
        return ".jpg";
    default:
        return ".tga";
    }
}

// On false, kImage may already hold a format and some levels, so the caller must not use it.
bool Decode(D3DXIMAGE_FILEFORMAT eKind, const void* pvData, uint32_t uiSize,
            D3DXDecodedImage& kImage)
{
    NiImageConverterPtr spConverter = NiImageConverter::GetImageConverter();
    auto* pkDev = dynamic_cast<NiDevImageConverter*>(static_cast<NiImageConverter*>(spConverter));
    if (!pkDev || !pvData)
        return false;

    // The first reader of the kind that accepts the bytes.
    NiPixelDataPtr spPixels;
    const NiTPointerList<ImageReader*>& kReaders = pkDev->GetReaderList();
    for (NiTListIterator kPos = kReaders.GetHeadPos(); kPos && !spPixels;)
    {
        ImageReader* pkReader = kReaders.GetNext(kPos);
        if (!pkReader || !pkReader->CanRead(Extension(eKind)))
            continue;
        // Each reader gets a new stream, so bytes consumed by one that failed do not shift the
        // start for the next.
        MemoryStream kStream(pvData, uiSize);
        spPixels = pkReader->ReadFile(kStream, nullptr);
    }
    if (!spPixels || spPixels->GetNumMipmapLevels() == 0)
        return false;

    // Into a device format.
    const uint32_t uiKind = spPixels->GetPixelFormat().GetKind();
    const bool bKeep = spPixels->GetPixelFormat().IsCompressed() ||
                       uiKind == PixelFormatDesc::BUMP || uiKind == PixelFormatDesc::BUMPLUMA;
    if (!bKeep)
    {
        spPixels =
            pkDev->ConvertPixelData(*spPixels, NiDevImageConverter::ARGB32(), nullptr, false);
        if (!spPixels)
            return false;
    }
    kImage.format = NiDX9TextureFormatChoice::GetD3DFormat(spPixels->GetPixelFormat());
    if (kImage.format == D3DFMT_UNKNOWN)
        return false;

    const bool bBlocks = spPixels->GetPixelFormat().IsCompressed();
    kImage.levels.clear();
    for (uint32_t uiLevel = 0; uiLevel < spPixels->GetNumMipmapLevels(); ++uiLevel)
    {
        D3DXDecodedLevel kLevel;
        kLevel.width = spPixels->GetWidth(uiLevel);
        kLevel.height = spPixels->GetHeight(uiLevel);
        // Block-compressed data is stored in rows of 4x4 blocks, rounded up: a level 64 high has
        // 16 rows, one 2 high still has 1. The level's bytes divided by that give the row size; a
        // level without rows gets 0 and is refused below.
        kLevel.rows = bBlocks ? (kLevel.height + 3) / 4 : kLevel.height;
        const uint32_t uiBytes = spPixels->GetSizeInBytes(uiLevel);
        kLevel.rowBytes = kLevel.rows ? uiBytes / kLevel.rows : 0;
        const uint8_t* puc = spPixels->GetPixels(uiLevel);
        if (!puc || !kLevel.rowBytes)
            return false;
        kLevel.bytes.assign(puc, puc + size_t(kLevel.rowBytes) * kLevel.rows);
        kImage.levels.push_back(std::move(kLevel));
    }
    return true;
}
} // namespace

void NiDX9ImageDecoder::Install()
{
    D3DXSetImageDecoder(&Decode);
}

void NiDX9ImageDecoder::Uninstall()
{
    D3DXSetImageDecoder(nullptr);
}
