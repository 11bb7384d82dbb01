#include "game/menus/GUIListingsImpl.h"

TAMBER_DEFINE_SYSTEM(GUILISTINGS, GUIListingsImpl)

GUIListingsImpl::GUIListingsImpl() : GUIScreen("listings.txt") {}

GUIListingsImpl::~GUIListingsImpl() = default;

bool GUIListingsImpl::Init()
{
    return LoadLayout();
}

void GUIListingsImpl::Show()
{
    OpenModal();
}

void GUIListingsImpl::Hide()
{
    if (IsOpen())
        CloseModal();
}
