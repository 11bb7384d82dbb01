#include "game/environment/EnvironmentWaterViewerSSImpl.h"

TAMBER_DEFINE_SYSTEM(WATERVIEWER, EnvironmentWaterViewerSSImpl)
