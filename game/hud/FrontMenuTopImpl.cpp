#include "game/hud/FrontMenuTopImpl.h"

TAMBER_DEFINE_SYSTEM(FRONTMENUTOP, FrontMenuTopImpl)
