#include "game/construction/UndoSystemImpl.h"

TAMBER_DEFINE_SYSTEM(UNDOSYSTEM, UndoSystemImpl)
