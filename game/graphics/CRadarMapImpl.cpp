#include "game/graphics/CRadarMapImpl.h"

TAMBER_DEFINE_SYSTEM(RADARMAP, CRadarMapImpl)
