/*
 * Ties the shared modal box to its own layout, without a scroll bar.
 */
#include "game/gui/GUIMessageBox.h"

GUIMessageBox::GUIMessageBox()
{
    Build("MessageBox.txt", u"messageboxback", u"yestext", u"notext", u"canceltext", nullptr);
}

GUIMessageBox::~GUIMessageBox() = default;
