#pragma once
// The engine's application frame: the main window, the command line, the frame loop with its
// frame timing and rate cap, the default scene, camera, renderer and input creation. The game
// derives its application from it; exactly one application exists per process.
#include "engine/main/NiPointer.h"
#include "platform/win32/WindowMessages.h"

#include "engine/app/NiInputSystem.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CommandLine;
class FrameRateMeter;
class NiCamera;
class NiNode;
class NiRenderer;
class NiScreenSpaceCamera;

// The main window and its render area. Here both are the one SDL window. There is no window
// toolkit with status-bar controls: the status bar is the row of pane texts that the window's
// title shows after the caption ("caption - pane 0 | pane 1").
class AppWindow
{
public:
    AppWindow(const char* caption, uint32_t width, uint32_t height, uint32_t statusPanes,
              uint32_t style = 0x00CA0000);
    virtual ~AppWindow();
    AppWindow(const AppWindow&) = delete;
    AppWindow& operator=(const AppWindow&) = delete;

    // Full screen takes the pane count as 0: no status bar.
    virtual platform::HWND CreateWnd(int showCommand, platform::HWND parent, bool fullscreen);
    void SetCaption(std::string_view caption);

    platform::HWND GetWindowReference() const { return m_window; }
    platform::HWND GetRenderWindowReference() const { return m_window; }
    const std::string& GetCaption() const { return m_caption; }
    uint32_t GetWidth() const { return m_renderWidth; }
    uint32_t GetHeight() const { return m_renderHeight; }
    void SetWidth(uint32_t width) { m_renderWidth = width; }
    void SetHeight(uint32_t height) { m_renderHeight = height; }
    uint32_t GetParentWidth() const { return m_windowWidth; }
    uint32_t GetParentHeight() const { return m_windowHeight; }
    void SetParentWidth(uint32_t width) { m_windowWidth = width; }
    void SetParentHeight(uint32_t height) { m_windowHeight = height; }

    // The status bar: added when the pane count is above 0 and none exists yet.
    void AddStatusBar();
    void RemoveStatusBar();
    bool GetStatusBar() const { return m_statusBar; }
    uint32_t GetStatusPaneCount() const { return m_statusPanes; }
    // Nothing when the pane is out of range or there is no bar.
    void SetStatusText(uint32_t pane, std::string_view text);
    std::string GetStatusText(uint32_t pane) const;
    // The title the window shows: the caption and the status bar's texts.
    std::string GetTitle() const;
    void Destroy();

private:
    void ShowTitle();

    platform::HWND m_window = nullptr;
    std::string m_caption;
    uint32_t m_renderWidth;
    uint32_t m_renderHeight;
    uint32_t m_windowWidth = 0;
    uint32_t m_windowHeight = 0;
    uint32_t m_statusPanes;
    bool m_statusBar = false;
    std::vector<std::string> m_statusTexts;
    uint32_t m_style;
};

class NiApplication
{
public:
    NiApplication(const char* caption, uint32_t width, uint32_t height, uint32_t menuId = 0,
                  uint32_t statusPanes = 0, uint32_t bitDepth = 0);
    virtual ~NiApplication();
    NiApplication(const NiApplication&) = delete;
    NiApplication& operator=(const NiApplication&) = delete;

    virtual void ShowFrameRate(bool show);
    virtual bool Initialize();
    virtual void Terminate();
    virtual void UpdateInput();
    virtual void ProcessInput();
    virtual void OnIdle();
    virtual bool OnWindowResize(int32_t width, int32_t height, uint32_t sizeKind, uint32_t ignored);
    virtual bool OnWindowDestroy(uint32_t, uint32_t) { return false; }
    virtual bool OnWindowMessage(const platform::WindowMessage& message);
    virtual bool CreateScene();
    virtual bool CreateCamera();
    virtual bool CreateFrame() { return true; }
    virtual bool CreateRenderer();
    virtual bool CreateInputSystem();
    // A new record of the input system's creation parameters: renderer, usages, two game
    // pads, axis range -100 to 100, module instance and main window.
    virtual std::unique_ptr<NiInputSystem::CreateParams> GetInputSystemCreateParams();
    virtual void ToggleInputMode();
    virtual bool MeasureTime();
    virtual void UpdateFrameRate();
    virtual bool RunFrameStep();

    void MainLoop();

    // The window procedure: WM_DESTROY, WM_SIZE and every other message to the operations
    // above; a message no operation handles gets the default handling (a close request
    // destroys the window).
    void DispatchWindowMessage(const platform::WindowMessage& message);

    AppWindow* GetAppWindow() const { return m_appWindow; }
    platform::HWND GetWindowReference() const;
    NiRenderer* GetRenderer() const;
    void SetRenderer(NiRenderer* renderer);
    NiInputSystem* GetInputSystem() const { return m_spInputSystem; }
    void SetAlternativeMouseMode(bool on) { m_altMouseMode = on; }
    bool GetFullscreen() const { return m_fullscreen; }
    void SetFullscreen(bool on) { m_fullscreen = on; }
    bool GetShowDeviceDialog() const { return m_showDeviceDialog; }
    void SetMultithreadedDevice(bool on) { m_multithreaded = on; }
    bool GetMultithreadedDevice() const { return m_multithreaded; }
    bool GetReferenceRasterizer() const { return m_refRast; }
    bool GetSoftwareVertexProcessing() const { return m_swVertex; }
    bool GetNVPerfHUD() const { return m_nvPerfHUD; }
    void SetMaximumFrameRate(float rate);
    float GetMinFramePeriod() const { return m_minFramePeriod; }
    float GetAccumTime() const { return m_accumTime; }
    float GetFrameTime() const { return m_frameTime; }
    // Accumulated time still to go until MeasureTime lets the next frame run (0 when due).
    float GetTimeToNextFrame() const
    {
        const float left = m_lastFrameTime + m_minFramePeriod - m_accumTime;
        return left > 0.0f ? left : 0.0f;
    }
    float GetCurrentFrameRate() const { return m_framesPerSecond; }
    uint32_t GetFrameCount() const { return m_frameCount; }
    void IncrementFrameCount() { ++m_frameCount; }

    // Process-wide.
    static NiApplication* ms_pkApplication;
    static CommandLine* ms_pkCommand;
    static void SetCommandLine(std::string_view text);
    static void ApplyEngineSwitches();
    static platform::HWND GetApplicationWindow();
    // The module instance: a process-wide token (there are no module handles here).
    static void* GetApplicationInstance();
    static bool IsApplicationFullscreen();
    static float GetApplicationTime();
    static void GetRendererDisplaySize(uint32_t& width, uint32_t& height);
    static const char* MakeMediaPath(const char* file);
    static void SetMediaRoot(const char* root);
    // Called by WinMain: asks the game for its application.
    static NiApplication* Create();

protected:
    NiPointer<NiNode> m_spScene;
    NiPointer<NiCamera> m_spCamera;
    NiPointer<NiScreenSpaceCamera> m_spScreenCamera;
    NiPointer<NiRenderer> m_spRenderer;
    NiPointer<NiInputSystem> m_spInputSystem;
    AppWindow* m_appWindow = nullptr;
    uint32_t m_menuId;
    bool m_fullscreen;
    bool m_stencil = false;
    bool m_showDeviceDialog = true;
    bool m_multithreaded = false;
    uint32_t m_bitDepth;
    // The on-screen frame-rate meter (owned) or null; shown on the screen camera.
    std::unique_ptr<FrameRateMeter> m_frameRateMeter;
    bool m_frameRateShown = false;
    uint32_t m_captionInterval = 30;
    uint32_t m_captionCountdown = 1;
    float m_currentTime = 0.0f;
    float m_lastTime = -1.0f;
    float m_frameTime = 0.0f;
    float m_accumTime = 0.0f;
    uint32_t m_frameCount = 0;
    float m_framesPerSecond = 0.0f;
    float m_lastCaptionTime = 0.0f;
    uint32_t m_lastCaptionFrames = 0;
    float m_minFramePeriod = 0.01f;
    float m_lastFrameTime = 0.0f;
    bool m_refRast = false;
    bool m_swVertex = false;
    bool m_nvPerfHUD = false;
    bool m_altMouseMode = false;
};

// The leak report's two lines for the counts.
std::string LeakReportText(uint32_t initialCount, uint32_t finalCount);
