#pragma once
// The GUI's drawing: only the calls the application makes. TODO: the widget
// textures and the drawing of the GUI are not built yet.
#include "game/shell/Singleton.h"

class GUIGraphicSystemImpl
{
public:
    GUIGraphicSystemImpl() = default;
    virtual ~GUIGraphicSystemImpl() = default;
    bool Initialize() { return true; }
    void Render() {}
    void Release() {}
};

TAMBER_DECLARE_SYSTEM(GUIGRAPHICSYSTEM, GUIGraphicSystemImpl)
