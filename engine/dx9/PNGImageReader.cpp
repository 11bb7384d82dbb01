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

// The most pixels an image may have: far above any texture of the game, so that a small
// damaged header cannot make us reserve gigabytes.
constexpr uint64_t kMaxPixels = uint64_t(4096) * 4096;

// What libpng is asked to turn the stored rows into.
struct RowLayout
{
    bool bWidenIndices = false; // indices of fewer than 8 bits to bytes
    bool bStrip16 = false;
    bool bGreyToRgb = false;
    bool bFillAlpha = false; // RGB rows get an opaque fourth byte
};

// Reads the chunks up to the image data and sets up the transforms; false when libpng gave
// up. Nothing in here or in DecodeRows has a destructor, so libpng's jump back is safe.
bool DecodeInfo(png_structp pkPng, png_infop pkInfo, BinaryStream* pkFile,
                const RowLayout& kLayout, int& riPasses)
{
    if (setjmp(png_jmpbuf(pkPng)))
        return false;
    png_set_read_fn(pkPng, pkFile, &ReadFromStream);
    png_set_sig_bytes(pkPng, 0);
    png_set_user_limits(pkPng, 0xFFFF, 0xFFFF);
    png_read_info(pkPng, pkInfo);
    if (uint64_t(png_get_image_width(pkPng, pkInfo)) * png_get_image_height(pkPng, pkInfo) >
        kMaxPixels)
        return false;
    if (kLayout.bWidenIndices)
        png_set_packing(pkPng);
    if (kLayout.bStrip16)
        png_set_strip_16(pkPng);
    if (kLayout.bGreyToRgb)
    {
        png_set_expand(pkPng);
        png_set_gray_to_rgb(pkPng);
    }
    if (kLayout.bFillAlpha)
        png_set_filler(pkPng, 0xFF, PNG_FILLER_AFTER);
    riPasses = png_set_interlace_handling(pkPng);
    png_read_update_info(pkPng, pkInfo);
    return true;
}

// Decodes the rows straight into the pixels, one row at a time (every pass of an interlaced
// image over the same rows), then the chunks after the image data.
bool DecodeRows(png_structp pkPng, png_infop pkInfo, uint8_t* pucPixels, size_t uiStride,
                uint32_t uiHeight, int iPasses)
{
    if (setjmp(png_jmpbuf(pkPng)))
        return false;
    for (int iPass = 0; iPass < iPasses; ++iPass)
        for (uint32_t y = 0; y < uiHeight; ++y)
            png_read_row(pkPng, pucPixels + y * uiStride, nullptr);
    png_read_end(pkPng, pkInfo);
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
    if (uiWidth == 0 || uiHeight == 0 || uiWidth > 0xFFFF || uiHeight > 0xFFFF ||
        uint64_t(uiWidth) * uiHeight > kMaxPixels)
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
        // 1- and 2-bit indices are widened to bytes, and so are 4-bit ones of an odd width
        // (rows of 4-bit pixel data hold pairs).
        m_bPalettised = true;
        m_uiPixelBits = m_ucBitDepth == 4 && uiWidth % 2 == 0 ? 4 : 8;
        m_kFormat = m_uiPixelBits == 4 ? NiDevImageConverter::PALA4() : PixelFormatDesc::PALA8();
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

    RowLayout kLayout;
    if (m_ucColourType == 3)
    {
        kLayout.bWidenIndices = m_ucBitDepth < 8 && m_uiPixelBits == 8;
    }
    else
    {
        kLayout.bStrip16 = m_ucBitDepth == 16;
        kLayout.bGreyToRgb = m_ucColourType == 0 || m_ucColourType == 4;
        kLayout.bFillAlpha = true;
    }
    int iPasses = 1;
    if (!DecodeInfo(kStructs.pkPng, kStructs.pkInfo, &kFile, kLayout, iPasses))
        return nullptr;

    png_structp pkPng = kStructs.pkPng;
    png_infop pkInfo = kStructs.pkInfo;
    const uint32_t uiChannels = png_get_channels(pkPng, pkInfo);
    const uint32_t uiDepth = png_get_bit_depth(pkPng, pkInfo);
    const png_size_t uiRowBytes = png_get_rowbytes(pkPng, pkInfo);
    if (png_get_image_width(pkPng, pkInfo) != m_usWidth ||
        png_get_image_height(pkPng, pkInfo) != m_usHeight)
        return nullptr;
    // The rows libpng gives must be exactly the rows of the pixel data.
    uint32_t uiTargetBytes = 0;
    if (m_bPalettised)
    {
        if (uiChannels != 1 || uiDepth != m_uiPixelBits)
            return nullptr;
        uiTargetBytes = m_uiPixelBits == 4 ? m_usWidth / 2u : m_usWidth;
    }
    else
    {
        if (uiDepth != 8 || uiChannels != 4)
            return nullptr;
        uiTargetBytes = m_usWidth * 4u;
    }
    if (uiRowBytes != uiTargetBytes)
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

    // Decoded into new pixels, so that a damaged file leaves the pixels to reuse as they were.
    std::unique_ptr<NiPixelData> spNew(NewPixelData(m_usWidth, m_usHeight, m_kFormat, 1));
    if (!spNew ||
        !DecodeRows(pkPng, pkInfo, spNew->GetPixels(0), uiTargetBytes, m_usHeight, iPasses))
        return nullptr;
    NiPixelData* pkData = spNew.get();
    if (pkReuse && pkReuse->GetWidth(0) == m_usWidth && pkReuse->GetHeight(0) == m_usHeight &&
        pkReuse->GetPixelFormat() == m_kFormat)
    {
        std::memcpy(pkReuse->GetPixels(0), spNew->GetPixels(0), spNew->GetSizeInBytes(0));
        spNew.reset();
        pkData = pkReuse;
    }
    if (m_bPalettised)
        pkData->SetPalette(new NiPalette(
            true, uiEntries, reinterpret_cast<const NiPalette::Entry*>(m_kPalette.data())));
    spNew.release();
    return pkData;
}
