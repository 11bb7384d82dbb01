#include "game/panels/NewsMenuImpl.h"

TAMBER_DEFINE_SYSTEM(NEWSMENU, NewsMenuImpl)

NewsMenuImpl::NewsMenuImpl() : GUIScreen("newsmenu.txt") {}

NewsMenuImpl::~NewsMenuImpl() = default;

bool NewsMenuImpl::Init()
{
    return LoadLayout();
}

void NewsMenuImpl::Show()
{
    OpenModal();
}

void NewsMenuImpl::Hide()
{
    if (IsOpen())
        CloseModal();
}
