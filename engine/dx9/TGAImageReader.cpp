/*
 * Decodes Targa streams into pixel data, with rows put top-down and colours in red-green-blue
 * order. Both public reads take the reader's lock and then parse the header into members, which
 * decide the target format and steer the rest of the decoding. A full read goes on through the
 * stream in file order: header, id field, colour map, then one row at a time through a work buffer
 * into the target. Run-length state also lives in members, because a packet may run over the end
 * of a row. A failure gives null or false, and pixel data made during the call is freed.
 */
#include "engine/dx9/TGAImageReader.h"

#include "engine/dx9/ImageFileBytes.h"
#include "engine/dx9/NiDevImageConverter.h"
#include "engine/main/NiPalette.h"
#include "engine/main/NiPixelData.h"

#include <algorithm>
#include <cstring>
#include <memory>

using namespace ImageFileBytes;

namespace
{
// Bytes a file pixel takes (4-bit pixels are read a byte at a time).
uint32_t FilePixelBytes(uint32_t uiBits)
{
    // Rounds up to whole bytes, so 15 and 16 bits both take 2 and 24 takes 3.
    return uiBits <= 8 ? 1 : (uiBits + 7) / 8;
}

// The two bytes hold five bits a channel, low byte first, and the top bit of b1 is dropped. The
// channels are shifted up without filling the low three bits, so full white (0xFF, 0x7F) becomes
// 248, 248, 248 and not 255.
void Expand555(uint8_t b0, uint8_t b1, uint8_t* pucRGB)
{
    pucRGB[0] = static_cast<uint8_t>((b1 & 0x7C) << 1);
    pucRGB[1] = static_cast<uint8_t>(((b0 >> 2) & 0x38) | (b1 << 6));
    pucRGB[2] = static_cast<uint8_t>(b0 << 3);
}
} // namespace

bool TGAImageReader::CanRead(const char* pcExtension) const
{
    return IsExtension(pcExtension, ".tga") || IsExtension(pcExtension, ".targa");
}

bool TGAImageReader::ReadHeader(BinaryStream& kFile, uint32_t& ruiWidth, uint32_t& ruiHeight,
                                PixelFormatDesc& kFormat, bool& rbMipmapped)
{
    // The header fields, run state and work buffers are members, so the lock is held for the whole
    // call. The outputs are written only after the header has been accepted.
    EngineLockGuard kGuard(m_kLock);
    if (!ReadHeaderLocked(kFile))
        return false;
    ruiWidth = m_usWidth;
    ruiHeight = m_usHeight;
    kFormat = m_kFormat;
    rbMipmapped = false;
    return true;
}

// Fills the header members and derives the target format. The caller must hold the lock. On
// success the stream stands just past the id field, where the colour map or the pixels begin.
bool TGAImageReader::ReadHeaderLocked(BinaryStream& kFile)
{
    uint16_t usOriginX = 0, usOriginY = 0;
    // Clears failures left from before, so the one check after the last field speaks for this
    // header alone.
    kFile.ClearFailures();
    // The fields are read one by one in file order, 18 bytes in total. The two origin values are
    // read just to move past them.
    kFile.ReadValue(m_ucIdLength);
    kFile.ReadValue(m_ucMapType);
    kFile.ReadValue(m_ucImageType);
    kFile.ReadValue(m_usMapFirst);
    kFile.ReadValue(m_usMapLength);
    kFile.ReadValue(m_ucMapBits);
    kFile.ReadValue(usOriginX);
    kFile.ReadValue(usOriginY);
    kFile.ReadValue(m_usWidth);
    kFile.ReadValue(m_usHeight);
    kFile.ReadValue(m_ucPixelBits);
    kFile.ReadValue(m_ucDescriptor);
    if (kFile.ReadFailed() || !Skip(kFile, m_ucIdLength))
        return false;

    // Types 1 to 3 are colour-mapped, true-colour and grey; 9 to 11 are the same three run-length
    // encoded, which is why a test for 9 or more is enough below.
    switch (m_ucImageType)
    {
    case 1:
    case 2:
    case 3:
    case 9:
    case 10:
    case 11:
        break;
    default:
        return false;
    }
    if (m_usWidth == 0 || m_usHeight == 0)
        return false;
    m_bColourMapped = m_ucImageType == 1 || m_ucImageType == 9;
    m_bRLE = m_ucImageType >= 9;
    // For colour-mapped images alpha comes from the width of a map entry, not of an index: 8-bit
    // indices into a 32-bit map give a palette with alpha.
    m_bAlpha = (m_bColourMapped ? m_ucMapBits : m_ucPixelBits) == 32;
    switch (m_ucPixelBits)
    {
    case 4:
        if (!m_bColourMapped)
            return false;
        m_kFormat = m_bAlpha ? NiDevImageConverter::PALA4() : NiDevImageConverter::PAL4();
        break;
    case 8:
        // Pixels of 8 bits without a map are taken as grey and widened to three equal channels.
        if (m_bColourMapped)
            m_kFormat = m_bAlpha ? PixelFormatDesc::PALA8() : PixelFormatDesc::PAL8();
        else
            m_kFormat = PixelFormatDesc::RGB24();
        break;
    case 15:
    case 16:
        // Colour-mapped 16-bit indices are looked up into colours.
        m_kFormat = m_bAlpha ? PixelFormatDesc::RGBA32() : PixelFormatDesc::RGB24();
        break;
    case 24:
    case 32:
        if (m_bColourMapped)
            return false;
        m_kFormat = m_bAlpha ? PixelFormatDesc::RGBA32() : PixelFormatDesc::RGB24();
        break;
    default:
        return false;
    }
    return true;
}

// Reads one row in file layout, unpacking run-length packets. It relies on the pixel widths
// accepted by the header check: a pixel takes at most 4 bytes, which is what m_aucRunValue holds.
bool TGAImageReader::ReadRow(BinaryStream& kFile, uint8_t* pucRow)
{
    const uint32_t uiPixelBytes = FilePixelBytes(m_ucPixelBits);
    const uint32_t uiPixels = m_ucPixelBits == 4 ? m_usWidth / 2u : m_usWidth;
    if (!m_bRLE)
        return kFile.ReadBytes(pucRow, uiPixels * uiPixelBytes);
    uint32_t uiDone = 0;
    while (uiDone < uiPixels)
    {
        // A new packet is opened only when the last one is used up, which may have happened in an
        // earlier row. The low seven bits hold the length less one, so a packet covers 1 to 128
        // pixels and the loop always advances.
        if (m_uiRunLeft == 0)
        {
            uint8_t ucHeader = 0;
            if (!kFile.ReadValue(ucHeader))
                return false;
            m_bRunRepeats = (ucHeader & 0x80) != 0;
            m_uiRunLeft = (ucHeader & 0x7F) + 1u;
            if (m_bRunRepeats && !kFile.ReadBytes(m_aucRunValue, uiPixelBytes))
                return false;
        }
        // Cuts the packet at the row end. With rows of 8 pixels, a run of 10 fills this row and
        // leaves 2 for the next call.
        const uint32_t uiCount = std::min(m_uiRunLeft, uiPixels - uiDone);
        uint8_t* puc = pucRow + uiDone * uiPixelBytes;
        if (m_bRunRepeats)
            for (uint32_t i = 0; i < uiCount; ++i)
                std::memcpy(puc + i * uiPixelBytes, m_aucRunValue, uiPixelBytes);
        else if (!kFile.ReadBytes(puc, uiCount * uiPixelBytes))
            return false;
        m_uiRunLeft -= uiCount;
        uiDone += uiCount;
    }
    return true;
}

NiPixelData* TGAImageReader::ReadFile(BinaryStream& kFile, NiPixelData* pkReuse)
{
    EngineLockGuard kGuard(m_kLock);
    if (!ReadHeaderLocked(kFile))
        return nullptr;
    if (m_bColourMapped && (m_ucMapType == 0 || m_usMapLength == 0))
        return nullptr;
    // The sum is taken in 32 bits, so two large 16-bit values cannot wrap round and pass. It also
    // bounds the map allocation below.
    if (static_cast<uint32_t>(m_usMapFirst) + m_usMapLength > 16382)
        return nullptr;

    // The colour map, as 4-byte entries from its first index on.
    const uint32_t uiMapEntries = m_ucMapType ? m_usMapLength : 0;
    // A map is read even when the pixels do not use it, because the pixel data follows it in the
    // stream.
    if (uiMapEntries)
    {
        const uint32_t uiEntryBytes = (m_ucMapBits + 7u) / 8u;
        if (m_ucMapBits != 8 && m_ucMapBits != 15 && m_ucMapBits != 16 && m_ucMapBits != 24 &&
            m_ucMapBits != 32)
            return nullptr;
        std::vector<uint8_t> kRaw(static_cast<size_t>(uiMapEntries) * uiEntryBytes);
        if (!kFile.ReadBytes(kRaw.data(), static_cast<uint32_t>(kRaw.size())))
            return nullptr;
        // The buffer may still hold entries of a longer earlier map past uiMapEntries, so index
        // checks must use the entry count and not the buffer size.
        if (m_kMap.size() < uiMapEntries * 4u)
            m_kMap.resize(uiMapEntries * 4u);
        for (uint32_t i = 0; i < uiMapEntries; ++i)
        {
            const uint8_t* puc = kRaw.data() + i * uiEntryBytes;
            uint8_t* pucEntry = m_kMap.data() + 4 * i;
            // Opaque unless a 32-bit entry brings its own alpha below.
            pucEntry[3] = 255;
            switch (m_ucMapBits)
            {
            case 8:
                pucEntry[0] = pucEntry[1] = pucEntry[2] = puc[0];
                break;
            case 15:
            case 16:
                Expand555(puc[0], puc[1], pucEntry);
                break;
            default:
                pucEntry[0] = puc[2];
                pucEntry[1] = puc[1];
                pucEntry[2] = puc[0];
                if (m_ucMapBits == 32)
                    pucEntry[3] = puc[3];
                break;
            }
        }
    }

    // The file must hold the rows it claims before they are allocated: every raw row, or for
    // run-length data at least one packet per 128 pixels.
    const uint64_t uiUnits =
        static_cast<uint64_t>(m_ucPixelBits == 4 ? m_usWidth / 2u : m_usWidth) * m_usHeight;
    const uint32_t uiUnitBytes = FilePixelBytes(m_ucPixelBits);
    // A packet takes at least its header byte and one pixel value. A 300 by 200 run-length image
    // of 24 bits needs 469 packets of 4 bytes, so 1876 bytes must remain.
    if (!kFile.HasRemaining(m_bRLE ? (uiUnits + 127) / 128 : uiUnits,
                            m_bRLE ? 1 + uiUnitBytes : uiUnitBytes))
        return nullptr;

    std::unique_ptr<NiPixelData> spNew;
    NiPixelData* pkData = pkReuse;
    // The caller's object is used again only if size and format match exactly. spNew owns just a
    // newly made one, so an early return frees that but leaves pkReuse alive, perhaps with some
    // rows already overwritten.
    if (!pkData || pkData->GetWidth(0) != m_usWidth || pkData->GetHeight(0) != m_usHeight ||
        pkData->GetPixelFormat() != m_kFormat)
    {
        spNew.reset(NewPixelData(m_usWidth, m_usHeight, m_kFormat, 1));
        pkData = spNew.get();
        if (!pkData)
            return nullptr;
    }
    if (m_kFormat.GetKind() == PixelFormatDesc::PAL ||
        m_kFormat.GetKind() == PixelFormatDesc::PALALPHA)
        pkData->SetPalette(new NiPalette(m_bAlpha, m_usMapLength,
                                         reinterpret_cast<const NiPalette::Entry*>(m_kMap.data())));

    const uint32_t uiRowBytes =
        (m_ucPixelBits == 4 ? m_usWidth / 2u : m_usWidth) * FilePixelBytes(m_ucPixelBits);
    if (m_kRow.size() < uiRowBytes)
        m_kRow.resize(uiRowBytes);
    // A stride of zero stands for pixels smaller than a byte, two of which share one.
    const uint32_t uiStride = pkData->GetPixelStride();
    const uint32_t uiTargetPitch = uiStride ? m_usWidth * uiStride : m_usWidth / 2u;
    // Without this descriptor bit the file starts with the bottom row: in an image 4 rows high,
    // file row 0 goes to target row 3.
    const bool bTopDown = (m_ucDescriptor & 0x20) != 0;
    // An earlier read that failed inside a packet may have left a run open.
    m_uiRunLeft = 0;
    for (uint32_t uiRow = 0; uiRow < m_usHeight; ++uiRow)
    {
        if (!ReadRow(kFile, m_kRow.data()))
            return nullptr;
        const uint32_t uiTargetRow = bTopDown ? uiRow : m_usHeight - 1u - uiRow;
        uint8_t* pucTarget =
            pkData->GetPixels(0) + static_cast<size_t>(uiTargetRow) * uiTargetPitch;
        const uint8_t* pucSource = m_kRow.data();
        switch (m_ucPixelBits)
        {
        case 4:
            for (uint32_t i = 0; i < m_usWidth / 2u; ++i)
            {
                const uint8_t ucByte = static_cast<uint8_t>(pucSource[i] - m_usMapFirst);
                if ((ucByte >> 4) >= m_usMapLength || (ucByte & 15) >= m_usMapLength)
                    return nullptr;
                pucTarget[i] = ucByte;
            }
            break;
        case 8:
            for (uint32_t x = 0; x < m_usWidth; ++x)
            {
                if (m_bColourMapped)
                {
                    const uint32_t uiIndex = pucSource[x];
                    // The lower bound is tested first because the unsigned subtraction would wrap.
                    // With a first index of 16 and 32 entries, 16 to 47 pass, and 20 is stored as
                    // 4 to match the palette, which starts at the first entry.
                    if (uiIndex < m_usMapFirst || uiIndex - m_usMapFirst >= m_usMapLength)
                        return nullptr;
                    pucTarget[x] = static_cast<uint8_t>(uiIndex - m_usMapFirst);
                }
                else
                    pucTarget[3 * x] = pucTarget[3 * x + 1] = pucTarget[3 * x + 2] = pucSource[x];
            }
            break;
        case 15:
        case 16:
            for (uint32_t x = 0; x < m_usWidth; ++x)
            {
                const uint8_t b0 = pucSource[2 * x], b1 = pucSource[2 * x + 1];
                uint8_t* puc = pucTarget + x * uiStride;
                if (!m_bColourMapped)
                {
                    Expand555(b0, b1, puc);
                    continue;
                }
                const uint32_t uiIndex = b0 | (b1 << 8);
                if (uiIndex < m_usMapFirst || uiIndex - m_usMapFirst >= uiMapEntries)
                    return nullptr;
                const uint8_t* pucEntry = m_kMap.data() + 4 * (uiIndex - m_usMapFirst);
                // The stride is 3 or 4, so the entry's alpha is copied only when the target has
                // room for it.
                std::memcpy(puc, pucEntry, uiStride);
            }
            break;
        case 24:
        case 32:
        {
            const uint32_t uiBytes = m_ucPixelBits / 8u;
            for (uint32_t x = 0; x < m_usWidth; ++x)
            {
                const uint8_t* puc = pucSource + x * uiBytes;
                uint8_t* pucOut = pucTarget + x * uiBytes;
                // The file stores blue, green, red; the target wants red first. Source and target
                // pixels have the same size here.
                pucOut[0] = puc[2];
                pucOut[1] = puc[1];
                pucOut[2] = puc[0];
                if (uiBytes == 4)
                    pucOut[3] = puc[3];
            }
            break;
        }
        default:
            return nullptr;
        }
    }
    // Gives a newly made object to the caller; when pkReuse was used there is nothing to release.
    spNew.release();
    return pkData;
}
