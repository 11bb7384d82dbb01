#include "game/shell/ApplicationConfig.h"
#include "game/shell/HardwareReport.h"
#include "ShellTestSupport.h"

namespace
{
struct FixedHardware : HardwareInfoSource
{
    std::vector<AdapterInfo> adapters;
    ProcessorInfo processor;
    std::vector<AdapterInfo> GetAdapters() override { return adapters; }
    ProcessorInfo GetProcessor() override { return processor; }
};

AdapterInfo Adapter()
{
    AdapterInfo a;
    a.description = "Radeon Test";
    a.hardwareDevice.vertexShaderMajor = 2;
    a.hardwareDevice.pixelShaderMajor = 1;
    a.hardwareDevice.pixelShaderMinor = 4;
    a.hardwareDevice.maxAnisotropy = 4;
    // 2 and 4 samples in windows, none in full screen.
    a.hardwareDevice.displayFormats.push_back({22, {75}, 0x2 | 0x8, 0});
    return a;
}
} // namespace

TEST(HardwareReport, ProcessorText)
{
    ProcessorInfo p;
    p.architecture = 0;
    p.hasMmx = p.hasSse = true;
    EXPECT_EQ(ProcessorDescription(p), "INTEL / MMX SSE");
    p.architecture = 9;
    p.has3DNow = p.hasSse2 = true;
    EXPECT_EQ(ProcessorDescription(p), "AMD64 / 3D-Now MMX SSE SSE2");
    p.architecture = 5;
    EXPECT_EQ(ProcessorDescription(p).substr(0, 2), " /");
    EXPECT_EQ(D3DFormatFromFrameBufferFormat(1), 20u);
    EXPECT_EQ(D3DFormatFromFrameBufferFormat(11), 30u);
    EXPECT_EQ(D3DFormatFromFrameBufferFormat(12), 0u);
}

TEST(HardwareReport, VersionsLogLinesAndResolutionFilter)
{
    TempWorkingFolder work;
    FixedHardware hw;
    hw.processor.processorCount = 2;
    hw.adapters.push_back(Adapter());
    AdapterInfo& a = hw.adapters.front();
    a.modes = {{1280, 1024, 32, 22}, {1280, 1024, 32, 22}, {800, 600, 16, 23}, {640, 480, 32, 22}};
    ApplicationConfig config;
    config.resolutions = {{{}, 800, 600}, {{}, 1280, 1024}, {{}, 1600, 1200}, {{}, 640, 480}};
    WriteHardwareReport(config, hw);

    EXPECT_FLOAT_EQ(config.vertexShaderVersion, 2.0f);
    EXPECT_FLOAT_EQ(config.pixelShaderVersion, 1.4f);
    EXPECT_EQ(config.maxAnisotropy, 4u);
    ASSERT_EQ(config.resolutions.size(), 4u);
    EXPECT_TRUE(config.resolutions[0].multisampleValues.empty()); // only a 16-bit mode
    EXPECT_EQ(config.resolutions[1].multisampleValues,
              (std::vector<uint32_t>{0, 2, 4, 0, 2, 4})); // two refresh rates
    EXPECT_TRUE(config.resolutions[2].multisampleValues.empty());
    EXPECT_EQ(config.resolutions[3].multisampleValues, (std::vector<uint32_t>{0, 2, 4}));

    const std::string log = work.Read("Logging/console.log");
    EXPECT_NE(log.find("- Hardwareinfo"), std::string::npos) << log;
    EXPECT_NE(log.find("- Number of CPUs           : 2"), std::string::npos);
    EXPECT_NE(log.find("- GraphicsAdapter          : Radeon Test"), std::string::npos);
    EXPECT_NE(log.find("- Vertex shader version    : 2.0"), std::string::npos);
    EXPECT_NE(log.find("- Pixel shader version     : 1.4"), std::string::npos);
}

TEST(HardwareReport, FullScreenUsesItsOwnMaskAndAMissingRecordJudgesNothing)
{
    FixedHardware hw;
    hw.adapters.push_back(Adapter());
    hw.adapters.front().modes = {{1024, 768, 32, 22}};
    hw.adapters.front().hardwareDevice.displayFormats.clear(); // no record for the format
    ApplicationConfig config;
    config.fullscreen = true;
    config.resolutions = {{{}, 1024, 768}};
    WriteHardwareReport(config, hw);
    EXPECT_EQ(config.resolutions.size(), 1u); // nothing to judge by: the list stays

    hw.adapters.front().hardwareDevice.displayFormats.push_back({22, {}, 0xF, 0});
    WriteHardwareReport(config, hw);
    EXPECT_EQ(config.resolutions[0].multisampleValues, (std::vector<uint32_t>{0}));

    FixedHardware empty;
    ApplicationConfig untouched;
    WriteHardwareReport(untouched, empty);
    EXPECT_EQ(untouched.vertexShaderVersion, 0.0f);
}
