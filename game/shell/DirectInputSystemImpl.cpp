/*
 * Creates the engine's DirectInput system for a window and turns the mouse's relative movement
 * into queued events. The handles have to be set before Initialize, which creates the system,
 * waits for the device enumeration and opens the mouse. Enable and Disable only switch a flag that
 * Poll tests. Poll reads the devices and hands its findings to EVENTSYSTEM, which delivers them in
 * its own update.
 */
#include "game/shell/DirectInputSystemImpl.h"

#include "game/shell/EventSystemImpl.h"

#include "engine/app/NiApplication.h"
#include "engine/app/NiDI8InputSystem.h"
#include "engine/main/NiRenderer.h"

TAMBER_DEFINE_SYSTEM(DIRECTINPUTSYSTEM, DirectInputSystemImpl)

DirectInputSystemImpl::DirectInputSystemImpl() = default;
// Defined here because the header only forward-declares NiInputSystem, while destroying the
// NiPointer member needs the full type.
DirectInputSystemImpl::~DirectInputSystemImpl() = default;

NiInputSystem* DirectInputSystemImpl::GetInputSystem() const { return m_inputSystem; }

void DirectInputSystemImpl::SetApplicationHandles(void* instance, platform::HWND window)
{
    m_instance = instance;
    m_window = window;
}

bool DirectInputSystemImpl::Initialize()
{
    NiDI8InputSystem::DI8CreateParams params;
    params.m_spRenderer = NiRenderer::GetRenderer();
    params.m_uiKeyboardUsage = NIIUSAGE_FOREGROUND | NIIUSAGE_NONEXCLUSIVE;
    params.m_uiMouseUsage = NIIUSAGE_FOREGROUND | NIIUSAGE_NONEXCLUSIVE;
    params.m_uiGamePadCount = 0;
    params.m_iAxisRangeLow = -100;
    params.m_iAxisRangeHigh = 100;
    // A handle left null falls back to that of the application frame, each of the two on its own.
    params.m_pvInstance = m_instance ? m_instance : NiApplication::GetApplicationInstance();
    params.m_hWnd = m_window ? m_window : NiApplication::GetApplicationWindow();
    m_inputSystem = NiDI8InputSystem::Create(&params);
    if (!m_inputSystem)
        return false;
    // Codes other than ready and not-complete are asked again; a bound keeps an unexpected
    // code from hanging the start-up.
    for (int attempt = 0; attempt < 1000; ++attempt)
    {
        const uint32_t status = m_inputSystem->CheckEnumeration();
        if (status == NIIERR_OK)
        {
            m_inputSystem->OpenMouse();
            return true;
        }
        if (status == NIIERR_ENUM_NOTCOMPLETE || status == NIIERR_ENUM_FAILED)
            return false;
    }
    return false;
}

bool DirectInputSystemImpl::Enable()
{
    m_enabled = true;
    return true;
}

bool DirectInputSystemImpl::Disable()
{
    m_enabled = false;
    return true;
}

// Dropping the pointer is enough to make Poll return false, even while m_enabled is still set.
void DirectInputSystemImpl::Shutdown() { m_inputSystem = nullptr; }

bool DirectInputSystemImpl::Poll()
{
    if (!m_enabled || !m_inputSystem)
        return false;
    // After a lost device is handled the poll simply goes on, and the mouse is read in the same
    // call.
    if (m_inputSystem->ReadAllDevices() == NIIERR_DEVICELOST)
        m_inputSystem->HandleLostDevices();
    NiInputMouse* mouse = m_inputSystem->GetMouse();
    if (!mouse)
        return false;
    bool queued = false;
    static constexpr int32_t kKinds[3] = {evtMouseAxisX, evtMouseAxisY, evtMouseAxisZ};
    // Each axis that moved gives one event, its index choosing the kind: deltas of 5, 0 and -120
    // queue evtMouseAxisX with 5 and evtMouseAxisZ with -120.
    for (uint32_t axis = 0; axis < 3; ++axis)
    {
        const int32_t reading = mouse->GetPositionDelta(axis);
        if (reading == 0)
            continue;
        EventData event;
        event.type = kKinds[axis];
        event.value = reading;
        EVENTSYSTEM().QueueEvent(event);
        queued = true;
    }
    return queued;
}
