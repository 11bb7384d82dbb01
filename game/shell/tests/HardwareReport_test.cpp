/*
 * Checks what a recorded graphics card and processor turn into. Two helpers are tested on their
 * own: the processor text and the frame-buffer format mapping. The other cases shape a
 * RecordedHardware, pass it with an ApplicationConfig to WriteHardwareReport, and read back the
 * shader versions and the sample counts stored with each resolution. Cases that read the console
 * log create their TempWorkingFolder before the report runs.
 */
#include "game/shell/ApplicationConfig.h"
#include "game/shell/HardwareReport.h"
#include "RecordedHardware.h"
#include "ShellTestSupport.h"

#include <algorithm>

namespace
{
using namespace platform;

// "Radeon Test": shader versions 2.0 and 1.4, anisotropy 4, 2 and 4 samples.
void Configure(RecordedHardware& hw)
{
    // Held by reference, so the settings reach the recorded adapter and not a copy.
    RecordingAdapterDesc& a = hw.Adapter();
    a.description = "Radeon Test";
    a.hal.caps.VertexShaderVersion = D3DVS_VERSION(2, 0);
    a.hal.caps.PixelShaderVersion = D3DPS_VERSION(1, 4);
    a.hal.caps.MaxAnisotropy = 4;
    a.hal.multiSample = {{D3DMULTISAMPLE_2_SAMPLES, 1}, {D3DMULTISAMPLE_4_SAMPLES, 1}};
}
} // namespace

TEST(HardwareReport, ProcessorText)
{
    ProcessorInfo p;
    p.architecture = 0;
    p.hasMmx = p.hasSse = true;
    EXPECT_EQ(ProcessorDescription(p), "INTEL / MMX SSE");
    // The flags set above stay on, so four are expected now. Their order in the text is fixed:
    // 3D-Now comes first although it was set after MMX.
    p.architecture = 9;
    p.has3DNow = p.hasSse2 = true;
    EXPECT_EQ(ProcessorDescription(p), "AMD64 / 3D-Now MMX SSE SSE2");
    // An architecture without a name leaves the part before the slash empty. The flags still
    // follow it, so only two characters are compared.
    p.architecture = 5;
    EXPECT_EQ(ProcessorDescription(p).substr(0, 2), " /");
    // Both ends of the mapped range lie 19 apart from their result (1 + 19 = 20, 11 + 19 = 30).
    // The next value, 12, gives 0 and not 31.
    EXPECT_EQ(D3DFormatFromFrameBufferFormat(1), 20u);
    EXPECT_EQ(D3DFormatFromFrameBufferFormat(11), 30u);
    EXPECT_EQ(D3DFormatFromFrameBufferFormat(12), 0u);
}

TEST(HardwareReport, VersionsLogLinesAndResolutionFilter)
{
    TempWorkingFolder work;
    RecordedHardware hw;
    Configure(hw);
    hw.processor.processorCount = 2;
    // 1280 x 1024 at two refresh rates, 800 x 600 only at 16 bits.
    hw.Adapter().modes = {{1280, 1024, 60, D3DFMT_X8R8G8B8},
                          {1280, 1024, 75, D3DFMT_X8R8G8B8},
                          {800, 600, 60, D3DFMT_R5G6B5},
                          {640, 480, 60, D3DFMT_X8R8G8B8}};
    ApplicationConfig config;
    // The order differs from that of the modes on purpose: results are looked up by size and stay
    // at the index of the configured entry.
    config.resolutions = {{{}, 800, 600}, {{}, 1280, 1024}, {{}, 1600, 1200}, {{}, 640, 480}};
    WriteHardwareReport(config, hw);

    EXPECT_FLOAT_EQ(config.vertexShaderVersion, 2.0f);
    EXPECT_FLOAT_EQ(config.pixelShaderVersion, 1.4f);
    EXPECT_EQ(config.maxAnisotropy, 4u);
    ASSERT_EQ(config.resolutions.size(), 4u);
    EXPECT_TRUE(config.resolutions[0].multisampleValues.empty()); // only a 16-bit mode
    // Each matching mode appends its own run: 0 for no multisampling, then the card's 2 and 4.
    // Duplicates are kept, so two refresh rates give six values.
    EXPECT_EQ(config.resolutions[1].multisampleValues,
              (std::vector<uint32_t>{0, 2, 4, 0, 2, 4})); // two refresh rates
    // The card has no 1600 x 1200 mode. The entry stays in the list and just gets no values.
    EXPECT_TRUE(config.resolutions[2].multisampleValues.empty());
    EXPECT_EQ(config.resolutions[3].multisampleValues, (std::vector<uint32_t>{0, 2, 4}));

    const std::string log = work.Read("Logging/console.log");
    EXPECT_NE(log.find("- Hardwareinfo"), std::string::npos) << log;
    EXPECT_NE(log.find("- Number of CPUs           : 2"), std::string::npos);
    EXPECT_NE(log.find("- GraphicsAdapter          : Radeon Test"), std::string::npos);
    EXPECT_NE(log.find("- Vertex shader version    : 2.0"), std::string::npos);
    EXPECT_NE(log.find("- Pixel shader version     : 1.4"), std::string::npos);
}

TEST(HardwareReport, FullScreenNeedsItsOwnFormatAndAMissingRecordJudgesNothing)
{
    RecordedHardware hw;
    Configure(hw);
    hw.Adapter().modes = {{1024, 768, 60, D3DFMT_X8R8G8B8}};
    // No display format is usable full screen.
    auto& pairs = hw.Hal().deviceTypes;
    // Keeps only the windowed pairs, so a full-screen configuration finds no display format.
    pairs.erase(std::remove_if(pairs.begin(), pairs.end(),
                               [](const RecordingDeviceTypePair& p) { return !p.windowed; }),
                pairs.end());
    ApplicationConfig config;
    config.fullscreen = true;
    config.resolutions = {{{}, 1024, 768}};
    WriteHardwareReport(config, hw);
    ASSERT_EQ(config.resolutions.size(), 1u); // nothing to judge by: the list stays
    EXPECT_TRUE(config.resolutions[0].multisampleValues.empty());
    // The shader versions are filled in even when no mode could be judged.
    EXPECT_FLOAT_EQ(config.vertexShaderVersion, 2.0f);

    // With its full-screen formats back the same card judges the mode.
    hw.Hal().deviceTypes = RecordingDeviceTypeDesc::Typical(D3DDEVTYPE_HAL).deviceTypes;
    WriteHardwareReport(config, hw);
    EXPECT_EQ(config.resolutions[0].multisampleValues, (std::vector<uint32_t>{0, 2, 4}));

    // Samples only with D24X8: the depth/stencil format without stencil bits is judged,
    // and with the stencil flag the one with 8 (D24S8).
    hw.Hal().multiSample = {{D3DMULTISAMPLE_2_SAMPLES, 1, D3DFMT_D24X8}};
    ApplicationConfig plain, stencil;
    stencil.stencil = true;
    plain.resolutions = stencil.resolutions = {{{}, 1024, 768}};
    WriteHardwareReport(plain, hw);
    WriteHardwareReport(stencil, hw);
    // The 2 samples are offered with D24X8, which is the format judged without the stencil flag.
    EXPECT_EQ(plain.resolutions[0].multisampleValues, (std::vector<uint32_t>{0, 2}));
    // D24S8 has no sample type here, so only the 0 entry is left.
    EXPECT_EQ(stencil.resolutions[0].multisampleValues, (std::vector<uint32_t>{0}));
}

TEST(HardwareReport, NoUsableAdapterReportsNothing)
{
    TempWorkingFolder work;
    RecordedHardware unavailable;
    unavailable.Hal().available = false;
    ApplicationConfig untouched;
    untouched.resolutions = {{{}, 640, 480}};
    WriteHardwareReport(untouched, unavailable);
    // The version still has its initial value, so an exact comparison is enough.
    EXPECT_EQ(untouched.vertexShaderVersion, 0.0f);
    EXPECT_EQ(untouched.resolutions.size(), 1u);

    RecordedHardware none;
    // The second way to have no usable adapter: the list itself is empty. The same configuration
    // is passed again and must still be unchanged.
    none.driver.Description().adapters.clear();
    WriteHardwareReport(untouched, none);
    EXPECT_EQ(untouched.vertexShaderVersion, 0.0f);
    // Read after both reports, so one check covers the two of them.
    EXPECT_EQ(work.Read("Logging/console.log").find("Hardwareinfo"), std::string::npos);
}
