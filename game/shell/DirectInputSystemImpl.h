#pragma once
// Owns the engine's DirectInput input system and turns the relative movement of the mouse into
// evtMouseAxisX, evtMouseAxisY and evtMouseAxisZ events. Keys and buttons come from window
// messages (InputSystemImpl).
#include "game/shell/Singleton.h"

#include "engine/main/NiPointer.h"
#include "platform/win32/WindowMessages.h"

class NiInputSystem;

class DirectInputSystemImpl
{
public:
    DirectInputSystemImpl();
    virtual ~DirectInputSystemImpl();

    // The module instance and the window the devices belong to (the main window); set
    // before Initialize.
    void SetWindow(void* instance, platform::HWND window)
    {
        m_instance = instance;
        m_window = window;
    }
    bool Initialize();
    bool Enable();
    bool Disable();
    void Shutdown();
    // Queues the mouse movement of one read; true when an event was queued.
    bool Poll();

    bool IsEnabled() const { return m_enabled; }
    NiInputSystem* GetInputSystem() const;

    // The same for callers without an application frame (Initialize otherwise takes the
    // frame's module instance and main window).
    void SetApplicationHandles(void* instance, platform::HWND window);

private:
    NiPointer<NiInputSystem> m_inputSystem;
    bool m_enabled = false;
    void* m_instance = nullptr;
    platform::HWND m_window = nullptr;
};

TAMBER_DECLARE_SYSTEM(DIRECTINPUTSYSTEM, DirectInputSystemImpl)
