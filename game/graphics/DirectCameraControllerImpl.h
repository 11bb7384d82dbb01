#pragma once
// The direct camera controller: only the calls the application makes. TODO: the camera steering and
// its input handlers are not built yet.
#include "game/shell/Singleton.h"

class DirectCameraControllerImpl
{
public:
    DirectCameraControllerImpl() = default;
    virtual ~DirectCameraControllerImpl() = default;
    bool Initialize() { return true; }
    void Terminate() {}
};

TAMBER_DECLARE_SYSTEM(DIRECTCAMERACONTROLLER, DirectCameraControllerImpl)
