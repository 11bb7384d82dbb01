#pragma once
// The help screen.
// TODO: only the layout and the calls the main GUI makes: the help pages come with the help
// screen.
#include "game/hud/GUIScreen.h"
#include "game/shell/Singleton.h"

class GUIHelpImpl : public GUIScreen
{
public:
    GUIHelpImpl();
    ~GUIHelpImpl() override;

    // Loads "help.txt"; false when it does not load.
    bool Init();
    // Opens the screen modally (every other screen closes, the game pauses).
    void Show();
    // Closes it when it is open (the game resumes).
    void Hide();
};

TAMBER_DECLARE_SYSTEM(GUIHELP, GUIHelpImpl)
