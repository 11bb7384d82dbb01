/*
 * Turns tick counts into dates and checks both the result and the notifications that follow a
 * change of day or month. AtTick sets the tick count of the shared AI system and then updates a
 * date, usually a local RecordingDate that only notes which hooks ran. The charge test instead
 * uses the shared GLOBALDATE() and lets AISYSTEM().Update drive it, so that the marketing and
 * economy systems react. The expected values rest on months of 30 days and years of 360.
 */
#include "game/ai/tests/AITestSupport.h"

#include "game/ai/AIMarketingSystemImpl.h"
#include "game/ai/AISystemImpl.h"
#include "game/ai/GlobalDateImpl.h"
#include "game/economy/EcoSimImpl.h"
#include "game/shell/EventData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
class CalendarTest : public aitest::AISystemsTest
{
protected:
    void TearDown() override
    {
        // StartMarketing leaves a running campaign in a shared system; it must not charge the
        // account in a later test.
        AIMARKETINGSYSTEM().Clear();
        aitest::AISystemsTest::TearDown();
    }
};

// A calendar that records its book-keeping instead of running it.
class RecordingDate : public GlobalDateImpl
{
public:
    std::vector<std::string> calls;

protected:
    void OnNewMonth() override { calls.push_back("month"); }
    void OnNewDay() override { calls.push_back("day"); }
};

void AtTick(GlobalDateImpl& date, int64_t tick, bool suppress = false)
{
    // The tick count goes first because Update takes the current time from the AI system, not from
    // an argument.
    AISYSTEM().SetTickCount(tick);
    date.Update(suppress);
}
} // namespace

TEST_F(CalendarTest, TicksBecomeDates)
{
    RecordingDate date;
    date.SetTicksPerDay(175);
    date.SetDate(23, 11, 2004);
    const struct
    {
        int64_t tick;
        int32_t day, month, year;
    } cases[] = {
        {0, 23, 11, 2004},   {174, 23, 11, 2004},  {175, 24, 11, 2004}, {1225, 30, 11, 2004},
        {1400, 1, 12, 2004}, {6475, 30, 12, 2004}, {6650, 1, 1, 2005},  {6650 + 63000, 1, 1, 2006},
    };
    for (const auto& c : cases)
    {
        AtTick(date, c.tick);
        EXPECT_EQ(date.GetDay(), c.day) << c.tick;
        EXPECT_EQ(date.GetMonth(), c.month) << c.tick;
        EXPECT_EQ(date.GetYear(), c.year) << c.tick;
    }

    // Elapsed months and years are whole spans of 30 and 360 days since the start, not calendar
    // changes: 400 / 30 gives 13, although 14 month changes lie between 23.11.2004 and 3.1.2006.
    AtTick(date, 175 * 400 + 35);
    EXPECT_EQ(date.GetDaysElapsed(), 400);
    EXPECT_EQ(date.GetMonthsElapsed(), 13);
    EXPECT_EQ(date.GetYearsElapsed(), 1);
    EXPECT_FLOAT_EQ(date.GetDayFraction(), 35.0f / 175.0f);
}

TEST_F(CalendarTest, FractionsFromTheFirstOfJanuary)
{
    RecordingDate date;
    date.SetTicksPerDay(175);
    date.SetDate(1, 1, 2000);
    EXPECT_EQ(date.GetDay(), 1);
    EXPECT_EQ(date.GetMonth(), 1);
    EXPECT_EQ(date.GetYearFraction(), 0.0f);

    AtTick(date, 175 * 45); // 16 February
    EXPECT_EQ(date.GetDay(), 16);
    EXPECT_EQ(date.GetMonth(), 2);
    EXPECT_FLOAT_EQ(date.GetYearFraction(), 45.0f / 360.0f);
    EXPECT_FLOAT_EQ(date.GetMonthFraction(), 0.5f);
}

TEST_F(CalendarTest, NewMonthThenNewDay)
{
    RecordingDate date;
    date.SetTicksPerDay(175);
    date.SetDate(23, 11, 2004);
    // Seven days pass in this one update, yet "day" is noted once: the hooks run per update that
    // finds a new date, not per day skipped.
    AtTick(date, 1225);
    EXPECT_EQ(date.calls, std::vector<std::string>{"day"}); // 23. to 30.11.
    date.calls.clear();
    AtTick(date, 1399);
    EXPECT_TRUE(date.calls.empty());
    AtTick(date, 1400);
    EXPECT_EQ(date.calls, (std::vector<std::string>{"month", "day"}));

    // Setting the date never notifies, even when the month changes.
    date.calls.clear();
    date.SetDate(5, 3, 2010);
    // From tick 1400 to 6650 is 30 days, a whole month, so there is a change to report and the
    // suppress flag has to silence it.
    AtTick(date, 6650, true);
    EXPECT_TRUE(date.calls.empty());
}

TEST_F(CalendarTest, MonthlyChargeOnceWhenTwoStepsCrossTheMonth)
{
    GlobalDateImpl& date = GLOBALDATE();
    date.SetTicksPerDay(2);
    date.SetDate(30, 1, 2000);                     // month ends at tick 2
    AIMARKETINGSYSTEM().StartMarketing("default"); // 500 a month
    AISystemImpl& ai = AISYSTEM();
    ai.SetTickCount(1);
    // At speed 2 one Update runs two ticks. With 2 ticks a day, ticks 2 and 3 both fall on 1
    // February, so a charge made per tick of the new month would take 1000.
    ai.SetGameSpeed(2);
    const int64_t money = ECOSIM().GetMoneyAccount();
    ai.Update(EventData{}); // ticks 2 and 3
    EXPECT_EQ(date.GetMonth(), 2);
    EXPECT_EQ(ECOSIM().GetMoneyAccount(), money - 500);
    ai.Update(EventData{}); // ticks 4 and 5: new days, no new month
    EXPECT_EQ(ECOSIM().GetMoneyAccount(), money - 500);
}

TEST_F(CalendarTest, TicksPerDayBelowOneIsClamped)
{
    for (int64_t ticks : {int64_t(0), int64_t(-175)})
    {
        RecordingDate date;
        // Only text logged after this point counts, so the second pass cannot succeed on the first
        // pass's message.
        const std::string before = aitest::ConsoleLog();
        date.SetTicksPerDay(ticks);
        EXPECT_EQ(date.GetTicksPerDay(), 1) << ticks;
        EXPECT_NE(aitest::ConsoleLog().substr(before.size()).find("ticks per day"),
                  std::string::npos);
        AtTick(date, 10); // no division by zero
        EXPECT_EQ(date.GetDaysElapsed(), 10);
    }
}
