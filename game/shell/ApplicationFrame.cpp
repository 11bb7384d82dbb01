// The loop step, the frame, the window messages and the entry into and exit from a game.
#include "game/shell/Application.h"

#include "engine/dx9/NiDX9Direct3DTexture.h"
#include "engine/dx9/NiDX9Renderer.h"
#include "engine/main/FrameRateMeter.h"
#include "engine/main/NiCamera.h"
#include "engine/main/NiColor.h"
#include "engine/main/NiRenderer.h"
#include "engine/main/NiScreenGeometry.h"
#include "game/ai/AISystemImpl.h"
#include "game/audio/CAudioSystemImpl.h"
#include "game/construction/TerraformSystemImpl.h"
#include "game/data/LogFiles.h"
#include "game/devtools/PerformanceStatisticsImpl.h"
#include "game/economy/GameObjectivesImpl.h"
#include "game/graphics/CameraSystemImpl.h"
#include "game/graphics/CursorSystemImpl.h"
#include "game/graphics/DirectCameraControllerImpl.h"
#include "game/graphics/GraphicSiblings.h"
#include "game/environment/CExteriorAreaImpl.h"
#include "game/environment/CWeatherSystemImpl.h"
#include "game/graphics/GraphicSystemImpl.h"
#include "game/gui/GUIGraphicSystemImpl.h"
#include "game/gui/GUIImpl.h"
#include "game/hud/GUIMainImpl.h"
#include "game/panels/GUIPieMenuImpl.h"
#include "game/panels/GUIPinBoardImpl.h"
#include "game/panels/ObjectInfoImpl.h"
#include "game/shell/DirectInputSystemImpl.h"
#include "game/shell/EventSystemImpl.h"
#include "game/shell/InputSystemImpl.h"
#include "game/shell/TestScreenShot.h"
#include "game/shell/TimerImpl.h"
#include "game/shell/VideoPlayer.h"
#include "game/world/World.h"
#include "platform/d3d9/D3D9.h"
#include "platform/d3d9/OpenGLDevice.h"
#include "platform/d3dx9/D3DXTexture.h"
#include "platform/win32/Clock.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/Dialog.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/Window.h"
#include "platform/win32/WindowMessageQueue.h"

#include <atomic>
#include <cmath>

namespace
{
std::atomic<bool> g_closeRequested{false};
bool g_screenshotRequested = false;
bool g_screenshotWithGUI = false;
bool g_screenshotThird = false;
std::u16string g_screenshotFolder;
std::u16string g_screenshotName;
// The texture every screenshot is also copied into (one reference), or null.
NiTexture* g_screenshotTarget = nullptr;

// Saves the requested screenshot (into the target texture as well) and clears the request.
void TakeRequestedScreenshot()
{
    GRAPHICSYSTEM().SaveScreenshot(g_screenshotFolder, g_screenshotName, g_screenshotTarget, false,
                                   false);
    g_screenshotRequested = false;
    g_screenshotFolder.clear();
    g_screenshotName.clear();
}
} // namespace

namespace shell
{
void RequestWindowClose()
{
    g_closeRequested.store(true);
}

void RequestScreenshot(bool withGUI, bool third, const std::u16string& folder,
                       const std::u16string& name)
{
    g_screenshotRequested = true;
    g_screenshotWithGUI = withGUI;
    g_screenshotThird = third;
    g_screenshotFolder = folder;
    g_screenshotName = name;
}

bool ScreenshotRequested()
{
    return g_screenshotRequested;
}

void ReleaseScreenshotTarget()
{
    if (g_screenshotTarget)
        g_screenshotTarget->DecRefCount();
    g_screenshotTarget = nullptr;
}
} // namespace shell

namespace
{
// When nothing is due (no frame, no event, no timer), the idle step waits for the next window
// or input message, at most until the earliest due time, instead of running again at once.
void WaitUntilDue(const Application& app)
{
    float wait = app.GetTimeToNextFrame();
    for (float left : {EVENTSYSTEM().GetTimeToNextEvent(), TIMER().GetTimeToNextDue()})
        if (left >= 0.0f && left < wait)
            wait = left;
    // Rounded up: a wait cut to the whole millisecond below would leave the step spinning
    // through the last fraction of a millisecond before every due frame.
    // A wait of nothing only looks at the queue; on the frame clock it moves time by a
    // millisecond, so that a step whose due time the float sums never quite reach goes on.
    platform::WaitMessage(static_cast<uint32_t>(std::ceil(wait * 1000.0f)));
}
} // namespace

bool Application::RunFrameStep()
{
    bool quit = false;
    if (!PumpMessage(quit))
        OnIdle();
    return !quit;
}

bool Application::PumpMessage(bool& quit)
{
    // A termination signal is the same as closing the window, also while a modal box or the
    // video player runs its own loop over this step.
    if (g_closeRequested.exchange(false))
    {
        if (platform::HWND window = GetWindowReference())
            platform::PostMessage(window, platform::WM_CLOSE, 0, 0);
        else
            platform::RequestQuit(0);
    }
    if (DIRECTINPUTSYSTEM().Poll())
    {
        ++m_windowMessages;
        return true;
    }
    platform::WindowMessage message;
    if (!platform::PeekMessage(&message, true))
        return false;
    if (message.message == platform::WM_QUIT)
    {
        quit = true;
        return true;
    }
    // Any message may change what the window shows (exposure, size, focus, input).
    ++m_windowMessages;
    DispatchWindowMessage(message);
    return true;
}

void Application::OnIdle()
{
    if (CheckDevice())
        return;
    EVENTSYSTEM().Update(GetFrameTime());
    TIMER().Tick();
    // Open developer dialogs run their timers on the real time since the last frame (a modal
    // loop ticks the timer between its frames as well).
    static float s_DialogClock = TIMER().GetRealTime();
    const float realTime = TIMER().GetRealTime();
    platform::RunDialogTimers(realTime - s_DialogClock);
    s_DialogClock = realTime;
    if (!MeasureTime())
    {
        WaitUntilDue(*this);
        return;
    }
    m_frameTimeStamp = GetAccumTime();
    UpdateFrame();
    PrepareFrame();
    // A frame that would show the same picture as the last one is neither drawn nor presented.
    if (!m_frameChanges.NeedsFrame(CollectFrameSignature(), GetAccumTime()))
        return;
    DrawFrame();
    IncrementFrameCount();
}

FrameSignature Application::CollectFrameSignature() const
{
    FrameSignature signature;
    const EventSystemImpl& events = EVENTSYSTEM();
    signature.messages = m_windowMessages + events.GetInputCount();
    signature.gameTicks = AISYSTEM().GetTickCount();
    if (const NiCamera* camera = CAMERASYSTEM().GetMasterCamera())
    {
        signature.hasCamera = true;
        float* out = signature.camera.data();
        const Matrix33& rotate = camera->GetWorldRotate();
        for (const auto& row : rotate.m)
            for (float value : row)
                *out++ = value;
        const NiPoint3& translate = camera->GetWorldTranslate();
        *out++ = translate.x;
        *out++ = translate.y;
        *out++ = translate.z;
        *out++ = camera->GetWorldScale();
        const ViewFrustum& frustum = camera->GetViewFrustum();
        *out++ = frustum.m_fLeft;
        *out++ = frustum.m_fRight;
        *out++ = frustum.m_fTop;
        *out++ = frustum.m_fBottom;
        *out++ = frustum.m_fNear;
        *out++ = frustum.m_bOrtho ? -frustum.m_fFar : frustum.m_fFar;
        const NiRect<float>& port = camera->GetViewPort();
        *out++ = port.m_left;
        *out++ = port.m_right;
        *out++ = port.m_top;
        *out = port.m_bottom;
    }
    bool live = false;
    signature.gui = GUIGRAPHICSYSTEM().ContentHash(live);
    signature.cursorKind = CURSORSYSTEM().GetCurrentKind();
    signature.mouseX = events.GetLastMouseX();
    signature.mouseY = events.GetLastMouseY();
    const TerraformSystemImpl& terraform = TERRAFORMSYSTEM();
    signature.terrainBusy = terraform.IsActive() || terraform.HasChangedTerrain();
    // The frame-rate meter, while shown, counts the drawn frames.
    const FrameRateMeter* meter = GRAPHICSYSTEM().GetFrameRateMeter();
    const bool meterShown = meter && meter->GetRoot() && meter->GetRoot()->GetParent();
    signature.every = live || g_screenshotRequested || m_videoPlaying || meterShown;
    return signature;
}

bool Application::CheckDevice()
{
    auto* renderer = dynamic_cast<NiDX9Renderer*>(NiRenderer::GetRenderer());
    if (!renderer || !renderer->GetD3DDevice())
        return true;
    const uint32_t level = static_cast<uint32_t>(renderer->GetD3DDevice()->TestCooperativeLevel());
    if (level == 0x88760827u)
    {
        RequestQuit();
        return true;
    }
    if (level == 0x88760868u)
    {
        platform::Sleep(250);
        return true;
    }
    if (GetFullscreen() && !platform::IsForegroundWindow(GetWindowReference()))
    {
        platform::MinimizeWindow(GetWindowReference());
        return true;
    }
    return false;
}

void Application::UpdateFrame()
{
    if (!NiRenderer::GetRenderer())
        return;
    CAMERASYSTEM().UpdateAllCameras();
    NiCamera* camera = CAMERASYSTEM().GetMasterCamera();
    if (!camera)
        return;
    GraphicSystemImpl& graphics = GRAPHICSYSTEM();
    const NiPoint3& eye = camera->GetWorldLocation();
    graphics.m_CameraWaterDepth = WORLD().GetWaterDepthAt(eye.x, eye.y, eye.z);
    if (graphics.m_GroundSwitch)
        graphics.Siblings().UpdateGroundViewer(camera);
    if (FrameRateMeter* meter = graphics.GetFrameRateMeter())
    {
        meter->TakeSample();
        meter->UpdateDigits();
    }
    graphics.RefreshShadows(camera);
}

void Application::RenderFrame()
{
    PrepareFrame();
    DrawFrame();
}

void Application::PrepareFrame()
{
    if (!NiRenderer::GetRenderer())
        return;
    RequestTestScreenShot();
    // The tutorial arrow follows the widget it points at.
    GAMEOBJECTIVES().PositionStickyArrow();
    GUI().Update();
    GUIPINBOARD().KeepDialogInFront();
    // The ring shows again once "observe" has handed the camera to its object.
    PIEMENU().ShowIfObserving();
    OBJECTINFO().RenderPreview();
}

void Application::DrawFrame()
{
    NiRenderer* renderer = NiRenderer::GetRenderer();
    if (!renderer)
        return;
    NiCamera* camera = CAMERASYSTEM().GetMasterCamera();
    const bool master = camera != nullptr;
    const bool covered = master && GRAPHICSYSTEM().CoversScreen();
    uint32_t flags = NiRenderer::CLEAR_BACKBUFFER | NiRenderer::CLEAR_ZBUFFER;
    if (!master || !covered)
        renderer->SetBackgroundColor(NiColor(0.2f, 0.2f, 0.2f));
    else
    {
        renderer->SetBackgroundColor(NiColor(0.0f, 0.0f, 0.0f));
        flags = NiRenderer::CLEAR_ZBUFFER;
    }
    // A headless replay draws only the frames it looks at; whatever draws outside this frame
    // (the level shot, loading screens) draws as usual.
    auto* dx9 = NiDynamicCast(NiDX9Renderer, renderer);
    platform::IDirect3DDevice9* device = dx9 ? dx9->GetD3DDevice() : nullptr;
    if (device)
        platform::SetOpenGLBackBufferDrawing(device,
                                             g_screenshotRequested || TestFrameIsLookedAt());
    renderer->ClearBuffer(nullptr, flags);
    renderer->BeginFrame();
    if (camera)
    {
        GRAPHICSYSTEM().Render(camera, false);
        // The bloom works on the finished scene in the back buffer outside an open scene, and
        // the GUI is drawn over it afterwards.
        if (GRAPHICSYSTEM().GetPostProcess())
        {
            renderer->EndFrame();
            GRAPHICSYSTEM().ApplyPostProcess(camera);
            renderer->BeginFrame();
        }
    }
    // The line from the pie menu's centre to its object, in the scene under the GUI.
    if (camera)
        PIEMENU().DrawConnectingLine(camera);
    if (master && g_screenshotRequested && !g_screenshotWithGUI)
        TakeRequestedScreenshot();
    GUIGRAPHICSYSTEM().Render();
    CURSORSYSTEM().DrawRenderCursor(EVENTSYSTEM().GetLastMouseX(), EVENTSYSTEM().GetLastMouseY());
    renderer->EndFrame();
    if (g_screenshotRequested)
        TakeRequestedScreenshot();
    renderer->DisplayFrame();
    if (device)
        platform::SetOpenGLBackBufferDrawing(device, true);
}

void Application::RenderGUIOnly()
{
    NiRenderer* renderer = NiRenderer::GetRenderer();
    if (!renderer)
        return;
    renderer->SetBackgroundColor(NiColor(0.0f, 0.0f, 0.0f));
    renderer->ClearBuffer(nullptr, NiRenderer::CLEAR_BACKBUFFER | NiRenderer::CLEAR_ZBUFFER);
    renderer->BeginFrame();
    GUIGRAPHICSYSTEM().Render();
    renderer->EndFrame();
    renderer->DisplayFrame();
}

bool Application::OnWindowMessage(const platform::WindowMessage& message)
{
    using namespace platform;
    if (m_videoPlaying)
    {
        switch (message.message)
        {
        case WM_KEYUP:
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
        case WM_MBUTTONUP:
            VIDEOPLAYER().OnEvent(1);
            return true;
        case WM_TIMER:
            if (message.wParam != VIDEOPLAYER().GetTimerId())
                return false;
            VIDEOPLAYER().OnEvent(2);
            return true;
        case WM_APP + 2:
            VIDEOPLAYER().OnEvent(0);
            return true;
        default:
            return false;
        }
    }
    switch (message.message)
    {
    case WM_SETFOCUS:
        return OnSetFocus();
    case WM_KILLFOCUS:
        return OnKillFocus();
    case WM_CLOSE:
        return OnClose();
    case WM_QUERYENDSESSION:
        return OnQueryEndSession();
    case WM_SYSCOMMAND:
        if (message.wParam == SC_SCREENSAVE || message.wParam == SC_MONITORPOWER)
            return true;
        break;
    case WM_APP + 1:
        AUDIOSYSTEM().ProcessMusicEvents();
        return true;
    default:
        break;
    }
    return INPUTSYSTEM().ProcessMessage(message);
}

bool Application::OnSetFocus()
{
    shell::WindowActive() = true;
    return true;
}

bool Application::OnKillFocus()
{
    shell::WindowActive() = false;
    return true;
}

bool Application::OnClose()
{
    if (EVENTSYSTEM().IsReplaying())
    {
        EVENTSYSTEM().Stop();
        EVENTSYSTEM().Start(GetApplicationTime());
        return true;
    }
    return false;
}

bool Application::SetDisplayMode(uint32_t width, uint32_t height, bool fullscreen)
{
    if (width == 0 || height == 0)
        return true;
    const int32_t result =
        platform::ChangeDisplaySettings(GetWindowReference(), width, height, fullscreen);
    if (result == platform::DISP_CHANGE_SUCCESSFUL)
        return true;
    const char16_t* reason = u"";
    switch (result)
    {
    case platform::DISP_CHANGE_RESTART:
        reason = u"The computer must be restarted in order for the graphics mode to work.";
        break;
    case platform::DISP_CHANGE_BADPARAM:
        reason = u"An invalid parameter was passed in. This can include an invalid flag or "
                 u"combination of flags.";
        break;
    case platform::DISP_CHANGE_BADFLAGS:
        reason = u"An invalid set of flags was passed in.";
        break;
    case platform::DISP_CHANGE_NOTUPDATED:
        reason = u"Unable to write settings to the registry.";
        break;
    case platform::DISP_CHANGE_BADMODE:
        reason = u"The graphics mode is not supported.";
        break;
    case platform::DISP_CHANGE_FAILED:
        reason = u"The display driver failed the specified graphics mode.";
        break;
    default:
        break;
    }
    LOGFILES().LogConsole(false, u"ChangeDisplaySetting failed:");
    LOGFILES().LogConsole(false, reason);
    return false;
}

bool Application::CreateScreenshotTarget(NiRenderer* renderer)
{
    auto* dx9 = NiDynamicCast(NiDX9Renderer, renderer);
    platform::IDirect3DDevice9* device = dx9 ? dx9->GetD3DDevice() : nullptr;
    platform::IDirect3DTexture9* texture = nullptr;
    if (!device ||
        platform::FAILED(
            platform::D3DXCreateTexture(device, dx9->GetBufferWidth(), dx9->GetBufferHeight(), 1,
                                        platform::D3DUSAGE_RENDERTARGET, platform::D3DFMT_X8R8G8B8,
                                        platform::D3DPOOL_DEFAULT, &texture)) ||
        !texture)
        return false;
    NiPointer<NiDX9Direct3DTexture> wrapped;
    dx9->CreateTextureFromD3D(wrapped, texture);
    if (!wrapped)
    {
        texture->Release();
        return false;
    }
    shell::ReleaseScreenshotTarget();
    g_screenshotTarget = wrapped;
    g_screenshotTarget->IncRefCount();
    return true;
}

bool Application::OnDeviceReset(bool before)
{
    // A reset device has lost its picture.
    m_frameChanges.Invalidate();
    if (before)
        shell::ReleaseScreenshotTarget();
    platform::OutputDebugString(before ? "device reset before..." : "device reset after...");
    if (!before)
        CreateScreenshotTarget(NiRenderer::GetRenderer());
    PERFORMANCESTATISTICS().OnDeviceReset(before);
    GRAPHICSYSTEM().OnDeviceReset(before);
    // The weather takes the device again and clears its particles.
    WEATHERSYSTEM().InitDevice();
    return true;
}

bool Application::InitializeIngame()
{
    if (!shell::StartupFinished() || shell::InGame())
        return false;
    CURSORSYSTEM().SetCursor(CursorSystemImpl::CURSOR_WAIT, 0);
    AUDIOSYSTEM().SetInGame(true);
    if (!GUIMAIN().InitGameGUI())
    {
        LOGFILES().m_File = u".\\Application\\Source\\Application";
        LOGFILES().m_Line = __LINE__;
        LOGFILES().LogError(false, u"GUIMAIN().InitGameGUI() failed!");
        CURSORSYSTEM().SetCursor(CursorSystemImpl::CURSOR_ARROW, 0);
        return false;
    }
    if (!GAMEOBJECTIVES().InitIngame())
    {
        LOGFILES().m_File = u".\\Application\\Source\\Application";
        LOGFILES().m_Line = __LINE__;
        LOGFILES().LogError(false, u"GAMEOBJECTIVES().InitIngame() failed!");
        return false;
    }
    shell::InGame() = true;
    m_frameChanges.Invalidate();
    // The main menu has gone: the camera answers the player again.
    DIRECTCAMERACONTROLLER().SetEnabled(true);
    CURSORSYSTEM().SetCursor(CursorSystemImpl::CURSOR_ARROW, 0);
    return true;
}

void Application::ExitIngame()
{
    g_screenshotRequested = g_screenshotWithGUI = g_screenshotThird = false;
    g_screenshotFolder.clear();
    g_screenshotName.clear();
    CURSORSYSTEM().SetCursor(CursorSystemImpl::CURSOR_WAIT, 0);
    AUDIOSYSTEM().SetInGame(false);
    // The sky is shown again, whatever the game had switched off.
    EXTERIORAREA().m_SkydomeVisible = true;
    GUIMAIN().ExitGameGUI();
    GAMEOBJECTIVES().ExitIngame();
    CURSORSYSTEM().SetCursor(CursorSystemImpl::CURSOR_ARROW, 0);
    shell::InGame() = false;
    m_frameChanges.Invalidate();
}
