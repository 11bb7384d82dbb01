#pragma once
// The GUI: only the calls the application makes. TODO: the widgets, the layout tables, the message
// boxes and the per-frame update of the GUI toolkit are not built yet.
#include "game/shell/Singleton.h"

#include <cstdint>

class GUIImpl
{
public:
    GUIImpl() = default;
    virtual ~GUIImpl() = default;
    bool Initialize() { return true; }
    void Update() {}
    void Shutdown() {}
    // The screen in pixels: the renderer's back buffer (0 x 0 without a renderer).
    void GetScreenSize(uint16_t& width, uint16_t& height) const;
};

TAMBER_DECLARE_SYSTEM(GUI, GUIImpl)
