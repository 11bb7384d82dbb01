#include "game/menus/MissionbriefingImpl.h"

TAMBER_DEFINE_SYSTEM(MISSIONBRIEFING, MissionbriefingImpl)

MissionbriefingImpl::MissionbriefingImpl() : GUIScreen("missionbriefing.txt") {}

MissionbriefingImpl::~MissionbriefingImpl() = default;

bool MissionbriefingImpl::Init()
{
    return LoadLayout();
}

void MissionbriefingImpl::Show()
{
    OpenModal();
}

void MissionbriefingImpl::Hide()
{
    if (IsOpen())
        CloseModal();
}
