#include "game/panels/GUIObjectivesImpl.h"

TAMBER_DEFINE_SYSTEM(GUIOBJECTIVES, GUIObjectivesImpl)

GUIObjectivesImpl::GUIObjectivesImpl() : GUIScreen("objectives.txt") {}

GUIObjectivesImpl::~GUIObjectivesImpl() = default;

bool GUIObjectivesImpl::Init()
{
    return LoadLayout();
}

void GUIObjectivesImpl::Show()
{
    OpenModal();
}

void GUIObjectivesImpl::Hide()
{
    if (IsOpen())
        CloseModal();
}
