#include "game/menus/MissionendImpl.h"

TAMBER_DEFINE_SYSTEM(MISSIONEND, MissionendImpl)

MissionendImpl::MissionendImpl() : GUIScreen("missionend.txt") {}

MissionendImpl::~MissionendImpl() = default;

bool MissionendImpl::Init()
{
    return LoadLayout();
}

void MissionendImpl::Show()
{
    OpenModal();
}

void MissionendImpl::Show(int32_t won)
{
    ++m_OutcomeCount;
    m_LastOutcome = won;
    Show();
}

void MissionendImpl::Hide()
{
    if (IsOpen())
        CloseModal();
}
