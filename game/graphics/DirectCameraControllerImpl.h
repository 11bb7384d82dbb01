#pragma once
// The direct camera controller: only the calls the application makes. TODO: the camera steering and its event handler come with the game graphics issue.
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
