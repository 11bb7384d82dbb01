#pragma once
// Decodes DXT1, DXT3 and DXT5 block-compressed pixel data into 32-bit RGBA pixel data.
#include <cstdint>

class NiPixelData;

class DXTDecompressor
{
public:
    DXTDecompressor();

    // New RGBA32 pixel data (uncounted) of the same size and level count; null for a source of
    // another kind.
    NiPixelData* Decompress(const NiPixelData& kSource);

    // Single blocks into 16 RGBA pixels, row by row (the colour decoders write red, green and
    // blue; the DXT1 decoder also alpha).
    static void DecodeDXT1Colour(const uint8_t* pucBlock, uint8_t* pucPixels);
    static void DecodeFourColour(const uint8_t* pucBlock, uint8_t* pucPixels);
    void DecodeExplicitAlpha(const uint8_t* pucBlock, uint8_t* pucPixels) const;
    static void DecodeInterpolatedAlpha(const uint8_t* pucBlock, uint8_t* pucPixels);

private:
    void DecodeLevel(const uint8_t* pucSource, uint32_t uiSourceSize, uint8_t* pucTarget,
                     uint32_t uiWidth, uint32_t uiHeight, uint32_t uiKind);

    // For each byte value: the low and high nibble scaled to 0..255.
    uint8_t m_aaucNibbles[256][2];
    const uint8_t* m_pucRead = nullptr;
    uint32_t m_uiPitch = 0;
};
