#pragma once
// Turns the keyboard and mouse messages of the game window into events of the event system.
#include "game/shell/Singleton.h"

#include "platform/win32/WindowMessages.h"

class InputSystemImpl
{
public:
    InputSystemImpl();
    virtual ~InputSystemImpl();

    bool Initialize();
    void Enable();
    bool Disable();
    void Shutdown();
    bool IsEnabled() const { return m_enabled; }

    // Queues the event of one window message; true when the message was handled.
    bool ProcessMessage(const platform::WindowMessage& message);

private:
    bool m_enabled = false;
};

TAMBER_DECLARE_SYSTEM(INPUTSYSTEM, InputSystemImpl)
