// Scenario "zooinabox": ten game days of a small zoo run headless. Visitors arrive at the
// entrance while the campaign runs, each with the money of its income bracket less the
// entrance fee, which the entrance and the zoo's books take; the level's maximum holds them
// back, and once the animals are unhappy protesters come instead, paying nothing. The books and
// the statistics agree with the arrivals day by day. Visitors step out through the entrance's
// gate, walk along the way and drop their litter; each crosses the footbridge (up a bridgehead's
// stairs, along the deck, down on the other bank), eats at a snack stand, uses a toilet and
// watches from the viewpoint on the far bank; once their visit is up they leave. What they spend
// beyond the fee is what the snack stands take, booked as such day by day, and the days' news make
// up the news queue. A replay of the recorded events gives the same digests and final save.
#include "game/ai/tests/ScenarioHarness.h"

#include "game/ai/AIMarketingSystemImpl.h"
#include "game/ai/AISystemImpl.h"
#include "game/ai/NeedController.h"
#include "game/behaviour/VisitorAIController.h"
#include "game/construction/LinkedObjects.h"
#include "game/economy/EcoSimImpl.h"
#include "game/economy/MessageSystemImpl.h"
#include "game/economy/StatisticImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace
{
using ObjectPtr = std::shared_ptr<GameObject>;

constexpr int32_t kZooInABoxScenarioDays = 10;
// From the start of the day: the zebras are unhappy; the level allows more visitors.
constexpr int32_t kUnhappyDay = 5, kSecondMaximumDay = 6;
// From the start of the day the visitors present have been in the zoo for longer than their
// visit (one month of 30 days).
constexpr int32_t kVisitUpDay = 8;
constexpr int64_t kVisitTicks = 30 * 175;
constexpr int32_t kZooInABoxScenarioFee = 15;           // the entrance's
constexpr int64_t kVisitorMoney = 200; // bracket 2 x base money 20 x 5
constexpr uint32_t kFirstMaximum = 30, kSecondMaximum = 40;
// What visitors play at the stands and the toilet, and the needs it meets.
constexpr int32_t kZooInABoxScenarioEat = 201, kToilet = 406, kWatch = 414;
constexpr int32_t kEatNeed = 35, kToiletNeed = 37, kZooInABoxScenarioWatchNeed = 40;

class ZooInABoxScenario : public aitest::ScenarioTest
{
protected:
    struct Day
    {
        int32_t visitors = 0, protesters = 0;    // arrived that day
        int64_t entryMoney = 0, income = 0;      // taken that day
        int64_t standIncome = 0, conversion = 0; // the stands' takings, their booking
        size_t news = 0, visitorNews = 0;        // posted that day; of them about visitors
        uint32_t countedAtEnd = 0;               // the statistics' visitor count
        int32_t presentAtEnd = 0;
        int32_t totalVisitors = 0;
        float walked = 0.0f; // how far the visitors out in the zoo walked that day
    };
    struct Run
    {
        std::vector<Day> days;
        std::vector<uint64_t> digests;
        std::string finalSave;
        int32_t wrongArrivals = 0;    // arrivals whose variables or links are wrong
        std::set<uint32_t> outside;   // visitors seen out of the entrance
        std::set<uint32_t> strolled;  // visitors seen strolling on the way
        std::set<uint32_t> aged;      // visitors whose visit was made to be up
        std::set<uint32_t> left;      // visitors gone from the zoo
        std::set<uint32_t> littered;  // visitors seen to have dropped their litter
        std::set<uint32_t> waste;     // the litter seen on the ground
        std::set<uint32_t> leftEarly; // visitors gone while their visit was not up
        // Visitors seen on the footbridge's stretch at the deck's height and next out in the zoo
        // on the other bank from the one they climbed from.
        std::set<uint32_t> crossed;
        // Visitors whose need was met (its satisfaction reached 1) while they ate at a stand or
        // used the toilet.
        std::set<uint32_t> ate, relieved, watched;
        std::map<uint32_t, int64_t> money;     // every paying visitor's money as last seen
        std::map<uint32_t, float> walked;      // how far each visitor walked out in the zoo
        int64_t standIncome = 0;               // both stands' takings at the end
        size_t newsAtStart = 0, newsAtEnd = 0; // the news queue's length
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
    static int32_t Long(const GameObject& o, int32_t id)
    {
        bool found = false;
        return o.FindLongVariable(id, found);
    }
    // Whether the visitor plays the animation at one of the objects.
    static bool PlaysAt(const GameObject& visitor, int32_t animation,
                        const std::vector<ObjectPtr>& objects)
    {
        bool found = false;
        if (visitor.FindAnimCodeVariable(ANIMATION, found) != animation)
            return false;
        const uint32_t with = ULong(visitor, INTERACTORID);
        return std::any_of(objects.begin(), objects.end(),
                           [&](const ObjectPtr& o) { return o->GetId() == with; });
    }

    // Whether the arrival carries what the entrance gave it.
    static bool ArrivedRight(const GameObject& visitor, const ObjectPtr& entrance, bool protester)
    {
        const uint32_t bracket = protester ? 0 : 2;
        const int64_t money = protester ? 0 : kVisitorMoney;
        return visitor.GetBoolVariable(INDOOR) &&
               ULong(visitor, INTERACTORID) == entrance->GetId() &&
               ULong(visitor, BRACKET) == bracket && Int64(visitor, MAXMONEY) == money &&
               Int64(visitor, MONEY) == (protester ? 0 : money - kZooInABoxScenarioFee) &&
               LinkedObjects::FindFirst(entrance, VISITOR, 0) != 0 &&
               LinkedObjects::GetAtById(visitor.GetId(), 0) == entrance->GetId();
    }

    Run Play(const std::string& level, const std::string& record, const std::string& replay)
    {
        Run run;
        EXPECT_TRUE(Start(level, 62, record, replay));
        const ObjectPtr gate = Object("zooentrance"), door = Object("zoogate");
        EXPECT_TRUE(gate && door);
        if (!gate || !door)
            return run;
        LinkedObjects::LinkBothById(door->GetId(), gate->GetId());
        // The footbridge: each head is reached through its door and leads onto the stretch.
        const ObjectPtr stretch = Object("footbridge");
        EXPECT_TRUE(stretch);
        if (!stretch)
            return run;
        for (size_t side = 0; side < 2; ++side)
        {
            const ObjectPtr head = Object("bridgehead", side),
                            headDoor = Object("zoogate", 1 + side);
            EXPECT_TRUE(stretch && head && headDoor);
            if (!stretch || !head || !headDoor)
                return run;
            LinkedObjects::LinkBothById(headDoor->GetId(), head->GetId());
            LinkedObjects::LinkBothById(head->GetId(), stretch->GetId());
        }
        const ObjectPtr stands[] = {Object("snackstand", 0), Object("snackstand", 1)};
        const ObjectPtr toilets[] = {Object("toilet", 0), Object("toilet", 1)};
        const ObjectPtr viewpoint = Object("viewpoint");
        EXPECT_TRUE(stands[0] && stands[1] && toilets[0] && toilets[1] && viewpoint);
        if (!stands[0] || !stands[1] || !toilets[0] || !toilets[1] || !viewpoint)
            return run;
        const auto standIncome = [&]
        {
            int64_t sum = 0;
            for (const ObjectPtr& stand : stands)
                sum += Long(*stand, INCOME);
            return sum;
        };
        run.newsAtStart = MESSAGESYSTEM().GetMessages().size();
        AIMARKETINGSYSTEM().StartMarketing("zooinabox");
        STATISTIC().SetMaxVisitors(kFirstMaximum);

        // Walkers on the stretch stand on its deck: the stretch's height plus its entrance height.
        bool has = false;
        const NiPoint3 bridgeAt = stretch->FindVec3Variable(TRANSLATION, has);
        const float deck = bridgeAt.z + stretch->FindFloatVariable(ENTRANCEHEIGHT, has);
        // The bank a visitor out in the zoo was last seen on (-1 the entrance's, 1 the far
        // one), and the bank of those seen on the deck since.
        std::map<uint32_t, int> bank, onDeckFrom;
        // Every visitor present, by id, as it stands after each tick.
        std::map<uint32_t, ObjectPtr> present;
        std::map<uint32_t, NiPoint3> lastSeenAt; // of the visitors out in the zoo
        // Eating at the stands, using the toilet, watching from the viewpoint: who plays there.
        struct Use
        {
            int32_t animation, need;
            std::vector<ObjectPtr> at;
            std::set<uint32_t>& served;
            std::set<uint32_t> playing;
        };
        Use uses[] = {{kZooInABoxScenarioEat, kEatNeed, {stands[0], stands[1]}, run.ate, {}},
                      {kToilet, kToiletNeed, {toilets[0], toilets[1]}, run.relieved, {}},
                      {kWatch, kZooInABoxScenarioWatchNeed, {viewpoint}, run.watched, {}}};
        Day* today = nullptr;
        const auto watch = [&](int64_t)
        {
            std::map<uint32_t, ObjectPtr> now;
            for (const auto& [id, object] : GAMEOBJECTMANAGER().GetObjects())
                if (object && object->GetBoolVariable(VISITOR))
                    now.emplace(id, object);
                else if (object && object->GetName() == "waste")
                    run.waste.insert(id);
            for (const auto& [id, visitor] : now)
            {
                if (present.count(id) == 0 && today)
                {
                    // Checked in the tick it came: the entrance has just let it in.
                    const bool protester = visitor->GetName() == "demonstrator";
                    ++(protester ? today->protesters : today->visitors);
                    if (!ArrivedRight(*visitor, gate, protester))
                        ++run.wrongArrivals;
                    PutOnMesh(visitor, true);
                }
                bool found = false;
                const NiPoint3 at = visitor->FindVec3Variable(TRANSLATION, found);
                if (ULong(*visitor, INTERACTORID) == stretch->GetId() &&
                    std::fabs(at.z - deck) < 0.5f && bank.count(id) != 0)
                    onDeckFrom[id] = bank[id];
                if (!visitor->GetBoolVariable(INDOOR))
                {
                    run.outside.insert(id);
                    const int side = at.x < bridgeAt.x ? -1 : 1;
                    if (const auto from = onDeckFrom.find(id); from != onDeckFrom.end())
                    {
                        if (from->second == -side)
                            run.crossed.insert(id);
                        onDeckFrom.erase(from);
                    }
                    bank[id] = side;
                    if (const auto last = lastSeenAt.find(id); last != lastSeenAt.end())
                    {
                        const float step = std::hypot(at.x - last->second.x, at.y - last->second.y);
                        run.walked[id] += step;
                        if (today)
                            today->walked += step;
                    }
                    lastSeenAt[id] = at;
                }
                else
                    lastSeenAt.erase(id);
                if (visitor->FindLongVariable(AISTATE, found) == VisitorState::Stroll)
                    run.strolled.insert(id);
                if (visitor->FindFloatVariable(SATGARBAGE, found) > 0.0f)
                    run.littered.insert(id);
                if (visitor->GetName() == "zoovisitor")
                    run.money[id] = Int64(*visitor, MONEY);
                // A need is served when the visitor stops playing its animation at the object
                // with the need met.
                for (Use& use : uses)
                {
                    if (PlaysAt(*visitor, use.animation, use.at))
                        use.playing.insert(id);
                    else if (use.playing.erase(id) &&
                             NeedController::GetSatisfaction(*visitor, use.need) >= 1.0f)
                        use.served.insert(id);
                }
            }
            for (const auto& [id, visitor] : present)
                if (now.count(id) == 0)
                {
                    run.left.insert(id);
                    if (run.aged.count(id) == 0)
                        run.leftEarly.insert(id);
                }
            present = std::move(now);
        };

        for (int32_t day = 0; day < kZooInABoxScenarioDays; ++day)
        {
            if (day == kUnhappyDay)
                for (size_t i = 0; i < 3; ++i)
                    if (const ObjectPtr zebra = Object("zebra", i))
                        *zebra->FindFloatVariable(SATISFACTION) = 0.1f;
            if (day == kSecondMaximumDay)
                STATISTIC().SetMaxVisitors(kSecondMaximum);
            if (day == kVisitUpDay)
                for (const auto& [id, visitor] : present)
                    if (int64_t* created = visitor->FindInt64Variable(CREATIONTIME);
                        created && visitor->GetName() == "zoovisitor")
                    {
                        *created = AISYSTEM().GetTickCount() - kVisitTicks - 1;
                        run.aged.insert(id);
                    }
            const int64_t entryMoney = ECOSIM().GetAccount(EcoSimImpl::EntryMoney);
            bool found = false;
            const int64_t income = gate->FindLongVariable(INCOME, found);
            const int64_t stand = standIncome();
            const int64_t conversion = ECOSIM().GetAccount(EcoSimImpl::Conversion);
            const size_t news = MESSAGESYSTEM().GetMessages().size();
            Day d;
            today = &d;
            const std::vector<uint64_t> digests = RunDays(1, watch);
            today = nullptr;
            run.digests.insert(run.digests.end(), digests.begin(), digests.end());

            d.presentAtEnd = static_cast<int32_t>(present.size());
            d.entryMoney = ECOSIM().GetAccount(EcoSimImpl::EntryMoney) - entryMoney;
            d.income = gate->FindLongVariable(INCOME, found) - income;
            d.standIncome = standIncome() - stand;
            d.conversion = ECOSIM().GetAccount(EcoSimImpl::Conversion) - conversion;
            // The queue is newest first: the day's news lead it.
            const auto& queue = MESSAGESYSTEM().GetMessages();
            d.news = queue.size() - news;
            for (size_t i = 0; i < d.news && i < queue.size(); ++i)
            {
                ObjectPtr about;
                if (GAMEOBJECTMANAGER().GetObjectPtr(queue[i].objectId, about) && about &&
                    about->GetBoolVariable(VISITOR))
                    ++d.visitorNews;
            }
            d.countedAtEnd = STATISTIC().GetVisitorCount();
            d.totalVisitors = STATISTIC().GetTotalVisitors();
            run.days.push_back(d);
        }
        run.standIncome = standIncome();
        run.newsAtEnd = MESSAGESYSTEM().GetMessages().size();
        run.finalSave = SaveBytes("final");
        return run;
    }
};

TEST_F(ZooInABoxScenario, VisitorsArrivePayAndAreCountedAndProtestersComeForUnhappyAnimals)
{
    const std::string level = BuildLevel("zooinabox");
    ASSERT_FALSE(level.empty());
    const Run run = Play(level, "zooinabox.rec", "");
    ASSERT_EQ(run.days.size(), static_cast<size_t>(kZooInABoxScenarioDays));

    EXPECT_EQ(run.wrongArrivals, 0);
    // The statistics recount at each day's change, so an entrance lets one in at every update
    // of a day (175 ticks / interval 25) while the count of the day's start is below the target:
    // 7 a day until the first maximum (30) is passed, none on day 5 (35 counted), and after the
    // maximum is raised to 40 the unhappy zebras bring 7 protesters instead (target 35 + 1);
    // once the visitors whose time is up have left on day 8, the zebras, still unhappy, bring
    // protesters again.
    const int32_t visitors[kZooInABoxScenarioDays] = {7, 7, 7, 7, 7, 0, 0, 0, 0, 0};
    const int32_t protesters[kZooInABoxScenarioDays] = {0, 0, 0, 0, 0, 0, 7, 0, 0, 7};
    int32_t arrived = 0;
    for (int32_t day = 0; day < kZooInABoxScenarioDays; ++day)
    {
        SCOPED_TRACE(day);
        const Day& d = run.days[static_cast<size_t>(day)];
        EXPECT_EQ(d.visitors, visitors[day]);
        EXPECT_EQ(d.protesters, protesters[day]);
        // Fees: the entrance's takings and the zoo's entry money are the paying arrivals'.
        EXPECT_EQ(d.entryMoney, int64_t{kZooInABoxScenarioFee} * d.visitors);
        EXPECT_EQ(d.income, int64_t{kZooInABoxScenarioFee} * d.visitors);
        // The statistics count every visitor present at the day's change, and each arrival
        // once in the totals.
        EXPECT_EQ(d.countedAtEnd, static_cast<uint32_t>(d.presentAtEnd));
        arrived += d.visitors + d.protesters;
        EXPECT_EQ(d.totalVisitors, arrived);
    }

    // Out through the gate and along the way: every paying visitor left the entrance and
    // strolled (protesters stay at the gate).
    size_t paying = 0;
    for (const int32_t n : visitors)
        paying += static_cast<size_t>(n);
    EXPECT_EQ(run.outside.size(), paying);
    EXPECT_EQ(run.strolled, run.outside);
    // And they walk: every visitor out in the zoo walks at least a cell's length (200 units) along
    // the way over its visit, and on each full day before the visits are up those present walk
    // a good stretch between them.
    for (const uint32_t id : run.outside)
    {
        const auto walked = run.walked.find(id);
        EXPECT_TRUE(walked != run.walked.end() && walked->second >= 200.0f) << id;
    }
    for (int32_t day = 1; day < kVisitUpDay; ++day)
        EXPECT_GE(run.days[static_cast<size_t>(day)].walked, 2000.0f) << day;
    // Needs: every visitor out in the zoo eats at a stand, uses the toilet and watches from the
    // viewpoint, each till the need is met.
    EXPECT_EQ(run.ate, run.outside);
    EXPECT_EQ(run.relieved, run.outside);
    EXPECT_EQ(run.watched, run.outside);
    // The viewpoint over the enclosure lies on the far bank: every visitor out in the zoo climbs
    // a bridgehead's stairs, walks the stretch on its deck and goes down to the other bank.
    EXPECT_EQ(run.crossed, run.outside);
    // Out in the zoo each visitor drops the litter it came with, once, and it lies on the
    // ground.
    EXPECT_EQ(run.littered, run.outside);
    EXPECT_EQ(run.waste.size(), run.littered.size());
    // Nobody leaves before the visit is up; once it is, every visitor out in the zoo goes.
    EXPECT_TRUE(run.leftEarly.empty()) << run.leftEarly.size();
    EXPECT_FALSE(run.aged.empty());
    EXPECT_EQ(run.left, run.aged);

    // What the visitors spent beyond the entrance fee is what the stands took, and the zoo
    // booked it as the stands' takings day by day.
    int64_t spent = 0;
    for (const auto& [id, money] : run.money)
        spent += kVisitorMoney - kZooInABoxScenarioFee - money;
    EXPECT_GT(spent, 0);
    EXPECT_EQ(spent, run.standIncome);
    int64_t booked = 0;
    for (const Day& d : run.days)
    {
        EXPECT_EQ(d.conversion, d.standIncome);
        booked += d.conversion;
    }
    EXPECT_EQ(booked, run.standIncome);
    // The news of the days make up the queue, and none is about a visitor (nobody got hurt).
    size_t news = 0;
    for (const Day& d : run.days)
    {
        news += d.news;
        EXPECT_EQ(d.visitorNews, 0u);
    }
    EXPECT_EQ(run.newsAtStart + news, run.newsAtEnd);

    const Run replayed = Play(level, "", "zooinabox.rec");
    EXPECT_EQ(replayed.digests, run.digests);
    EXPECT_TRUE(replayed.finalSave == run.finalSave);
    EXPECT_FALSE(run.finalSave.empty());
}
} // namespace
