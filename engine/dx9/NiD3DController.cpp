/*
 * Opens the key range to all finite times, so none falls outside it.
 */
#include "engine/dx9/NiD3DController.h"

#include <cfloat>

NiImplementRTTI(NiD3DController, NiTimeController);

NiD3DController::NiD3DController()
{
    SetLoKeyTime(-FLT_MAX);
    SetHiKeyTime(FLT_MAX);
}

NiD3DController::~NiD3DController() = default;
