#pragma once
// The zoo's statistics.
// TODO: only the calendar's calls and the save game's: the element "monthdata" is written
// empty and read without values, the totals are a count of the objects added to them. The
// monthly and daily statistics, the counts by category and the month records come with the
// statistics.
#include "game/shell/Singleton.h"

#include <cstdint>
#include <memory>

class GameObject;

class StatisticImpl
{
public:
    StatisticImpl() = default;
    virtual ~StatisticImpl() = default;

    // The book-keeping at a new game month (the calendar passes 0).
    void MonthlyUpdate(int32_t flag);
    // The book-keeping at a new game day.
    void DailyUpdate();

    // The element "monthdata" of the save game.
    bool Save(int32_t version);
    bool Load(int32_t version);
    // Clears the totals, the birth counters and the month records.
    void Reset();
    // Zeroes the running totals.
    void ClearTotals() { m_TotalObjects = 0; }
    // Counts the object in the running totals.
    void AddToTotals(const std::shared_ptr<GameObject>& object);

    int32_t GetTotalObjects() const { return m_TotalObjects; }
    int32_t m_ResetCount = 0;

private:
    int32_t m_TotalObjects = 0;
};

TAMBER_DECLARE_SYSTEM(STATISTIC, StatisticImpl)
