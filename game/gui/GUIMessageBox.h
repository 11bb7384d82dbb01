#pragma once
// The small message box ("MessageBox.txt"): short notices and questions whose text fits.
#include "game/gui/GUIMessageBoxBase.h"

class GUIMessageBox : public GUIMessageBoxBase
{
public:
    GUIMessageBox();
    ~GUIMessageBox() override;
};
