#pragma once
// The hunter overlay of the anaesthesia, photo and observer modes.
// TODO: only the layout and the calls the main GUI makes: the modes and their per-frame handler
// come with the hunter overlay.
#include "game/hud/GUIScreen.h"
#include "game/shell/Singleton.h"

class HuntermodeImpl : public GUIScreen
{
public:
    HuntermodeImpl();
    ~HuntermodeImpl() override;

    // Loads "huntermode.txt"; false when it does not load.
    bool Init();
    // Opens the screen modally (every other screen closes, the game pauses).
    void Show();
    // Closes it when it is open (the game resumes).
    void Hide();

    // The overlay's mode: 0 none, 1 hunter (anaesthesia), 2 photo.
    // TODO: the modes, their layer and what entering and leaving them does come with the
    // overlay; until then the mode is only kept. The overlay counts as present once its layer
    // exists or SetPresent (tests) says so, and as shown while present and in a mode.
    int32_t GetMode() const { return m_Mode; }
    void SetMode(int32_t mode) { m_Mode = mode; }
    // Leaves the current mode.
    void Leave()
    {
        m_Mode = 0;
        ++m_LeaveCount;
    }
    bool IsPresent() const { return GetLayer() != nullptr || m_Present; }
    bool IsShown() const { return IsOpen() || (m_Present && m_Mode != 0); }
    void SetPresent(bool present) { m_Present = present; }
    int32_t m_LeaveCount = 0;

private:
    int32_t m_Mode = 0;
    bool m_Present = false;
};

TAMBER_DECLARE_SYSTEM(HUNTERMODE, HuntermodeImpl)
