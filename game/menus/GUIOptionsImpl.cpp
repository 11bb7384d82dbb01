#include "game/menus/GUIOptionsImpl.h"

TAMBER_DEFINE_SYSTEM(GUIOPTIONS, GUIOptionsImpl)

GUIOptionsImpl::GUIOptionsImpl() : GUIScreen("optionssetting.txt") {}

GUIOptionsImpl::~GUIOptionsImpl() = default;

bool GUIOptionsImpl::Init()
{
    LoadLayout();
    return true;
}

void GUIOptionsImpl::Show()
{
    OpenModal();
}

void GUIOptionsImpl::Hide()
{
    if (IsOpen())
        CloseModal();
}

void GUIOptionsImpl::Release()
{
    Exit();
}
