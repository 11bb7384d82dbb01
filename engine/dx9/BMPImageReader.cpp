/*
 * Turns an uncompressed Windows bitmap into a single level of top-down pixel data: 8-bit indices
 * with a palette, RGB24 or RGBA32. Both public reads take the lock and run the same header parser,
 * which leaves its results in members; the full read then goes on from the stream position the
 * parser reached. From there it consumes the palette, moves to the pixels and converts row by row
 * through a shared work buffer. The stream is only read forwards, so the order of these steps
 * matters.
 */
#include "engine/dx9/BMPImageReader.h"

#include "engine/dx9/ImageFileBytes.h"
#include "engine/main/NiPalette.h"
#include "engine/main/NiPixelData.h"

#include <cstring>
#include <memory>
#include <utility>

using namespace ImageFileBytes;

namespace
{
constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;
} // namespace

bool BMPImageReader::CanRead(const char* pcExtension) const
{
    return IsExtension(pcExtension, ".bmp");
}

bool BMPImageReader::ReadHeader(BinaryStream& kFile, uint32_t& ruiWidth, uint32_t& ruiHeight,
                                PixelFormatDesc& kFormat, bool& rbMipmapped)
{
    // The parsed header lives in members, so the lock must cover both the parse and the copying
    // out of its results.
    EngineLockGuard kGuard(m_kLock);
    if (!ReadHeaderLocked(kFile))
        return false;
    ruiWidth = m_uiWidth;
    ruiHeight = m_uiHeight;
    kFormat = m_kFormat;
    rbMipmapped = true;
    return true;
}

// Expects the caller to hold m_kLock. On success the stream has advanced 54 bytes, the 14-byte
// file header plus the first 40 bytes of the information header. A refusal can leave some members
// already overwritten, so they count only after a true result.
bool BMPImageReader::ReadHeaderLocked(BinaryStream& kFile)
{
    // Failures left by earlier use of the stream must not count here, as the fields below are read
    // without individual checks and tested once at the end.
    kFile.ClearFailures();
    uint8_t aucSignature[2] = {0, 0};
    uint32_t uiFileSize = 0, uiCompression = 0, uiImageSize = 0, uiResolution[2] = {0, 0},
             uiImportant = 0;
    uint16_t ausReserved[2] = {0, 0}, usPlanes = 0;
    int32_t iWidth = 0, iHeight = 0;
    kFile.ReadValues(aucSignature, 2);
    kFile.ReadValue(uiFileSize);
    kFile.ReadValues(ausReserved, 2);
    kFile.ReadValue(m_uiOffset);
    kFile.ReadValue(m_uiInfoSize);
    kFile.ReadValue(iWidth);
    kFile.ReadValue(iHeight);
    kFile.ReadValue(usPlanes);
    kFile.ReadValue(m_usBits);
    kFile.ReadValue(uiCompression);
    kFile.ReadValue(uiImageSize);
    kFile.ReadValues(uiResolution, 2);
    kFile.ReadValue(m_uiColours);
    kFile.ReadValue(uiImportant);
    if (kFile.ReadFailed() || aucSignature[0] != 'B' || aucSignature[1] != 'M')
        return false;
    // Headers shorter than the 40-byte one do not hold the fields above.
    if (m_uiInfoSize < kInfoHeaderSize)
        return false;
    if (m_usBits != 4 && m_usBits != 8 && m_usBits != 24 && m_usBits != 32)
        return false;
    // 1 and 2 are the run-length encodings, which the fixed-size row reads in ReadFile cannot
    // follow.
    if (uiCompression == 1 || uiCompression == 2)
        return false;
    // The sign of the height carries the row order, so negative is valid but zero is not.
    // INT32_MIN is refused because its negation below would overflow.
    if (iWidth <= 0 || iHeight == 0 || iHeight == INT32_MIN)
        return false;
    m_uiWidth = static_cast<uint32_t>(iWidth);
    m_bBottomUp = iHeight > 0;
    m_uiHeight = static_cast<uint32_t>(iHeight > 0 ? iHeight : -iHeight);
    if (m_usBits <= 8)
    {
        m_kFormat = PixelFormatDesc::PAL8();
        // Zero stands for a full palette: 16 entries at 4 bits, 256 at 8 bits.
        if (m_uiColours == 0)
            m_uiColours = 1u << m_usBits;
    }
    else
        m_kFormat = m_usBits == 24 ? PixelFormatDesc::RGB24() : PixelFormatDesc::RGBA32();
    return true;
}

NiPixelData* BMPImageReader::ReadFile(BinaryStream& kFile, NiPixelData* pkReuse)
{
    EngineLockGuard kGuard(m_kLock);
    // The parser refuses information headers under 40 bytes, so the subtraction in the skip below
    // cannot wrap.
    if (!ReadHeaderLocked(kFile))
        return nullptr;
    // A longer information header ends before the palette.
    if (!Skip(kFile, m_uiInfoSize - kInfoHeaderSize))
        return nullptr;

    NiPalette* pkPalette = nullptr;
    // Only palettised files use their colour table; for 24 and 32 bits any table present is
    // skipped, so the position stays in step with uiHeaderEnd.
    if (m_kFormat == PixelFormatDesc::PAL8())
    {
        // Bounds the count taken from the file before it sizes a read into the fixed arrays below.
        if (m_uiColours > 256)
            return nullptr;
        uint8_t aucRaw[256 * 4];
        if (!kFile.ReadBytes(aucRaw, m_uiColours * 4))
            return nullptr;
        NiPalette::Entry akEntries[256];
        // File entries are stored blue, green, red and a fourth byte; the fourth is ignored and
        // each entry made opaque.
        for (uint32_t i = 0; i < m_uiColours; ++i)
            akEntries[i] = {aucRaw[4 * i + 2], aucRaw[4 * i + 1], aucRaw[4 * i], 255};
        pkPalette = new NiPalette(false, 256, akEntries);
    }
    else if (!Skip(kFile, 4ull * m_uiColours))
        return nullptr;
    NiPalettePtr spPalette = pkPalette;

    // Where the stream stands now, counted from the start of the bitmap. With a 40-byte header and
    // 256 colours this is 14 + 40 + 1024 = 1078; a larger pixel offset means a gap to skip.
    const uint64_t uiHeaderEnd =
        kFileHeaderSize + static_cast<uint64_t>(m_uiInfoSize) + 4ull * m_uiColours;
    if (m_uiOffset > uiHeaderEnd && !Skip(kFile, m_uiOffset - uiHeaderEnd))
        return nullptr;

    // Two 4-bit pixels share a byte, so an odd width rounds up: 5 pixels take 3 bytes.
    const uint64_t uiFileRow =
        m_usBits == 4 ? (m_uiWidth + 1ull) / 2 : static_cast<uint64_t>(m_uiWidth) * (m_usBits / 8);
    // File rows are padded to a multiple of 4 bytes: 5 pixels at 24 bits are 15 bytes, stored as
    // 16.
    const uint64_t uiPaddedRow = (uiFileRow + 3) & ~3ull;
    const uint32_t uiStride = m_kFormat.GetBitsPerPixel() / 8;
    const uint64_t uiTargetRow = static_cast<uint64_t>(m_uiWidth) * uiStride;
    // Checked before allocating, so a short file with a huge claimed size costs no memory. The
    // last row counts without its padding: two rows of 15 bytes need 16 + 15 = 31.
    if (uiPaddedRow * m_uiHeight > 0xFFFFFFFFull || uiTargetRow * m_uiHeight > 0xFFFFFFFFull ||
        !kFile.HasRemaining(uiPaddedRow * (m_uiHeight - 1) + uiFileRow))
        return nullptr;

    // Owns only newly made pixel data, so an early return frees that and never the caller's
    // pkReuse.
    std::unique_ptr<NiPixelData> spNew;
    NiPixelData* pkData = pkReuse;
    if (!pkData || pkData->GetWidth(0) != m_uiWidth || pkData->GetHeight(0) != m_uiHeight ||
        pkData->GetPixelFormat() != m_kFormat)
    {
        spNew.reset(NewPixelData(m_uiWidth, m_uiHeight, m_kFormat, 1));
        pkData = spNew.get();
        if (!pkData)
            return nullptr;
    }
    if (m_kRow.size() < uiPaddedRow)
        m_kRow.resize(static_cast<size_t>(uiPaddedRow));

    for (uint32_t uiRow = 0; uiRow < m_uiHeight; ++uiRow)
    {
        // The last row's padding may be missing from the file.
        const uint32_t uiRead =
            static_cast<uint32_t>(uiRow + 1 < m_uiHeight ? uiPaddedRow : uiFileRow);
        if (!kFile.ReadBytes(m_kRow.data(), uiRead))
            return nullptr;
        // Output is top-down. In a bottom-up file of height 4, the first row read goes to row 3.
        const uint32_t uiTarget = m_bBottomUp ? m_uiHeight - 1 - uiRow : uiRow;
        uint8_t* pucOut = pkData->GetPixels(0) + uiTarget * uiTargetRow;
        if (m_usBits == 4)
        {
            for (uint32_t x = 0; x < m_uiWidth; ++x)
            {
                const uint8_t ucByte = m_kRow[x / 2];
                // The left pixel of a pair is in the high nibble: bytes 0x12 0x30 at width 3 give
                // indices 1, 2, 3.
                pucOut[x] = (x & 1) ? (ucByte & 0x0F) : (ucByte >> 4);
            }
            continue;
        }
        std::memcpy(pucOut, m_kRow.data(), static_cast<size_t>(uiTargetRow));
        // Colour pixels are stored blue first; exchanging bytes 0 and 2 gives red first. Palette
        // indices have a stride of 1 and stay as copied.
        if (uiStride >= 3)
            for (uint32_t x = 0; x < m_uiWidth; ++x)
                std::swap(pucOut[x * uiStride], pucOut[x * uiStride + 2]);
    }
    if (spPalette)
        pkData->SetPalette(spPalette);
    spNew.release();
    return pkData;
}
