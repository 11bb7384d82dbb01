#include "game/shell/HardwareReport.h"

#include "engine/dx9/NiDX9Renderer.h"
#include "engine/dx9/NiDX9SystemInfo.h"
#include "game/data/LogFiles.h"
#include "game/shell/ApplicationConfig.h"
#include "game/shell/FormattedLog.h"

#include "platform/win32/CodePage.h"

#include <algorithm>
#include <cpuid.h>
#include <cstddef>
#include <thread>

uint32_t D3DFormatFromFrameBufferFormat(uint32_t frameBufferFormat)
{
    return frameBufferFormat >= 1 && frameBufferFormat <= 11 ? frameBufferFormat + 19 : 0;
}

ProcessorInfo HardwareInfoSource::GetProcessor()
{
    ProcessorInfo p;
#if defined(__x86_64__)
    p.architecture = 9;
#elif defined(__i386__)
    p.architecture = 0;
#else
    p.architecture = 0xFFFF;
#endif
    p.processorCount = std::max(1u, std::thread::hardware_concurrency());
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    p.hasMmx = __builtin_cpu_supports("mmx");
    p.hasSse = __builtin_cpu_supports("sse");
    p.hasSse2 = __builtin_cpu_supports("sse2");
    unsigned a, b, c, d;
    if (__get_cpuid(0x80000001, &a, &b, &c, &d))
        p.has3DNow = (d >> 31) & 1;
#endif
    return p;
}

const NiDX9SystemInfo* HardwareInfoSource::GetDirect3DInfo()
{
    return NiDX9Renderer::GetDirect3DInfo();
}

std::string ProcessorDescription(const ProcessorInfo& processor)
{
    std::string text;
    switch (processor.architecture)
    {
    case 0: text = "INTEL"; break;
    case 1: text = "MIPS"; break;
    case 2: text = "ALPHA"; break;
    case 3: text = "PPC"; break;
    case 6: text = "IA64"; break;
    case 9: text = "AMD64"; break;
    case 10: text = "IA32_ON_WIN64"; break;
    case 0xFFFF: text = "Unknown"; break;
    default: break;
    }
    text += " /";
    if (processor.has3DNow)
        text += " 3D-Now";
    if (processor.hasMmx)
        text += " MMX";
    if (processor.hasSse)
        text += " SSE";
    if (processor.hasSse2)
        text += " SSE2";
    return text;
}

void WriteHardwareReport(ApplicationConfig& config, HardwareInfoSource& source)
{
    // A machine without a description, an adapter or a usable hardware device reports nothing
    // and keeps shader versions 0, which the settings then refuse.
    const NiDX9SystemInfo* info = source.GetDirect3DInfo();
    const NiDX9AdapterInfo* adapter = info ? info->GetAdapterInfo(0) : nullptr;
    const NiDX9DeviceInfo* device = adapter ? adapter->GetHALDeviceInfo() : nullptr;
    if (!device || !device->IsValid())
        return;
    const platform::D3DCAPS9& caps = device->GetCaps();
    const uint32_t vsMajor = (caps.VertexShaderVersion >> 8) & 0xFF;
    const uint32_t vsMinor = caps.VertexShaderVersion & 0xFF;
    const uint32_t psMajor = (caps.PixelShaderVersion >> 8) & 0xFF;
    const uint32_t psMinor = caps.PixelShaderVersion & 0xFF;

    config.maxAnisotropy = caps.MaxAnisotropy;
    config.vertexShaderVersion = static_cast<float>(vsMajor) + 0.1f * static_cast<float>(vsMinor);
    config.pixelShaderVersion = static_cast<float>(psMajor) + 0.1f * static_cast<float>(psMinor);

    const ProcessorInfo processor = source.GetProcessor();
    LogFiles& log = LOGFILES();
    const char16_t* rule = u"========================================================";
    log.LogConsole(false, rule);
    log.LogConsole(false, u"- Hardwareinfo");
    log.LogConsole(false, u"--------------------------------------------------------");
    shell::WriteConsoleFormatted(false, u"- CPU Architecture/Features: #",
                                 platform::Cp1252ToUtf16(ProcessorDescription(processor)));
    shell::WriteConsoleFormattedNumber(false, u"- Number of CPUs           : #",
                                       processor.processorCount);
    shell::WriteConsoleFormatted(false, u"- GraphicsAdapter          : #",
                                 platform::Cp1252ToUtf16(adapter->GetDescription()));
    shell::WriteConsoleFormatted2(false, u"- Vertex shader version    : #.#",
                                  static_cast<uint8_t>(vsMajor), static_cast<uint8_t>(vsMinor));
    shell::WriteConsoleFormatted2(false, u"- Pixel shader version     : #.#",
                                  static_cast<uint8_t>(psMajor), static_cast<uint8_t>(psMinor));
    log.LogConsole(false, rule);

    // Resolutions the adapter cannot show at the configured depth leave the list.
    const bool windowed = !config.fullscreen;
    const auto format = static_cast<platform::D3DFORMAT>(
        D3DFormatFromFrameBufferFormat(device->FindDisplayFormat(windowed, config.bitsPerPixel)));
    const NiDX9DisplayFormatInfo* record = device->GetDisplayFormatInfo(format);
    if (!record)
        return; // no record for the chosen format: nothing can be accepted or judged
    const platform::D3DFORMAT depthStencil =
        record->FindClosestDepthStencilFormat(format, config.bitsPerPixel, config.stencil ? 8 : 0);
    for (uint32_t m = 0; m < adapter->GetModeCount(); ++m)
    {
        const NiDX9DisplayModeInfo* mode = adapter->GetMode(m);
        if (!mode || mode->GetBitsPerPixel() != static_cast<int32_t>(config.bitsPerPixel))
            continue;
        // The description keeps one mode per size and format with its refresh rates; the
        // adapter lists one mode per rate, and every one of them collects the values.
        const size_t listings = std::max<size_t>(1, mode->GetRefreshRates().size());
        for (size_t listing = 0; listing < listings; ++listing)
            for (size_t i = 0; i < config.resolutions.size();)
            {
                ResolutionEntry& entry = config.resolutions[i];
                if (static_cast<uint32_t>(entry.width) != mode->GetWidth() ||
                    static_cast<uint32_t>(entry.height) != mode->GetHeight())
                {
                    ++i;
                    continue;
                }
                for (uint32_t value = 0; value <= 16; ++value)
                    if (record->IsMultisampleTypeValid(windowed, value, format, depthStencil))
                        entry.multisampleValues.push_back(value);
                if (entry.multisampleValues.empty())
                    config.resolutions.erase(config.resolutions.begin() +
                                             static_cast<std::ptrdiff_t>(i));
                else
                    ++i;
            }
    }
}
