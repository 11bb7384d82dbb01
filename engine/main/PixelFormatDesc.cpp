/*
 * Builds pixel layouts and packs each into the two words that equality compares. The descriptor
 * holds the kind in bits 0 to 4, the size code in bits 5 to 7 and four 6-bit channel widths from
 * bit 8; the position word holds one byte per channel. The bump constructor and InitFromLayout
 * write the kind and size code first, then AddChannel ORs in what it derives from the masks. The
 * standard formats are function-local statics, built on first use and shared by const reference;
 * InitStandard copies several of them.
 */
#include "engine/main/PixelFormatDesc.h"

namespace
{
// The DXT accessors call this while their own static is being initialised, so InitStandard must
// fill in those kinds itself; copying from DXT1Format() there would re-enter that initialisation.
PixelFormatDesc Compressed(uint32_t uiKind)
{
    PixelFormatDesc kDesc;
    kDesc.InitStandard(uiKind, 0);
    return kDesc;
}
} // namespace

PixelFormatDesc::PixelFormatDesc() = default;

PixelFormatDesc::PixelFormatDesc(uint32_t uiUMask, uint32_t uiVMask, uint32_t uiLumaMask,
                                 uint32_t uiBits)
{
    m_auiMasks[0] = uiUMask;
    m_auiMasks[1] = uiVMask;
    m_auiMasks[2] = 0;
    m_auiMasks[3] = uiLumaMask;
    m_uiBits = uiBits;
    // Luminance sits in channel 3 and channel 2 stays empty, so a zero luminance mask alone turns
    // the format into plain BUMP.
    m_uiKind = uiLumaMask ? BUMPLUMA : BUMP;
    // Depths other than these four, 8 included, are recorded with size code 0 in a bump
    // descriptor.
    const uint32_t uiCode =
        (uiBits == 4 || uiBits == 16 || uiBits == 24 || uiBits == 32) ? SizeCode(uiBits) : 0;
    m_uiDescriptor = m_uiKind | (uiCode << 5);
    m_uiPositions = 0;
    AddChannel(0, uiUMask);
    AddChannel(1, uiVMask);
    AddChannel(3, uiLumaMask);
}

PixelFormatDesc::PixelFormatDesc(bool bAlpha, uint32_t uiBits)
{
    m_uiBits = uiBits == 4 ? 4 : 8;
    m_uiKind = bAlpha ? PALALPHA : PAL;
    // Masks and positions keep their zero defaults. PAL at 8 bits gives 2 | 1 << 5 = 0x22, the
    // same word as a default-constructed description.
    m_uiDescriptor = m_uiKind | (SizeCode(m_uiBits) << 5);
}

uint32_t PixelFormatDesc::SizeCode(uint32_t uiBits)
{
    switch (uiBits)
    {
    case 4: return 5;
    case 8: return 1;
    case 16: return 2;
    case 24: return 3;
    case 32: return 4;
    case 64: return 6;
    case 128: return 7;
    default: return 0;
    }
}

// Takes the run of set bits that starts at the lowest one: 0x3E0 gives position 5 and width 5, and
// bits above a gap are ignored. Both words are only ORed into, so callers must reset them first.
void PixelFormatDesc::AddChannel(uint32_t uiChannel, uint32_t uiMask)
{
    // Without this exit the search for the lowest set bit would never find one.
    if (!uiMask)
        return;
    uint32_t uiPosition = 0;
    while (!(uiMask & (1u << uiPosition)))
        ++uiPosition;
    uint32_t uiCount = 0;
    // The bound ends the run for masks that reach bit 31, such as 0xFF000000, before a shift by
    // 32.
    while (uiPosition + uiCount < 32 && (uiMask & (1u << (uiPosition + uiCount))))
        ++uiCount;
    m_uiDescriptor |= (uiCount & 0x3F) << (8 + 6 * uiChannel);
    m_uiPositions |= (uiPosition & 0xFF) << (8 * uiChannel);
}

PixelFormatDesc PixelFormatDesc::FromLayout(uint32_t uiMask0, uint32_t uiMask1, uint32_t uiMask2,
                                            uint32_t uiMask3, uint32_t uiBits)
{
    PixelFormatDesc kDesc;
    kDesc.InitFromLayout(uiMask0, uiMask1, uiMask2, uiMask3, uiBits);
    return kDesc;
}

void PixelFormatDesc::InitFromLayout(uint32_t uiMask0, uint32_t uiMask1, uint32_t uiMask2,
                                     uint32_t uiMask3, uint32_t uiBits)
{
    m_auiMasks[0] = uiMask0;
    m_auiMasks[1] = uiMask1;
    m_auiMasks[2] = uiMask2;
    m_auiMasks[3] = uiMask3;
    m_uiBits = uiBits;
    m_uiLayout = 0;
    m_uiKind = uiMask3 ? RGBA : RGB;
    m_uiDescriptor = m_uiKind | (SizeCode(uiBits) << 5);
    m_uiPositions = 0;
    for (uint32_t c = 0; c < 4; ++c)
        AddChannel(c, m_auiMasks[c]);
}

// The first six kinds replace the whole object, layout value included. uiBits counts only for
// RENDERERSPECIFIC, and an unknown kind leaves the object unchanged.
void PixelFormatDesc::InitStandard(uint32_t uiKind, uint32_t uiBits)
{
    switch (uiKind)
    {
    case RGB: *this = RGB24(); break;
    case RGBA: *this = RGBA32(); break;
    case PAL: *this = PAL8(); break;
    case PALALPHA: *this = PALA8(); break;
    case BUMP: *this = BUMP16(); break;
    case BUMPLUMA: *this = BUMPLUMA32(); break;
    case DXT1:
    case DXT3:
    case DXT5:
    case RGB24NOALPHA:
    case RENDERERSPECIFIC:
        m_uiKind = uiKind;
        m_uiLayout = 0;
        for (uint32_t& ui : m_auiMasks)
            ui = 0;
        m_uiPositions = 0;
        if (uiKind == RGB24NOALPHA)
            m_uiBits = 24;
        else if (uiKind == RENDERERSPECIFIC)
            m_uiBits = uiBits;
        else
            m_uiBits = 0;
        // IsCompressed reads the kind stored above. DXT1 becomes just 4, while RGB24NOALPHA
        // becomes 7 | 3 << 5 = 0x67.
        m_uiDescriptor = uiKind | (IsCompressed() ? 0 : SizeCode(m_uiBits) << 5);
        break;
    default: break;
    }
}

// Stores the words as given without deriving them from the masks, so the caller must keep them
// consistent: equality looks at the words alone.
void PixelFormatDesc::SetRaw(uint32_t uiKind, const uint32_t auiMasks[4], uint32_t uiBits,
                             uint32_t uiDescriptor, uint32_t uiPositions, uint32_t uiLayout)
{
    m_uiKind = uiKind;
    for (int i = 0; i < 4; ++i)
        m_auiMasks[i] = auiMasks[i];
    m_uiBits = uiBits;
    m_uiDescriptor = uiDescriptor;
    m_uiPositions = uiPositions;
    m_uiLayout = uiLayout;
}

const PixelFormatDesc& PixelFormatDesc::RGB24()
{
    static const PixelFormatDesc s_k = FromLayout(0xFF, 0xFF00, 0xFF0000, 0, 24);
    return s_k;
}
const PixelFormatDesc& PixelFormatDesc::RGBA32()
{
    static const PixelFormatDesc s_k = FromLayout(0xFF, 0xFF00, 0xFF0000, 0xFF000000u, 32);
    return s_k;
}
const PixelFormatDesc& PixelFormatDesc::PAL8()
{
    static const PixelFormatDesc s_k(false, 8);
    return s_k;
}
const PixelFormatDesc& PixelFormatDesc::PALA8()
{
    static const PixelFormatDesc s_k(true, 8);
    return s_k;
}
const PixelFormatDesc& PixelFormatDesc::DXT1Format()
{
    static const PixelFormatDesc s_k = Compressed(DXT1);
    return s_k;
}
const PixelFormatDesc& PixelFormatDesc::DXT3Format()
{
    static const PixelFormatDesc s_k = Compressed(DXT3);
    return s_k;
}
const PixelFormatDesc& PixelFormatDesc::DXT5Format()
{
    static const PixelFormatDesc s_k = Compressed(DXT5);
    return s_k;
}
const PixelFormatDesc& PixelFormatDesc::BUMP16()
{
    static const PixelFormatDesc s_k(0xFF, 0xFF00, 0, 16);
    return s_k;
}
const PixelFormatDesc& PixelFormatDesc::BUMPLUMA32()
{
    static const PixelFormatDesc s_k(0xFF, 0xFF00, 0xFF0000, 32);
    return s_k;
}
// Has the same descriptor word as RGBA16BlueLow, since the channel widths are 5, 5, 5 and 1 in
// both; only the position words, 0x0F0A0500 here and 0x0F00050A there, tell them apart.
const PixelFormatDesc& PixelFormatDesc::RGBA16RedLow()
{
    static const PixelFormatDesc s_k = FromLayout(0x1F, 0x3E0, 0x7C00, 0x8000, 16);
    return s_k;
}
const PixelFormatDesc& PixelFormatDesc::RGBA16BlueLow()
{
    static const PixelFormatDesc s_k = FromLayout(0x7C00, 0x3E0, 0x1F, 0x8000, 16);
    return s_k;
}
