// The frame's default renderer creation on a recording graphics device layer: the device
// kind and flags it asks for, with and without the device selection dialog.
#include "engine/app/NiRendererCreation.h"
#include "engine/dx9/tests/DX9TestSupport.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/Window.h"

#include <SDL.h>

#include <string>

using namespace platform;

namespace
{
struct FrameRendererCreation : dx9test::DX9Test
{
    void SetUp() override
    {
        DX9Test::SetUp();
        // A real (offscreen) window: the dialog's creation remembers and restores its place.
        SDL_setenv("SDL_VIDEODRIVER", "offscreen", 1);
        window = CreateMainWindow("renderer", 64, 48, false);
        ASSERT_NE(window, nullptr);
        SetHeadless(true);
        SetMessageBoxLogSink([](std::string_view) {});
        ClearShownMessageBoxes();
    }
    void TearDown() override
    {
        SetMessageBoxScript({});
        DX9Test::TearDown();
        DestroyWindow(window);
    }
    NiDX9Renderer* Make(bool dialog, uint32_t bitDepth, bool nvPerfHUD, bool& fullscreen,
                        bool refRast = false)
    {
        NiRenderer* made = CreateRendererWithOptions(window, window, dialog, bitDepth, 800, 600,
                                                     false, false, refRast, false, nvPerfHUD,
                                                     fullscreen);
        renderer = static_cast<NiDX9Renderer*>(made);
        return renderer;
    }
    std::string CreateLine()
    {
        const std::vector<std::string> lines = driver.LogLines("CreateDevice");
        return lines.empty() ? std::string() : lines.back();
    }
};
} // namespace

TEST_F(FrameRendererCreation, PerfHudAdapterGetsTheReferenceDeviceWithHardwareProcessing)
{
    RecordingAdapterDesc perfHud = RecordingAdapterDesc::Typical();
    perfHud.description = "NVIDIA NVPerfHUD";
    driver.Description().adapters.push_back(perfHud);
    Redescribe();
    bool fullscreen = false;
    ASSERT_NE(Make(false, 0, true, fullscreen), nullptr) << NiDX9Renderer::GetLastErrorString();
    const std::string line = CreateLine();
    EXPECT_EQ(line.find("CreateDevice(1, D3DDEVTYPE_REF"), 0u) << line;
    EXPECT_NE(line.find("HARDWARE_VERTEXPROCESSING"), std::string::npos) << line;
    EXPECT_TRUE(ShownMessageBoxes().empty()); // the dialog flag alone does not show it

    renderer = nullptr;
    ASSERT_NE(Make(false, 0, false, fullscreen), nullptr); // without the flag: adapter 0, HAL
    EXPECT_EQ(CreateLine().find("CreateDevice(0, D3DDEVTYPE_HAL"), 0u) << CreateLine();
}

TEST_F(FrameRendererCreation, TheDialogsChoiceMakesTheRenderer)
{
    bool fullscreen = true;
    ASSERT_NE(Make(true, 0, false, fullscreen), nullptr) << NiDX9Renderer::GetLastErrorString();
    EXPECT_FALSE(fullscreen); // the default answer: windowed
    EXPECT_EQ(ShownMessageBoxes().size(), 1u);

    // Full screen at the preselected 640 x 480 x 32.
    renderer = nullptr;
    SetMessageBoxScript({IDNO});
    ASSERT_NE(Make(true, 0, false, fullscreen), nullptr) << NiDX9Renderer::GetLastErrorString();
    EXPECT_TRUE(fullscreen);
    EXPECT_EQ(renderer->GetBufferWidth(), 640u);
    EXPECT_EQ(renderer->GetBufferHeight(), 480u);

    // A bit depth skips the dialog; a failed creation yields none, once, headless.
    renderer = nullptr;
    ClearShownMessageBoxes();
    Hal().FailCreation(RecordingVertexProcessing::Pure, D3DERR_NOTAVAILABLE);
    Hal().FailCreation(RecordingVertexProcessing::Hardware, D3DERR_NOTAVAILABLE);
    Hal().FailCreation(RecordingVertexProcessing::Mixed, D3DERR_NOTAVAILABLE);
    Hal().FailCreation(RecordingVertexProcessing::Software, D3DERR_NOTAVAILABLE);
    EXPECT_EQ(Make(false, 32, false, fullscreen), nullptr);
    EXPECT_TRUE(ShownMessageBoxes().empty());
    EXPECT_EQ(Make(true, 0, false, fullscreen), nullptr);
    EXPECT_EQ(ShownMessageBoxes().size(), 1u);
}
