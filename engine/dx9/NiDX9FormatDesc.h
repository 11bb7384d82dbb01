#pragma once
// A renderer pixel format: the engine's description of the pixels (kind, channel masks, bits
// per pixel), the index of the format in the renderer's texture format tables (0 to 13) and
// the device format it stands for.
//
// TODO: this class keeps its own copy of the facts of the engine's PixelFormatDesc that the
// renderer reads (NiDX9TextureFormatChoice::ToPixelFormat converts between the two) instead of
// holding one.
#include "platform/d3d9/D3D9Types.h"

#include <cstdint>

class NiDX9FormatDesc
{
public:
    // Pixel-format kinds.
    enum Kind : uint32_t
    {
        KIND_RGB = 0,
        KIND_RGBA = 1,
        KIND_PAL = 2,
        KIND_PALALPHA = 3,
        KIND_DXT1 = 4,
        KIND_DXT3 = 5,
        KIND_DXT5 = 6,
        KIND_RGB24NONINTERLEAVED = 7,
        KIND_BUMP = 8,
        KIND_BUMPLUMA = 9,
        KIND_RENDERERSPECIFIC = 10,
    };

    // The engine's default description (palettised, 8 bits), index 0, format 0.
    NiDX9FormatDesc() = default;
    NiDX9FormatDesc(Kind eKind, uint32_t uiBitsPerPixel, uint32_t uiRed, uint32_t uiGreen,
                    uint32_t uiBlue, uint32_t uiAlpha, uint32_t uiFormatIndex,
                    platform::D3DFORMAT eD3DFormat);

    // Describes a device format (kind, masks, bits) and keeps it; the table index becomes 0.
    void SetFromD3DFormat(platform::D3DFORMAT eFormat);

    Kind GetKind() const { return m_eKind; }
    uint32_t GetBitsPerPixel() const { return m_uiBitsPerPixel; }
    uint32_t GetRedMask() const { return m_uiRedMask; }
    uint32_t GetGreenMask() const { return m_uiGreenMask; }
    uint32_t GetBlueMask() const { return m_uiBlueMask; }
    uint32_t GetAlphaMask() const { return m_uiAlphaMask; }
    uint32_t GetFormatIndex() const { return m_uiFormatIndex; }
    platform::D3DFORMAT GetD3DFormat() const { return m_eD3DFormat; }

private:
    Kind m_eKind = KIND_PAL;
    uint32_t m_uiBitsPerPixel = 8;
    uint32_t m_uiRedMask = 0;
    uint32_t m_uiGreenMask = 0;
    uint32_t m_uiBlueMask = 0;
    uint32_t m_uiAlphaMask = 0;
    uint32_t m_uiFormatIndex = 0;
    platform::D3DFORMAT m_eD3DFormat = platform::D3DFMT_UNKNOWN;
};
