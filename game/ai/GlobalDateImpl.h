#pragma once
// The game calendar: turns the AI tick count into a date of a simplified calendar (30-day
// months, 360-day years) that starts at a start date, and runs the daily and monthly
// book-keeping of the marketing campaigns, the statistics and the economy when the date
// changes. Advanced once per AI step.
#include "game/shell/Singleton.h"

#include <cstdint>

class GlobalDateImpl
{
public:
    static constexpr int32_t kDaysPerMonth = 30;
    static constexpr int32_t kDaysPerYear = 360;

    GlobalDateImpl();
    virtual ~GlobalDateImpl();

    bool Initialize() { return true; }
    void Terminate() {}

    // Start, current and previous date := the date; elapsed counts 0; then an update without
    // notifications.
    void SetDate(int32_t day, int32_t month, int32_t year);
    void GetStartDate(int32_t& day, int32_t& month, int32_t& year) const;
    // Recomputes the date from the AI tick count; unless suppressed, a new month runs the
    // monthly book-keeping and then a new day the daily one.
    void Update(bool suppressNotifications);

    // Ticks per game day; 0 or below is taken as 1 (with a console entry).
    void SetTicksPerDay(int64_t ticks);
    int64_t GetTicksPerDay() const { return m_TicksPerDay; }

    int32_t GetYear() const { return m_Year; }
    int32_t GetMonth() const { return m_Month; }
    int32_t GetDay() const { return m_Day; }
    int32_t GetYearsElapsed() const { return m_YearsElapsed; }
    int32_t GetMonthsElapsed() const { return m_MonthsElapsed; }
    int32_t GetDaysElapsed() const { return m_DaysElapsed; }
    float GetYearFraction() const { return m_YearFraction; }
    float GetMonthFraction() const { return m_MonthFraction; }
    float GetDayFraction() const { return m_DayFraction; }

protected:
    // The book-keeping of a new month: the marketing charges, then the statistics' month close.
    virtual void OnNewMonth();
    // The book-keeping of a new day: the statistics' recount, then the flop-level check.
    virtual void OnNewDay();

private:
    int32_t m_PreviousYear = 2000, m_PreviousMonth = 1, m_PreviousDay = 1;
    int32_t m_Year = 2000, m_Month = 1, m_Day = 1;
    int32_t m_StartYear = 0, m_StartMonth = 0, m_StartDay = 0;
    int32_t m_YearsElapsed = 0, m_MonthsElapsed = 0, m_DaysElapsed = 0;
    int64_t m_TicksPerDay = 1;
    float m_YearFraction = 0.0f, m_MonthFraction = 0.0f, m_DayFraction = 0.0f;
};

TAMBER_DECLARE_SYSTEM(GLOBALDATE, GlobalDateImpl)
