#pragma once
// The main menu: only the calls the application makes. TODO: the main-menu screen (its layout,
// widgets and handlers, and the other steps of entering it) is not built yet.
#include "game/shell/Singleton.h"

class MainMenuImpl
{
public:
    MainMenuImpl() = default;
    virtual ~MainMenuImpl() = default;
    // Loads the scene behind the menu: "mainmenu.krv" from the program's folder and the folder
    // in which the level file-name index lists it, through the save game. A missing or damaged
    // level leaves the menu without a background; nothing is reported. True.
    bool Open();
};

TAMBER_DECLARE_SYSTEM(MAINMENU, MainMenuImpl)
