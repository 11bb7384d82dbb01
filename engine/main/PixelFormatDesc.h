#pragma once
// A pixel layout, compact enough that two formats compare by two packed words: the descriptor
// word (kind, size code, channel bit counts) and the channel-position word. The engine keeps
// standard descriptors that readers and the renderer share.
#include <cstdint>

class PixelFormatDesc
{
public:
    enum Kind : uint32_t
    {
        RGB = 0,
        RGBA = 1,
        PAL = 2,
        PALALPHA = 3,
        DXT1 = 4,
        DXT3 = 5,
        DXT5 = 6,
        RGB24NOALPHA = 7,
        BUMP = 8,
        BUMPLUMA = 9,
        RENDERERSPECIFIC = 10,
        KIND_COUNT = 11
    };

    // The 8-bit palettised descriptor.
    PixelFormatDesc();
    // Bump map: U, V and luminance masks.
    PixelFormatDesc(uint32_t uiUMask, uint32_t uiVMask, uint32_t uiLumaMask, uint32_t uiBits);
    // Palettised: 4 bits stays 4, anything else becomes 8.
    PixelFormatDesc(bool bAlpha, uint32_t uiBits);

    void InitStandard(uint32_t uiKind, uint32_t uiBits);
    void InitFromLayout(uint32_t uiMask0, uint32_t uiMask1, uint32_t uiMask2, uint32_t uiMask3,
                        uint32_t uiBits);
    // A new description set up by InitFromLayout.
    static PixelFormatDesc FromLayout(uint32_t uiMask0, uint32_t uiMask1, uint32_t uiMask2,
                                      uint32_t uiMask3, uint32_t uiBits);

    uint32_t GetKind() const { return m_uiKind; }
    uint32_t GetLayoutValue() const { return m_uiLayout; }
    void SetLayoutValue(uint32_t uiValue) { m_uiLayout = uiValue; }
    uint32_t GetMask(uint32_t uiChannel) const { return uiChannel < 4 ? m_auiMasks[uiChannel] : 0; }
    uint32_t GetBitsPerPixel() const { return m_uiBits; }
    uint32_t GetDescriptorWord() const { return m_uiDescriptor; }
    uint32_t GetPositionWord() const { return m_uiPositions; }
    bool IsCompressed() const { return m_uiKind >= DXT1 && m_uiKind <= DXT5; }

    bool operator==(const PixelFormatDesc& kOther) const
    {
        return m_uiDescriptor == kOther.m_uiDescriptor && m_uiPositions == kOther.m_uiPositions;
    }
    bool operator!=(const PixelFormatDesc& kOther) const { return !(*this == kOther); }

    // 5 for 4 bits, 1 for 8, 2 for 16, 3 for 24, 4 for 32, 6 for 64, 7 for 128, else 0.
    static uint32_t SizeCode(uint32_t uiBits);

    // The standard descriptors.
    static const PixelFormatDesc& RGB24();
    static const PixelFormatDesc& RGBA32();
    static const PixelFormatDesc& PAL8();
    static const PixelFormatDesc& PALA8();
    static const PixelFormatDesc& DXT1Format();
    static const PixelFormatDesc& DXT3Format();
    static const PixelFormatDesc& DXT5Format();
    static const PixelFormatDesc& BUMP16();
    static const PixelFormatDesc& BUMPLUMA32();
    static const PixelFormatDesc& RGBA16RedLow();
    static const PixelFormatDesc& RGBA16BlueLow();

    // Raw fields, for streaming.
    void SetRaw(uint32_t uiKind, const uint32_t auiMasks[4], uint32_t uiBits, uint32_t uiDescriptor,
                uint32_t uiPositions, uint32_t uiLayout);

private:
    void AddChannel(uint32_t uiChannel, uint32_t uiMask);

    uint32_t m_uiKind = PAL;
    uint32_t m_uiLayout = 0;
    uint32_t m_auiMasks[4] = {0, 0, 0, 0};
    uint32_t m_uiBits = 8;
    uint32_t m_uiDescriptor = PAL | (1u << 5);
    uint32_t m_uiPositions = 0;
};
