/*
 * Expands DXT block-compressed textures to RGBA, level by level. Each 4x4 block is decoded into a
 * 64-byte scratch block, by one decoder for DXT1 or by an alpha decoder followed by a colour
 * decoder for the other kinds, and the part inside the image is then copied to the target. The
 * alpha and colour decoders write different bytes of the same pixels, which is what lets them be
 * combined. The read position and row pitch are kept in members during a level, so one object must
 * not decode on two threads at once.
 */
#include "engine/dx9/DXTDecompressor.h"

#include "engine/main/NiPixelData.h"

#include <algorithm>
#include <cstring>

namespace
{
struct Colour
{
    uint32_t r, g, b;
};

// Splits a 5-6-5 colour and shifts each channel to the top of 8 bits, leaving the low bits zero.
// The largest values are therefore 248, 252 and 248, and the blended colours are computed from
// these.
Colour Expand565(uint16_t us)
{
    return {static_cast<uint32_t>((us >> 11) & 0x1F) << 3,
            static_cast<uint32_t>((us >> 5) & 0x3F) << 2, static_cast<uint32_t>(us & 0x1F) << 3};
}

// Block values are stored low byte first; building them from bytes also avoids any alignment
// demand on the source.
uint16_t ReadU16(const uint8_t* puc)
{
    return static_cast<uint16_t>(puc[0] | (puc[1] << 8));
}

// Writes red, green, blue (and alpha when bAlpha) of each pixel from the block's indices.
void WriteIndexed(const uint8_t* pucIndices, const Colour* pkColours, const uint8_t* pucAlpha,
                  uint8_t* pucPixels, bool bAlpha)
{
    for (uint32_t uiRow = 0; uiRow < 4; ++uiRow)
    {
        // One byte holds a row, with the leftmost pixel in the lowest two bits: 0xE4 gives indices
        // 0, 1, 2, 3.
        const uint8_t ucBits = pucIndices[uiRow];
        for (uint32_t uiCol = 0; uiCol < 4; ++uiCol)
        {
            const uint32_t uiIndex = (ucBits >> (2 * uiCol)) & 3;
            uint8_t* puc = pucPixels + 4 * (uiRow * 4 + uiCol);
            puc[0] = static_cast<uint8_t>(pkColours[uiIndex].r);
            puc[1] = static_cast<uint8_t>(pkColours[uiIndex].g);
            puc[2] = static_cast<uint8_t>(pkColours[uiIndex].b);
            // When bAlpha is false the fourth byte is left alone, so alpha decoded earlier
            // survives and pucAlpha may be null.
            if (bAlpha)
                puc[3] = pucAlpha[uiIndex];
        }
    }
}
} // namespace

DXTDecompressor::DXTDecompressor()
{
    // Multiplying by 17 spreads 0..15 evenly over 0..255. For 0xA3 the low nibble gives 51 and the
    // high one 170.
    for (uint32_t v = 0; v < 256; ++v)
    {
        m_aaucNibbles[v][0] = static_cast<uint8_t>(17 * (v & 15));
        m_aaucNibbles[v][1] = static_cast<uint8_t>(17 * (v >> 4));
    }
}

void DXTDecompressor::DecodeDXT1Colour(const uint8_t* pucBlock, uint8_t* pucPixels)
{
    const uint16_t us0 = ReadU16(pucBlock), us1 = ReadU16(pucBlock + 2);
    Colour akColours[4];
    akColours[0] = Expand565(us0);
    akColours[1] = Expand565(us1);
    uint8_t aucAlpha[4] = {255, 255, 255, 255};
    // References into the array stay valid below because only entries 2 and 3 are written.
    const Colour& c0 = akColours[0];
    const Colour& c1 = akColours[1];
    // The order of the two raw 16-bit values selects the mode. A larger first value gives two
    // blends at one and two thirds: reds 248 and 0 yield 165 and 82.
    if (us0 > us1)
    {
        akColours[2] = {(2 * c0.r + c1.r) / 3, (2 * c0.g + c1.g) / 3, (2 * c0.b + c1.b) / 3};
        akColours[3] = {(c0.r + 2 * c1.r) / 3, (c0.g + 2 * c1.g) / 3, (c0.b + 2 * c1.b) / 3};
    }
    else
    {
        // Otherwise there is one midpoint, 124 for the same reds, and index 3 means fully
        // transparent. Its colour repeats the midpoint, with only the alpha differing. Equal
        // values take this path too.
        akColours[2] = {(c0.r + c1.r) >> 1, (c0.g + c1.g) >> 1, (c0.b + c1.b) >> 1};
        akColours[3] = akColours[2];
        aucAlpha[3] = 0;
    }
    WriteIndexed(pucBlock + 4, akColours, aucAlpha, pucPixels, true);
}

// Colour half of DXT3 and DXT5 blocks. Unlike DXT1 it blends in thirds whatever the order of the
// two colours, and it leaves alpha untouched.
void DXTDecompressor::DecodeFourColour(const uint8_t* pucBlock, uint8_t* pucPixels)
{
    Colour akColours[4];
    akColours[0] = Expand565(ReadU16(pucBlock));
    akColours[1] = Expand565(ReadU16(pucBlock + 2));
    const Colour& c0 = akColours[0];
    const Colour& c1 = akColours[1];
    akColours[2] = {(2 * c0.r + c1.r) / 3, (2 * c0.g + c1.g) / 3, (2 * c0.b + c1.b) / 3};
    akColours[3] = {(c0.r + 2 * c1.r) / 3, (c0.g + 2 * c1.g) / 3, (c0.b + 2 * c1.b) / 3};
    WriteIndexed(pucBlock + 4, akColours, nullptr, pucPixels, false);
}

// Each of the 8 bytes holds the alpha of two neighbouring pixels, the left one in the low nibble.
// Only every fourth output byte is written; the table built by the constructor is why this decoder
// is not static.
void DXTDecompressor::DecodeExplicitAlpha(const uint8_t* pucBlock, uint8_t* pucPixels) const
{
    for (uint32_t i = 0; i < 8; ++i)
    {
        pucPixels[4 * (2 * i) + 3] = m_aaucNibbles[pucBlock[i]][0];
        pucPixels[4 * (2 * i + 1) + 3] = m_aaucNibbles[pucBlock[i]][1];
    }
}

void DXTDecompressor::DecodeInterpolatedAlpha(const uint8_t* pucBlock, uint8_t* pucPixels)
{
    const uint32_t a0 = pucBlock[0], a1 = pucBlock[1];
    uint32_t auiValues[8] = {a0, a1, 0, 0, 0, 0, 0, 0};
    // A larger first value gives six steps between the two ends: 240 and 30 yield 210, 180, 150,
    // 120, 90 and 60.
    if (a0 > a1)
    {
        for (uint32_t i = 1; i <= 6; ++i)
            auiValues[i + 1] = ((7 - i) * a0 + i * a1) / 7;
    }
    else
    {
        // Otherwise there are four steps, and the last two entries are fixed at 0 and 255. From 50
        // and 100 come 60, 70, 80 and 90.
        for (uint32_t i = 1; i <= 4; ++i)
            auiValues[i + 1] = ((5 - i) * a0 + i * a1) / 5;
        auiValues[6] = 0;
        auiValues[7] = 255;
    }
    // The 16 indices of 3 bits fill 6 bytes. Taking them as two groups of 24 bits, each covering
    // two pixel rows, avoids handling indices that straddle a byte, such as bits 6 to 8 for pixel
    // 2.
    for (uint32_t uiHalf = 0; uiHalf < 2; ++uiHalf)
    {
        const uint8_t* puc = pucBlock + 2 + 3 * uiHalf;
        const uint32_t uiBits = puc[0] | (puc[1] << 8) | (puc[2] << 16);
        for (uint32_t i = 0; i < 8; ++i)
            pucPixels[4 * (8 * uiHalf + i) + 3] =
                static_cast<uint8_t>(auiValues[(uiBits >> (3 * i)) & 7]);
    }
}

// Decodes one level into tightly packed RGBA rows. If the source is too small for its blocks, it
// returns at once and leaves the target pixels unwritten.
void DXTDecompressor::DecodeLevel(const uint8_t* pucSource, uint32_t uiSourceSize,
                                  uint8_t* pucTarget, uint32_t uiWidth, uint32_t uiHeight,
                                  uint32_t uiKind)
{
    const uint32_t uiBlockSize = uiKind == PixelFormatDesc::DXT1 ? 8 : 16;
    // Rounds up, as a partly covered block is still stored whole: a width of 5 needs 2 blocks.
    const uint32_t uiBlocksWide = (uiWidth + 3) / 4, uiBlocksHigh = (uiHeight + 3) / 4;
    if (static_cast<uint64_t>(uiBlocksWide) * uiBlocksHigh * uiBlockSize > uiSourceSize)
        return; // the level's bytes do not hold its blocks
    m_pucRead = pucSource;
    m_uiPitch = uiWidth * 4;
    uint8_t aucBlock[64];
    for (uint32_t by = 0; by < uiBlocksHigh; ++by)
    {
        // Blocks at the lower and right edges may reach past the image, so the copy is cut to what
        // lies inside: at width 5 the second block gives 1 column.
        const uint32_t uiRows = std::min<uint32_t>(4, uiHeight - by * 4);
        for (uint32_t bx = 0; bx < uiBlocksWide; ++bx)
        {
            const uint32_t uiCols = std::min<uint32_t>(4, uiWidth - bx * 4);
            switch (uiKind)
            {
            case PixelFormatDesc::DXT1:
                DecodeDXT1Colour(m_pucRead, aucBlock);
                break;
            case PixelFormatDesc::DXT3:
                DecodeExplicitAlpha(m_pucRead, aucBlock);
                DecodeFourColour(m_pucRead + 8, aucBlock);
                break;
            // Means DXT5, as Decompress lets no other kind reach this point.
            default:
                DecodeInterpolatedAlpha(m_pucRead, aucBlock);
                DecodeFourColour(m_pucRead + 8, aucBlock);
                break;
            }
            m_pucRead += uiBlockSize;
            // Target rows are uiWidth * 4 bytes apart while scratch rows are 16. At width 5, row 2
            // of block (1, 1) lands at (4 + 2) * 20 + 16 = 136.
            for (uint32_t y = 0; y < uiRows; ++y)
                std::memcpy(pucTarget + (by * 4 + y) * m_uiPitch + bx * 16, aucBlock + 16 * y,
                            uiCols * 4);
        }
    }
}

NiPixelData* DXTDecompressor::Decompress(const NiPixelData& kSource)
{
    const uint32_t uiKind = kSource.GetPixelFormat().GetKind();
    if (uiKind != PixelFormatDesc::DXT1 && uiKind != PixelFormatDesc::DXT3 &&
        uiKind != PixelFormatDesc::DXT5)
        return nullptr;
    NiPixelData* pkResult =
        new NiPixelData(kSource.GetWidth(0), kSource.GetHeight(0), PixelFormatDesc::RGBA32(),
                        kSource.GetNumMipmapLevels());
    // Sizes come from the result's levels and bytes from the source's, so both must have the same
    // level layout; the result is created with the source's top size and level count for this.
    for (uint32_t i = 0; i < pkResult->GetNumMipmapLevels(); ++i)
        DecodeLevel(kSource.GetPixels(i), kSource.GetSizeInBytes(i), pkResult->GetPixels(i),
                    pkResult->GetWidth(i), pkResult->GetHeight(i), uiKind);
    return pkResult;
}
