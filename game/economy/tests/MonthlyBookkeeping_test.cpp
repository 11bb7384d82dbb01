/*
 * Steps the game through days and months and checks what the calendar leaves in the economy and
 * the statistics. Updates of the AI system advance the date; a new day brings the check of the
 * money, and a month's end books the costs, closes the record and starts the monthly accounts at
 * 0. All of this works on global objects, so objects, campaign, date and speed are set before the
 * first update.
 */
#include "game/economy/tests/EconomyTestSupport.h"

#include "game/ai/AIMarketingSystemImpl.h"
#include "game/ai/AISystemImpl.h"
#include "game/ai/GlobalDateImpl.h"
#include "game/economy/EcoSimImpl.h"
#include "game/economy/StatisticImpl.h"
#include "game/shell/EventData.h"
#include "game/world/GameObject.h"
#include "game/world/ParameterKeys.h"

#include <gtest/gtest.h>

namespace
{
class MonthlyBookkeepingTest : public ecotest::EconomyTest
{
protected:
    void TearDown() override
    {
        // The speed belongs to a global object and would carry over into later tests.
        AISYSTEM().SetGameSpeed(1);
        ecotest::EconomyTest::TearDown();
    }
};
} // namespace

TEST_F(MonthlyBookkeepingTest, TheCalendarClosesEachMonth)
{
    // Upkeep of 300 and the campaign's 500 make a monthly surplus of -800. The income of 40 stays
    // out of that sum and is 0 at the end.
    auto kiosk = ecotest::MakeObject(1);
    kiosk->AddBoolVariable("open", true);
    kiosk->AddLongVariable("maintenance", 300);
    kiosk->AddInt64Variable("maintenancetotal", 0);
    kiosk->AddLongVariable("income", 40);
    auto visitor = ecotest::MakeObject(2);
    visitor->AddBoolVariable("visitor", true);
    visitor->AddFloatVariable("satisfaction", 0.5f);
    AIMARKETINGSYSTEM().StartMarketing("campaign"); // 500 a month

    GLOBALDATE().SetTicksPerDay(2);
    GLOBALDATE().SetDate(1, 1, 2000);
    AISystemImpl& ai = AISYSTEM();
    ai.SetGameSpeed(2); // one game day per step
    // Months have 30 days here: 95 steps from day 1 of month 1 pass three month ends and reach day
    // 6 of month 4.
    const int32_t days = 3 * 30 + 5;
    for (int32_t day = 0; day < days; ++day)
        ai.Update(EventData{});
    ASSERT_EQ(GLOBALDATE().GetMonth(), 4);
    ASSERT_EQ(GLOBALDATE().GetDay(), 6);

    // Three closed months and the running one.
    const StatisticImpl& statistics = STATISTIC();
    ASSERT_EQ(statistics.GetMonthDataSize(), 4u);
    for (uint32_t month = 0; month < 3; ++month)
    {
        const StatisticMonthRecord& record = statistics.GetMonthData(month);
        EXPECT_EQ(record.month, month + 1) << month;
        EXPECT_EQ(record.year, 2000) << month;
        EXPECT_EQ(record.monthcounter, month + 1) << month;
        EXPECT_EQ(record.maintenancecostsaccount, 300) << month;
        EXPECT_EQ(record.marketingaccount, 500) << month;
        EXPECT_EQ(record.surplusaccount, -800) << month;
        // The balances after each close are 99200, 98400 and 97600.
        EXPECT_EQ(record.moneyaccount, 100000 - 800 * static_cast<int64_t>(month + 1)) << month;
        EXPECT_EQ(record.visitors, 1u) << month;
        EXPECT_FLOAT_EQ(record.visitorsatisfaction, 0.5f) << month;
    }
    const StatisticMonthRecord& running = statistics.GetMonthData(3);
    EXPECT_EQ(running.month, 4);
    EXPECT_EQ(running.marketingaccount, 0);
    EXPECT_EQ(running.moneyaccount, 100000 - 2400);

    // The economy's month starts at 0; the balance keeps every booking.
    const EcoSimImpl& economy = ECOSIM();
    EXPECT_EQ(economy.GetMoneyAccount(), 100000 - 2400);
    EXPECT_EQ(economy.GetMaintenanceCostsAccount(), 0);
    EXPECT_EQ(economy.GetMarketingAccount(), 0);
    EXPECT_EQ(economy.GetFlopLevel(), -1);
    // Three closes of 300 each; unlike the monthly account, this total is not reset.
    EXPECT_EQ(*kiosk->FindInt64Variable(MAINTENANCETOTAL), 900);
    EXPECT_EQ(*kiosk->FindLongVariable(INCOME), 0);
}

TEST_F(MonthlyBookkeepingTest, TheDailyCheckWarnsWhenTheMoneyRunsOut)
{
    ECOSIM().SetMoneyAccount(4000); // below thresholds 0 and 1 of the fixture
    GLOBALDATE().SetTicksPerDay(2);
    GLOBALDATE().SetDate(1, 1, 2000);
    AISystemImpl& ai = AISYSTEM();
    ai.SetGameSpeed(1);
    // Two ticks make a day, so at speed 1 this update ends within the first day and neither the
    // check nor a record may appear yet.
    ai.Update(EventData{}); // half a day
    EXPECT_EQ(ECOSIM().GetFlopLevel(), -1);
    EXPECT_EQ(STATISTIC().GetMonthDataSize(), 0u);
    ai.Update(EventData{}); // the next day: recount, then the check
    EXPECT_EQ(ECOSIM().GetFlopLevel(), 1);
    EXPECT_EQ(STATISTIC().GetMonthDataSize(), 1u);
    EXPECT_EQ(STATISTIC().GetMonthData(0).moneyaccount, 4000);
}
