// Scenario "herd": ten game days of a herd of six in an enclosure with a food trough, a pond, a
// shelter and fences, under the animal machine and the controllers of their object file, with
// bad weather set for the third day through the weather's settings. The needs fall and are met
// at the trough, at the pond's sides and where the animals rest; the herd goes into the shelter
// in the bad weather only; the animal shut away in a pen of its own dies of neglect with its
// news, decays and is removed while the others go on; a replay of the recorded run repeats
// every day's save game. A pair ready to mate: the male walks up to the resting female and makes
// her pregnant, and she bears her litter beside her, counted among the births; with a gestation of
// a month she carries it for thirty days first. A restless animal, hungry and thirsty in a pen of
// low fences, jumps out of it; the contented herd never tries. In a pen of fences too high to
// jump it fights a fence until the wear brings it low enough, then jumps out over it.
#include "game/ai/tests/ScenarioHarness.h"

#include "game/ai/AISystemImpl.h"
#include "game/ai/AnimalAgeController.h"
#include "game/ai/CAIWeatherSystemImpl.h"
#include "game/ai/NavigationRequests.h"
#include "game/ai/NavigationVariables.h"
#include "game/ai/NeedTables.h"
#include "game/behaviour/AnimalAIController.h"
#include "game/construction/LinkedObjects.h"
#include "game/economy/MessageSystemImpl.h"
#include "game/economy/StatisticImpl.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
using ObjectPtr = std::shared_ptr<GameObject>;

constexpr int32_t kWater = 16, kFruit = 18, kRest = 10;
constexpr int64_t kDay = 175;
constexpr int32_t kDays = 10;

float Sat(const GameObject& o, int32_t need)
{
    bool found = false;
    return o.FindFloatVariable(NeedTables::GetSatisfactionVariable(need), found);
}

class HerdScenario : public aitest::ScenarioTest
{
protected:
    void SetUp() override
    {
        ScenarioTest::SetUp();
        CAIWeatherSystemImpl& weather = AIWEATHERSYSTEM();
        for (const char* key : {"minweather", "maxweather", "mintemp", "maxtemp"})
            m_Saved.emplace_back(key, weather.GetSetting(key));
    }
    void TearDown() override
    {
        for (const auto& [key, value] : m_Saved)
            AIWEATHERSYSTEM().GetSetting(key) = value;
        ScenarioTest::TearDown();
    }

    static void SetWeather(float value)
    {
        CAIWeatherSystemImpl& weather = AIWEATHERSYSTEM();
        weather.GetSetting("minweather") = weather.GetSetting("maxweather") = value;
    }

    struct Run
    {
        std::vector<uint64_t> digests;
        std::string finalSave;
        std::map<int32_t, int32_t> falls, rises; // per need, over the herd
        std::set<int32_t> served;                // needs whose animation was played
        int32_t shelteredInFineWeather = 0;      // on days 1 and 2
        int32_t shelteredInBadWeather = 0;       // the most herd members indoors on day 3
        float worstWeather = 0.0f;
        std::map<std::u16string, int32_t> news;
        uint32_t neglectedId = 0;
        int64_t deathTick = -1, removalTick = -1;
        int32_t updatesAfterRemoval = 0; // herd ticks seen after the removal
        int32_t births = 0;
        size_t animalsAtEnd = 0;
    };

    Run Days(const std::string& level, const std::string& record, const std::string& replay)
    {
        Run run;
        EXPECT_TRUE(Start(level, 61, record, replay));
        // The simulated weather runs, mild and fine until the third day.
        AIWEATHERSYSTEM().Start();
        CAIWeatherSystemImpl& weather = AIWEATHERSYSTEM();
        weather.GetSetting("mintemp") = weather.GetSetting("maxtemp") = 15.0f;
        SetWeather(0.0f);
        std::vector<ObjectPtr> herd;
        for (size_t i = 0; i < 6; ++i)
            herd.push_back(Object("herdbeast", i));
        const ObjectPtr neglected = Object("herdbeast", 6), hall = Object("shelter"),
                        gate = Object("sheltergate");
        for (const ObjectPtr& a : herd)
            EXPECT_TRUE(a);
        EXPECT_TRUE(neglected && hall && gate);
        if (!neglected || !hall || !gate || !herd.back())
            return run;
        // The shelter: the hall behind its gate, roofed.
        LinkedObjects::LinkBothById(gate->GetId(), hall->GetId());
        if (!hall->HasVariable(ROOFING))
            hall->AddBoolVariable("roofing", true);
        // The link is made after the level's first scan: the herd looks around again.
        for (const ObjectPtr& a : herd)
            if (int32_t* centre = a->FindIntVariable(OBJECTSCANCENTER))
                *centre = -1;
        run.neglectedId = neglected->GetId();
        const int32_t birthsBefore = STATISTIC().GetBirthCount("herdbeast");

        std::map<std::pair<uint32_t, int32_t>, float> before;
        run.digests =
            RunDays(kDays,
                    [&](int64_t tick)
                    {
                        const int64_t day = tick / kDay; // 0 = the first day
                        if (tick == 2 * kDay)
                            SetWeather(0.95f);
                        if (tick == 3 * kDay)
                            SetWeather(0.0f);
                        int32_t indoors = 0;
                        for (const ObjectPtr& a : herd)
                        {
                            if (!GAMEOBJECTMANAGER().HasObject(a->GetId()))
                                continue;
                            if (a->GetBoolVariable(INDOOR))
                                ++indoors;
                            bool found = false;
                            const int32_t anim = a->FindAnimCodeVariable(ANIMATION, found);
                            run.served.insert(NeedTables::GetAnimationNeed(anim));
                            for (int32_t need : {kWater, kFruit, kRest})
                            {
                                const float now = Sat(*a, need);
                                auto it = before.find({a->GetId(), need});
                                if (it != before.end())
                                {
                                    run.falls[need] += now < it->second ? 1 : 0;
                                    run.rises[need] += now > it->second ? 1 : 0;
                                }
                                before[{a->GetId(), need}] = now;
                            }
                            if (run.removalTick >= 0)
                                ++run.updatesAfterRemoval;
                        }
                        if (day < 2 && indoors > run.shelteredInFineWeather)
                            run.shelteredInFineWeather = indoors;
                        if (day == 2 && indoors > run.shelteredInBadWeather)
                            run.shelteredInBadWeather = indoors;
                        run.worstWeather =
                            std::max(run.worstWeather, AIWEATHERSYSTEM().GetWeather());
                        if (run.deathTick < 0 && GetAIState(*neglected) == AnimalState::Dead)
                            run.deathTick = tick;
                        if (run.removalTick < 0 && !GAMEOBJECTMANAGER().HasObject(run.neglectedId))
                            run.removalTick = tick;
                    });
        for (const auto& m : MESSAGESYSTEM().GetMessages())
            ++run.news[m.label];
        run.births = STATISTIC().GetBirthCount("herdbeast") - birthsBefore;
        for (const ObjectPtr& a : Actors())
            run.animalsAtEnd += a->GetName() == "herdbeast" ? 1 : 0;
        run.finalSave = SaveBytes("final");
        return run;
    }

private:
    std::vector<std::pair<std::string, float>> m_Saved;
};

TEST_F(HerdScenario, HerdEatsAndRestsTheNeglectedOneDiesAndDecaysAndTheReplayRepeats)
{
    const std::string level = BuildLevel("herd");
    ASSERT_FALSE(level.empty());
    const Run run = Days(level, "herd.rec", "");

    // The needs fall, and the animals eat at the trough, drink at the pond's sides and rest.
    for (int32_t need : {kWater, kFruit, kRest})
    {
        EXPECT_GT(run.falls.count(need) ? run.falls.at(need) : 0, 100) << need;
    }
    for (int32_t need : {kWater, kFruit, kRest})
    {
        EXPECT_GT(run.rises.count(need) ? run.rises.at(need) : 0, 10) << need;
        EXPECT_TRUE(run.served.count(need)) << need;
    }
    // No herd member in the shelter while the weather is fine; in the bad weather of the third
    // day herd members go in.
    EXPECT_EQ(run.shelteredInFineWeather, 0);
    EXPECT_GE(run.worstWeather, 0.9f);
    EXPECT_GE(run.shelteredInBadWeather, 2);

    // The animal in the pen dies of neglect with its news, decays about a day and is removed;
    // the herd's ticks go on after it.
    EXPECT_GE(run.deathTick, 0);
    EXPECT_GT(run.removalTick, run.deathTick + kDay / 2);
    EXPECT_LT(run.removalTick, run.deathTick + 2 * kDay);
    EXPECT_GE((run.news.count(u"dieofstarvation") ? run.news.at(u"dieofstarvation") : 0) +
                  (run.news.count(u"dieofthirst") ? run.news.at(u"dieofthirst") : 0),
              1);
    EXPECT_GT(run.updatesAfterRemoval, 0);
    EXPECT_EQ(run.animalsAtEnd, 6u + static_cast<size_t>(run.births));

    const Run replayed = Days(level, "", "herd.rec");
    EXPECT_EQ(replayed.digests, run.digests);
    EXPECT_TRUE(replayed.finalSave == run.finalSave);
    EXPECT_FALSE(run.finalSave.empty());
}

// The pair's run: the news and births, where the mother gave birth, and her young.
struct Litter
{
    std::map<std::u16string, int32_t> news;
    int32_t births = 0;
    NiPoint3 birthPlace;
    bool born = false;
    std::vector<ObjectPtr> young;
    std::vector<uint64_t> digests;
};

class HerdPairScenario : public aitest::ScenarioTest
{
protected:
    Litter Mate(const std::string& level, const std::string& record, const std::string& replay)
    {
        Litter litter;
        EXPECT_TRUE(Start(level, 61, record, replay));
        const ObjectPtr male = Object("herdbeast", 0), female = Object("herdbeast", 1);
        EXPECT_TRUE(male && female);
        if (!male || !female)
            return litter;
        const int32_t birthsBefore = STATISTIC().GetBirthCount("herdbeast");
        litter.digests =
            RunDays(2,
                    [&](int64_t)
                    {
                        // The place of the tick the litter is born on.
                        if (!litter.born && GetAIState(*female) == AnimalState::GiveBirth)
                        {
                            litter.birthPlace = navvar::GetVec3(*female, TRANSLATION);
                            litter.born = true;
                        }
                    });
        for (const auto& m : MESSAGESYSTEM().GetMessages())
            ++litter.news[m.label];
        litter.births = STATISTIC().GetBirthCount("herdbeast") - birthsBefore;
        for (const ObjectPtr& a : Actors())
            if (a->GetName() == "herdbeast" && a != male && a != female)
                litter.young.push_back(a);
        std::sort(litter.young.begin(), litter.young.end(),
                  [](const ObjectPtr& a, const ObjectPtr& b) { return a->GetId() < b->GetId(); });
        return litter;
    }
};

TEST_F(HerdPairScenario, TheMaleMakesTheRestingFemalePregnantAndSheBearsHerLitterBesideHer)
{
    const std::string level = BuildLevel("herdpair");
    ASSERT_FALSE(level.empty());
    const Litter run = Mate(level, "herdpair.rec", "");

    // Every pregnancy ends in a litter of two within the day (the gestation takes no time), each
    // young counted as a birth; the female mates again once her need presses again.
    const int32_t pregnant = run.news.count(u"pregnant") ? run.news.at(u"pregnant") : 0;
    const int32_t litters = run.news.count(u"offspring") ? run.news.at(u"offspring") : 0;
    // (A pregnancy of the day's last ticks may still be waiting for its birth.)
    EXPECT_GE(litters, 1);
    EXPECT_GE(pregnant, litters);
    EXPECT_LE(pregnant, litters + 1);
    EXPECT_EQ(run.births, 2 * litters);
    EXPECT_EQ(run.young.size(), static_cast<size_t>(run.births));
    ASSERT_TRUE(run.born);
    ASSERT_GE(run.young.size(), 2u);

    // The young stand at their places about the mother: the first of two towards (-x, +y), the
    // second towards (+x, +y), each as far out as its place in the litter gives.
    const NiPoint3 t = run.birthPlace;
    const float reach = 30.0f - 20.0f; // the mother's depth less 20
    const float r = std::fabs(std::fmod(t.x * t.y * 0.01f, 6.2831855f));
    std::vector<std::pair<float, float>> expected;
    for (int32_t k = 2; k >= 1; --k)
    {
        const float sign = k == 2 ? 1.0f : -1.0f;
        const float o = std::fmod(static_cast<float>(k) * r * 1000.0f, reach);
        expected.emplace_back(t.x + sign * o, t.y + o);
    }
    std::vector<std::pair<float, float>> placed;
    // The first litter: the two young made first.
    for (const ObjectPtr& y : {run.young[0], run.young[1]})
    {
        const NiPoint3 p = navvar::GetVec3(*y, TRANSLATION);
        placed.emplace_back(p.x, p.y);
    }
    for (const auto& [x, y] : expected)
    {
        const bool there =
            std::any_of(placed.begin(), placed.end(),
                        [&](const auto& p) {
                            return std::fabs(p.first - x) < 0.5f && std::fabs(p.second - y) < 0.5f;
                        });
        EXPECT_TRUE(there) << x << ", " << y;
    }

    const Litter replayed = Mate(level, "", "herdpair.rec");
    EXPECT_EQ(replayed.digests, run.digests);
}

// The breakout run: whether the restless animal got beyond its pen's fence lines, what the
// contented herd did, who posted the "breakout" news, the pen fences' worst wear.
struct Breakout
{
    uint32_t restlessId = 0;
    bool restlessOut = false;
    int32_t herdAtFences = 0; // ticks on which a herd member went for a fence
    int32_t herdOutside = 0;  // ticks on which a herd member stood outside the enclosure
    std::map<uint32_t, int32_t> breakouts; // per animal
    float worstWear = 0.0f;
    std::vector<uint64_t> digests;
};

class HerdBreakoutScenario : public aitest::ScenarioTest
{
protected:
    Breakout Escape(const std::string& level, const std::string& record, const std::string& replay)
    {
        Breakout run;
        EXPECT_TRUE(Start(level, 61, record, replay));
        const ObjectPtr restless = Object("restlessbeast");
        std::vector<ObjectPtr> herd, fences;
        for (size_t i = 0; i < 3; ++i)
            herd.push_back(Object("herdbeast", i));
        for (size_t i = 0; i < 4; ++i)
            fences.push_back(Object("penfence", i));
        const auto missing = [](const ObjectPtr& o) { return !o; };
        EXPECT_TRUE(restless);
        EXPECT_TRUE(std::none_of(herd.begin(), herd.end(), missing));
        EXPECT_TRUE(std::none_of(fences.begin(), fences.end(), missing));
        if (!restless || std::any_of(herd.begin(), herd.end(), missing) ||
            std::any_of(fences.begin(), fences.end(), missing))
            return run;
        run.restlessId = restless->GetId();

        // The pen's fences stand on x and y = 2600 and 3000, 10 thick: beyond a fence line is
        // more than half that thickness past it.
        auto beyondPen = [](const NiPoint3& p)
        { return p.x < 2595.0f || p.x > 3005.0f || p.y < 2595.0f || p.y > 3005.0f; };
        auto inEnclosure = [](const NiPoint3& p)
        { return p.x > 400.0f && p.x < 2400.0f && p.y > 400.0f && p.y < 2400.0f; };
        run.digests =
            RunDays(2,
                    [&](int64_t)
                    {
                        run.restlessOut =
                            run.restlessOut || beyondPen(navvar::GetVec3(*restless, TRANSLATION));
                        for (const ObjectPtr& a : herd)
                        {
                            const ObjectPtr target = GetInteractor(a);
                            run.herdAtFences += target && (target->GetName() == "penfence" ||
                                                           target->GetName() == "paddockfence")
                                                    ? 1
                                                    : 0;
                            run.herdOutside +=
                                inEnclosure(navvar::GetVec3(*a, TRANSLATION)) ? 0 : 1;
                        }
                    });
        for (const auto& m : MESSAGESYSTEM().GetMessages())
            if (m.label == u"breakout")
                ++run.breakouts[m.objectId];
        for (const ObjectPtr& f : fences)
            run.worstWear = std::max(run.worstWear, navvar::GetFloat(*f, DECAY));
        return run;
    }
};

TEST_F(HerdBreakoutScenario, TheRestlessAnimalJumpsOutOfItsPenAndNoContentedOneTries)
{
    const std::string level = BuildLevel("herdbreakout");
    ASSERT_FALSE(level.empty());
    const Breakout run = Escape(level, "herdbreakout.rec", "");

    // The pen's fences stand 2 x 50 high, lower than the restless animal jumps: it jumps one
    // (no fight, so they stay unworn) and is out, with its "breakout" news and no one else's.
    ASSERT_NE(run.restlessId, 0u);
    EXPECT_TRUE(run.restlessOut);
    EXPECT_GE(run.breakouts.count(run.restlessId) ? run.breakouts.at(run.restlessId) : 0, 1);
    EXPECT_EQ(run.breakouts.size(), 1u);
    EXPECT_EQ(run.worstWear, 0.0f);
    // The contented herd never goes for a fence nor leaves its enclosure.
    EXPECT_EQ(run.herdAtFences, 0);
    EXPECT_EQ(run.herdOutside, 0);

    const Breakout replayed = Escape(level, "", "herdbreakout.rec");
    EXPECT_TRUE(replayed.restlessOut);
    EXPECT_EQ(replayed.digests, run.digests);
    EXPECT_FALSE(run.digests.empty());
}

// The pair with a month's gestation: when she conceived and when she gave birth (ticks), the
// days left that her gestation counted down, the litter and its news.
struct Gestation
{
    int64_t conceived = -1, born = -1;
    std::vector<int32_t> daysLeft; // at the start of each day of the pregnancy
    int32_t birthsBeforeTerm = 0;  // births counted while she was pregnant
    std::map<std::u16string, int32_t> news;
    int32_t births = 0;
    size_t young = 0;
    std::vector<uint64_t> digests;
};

class HerdGestationScenario : public aitest::ScenarioTest
{
protected:
    static constexpr int32_t kMonth = 30;

    Gestation Carry(const std::string& level, const std::string& record, const std::string& replay)
    {
        Gestation run;
        EXPECT_TRUE(Start(level, 61, record, replay));
        const ObjectPtr male = Object("broodbeast", 0), female = Object("broodbeast", 1);
        EXPECT_TRUE(male && female);
        if (!male || !female)
            return run;
        const int32_t birthsBefore = STATISTIC().GetBirthCount("broodbeast");
        run.digests = RunDays(
            kMonth + 3,
            [&](int64_t tick)
            {
                const bool pregnant = AnimalAgeController::IsGestating(female);
                if (run.conceived < 0 && pregnant)
                    run.conceived = tick;
                if (run.born < 0 && GetAIState(*female) == AnimalState::GiveBirth)
                    run.born = tick;
                if (run.conceived >= 0 && run.born < 0)
                {
                    if (tick % kDay == 0)
                        run.daysLeft.push_back(AnimalAgeController::GetGestationDaysLeft(female));
                    run.birthsBeforeTerm = STATISTIC().GetBirthCount("broodbeast") - birthsBefore;
                }
            });
        for (const auto& m : MESSAGESYSTEM().GetMessages())
            ++run.news[m.label];
        run.births = STATISTIC().GetBirthCount("broodbeast") - birthsBefore;
        for (const ObjectPtr& a : Actors())
            run.young += a->GetName() == "broodbeast" && a != male && a != female ? 1 : 0;
        return run;
    }
};

TEST_F(HerdGestationScenario, TheFemaleCarriesHerLitterAMonthAndBearsItDaysAfterConceiving)
{
    const std::string level = BuildLevel("herdgestation");
    ASSERT_FALSE(level.empty());
    const Gestation run = Carry(level, "herdgestation.rec", "");

    // She conceives on the first day, with her news.
    ASSERT_GE(run.conceived, 0);
    EXPECT_LT(run.conceived, kDay);
    EXPECT_EQ(run.news.count(u"pregnant") ? run.news.at(u"pregnant") : 0, 1);
    // The month of thirty days runs out before the birth: the gestation counts whole days left,
    // and she gives birth once less than a whole day is left, with no young before. The days
    // left count down one a day.
    ASSERT_GE(run.born, 0);
    EXPECT_GT(run.born - run.conceived, (kMonth - 1) * kDay);
    EXPECT_LE(run.born - run.conceived, kMonth * kDay);
    EXPECT_EQ(run.birthsBeforeTerm, 0);
    ASSERT_GE(run.daysLeft.size(), 29u);
    EXPECT_EQ(run.daysLeft.front(), kMonth - 1);
    for (size_t i = 1; i < run.daysLeft.size(); ++i)
        EXPECT_EQ(run.daysLeft[i], run.daysLeft[i - 1] - 1) << i;
    // The litter of two, counted and announced once; no second pregnancy has come to term yet.
    EXPECT_EQ(run.news.count(u"offspring") ? run.news.at(u"offspring") : 0, 1);
    EXPECT_EQ(run.births, 2);
    EXPECT_EQ(run.young, 2u);

    const Gestation replayed = Carry(level, "", "herdgestation.rec");
    EXPECT_EQ(replayed.born, run.born);
    EXPECT_EQ(replayed.digests, run.digests);
}

// The breakthrough run: the restless animal's fights at the pen's fences, each fence's wear
// when the animal first stood beyond the pen, and its breakout news.
struct Breakthrough
{
    int32_t fightTicks = 0;        // ticks the restless animal fought a pen fence
    int32_t jumpsBeforeWorn = 0;   // ticks it jumped at a fence not yet worn low enough
    float wearBeforeFight = -1.0f; // the worst pen fence wear on the first fight tick
    int64_t outTick = -1;          // the first tick beyond the pen
    float jumpedWear = -1.0f;      // the worst pen fence wear when it first jumped
    int32_t breakouts = 0;
    int32_t herdBreakouts = 0;
    std::vector<uint64_t> digests;
};

class HerdBreakthroughScenario : public aitest::ScenarioTest
{
protected:
    // A pen fence of 2 x 75 stands low enough for a jump of 120 once its wear reaches 0.2.
    static constexpr float kJumpableWear = 0.2f;

    Breakthrough Fight(const std::string& level, const std::string& record,
                       const std::string& replay)
    {
        Breakthrough run;
        EXPECT_TRUE(Start(level, 61, record, replay));
        const ObjectPtr restless = Object("restlessbeast");
        std::vector<ObjectPtr> fences;
        for (size_t i = 0; i < 4; ++i)
            fences.push_back(Object("penfence", i));
        EXPECT_TRUE(restless);
        const auto missing = [](const ObjectPtr& o) { return !o; };
        EXPECT_TRUE(std::none_of(fences.begin(), fences.end(), missing));
        if (!restless || std::any_of(fences.begin(), fences.end(), missing))
            return run;
        auto beyondPen = [](const NiPoint3& p)
        { return p.x < 2595.0f || p.x > 3005.0f || p.y < 2595.0f || p.y > 3005.0f; };
        run.digests =
            RunDays(2,
                    [&](int64_t tick)
                    {
                        const ObjectPtr target = GetInteractor(restless);
                        const bool atPen = target && target->GetName() == "penfence";
                        const int32_t anim = navvar::GetAnim(*restless, ANIMATION);
                        if (atPen && anim == 117)
                        {
                            if (run.fightTicks++ == 0)
                            {
                                run.wearBeforeFight = 0.0f;
                                for (const ObjectPtr& f : fences)
                                    run.wearBeforeFight =
                                        std::max(run.wearBeforeFight, navvar::GetFloat(*f, DECAY));
                            }
                        }
                        // Jumping (up, across or down): the jump carries the animal on without a
                        // partner.
                        if (anim >= 145 && anim <= 147)
                        {
                            float wear = 0.0f;
                            for (const ObjectPtr& f : fences)
                                wear = std::max(wear, navvar::GetFloat(*f, DECAY));
                            run.jumpsBeforeWorn += wear < kJumpableWear ? 1 : 0;
                            if (run.jumpedWear < 0.0f)
                                run.jumpedWear = wear;
                        }
                        if (run.outTick < 0 && beyondPen(navvar::GetVec3(*restless, TRANSLATION)))
                            run.outTick = tick;
                    });
        for (const auto& m : MESSAGESYSTEM().GetMessages())
            if (m.label == u"breakout")
            {
                (m.objectId == restless->GetId() ? run.breakouts : run.herdBreakouts) += 1;
            }
        return run;
    }
};

TEST_F(HerdBreakthroughScenario, TheRestlessAnimalWearsAHighFenceDownByFightingAndJumpsOut)
{
    const std::string level = BuildLevel("herdbreakthrough");
    ASSERT_FALSE(level.empty());
    const Breakthrough run = Fight(level, "herdbreakthrough.rec", "");

    // Too high to jump at first: it fights unworn fences, and the fights wear one down.
    EXPECT_GT(run.fightTicks, 0);
    EXPECT_EQ(run.wearBeforeFight, 0.0f);
    // Only a fence worn low enough is jumped, and over it the animal gets out, with its news
    // (one for the fight, one for the jump at least) and none from the contented herd.
    EXPECT_EQ(run.jumpsBeforeWorn, 0);
    EXPECT_GE(run.jumpedWear, kJumpableWear);
    EXPECT_GE(run.outTick, 0);
    EXPECT_GE(run.breakouts, 2);
    EXPECT_EQ(run.herdBreakouts, 0);

    const Breakthrough replayed = Fight(level, "", "herdbreakthrough.rec");
    EXPECT_EQ(replayed.outTick, run.outTick);
    EXPECT_EQ(replayed.digests, run.digests);
    EXPECT_FALSE(run.digests.empty());
}
} // namespace
