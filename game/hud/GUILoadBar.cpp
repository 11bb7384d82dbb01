#include "game/hud/GUILoadBar.h"

TAMBER_DEFINE_SYSTEM(GUILOADBAR, GUILoadBar)
