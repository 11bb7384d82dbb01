#pragma once
// The hardware report: the first adapter's shader versions and anisotropy go into the
// application configuration, a description of processor and adapter into the console log, and
// resolutions the adapter cannot show at the configured depth leave the resolution list.
#include <cstdint>
#include <string>
#include <vector>

struct ApplicationConfig;

// What the report needs of the renderer library's Direct3D description.
struct DisplayFormatRecord
{
    uint32_t format = 0; // Direct3D format
    std::vector<uint32_t> depthStencilFormats;
    uint32_t multisampleMaskWindowed = 0; // bit n - 1: n samples
    uint32_t multisampleMaskFullscreen = 0;

    // Value 0 whenever the record exists; n above 0 when the mask has bit n - 1.
    bool IsMultisampleTypeValid(bool windowed, uint32_t depthStencil, uint32_t value) const;
    uint32_t FindClosestDepthStencilFormat(uint32_t format, uint32_t bitDepth,
                                           bool stencil) const;
};

struct DisplayMode
{
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bitDepth = 0;
    uint32_t format = 0;
};

struct HardwareDeviceInfo
{
    uint32_t maxAnisotropy = 1;
    uint8_t vertexShaderMajor = 0;
    uint8_t vertexShaderMinor = 0;
    uint8_t pixelShaderMajor = 0;
    uint8_t pixelShaderMinor = 0;
    // The frame-buffer format number (1 to 11) for windowed and full-screen use by bit depth.
    uint32_t windowedFormat32 = 3, fullscreenFormat32 = 3;
    uint32_t windowedFormat16 = 4, fullscreenFormat16 = 4;
    std::vector<DisplayFormatRecord> displayFormats;

    uint32_t FindDisplayFormat(bool windowed, uint32_t bitDepth) const;
    const DisplayFormatRecord* GetDisplayFormatInfo(uint32_t d3dFormat) const;
};

struct AdapterInfo
{
    std::string description;
    std::vector<DisplayMode> modes;
    bool hasHardwareDevice = true;
    HardwareDeviceInfo hardwareDevice;
};

struct ProcessorInfo
{
    uint32_t architecture = 0; // 0 INTEL, 9 AMD64, ...
    uint32_t processorCount = 1;
    bool has3DNow = false, hasMmx = false, hasSse = false, hasSse2 = false;
};

// The frame-buffer format numbers 1 to 11 as Direct3D formats 20 to 30; others give 0.
uint32_t D3DFormatFromFrameBufferFormat(uint32_t frameBufferFormat);

class HardwareInfoSource
{
public:
    virtual ~HardwareInfoSource() = default;
    // The adapters of the Direct3D description (none when there is no description).
    virtual std::vector<AdapterInfo> GetAdapters() = 0;
    virtual ProcessorInfo GetProcessor();
};

// TODO: the renderer library's NiDX9Renderer::GetDirect3DInfo answers here once the renderer
// exists. Until then the answers are made up: one adapter with shader versions 2.0, the common
// display modes at 16 and 32 bits and no multisampling.
class FakeRendererInfoSource : public HardwareInfoSource
{
public:
    std::vector<AdapterInfo> GetAdapters() override;
};

// "INTEL / MMX SSE" and the like.
std::string ProcessorDescription(const ProcessorInfo& processor);

void WriteHardwareReport(ApplicationConfig& config, HardwareInfoSource& source);
