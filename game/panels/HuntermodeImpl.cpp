#include "game/panels/HuntermodeImpl.h"

TAMBER_DEFINE_SYSTEM(HUNTERMODE, HuntermodeImpl)

HuntermodeImpl::HuntermodeImpl() : GUIScreen("huntermode.txt") {}

HuntermodeImpl::~HuntermodeImpl() = default;

bool HuntermodeImpl::Init()
{
    return LoadLayout();
}

void HuntermodeImpl::Show()
{
    OpenModal();
}

void HuntermodeImpl::Hide()
{
    if (IsOpen())
        CloseModal();
}
