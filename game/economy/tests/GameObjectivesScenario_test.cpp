// Scripted levels played headless: the level's stages come from its "objectives" section as a
// level load brings them, the objectives' timer runs on the event system's ticks, and the
// script acts as the player would (builds a fence, earns money, lets visitors in, lets months
// pass).
#include "game/economy/tests/GameObjectivesTestSupport.h"

#include "game/construction/BuildSystemImpl.h"
#include "game/economy/EcoSimImpl.h"
#include "game/economy/StatisticImpl.h"
#include "game/shell/Application.h"
#include "game/shell/EventSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/LoadSaveImpl.h"
#include "game/world/ParameterKeys.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

using objtest::Make;

namespace
{
class ObjectivesScenario : public objtest::ObjectivesTest
{
protected:
    // The level's stages written to its section and loaded back as a level load does (in a
    // running game, so the load starts from a reset).
    void LoadLevel(const std::vector<std::vector<Objective>>& stages)
    {
        GameObjectivesImpl& o = GAMEOBJECTIVES();
        o.Reset(false);
        for (const auto& objectives : stages)
        {
            ObjectiveSetting stage;
            stage.objectives = objectives;
            o.GetSettings().push_back(stage);
        }
        ecotest::NewSaveDocument();
        ASSERT_TRUE(o.Save(0));
        const std::string level = ecotest::DocumentText();
        o.Reset(false);
        shell::InGame() = true;
        ecotest::ReadDocumentText(level);
        ASSERT_TRUE(o.Load(LoadSaveImpl::kVersion, true));
        ASSERT_EQ(o.GetSettingCount(), stages.size());
        ASSERT_EQ(o.GetSettingNr(), 0u);
        EVENTSYSTEM().Start(EVENTSYSTEM().GetTime());
        EVENTSYSTEM().SetTimerCount(0);
        ASSERT_TRUE(o.RegisterTimers());
    }
    void TearDown() override
    {
        GAMEOBJECTIVES().Shutdown();
        EVENTSYSTEM().Stop();
        objtest::ObjectivesTest::TearDown();
    }
    // Runs frames of one tick each; the script's action for a frame runs before it.
    void Play(int32_t frames, const std::map<int32_t, std::function<void()>>& script)
    {
        for (int32_t frame = 0; frame < frames; ++frame)
        {
            auto action = script.find(frame);
            if (action != script.end())
                action->second();
            EVENTSYSTEM().Update(0.04f);
        }
    }
};

void LetVisitorsIn(int count)
{
    static uint32_t id = 5000;
    for (int i = 0; i < count; ++i)
    {
        auto visitor = std::make_shared<GameObject>("visitor", "visitor", false);
        visitor->SetId(++id);
        if (int32_t* cell = visitor->FindIntVariable(CELL))
            *cell = ecotest::ZooCell();
        else
            visitor->AddIntVariable("cell", ecotest::ZooCell());
        visitor->AddBoolVariable("visitor", true);
        GAMEOBJECTMANAGER().AddObject(visitor);
    }
    STATISTIC().Recount(); // the daily recount
}
} // namespace

TEST_F(ObjectivesScenario, ThreeStagesPlayedToAWin)
{
    LoadLevel(
        {{Make(u"Fence", u"wood", 30)}, {Make(u"Cash", u"", 120000)}, {Make(u"Visitors", u"", 5)}});
    GameObjectivesImpl& o = GAMEOBJECTIVES();
    std::vector<uint16_t> stageAt;
    const auto note = [&] { stageAt.push_back(o.GetSettingNr()); };
    ECOSIM().SetMoneyAccount(100000);
    Play(400,
         {
             // Two stretches of fence, 20 and 10 hundred units long.
             {10, [] { BUILDSYSTEM().CountBuiltObject("wood", 20); }},
             {40, note},
             {60, [] { BUILDSYSTEM().CountBuiltObject("wood", 10); }},
             {90, note},
             // The balance grows past the target.
             {120, [] { ECOSIM().SetMoneyAccount(130000); }},
             {160, note},
             {200, [] { LetVisitorsIn(4); }},
             {260, note},
             {300, [] { LetVisitorsIn(1); }},
         });
    EXPECT_EQ(stageAt, (std::vector<uint16_t>{0, 1, 2, 2}));
    EXPECT_TRUE(o.IsLevelFinished());
    EXPECT_FALSE(o.IsLevelLost());
    EXPECT_EQ(o.GetSettingNr(), 2u);
    EXPECT_EQ(o.GetSetting(0).objectives[0].currentvalue, 30u);
    EXPECT_EQ(o.GetSetting(2).objectives[0].currentvalue, 5u);
    EXPECT_EQ(MissionEnds(), 1);
    EXPECT_EQ(LastOutcome(), 1);
    EXPECT_EQ(LevelsWon(), 1);
    // One evaluation every 25 ticks up to the win at tick 325, none after it.
    EXPECT_EQ(Evaluations(), 13);
}

TEST_F(ObjectivesScenario, ATimeoutLosesTheLevel)
{
    LoadLevel({{Make(u"Visitors", u"", 50), Make(u"Timeout", u"", 2)}, {Make(u"Cash", u"", 1)}});
    GameObjectivesImpl& o = GAMEOBJECTIVES();
    StatisticImpl& statistic = STATISTIC();
    const auto month = [&]
    {
        if (statistic.GetMonthDataSize() == 0)
            statistic.CloseMonth(true);
        else
            statistic.CloseMonth(false);
        statistic.Recount();
    };
    bool lostInTime = true;
    Play(300, {{0, month},
               {30, [] { LetVisitorsIn(10); }},
               {50, month},
               {100,
                [&]
                {
                    lostInTime = !o.IsLevelLost();
                    month();
                }},
               {150, month}});
    EXPECT_TRUE(lostInTime); // two months may pass
    EXPECT_TRUE(o.IsLevelLost());
    EXPECT_FALSE(o.IsLevelFinished());
    EXPECT_EQ(o.GetSettingNr(), 0u);
    EXPECT_EQ(o.GetSetting(0).objectives[1].currentvalue, 3u);
    EXPECT_EQ(o.GetSetting(0).objectives[0].currentvalue, 10u);
    EXPECT_EQ(MissionEnds(), 1);
    EXPECT_EQ(LastOutcome(), 0);
    EXPECT_EQ(LevelsWon(), 0);
}
