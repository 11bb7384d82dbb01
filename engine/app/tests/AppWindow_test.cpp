// The main window's status bar (the pane texts in the window title) and the frame-rate text.
#include "engine/app/NiApplication.h"
#include "engine/dx9/NiDevImageConverter.h"
#include "engine/main/FrameRateMeter.h"
#include "engine/main/NiScreenSpaceCamera.h"
#include "engine/main/NiTexture.h"
#include "platform/win32/Clock.h"
#include "platform/win32/Window.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace
{
struct AppWindowTest : ::testing::Test
{
    // The offscreen driver lets SDL make windows without a display. The last argument overwrites a
    // value already in the environment, and this runs before each test, so before the test's first
    // window.
    void SetUp() override { SDL_setenv("SDL_VIDEODRIVER", "offscreen", 1); }
};

// Asks SDL for the title, so a test can compare the text AppWindow keeps with the one the window
// really carries. The handle is an SDL_Window pointer, hence the cast.
std::string ShownTitle(platform::HWND window)
{
    return SDL_GetWindowTitle(static_cast<SDL_Window*>(window));
}
} // namespace

TEST_F(AppWindowTest, StatusBarPanesShowInTheTitle)
{
    // Two panes, so the valid indices are 0 and 1.
    AppWindow window("Zoo", 64, 48, 2);
    EXPECT_FALSE(window.GetStatusBar()); // no bar before the window exists
    ASSERT_NE(window.CreateWnd(1, nullptr, false), nullptr);
    ASSERT_TRUE(window.GetStatusBar());
    window.SetStatusText(0, "fps: 25.0");
    window.SetStatusText(1, "busy");
    window.SetStatusText(2, "ignored"); // out of range
    EXPECT_EQ(window.GetStatusText(2), "");
    // The title is the caption, " - ", then the panes joined by " | ".
    EXPECT_EQ(window.GetTitle(), "Zoo - fps: 25.0 | busy");
    EXPECT_EQ(ShownTitle(window.GetWindowReference()), "Zoo - fps: 25.0 | busy");
    window.RemoveStatusBar();
    // Without a bar the title falls back to the bare caption, and setting a pane text must not
    // bring the panes back.
    window.SetStatusText(0, "gone");
    EXPECT_EQ(ShownTitle(window.GetWindowReference()), "Zoo");

    AppWindow fullscreen(nullptr, 64, 48, 2);
    EXPECT_EQ(fullscreen.GetCaption(), "Devazive Application");
    ASSERT_NE(fullscreen.CreateWnd(1, nullptr, true), nullptr);
    EXPECT_FALSE(fullscreen.GetStatusBar()); // full screen has no status bar
    fullscreen.AddStatusBar();
    EXPECT_FALSE(fullscreen.GetStatusBar());
}

TEST_F(AppWindowTest, FrameRateTextEveryThirtyCalls)
{
    platform::ManualClock clock;
    // The application lives in the inner block, so it is gone before the source is reset below and
    // before the clock itself leaves scope.
    platform::SetClockSource(&clock);
    {
        NiApplication app("Zoo", 64, 48, 0, 1);
        ASSERT_NE(app.GetAppWindow()->CreateWnd(1, nullptr, false), nullptr);
        app.MeasureTime(); // starts the clock
        clock.AdvanceSeconds(0.5);
        app.MeasureTime();
        for (int i = 0; i < 10; ++i)
            app.IncrementFrameCount();
        app.UpdateFrameRate(); // the first call writes at once
        // 10 frames in 0.5 seconds give 20.0.
        EXPECT_EQ(app.GetAppWindow()->GetStatusText(0), "fps: 20.0");
        clock.AdvanceSeconds(1.0);
        app.MeasureTime();
        for (int i = 0; i < 30; ++i)
            app.IncrementFrameCount();
        // After the write above, 29 calls leave the old text standing and the 30th replaces it.
        // The new rate covers only the time since the last write: 30 frames in 1.0 second are
        // 30.0, where 40 frames in 1.5 seconds would show 26.7.
        for (int i = 0; i < 29; ++i)
            app.UpdateFrameRate();
        EXPECT_EQ(app.GetAppWindow()->GetStatusText(0), "fps: 20.0");
        app.UpdateFrameRate();
        EXPECT_EQ(app.GetAppWindow()->GetStatusText(0), "fps: 30.0");
        EXPECT_EQ(app.GetAppWindow()->GetTitle(), "Zoo - fps: 30.0");
    }
    platform::SetClockSource(nullptr);
}

TEST_F(AppWindowTest, TheApplicationInstallsTheRendererImageConverterAndMipmapsByDefault)
{
    // Both settings are static, so they are first put in the opposite state; the checks can then
    // pass only through what the constructor does.
    NiTexture::SetMipmapByDefault(false);
    NiImageConverter::SetImageConverter(nullptr);
    {
        NiApplication app("Zoo", 64, 48);
        EXPECT_TRUE(NiTexture::GetMipmapByDefault());
        NiImageConverter* pkConverter = NiImageConverter::GetImageConverter();
        ASSERT_NE(pkConverter, nullptr);
        EXPECT_NE(dynamic_cast<NiDevImageConverter*>(pkConverter), nullptr);
    }
    // The converter is static state too, and is cleared for the tests that follow.
    NiImageConverter::SetImageConverter(nullptr);
}

namespace
{
// An application that owns a meter and a screen camera, as a game's frame would.
class MeterApplication : public NiApplication
{
public:
    MeterApplication() : NiApplication("meter", 64, 48)
    {
        m_spScreenCamera = new NiScreenSpaceCamera;
        m_frameRateMeter = std::make_unique<FrameRateMeter>();
        m_frameRateMeter->Init(true, 0);
    }
    FrameRateMeter* Meter() const { return m_frameRateMeter.get(); }
    NiScreenSpaceCamera* ScreenCamera() const { return m_spScreenCamera; }
};
} // namespace

TEST_F(AppWindowTest, ShowFrameRateAttachesTheMeterToTheScreenCameraAndTerminateEndsIt)
{
    MeterApplication app;
    ASSERT_NE(app.Meter(), nullptr);
    EXPECT_EQ(app.Meter()->GetAttachedCamera(), nullptr);
    app.ShowFrameRate(true);
    EXPECT_EQ(app.Meter()->GetAttachedCamera(), app.ScreenCamera());
    app.ShowFrameRate(true); // unchanged: nothing happens
    EXPECT_EQ(app.Meter()->GetAttachedCamera(), app.ScreenCamera());
    app.ShowFrameRate(false);
    EXPECT_EQ(app.Meter()->GetAttachedCamera(), nullptr);
    app.ShowFrameRate(true);
    // Called while the meter is still attached to the camera, so Terminate has to deal with a
    // meter in use, not one already hidden.
    app.Terminate();
    EXPECT_EQ(app.Meter(), nullptr);
    NiImageConverter::SetImageConverter(nullptr);
}
