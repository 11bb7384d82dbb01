// Scenario "zooinaboxstaff": forty game days of the zoo in a box run by its staff, headless.
// Each staff home employs its member, who steps out through the home's door and finds its work
// through its scans: the keeper refills the hay rack from the forage the farm grows, the doctor
// treats the injured antelope, the workman mends the fences as they decay, the gardener waters
// the tulips' ground and the garbage man picks up the litter. Emptying the forage stock leaves
// the keeper short: he takes what is left, the news tell of the shortage and he reports it
// (and is the less satisfied) until the farm produces again. The month's close books the month's
// production and consumption. A replay of the recorded events gives the same digests and final
// save.
#include "game/ai/tests/ScenarioHarness.h"

#include "game/behaviour/StaffAIController.h"
#include "game/construction/LinkedObjects.h"
#include "game/economy/EcoSimImpl.h"
#include "game/economy/MessageSystemImpl.h"
#include "game/economy/StatisticImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"
#include "game/world/World.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
using ObjectPtr = std::shared_ptr<GameObject>;

constexpr int32_t kStaffZooInABoxScenarioDays = 40;
// From the start of these days the animals have emptied the hay rack to kHungry.
constexpr int32_t kHungryDays[] = {3, 10};
constexpr float kHungry = 0.6f;
// From the start of the day the antelope is hurt.
constexpr int32_t kInjuryDay = 5;
constexpr float kInjury = 0.3f, kHurtHealth = 0.5f;
// From the start of the shortage day the farm is paused and only kLeft units of forage are in
// stock while the rack is hungry again; from the start of the restock day the farm grows again.
constexpr int32_t kShortageDay = 20, kRestockDay = 25;
constexpr float kLeft = 5.0f;
// The calendar's first month ends after 30 days.
constexpr int32_t kMonthDays = 30;
// The hay rack holds 50 units of forage; the farm grows 1200 a month at 2 a unit, a thirtieth
// of it each day (its controller runs once a day).
constexpr float kRackCapacity = 50.0f;
constexpr float kDailyForage = 1200.0f * 0.033333335f;
constexpr int64_t kDailyCost = 80;
// The working animations.
constexpr int32_t kStaffZooInABoxScenarioFill = 300, kStaffZooInABoxScenarioPickUp = 301, kTreat = 302, kStaffZooInABoxScenarioWater = 305, kStaffZooInABoxScenarioRepair = 307;
const char* const kStaffZooInABoxScenarioTrades[] = {"keeper", "doctor", "workman", "gardener", "garbageman"};

float StaffZooInABoxScenarioFloat(const GameObject& o, int32_t id)
{
    bool found = false;
    return o.FindFloatVariable(id, found);
}
uint32_t Partner(const GameObject& o)
{
    bool found = false;
    return o.FindULongVariable(INTERACTORID, found);
}
int32_t StaffZooInABoxScenarioAnimation(const GameObject& o)
{
    bool found = false;
    return o.FindAnimCodeVariable(ANIMATION, found);
}
// Whether the staff member plays the working animation at the object.
bool WorksAt(const ObjectPtr& staff, int32_t animation, uint32_t id)
{
    return staff && StaffZooInABoxScenarioAnimation(*staff) == animation && Partner(*staff) == id;
}

class StaffZooInABoxScenario : public aitest::ScenarioTest
{
protected:
    // One working step seen on a job object: its value before and after.
    struct Step
    {
        int32_t day;
        uint32_t id;
        float before, after;
        double stockChange; // of the good the step takes, over its tick; the doctor's: health
    };
    struct Run
    {
        std::vector<uint64_t> digests;
        std::string finalSave;
        std::map<std::string, int32_t> employed; // staff members created, by trade
        int32_t wrongStaff = 0;                  // created without their home's set-up
        std::set<std::string> outdoors;          // trades seen out of their homes
        std::vector<Step> refills, treatments, waterings;
        int32_t foreignRefills = 0;                    // the rack filled without the keeper
        std::map<uint32_t, std::vector<Step>> repairs; // by fence
        std::map<uint32_t, float> worstDecay;          // each fence's most decay seen
        std::set<uint32_t> litter, pickedUp;           // litter lying at the start; picked up
        int32_t foreignPickUps = 0;                    // litter gone without the garbage man
        // Production seen: days it happened, and what each booked.
        std::vector<int32_t> producedOn;
        int32_t wrongProductions = 0;
        // The shortage: news about the rack, the keeper's condition code and first label
        // while short, his code once the farm grows again.
        size_t shortageNews = 0, otherNews = 0;
        int32_t shortCode = -1, restockedCode = -1;
        float shortSatisfaction = -1.0f, restockedSatisfaction = -1.0f;
        std::u16string shortLabel;
        // What the test took out of the forage stock (it counts as consumed); on the shortage
        // day.
        double drained = 0.0, drainedShort = 0.0;
        // The month's close: its record, the forage booked and taken up to it.
        bool closed = false, closedOnProduction = false;
        StatisticMonthRecord closedMonth;
        int64_t costBeforeClose = 0;
        double takenBeforeClose = 0.0;
        int64_t costAfterClose = 0;
        int64_t forageAccountAtEnd = 0;
        double stockAtEnd = 0.0;
        int64_t farmTotal = 0;
    };

    // The objects of the item in the folder (id order).
    std::vector<ObjectPtr> All(const std::string& folder, const std::string& item) const
    {
        std::vector<ObjectPtr> found;
        for (size_t i = 0;; ++i)
        {
            ObjectPtr o = Object(item, i);
            if (!o)
                return found;
            if (o->GetFolder() == folder)
                found.push_back(o);
        }
    }

    // Links each staff home to the door 100 units east of it.
    static bool LinkDoors(const std::vector<ObjectPtr>& homes, const std::vector<ObjectPtr>& doors)
    {
        for (const ObjectPtr& home : homes)
        {
            bool found = false;
            const NiPoint3 at = home->FindVec3Variable(TRANSLATION, found);
            const auto door = std::find_if(doors.begin(), doors.end(),
                                           [&](const ObjectPtr& d)
                                           {
                                               const NiPoint3 p =
                                                   d->FindVec3Variable(TRANSLATION, found);
                                               return p.x == at.x + 100.0f && p.y == at.y;
                                           });
            if (door == doors.end())
                return false;
            LinkedObjects::LinkBothById((*door)->GetId(), home->GetId());
        }
        return true;
    }

    // Empties the forage stock; what it took counts as consumed.
    static double Drain()
    {
        EcoSimImpl& eco = ECOSIM();
        return eco.Consume(EcoSimImpl::GoodForage,
                           static_cast<float>(eco.GetStock(EcoSimImpl::GoodForage)) + 1.0f);
    }

    Run Play(const std::string& level, const std::string& record, const std::string& replay)
    {
        Run run;
        EXPECT_TRUE(Start(level, 63, record, replay));
        const std::vector<ObjectPtr> homes = [&]
        {
            std::vector<ObjectPtr> h;
            for (const char* trade : kStaffZooInABoxScenarioTrades)
                for (const ObjectPtr& home : All("staffhome", trade))
                    h.push_back(home);
            return h;
        }();
        const ObjectPtr rack = Object("hayrack"), antelope = Object("antelope"),
                        farm = Object("farm");
        const std::vector<ObjectPtr> fences = All("fence", "paling_f");
        const std::vector<ObjectPtr> tulips = All("plant", "tulip");
        EXPECT_EQ(homes.size(), 5u);
        EXPECT_TRUE(rack && antelope && farm);
        EXPECT_EQ(fences.size(), 4u);
        EXPECT_EQ(tulips.size(), 2u);
        if (homes.size() != 5 || !rack || !antelope || !farm || fences.size() != 4 ||
            tulips.size() != 2 || !LinkDoors(homes, All("buildings", "zoogate")))
        {
            ADD_FAILURE() << "the level lacks its staff homes, doors or jobs";
            return run;
        }
        for (const ObjectPtr& l : All("special", "litter"))
            run.litter.insert(l->GetId());
        // The farm's running cost of forage, which its panel keeps.
        farm->AddInt64Variable("feeforagetotal", 0);
        EcoSimImpl& eco = ECOSIM();
        // Whatever the keeper feeds comes from the farm.
        run.drained += Drain();

        std::map<std::string, ObjectPtr> staff;
        const auto member = [&](const char* trade)
        {
            const auto s = staff.find(trade);
            return s == staff.end() ? nullptr : s->second;
        };
        std::set<uint32_t> litterLeft = run.litter;
        // The values of the last tick.
        float rackDecay = StaffZooInABoxScenarioFloat(*rack, DECAY);
        float health = StaffZooInABoxScenarioFloat(*antelope, HEALTH), injury = StaffZooInABoxScenarioFloat(*antelope, INJURY);
        std::map<uint32_t, float> fenceDecay;
        std::map<uint32_t, float> irrigation;
        std::map<std::string, uint32_t> partner;
        std::map<std::string, int32_t> animation;
        double forage = eco.GetStock(EcoSimImpl::GoodForage);
        double water = eco.GetStock(EcoSimImpl::GoodWater);
        int64_t farmTotal = 0, forageAccount = eco.GetAccount(EcoSimImpl::ForageAcquisition);
        int64_t money = eco.GetMoneyAccount();
        uint32_t months = STATISTIC().GetMonthDataSize();
        double taken = 0.0;
        int64_t cost = 0;
        const auto groundOf = [](const ObjectPtr& plant) -> GroundCell*
        {
            bool found = false;
            const int32_t cell = plant->FindIntVariable(CELL, found);
            std::vector<GroundCell>& cells = WORLD().m_GroundGrid.GetCells();
            return found && cell >= 0 && static_cast<size_t>(cell) < cells.size()
                       ? &cells[static_cast<size_t>(cell)]
                       : nullptr;
        };
        for (const ObjectPtr& tulip : tulips)
            if (const GroundCell* ground = groundOf(tulip))
                irrigation[tulip->GetId()] = ground->irrigation;
        int32_t today = 0;

        const auto watch = [&](int64_t)
        {
            // New staff members, each checked in the tick it came.
            for (const ObjectPtr& home : homes)
            {
                const std::string trade = home->GetName();
                const ObjectPtr s =
                    GAMEOBJECTMANAGER().FindObject(LinkedObjects::FindFirst(home, STAFF, 0));
                if (!s || staff[trade] == s)
                    continue;
                staff[trade] = s;
                ++run.employed[trade];
                if (s->GetName() != trade || s->GetFolder() != "staff" ||
                    Partner(*s) != home->GetId() || !s->GetBoolVariable(INDOOR) ||
                    LinkedObjects::GetAtById(s->GetId(), 0) != home->GetId())
                    ++run.wrongStaff;
                PutOnMesh(s, true);
            }
            for (const auto& [trade, s] : staff)
                if (s && !s->GetBoolVariable(INDOOR))
                    run.outdoors.insert(trade);
            const auto workedAt = [&](const char* trade, int32_t anim, uint32_t id)
            {
                // This tick's or the last tick's work: a job's last step ends its animation.
                return WorksAt(member(trade), anim, id) ||
                       (partner[trade] == id && animation[trade] == anim);
            };

            // The farm: a thirtieth of the month's forage into the stock, its cost booked.
            const double stock = eco.GetStock(EcoSimImpl::GoodForage);
            double stockChange = stock - forage;
            bool found = false;
            const int64_t total = farm->FindInt64Variable(FEEFORAGETOTAL, found);
            const int64_t account = eco.GetAccount(EcoSimImpl::ForageAcquisition);
            const uint32_t monthData = STATISTIC().GetMonthDataSize();
            const bool closing = monthData != months;
            if (total != farmTotal)
            {
                run.producedOn.push_back(today);
                if (total - farmTotal != kDailyCost ||
                    (!closing && (account - forageAccount != kDailyCost ||
                                  eco.GetMoneyAccount() - money != -kDailyCost)))
                    ++run.wrongProductions;
                run.closedOnProduction = run.closedOnProduction || closing;
                cost += total - farmTotal;
                stockChange -= static_cast<double>(kDailyForage);
            }
            // The keeper at the rack: the emptied part refilled from the stock.
            const float decay = StaffZooInABoxScenarioFloat(*rack, DECAY);
            if (decay < rackDecay)
            {
                if (workedAt("keeper", kStaffZooInABoxScenarioFill, rack->GetId()))
                {
                    run.refills.push_back({today, rack->GetId(), rackDecay, decay, stockChange});
                    taken -= stockChange;
                }
                else
                    ++run.foreignRefills;
            }
            rackDecay = decay;
            if (closing)
            {
                run.closed = true;
                run.closedMonth = STATISTIC().GetMonthData(monthData - 2);
                run.costBeforeClose = cost;
                run.takenBeforeClose = taken;
                cost = 0;
            }
            months = monthData;
            farmTotal = total;
            forageAccount = account;
            money = eco.GetMoneyAccount();
            forage = stock;

            // The doctor at the antelope.
            const float h = StaffZooInABoxScenarioFloat(*antelope, HEALTH), i = StaffZooInABoxScenarioFloat(*antelope, INJURY);
            if ((h != health || i != injury) && workedAt("doctor", kTreat, antelope->GetId()))
                run.treatments.push_back({today, antelope->GetId(), injury, i, h});
            health = h;
            injury = i;

            // The workman at the fences.
            for (const ObjectPtr& fence : fences)
            {
                const float d = StaffZooInABoxScenarioFloat(*fence, DECAY);
                float& last = fenceDecay[fence->GetId()];
                run.worstDecay[fence->GetId()] = std::max(run.worstDecay[fence->GetId()], d);
                if (d < last && workedAt("workman", kStaffZooInABoxScenarioRepair, fence->GetId()))
                    run.repairs[fence->GetId()].push_back({today, fence->GetId(), last, d, 0.0});
                last = d;
            }

            // The gardener at the tulips: the ground's irrigation from the water stock.
            const double waterNow = eco.GetStock(EcoSimImpl::GoodWater);
            for (const ObjectPtr& tulip : tulips)
                if (const GroundCell* ground = groundOf(tulip))
                {
                    float& last = irrigation[tulip->GetId()];
                    if (ground->irrigation > last && workedAt("gardener", kStaffZooInABoxScenarioWater, tulip->GetId()))
                        run.waterings.push_back(
                            {today, tulip->GetId(), last, ground->irrigation, waterNow - water});
                    last = ground->irrigation;
                }
            water = waterNow;

            // The garbage man and the litter.
            for (auto l = litterLeft.begin(); l != litterLeft.end();)
            {
                if (GAMEOBJECTMANAGER().HasObject(*l))
                {
                    ++l;
                    continue;
                }
                if (workedAt("garbageman", kStaffZooInABoxScenarioPickUp, *l))
                    run.pickedUp.insert(*l);
                else
                    ++run.foreignPickUps;
                l = litterLeft.erase(l);
            }

            for (const char* trade : kStaffZooInABoxScenarioTrades)
                if (const ObjectPtr s = member(trade))
                {
                    partner[trade] = Partner(*s);
                    animation[trade] = StaffZooInABoxScenarioAnimation(*s);
                }
        };

        for (today = 0; today < kStaffZooInABoxScenarioDays; ++today)
        {
            if (std::find(std::begin(kHungryDays), std::end(kHungryDays), today) !=
                std::end(kHungryDays))
                *rack->FindFloatVariable(DECAY) = rackDecay = kHungry;
            if (today == kInjuryDay)
            {
                *antelope->FindFloatVariable(INJURY) = injury = kInjury;
                *antelope->FindFloatVariable(HEALTH) = health = kHurtHealth;
            }
            if (today == kShortageDay)
            {
                *farm->FindBoolVariable(PRODFORAGEPAUSE) = true;
                run.drainedShort = Drain();
                run.drained += run.drainedShort;
                eco.Add(EcoSimImpl::GoodForage, kLeft);
                forage = eco.GetStock(EcoSimImpl::GoodForage);
                *rack->FindFloatVariable(DECAY) = rackDecay = kHungry;
            }
            if (today == kRestockDay)
            {
                // Short since the shortage day: the keeper's code and his first label.
                if (const ObjectPtr keeper = member("keeper"))
                {
                    run.shortCode = keeper->GetConditionCode();
                    run.shortSatisfaction = StaffZooInABoxScenarioFloat(*keeper, SATISFACTION);
                    StaffAIController::GetStaffConditionLabels(keeper, 3);
                    const auto& labels = MESSAGESYSTEM().GetObjectMessages(keeper->GetId());
                    if (!labels.empty())
                        run.shortLabel = labels.front().label;
                }
                *farm->FindBoolVariable(PRODFORAGEPAUSE) = false;
            }
            const size_t news = MESSAGESYSTEM().GetMessages().size();
            const std::vector<uint64_t> digests = RunDays(1, watch);
            run.digests.insert(run.digests.end(), digests.begin(), digests.end());
            // The queue is newest first: the day's news lead it.
            const auto& queue = MESSAGESYSTEM().GetMessages();
            for (size_t n = 0; n < queue.size() - news && n < queue.size(); ++n)
            {
                if (queue[n].objectId == rack->GetId() && queue[n].label == u"lowforage")
                    ++run.shortageNews;
                else
                    ++run.otherNews;
            }
            if (today == kRestockDay + 2)
                if (const ObjectPtr keeper = member("keeper"))
                {
                    run.restockedCode = keeper->GetConditionCode();
                    run.restockedSatisfaction = StaffZooInABoxScenarioFloat(*keeper, SATISFACTION);
                }
        }
        run.costAfterClose = cost;
        run.forageAccountAtEnd = eco.GetAccount(EcoSimImpl::ForageAcquisition);
        run.stockAtEnd = eco.GetStock(EcoSimImpl::GoodForage);
        bool found = false;
        run.farmTotal = farm->FindInt64Variable(FEEFORAGETOTAL, found);
        run.finalSave = SaveBytes("final");
        return run;
    }
};

TEST_F(StaffZooInABoxScenario, StaffKeepTheZooForFortyDaysAndReplayTheSame)
{
    const std::string level = BuildLevel("zooinaboxstaff");
    ASSERT_FALSE(level.empty());
    const Run run = Play(level, "zooinaboxstaff.rec", "");
    ASSERT_EQ(run.digests.size(), static_cast<size_t>(kStaffZooInABoxScenarioDays));

    // Every home employs one member of its trade, once, and each steps out to work.
    for (const char* trade : kStaffZooInABoxScenarioTrades)
    {
        SCOPED_TRACE(trade);
        EXPECT_EQ(run.employed.count(trade) ? run.employed.at(trade) : 0, 1);
        EXPECT_EQ(run.outdoors.count(trade), 1u);
    }
    EXPECT_EQ(run.wrongStaff, 0);

    // The farm grows a thirtieth of its month's forage each day it runs, booking its cost.
    std::vector<int32_t> running;
    for (int32_t day = 0; day < kStaffZooInABoxScenarioDays; ++day)
        if (day < kShortageDay || day >= kRestockDay)
            running.push_back(day);
    EXPECT_EQ(run.producedOn, running);
    EXPECT_EQ(run.wrongProductions, 0);
    EXPECT_EQ(run.farmTotal, kDailyCost * static_cast<int64_t>(running.size()));

    // The keeper refills the hay rack whenever it was emptied: on the hungry days in full, each
    // time taking the emptied part from the stock; on the shortage day what is left.
    EXPECT_EQ(run.foreignRefills, 0);
    ASSERT_EQ(run.refills.size(), 4u);
    for (size_t n = 0; n < 2; ++n)
    {
        const Step& r = run.refills[n];
        EXPECT_EQ(r.day, kHungryDays[n]);
        EXPECT_FLOAT_EQ(r.before, kHungry);
        EXPECT_EQ(r.after, 0.0f);
        EXPECT_NEAR(r.stockChange, -kRackCapacity * kHungry, 1e-3);
    }
    const Step& partial = run.refills[2];
    EXPECT_EQ(partial.day, kShortageDay);
    EXPECT_FLOAT_EQ(partial.after, kHungry - kLeft / kRackCapacity);
    EXPECT_NEAR(partial.stockChange, -kLeft, 1e-6);
    // ... and once the farm grows again, the rest.
    const Step& rest = run.refills[3];
    EXPECT_GE(rest.day, kRestockDay);
    EXPECT_FLOAT_EQ(rest.before, partial.after);
    EXPECT_EQ(rest.after, 0.0f);
    EXPECT_NEAR(rest.stockChange, -kRackCapacity * partial.after, 1e-3);
    // The shortage: one news about the rack, and the keeper reports it while the stock is
    // empty, and no longer once it is refilled.
    EXPECT_EQ(run.shortageNews, 1u);
    EXPECT_EQ(run.shortCode, 3);
    EXPECT_EQ(run.shortLabel, u"lowforage");
    EXPECT_EQ(run.restockedCode, 0);
    // Short of a good his rack offers, the keeper is half as satisfied (he has nothing else to
    // complain of).
    EXPECT_EQ(run.shortSatisfaction, 0.5f);
    EXPECT_EQ(run.restockedSatisfaction, 1.0f);
    // Nothing else made news: nobody got hurt at work, no fence decayed away.
    EXPECT_EQ(run.otherNews, 0u);

    // The month's close books the month's production and what was taken from the stock, and
    // the next month starts afresh.
    ASSERT_TRUE(run.closed);
    EXPECT_FALSE(run.closedOnProduction);
    EXPECT_EQ(run.closedMonth.forageacquisitionaccount, run.costBeforeClose);
    EXPECT_EQ(run.costBeforeClose, kDailyCost * (kShortageDay + (kMonthDays - kRestockDay)));
    EXPECT_NEAR(run.closedMonth.monthlyforage, run.drained + run.takenBeforeClose, 1e-3);
    EXPECT_EQ(run.forageAccountAtEnd, run.costAfterClose);
    EXPECT_EQ(run.costAfterClose, kDailyCost * (kStaffZooInABoxScenarioDays - kMonthDays));
    // What is left in stock is what the farm grew less what the keeper took.
    double refilled = 0.0;
    for (const Step& r : run.refills)
        refilled -= r.stockChange;
    EXPECT_NEAR(run.stockAtEnd,
                static_cast<double>(kDailyForage) * static_cast<double>(running.size()) -
                    run.drainedShort + kLeft - refilled,
                1e-2);

    // The doctor heals the antelope in steps of 0.2 from the day it is hurt.
    ASSERT_EQ(run.treatments.size(), 3u);
    EXPECT_EQ(run.treatments[0].day, kInjuryDay);
    const float injuries[] = {0.1f, 0.0f, 0.0f}, healths[] = {0.7f, 0.9f, 1.0f};
    for (size_t n = 0; n < 3; ++n)
    {
        EXPECT_NEAR(run.treatments[n].after, injuries[n], 1e-6);
        EXPECT_NEAR(run.treatments[n].stockChange, healths[n], 1e-6);
    }

    // The workman mends every fence again and again as it decays, half of the decay a step
    // down to 0, and keeps up: no fence ever decays fully.
    EXPECT_EQ(run.repairs.size(), 4u);
    for (const auto& [fence, steps] : run.repairs)
    {
        SCOPED_TRACE(fence);
        EXPECT_GE(steps.size(), 10u);
        // A job starts at a fence decayed by 0.1 at least; a step that follows the one before
        // goes on from where that left the fence.
        for (size_t n = 0; n < steps.size(); ++n)
        {
            const Step& step = steps[n];
            if (n == 0 || step.before != steps[n - 1].after)
            {
                EXPECT_GE(step.before, 0.1f) << n;
            }
            EXPECT_FLOAT_EQ(step.after, step.before > 0.5f ? step.before - 0.5f : 0.0f) << n;
        }
        EXPECT_LT(run.worstDecay.at(fence), 1.0f);
    }

    // The gardener waters each tulip's dry ground once to full, taking ten units of water;
    // nothing dries it again.
    ASSERT_EQ(run.waterings.size(), 2u);
    std::set<uint32_t> watered;
    for (const Step& w : run.waterings)
    {
        watered.insert(w.id);
        EXPECT_EQ(w.before, 0.0f);
        EXPECT_EQ(w.after, 1.0f);
        EXPECT_NEAR(w.stockChange, -10.0, 1e-3);
    }
    EXPECT_EQ(watered.size(), 2u);

    // The garbage man picks up all the litter.
    EXPECT_EQ(run.pickedUp, run.litter);
    EXPECT_EQ(run.litter.size(), 3u);
    EXPECT_EQ(run.foreignPickUps, 0);

    const Run replayed = Play(level, "", "zooinaboxstaff.rec");
    EXPECT_EQ(replayed.digests, run.digests);
    EXPECT_TRUE(replayed.finalSave == run.finalSave);
    EXPECT_FALSE(run.finalSave.empty());
}
} // namespace
