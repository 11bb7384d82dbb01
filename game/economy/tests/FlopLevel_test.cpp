/*
 * Checks how a falling balance takes the economy from flop level -1, where no stage is entered,
 * down to stage 4, and what is announced, stopped and closed on the way. DayAt plays one day: it
 * sets the balance, runs the update and returns the resulting level. Warnings are observed from
 * two sides, as sound names recorded by the derived economy and as message boxes counted by the
 * test support. Objects and campaigns are reached through global accessors, so the test that runs
 * several rounds resets the objects and the economy between them.
 */
#include "game/economy/tests/EconomyTestSupport.h"

#include "game/ai/AIMarketingSystemImpl.h"
#include "game/economy/EcoSimImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using ecotest::MakeObject;

namespace
{
// An economy that records its warning sounds instead of playing them.
class RecordingEcoSim : public EcoSimImpl
{
public:
    // Names in the order they were played. Tests compare the size before and after a day to tell a
    // new warning from silence.
    std::vector<std::string> sounds;

protected:
    void PlaySound(const std::string& name) override { sounds.push_back(name); }
};

class FlopLevelTest : public ecotest::EconomyTest
{
protected:
    void SetUp() override
    {
        ecotest::EconomyTest::SetUp();
        // The expected levels below are worked out from these thresholds. A fatal failure here
        // keeps the test body from running against an economy without its settings.
        ASSERT_TRUE(economy.Init()); // thresholds 10000, 5000, 0, -5000, -10000
    }

    // The level after a daily check at the balance.
    int32_t DayAt(int64_t balance)
    {
        // The balance must be in place before the update, which picks the level from it. The
        // previous level matters too, so successive calls act as successive days.
        economy.SetMoneyAccount(balance);
        economy.UpdateFlopLevel();
        return economy.GetFlopLevel();
    }

    RecordingEcoSim economy;
};

// An open object with the given running costs, fee and food production.
std::shared_ptr<GameObject> Open(uint32_t id, int32_t maintenance, bool fee, bool food)
{
    auto object = MakeObject(id);
    object->AddBoolVariable("open", true);
    object->AddLongVariable("maintenance", maintenance);
    // A maximum fee of 0 still makes this a fee object: its closing at stage 2 depends on the
    // variable being present, not on its amount.
    if (fee)
        object->AddLongVariable("maxfee", 0);
    if (food)
        object->AddBoolVariable("foodproduction", true);
    return object;
}

bool IsOpen(const std::shared_ptr<GameObject>& object)
{
    return object->GetBoolVariable(OPEN);
}
} // namespace

TEST_F(FlopLevelTest, StagesAreEnteredOneByOneAsTheMoneyFalls)
{
    AIMARKETINGSYSTEM().StartMarketing("campaign");
    // The rows are consecutive days of one economy, so their order matters. At 2000 the level
    // stays 4, although that balance alone would mean stage 1: a recovering economy is released
    // only on reaching 10000 again. From level 0, the fall to -10001 goes straight to 4 with one
    // warning, not one for each stage passed.
    const struct
    {
        int64_t balance;
        int32_t level;
        const char* sound; // a new warning, or none
    } days[] = {
        {20000, -1, nullptr},      {9000, 0, "Floplevel0"},   {9000, 0, nullptr},
        {4000, 1, "Floplevel1"},   {-1000, 2, "Floplevel2"},  {-6000, 3, "Floplevel3"},
        {-11000, 4, "Floplevel4"}, {2000, 4, nullptr},        {10000, -1, nullptr},
        {9999, 0, "Floplevel0"},   {-10001, 4, "Floplevel4"}, {10000, -1, nullptr},
    };
    for (const auto& day : days)
    {
        // Both counts are taken before the day runs, because the checks below look at the increase
        // and not at the total.
        const size_t sounds = economy.sounds.size();
        const size_t boxes = ecotest::CountBoxes();
        EXPECT_EQ(DayAt(day.balance), day.level) << day.balance;
        if (day.sound)
        {
            // This one has to be fatal: back() on an empty vector would be undefined.
            ASSERT_EQ(economy.sounds.size(), sounds + 1) << day.balance;
            EXPECT_EQ(economy.sounds.back(), day.sound);
            EXPECT_EQ(ecotest::CountBoxes(), boxes + 1) << day.balance;
        }
        else
        {
            EXPECT_EQ(economy.sounds.size(), sounds) << day.balance;
            EXPECT_EQ(ecotest::CountBoxes(), boxes) << day.balance;
        }
    }
    // Stage 0 only warns; stage 1 stopped the campaigns.
    EXPECT_TRUE(AIMARKETINGSYSTEM().GetCampaigns().empty());
}

TEST_F(FlopLevelTest, StageZeroKeepsTheCampaignsRunning)
{
    AIMARKETINGSYSTEM().StartMarketing("campaign");
    ASSERT_EQ(AIMARKETINGSYSTEM().GetCampaigns().size(), 1u);
    EXPECT_EQ(DayAt(9000), 0);
    EXPECT_EQ(AIMARKETINGSYSTEM().GetCampaigns().size(), 1u);
    // 4000 is below the second threshold, 5000, and entering that stage is what ends the campaign.
    EXPECT_EQ(DayAt(4000), 1);
    EXPECT_TRUE(AIMARKETINGSYSTEM().GetCampaigns().empty());
}

TEST_F(FlopLevelTest, EachStageClosesItsObjects)
{
    // Objects: maintenance only, fee with maintenance, fee without maintenance, food
    // production without costs, nothing; open after stages 0 to 4 (entered directly).
    const struct
    {
        int32_t maintenance;
        bool fee, food;
        // Indexed by stage. A row that turns false stays false, because a deeper stage also
        // applies the closings of the stages before it.
        bool openAfter[5];
    } objects[] = {
        {100, false, false, {true, true, true, true, false}},
        {100, true, false, {true, true, false, false, false}},
        {0, true, false, {true, true, true, true, true}},
        {0, false, true, {true, true, true, false, false}},
        {0, false, false, {true, true, true, true, true}},
    };
    // Each balance lies below its own stage's threshold but not below the next one: -1000 is under
    // 0 and above -5000, so it gives stage 2.
    const int64_t balances[] = {9000, 4000, -1000, -6000, -11000};
    for (int32_t stage = 0; stage < 5; ++stage)
    {
        // Without a fresh start, objects closed in the previous round and the level reached there
        // would carry over, and the stage would not be entered directly from -1.
        GAMEOBJECTMANAGER().Reset();
        economy.Reset();
        std::vector<std::shared_ptr<GameObject>> made;
        uint32_t id = 1;
        for (const auto& o : objects)
            made.push_back(Open(id++, o.maintenance, o.fee, o.food));
        ASSERT_EQ(DayAt(balances[stage]), stage);
        for (size_t i = 0; i < made.size(); ++i)
            EXPECT_EQ(IsOpen(made[i]), objects[i].openAfter[stage])
                << "stage " << stage << ", object " << i;
    }
}

TEST_F(FlopLevelTest, DefaultThresholdsEnterTheDeepestStageAtOnce)
{
    RecordingEcoSim fresh; // no settings read: every threshold is 0
    auto food = Open(1, 0, false, true);
    auto shop = Open(2, 50, true, false);
    auto plain = Open(3, 0, false, false);
    fresh.SetMoneyAccount(0);
    fresh.UpdateFlopLevel();
    EXPECT_EQ(fresh.GetFlopLevel(), -1); // equal to the threshold is not below it
    for (int32_t stage = 0; stage < 5; ++stage)
        EXPECT_TRUE(fresh.IsAboveFlopLevel(stage));

    // One unit below 0 is below all five thresholds at once. The stages in between are skipped in
    // the warnings but not in their effects: the food producer closes although it has no
    // maintenance.
    fresh.SetMoneyAccount(-1);
    fresh.UpdateFlopLevel();
    EXPECT_EQ(fresh.GetFlopLevel(), 4);
    EXPECT_EQ(fresh.sounds, std::vector<std::string>{"Floplevel4"});
    EXPECT_FALSE(IsOpen(food));
    EXPECT_FALSE(IsOpen(shop));
    EXPECT_TRUE(IsOpen(plain));

    // Back above the first threshold: -1, and nothing opens again.
    fresh.SetMoneyAccount(0);
    fresh.UpdateFlopLevel();
    EXPECT_EQ(fresh.GetFlopLevel(), -1);
    EXPECT_FALSE(IsOpen(food));
}

TEST_F(FlopLevelTest, ChecksAtAndAroundTheThresholds)
{
    const int32_t thresholds[] = {10000, 5000, 0, -5000, -10000};
    for (int32_t stage = 0; stage < 5; ++stage)
    {
        economy.SetMoneyAccount(thresholds[stage]);
        EXPECT_TRUE(economy.IsAboveFlopLevel(stage)) << stage;
        // The comparison includes the threshold itself: 5000 is still above level 1, 4999 is not.
        economy.SetMoneyAccount(thresholds[stage] - 1);
        EXPECT_FALSE(economy.IsAboveFlopLevel(stage)) << stage;
    }
    // 7000 lies between the first two thresholds, so stage 0 alone is undercut.
    economy.SetMoneyAccount(7000);
    EXPECT_TRUE(economy.IsAboveFlopLevel1());
    EXPECT_FALSE(economy.IsAboveFlopLevel0());
    EXPECT_TRUE(economy.IsAboveFlopLevel2() && economy.IsAboveFlopLevel3() &&
                economy.IsAboveFlopLevel4());
    // There is no sixth threshold; a stage number past the last one answers false even with money
    // in hand.
    EXPECT_FALSE(economy.IsAboveFlopLevel(5));
    economy.SetMoneyAccount(-1000000);
    economy.SetSandboxMode(true);
    EXPECT_TRUE(economy.IsAboveFlopLevel0() && economy.IsAboveFlopLevel4());
}

TEST_F(FlopLevelTest, SandboxModeReturnsSilentlyAndEntersNothing)
{
    EXPECT_EQ(DayAt(-6000), 3);
    const size_t boxes = ecotest::CountBoxes();
    economy.SetSandboxMode(true);
    // The balance is unchanged from the day before, so sandbox mode alone brings the level back
    // from 3 to -1.
    EXPECT_EQ(DayAt(-6000), -1);
    EXPECT_EQ(DayAt(-50000), -1);
    // The one sound belongs to the first day, before sandbox mode was switched on.
    EXPECT_EQ(economy.sounds.size(), 1u);
    EXPECT_EQ(ecotest::CountBoxes(), boxes);
}
