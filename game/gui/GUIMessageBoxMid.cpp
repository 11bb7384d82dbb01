/*
 * Builds a message box from its own layout and widget names, scroll bar included.
 */
#include "game/gui/GUIMessageBoxMid.h"

GUIMessageBoxMid::GUIMessageBoxMid()
{
    Build("MessageBoxMid.txt", u"messageboxmidback", u"yesbuttontext", u"nobuttontext",
          u"cancelbuttontext", u"scroll");
}

GUIMessageBoxMid::~GUIMessageBoxMid() = default;
