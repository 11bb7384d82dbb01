#include "game/hud/GUIMainImpl.h"

TAMBER_DEFINE_SYSTEM(GUIMAIN, GUIMainImpl)
