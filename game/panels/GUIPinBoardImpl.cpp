#include "game/panels/GUIPinBoardImpl.h"

TAMBER_DEFINE_SYSTEM(GUIPINBOARD, GUIPinBoardImpl)
