#include "game/menus/IngameOptionsImpl.h"

TAMBER_DEFINE_SYSTEM(INGAMEOPTIONS, IngameOptionsImpl)

IngameOptionsImpl::IngameOptionsImpl() : GUIScreen("ingameoptions.txt") {}

IngameOptionsImpl::~IngameOptionsImpl() = default;

bool IngameOptionsImpl::Init()
{
    LoadLayout();
    return true;
}

void IngameOptionsImpl::Show()
{
    OpenModal();
}

void IngameOptionsImpl::Hide()
{
    if (IsOpen())
        CloseModal();
}

void IngameOptionsImpl::Close()
{
    Exit();
}
