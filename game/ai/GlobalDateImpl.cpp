/*
 * Works the whole date out again from the total tick count at every update, so no rounding error
 * builds up and a skipped update loses no time. Update splits the ticks since the start of the
 * start year into year, month, day and their fractions, then compares the result with the previous
 * date to decide which book-keeping to run. SetDate uses the same path with the notifications off.
 */
#include "game/ai/GlobalDateImpl.h"

#include "game/ai/AILog.h"
#include "game/ai/AIMarketingSystemImpl.h"
#include "game/ai/AISystemImpl.h"
#include "game/economy/EcoSimImpl.h"
#include "game/economy/StatisticImpl.h"

#include <limits>

TAMBER_DEFINE_SYSTEM(GLOBALDATE, GlobalDateImpl)

namespace
{
constexpr char16_t kSourceFile[] = u".\\Source\\GlobalDate";
// Keeps a year of ticks (360 days) well inside 64 bits.
constexpr int64_t kMaxTicksPerDay = std::numeric_limits<int32_t>::max();

// Sums and products whose operands may come from damaged data wrap instead of overflowing.
int64_t WrappingAdd(int64_t a, int64_t b)
{
    // Unsigned arithmetic wraps by definition, while signed overflow is undefined.
    return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}

int64_t WrappingMultiply(int64_t a, int64_t b)
{
    return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
}
} // namespace

GlobalDateImpl::GlobalDateImpl() = default;

GlobalDateImpl::~GlobalDateImpl() = default;

void GlobalDateImpl::SetTicksPerDay(int64_t ticks)
{
    // The lower bound keeps the divisions by this value valid here and in the controllers that
    // read it.
    if (ticks < 1 || ticks > kMaxTicksPerDay)
    {
        ai::LogConsoleNumber(kSourceFile, 40, u"GlobalDate: ticks per day # out of range, clamped",
                             ticks);
        ticks = ticks < 1 ? 1 : kMaxTicksPerDay;
    }
    // The next Update measures all ticks so far with the new length: 10000 ticks are 10 days at
    // 1000 a day, but 5 at 2000.
    m_TicksPerDay = ticks;
}

void GlobalDateImpl::SetDate(int32_t day, int32_t month, int32_t year)
{
    m_StartYear = m_Year = m_PreviousYear = year;
    m_StartMonth = m_Month = m_PreviousMonth = month;
    m_StartDay = m_Day = m_PreviousDay = day;
    m_YearsElapsed = m_MonthsElapsed = m_DaysElapsed = 0;
    Update(true);
}

void GlobalDateImpl::GetStartDate(int32_t& day, int32_t& month, int32_t& year) const
{
    day = m_StartDay;
    month = m_StartMonth;
    year = m_StartYear;
}

void GlobalDateImpl::Update(bool suppressNotifications)
{
    const int64_t t = AISYSTEM().GetTickCount();
    const int64_t perDay = m_TicksPerDay >= 1 ? m_TicksPerDay : 1;
    const int64_t perMonth = perDay * kDaysPerMonth;
    const int64_t perYear = perDay * kDaysPerYear;

    const int32_t days = static_cast<int32_t>(static_cast<uint32_t>(t / perDay));
    m_DaysElapsed = days;
    m_MonthsElapsed = days / kDaysPerMonth;
    m_YearsElapsed = days / kDaysPerYear;

    // The ticks since the first day of the start date's year.
    const int64_t startOffset =
        static_cast<int64_t>(m_StartMonth) * kDaysPerMonth + m_StartDay - 31;
    // With 1000 ticks a day, a start on 15 March 2000 has an offset of 74 days. After 300 days r
    // is 374000 ticks: one year of 360000 and 14000 left, which is 15 January 2001.
    int64_t r = WrappingAdd(t, WrappingMultiply(startOffset, perDay));

    int64_t year = m_StartYear;
    if (r >= perYear)
    {
        year += r / perYear;
        r %= perYear;
    }
    m_Year = static_cast<int32_t>(year);
    m_YearFraction = static_cast<float>(static_cast<double>(r) / static_cast<double>(perYear));

    int64_t month = 1;
    if (r >= perMonth)
    {
        month += r / perMonth;
        r %= perMonth;
    }
    m_Month = static_cast<int32_t>(month);
    m_MonthFraction = static_cast<float>(static_cast<double>(r) / static_cast<double>(perMonth));

    m_Day = static_cast<int32_t>(r / perDay + 1);
    m_DayFraction =
        static_cast<float>(static_cast<double>(r % perDay) / static_cast<double>(perDay));

    // Each hook runs at most once per update, however many days the tick count has jumped.
    if (!suppressNotifications)
    {
        if (m_Month != m_PreviousMonth)
            OnNewMonth();
        if (m_Day != m_PreviousDay)
            OnNewDay();
    }
    // Stored even when notifications are off, so a suppressed change is not reported by the next
    // update.
    m_PreviousYear = m_Year;
    m_PreviousMonth = m_Month;
    m_PreviousDay = m_Day;
}

void GlobalDateImpl::OnNewMonth()
{
    AIMARKETINGSYSTEM().ChargeMonthly();
    STATISTIC().CloseMonth(false);
}

void GlobalDateImpl::OnNewDay()
{
    STATISTIC().Recount();
    ECOSIM().UpdateFlopLevel();
}
