#include "game/menus/GUIOptionsImpl.h"

TAMBER_DEFINE_SYSTEM(GUIOPTIONS, GUIOptionsImpl)
