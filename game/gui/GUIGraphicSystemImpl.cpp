#include "game/gui/GUIGraphicSystemImpl.h"

TAMBER_DEFINE_SYSTEM(GUIGRAPHICSYSTEM, GUIGraphicSystemImpl)
