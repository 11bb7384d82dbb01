#include "game/shell/HardwareReport.h"

#include "game/data/LogFiles.h"
#include "game/shell/ApplicationConfig.h"
#include "game/shell/FormattedLog.h"

#include "platform/win32/CodePage.h"

#include <cpuid.h>
#include <thread>

bool DisplayFormatRecord::IsMultisampleTypeValid(bool windowed, uint32_t, uint32_t value) const
{
    if (value == 0)
        return true;
    if (value > 32)
        return false;
    const uint32_t mask = windowed ? multisampleMaskWindowed : multisampleMaskFullscreen;
    return (mask >> (value - 1)) & 1;
}

uint32_t DisplayFormatRecord::FindClosestDepthStencilFormat(uint32_t, uint32_t, bool) const
{
    return depthStencilFormats.empty() ? 0 : depthStencilFormats.front();
}

uint32_t HardwareDeviceInfo::FindDisplayFormat(bool windowed, uint32_t bitDepth) const
{
    if (bitDepth == 16)
        return windowed ? windowedFormat16 : fullscreenFormat16;
    return windowed ? windowedFormat32 : fullscreenFormat32;
}

const DisplayFormatRecord* HardwareDeviceInfo::GetDisplayFormatInfo(uint32_t d3dFormat) const
{
    for (const DisplayFormatRecord& r : displayFormats)
        if (r.format == d3dFormat)
            return &r;
    return nullptr;
}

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

std::vector<AdapterInfo> FakeRendererInfoSource::GetAdapters()
{
    AdapterInfo adapter;
    adapter.description = "Software Adapter";
    const std::pair<uint32_t, uint32_t> sizes[] = {{640, 480},   {800, 600},   {1024, 768},
                                                   {1152, 864},  {1280, 1024}, {1600, 1200}};
    for (uint32_t depth : {16u, 32u})
        for (auto [w, h] : sizes)
            adapter.modes.push_back({w, h, depth, depth == 32 ? 22u : 23u});
    HardwareDeviceInfo& device = adapter.hardwareDevice;
    device.maxAnisotropy = 16;
    device.vertexShaderMajor = 2;
    device.pixelShaderMajor = 2;
    device.displayFormats.push_back({22, {75}, 0, 0}); // X8R8G8B8 with D24S8
    device.displayFormats.push_back({23, {80}, 0, 0}); // R5G6B5 with D16
    return {adapter};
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
    // A machine without an adapter or a hardware device reports nothing and keeps shader
    // versions 0, which the settings then refuse.
    const std::vector<AdapterInfo> adapters = source.GetAdapters();
    if (adapters.empty() || !adapters.front().hasHardwareDevice)
        return;
    const AdapterInfo& adapter = adapters.front();
    const HardwareDeviceInfo& device = adapter.hardwareDevice;

    config.maxAnisotropy = device.maxAnisotropy;
    config.vertexShaderVersion = device.vertexShaderMajor + 0.1f * device.vertexShaderMinor;
    config.pixelShaderVersion = device.pixelShaderMajor + 0.1f * device.pixelShaderMinor;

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
                                 platform::Cp1252ToUtf16(adapter.description));
    shell::WriteConsoleFormatted2(false, u"- Vertex shader version    : #.#",
                                  device.vertexShaderMajor, device.vertexShaderMinor);
    shell::WriteConsoleFormatted2(false, u"- Pixel shader version     : #.#",
                                  device.pixelShaderMajor, device.pixelShaderMinor);
    log.LogConsole(false, rule);

    // Resolutions the adapter cannot show at the configured depth leave the list.
    const bool windowed = !config.fullscreen;
    const uint32_t format =
        D3DFormatFromFrameBufferFormat(device.FindDisplayFormat(windowed, config.bitsPerPixel));
    const DisplayFormatRecord* record = device.GetDisplayFormatInfo(format);
    if (!record)
        return; // no record for the chosen format: nothing can be accepted or judged
    const uint32_t depthStencil =
        record->FindClosestDepthStencilFormat(format, config.bitsPerPixel, config.stencil);
    for (const DisplayMode& mode : adapter.modes)
    {
        if (mode.bitDepth != config.bitsPerPixel)
            continue;
        for (size_t i = 0; i < config.resolutions.size();)
        {
            ResolutionEntry& entry = config.resolutions[i];
            if (static_cast<uint32_t>(entry.width) != mode.width ||
                static_cast<uint32_t>(entry.height) != mode.height)
            {
                ++i;
                continue;
            }
            for (uint32_t value = 0; value <= 16; ++value)
                if (record->IsMultisampleTypeValid(windowed, depthStencil, value))
                    entry.multisampleValues.push_back(value);
            if (entry.multisampleValues.empty())
                config.resolutions.erase(config.resolutions.begin() + static_cast<long>(i));
            else
                ++i;
        }
    }
}
