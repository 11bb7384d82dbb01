#include "game/graphics/CursorSystemImpl.h"

TAMBER_DEFINE_SYSTEM(CURSORSYSTEM, CursorSystemImpl)
