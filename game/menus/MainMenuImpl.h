#pragma once
// The main menu: only the calls the application makes. TODO: the main-menu screen (its layout,
// widgets and handlers) is not built yet.
#include "game/shell/Singleton.h"

class MainMenuImpl
{
public:
    MainMenuImpl() = default;
    virtual ~MainMenuImpl() = default;
    bool Open() { return true; }
};

TAMBER_DECLARE_SYSTEM(MAINMENU, MainMenuImpl)
