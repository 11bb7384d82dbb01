#include "game/panels/GUIStatisticImpl.h"

TAMBER_DEFINE_SYSTEM(GUISTATISTIC, GUIStatisticImpl)

GUIStatisticImpl::GUIStatisticImpl() : GUIScreen("statistics.txt") {}

GUIStatisticImpl::~GUIStatisticImpl() = default;

bool GUIStatisticImpl::Init()
{
    return LoadLayout();
}

void GUIStatisticImpl::Show()
{
    OpenModal();
}

void GUIStatisticImpl::Hide()
{
    if (IsOpen())
        CloseModal();
}
