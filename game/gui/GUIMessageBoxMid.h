#pragma once
// The middle message box ("MessageBoxMid.txt"): longer texts, with a scroll bar over the lines.
#include "game/gui/GUIMessageBoxBase.h"

class GUIMessageBoxMid : public GUIMessageBoxBase
{
public:
    GUIMessageBoxMid();
    ~GUIMessageBoxMid() override;
};
