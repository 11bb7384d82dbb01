/*
 * Probes a Direct3D 9 object once and keeps the answers, so that later queries are plain lookups.
 * Construction runs top down: the system makes one description per adapter, the adapter collects
 * its display modes and then makes a HAL and a REF device description, and each device describes
 * the display formats it can use by testing back-buffer, depth/stencil and multisample
 * combinations. Every level loops over the shared list of accepted display formats, so that list
 * must be filled before a NiDX9SystemInfo is made; later changes do not reach existing
 * descriptions. The Direct3D object is used only during construction and is not kept. Failed
 * probes leave entries out or zeroed, and queries then answer null, 0, false or D3DFMT_UNKNOWN.
 */
#include "engine/dx9/NiDX9SystemInfo.h"

#include "engine/dx9/FrameBufferFormat.h"
#include "platform/d3d9/D3D9.h"
#include "platform/d3d9/D3D9Info.h"

#include <algorithm>
#include <cstdlib>

using namespace platform;

// The position in this table is the slot number that indexes NiDX9DepthStencilInfo's entries, and
// it also decides ties in FindClosestDepthStencilFormat, so reordering changes which format is
// chosen. D3DFMT_D32F_LOCKABLE and D3DFMT_D24FS8 count as 0 depth and 0 stencil bits, so the
// closest-format search does not treat them as 32 or 24 bit formats.
const NiDX9DepthStencilSlot kNiDX9DepthStencilSlots[kNiDX9DepthStencilSlotCount] = {
    {D3DFMT_D16_LOCKABLE, 16, 0}, {D3DFMT_D32, 32, 0},   {D3DFMT_D15S1, 15, 1},
    {D3DFMT_D24S8, 24, 8},        {D3DFMT_D24X8, 24, 0}, {D3DFMT_D24X4S4, 24, 4},
    {D3DFMT_D32F_LOCKABLE, 0, 0}, {D3DFMT_D24FS8, 0, 0}, {D3DFMT_D16, 16, 0},
};

int32_t NiDX9DepthStencilSlotOf(D3DFORMAT eFormat)
{
    for (uint32_t i = 0; i < kNiDX9DepthStencilSlotCount; ++i)
        if (kNiDX9DepthStencilSlots[i].eFormat == eFormat)
            return int32_t(i);
    // -1 has to be tested before the result is cast to an unsigned slot, as FindEntry does.
    return -1;
}

// ---------------------------------------------------------------------------------------------
// Format bits

namespace
{
// One more than the highest format value set below, 117.
constexpr uint32_t kFormatBitTableSize = 118;

// Bits per pixel indexed by the numeric D3DFORMAT value, filled while compiling. A range reaching
// past the array would then be a compile error, not a stray write.
struct FormatBitTable
{
    // The zero initialiser gives every value not set below the answer 0, and a constexpr
    // constructor needs the array initialised before C++20.
    uint8_t aucBits[kFormatBitTableSize] = {};

    constexpr FormatBitTable()
    {
        // Both ends are inclusive: set(23, 26, 16) writes the four entries 23, 24, 25 and 26.
        auto set = [this](uint32_t uiFirst, uint32_t uiLast, uint8_t ucBits)
        {
            for (uint32_t i = uiFirst; i <= uiLast; ++i)
                aucBits[i] = ucBits;
        };
        set(20, 20, 24);
        set(21, 22, 32);
        set(23, 26, 16);
        set(27, 28, 8);
        set(29, 30, 16);
        set(31, 35, 32);
        set(36, 36, 64);
        set(40, 40, 16);
        set(41, 41, 8);
        set(50, 50, 8);
        set(51, 51, 16);
        set(52, 52, 8);
        set(60, 61, 16);
        set(62, 64, 32);
        set(67, 67, 32);
        set(70, 70, 16);
        set(71, 71, 32);
        set(73, 73, 16);
        set(75, 75, 32);
        set(77, 77, 32);
        set(79, 79, 32);
        set(80, 81, 16);
        set(82, 83, 32);
        set(101, 101, 16);
        set(102, 102, 32);
        set(110, 110, 64);
        set(111, 111, 16);
        set(112, 112, 32);
        set(113, 113, 64);
        set(114, 114, 32);
        set(115, 115, 64);
        set(116, 116, 128);
        set(117, 117, 16);
    }
};

constexpr FormatBitTable kFormatBits;

bool IsFourCC(D3DFORMAT eFormat)
{
    switch (eFormat)
    {
    case D3DFMT_UYVY:
    case D3DFMT_R8G8_B8G8:
    case D3DFMT_YUY2:
    case D3DFMT_G8R8_G8B8:
    case D3DFMT_DXT1:
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
    case D3DFMT_DXT4:
    case D3DFMT_DXT5:
    case D3DFMT_MULTI2_ARGB8:
        return true;
    default:
        return false;
    }
}
} // namespace

// Four-character-code formats have values far above the table, so the bounds test also gives 0 for
// them instead of reading past the array.
uint32_t NiDX9FormatBitCount(D3DFORMAT eFormat)
{
    return eFormat < kFormatBitTableSize ? kFormatBits.aucBits[eFormat] : 0;
}

int32_t NiDX9FormatBitsPerPixel(D3DFORMAT eFormat)
{
    // Tested before the name lookup, so these formats give 0 whether or not D3DFormatName knows
    // them.
    if (eFormat == D3DFMT_UNKNOWN || eFormat == D3DFMT_VERTEXDATA || IsFourCC(eFormat))
        return 0;
    if (eFormat == D3DFMT_CxV8U8)
        return 16;
    // A value without a name gives -1, which keeps it apart from a defined format whose table
    // entry is 0.
    if (!D3DFormatName(eFormat))
        return -1;
    return int32_t(NiDX9FormatBitCount(eFormat));
}

// ---------------------------------------------------------------------------------------------
// Display-format description

NiDX9DisplayFormatInfo::NiDX9DisplayFormatInfo(IDirect3D9* pkD3D, uint32_t uiAdapter,
                                               D3DDEVTYPE eDevType, D3DFORMAT eDisplayFormat,
                                               bool bFullscreen, bool bWindowed)
    : m_eFormat(eDisplayFormat), m_bWindowed(bWindowed), m_bFullscreen(bFullscreen)
{
    // Number 0 is left out; FindDisplayFormat uses it as the answer for no format.
    for (uint32_t uiNumber = 1; uiNumber < kEngineFrameBufferFormatCount; ++uiNumber)
    {
        const D3DFORMAT eBackBuffer = EngineFrameBufferFormatToD3D(uiNumber);
        if (FAILED(pkD3D->CheckDeviceFormat(uiAdapter, eDevType, eDisplayFormat,
                                            D3DUSAGE_RENDERTARGET, D3DRTYPE_SURFACE, eBackBuffer)))
            continue;

        // Filled for each back-buffer format that can be a render target, but stored only if at
        // least one depth/stencil format turns out to work with it.
        auto spRecord = std::make_unique<NiDX9DepthStencilInfo>();
        bool bAnyDepth = false;
        for (uint32_t uiSlot = 0; uiSlot < kNiDX9DepthStencilSlotCount; ++uiSlot)
        {
            const D3DFORMAT eDepth = kNiDX9DepthStencilSlots[uiSlot].eFormat;
            // Two conditions: the depth/stencil format must exist under this display format, and
            // it must also work together with this back-buffer format. A slot that fails either
            // keeps its zeroed entries, which read as not valid.
            if (FAILED(pkD3D->CheckDeviceFormat(uiAdapter, eDevType, eDisplayFormat,
                                                D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, eDepth)) ||
                FAILED(pkD3D->CheckDepthStencilMatch(uiAdapter, eDevType, eDisplayFormat,
                                                     eBackBuffer, eDepth)))
                continue;
            bAnyDepth = true;
            // Both entries are filled even if the display format is usable in only one of the two
            // ways. m_ucValid carries that difference; the multisample mask and quality levels are
            // probed regardless, and their getters do not look at m_ucValid.
            for (bool bWindowedEntry : {true, false})
            {
                NiDX9DepthStencilInfo::Entry& kEntry = spRecord->GetEntry(bWindowedEntry, uiSlot);
                kEntry.m_ucValid = bWindowedEntry ? bWindowed : bFullscreen;
                for (uint32_t uiType = 1; uiType <= 16; ++uiType)
                {
                    uint32_t uiLevels = 0;
                    if (FAILED(pkD3D->CheckDeviceMultiSampleType(
                            uiAdapter, eDevType, eDepth, bWindowedEntry,
                            static_cast<D3DMULTISAMPLE_TYPE>(uiType), &uiLevels)))
                        continue;
                    // Type n goes to bit n-1, since type 0 (no multisampling) needs no bit: type 4
                    // sets 0x0008 and type 16 sets 0x8000, the top bit of the 16-bit mask.
                    kEntry.m_usMultisampleMask |= uint16_t(1u << (uiType - 1));
                    // Only the non-maskable type's level count is kept. It is clamped because the
                    // field is one byte: 300 levels would otherwise be stored as 44.
                    if (uiType == D3DMULTISAMPLE_NONMASKABLE)
                        kEntry.m_ucQualityLevels = uint8_t(std::min<uint32_t>(uiLevels, 255));
                }
            }
        }
        // A back-buffer format without any working depth/stencil format gets no record, so
        // GetDepthStencilInfo returns null for it and the queries built on that fail.
        if (bAnyDepth)
            m_kDepthStencilInfo[eBackBuffer] = std::move(spRecord);
    }
}

const NiDX9DepthStencilInfo*
NiDX9DisplayFormatInfo::GetDepthStencilInfo(D3DFORMAT eBackBuffer) const
{
    // Uses find because operator[] would insert an empty record and cannot be called on a const
    // map.
    auto it = m_kDepthStencilInfo.find(eBackBuffer);
    return it == m_kDepthStencilInfo.end() ? nullptr : it->second.get();
}

// Common lookup of the per-format queries. Null means that the back-buffer format has no record or
// the depth/stencil format is not one of the slots; a non-null entry can still be marked not
// valid.
const NiDX9DepthStencilInfo::Entry* NiDX9DisplayFormatInfo::FindEntry(bool bWindowed,
                                                                      D3DFORMAT eBackBuffer,
                                                                      D3DFORMAT eDepthStencil) const
{
    const NiDX9DepthStencilInfo* pkRecord = GetDepthStencilInfo(eBackBuffer);
    const int32_t iSlot = NiDX9DepthStencilSlotOf(eDepthStencil);
    if (!pkRecord || iSlot < 0)
        return nullptr;
    return &pkRecord->GetEntry(bWindowed, uint32_t(iSlot));
}

bool NiDX9DisplayFormatInfo::IsDepthStencilFormatValid(bool bWindowed, D3DFORMAT eBackBuffer,
                                                       D3DFORMAT eDepthStencil) const
{
    const NiDX9DepthStencilInfo::Entry* pkEntry = FindEntry(bWindowed, eBackBuffer, eDepthStencil);
    return pkEntry && pkEntry->m_ucValid;
}

uint32_t NiDX9DisplayFormatInfo::GetNonMaskableQualityLevels(bool bWindowed, D3DFORMAT eBackBuffer,
                                                             D3DFORMAT eDepthStencil) const
{
    const NiDX9DepthStencilInfo::Entry* pkEntry = FindEntry(bWindowed, eBackBuffer, eDepthStencil);
    return pkEntry ? pkEntry->m_ucQualityLevels : 0;
}

uint32_t NiDX9DisplayFormatInfo::GetMaxMultisampleType(bool bWindowed, D3DFORMAT eBackBuffer,
                                                       D3DFORMAT eDepthStencil) const
{
    const NiDX9DepthStencilInfo::Entry* pkEntry = FindEntry(bWindowed, eBackBuffer, eDepthStencil);
    if (!pkEntry)
        return 0;
    // Searches from the highest type down. With mask 0x000B, types 1, 2 and 4 work and the result
    // is 4; a result of 1 means that only the non-maskable type works.
    for (uint32_t n = 16; n >= 1; --n)
        if (pkEntry->m_usMultisampleMask & (1u << (n - 1)))
            return n;
    return 0;
}

bool NiDX9DisplayFormatInfo::IsMultisampleTypeValid(bool bWindowed, uint32_t uiType,
                                                    D3DFORMAT eBackBuffer,
                                                    D3DFORMAT eDepthStencil) const
{
    if (!GetDepthStencilInfo(eBackBuffer))
        return false;
    // Type 0 is accepted for every back-buffer format that has a record, without looking at the
    // depth/stencil format.
    if (uiType == 0)
        return true;
    const NiDX9DepthStencilInfo::Entry* pkEntry = FindEntry(bWindowed, eBackBuffer, eDepthStencil);
    // The limit of 16 is tested before the shift, because shifting by 32 or more bits would be
    // undefined.
    return pkEntry && uiType <= 16 && (pkEntry->m_usMultisampleMask & (1u << (uiType - 1)));
}

D3DFORMAT NiDX9DisplayFormatInfo::FindClosestDepthStencilFormat(D3DFORMAT eBackBuffer,
                                                                uint32_t uiDepthBits,
                                                                uint32_t uiStencilBits) const
{
    const NiDX9DepthStencilInfo* pkRecord = GetDepthStencilInfo(eBackBuffer);
    if (!pkRecord)
        return D3DFMT_UNKNOWN;
    // Signed 64-bit values keep the differences below from wrapping when a candidate has fewer
    // bits than wanted.
    const int64_t d = uiDepthBits, s = uiStencilBits;
    // The search starts from an imaginary 0/0 format, so a candidate must be at least as close to
    // the request as having no bits at all.
    int64_t iBestDepth = 0, iBestStencil = 0;
    D3DFORMAT eResult = D3DFMT_UNKNOWN;
    for (uint32_t uiSlot = 0; uiSlot < kNiDX9DepthStencilSlotCount; ++uiSlot)
    {
        // Reads the full-screen entries only, so a display format usable only in a window gives
        // D3DFMT_UNKNOWN.
        if (!pkRecord->GetEntry(false, uiSlot).m_ucValid)
            continue;
        const int64_t iDepth = kNiDX9DepthStencilSlots[uiSlot].uiDepthBits;
        const int64_t iStencil = kNiDX9DepthStencilSlots[uiSlot].uiStencilBits;
        // A candidate replaces the best one only if it is no further away in depth and in stencil;
        // a gain in one does not make up for a loss in the other. If all slots are valid, 24/8
        // takes D16_LOCKABLE, then D32, then D24S8, which nothing later displaces. For 16/0, D16
        // in the last slot ties with D16_LOCKABLE and wins.
        if (std::llabs(iBestDepth - d) >= std::llabs(iDepth - d) &&
            std::llabs(iBestStencil - s) >= std::llabs(iStencil - s))
        {
            eResult = kNiDX9DepthStencilSlots[uiSlot].eFormat;
            iBestDepth = iDepth;
            iBestStencil = iStencil;
        }
    }
    return eResult;
}

D3DFORMAT NiDX9DisplayFormatInfo::GetClosestDepthStencilFormat(uint32_t uiDepthBits,
                                                               uint32_t uiStencilBits) const
{
    return FindClosestDepthStencilFormat(m_eFormat, uiDepthBits, uiStencilBits);
}

// ---------------------------------------------------------------------------------------------
// Device description

NiDX9DeviceInfo::NiDX9DeviceInfo(IDirect3D9* pkD3D, uint32_t uiAdapter, D3DDEVTYPE eDevType,
                                 D3DFORMAT eDesktopFormat)
    : m_eDevType(eDevType)
{
    if (FAILED(pkD3D->GetDeviceCaps(uiAdapter, eDevType, &m_kCaps)))
    {
        // Zeroed capabilities make IsValid return false. Returning here leaves the device without
        // display formats and not usable on the desktop.
        m_kCaps = {};
        return;
    }

    for (D3DFORMAT eFormat : NiDX9SystemInfo::GetDisplayFormats())
    {
        // A format for which the adapter lists no modes is never tested, not even for windowed
        // use.
        const uint32_t uiModes = pkD3D->GetAdapterModeCount(uiAdapter, eFormat);
        for (uint32_t uiMode = 0; uiMode < uiModes; ++uiMode)
        {
            D3DDISPLAYMODE kMode{};
            // Full-screen use needs a readable mode and a device that accepts the format as both
            // display and back buffer.
            const bool bFullscreen =
                SUCCEEDED(pkD3D->EnumAdapterModes(uiAdapter, eFormat, uiMode, &kMode)) &&
                SUCCEEDED(pkD3D->CheckDeviceType(uiAdapter, eDevType, eFormat, eFormat, false));
            // In a window the desktop format stays the display format, and the listed format is
            // tested as the back buffer.
            const bool bWindowed = SUCCEEDED(
                pkD3D->CheckDeviceType(uiAdapter, eDevType, eDesktopFormat, eFormat, true));
            // The first mode that passes either test creates the description, with the flags found
            // at that mode; later modes of the same format add nothing. This also avoids repeating
            // the costly probing in the constructor for each mode.
            if ((bFullscreen || bWindowed) && !GetDisplayFormatInfo(eFormat))
                m_kDisplayFormats.push_back(std::make_unique<NiDX9DisplayFormatInfo>(
                    pkD3D, uiAdapter, eDevType, eFormat, bFullscreen, bWindowed));
        }
    }

    // Must follow the loop, since it looks up the desktop format among the descriptions just made.
    // A desktop format missing from the accepted list gives false.
    const NiDX9DisplayFormatInfo* pkDesktop = GetDisplayFormatInfo(eDesktopFormat);
    m_bDesktopWindowed = pkDesktop && pkDesktop->IsWindowed();
}

const NiDX9DisplayFormatInfo* NiDX9DeviceInfo::GetDisplayFormatInfo(D3DFORMAT eFormat) const
{
    for (const auto& spInfo : m_kDisplayFormats)
        if (spInfo->GetFormat() == eFormat)
            return spInfo.get();
    return nullptr;
}

// The first match wins, so the order of the accepted list matters: with the default list and a
// full-screen request for 16 bits, R5G6B5 is preferred to X1R5G5B5 when both are usable. Windowed
// requests ignore uiBits.
uint32_t NiDX9DeviceInfo::FindDisplayFormat(bool bWindowed, uint32_t uiBits) const
{
    for (const auto& spInfo : m_kDisplayFormats)
    {
        if (bWindowed)
        {
            if (spInfo->IsWindowed())
                return D3DToEngineFrameBufferFormat(spInfo->GetFormat());
        }
        else if (spInfo->IsFullscreen() &&
                 NiDX9FormatBitsPerPixel(spInfo->GetFormat()) == int32_t(uiBits))
        {
            return D3DToEngineFrameBufferFormat(spInfo->GetFormat());
        }
    }
    return 0;
}

D3DFORMAT NiDX9DeviceInfo::GetDepthStencilFormat(D3DFORMAT eDisplay, D3DFORMAT eBackBuffer,
                                                 uint32_t uiDepthBits, uint32_t uiStencilBits) const
{
    const NiDX9DisplayFormatInfo* pkInfo = GetDisplayFormatInfo(eDisplay);
    if (!pkInfo)
        return D3DFMT_UNKNOWN;
    // Rounds stencil requests towards bit counts that the slots have: 16/1 becomes 15/1, matching
    // D3DFMT_D15S1, and 16/4 becomes 24/8, matching D3DFMT_D24S8.
    if (uiStencilBits == 1)
    {
        uiDepthBits = uiDepthBits <= 16 ? 15 : 24;
    }
    else if (uiStencilBits != 0)
    {
        uiDepthBits = 24;
        uiStencilBits = 8;
    }
    return pkInfo->FindClosestDepthStencilFormat(eBackBuffer, uiDepthBits, uiStencilBits);
}

// ---------------------------------------------------------------------------------------------
// Modes and adapters

NiDX9DisplayModeInfo::NiDX9DisplayModeInfo(uint32_t uiWidth, uint32_t uiHeight, D3DFORMAT eFormat,
                                           uint32_t uiRefreshRate)
    : m_uiWidth(uiWidth), m_uiHeight(uiHeight), m_iBitsPerPixel(NiDX9FormatBitsPerPixel(eFormat)),
      m_eFormat(eFormat), m_kRefreshRates{uiRefreshRate}
{
}

uint32_t NiDX9DisplayModeInfo::FindClosestRefreshRate(uint32_t uiRate) const
{
    // A rate of 0 stands for the default rate in Direct3D, so it is passed through and not matched
    // to a listed one.
    if (uiRate == 0 || m_kRefreshRates.empty())
        return uiRate;
    uint32_t uiBest = m_kRefreshRates.front();
    int64_t iBestDistance = std::llabs(int64_t(uiBest) - int64_t(uiRate));
    for (uint32_t uiListed : m_kRefreshRates)
    {
        const int64_t iDistance = std::llabs(int64_t(uiListed) - int64_t(uiRate));
        // The strict comparison keeps the earlier rate on a tie: with 60, 75 and 85 listed, a
        // request for 80 gives 75.
        if (iDistance < iBestDistance)
        {
            uiBest = uiListed;
            iBestDistance = iDistance;
        }
    }
    return uiBest;
}

NiDX9AdapterInfo::NiDX9AdapterInfo(IDirect3D9* pkD3D, uint32_t uiAdapter) : m_uiAdapter(uiAdapter)
{
    // Clearing the identifier makes GetDescription return an empty string after a failure.
    if (FAILED(pkD3D->GetAdapterIdentifier(uiAdapter, 0, &m_kIdentifier)))
        m_kIdentifier = {};

    for (D3DFORMAT eFormat : NiDX9SystemInfo::GetDisplayFormats())
    {
        const uint32_t uiModes = pkD3D->GetAdapterModeCount(uiAdapter, eFormat);
        for (uint32_t uiMode = 0; uiMode < uiModes; ++uiMode)
        {
            D3DDISPLAYMODE kMode{};
            if (FAILED(pkD3D->EnumAdapterModes(uiAdapter, eFormat, uiMode, &kMode)))
                continue;
            // Direct3D lists the same size once per refresh rate. Those are merged here, so
            // 1024x768 at 60 and 75 Hz in one format becomes one mode with two rates.
            auto it = std::find_if(m_kModes.begin(), m_kModes.end(),
                                   [&](const std::unique_ptr<NiDX9DisplayModeInfo>& spMode)
                                   {
                                       return spMode->GetFormat() == kMode.Format &&
                                              spMode->GetWidth() == kMode.Width &&
                                              spMode->GetHeight() == kMode.Height;
                                   });
            if (it != m_kModes.end())
                (*it)->AddRefreshRate(kMode.RefreshRate);
            else
                m_kModes.push_back(std::make_unique<NiDX9DisplayModeInfo>(
                    kMode.Width, kMode.Height, kMode.Format, kMode.RefreshRate));
        }
    }

    // The desktop format is read once and given to both device descriptions, which need it for
    // their windowed tests. Both objects are made in any case, so a device kind that is not
    // available shows through IsValid and not as a null pointer.
    D3DDISPLAYMODE kDesktop{};
    if (FAILED(pkD3D->GetAdapterDisplayMode(uiAdapter, &kDesktop)))
        kDesktop.Format = D3DFMT_UNKNOWN;
    m_spHAL = std::make_unique<NiDX9DeviceInfo>(pkD3D, uiAdapter, D3DDEVTYPE_HAL, kDesktop.Format);
    m_spREF = std::make_unique<NiDX9DeviceInfo>(pkD3D, uiAdapter, D3DDEVTYPE_REF, kDesktop.Format);
}

const NiDX9DisplayModeInfo* NiDX9AdapterInfo::FindMode(D3DFORMAT eFormat, uint32_t uiWidth,
                                                       uint32_t uiHeight,
                                                       uint32_t& uiRefreshRate) const
{
    const NiDX9DisplayModeInfo* pkFound = nullptr;
    // The constructor merges modes of equal format and size, so at most one entry matches here.
    for (const auto& spMode : m_kModes)
        if (spMode->GetFormat() == eFormat && spMode->GetWidth() == uiWidth &&
            spMode->GetHeight() == uiHeight)
            pkFound = spMode.get();
    // uiRefreshRate is both input and output; it keeps the caller's value when no mode is found.
    if (pkFound)
        uiRefreshRate = pkFound->FindClosestRefreshRate(uiRefreshRate);
    return pkFound;
}

// ---------------------------------------------------------------------------------------------
// System description

namespace
{
// A function-local static is created on first use, so formats can be added from start-up code
// without depending on the order in which static objects of different source files are
// initialised.
std::vector<D3DFORMAT>& DisplayFormatList()
{
    static std::vector<D3DFORMAT> s_kFormats;
    return s_kFormats;
}
} // namespace

NiDX9SystemInfo::NiDX9SystemInfo(IDirect3D9* pkD3D) : m_uiAdapterCount(pkD3D->GetAdapterCount())
{
    m_kAdapters.reserve(m_uiAdapterCount);
    // Adapters are added in ordinal order, so the vector index equals the Direct3D adapter ordinal
    // that GetAdapterInfo takes.
    for (uint32_t uiAdapter = 0; uiAdapter < m_uiAdapterCount; ++uiAdapter)
        m_kAdapters.push_back(std::make_unique<NiDX9AdapterInfo>(pkD3D, uiAdapter));
}

NiDX9SystemInfo::~NiDX9SystemInfo() = default;

const NiDX9AdapterInfo* NiDX9SystemInfo::GetAdapterInfo(uint32_t uiAdapter) const
{
    return uiAdapter < m_uiAdapterCount && uiAdapter < m_kAdapters.size()
               ? m_kAdapters[uiAdapter].get()
               : nullptr;
}

void NiDX9SystemInfo::AddDisplayFormat(D3DFORMAT eFormat)
{
    std::vector<D3DFORMAT>& kList = DisplayFormatList();
    // Adding a format again leaves it at its first position, so its rank in searches such as
    // FindDisplayFormat does not change.
    if (std::find(kList.begin(), kList.end(), eFormat) == kList.end())
        kList.push_back(eFormat);
}

// The order is the preference order: the 32-bit format comes first, so a windowed search returns
// it before the 16-bit ones if it is usable.
void NiDX9SystemInfo::EnterDefaultDisplayFormats()
{
    AddDisplayFormat(D3DFMT_X8R8G8B8);
    AddDisplayFormat(D3DFMT_R5G6B5);
    AddDisplayFormat(D3DFMT_X1R5G5B5);
}

// A NiDX9SystemInfo made while the list is empty has adapters but no modes or display formats;
// those made earlier keep theirs.
void NiDX9SystemInfo::RemoveAllDisplayFormats()
{
    DisplayFormatList().clear();
}

// Returns the live list, not a copy, so formats must not be added or removed while a caller is
// iterating over it.
const std::vector<D3DFORMAT>& NiDX9SystemInfo::GetDisplayFormats()
{
    return DisplayFormatList();
}
