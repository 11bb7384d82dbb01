#pragma once
// The game's application object on the engine frame: single instance, definition files,
// language tables, object definitions, graphics settings and the data-file integrity check
// at creation; the start-up, the frame step with the window messages and the shutdown.
#include "engine/app/NiApplication.h"
#include "game/shell/FrameChangeMonitor.h"

#include <cstdint>
#include <memory>
#include <string>

class NiRenderer;
class NiSourceTexture;
class ShaderHelper;

class Application : public NiApplication
{
public:
    Application();
    ~Application() override;

    bool Initialize() override;  // the start-up
    void Terminate() override;   // the shutdown
    void OnIdle() override;      // the frame step
    bool OnWindowDestroy(uint32_t, uint32_t) override { return false; }
    bool OnWindowMessage(const platform::WindowMessage& message) override;
    bool CreateRenderer() override;
    bool RunFrameStep() override;

    virtual bool OnQueryEndSession() { return false; }
    virtual bool OnClose();
    // The window gains and loses the input focus: the active flag (shell::WindowActive).
    virtual bool OnSetFocus();
    virtual bool OnKillFocus();

    bool PumpMessage(bool& quit);
    bool CheckDevice();
    void UpdateFrame();
    // PrepareFrame (the per-frame screen steps), then DrawFrame (the picture, presented).
    void RenderFrame();
    void PrepareFrame();
    void DrawFrame();
    void RenderGUIOnly();
    bool SetDisplayMode(uint32_t width, uint32_t height, bool fullscreen);
    bool CreateScreenshotTarget(NiRenderer* renderer);
    bool OnDeviceReset(bool before);
    bool InitializeIngame();
    void ExitIngame();

    // Posts the close of the main window; without a window the quit request is kept and the
    // loop honours it as soon as it runs.
    static void RequestQuit();
    static bool PublishWindowHandle();

    float GetFrameTimeStamp() const { return m_frameTimeStamp; }
    // What the screen shows now, for the decision whether a due frame is drawn.
    FrameSignature CollectFrameSignature() const;
    const FrameChangeMonitor& GetFrameChangeMonitor() const { return m_frameChanges; }
    bool IsVideoPlaying() const { return m_videoPlaying; }
    // Plays the video sequence that the definition file's key names (files of "introextro")
    // in the window and returns when it is done; nothing without the key or its values.
    void PlaySequence(const std::string& name, int32_t width, int32_t height, bool fullScreen);

private:
    bool StartupBody();
    bool BaseData();
    bool LoadBarSteps();

    std::shared_ptr<ShaderHelper> m_shaderSetup; // the shader libraries' set-up
    float m_frameTimeStamp = 0.0f;
    bool m_videoPlaying = false;
    bool m_comInitialized = false;
    FrameChangeMonitor m_frameChanges;
    uint64_t m_windowMessages = 0; // window messages and mouse polls handled
};

namespace shell
{
bool& StartupFinished();
bool& InGame();
// Whether the application window is the active one (true until the window loses the focus).
bool& WindowActive();
// The window handle the audio system uses for its sound device.
platform::HWND& PublishedWindowHandle();
// Asked by the SIGTERM handler: the next loop step closes the main window.
void RequestWindowClose();
// Writes one line of the start-up trace (debugger output).
void StartupTrace(const std::string& text);
// The screenshot command's request, taken in the next frame: before the GUI is drawn, or
// after it with withGUI. Empty folder and name: the default folder and the dated name.
void RequestScreenshot(bool withGUI, bool third, const std::u16string& folder = {},
                       const std::u16string& name = {});
bool ScreenshotRequested();
// Lets go of the screenshot target texture (shutdown, ahead of a device reset).
void ReleaseScreenshotTarget();
} // namespace shell
