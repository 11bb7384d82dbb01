/*
 * Keeps an image's mipmap levels back to back in one byte buffer and finds each level through
 * parallel tables of widths, heights and offsets. The tables are built either by ComputeLayout
 * from a size and format, or by LoadBinary from a stream. The offset table has one entry more than
 * there are levels, and that last entry is the total size, so a level's size is the difference of
 * two neighbours. The accessors check the level against m_uiLevels before they index a table, so
 * that count must stay in step with the vectors. When streaming, LoadBinary reads the palette's
 * link ID and LinkObject later turns it into a pointer.
 */
#include "engine/main/NiPixelData.h"

#include "engine/main/CloningProcess.h"
#include "engine/main/NiPalette.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

#include <algorithm>
#include <cstring>

NiImplementRTTI(NiPixelData, NiObject);
NiImplementCreateObject(NiPixelData)

    NiPixelData::NiPixelData()
{
    // Even with no levels the table holds its closing entry, so GetTotalSizeInBytes finds a total
    // of 0.
    m_kOffsets.assign(1, 0);
}

NiPixelData::NiPixelData(uint32_t uiWidth, uint32_t uiHeight, const PixelFormatDesc& kFormat,
                         uint32_t uiLevels)
    : m_kFormat(kFormat)
{
    // An empty image yields 0 here as well and ends up with no levels and no pixels.
    if (uiLevels == 0)
        uiLevels = ComputeMipmapLevels(uiWidth, uiHeight);
    ComputeLayout(uiWidth, uiHeight, std::min(uiLevels, MAX_LEVELS));
}

// Pixels and tables are copied, and the palette is duplicated rather than shared, so changing the
// copy's palette leaves the source alone. The revision is not taken over: the copy starts again at
// 1.
NiPixelData::NiPixelData(const NiPixelData& kOther)
    : NiObject(), m_kFormat(kOther.m_kFormat), m_kPixels(kOther.m_kPixels),
      m_kWidths(kOther.m_kWidths), m_kHeights(kOther.m_kHeights), m_kOffsets(kOther.m_kOffsets),
      m_uiLevels(kOther.m_uiLevels), m_uiBytesPerPixel(kOther.m_uiBytesPerPixel)
{
    if (kOther.m_spPalette)
        m_spPalette = new NiPalette(*kOther.m_spPalette);
}

NiPixelData::~NiPixelData() = default;

uint32_t NiPixelData::ComputeMipmapLevels(uint32_t uiWidth, uint32_t uiHeight)
{
    if (uiWidth == 0 || uiHeight == 0)
        return 0;
    // A power of two has a single bit set, so clearing the lowest bit leaves 0: 8 & 7 is 0, but 6
    // & 5 is 4.
    auto kPow2 = [](uint32_t ui) { return (ui & (ui - 1)) == 0; };
    if (!kPow2(uiWidth) || !kPow2(uiHeight))
        return 1;
    uint32_t uiLarger = std::max(uiWidth, uiHeight), uiLevels = 1;
    // Counts halvings of the larger side down to 1: 256 x 64 goes through 128, 64, 32, 16, 8, 4, 2
    // and 1, which gives 9 levels.
    while (uiLarger > 1)
    {
        uiLarger >>= 1;
        ++uiLevels;
    }
    return uiLevels;
}

// Rebuilds all tables and replaces the buffer with zeroed bytes, so earlier pixels are lost.
// m_kFormat must be set before the call, since the stride and the level sizes derive from it.
// Example: 8 x 4 in DXT1 with 4 levels takes 16, 8, 8 and 8 bytes, giving the offsets 0, 16, 24,
// 32 and 40.
void NiPixelData::ComputeLayout(uint32_t uiWidth, uint32_t uiHeight, uint32_t uiLevels)
{
    m_uiLevels = uiLevels;
    m_kWidths.assign(uiLevels, 0);
    m_kHeights.assign(uiLevels, 0);
    m_kOffsets.assign(uiLevels + 1, 0);
    const uint32_t uiKind = m_kFormat.GetKind();
    // The stride is 0 for compressed formats and for those under 8 bits per pixel. GetPixelOffset
    // relies on this to turn down formats whose pixels have no byte address of their own.
    m_uiBytesPerPixel = m_kFormat.IsCompressed() ? 0 : m_kFormat.GetBitsPerPixel() / 8;
    uint64_t uiTotal = 0;
    for (uint32_t i = 0; i < uiLevels; ++i)
    {
        // The shorter side reaches 0 before the longer one in a non-square chain, so it is held at
        // 1: 8 x 2 becomes 4 x 1, 2 x 1, 1 x 1.
        const uint32_t w = std::max<uint32_t>(1, uiWidth >> i);
        const uint32_t h = std::max<uint32_t>(1, uiHeight >> i);
        m_kWidths[i] = w;
        m_kHeights[i] = h;
        m_kOffsets[i] = static_cast<uint32_t>(uiTotal);
        uint64_t uiSize;
        if (m_kFormat.IsCompressed())
        {
            // Compressed data comes in blocks of 4 x 4 pixels, so both sides are rounded up to a
            // multiple of 4 first. A 5 x 3 level counts as 8 x 4 and needs 2 blocks, and a 1 x 1
            // level still takes a whole one.
            const uint64_t uiBlocks = (((w + 3ull) & ~3ull) * ((h + 3ull) & ~3ull)) / 16;
            uiSize = uiBlocks * (uiKind == PixelFormatDesc::DXT1 ? 8 : 16);
        }
        else if (m_uiBytesPerPixel == 0)
            uiSize = (static_cast<uint64_t>(w) * h) / 2;
        else
            uiSize = static_cast<uint64_t>(w) * h * m_uiBytesPerPixel;
        uiTotal += uiSize;
    }
    m_kOffsets[uiLevels] = static_cast<uint32_t>(uiTotal);
    m_kPixels.assign(static_cast<size_t>(uiTotal), 0);
}

uint32_t NiPixelData::GetWidth(uint32_t uiLevel) const
{
    return uiLevel < m_uiLevels ? m_kWidths[uiLevel] : 0;
}

uint32_t NiPixelData::GetHeight(uint32_t uiLevel) const
{
    return uiLevel < m_uiLevels ? m_kHeights[uiLevel] : 0;
}

uint32_t NiPixelData::GetOffset(uint32_t uiLevel) const
{
    // Unlike the other accessors this accepts the level count itself, which selects the closing
    // entry.
    return uiLevel <= m_uiLevels && uiLevel < m_kOffsets.size() ? m_kOffsets[uiLevel] : 0;
}

uint32_t NiPixelData::GetSizeInBytes(uint32_t uiLevel) const
{
    return uiLevel < m_uiLevels ? m_kOffsets[uiLevel + 1] - m_kOffsets[uiLevel] : 0;
}

uint8_t* NiPixelData::GetPixels(uint32_t uiLevel)
{
    return uiLevel < m_uiLevels ? m_kPixels.data() + m_kOffsets[uiLevel] : nullptr;
}

const uint8_t* NiPixelData::GetPixels(uint32_t uiLevel) const
{
    return uiLevel < m_uiLevels ? m_kPixels.data() + m_kOffsets[uiLevel] : nullptr;
}

// Rows are stored top to bottom of the index range without padding. With 4 bytes per pixel and an
// 8 x 8 base, level 1 is 4 x 4 and starts at 256, so its pixel (1, 2) lies at 256 + (1 + 2 * 4) *
// 4 = 292.
uint32_t NiPixelData::GetPixelOffset(uint32_t uiX, uint32_t uiY, uint32_t uiLevel) const
{
    if (m_kFormat.IsCompressed() || uiLevel >= m_uiLevels || uiX >= m_kWidths[uiLevel] ||
        uiY >= m_kHeights[uiLevel] || m_uiBytesPerPixel == 0)
        return 0xFFFFFFFFu;
    return m_kOffsets[uiLevel] + (uiX + uiY * m_kWidths[uiLevel]) * m_uiBytesPerPixel;
}

uint8_t* NiPixelData::GetPixelPointer(uint32_t uiX, uint32_t uiY, uint32_t uiLevel)
{
    const uint32_t uiOffset = GetPixelOffset(uiX, uiY, uiLevel);
    return uiOffset == 0xFFFFFFFFu ? nullptr : m_kPixels.data() + uiOffset;
}

NiPalette* NiPixelData::GetPalette() const
{
    return m_spPalette;
}

// Takes a counted reference to the new palette and drops the old one; null removes it. The
// revision is not raised here.
void NiPixelData::SetPalette(NiPalette* pkPalette)
{
    m_spPalette = pkPalette;
}

NiObject* NiPixelData::CreateClone(CloningProcess& kCloning)
{
    NiPixelData* pkClone = new NiPixelData(*this);
    NiObject::CopyMembers(pkClone, kCloning);
    return pkClone;
}

// Reads the format, the palette link, the level table and then the pixels, in the order SaveBinary
// writes them. The tables are read into local vectors and moved into the members only after every
// check has passed. On bad data the object is therefore left with no levels and no pixels, though
// the stride already holds the value read.
void NiPixelData::LoadBinary(NifStream& kStream)
{
    NiObject::LoadBinary(kStream);
    const uint32_t uiVersion = kStream.GetFileVersion();
    uint32_t uiKind = 0, auiMasks[4] = {0, 0, 0, 0}, uiBits = 0, uiDescriptor = 0,
             uiPositions = 0, uiLayout = 0;
    kStream.ReadValue(uiKind);
    kStream.ReadValues(auiMasks, 4);
    kStream.ReadValue(uiBits);
    kStream.ReadValue(uiDescriptor);
    kStream.ReadValue(uiPositions);
    if (uiVersion >= NifStream::MakeVersion(10, 0, 1, 11))
        kStream.ReadValue(uiLayout);
    // In this one version the layout has no word of its own but travels as a bit of the kind,
    // which must be cleared to leave the plain kind.
    if (uiVersion == NifStream::MakeVersion(10, 0, 1, 0) && (uiKind & 0x10000))
    {
        uiLayout = 1;
        uiKind &= ~0x10000u;
    }
    if (uiVersion < NifStream::MakeVersion(10, 1, 0, 103))
    {
        // 5-bit position fields spread into 8-bit ones.
        uint32_t uiSpread = 0;
        // Field c moves from bit 5 * c to bit 8 * c: 0xC4100 holds 0, 8, 16 and 24 and becomes
        // 0x18100800.
        for (uint32_t c = 0; c < 4; ++c)
            uiSpread |= ((uiPositions >> (5 * c)) & 0x1F) << (8 * c);
        uiPositions = uiSpread;
    }
    m_kFormat.SetRaw(uiKind, auiMasks, uiBits, uiDescriptor, uiPositions, uiLayout);

    kStream.ReadLinkID(); // palette

    m_kPixels.clear();
    m_kWidths.clear();
    m_kHeights.clear();
    m_kOffsets.assign(1, 0);
    m_uiLevels = 0;
    uint32_t uiLevels = 0;
    kStream.ReadValue(uiLevels);
    kStream.ReadValue(m_uiBytesPerPixel);
    // Checked first, so that the multiplication by 3 below works on a small number.
    if (uiLevels > MAX_LEVELS)
    {
        kStream.ReportBadData("pixel data with more than 15 levels");
        return;
    }
    // Each level has three 32-bit values and the total follows them, so 15 levels need 46 values.
    // Asking before the vectors are sized rejects a truncated table early.
    if (!kStream.GetInput() || !kStream.GetInput()->HasRemaining(uiLevels * 3 + 1, 4))
    {
        kStream.ReportBadData("pixel data levels beyond the block");
        return;
    }
    std::vector<uint32_t> kWidths(uiLevels), kHeights(uiLevels), kOffsets(uiLevels + 1);
    for (uint32_t i = 0; i < uiLevels; ++i)
    {
        kStream.ReadValue(kWidths[i]);
        kStream.ReadValue(kHeights[i]);
        kStream.ReadValue(kOffsets[i]);
    }
    kStream.ReadValue(kOffsets[uiLevels]);
    const uint32_t uiTotal = kOffsets[uiLevels];
    for (uint32_t i = 0; i < uiLevels; ++i)
    {
        // Each level lies inside the buffer, in order, and holds its pixels.
        if (kOffsets[i] > kOffsets[i + 1] || kOffsets[i + 1] > uiTotal)
        {
            kStream.ReportBadData("pixel data offset beyond the total");
            return;
        }
        const uint64_t uiNeed =
            static_cast<uint64_t>(kWidths[i]) * kHeights[i] * m_uiBytesPerPixel;
        if (uiNeed > kOffsets[i + 1] - kOffsets[i])
        {
            kStream.ReportBadData("pixel data level larger than its bytes");
            return;
        }
    }
    // The buffer is allocated only once the input is known to hold that many bytes.
    if (!kStream.GetInput()->HasRemaining(uiTotal, 1))
    {
        kStream.ReportBadData("pixel bytes beyond the block");
        return;
    }
    m_kPixels.assign(uiTotal, 0);
    if (uiTotal)
        kStream.ReadValues(m_kPixels.data(), uiTotal);
    m_kWidths = std::move(kWidths);
    m_kHeights = std::move(kHeights);
    m_kOffsets = std::move(kOffsets);
    m_uiLevels = uiLevels;
}

// Resolves the link ID read in LoadBinary. The base class goes first, as it does there, so that
// links are taken in the order they were read.
void NiPixelData::LinkObject(NifStream& kStream)
{
    NiObject::LinkObject(kStream);
    m_spPalette = static_cast<NiPalette*>(kStream.ResolveNextLink(&NiPalette::ms_RTTI));
}

bool NiPixelData::RegisterStreamables(NifStream& kStream)
{
    if (!NiObject::RegisterStreamables(kStream))
        return false;
    // Reached only when the base class returned true for this object; the palette's own result
    // does not affect the return value.
    if (m_spPalette)
        m_spPalette->RegisterStreamables(kStream);
    return true;
}

// Writes the newest form regardless of the version an image was loaded from: position fields 8
// bits apart and the layout as a separate word.
void NiPixelData::SaveBinary(NifStream& kStream)
{
    NiObject::SaveBinary(kStream);
    kStream.WriteValue(m_kFormat.GetKind());
    for (uint32_t c = 0; c < 4; ++c)
        kStream.WriteValue(m_kFormat.GetMask(c));
    kStream.WriteValue(m_kFormat.GetBitsPerPixel());
    kStream.WriteValue(m_kFormat.GetDescriptorWord());
    kStream.WriteValue(m_kFormat.GetPositionWord());
    kStream.WriteValue(m_kFormat.GetLayoutValue());
    kStream.SaveLinkID(m_spPalette);
    kStream.WriteValue(m_uiLevels);
    kStream.WriteValue(m_uiBytesPerPixel);
    for (uint32_t i = 0; i < m_uiLevels; ++i)
    {
        kStream.WriteValue(m_kWidths[i]);
        kStream.WriteValue(m_kHeights[i]);
        kStream.WriteValue(m_kOffsets[i]);
    }
    // The closing offset, which LoadBinary reads as the last table entry and uses as the number of
    // pixel bytes.
    kStream.WriteValue(GetTotalSizeInBytes());
    if (!m_kPixels.empty())
        kStream.WriteValues(m_kPixels.data(), static_cast<uint32_t>(m_kPixels.size()));
}

bool NiPixelData::IsEqual(NiObject* pkObject)
{
    if (!NiObject::IsEqual(pkObject))
        return false;
    // The cast is unchecked, so the object has to be a NiPixelData by this point.
    NiPixelData* pkOther = static_cast<NiPixelData*>(pkObject);
    if (m_kFormat != pkOther->m_kFormat)
        return false;
    if (m_spPalette && (!pkOther->m_spPalette || !m_spPalette->IsEqual(pkOther->m_spPalette)))
        return false;
    // The revision is left out: two images with the same content match however often either was
    // changed.
    return m_uiLevels == pkOther->m_uiLevels && m_uiBytesPerPixel == pkOther->m_uiBytesPerPixel &&
           m_kWidths == pkOther->m_kWidths && m_kHeights == pkOther->m_kHeights &&
           m_kOffsets == pkOther->m_kOffsets && m_kPixels == pkOther->m_kPixels;
}

void NiPixelData::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiObject::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiPixelData::ms_RTTI.GetName()));
}
