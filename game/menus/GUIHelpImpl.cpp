#include "game/menus/GUIHelpImpl.h"

TAMBER_DEFINE_SYSTEM(GUIHELP, GUIHelpImpl)

GUIHelpImpl::GUIHelpImpl() : GUIScreen("help.txt") {}

GUIHelpImpl::~GUIHelpImpl() = default;

bool GUIHelpImpl::Init()
{
    return LoadLayout();
}

void GUIHelpImpl::Show()
{
    OpenModal();
}

void GUIHelpImpl::Hide()
{
    if (IsOpen())
        CloseModal();
}
