#pragma once
// The GUI: only the calls the application makes. TODO: widgets, layouts and the update come with the GUI toolkit issue.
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
