// Scenario "zooinabox": ten game days of a small zoo run headless. Visitors arrive at the
// entrance while the campaign runs, each with the money of its income bracket less the
// entrance fee, which the entrance and the zoo's books take; the level's maximum holds them
// back, and once the animals are unhappy protesters come instead, paying nothing. The books and
// the statistics agree with the arrivals day by day, and a replay of the recorded events gives
// the same digests and final save.
#include "game/ai/tests/ScenarioHarness.h"

#include "game/ai/AIMarketingSystemImpl.h"
#include "game/construction/LinkedObjects.h"
#include "game/economy/EcoSimImpl.h"
#include "game/economy/StatisticImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"

#include <map>
#include <set>

namespace
{
using ObjectPtr = std::shared_ptr<GameObject>;

constexpr int32_t kDays = 10;
// From the start of the day: the zebras are unhappy; the level allows more visitors.
constexpr int32_t kUnhappyDay = 5, kSecondMaximumDay = 6;
constexpr int32_t kFee = 15;           // the entrance's
constexpr int64_t kVisitorMoney = 200; // bracket 2 x base money 20 x 5
constexpr uint32_t kFirstMaximum = 30, kSecondMaximum = 40;

class ZooInABoxScenario : public aitest::ScenarioTest
{
protected:
    struct Day
    {
        int32_t visitors = 0, protesters = 0; // arrived that day
        int64_t entryMoney = 0, income = 0;   // taken that day
        uint32_t countedAtEnd = 0;            // the statistics' visitor count
        int32_t presentAtEnd = 0;
        int32_t totalVisitors = 0;
    };
    struct Run
    {
        std::vector<Day> days;
        std::vector<uint64_t> digests;
        std::string finalSave;
        int32_t wrongArrivals = 0; // arrivals whose variables or links are wrong
    };

    static int64_t Int64(const GameObject& o, int32_t id)
    {
        bool found = false;
        return o.FindInt64Variable(id, found);
    }
    static uint32_t ULong(const GameObject& o, int32_t id)
    {
        bool found = false;
        return o.FindULongVariable(id, found);
    }

    // Whether the arrival carries what the entrance gave it.
    static bool ArrivedRight(const GameObject& visitor, const ObjectPtr& entrance, bool protester)
    {
        const uint32_t bracket = protester ? 0 : 2;
        const int64_t money = protester ? 0 : kVisitorMoney;
        return visitor.GetBoolVariable(INDOOR) &&
               ULong(visitor, INTERACTORID) == entrance->GetId() &&
               ULong(visitor, BRACKET) == bracket && Int64(visitor, MAXMONEY) == money &&
               Int64(visitor, MONEY) == (protester ? 0 : money - kFee) &&
               LinkedObjects::FindFirst(entrance, VISITOR, 0) != 0 &&
               LinkedObjects::GetAtById(visitor.GetId(), 0) == entrance->GetId();
    }

    Run Play(const std::string& level, const std::string& record, const std::string& replay)
    {
        Run run;
        EXPECT_TRUE(Start(level, 62, record, replay));
        const ObjectPtr gate = Object("zooentrance");
        EXPECT_TRUE(gate);
        if (!gate)
            return run;
        AIMARKETINGSYSTEM().StartMarketing("zooinabox");
        STATISTIC().SetMaxVisitors(kFirstMaximum);

        std::set<uint32_t> known;
        for (int32_t day = 0; day < kDays; ++day)
        {
            if (day == kUnhappyDay)
                for (size_t i = 0; i < 3; ++i)
                    if (const ObjectPtr zebra = Object("zebra", i))
                        *zebra->FindFloatVariable(SATISFACTION) = 0.1f;
            if (day == kSecondMaximumDay)
                STATISTIC().SetMaxVisitors(kSecondMaximum);
            const int64_t entryMoney = ECOSIM().GetAccount(EcoSimImpl::EntryMoney);
            bool found = false;
            const int64_t income = gate->FindLongVariable(INCOME, found);
            const std::vector<uint64_t> digests = RunDays(1, nullptr);
            run.digests.insert(run.digests.end(), digests.begin(), digests.end());

            Day d;
            std::map<uint32_t, ObjectPtr> visitors;
            for (const auto& [id, object] : GAMEOBJECTMANAGER().GetObjects())
                if (object && object->GetBoolVariable(VISITOR))
                    visitors.emplace(id, object);
            for (const auto& [id, visitor] : visitors)
            {
                ++d.presentAtEnd;
                if (!known.insert(id).second)
                    continue;
                const bool protester = visitor->GetName() == "demonstrator";
                ++(protester ? d.protesters : d.visitors);
                if (!ArrivedRight(*visitor, gate, protester))
                    ++run.wrongArrivals;
            }
            d.entryMoney = ECOSIM().GetAccount(EcoSimImpl::EntryMoney) - entryMoney;
            d.income = gate->FindLongVariable(INCOME, found) - income;
            d.countedAtEnd = STATISTIC().GetVisitorCount();
            d.totalVisitors = STATISTIC().GetTotalVisitors();
            run.days.push_back(d);
        }
        run.finalSave = SaveBytes("final");
        return run;
    }
};

TEST_F(ZooInABoxScenario, VisitorsArrivePayAndAreCountedAndProtestersComeForUnhappyAnimals)
{
    const std::string level = BuildLevel("zooinabox");
    ASSERT_FALSE(level.empty());
    const Run run = Play(level, "zooinabox.rec", "");
    ASSERT_EQ(run.days.size(), static_cast<size_t>(kDays));

    EXPECT_EQ(run.wrongArrivals, 0);
    // The statistics recount at each day's change, so an entrance lets one in at every update
    // of a day (175 ticks / interval 25) while the count of the day's start is below the target:
    // 7 a day until the first maximum (30) is passed, none on day 5 (35 counted), and after the
    // maximum is raised to 40 the unhappy zebras bring 7 protesters instead (target 35 + 1).
    const int32_t visitors[kDays] = {7, 7, 7, 7, 7, 0, 0, 0, 0, 0};
    const int32_t protesters[kDays] = {0, 0, 0, 0, 0, 0, 7, 0, 0, 0};
    int32_t arrived = 0;
    for (int32_t day = 0; day < kDays; ++day)
    {
        SCOPED_TRACE(day);
        const Day& d = run.days[static_cast<size_t>(day)];
        EXPECT_EQ(d.visitors, visitors[day]);
        EXPECT_EQ(d.protesters, protesters[day]);
        // Fees: the entrance's takings and the zoo's entry money are the paying arrivals'.
        EXPECT_EQ(d.entryMoney, int64_t{kFee} * d.visitors);
        EXPECT_EQ(d.income, int64_t{kFee} * d.visitors);
        // The statistics count every visitor present at the day's change, and each arrival
        // once in the totals.
        EXPECT_EQ(d.countedAtEnd, static_cast<uint32_t>(d.presentAtEnd));
        arrived += d.visitors + d.protesters;
        EXPECT_EQ(d.totalVisitors, arrived);
    }

    const Run replayed = Play(level, "", "zooinabox.rec");
    EXPECT_EQ(replayed.digests, run.digests);
    EXPECT_TRUE(replayed.finalSave == run.finalSave);
    EXPECT_FALSE(run.finalSave.empty());
}
} // namespace
