#include "game/economy/StatisticImpl.h"

#include "game/world/LoadSaveImpl.h"

TAMBER_DEFINE_SYSTEM(STATISTIC, StatisticImpl)

// TODO: the month's statistics (the element "monthdata") are not built yet.
void StatisticImpl::MonthlyUpdate(int32_t) {}

// TODO: the day's statistics are not built yet.
void StatisticImpl::DailyUpdate() {}

bool StatisticImpl::Save(int32_t)
{
    if (!XMLDOCUMENT().BeginSection("monthdata"))
        return false;
    XMLDOCUMENT().EndSection();
    return true;
}

bool StatisticImpl::Load(int32_t)
{
    if (!XMLDOCUMENT().BeginSection("monthdata"))
        return false;
    XMLDOCUMENT().EndSection();
    return true;
}

void StatisticImpl::Reset()
{
    ++m_ResetCount;
    m_TotalObjects = 0;
}

void StatisticImpl::AddToTotals(const std::shared_ptr<GameObject>& object)
{
    if (object)
        ++m_TotalObjects;
}
