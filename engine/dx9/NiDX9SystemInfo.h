#pragma once
// What the machine offers before a device exists: the adapters with their display modes and
// refresh rates, and per adapter and device kind (HAL, REF) which display formats, back-buffer
// formats, depth/stencil formats and multisample types work together. Built once from a
// device-layer object (NiDX9Renderer::GetDirect3DInfo); every level owns the level below.
//
// Only display formats in the list of accepted display formats are described; the renderer
// library's start-up enters X8R8G8B8, R5G6B5 and X1R5G5B5 into it.
#include "platform/d3d9/D3D9Types.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace platform
{
class IDirect3D9;
}

// The depth/stencil candidates in their fixed order (slot 0 to 8) with the bits they count as.
struct NiDX9DepthStencilSlot
{
    platform::D3DFORMAT eFormat;
    uint32_t uiDepthBits;
    uint32_t uiStencilBits;
};
inline constexpr uint32_t kNiDX9DepthStencilSlotCount = 9;
extern const NiDX9DepthStencilSlot kNiDX9DepthStencilSlots[kNiDX9DepthStencilSlotCount];
// The slot of a depth/stencil format, or -1.
int32_t NiDX9DepthStencilSlotOf(platform::D3DFORMAT eFormat);

// Per back-buffer format: which depth/stencil formats work with it, windowed and full screen.
class NiDX9DepthStencilInfo
{
public:
    struct Entry
    {
        uint8_t m_ucValid = 0;
        // Quality levels of D3DMULTISAMPLE_NONMASKABLE.
        uint8_t m_ucQualityLevels = 0;
        // Bit n-1: multisample type n (1 non-maskable, 2 to 16 samples) works.
        uint16_t m_usMultisampleMask = 0;
    };

    // Windowed entries 0 to 8 in slot order, then the full-screen entries.
    Entry m_akEntries[2 * kNiDX9DepthStencilSlotCount];

    Entry& GetEntry(bool bWindowed, uint32_t uiSlot)
    {
        return m_akEntries[(bWindowed ? 0 : kNiDX9DepthStencilSlotCount) + uiSlot];
    }
    const Entry& GetEntry(bool bWindowed, uint32_t uiSlot) const
    {
        return m_akEntries[(bWindowed ? 0 : kNiDX9DepthStencilSlotCount) + uiSlot];
    }
};

class NiDX9DisplayFormatInfo
{
public:
    // Probes every frame-buffer format as back buffer against every depth/stencil candidate.
    NiDX9DisplayFormatInfo(platform::IDirect3D9* pkD3D, uint32_t uiAdapter,
                           platform::D3DDEVTYPE eDevType, platform::D3DFORMAT eDisplayFormat,
                           bool bFullscreen, bool bWindowed);

    platform::D3DFORMAT GetFormat() const { return m_eFormat; }
    bool IsWindowed() const { return m_bWindowed; }
    bool IsFullscreen() const { return m_bFullscreen; }

    bool IsDepthStencilFormatValid(bool bWindowed, platform::D3DFORMAT eBackBuffer,
                                   platform::D3DFORMAT eDepthStencil) const;
    uint32_t GetNonMaskableQualityLevels(bool bWindowed, platform::D3DFORMAT eBackBuffer,
                                         platform::D3DFORMAT eDepthStencil) const;
    // The highest multisample type that works; 0 for none.
    uint32_t GetMaxMultisampleType(bool bWindowed, platform::D3DFORMAT eBackBuffer,
                                   platform::D3DFORMAT eDepthStencil) const;
    bool IsMultisampleTypeValid(bool bWindowed, uint32_t uiType, platform::D3DFORMAT eBackBuffer,
                                platform::D3DFORMAT eDepthStencil) const;

    // The candidate valid for full screen whose depth and stencil bits come closest to those
    // wanted (later slots win ties); D3DFMT_UNKNOWN when nothing fits.
    platform::D3DFORMAT FindClosestDepthStencilFormat(platform::D3DFORMAT eBackBuffer,
                                                      uint32_t uiDepthBits,
                                                      uint32_t uiStencilBits) const;
    // The same with the display format as back-buffer format.
    platform::D3DFORMAT GetClosestDepthStencilFormat(uint32_t uiDepthBits,
                                                     uint32_t uiStencilBits) const;

    // The record of a back-buffer format, or null.
    const NiDX9DepthStencilInfo* GetDepthStencilInfo(platform::D3DFORMAT eBackBuffer) const;

private:
    const NiDX9DepthStencilInfo::Entry* FindEntry(bool bWindowed, platform::D3DFORMAT eBackBuffer,
                                                  platform::D3DFORMAT eDepthStencil) const;

    platform::D3DFORMAT m_eFormat;
    bool m_bWindowed;
    bool m_bFullscreen;
    std::map<platform::D3DFORMAT, std::unique_ptr<NiDX9DepthStencilInfo>> m_kDepthStencilInfo;
};

class NiDX9DeviceInfo
{
public:
    NiDX9DeviceInfo(platform::IDirect3D9* pkD3D, uint32_t uiAdapter, platform::D3DDEVTYPE eDevType,
                    platform::D3DFORMAT eDesktopFormat);

    platform::D3DDEVTYPE GetDeviceType() const { return m_eDevType; }
    // False when the capabilities could not be read.
    bool IsValid() const { return m_kCaps.DeviceType != 0; }
    const platform::D3DCAPS9& GetCaps() const { return m_kCaps; }
    bool IsDesktopWindowed() const { return m_bDesktopWindowed; }

    uint32_t GetDisplayFormatCount() const { return uint32_t(m_kDisplayFormats.size()); }
    const NiDX9DisplayFormatInfo* GetDisplayFormatInfoAt(uint32_t uiIndex) const
    {
        return uiIndex < m_kDisplayFormats.size() ? m_kDisplayFormats[uiIndex].get() : nullptr;
    }
    // The first description of that display format, or null.
    const NiDX9DisplayFormatInfo* GetDisplayFormatInfo(platform::D3DFORMAT eFormat) const;

    // Windowed: the engine frame-buffer number of the first format usable windowed; full
    // screen: of the first usable full screen with the wanted bits per pixel; 0 for none.
    uint32_t FindDisplayFormat(bool bWindowed, uint32_t uiBits) const;

    // Stencil 0 keeps the depth bits; stencil 1 asks for 15 depth bits (24 when more than 16
    // are wanted) and 1 stencil bit; other stencil requests ask for 24 and 8.
    platform::D3DFORMAT GetDepthStencilFormat(platform::D3DFORMAT eDisplay,
                                              platform::D3DFORMAT eBackBuffer, uint32_t uiDepthBits,
                                              uint32_t uiStencilBits) const;

private:
    platform::D3DDEVTYPE m_eDevType;
    platform::D3DCAPS9 m_kCaps{};
    std::vector<std::unique_ptr<NiDX9DisplayFormatInfo>> m_kDisplayFormats;
    bool m_bDesktopWindowed = false;
};

class NiDX9DisplayModeInfo
{
public:
    NiDX9DisplayModeInfo(uint32_t uiWidth, uint32_t uiHeight, platform::D3DFORMAT eFormat,
                         uint32_t uiRefreshRate);

    uint32_t GetWidth() const { return m_uiWidth; }
    uint32_t GetHeight() const { return m_uiHeight; }
    int32_t GetBitsPerPixel() const { return m_iBitsPerPixel; }
    platform::D3DFORMAT GetFormat() const { return m_eFormat; }
    const std::vector<uint32_t>& GetRefreshRates() const { return m_kRefreshRates; }
    void AddRefreshRate(uint32_t uiRate) { m_kRefreshRates.push_back(uiRate); }
    // 0 for 0; else the listed rate nearest to the request (the earliest on ties).
    uint32_t FindClosestRefreshRate(uint32_t uiRate) const;

private:
    uint32_t m_uiWidth;
    uint32_t m_uiHeight;
    int32_t m_iBitsPerPixel;
    platform::D3DFORMAT m_eFormat;
    std::vector<uint32_t> m_kRefreshRates;
};

class NiDX9AdapterInfo
{
public:
    NiDX9AdapterInfo(platform::IDirect3D9* pkD3D, uint32_t uiAdapter);

    uint32_t GetAdapter() const { return m_uiAdapter; }
    const platform::D3DADAPTER_IDENTIFIER9& GetIdentifier() const { return m_kIdentifier; }
    const char* GetDescription() const { return m_kIdentifier.Description; }

    uint32_t GetModeCount() const { return uint32_t(m_kModes.size()); }
    const NiDX9DisplayModeInfo* GetMode(uint32_t uiIndex) const
    {
        return uiIndex < m_kModes.size() ? m_kModes[uiIndex].get() : nullptr;
    }
    // The mode of that format and size (the last when several match), or null; when found the
    // refresh rate becomes the closest listed one.
    const NiDX9DisplayModeInfo* FindMode(platform::D3DFORMAT eFormat, uint32_t uiWidth,
                                         uint32_t uiHeight, uint32_t& uiRefreshRate) const;

    const NiDX9DeviceInfo* GetHALDeviceInfo() const { return m_spHAL.get(); }
    const NiDX9DeviceInfo* GetREFDeviceInfo() const { return m_spREF.get(); }
    // HAL for D3DDEVTYPE_HAL, else REF.
    const NiDX9DeviceInfo* GetDeviceInfo(platform::D3DDEVTYPE eType) const
    {
        return eType == platform::D3DDEVTYPE_HAL ? GetHALDeviceInfo() : GetREFDeviceInfo();
    }

private:
    uint32_t m_uiAdapter;
    platform::D3DADAPTER_IDENTIFIER9 m_kIdentifier{};
    std::vector<std::unique_ptr<NiDX9DisplayModeInfo>> m_kModes;
    std::unique_ptr<NiDX9DeviceInfo> m_spHAL;
    std::unique_ptr<NiDX9DeviceInfo> m_spREF;
};

class NiDX9SystemInfo
{
public:
    explicit NiDX9SystemInfo(platform::IDirect3D9* pkD3D);
    ~NiDX9SystemInfo();

    uint32_t GetAdapterCount() const { return m_uiAdapterCount; }
    // Null for an ordinal not below the adapter count.
    const NiDX9AdapterInfo* GetAdapterInfo(uint32_t uiAdapter) const;

    // The accepted display formats.
    static void AddDisplayFormat(platform::D3DFORMAT eFormat); // once each
    static void EnterDefaultDisplayFormats();                  // X8R8G8B8, R5G6B5, X1R5G5B5
    static void RemoveAllDisplayFormats();
    static const std::vector<platform::D3DFORMAT>& GetDisplayFormats();

private:
    uint32_t m_uiAdapterCount;
    std::vector<std::unique_ptr<NiDX9AdapterInfo>> m_kAdapters;
};

// The renderer's format bit table: bits per pixel by format value, 0 for values of 118 and more
// and for formats the table leaves empty.
uint32_t NiDX9FormatBitCount(platform::D3DFORMAT eFormat);

// Bits per pixel of a format for the mode and display-format descriptions: the renderer's
// format bit table for defined formats (vertex data and the four-character-code formats 0,
// D3DFMT_CxV8U8 16, D3DFMT_UNKNOWN 0), -1 for values that name no format.
int32_t NiDX9FormatBitsPerPixel(platform::D3DFORMAT eFormat);
