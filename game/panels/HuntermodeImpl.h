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
};

TAMBER_DECLARE_SYSTEM(HUNTERMODE, HuntermodeImpl)
