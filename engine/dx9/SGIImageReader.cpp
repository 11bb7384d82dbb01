/*
 * Decodes SGI images, which store their channels one after another, into interleaved pixel data.
 * Both public readers take the lock before ReadHeaderLocked fills the member fields, since these
 * fields and the work buffers are shared by all calls on one reader. ReadFile then loads the
 * verbatim samples, or the row tables and the packed rows, and writes channel by channel into new
 * or reused pixels. Grey goes to the first colour byte and is spread to the other two at the end.
 */
#include "engine/dx9/SGIImageReader.h"

#include "engine/dx9/ImageFileBytes.h"
#include "engine/main/NiPixelData.h"

#include <cstddef>
#include <memory>

using namespace ImageFileBytes;

namespace
{
constexpr uint32_t kHeaderSize = 512;
}

bool SGIImageReader::CanRead(const char* pcExtension) const
{
    return IsExtension(pcExtension, ".sgi") || IsExtension(pcExtension, ".rgb") ||
           IsExtension(pcExtension, ".rgba") || IsExtension(pcExtension, ".int") ||
           IsExtension(pcExtension, ".inta");
}

// The outputs are written only after the header has passed its checks, so a refused file leaves
// the caller's variables alone.
bool SGIImageReader::ReadHeader(BinaryStream& kFile, uint32_t& ruiWidth, uint32_t& ruiHeight,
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

// The caller must hold the lock. The fields and the two skips add up to 512 bytes, so on success
// the stream stands at the samples or the row tables.
bool SGIImageReader::ReadHeaderLocked(BinaryStream& kFile)
{
    uint16_t usMagic = 0;
    uint32_t uiMinimum = 0, uiMaximum = 0, uiColourMap = 0;
    if (!ReadBE16(kFile, usMagic) || !kFile.ReadValue(m_ucStorage) ||
        !kFile.ReadValue(m_ucBytesPerChannel) || !ReadBE16(kFile, m_usDimension) ||
        !ReadBE16(kFile, m_usWidth) || !ReadBE16(kFile, m_usHeight) ||
        !ReadBE16(kFile, m_usChannels) || !ReadBE32(kFile, uiMinimum) ||
        !ReadBE32(kFile, uiMaximum) || !Skip(kFile, 84) || !ReadBE32(kFile, uiColourMap) ||
        !Skip(kFile, 404))
        return false;
    if (usMagic != 474 || m_ucStorage > 1 || m_usChannels > 4 || m_ucBytesPerChannel == 0 ||
        m_ucBytesPerChannel > 2)
        return false;
    // An image without pixels or channels has nothing to read.
    if (m_usWidth == 0 || m_usHeight == 0 || m_usChannels == 0)
        return false;
    // Two and four channels include alpha and need the fourth byte; one and three channels fit in
    // RGB.
    m_kFormat = (m_usChannels == 2 || m_usChannels == 4) ? PixelFormatDesc::RGBA32()
                                                         : PixelFormatDesc::RGB24();
    return true;
}

NiPixelData* SGIImageReader::ReadFile(BinaryStream& kFile, NiPixelData* pkReuse)
{
    EngineLockGuard kGuard(m_kLock);
    if (!ReadHeaderLocked(kFile))
        return nullptr;

    const uint32_t w = m_usWidth, h = m_usHeight, uiChannels = m_usChannels;
    const uint32_t uiBytes = m_ucBytesPerChannel;
    // One table entry for each row of each channel: 3 channels of 2 rows give 6.
    const uint32_t uiTables = uiChannels * h;

    // Read everything the pixels come from before touching any pixel data.
    if (m_ucStorage == 0)
    {
        const uint64_t uiSize = static_cast<uint64_t>(uiBytes) * w * h * uiChannels;
        // The length is checked before the buffer grows, so that a short file with a large size in
        // its header reserves nothing.
        if (!kFile.HasRemaining(uiSize))
            return nullptr;
        if (m_kData.size() < uiSize)
            m_kData.resize(static_cast<size_t>(uiSize));
        if (!kFile.ReadBytes(m_kData.data(), static_cast<uint32_t>(uiSize)))
            return nullptr;
    }
    else
    {
        if (!kFile.HasRemaining(2ull * uiTables, 4))
            return nullptr;
        // Both tables are resized together, so the size of one stands for both.
        if (m_kOffsets.size() < uiTables)
        {
            m_kOffsets.resize(uiTables);
            m_kLengths.resize(uiTables);
        }
        for (uint32_t i = 0; i < uiTables; ++i)
            if (!ReadBE32(kFile, m_kOffsets[i]))
                return nullptr;
        uint64_t uiPacked = 0;
        for (uint32_t i = 0; i < uiTables; ++i)
        {
            if (!ReadBE32(kFile, m_kLengths[i]))
                return nullptr;
            uiPacked += m_kLengths[i];
        }
        if (!kFile.HasRemaining(uiPacked))
            return nullptr;
        if (m_kData.size() < uiPacked)
            m_kData.resize(static_cast<size_t>(uiPacked));
        if (!kFile.ReadBytes(m_kData.data(), static_cast<uint32_t>(uiPacked)))
            return nullptr;
        // Every row must lie inside the packed block.
        const uint64_t uiBase = kHeaderSize + 8ull * uiTables;
        // Offsets count from the start of the file. With 6 entries the packed block begins at 512
        // + 48 = 560. The lower bound is tested first because the unsigned subtraction after it
        // would wrap.
        for (uint32_t i = 0; i < uiTables; ++i)
            if (m_kOffsets[i] < uiBase || m_kOffsets[i] - uiBase + m_kLengths[i] > uiPacked)
                return nullptr;
    }

    // Owns only freshly made pixels: an early return frees those, but not the caller's.
    std::unique_ptr<NiPixelData> spNew;
    NiPixelData* pkData = pkReuse;
    if (!pkData || pkData->GetWidth(0) != w || pkData->GetHeight(0) != h ||
        pkData->GetPixelFormat() != m_kFormat)
    {
        spNew.reset(NewPixelData(w, h, m_kFormat, 1));
        pkData = spNew.get();
        if (!pkData)
            return nullptr;
    }
    const uint32_t uiStride = pkData->GetPixelStride();
    uint8_t* pucPixels = pkData->GetPixels(0);

    for (uint32_t c = 0; c < uiChannels; ++c)
    {
        // Grey with alpha: the second channel is the alpha byte.
        const uint32_t uiByte = (uiChannels == 2 && c == 1) ? 3 : c;
        for (uint32_t r = 0; r < h; ++r)
        {
            // Row 0 is the bottom row.
            uint8_t* pucRow = pucPixels + static_cast<size_t>(h - 1 - r) * w * uiStride + uiByte;
            if (m_ucStorage == 0)
            {
                // Verbatim rows lie channel after channel: with h = 4, row 2 of channel 1 is
                // stored row 6.
                const uint8_t* pucSource =
                    m_kData.data() + (static_cast<size_t>(c) * h + r) * w * uiBytes;
                // Samples are big-endian, so the first byte of a two-byte sample is the high one,
                // and it alone is kept.
                for (uint32_t x = 0; x < w; ++x)
                    pucRow[x * uiStride] = pucSource[x * uiBytes];
                continue;
            }
            const uint32_t uiRow = c * h + r;
            const uint8_t* puc =
                m_kData.data() + (m_kOffsets[uiRow] - (kHeaderSize + 8ull * uiTables));
            const uint8_t* pucEnd = puc + m_kLengths[uiRow];
            uint32_t x = 0;
            while (x < w && puc < pucEnd)
            {
                const uint8_t n = *puc++;
                if (n == 0)
                    break;
                // The low seven bits are the count and the top bit picks the kind: 0x83 is
                // followed by three separate samples, 0x03 by one sample repeated three times. A
                // zero byte ends the row.
                const uint32_t uiCount = n & 0x7F;
                if (n & 0x80)
                {
                    // The test on x cuts a run that is longer than the row, so it cannot write
                    // into the next one.
                    for (uint32_t i = 0; i < uiCount && x < w; ++i, ++x)
                    {
                        if (pucEnd - puc < static_cast<ptrdiff_t>(uiBytes))
                            return nullptr;
                        pucRow[x * uiStride] = *puc;
                        puc += uiBytes;
                    }
                }
                else
                {
                    if (pucEnd - puc < static_cast<ptrdiff_t>(uiBytes))
                        return nullptr;
                    const uint8_t ucValue = *puc;
                    puc += uiBytes;
                    for (uint32_t i = 0; i < uiCount && x < w; ++i, ++x)
                        pucRow[x * uiStride] = ucValue;
                }
            }
        }
    }

    if (uiChannels <= 2)
    {
        const uint32_t uiPixels = w * h;
        // Byte 3 is not touched, so the alpha of a two-channel image survives.
        for (uint32_t p = 0; p < uiPixels; ++p)
            pucPixels[p * uiStride + 1] = pucPixels[p * uiStride + 2] = pucPixels[p * uiStride];
    }
    // Hands new pixels to the caller; with reused ones the pointer is empty and this does nothing.
    spNew.release();
    return pkData;
}
