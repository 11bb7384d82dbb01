/*
 * Runs the application: a window wrapper, start-up of camera, renderer, input and scene, and a
 * loop that alternates between window messages and frames. RunFrameStep handles one queued message
 * or, with the queue empty, calls OnIdle, which MeasureTime throttles to the frame rate limit.
 * Closing travels through the queue as well: WM_DESTROY posts WM_QUIT, and that ends MainLoop. The
 * static functions reach the running object through ms_pkApplication. Engine switches must be
 * applied before Initialize, because CreateRenderer reads the flags they set.
 */
#include "engine/app/NiApplication.h"

#include "engine/app/CommandLine.h"
#include "engine/app/NiDI8InputSystem.h"
#include "engine/app/NiRendererCreation.h"
#include "engine/dx9/NiDevImageConverter.h"
#include "engine/main/FrameRateMeter.h"
#include "engine/main/NiCamera.h"
#include "engine/main/NiColor.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiRenderer.h"
#include "engine/main/NiScreenSpaceCamera.h"
#include "engine/main/NiTexture.h"
#include "engine/main/ViewFrustum.h"
#include "engine/system/EngineTime.h"
#include "platform/win32/WindowMessageQueue.h"
#include "platform/win32/Window.h"

#include <cstdio>
#include <cstring>

// Set by the constructor, so the object constructed last is the one the static functions use.
NiApplication* NiApplication::ms_pkApplication = nullptr;
CommandLine* NiApplication::ms_pkCommand = nullptr;

namespace
{
char g_mediaRoot[256] = "./../../Data/";
// Shared result buffer of MakeMediaPath.
char g_mediaPath[256];
} // namespace

// ---- AppWindow ------------------------------------------------------------------------------

AppWindow::AppWindow(const char* caption, uint32_t width, uint32_t height, uint32_t statusPanes,
                     uint32_t style)
    : m_caption(caption && *caption ? caption : "Devazive Application"), m_renderWidth(width),
      m_renderHeight(height), m_statusPanes(statusPanes), m_style(style)
{
}

AppWindow::~AppWindow()
{
    // The bar goes while the window still exists, because RemoveStatusBar rewrites the window's
    // title.
    if (m_window)
        RemoveStatusBar();
    Destroy();
}

platform::HWND AppWindow::CreateWnd(int, platform::HWND, bool fullscreen)
{
    // Zero panes make AddStatusBar below do nothing, so a full-screen window gets no status bar.
    if (fullscreen)
        m_statusPanes = 0;
    m_window = platform::CreateMainWindow(m_caption, m_renderWidth, m_renderHeight, fullscreen);
    if (m_window)
    {
        uint32_t w = 0, h = 0;
        // The client size actually obtained is recorded apart from the requested render size,
        // which stays unchanged.
        platform::GetClientSize(m_window, w, h);
        m_windowWidth = w;
        m_windowHeight = h;
        AddStatusBar();
    }
    return m_window;
}

void AppWindow::SetCaption(std::string_view caption)
{
    m_caption = caption;
    ShowTitle();
}

void AppWindow::AddStatusBar()
{
    if (m_statusPanes == 0 || m_statusBar)
        return;
    // The flag and the texts must be in place before ShowTitle, since GetTitle builds the title
    // from both.
    m_statusBar = true;
    m_statusTexts.assign(m_statusPanes, std::string());
    ShowTitle();
}

void AppWindow::RemoveStatusBar()
{
    if (!m_statusBar)
        return;
    m_statusBar = false;
    m_statusTexts.clear();
    ShowTitle();
}

void AppWindow::SetStatusText(uint32_t pane, std::string_view text)
{
    // Text for a missing bar or pane is dropped, so callers need not check whether a bar exists.
    if (!m_statusBar || pane >= m_statusTexts.size())
        return;
    m_statusTexts[pane] = text;
    ShowTitle();
}

std::string AppWindow::GetStatusText(uint32_t pane) const
{
    return pane < m_statusTexts.size() ? m_statusTexts[pane] : std::string();
}

std::string AppWindow::GetTitle() const
{
    std::string title = m_caption;
    if (!m_statusBar)
        return title;
    // The status bar is shown as part of the title: caption Demo with panes "fps: 60.0" and
    // "ready" gives "Demo - fps: 60.0 | ready".
    title += " - ";
    for (size_t i = 0; i < m_statusTexts.size(); ++i)
        title += (i ? " | " : "") + m_statusTexts[i];
    return title;
}

void AppWindow::ShowTitle()
{
    // Before the window exists the text is just kept; CreateWnd passes the caption on when it
    // creates the window.
    if (m_window)
        platform::SetWindowCaption(m_window, GetTitle());
}

void AppWindow::Destroy()
{
    platform::DestroyWindow(m_window);
    m_window = nullptr;
}

// ---- NiApplication --------------------------------------------------------------------------

NiApplication::NiApplication(const char* caption, uint32_t width, uint32_t height,
                             uint32_t menuId, uint32_t statusPanes, uint32_t bitDepth)
    : m_menuId(menuId), m_fullscreen(bitDepth != 0), m_bitDepth(bitDepth)
{
    m_appWindow = new AppWindow(caption, width, height, statusPanes);
    NiTexture::SetMipmapByDefault(true);
    NiImageConverter::SetImageConverter(new NiDevImageConverter);
    ms_pkApplication = this;
}

NiApplication::~NiApplication()
{
    delete ms_pkCommand;
    ms_pkCommand = nullptr;
    delete m_appWindow;
    m_appWindow = nullptr;
    // Cleared only if it still points here, so destroying an older object does not unregister a
    // newer one.
    if (ms_pkApplication == this)
        ms_pkApplication = nullptr;
    m_spInputSystem = nullptr;
    m_spRenderer = nullptr;
    m_spScreenCamera = nullptr;
    m_spCamera = nullptr;
    m_spScene = nullptr;
}

platform::HWND NiApplication::GetWindowReference() const
{
    return m_appWindow ? m_appWindow->GetWindowReference() : nullptr;
}

NiRenderer* NiApplication::GetRenderer() const { return m_spRenderer; }
void NiApplication::SetRenderer(NiRenderer* renderer) { m_spRenderer = renderer; }

void NiApplication::ShowFrameRate(bool show)
{
    // Attaching happens on a change of state, so repeated calls with the same value do not attach
    // the meter twice. Without a meter just the wish is stored.
    if (m_frameRateMeter && show != m_frameRateShown)
    {
        if (show)
            m_frameRateMeter->AttachToCamera(m_spScreenCamera);
        else
            m_frameRateMeter->DetachFromCamera(m_spScreenCamera);
    }
    m_frameRateShown = show;
}

bool NiApplication::Initialize()
{
    // The order matters: the input system's parameters take the renderer, so it has to exist by
    // then. The first failure stops the sequence, and what was created so far stays held by the
    // members. The renderer is given the window's handle, so the window should be created before
    // this call.
    if (!CreateCamera() || !CreateRenderer() || !CreateFrame() || !CreateInputSystem())
        return false;
    if (!CreateScene())
        return false;
    // The camera is created first but linked here, once renderer and scene both exist. The scene
    // is updated before the camera that will draw it.
    m_spCamera->SetRenderer(m_spRenderer);
    m_spCamera->SetScene(m_spScene);
    m_spScene->Update(0.0f);
    m_spScene->UpdateProperties();
    m_spCamera->Update(0.0f);
    return true;
}

void NiApplication::Terminate()
{
    if (m_frameRateMeter)
    {
        // The meter is shut down while the screen camera and renderer are still held; the members
        // below are let go afterwards.
        m_frameRateMeter->Shutdown();
        m_frameRateMeter.reset();
    }
    m_spScreenCamera = nullptr;
    m_spScene = nullptr;
    m_spCamera = nullptr;
    m_spRenderer = nullptr;
}

void NiApplication::UpdateInput()
{
    if (!m_spInputSystem)
        return;
    // The read call has to match the current mode, which ToggleInputMode can change between
    // frames. A lost device is handled at once, and the next frame simply reads again.
    const uint32_t result = m_spInputSystem->GetMode() == NiInputSystem::MAPPED
                                ? m_spInputSystem->ReadAllDevicesMapped()
                                : m_spInputSystem->ReadAllDevices();
    if (result == NIIERR_DEVICELOST)
        m_spInputSystem->HandleLostDevices();
}

void NiApplication::ProcessInput()
{
    if (!m_spInputSystem)
        return;
    // Q and Escape close the window (its destruction ends the loop); Tab switches the input
    // mode. A key counts when it went down since the last read.
    if (NiInputKeyboard* keyboard = m_spInputSystem->GetKeyboard())
    {
        // The message is posted, not dispatched, so the current frame finishes before a later
        // RunFrameStep handles the destruction.
        if (keyboard->KeyWasPressed(NiInputKeyboard::KEY_Q) ||
            keyboard->KeyWasPressed(NiInputKeyboard::KEY_ESCAPE))
            platform::PostMessage(GetWindowReference(), platform::WM_DESTROY, 0, 0);
        else if (keyboard->KeyWasPressed(NiInputKeyboard::KEY_TAB))
            ToggleInputMode();
    }
    // START pressed while SELECT is held on any pad closes it as well.
    for (uint32_t slot = 0; slot < NiInputSystem::MAX_GAMEPADS; ++slot)
    {
        NiInputGamePad* pad = m_spInputSystem->GetGamePad(slot);
        if (pad && pad->ButtonWentDown(NiInputGamePad::NIGP_START) &&
            pad->ButtonIsDown(NiInputGamePad::NIGP_SELECT))
            platform::PostMessage(GetWindowReference(), platform::WM_DESTROY, 0, 0);
    }
}

void NiApplication::OnIdle()
{
    // When the frame is not yet due, nothing is read or drawn and the frame count stays put. The
    // loop returns to the message queue at once.
    if (!MeasureTime())
        return;
    UpdateInput();
    // Works on the state that UpdateInput has just read, so the two calls must stay in this order.
    ProcessInput();
    if (m_frameRateShown && m_frameRateMeter)
    {
        m_frameRateMeter->TakeSample();
        m_frameRateMeter->UpdateDigits();
    }
    if (m_spCamera)
    {
        m_spCamera->ClearViewport(5); // colour and depth
        m_spCamera->Render();
        // The screen camera draws after the main camera so that its content lies over the scene,
        // and FinishFrame closes the frame after both.
        if (m_spScreenCamera)
            m_spScreenCamera->Render();
        m_spCamera->FinishFrame();
    }
    if (m_appWindow && m_appWindow->GetStatusBar())
        UpdateFrameRate();
    // Counted after UpdateFrameRate, so the rate computed there covers the frames completed before
    // this one.
    ++m_frameCount;
}

bool NiApplication::OnWindowResize(int32_t width, int32_t height, uint32_t, uint32_t)
{
    if (!m_appWindow)
        return true;
    m_appWindow->SetParentWidth(static_cast<uint32_t>(width));
    m_appWindow->SetParentHeight(static_cast<uint32_t>(height));
    m_appWindow->SetWidth(static_cast<uint32_t>(width));
    m_appWindow->SetHeight(static_cast<uint32_t>(height));
    return true;
}

// Returning true would mark the message as consumed; false lets DispatchWindowMessage go on to its
// default handling.
bool NiApplication::OnWindowMessage(const platform::WindowMessage&) { return false; }

bool NiApplication::CreateScene()
{
    // The default scene is an empty root node, enough for Initialize to update and the camera to
    // render.
    m_spScene = new NiNode(0);
    return true;
}

bool NiApplication::CreateCamera()
{
    m_spCamera = new NiCamera;
    // The view is 0.5 wide and 0.375 high, a ratio of 4:3.
    m_spCamera->AssignFrustum(ViewFrustum(-0.25f, 0.25f, 0.1875f, -0.1875f, 1.0f, 1000.0f));
    m_spCamera->SetViewPort(NiRect<float>(0.0f, 1.0f, 1.0f, 0.0f));
    return true;
}

bool NiApplication::CreateRenderer()
{
    NiRenderer* renderer = CreateRendererWithOptions(
        GetWindowReference(), m_appWindow ? m_appWindow->GetRenderWindowReference() : nullptr,
        m_showDeviceDialog, m_bitDepth, m_appWindow ? m_appWindow->GetWidth() : 0,
        m_appWindow ? m_appWindow->GetHeight() : 0, m_stencil, m_multithreaded, m_refRast,
        m_swVertex, m_nvPerfHUD, m_fullscreen);
    // Stored before the test, so after a failure GetRenderer returns null and not an earlier
    // renderer.
    m_spRenderer = renderer;
    if (!renderer)
        return false;
    renderer->SetBackgroundColor(NiColor(0.5f, 0.5f, 0.5f));
    return true;
}

std::unique_ptr<NiInputSystem::CreateParams> NiApplication::GetInputSystemCreateParams()
{
    auto params = std::make_unique<NiDI8InputSystem::DI8CreateParams>();
    params->m_spRenderer = m_spRenderer;
    params->m_uiKeyboardUsage = NIIUSAGE_NONEXCLUSIVE | NIIUSAGE_FOREGROUND;
    // The alternative mouse mode asks for exclusive use; otherwise the mouse is shared with other
    // programs. Both modes receive input just while the window is in the foreground.
    params->m_uiMouseUsage = m_altMouseMode ? (NIIUSAGE_EXCLUSIVE | NIIUSAGE_FOREGROUND)
                                            : (NIIUSAGE_NONEXCLUSIVE | NIIUSAGE_FOREGROUND);
    params->m_uiGamePadCount = 2;
    params->m_iAxisRangeLow = -100;
    params->m_iAxisRangeHigh = 100;
    params->m_pvInstance = GetApplicationInstance();
    params->m_hWnd = GetWindowReference();
    return params;
}

bool NiApplication::CreateInputSystem()
{
    NiInputSystem* input = nullptr;
    {
        // The inner block ends the parameters' life as soon as Create has returned.
        std::unique_ptr<NiInputSystem::CreateParams> params = GetInputSystemCreateParams();
        input = NiDI8InputSystem::Create(params.get());
    }
    if (!input)
        return false;
    // Held by the member before the polling starts, so the failure return below does not lose the
    // object.
    m_spInputSystem = input;
    // Polls without a pause until enumeration reports success. Two statuses give up; another
    // status leads to a further check, so this call blocks start-up for as long as enumeration
    // takes.
    for (;;)
    {
        const uint32_t status = input->CheckEnumeration();
        if (status == NIIERR_OK)
            break;
        if (status == NIIERR_ENUM_NOTCOMPLETE || status == NIIERR_ENUM_FAILED)
            return false;
    }
    input->OpenKeyboard();
    input->OpenMouse();
    // Devices are listed by the enumeration awaited above. Entries of other types are passed over,
    // as keyboard and mouse are already opened.
    for (InputDeviceDescription* description = input->GetFirstAvailableDevice(); description;
         description = input->GetNextAvailableDevice())
        if (description->m_eType == InputDeviceDescription::NIID_GAMEPAD)
            input->OpenGamePad(description);
    return true;
}

void NiApplication::ToggleInputMode()
{
    if (m_spInputSystem)
        m_spInputSystem->ToggleMode();
}

bool NiApplication::MeasureTime()
{
    // The value -1 marks a clock that has not started. The first call takes its start time here,
    // so the time before the loop does not count as a frame.
    if (m_lastTime == -1.0f)
    {
        m_lastTime = static_cast<float>(GetElapsedSeconds());
        m_accumTime = 0.0f;
        m_frameCount = 0;
    }
    m_currentTime = static_cast<float>(GetElapsedSeconds());
    m_frameTime = m_currentTime - m_lastTime;
    // A clock that steps back counts as no time passed, which keeps m_accumTime from decreasing.
    if (m_frameTime < 0.0f)
        m_frameTime = 0.0f;
    m_lastTime = m_currentTime;
    m_accumTime += m_frameTime;
    // Time accumulates on each call, but a frame is due only after the minimum period. With a
    // period of 0.02 and the last frame at 1.00, a call at 1.01 returns false and one at 1.02 or
    // later returns true. m_frameTime is the time since the previous call, not since the last
    // drawn frame.
    if (m_accumTime >= m_lastFrameTime + m_minFramePeriod)
    {
        m_lastFrameTime = m_accumTime;
        return true;
    }
    return false;
}

void NiApplication::UpdateFrameRate()
{
    // Counts down so that the text is renewed once per m_captionInterval calls; an interval of 30
    // renews it on the 30th call after the last renewal.
    if (m_captionCountdown > 0)
        --m_captionCountdown;
    if (m_captionCountdown != 0)
        return;
    if (m_accumTime <= 0.0f)
        m_framesPerSecond = 0.0f;
    else if (m_accumTime > m_lastCaptionTime)
        m_framesPerSecond = static_cast<float>(m_frameCount - m_lastCaptionFrames) /
                            (m_accumTime - m_lastCaptionTime);
    char text[64];
    std::snprintf(text, sizeof text, "fps: %.1f", m_framesPerSecond);
    if (m_appWindow)
        m_appWindow->SetStatusText(0, text);
    m_captionCountdown = m_captionInterval;
    m_lastCaptionTime = m_accumTime;
    m_lastCaptionFrames = m_frameCount;
}

void NiApplication::SetMaximumFrameRate(float rate)
{
    // A limit of 50 gives a period of 0.02 seconds. Zero or a negative rate gives 0.00001 seconds,
    // in practice no limit, and avoids dividing by zero.
    m_minFramePeriod = rate < 0.00001f ? 0.00001f : 1.0f / rate;
}

bool NiApplication::RunFrameStep()
{
    platform::WindowMessage message;
    // One message is taken per step and frames wait until the queue is empty, so pending input and
    // size changes take effect before the next frame.
    if (platform::PeekMessage(&message, true))
    {
        if (message.message == platform::WM_QUIT)
            return false;
        DispatchWindowMessage(message);
        return true;
    }
    OnIdle();
    return true;
}

void NiApplication::MainLoop()
{
    while (RunFrameStep())
    {
    }
}

void NiApplication::DispatchWindowMessage(const platform::WindowMessage& message)
{
    switch (message.message)
    {
    case platform::WM_DESTROY:
        OnWindowDestroy(0, 0);
        // The quit message goes through the queue, so messages already waiting are still handled
        // before RunFrameStep returns false.
        platform::PostMessage(nullptr, platform::WM_QUIT, 0, 0);
        return;
    case platform::WM_SIZE:
        // The low 16 bits hold the width and the high 16 bits the height: 0x01E00280 means 640 x
        // 480.
        OnWindowResize(static_cast<int32_t>(message.lParam & 0xFFFF),
                       static_cast<int32_t>((message.lParam >> 16) & 0xFFFF),
                       static_cast<uint32_t>(message.wParam), 0);
        return;
    default:
        // Asked before the default handling, so a handler that returns true for WM_CLOSE keeps the
        // window open.
        if (OnWindowMessage(message))
            return;
        // Default handling: a close request destroys the window, whose procedure then sees
        // WM_DESTROY (the SDL window itself goes with the application object).
        if (message.message == platform::WM_CLOSE && message.hwnd)
            DispatchWindowMessage(platform::WindowMessage{message.hwnd, platform::WM_DESTROY, 0, 0});
        return;
    }
}

void NiApplication::SetCommandLine(std::string_view text)
{
    // Empty text keeps the previous command line. Other text replaces the object, so pointers to
    // the old one become invalid.
    if (text.empty())
        return;
    delete ms_pkCommand;
    ms_pkCommand = new CommandLine(text);
}

void NiApplication::ApplyEngineSwitches()
{
    if (!ms_pkCommand || !ms_pkApplication)
        return;
    // Boolean marks the switch as used, so a second call finds nothing new, but flags already set
    // remain. Full screen given here also suppresses the device dialog.
    if (ms_pkCommand->Boolean("full"))
    {
        ms_pkApplication->m_fullscreen = true;
        ms_pkApplication->m_showDeviceDialog = false;
    }
    // -refrast takes precedence: when it is present, -swvertex is not looked up and its token
    // stays unused.
    if (ms_pkCommand->Boolean("refrast"))
        ms_pkApplication->m_refRast = true;
    else if (ms_pkCommand->Boolean("swvertex"))
        ms_pkApplication->m_swVertex = true;
    if (ms_pkCommand->Boolean("nvperf"))
        ms_pkApplication->m_nvPerfHUD = true;
}

platform::HWND NiApplication::GetApplicationWindow()
{
    return ms_pkApplication ? ms_pkApplication->GetWindowReference() : nullptr;
}

void* NiApplication::GetApplicationInstance()
{
    // Only the address matters: it serves as a non-null handle for this process while an
    // application object exists.
    static char instance;
    return ms_pkApplication ? &instance : nullptr;
}

bool NiApplication::IsApplicationFullscreen()
{
    return ms_pkApplication && ms_pkApplication->m_fullscreen;
}

float NiApplication::GetApplicationTime()
{
    return ms_pkApplication ? ms_pkApplication->m_accumTime : 0.0f;
}

void NiApplication::GetRendererDisplaySize(uint32_t& width, uint32_t& height)
{
    NiRenderer* renderer = NiRenderer::GetRenderer();
    // Without a renderer the arguments stay untouched, so callers should set them beforehand.
    if (!renderer)
        return;
    width = renderer->GetBufferWidth();
    height = renderer->GetBufferHeight();
}

const char* NiApplication::MakeMediaPath(const char* file)
{
    // Root and file are joined without a separator, so the root must end with a slash:
    // "./../../Data/" and "a.dat" give "./../../Data/a.dat". The result lives in a shared buffer
    // that the next call overwrites, and is cut at 255 characters.
    std::snprintf(g_mediaPath, sizeof g_mediaPath, "%s%s", g_mediaRoot, file ? file : "");
    return g_mediaPath;
}

void NiApplication::SetMediaRoot(const char* root)
{
    // Copied into the buffer, so the caller's string need not outlive the call. Null gives an
    // empty root, which leaves file names as passed.
    std::snprintf(g_mediaRoot, sizeof g_mediaRoot, "%s", root ? root : "");
}

std::string LeakReportText(uint32_t initialCount, uint32_t finalCount)
{
    char text[160];
    std::snprintf(text, sizeof text, "\nDevazive NiRefObject counts:  initial = %u, final = %u. ",
                  initialCount, finalCount);
    std::string report = text;
    // Compares before subtracting because the counts are unsigned. An initial count of 2 and a
    // final one of 5 report 3 leaked objects; equal or lower final counts report none.
    if (finalCount > initialCount)
    {
        // The buffer can be reused because its first text was already copied into report.
        std::snprintf(text, sizeof text, "Application is leaking %u objects\n\n",
                      finalCount - initialCount);
        report += text;
    }
    else
        report += "Application has no object leaks.\n\n";
    return report;
}
