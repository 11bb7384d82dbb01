#pragma once
// The main menu: only the calls the application makes. TODO: the menu screen comes with the menus issue.
#include "game/shell/Singleton.h"

class MainMenuImpl
{
public:
    MainMenuImpl() = default;
    virtual ~MainMenuImpl() = default;
    bool Open() { return true; }
};

TAMBER_DECLARE_SYSTEM(MAINMENU, MainMenuImpl)
