/*
 * Translates a Direct3D 9 format into the engine's terms: a kind, four channel masks and a bit
 * count. SetFromD3DFormat picks one of two local helpers per format, one for plain colour layouts
 * and one for bump, palettised, compressed and renderer-specific formats. Both helpers write the
 * kind, the masks and the bits, so nothing of an earlier description survives a second call.
 */
#include "engine/dx9/NiDX9FormatDesc.h"

using namespace platform;

NiDX9FormatDesc::NiDX9FormatDesc(Kind eKind, uint32_t uiBitsPerPixel, uint32_t uiRed,
                                 uint32_t uiGreen, uint32_t uiBlue, uint32_t uiAlpha,
                                 uint32_t uiFormatIndex, D3DFORMAT eD3DFormat)
    : m_eKind(eKind), m_uiBitsPerPixel(uiBitsPerPixel), m_uiRedMask(uiRed), m_uiGreenMask(uiGreen),
      m_uiBlueMask(uiBlue), m_uiAlphaMask(uiAlpha), m_uiFormatIndex(uiFormatIndex),
      m_eD3DFormat(eD3DFormat)
{
}

void NiDX9FormatDesc::SetFromD3DFormat(D3DFORMAT eFormat)
{
    struct Layout
    {
        uint32_t r, g, b, a, bits;
    };
    auto layout = [this](const Layout& k)
    {
        // The alpha mask alone decides the kind: A8R8G8B8 becomes RGBA, while X8R8G8B8 becomes RGB
        // although it also takes 32 bits.
        m_eKind = k.a ? KIND_RGBA : KIND_RGB;
        m_uiRedMask = k.r;
        m_uiGreenMask = k.g;
        m_uiBlueMask = k.b;
        m_uiAlphaMask = k.a;
        m_uiBitsPerPixel = k.bits;
    };
    // Masks left out of the call become 0, and the alpha mask is 0 for all of these kinds.
    auto special =
        [this](Kind eKind, uint32_t uiBits, uint32_t r = 0, uint32_t g = 0, uint32_t b = 0)
    {
        m_eKind = eKind;
        m_uiRedMask = r;
        m_uiGreenMask = g;
        m_uiBlueMask = b;
        m_uiAlphaMask = 0;
        m_uiBitsPerPixel = uiBits;
    };

    switch (eFormat)
    {
    case D3DFMT_R8G8B8:
        layout({0x00FF0000, 0x0000FF00, 0x000000FF, 0, 24});
        break;
    case D3DFMT_A8R8G8B8:
        layout({0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000, 32});
        break;
    case D3DFMT_X8R8G8B8:
        layout({0x00FF0000, 0x0000FF00, 0x000000FF, 0, 32});
        break;
    case D3DFMT_R5G6B5:
        layout({0xF800, 0x07E0, 0x001F, 0, 16});
        break;
    case D3DFMT_X1R5G5B5:
        layout({0x7C00, 0x03E0, 0x001F, 0, 16});
        break;
    case D3DFMT_A1R5G5B5:
        layout({0x7C00, 0x03E0, 0x001F, 0x8000, 16});
        break;
    case D3DFMT_A4R4G4B4:
        layout({0x0F00, 0x00F0, 0x000F, 0xF000, 16});
        break;
    case D3DFMT_R3G3B2:
        layout({0xE0, 0x1C, 0x03, 0, 8});
        break;
    // Alpha without colour still counts as RGBA, because its alpha mask is not 0.
    case D3DFMT_A8:
        layout({0, 0, 0, 0xFF, 8});
        break;
    case D3DFMT_A8R3G3B2:
        layout({0xE0, 0x1C, 0x03, 0xFF00, 16});
        break;
    case D3DFMT_X4R4G4B4:
        layout({0x0F00, 0x00F0, 0x000F, 0, 16});
        break;
    case D3DFMT_A2B10G10R10:
        layout({0x000003FF, 0x000FFC00, 0x3FF00000, 0xC0000000, 32});
        break;
    case D3DFMT_A8B8G8R8:
        layout({0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000, 32});
        break;
    case D3DFMT_X8B8G8R8:
        layout({0x000000FF, 0x0000FF00, 0x00FF0000, 0, 32});
        break;
    case D3DFMT_G16R16:
        layout({0xFFFF0000, 0x0000FFFF, 0, 0, 32});
        break;
    case D3DFMT_A2R10G10B10:
        layout({0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000, 32});
        break;
    // Luminance formats have no kind of their own: the luminance bits go into the blue mask, so L8
    // reads as RGB and A8L8 as RGBA.
    case D3DFMT_L8:
        layout({0, 0, 0xFF, 0, 8});
        break;
    case D3DFMT_A8L8:
        layout({0, 0, 0xFF, 0xFF00, 16});
        break;
    case D3DFMT_A4L4:
        layout({0, 0, 0x0F, 0xF0, 8});
        break;
    case D3DFMT_L16:
        layout({0, 0, 0xFFFF, 0, 16});
        break;
    // For bump formats the red mask holds U, the green mask V and the blue mask luminance, if
    // there is one. L6V5U5 fills 5 + 5 + 6 = 16 bits.
    case D3DFMT_V8U8:
        special(KIND_BUMP, 16, 0xFF, 0xFF00);
        break;
    case D3DFMT_L6V5U5:
        special(KIND_BUMPLUMA, 16, 0x1F, 0x3E0, 0xFC00);
        break;
    case D3DFMT_X8L8V8U8:
        special(KIND_BUMPLUMA, 32, 0xFF, 0xFF00, 0xFF0000);
        break;
    case D3DFMT_P8:
        special(KIND_PAL, 8);
        break;
    // Compressed blocks have no channel masks, and their bit count is left at 0, so code that
    // computes sizes has to go by the kind.
    case D3DFMT_DXT1:
        special(KIND_DXT1, 0);
        break;
    case D3DFMT_DXT3:
        special(KIND_DXT3, 0);
        break;
    case D3DFMT_DXT5:
        special(KIND_DXT5, 0);
        break;
    case D3DFMT_A16B16G16R16:
    case D3DFMT_Q16W16V16U16:
    case D3DFMT_A16B16G16R16F:
    case D3DFMT_G32R32F:
        special(KIND_RENDERERSPECIFIC, 64);
        break;
    // A8P8 lands here and not under KIND_PALALPHA; only the 16 bits and the device format describe
    // it.
    case D3DFMT_A8P8:
    case D3DFMT_D15S1:
    case D3DFMT_D16:
    case D3DFMT_R16F:
    case D3DFMT_CxV8U8:
        special(KIND_RENDERERSPECIFIC, 16);
        break;
    case D3DFMT_Q8W8V8U8:
    case D3DFMT_V16U16:
    case D3DFMT_A2W10V10U10:
    case D3DFMT_D16_LOCKABLE:
    case D3DFMT_D32:
    case D3DFMT_D24S8:
    case D3DFMT_D24X8:
    case D3DFMT_D24X4S4:
    case D3DFMT_D32F_LOCKABLE:
    case D3DFMT_D24FS8:
    case D3DFMT_G16R16F:
    case D3DFMT_R32F:
        special(KIND_RENDERERSPECIFIC, 32);
        break;
    case D3DFMT_A32B32G32R32F:
        special(KIND_RENDERERSPECIFIC, 128);
        break;
    // Formats without a case, such as DXT2, DXT4 or D3DFMT_UNKNOWN, keep only their device format;
    // a bit count of 0 means it is not known here.
    default:
        special(KIND_RENDERERSPECIFIC, 0);
        break;
    }
    m_eD3DFormat = eFormat;
    // An index given to the constructor is lost here.
    m_uiFormatIndex = 0;
}
