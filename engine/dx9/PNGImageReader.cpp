#include "engine/dx9/PNGImageReader.h"

#include "engine/dx9/ImageFileBytes.h"
#include "engine/dx9/NiDevImageConverter.h"
#include "engine/main/NiPalette.h"
#include "engine/main/NiPixelData.h"

#include <png.h>

#include <cstring>
#include <memory>

using namespace ImageFileBytes;

namespace
{
// libpng reports errors through this handler, which returns to the decoder's jump point.
void QuietError(png_structp pkPng, png_const_charp)
{
    png_longjmp(pkPng, 1);
}

void QuietWarning(png_structp, png_const_charp) {}

void ReadFromStream(png_structp pkPng, png_bytep pucData, png_size_t uiLength)
{
    BinaryStream* pkFile = static_cast<BinaryStream*>(png_get_io_ptr(pkPng));
    if (uiLength > 0xFFFFFFFFu || !pkFile->ReadBytes(pucData, static_cast<uint32_t>(uiLength)))
        png_error(pkPng, "read past the end of the file");
}

// Decodes the whole image into libpng's rows; false when libpng gave up. Nothing in here has a
// destructor, so libpng's jump back is safe.
bool Decode(png_structp pkPng, png_infop pkInfo, BinaryStream* pkFile, int iTransforms)
{
    if (setjmp(png_jmpbuf(pkPng)))
        return false;
    png_set_read_fn(pkPng, pkFile, &ReadFromStream);
    png_set_sig_bytes(pkPng, 0);
    png_read_png(pkPng, pkInfo, iTransforms, nullptr);
    return true;
}

struct PngStructs
{
    png_structp pkPng = nullptr;
    png_infop pkInfo = nullptr;
    ~PngStructs() { png_destroy_read_struct(&pkPng, pkInfo ? &pkInfo : nullptr, nullptr); }
};
} // namespace

bool PNGImageReader::CanRead(const char* pcExtension) const
{
    return IsExtension(pcExtension, ".png");
}

bool PNGImageReader::ReadHeader(BinaryStream& kFile, uint32_t& ruiWidth, uint32_t& ruiHeight,
                                PixelFormatDesc& kFormat, bool& rbMipmapped)
{
    EngineLockGuard kGuard(m_kLock);
    if (!ReadHeaderLocked(kFile))
        return false;
    ruiWidth = m_usWidth;
    ruiHeight = m_usHeight;
    kFormat = m_kFormat;
    rbMipmapped = false;
    return true;
}

bool PNGImageReader::ReadHeaderLocked(BinaryStream& kFile)
{
    uint8_t aucSignature[8];
    uint8_t aucType[4];
    uint32_t uiLength = 0, uiWidth = 0, uiHeight = 0, uiCRC = 0;
    uint8_t aucFields[5];
    if (!kFile.ReadBytes(aucSignature, 8) || !ReadBE32(kFile, uiLength) ||
        !kFile.ReadBytes(aucType, 4))
        return false;
    // The image header must come first.
    if (std::memcmp(aucType, "IHDR", 4) != 0)
        return false;
    if (!ReadBE32(kFile, uiWidth) || !ReadBE32(kFile, uiHeight) || !kFile.ReadBytes(aucFields, 5) ||
        !ReadBE32(kFile, uiCRC))
        return false;
    // Sizes are kept in 16 bits: larger images are refused, not cut.
    if (uiWidth == 0 || uiHeight == 0 || uiWidth > 0xFFFF || uiHeight > 0xFFFF)
        return false;
    m_usWidth = static_cast<uint16_t>(uiWidth);
    m_usHeight = static_cast<uint16_t>(uiHeight);
    m_ucBitDepth = aucFields[0];
    m_ucColourType = aucFields[1];
    m_bAlpha = true;
    switch (m_ucColourType)
    {
    case 0:
    case 2:
    case 4:
    case 6:
        // Grey is widened to RGB, 16-bit samples to 8 bits and 1-, 2- and 4-bit grey to bytes.
        m_bPalettised = false;
        m_uiPixelBits = (m_ucColourType == 2 || m_ucColourType == 0) ? 24 : 32;
        m_kFormat = PixelFormatDesc::RGBA32();
        break;
    case 3:
        // 1- and 2-bit indices are widened to bytes.
        m_bPalettised = true;
        m_uiPixelBits = m_ucBitDepth == 4 ? 4 : 8;
        m_kFormat = m_ucBitDepth == 4 ? NiDevImageConverter::PALA4() : PixelFormatDesc::PALA8();
        break;
    default:
        return false;
    }
    m_uiBytesPerPixel = m_uiPixelBits / 8;
    return true;
}

NiPixelData* PNGImageReader::ReadFile(BinaryStream& kFile, NiPixelData* pkReuse)
{
    EngineLockGuard kGuard(m_kLock);
    if (!ReadHeaderLocked(kFile) || !kFile.Seek(0, BinaryStream::kSeekStart))
        return nullptr;

    PngStructs kStructs;
    kStructs.pkPng =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, &QuietError, &QuietWarning);
    if (!kStructs.pkPng)
        return nullptr;
    kStructs.pkInfo = png_create_info_struct(kStructs.pkPng);
    if (!kStructs.pkInfo)
        return nullptr;

    int iTransforms = PNG_TRANSFORM_IDENTITY;
    if (m_ucColourType == 3)
    {
        if (m_ucBitDepth < 4)
            iTransforms |= PNG_TRANSFORM_PACKING;
    }
    else
    {
        if (m_ucBitDepth == 16)
            iTransforms |= PNG_TRANSFORM_STRIP_16;
        if (m_ucColourType == 0 || m_ucColourType == 4)
            iTransforms |= PNG_TRANSFORM_EXPAND | PNG_TRANSFORM_GRAY_TO_RGB;
    }
    if (!Decode(kStructs.pkPng, kStructs.pkInfo, &kFile, iTransforms))
        return nullptr;

    png_structp pkPng = kStructs.pkPng;
    png_infop pkInfo = kStructs.pkInfo;
    const uint32_t uiChannels = png_get_channels(pkPng, pkInfo);
    const uint32_t uiDepth = png_get_bit_depth(pkPng, pkInfo);
    const png_size_t uiRowBytes = png_get_rowbytes(pkPng, pkInfo);
    if (png_get_image_width(pkPng, pkInfo) != m_usWidth ||
        png_get_image_height(pkPng, pkInfo) != m_usHeight)
        return nullptr;
    // The rows must be what the pixel data's layout expects.
    uint32_t uiSourceBytes = 0, uiTargetBytes = 0;
    if (m_bPalettised)
    {
        if (uiChannels != 1 || uiDepth != m_uiPixelBits)
            return nullptr;
        uiSourceBytes = uiTargetBytes = m_uiPixelBits == 4 ? m_usWidth / 2u : m_usWidth;
    }
    else
    {
        if (uiDepth != 8 || (uiChannels != 3 && uiChannels != 4))
            return nullptr;
        uiSourceBytes = m_usWidth * uiChannels;
        uiTargetBytes = m_usWidth * 4u;
    }
    if (uiRowBytes < uiSourceBytes)
        return nullptr;

    uint32_t uiEntries = 0;
    if (m_bPalettised)
    {
        png_colorp pkColours = nullptr;
        int iColours = 0;
        if (!png_get_PLTE(pkPng, pkInfo, &pkColours, &iColours) || iColours <= 0)
            return nullptr;
        uiEntries = static_cast<uint32_t>(iColours);
        if (m_kPalette.size() < uiEntries * 4u)
            m_kPalette.resize(uiEntries * 4u);
        for (uint32_t i = 0; i < uiEntries; ++i)
        {
            m_kPalette[4 * i] = pkColours[i].red;
            m_kPalette[4 * i + 1] = pkColours[i].green;
            m_kPalette[4 * i + 2] = pkColours[i].blue;
            m_kPalette[4 * i + 3] = 255;
        }
        png_bytep pucAlpha = nullptr;
        int iAlphas = 0;
        png_color_16p pkTransparent = nullptr;
        if (png_get_tRNS(pkPng, pkInfo, &pucAlpha, &iAlphas, &pkTransparent) && pucAlpha)
            for (uint32_t i = 0; i < static_cast<uint32_t>(iAlphas) && i < uiEntries; ++i)
                m_kPalette[4 * i + 3] = pucAlpha[i];
    }

    std::unique_ptr<NiPixelData> spNew;
    NiPixelData* pkData = pkReuse;
    if (!pkData || pkData->GetWidth(0) != m_usWidth || pkData->GetHeight(0) != m_usHeight ||
        pkData->GetPixelFormat() != m_kFormat)
    {
        spNew.reset(NewPixelData(m_usWidth, m_usHeight, m_kFormat, 1));
        pkData = spNew.get();
        if (!pkData)
            return nullptr;
    }
    if (m_bPalettised)
        pkData->SetPalette(new NiPalette(
            true, uiEntries, reinterpret_cast<const NiPalette::Entry*>(m_kPalette.data())));

    png_bytepp ppucRows = png_get_rows(pkPng, pkInfo);
    if (!ppucRows)
        return nullptr;
    for (uint32_t y = 0; y < m_usHeight; ++y)
    {
        const uint8_t* pucSource = ppucRows[y];
        uint8_t* pucTarget = pkData->GetPixels(0) + static_cast<size_t>(y) * uiTargetBytes;
        if (m_bPalettised || uiChannels == 4)
            std::memcpy(pucTarget, pucSource, uiSourceBytes);
        else
            for (uint32_t x = 0; x < m_usWidth; ++x)
            {
                pucTarget[4 * x] = pucSource[3 * x];
                pucTarget[4 * x + 1] = pucSource[3 * x + 1];
                pucTarget[4 * x + 2] = pucSource[3 * x + 2];
                pucTarget[4 * x + 3] = 255;
            }
    }
    spNew.release();
    return pkData;
}
