/*
 * Keeps the dialog's dependent lists consistent: the adapter determines the resolutions, and
 * adapter, mode and resolution together determine the multisample values. A change therefore
 * refills the lists that follow it, in that order, because each fill reads the m_adapter, m_device
 * or m_mode pointer left by the one before. Initialize must run first, since the Select methods do
 * nothing until m_ready is set. Accept copies the selection out before the lists are emptied, and
 * after Accept or Cancel another Initialize is needed.
 */
#include "engine/app/DeviceDialog.h"

#include "engine/dx9/FrameBufferFormat.h"
#include "engine/dx9/NiDX9SystemInfo.h"

#include <cstdio>

namespace
{
constexpr uint32_t kNonMaskableBit = 0x80000000u;

// Arguments the format does not use are ignored, so one helper serves one to three numbers.
// Results are cut at 63 characters.
std::string Format(const char* format, uint32_t a, uint32_t b = 0, uint32_t c = 0)
{
    char text[64];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}
} // namespace

DeviceDialog::DeviceDialog(const NiDX9SystemInfo* info) : m_info(info) {}

void DeviceDialog::Initialize()
{
    m_title = "Select DX9 Display Device";
    m_modes = {{"Windowed", 0}, {"Fullscreen", 1}};
    m_fullscreen = false;
    m_ready = true;
    m_depthOption = true;
    FillAdapters();
    FillResolutions();
    FillMultisamples();
}

void DeviceDialog::SelectMode(bool fullscreen)
{
    // Selecting the current mode again returns early, which keeps the user's adapter and
    // resolution instead of resetting them to the defaults.
    if (!m_ready || fullscreen == m_fullscreen)
        return;
    m_fullscreen = fullscreen;
    FillAdapters();
    FillResolutions();
    FillMultisamples();
}

void DeviceDialog::SelectAdapter(int index)
{
    if (!m_ready || index < 0 || index >= static_cast<int>(m_adapters.size()))
        return;
    m_adapterSelection = index;
    // The entry's value is the adapter ordinal. It can differ from the list index because
    // FillAdapters skips unsuitable adapters.
    m_adapter = m_info ? m_info->GetAdapterInfo(m_adapters[index].value) : nullptr;
    const NiDX9DeviceInfo* hal = m_adapter ? m_adapter->GetHALDeviceInfo() : nullptr;
    // Without a valid HAL device m_device stays null, and FillMultisamples then leaves its list
    // empty.
    m_device = hal && hal->IsValid() ? hal : nullptr;
    FillResolutions();
    FillMultisamples();
}

void DeviceDialog::SelectResolution(int index)
{
    if (!m_ready || index < 0 || index >= static_cast<int>(m_resolutions.size()) || !m_adapter)
        return;
    m_resolutionSelection = index;
    m_mode = m_adapter->GetMode(m_resolutions[index].value);
    FillMultisamples();
}

void DeviceDialog::SelectMultisample(int index)
{
    if (!m_ready || index < 0 || index >= static_cast<int>(m_multisamples.size()))
        return;
    m_multisampleSelection = index;
    m_multisample = m_multisamples[index].value;
}

void DeviceDialog::FillAdapters()
{
    m_adapters.clear();
    m_adapterSelection = kNone;
    m_adapter = nullptr;
    m_device = nullptr;
    const uint32_t count = m_info ? m_info->GetAdapterCount() : 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const NiDX9AdapterInfo* adapter = m_info->GetAdapterInfo(i);
        const NiDX9DeviceInfo* hal = adapter ? adapter->GetHALDeviceInfo() : nullptr;
        // Windowed mode also requires a device that can render in a window on the desktop. If
        // adapter 0 fails the test and adapter 1 passes, list entry 0 carries the value 1.
        if (!hal || !hal->IsValid() || (!m_fullscreen && !hal->IsDesktopWindowed()))
            continue;
        m_adapters.push_back({adapter->GetDescription(), i});
    }
    if (m_adapters.empty())
        return;
    m_adapterSelection = 0;
    m_adapter = m_info->GetAdapterInfo(m_adapters.front().value);
    m_device = m_adapter->GetHALDeviceInfo();
}

void DeviceDialog::FillResolutions()
{
    m_resolutions.clear();
    m_resolutionSelection = kNone;
    m_mode = nullptr;
    // Windowed mode has no resolution to choose: the list stays empty and m_mode null, which
    // Accept reports as modeChosen false.
    if (!m_fullscreen || !m_adapter)
        return;
    int preferred32 = kNone, preferred16 = kNone;
    for (uint32_t i = 0; i < m_adapter->GetModeCount(); ++i)
    {
        const NiDX9DisplayModeInfo* mode = m_adapter->GetMode(i);
        const uint32_t bits = static_cast<uint32_t>(mode->GetBitsPerPixel());
        const int index = static_cast<int>(m_resolutions.size());
        if (mode->GetWidth() == 640 && mode->GetHeight() == 480)
        {
            if (bits == 32 && preferred32 == kNone)
                preferred32 = index;
            else if (bits == 16 && preferred16 == kNone)
                preferred16 = index;
        }
        m_resolutions.push_back(
            {Format("%u x %u x %u bpp", mode->GetWidth(), mode->GetHeight(), bits), i});
    }
    // The first 640 x 480 mode at 32 bits wins over the first at 16 bits. With the 16-bit one at
    // index 0 and the 32-bit one at index 3, 3 is selected. With neither, nothing is selected
    // although the list may be full.
    m_resolutionSelection = preferred32 != kNone ? preferred32 : preferred16;
    if (m_resolutionSelection != kNone)
        m_mode = m_adapter->GetMode(m_resolutions[m_resolutionSelection].value);
}

void DeviceDialog::FillMultisamples()
{
    m_multisamples.clear();
    m_multisampleSelection = kNone;
    m_multisample = 0;
    if (!m_device)
        return;
    const uint32_t depthBits = m_depthOption ? 32 : 16;
    // Without a chosen mode the format comes from the device's own search for the current windowed
    // state and depth.
    const platform::D3DFORMAT format =
        m_mode ? m_mode->GetFormat()
               : EngineFrameBufferFormatToD3D(m_device->FindDisplayFormat(!m_fullscreen, depthBits));
    m_multisamples.push_back({"No Multisampling", 0});
    m_multisampleSelection = 0;
    const NiDX9DisplayFormatInfo* record = m_device->GetDisplayFormatInfo(format);
    if (!record)
        return;
    const bool windowed = !m_fullscreen;
    const platform::D3DFORMAT depth = record->GetClosestDepthStencilFormat(depthBits, 0);
    const uint32_t levels = record->GetNonMaskableQualityLevels(windowed, format, depth);
    // The high bit keeps quality levels apart from the plain sample counts added below: level 2 is
    // stored as 0x80000002, two samples as 2.
    for (uint32_t level = 0; level < levels; ++level)
        m_multisamples.push_back({Format("Nonmaskable Level %u", level), level | kNonMaskableBit});
    for (uint32_t type = 2; type <= 16; ++type)
        if (record->IsMultisampleTypeValid(windowed, type, format, depth))
            m_multisamples.push_back({Format("%u Multisamples", type), type});
}

DeviceDialogChoice DeviceDialog::Accept()
{
    DeviceDialogChoice choice;
    choice.fullscreen = m_fullscreen;
    choice.depth24 = m_depthOption;
    if (m_adapter)
        choice.adapter = m_adapter->GetAdapter();
    if (m_device)
        choice.referenceDevice = m_device->GetDeviceType() == platform::D3DDEVTYPE_REF;
    choice.multisample = m_multisample;
    if (m_adapter && m_device && m_mode)
    {
        choice.modeChosen = true;
        choice.width = m_mode->GetWidth();
        choice.height = m_mode->GetHeight();
        choice.d3dFormat = static_cast<uint32_t>(m_mode->GetFormat());
    }
    // Must follow the copying above. It empties the lists but leaves the selection members as they
    // are.
    ClearLists();
    return choice;
}

void DeviceDialog::Cancel() { ClearLists(); }

void DeviceDialog::ClearLists()
{
    m_modes.clear();
    m_adapters.clear();
    m_resolutions.clear();
    m_multisamples.clear();
    m_ready = false;
}
