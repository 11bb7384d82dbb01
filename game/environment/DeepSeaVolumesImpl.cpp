#include "game/environment/DeepSeaVolumesImpl.h"

TAMBER_DEFINE_SYSTEM(DEEP_SEA_VOLUMES, DeepSeaVolumesImpl)
