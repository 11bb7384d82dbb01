#pragma once
// The main menu: only the calls the application and the main GUI make. TODO: the main-menu
// screen (its widgets and handlers, the screens it opens and the other steps of entering it) is
// not built yet; until its layout "mainmenue.txt" exists, Init succeeds without it (the
// start-up needs it).
#include "game/hud/GUIScreen.h"
#include "game/shell/Singleton.h"

class MainMenuImpl : public GUIScreen
{
public:
    MainMenuImpl();
    ~MainMenuImpl() override;
    // Loads the layout when there is one; true.
    bool Init();
    // Fades the music and hides the menu.
    void Hide();
    // Removes the layout (shutdown).
    void ReleaseLayout();
    // Loads the scene behind the menu: "mainmenu.krv" from the program's folder and the folder
    // in which the level file-name index lists it, through the save game. A missing or damaged
    // level leaves the menu without a background; nothing is reported. True.
    bool Open();
};

TAMBER_DECLARE_SYSTEM(MAINMENU, MainMenuImpl)
