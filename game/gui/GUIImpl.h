#pragma once
// The GUI: only the calls the application makes. TODO: the widgets, the layout tables, the message
// boxes and the per-frame update of the GUI toolkit are not built yet.
#include "game/shell/Singleton.h"

#include <cstdint>
#include <string>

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

    // A modal message box with caption and text; the button set is a sum of answer flags (OK 1,
    // Ignore 2, Cancel 4, Yes 8, No 16, Retry 32, Abort 64; 0 or 1 is the box with one confirm
    // button). Returns the answer flag. Before the application is up it is the operating
    // system's box.
    // TODO: the game's own boxes (big, middle and small) come with the GUI toolkit; until then
    // a box asked for once the application is up is written to the console log and answered
    // with its first button.
    int32_t ShowMessageBox(const std::u16string& caption, const std::u16string& text,
                           int32_t buttons, bool big, int32_t modal);
};

TAMBER_DECLARE_SYSTEM(GUI, GUIImpl)
