#include "game/menus/MainMenuImpl.h"

TAMBER_DEFINE_SYSTEM(MAINMENU, MainMenuImpl)
