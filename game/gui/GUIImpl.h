#pragma once
// The GUI: only the calls the application makes. TODO: the widgets, the layout tables, the message
// boxes and the per-frame update of the GUI toolkit are not built yet.
#include "game/shell/Singleton.h"

class GUIImpl
{
public:
    GUIImpl() = default;
    virtual ~GUIImpl() = default;
    bool Initialize() { return true; }
    void Update() {}
    void Shutdown() {}
};

TAMBER_DECLARE_SYSTEM(GUI, GUIImpl)
