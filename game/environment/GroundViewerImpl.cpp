#include "game/environment/GroundViewerImpl.h"

TAMBER_DEFINE_SYSTEM(GROUNDVIEWER, GroundViewerImpl)
