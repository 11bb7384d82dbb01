#include "game/panels/GUIPieMenuImpl.h"

TAMBER_DEFINE_SYSTEM(GUIPIEMENU, GUIPieMenuImpl)
