#pragma once
// The base of the time controllers the renderer's shaders attach to scene objects: its type
// marks a controller as the renderer's (so the renderer can detach and reattach all of them in
// a scene graph) and its key range covers all time. Only subclasses are made.
#include "engine/main/NiTimeController.h"

class NiD3DController : public NiTimeController
{
    NiDeclareRTTI;

public:
    ~NiD3DController() override;

protected:
    NiD3DController();
};
