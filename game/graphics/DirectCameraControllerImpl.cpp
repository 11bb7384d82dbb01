#include "game/graphics/DirectCameraControllerImpl.h"

TAMBER_DEFINE_SYSTEM(DIRECTCAMERACONTROLLER, DirectCameraControllerImpl)
