#include "game/economy/EcoSimImpl.h"

#include "game/world/LoadSaveImpl.h"

TAMBER_DEFINE_SYSTEM(ECOSIM, EcoSimImpl)

void EcoSimImpl::PayMarketing(int64_t amount)
{
    m_Money -= amount;
    m_PeriodBalance -= amount;
    m_MarketingExpenses += amount;
}

// TODO: the daily accounts (and the clearing of the marketing campaigns they may do) are not
// built yet.
void EcoSimImpl::DailyUpdate() {}

bool EcoSimImpl::Save(int32_t)
{
    if (!XMLDOCUMENT().BeginSection("ecosim"))
        return false;
    XMLDOCUMENT().EndSection();
    return true;
}

bool EcoSimImpl::Load(int32_t)
{
    if (!XMLDOCUMENT().BeginSection("ecosim"))
        return false;
    XMLDOCUMENT().EndSection();
    return true;
}

void EcoSimImpl::ResetMonthlyAccounts()
{
    m_PeriodBalance = 0;
    m_MarketingExpenses = 0;
}

void EcoSimImpl::Reset()
{
    m_Money = 0;
    m_PeriodBalance = 0;
    m_MarketingExpenses = 0;
}
