#include "game/devtools/TestImpl.h"

TAMBER_DEFINE_SYSTEM(TEST, TestImpl)
