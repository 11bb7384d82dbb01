#include "game/gui/GUIImpl.h"

TAMBER_DEFINE_SYSTEM(GUI, GUIImpl)
