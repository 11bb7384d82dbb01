#pragma once
// The hardware report: the first adapter's shader versions and anisotropy go into the
// application configuration, a description of processor and adapter into the console log, and
// resolutions the adapter cannot show at the configured depth leave the resolution list. The
// answers come from the renderer library's Direct3D description.
#include <cstdint>
#include <string>

struct ApplicationConfig;
class NiDX9SystemInfo;

struct ProcessorInfo
{
    uint32_t architecture = 0; // 0 INTEL, 9 AMD64, ...
    uint32_t processorCount = 1;
    bool has3DNow = false, hasMmx = false, hasSse = false, hasSse2 = false;
};

// The frame-buffer format numbers 1 to 11 as Direct3D formats 20 to 30; others give 0.
uint32_t D3DFormatFromFrameBufferFormat(uint32_t frameBufferFormat);

// Where the report asks its questions: the renderer library's description of the adapters
// and this machine's processor.
class HardwareInfoSource
{
public:
    virtual ~HardwareInfoSource() = default;
    // NiDX9Renderer::GetDirect3DInfo: null when the graphics device layer does not load.
    virtual const NiDX9SystemInfo* GetDirect3DInfo();
    virtual ProcessorInfo GetProcessor();
};

// "INTEL / MMX SSE" and the like.
std::string ProcessorDescription(const ProcessorInfo& processor);

void WriteHardwareReport(ApplicationConfig& config, HardwareInfoSource& source);
