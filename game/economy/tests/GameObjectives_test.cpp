/*
 * Checks the objectives one operation at a time: the default stage, index checks, switching stages
 * with their presets and overlay modes, restarting, and moving the camera to and from a stage. The
 * tests write stage data straight into the list from GetSettings and read the effect from the
 * economy, weather, overlay or camera object. The fixture leaves the list empty, so a test that
 * needs stage 0 calls Reset(true) first and enlarges the list from there.
 */
#include "game/economy/tests/GameObjectivesTestSupport.h"

#include "game/ai/CAIWeatherSystemImpl.h"
#include "game/economy/EcoSimImpl.h"
#include "game/editor/LeveleditorImpl.h"
#include "game/graphics/CameraSystemImpl.h"
#include "game/panels/HuntermodeImpl.h"
#include "game/shell/EventData.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"

#include <gtest/gtest.h>

using objtest::ObjectivesTest;

TEST_F(ObjectivesTest, ResetMakesTheDefaultStage)
{
    GameObjectivesImpl& o = GAMEOBJECTIVES();
    // Both records are filled first, so that the empty results below show that Reset cleared them.
    o.AddBuiltCount(u"wood", 4);
    o.NotifyGround(u"gras");
    o.Reset(true);
    ASSERT_EQ(o.GetSettingCount(), 1u);
    EXPECT_EQ(o.GetSettingNr(), 0u);
    const ObjectiveSetting& stage = o.GetSetting(0);
    EXPECT_TRUE(stage.message);
    ASSERT_EQ(stage.objectives.size(), 1u);
    const Objective& play = stage.objectives[0];
    EXPECT_EQ(play.objectiv, u"Button");
    EXPECT_EQ(play.value, 1u);
    EXPECT_EQ(play.folder, u"missionbriefing>play");
    EXPECT_EQ(play.object, u"missionbriefing>play");
    EXPECT_TRUE(play.objectiveenabled);
    EXPECT_TRUE(play.objectivevisible);
    EXPECT_FALSE(play.reached);
    EXPECT_FALSE(o.IsLevelFinished());
    EXPECT_FALSE(o.IsLevelLost());
    EXPECT_EQ(o.GetBuiltCount(u"wood"), 0);
    EXPECT_TRUE(o.GetGroundEvents().empty());

    o.Reset(false);
    EXPECT_EQ(o.GetSettingCount(), 0u);
}

TEST_F(ObjectivesTest, KindTableAndBehaviours)
{
    GameObjectivesImpl& o = GAMEOBJECTIVES();
    ASSERT_EQ(o.GetKindCount(), 31);
    ASSERT_EQ(o.GetDefaultFolders().size(), 31u);
    // Samples pin the index as well as the name, so a kind inserted in the middle of the table
    // shifts the later ones and fails here. An empty folder is a valid entry, as for Visitors and
    // Cash.
    const struct
    {
        uint16_t index;
        const char16_t* kind;
        const char16_t* folder;
    } kinds[] = {{0, u"Animals", u"animal"},
                 {4, u"Staff", u"staffhome"},
                 {7, u"Deco", u"decoration"},
                 {8, u"Visitors", u""},
                 {13, u"Cash", u""},
                 {15, u"Button", u"Button"},
                 {17, u"Fence", u"fencetool"},
                 {21, u"Timeout", u""},
                 {22, u"Selection", u"Selection"},
                 {25, u"Marketing", u"marketing"},
                 {27, u"ProduceFood", u"ProduceFood"},
                 {29, u"AnimalNarcotize", u"animal"},
                 {30, u"AnimalPhoto", u"animal"}};
    for (const auto& k : kinds)
    {
        EXPECT_EQ(o.GetKindName(k.index), k.kind) << k.index;
        EXPECT_EQ(o.GetDefaultFolders()[k.index], k.folder) << k.index;
    }
    // With 31 kinds the last index is 30, so 31 is the first one outside: the name is empty and
    // the debug log gains a line.
    EXPECT_EQ(o.GetKindName(31), u"");
    EXPECT_NE(objtest::NewLogText("debug.log").find("Out of Range!"), std::string::npos);

    EXPECT_EQ(GameObjectivesImpl::BehaviourTable().size(), 18u);
    EXPECT_EQ(GameObjectivesImpl::GetBehaviourCode(u"fight"), 117);
    EXPECT_EQ(GameObjectivesImpl::GetBehaviourCode(u"copulate"), 218);
    // A name that the table lacks gives -1.
    EXPECT_EQ(GameObjectivesImpl::GetBehaviourCode(u"dance"), -1);
}

TEST_F(ObjectivesTest, IndexGettersCheckTheirIndex)
{
    GameObjectivesImpl& o = GAMEOBJECTIVES();
    o.Reset(true);
    // Drops earlier error text, so the search below can match only what the next call logs.
    objtest::NewLogText("error.log");
    // Past the end: a fresh default stage each time, never one that a write has changed.
    ObjectiveSetting& outside = o.GetSetting(3);
    EXPECT_NE(objtest::NewLogText("error.log").find("Out of Range!"), std::string::npos);
    EXPECT_EQ(outside, ObjectiveSetting());
    outside.message = true;
    outside.objectives.emplace_back();
    EXPECT_EQ(o.GetSetting(3), ObjectiveSetting());
    EXPECT_TRUE(o.GetObjectives(7).empty());
    EXPECT_EQ(o.GetObjectiveCount(7), 0u);
    EXPECT_EQ(o.GetObjectiveCount(0), 1u);
    // Neither reading past the end nor writing to the result has added a stage.
    EXPECT_EQ(o.GetSettingCount(), 1u);
    // A new stage's defaults.
    const ObjectiveSetting fresh;
    EXPECT_TRUE(fresh.takeover && fresh.enabled && fresh.piemenu && fresh.zoom && fresh.bulldozer);
    EXPECT_FALSE(fresh.trigger || fresh.message || fresh.tutorial || fresh.arrow ||
                 fresh.arrowsticky || fresh.fotomode || fresh.huntermode);
}

TEST_F(ObjectivesTest, SwitchSettingAppliesTheStagePresets)
{
    GameObjectivesImpl& o = GAMEOBJECTIVES();
    o.Reset(true);
    // The list is enlarged before references into it are taken, because growing may move its
    // elements.
    o.GetSettings().resize(3);
    ObjectiveWeather& preset = o.GetSettings()[1].weather;
    // The values go by member order, so reordering the struct would silently shift them: after the
    // string come the start money, the low and high bounds of temperature, wind, fog and weather,
    // and last the two use flags.
    preset = {"", 2500, -5.0f, 30.0f, 1.0f, 9.0f, 0.1f, 0.6f, 0.2f, 0.8f, true, true};
    ObjectiveWeather& unused = o.GetSettings()[2].weather;
    unused = {"", 99, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, false, false};
    // 10 differs from both presets, 2500 and 99, so the balance tells whether a stage's money was
    // applied.
    ECOSIM().SetMoneyAccount(10);

    CAIWeatherSystemImpl& weather = AIWEATHERSYSTEM();
    o.SwitchSetting(1, true);
    EXPECT_EQ(o.GetSettingNr(), 1u);
    EXPECT_EQ(ECOSIM().GetMoneyAccount(), 2500);
    const struct
    {
        const char* key;
        float value;
    } applied[] = {{"mintemp", -5.0f},   {"maxtemp", 30.0f},  {"minwind", 1.0f},
                   {"maxwind", 9.0f},    {"minfog", 0.1f},    {"maxfog", 0.6f},
                   {"minweather", 0.2f}, {"maxweather", 0.8f}};
    // Exact float comparison works here because the presets are handed on without arithmetic.
    for (const auto& a : applied)
        EXPECT_EQ(weather.GetSetting(a.key), a.value) << a.key;

    // A stage without the use flags leaves the world's weather and money alone.
    ECOSIM().SetMoneyAccount(10);
    o.SwitchSetting(2, true);
    EXPECT_EQ(ECOSIM().GetMoneyAccount(), 10);
    // Still the value from stage 1; stage 2 holds 1.0 but has its flag off.
    EXPECT_EQ(weather.GetSetting("mintemp"), -5.0f);

    // The stage time restarts only when asked (no evaluation in the level editor, so the
    // stage stays).
    LEVELEDITOR().SetActive(true);
    o.UpdateTimed({});
    o.UpdateTimed({});
    LEVELEDITOR().SetActive(false);
    const int32_t seconds = o.GetSettingSeconds();
    // Must be above 0, or the next check could not tell a kept time from a restarted one.
    EXPECT_GT(seconds, 0);
    o.SwitchSetting(1, false);
    EXPECT_EQ(o.GetSettingSeconds(), seconds);
    o.SwitchSetting(2, true);
    EXPECT_EQ(o.GetSettingSeconds(), 0);

    // A stage that does not exist changes nothing.
    o.SwitchSetting(3, true);
    EXPECT_EQ(o.GetSettingNr(), 2u);
}

TEST_F(ObjectivesTest, SwitchSettingEntersPhotoOrHunterMode)
{
    GameObjectivesImpl& o = GAMEOBJECTIVES();
    HuntermodeImpl& hunter = HUNTERMODE();
    o.Reset(true);
    o.GetSettings().resize(4);
    o.GetSettings()[1].fotomode = true;
    o.GetSettings()[2].fotomode = true;
    o.GetSettings()[2].huntermode = true;

    // Without the overlay nothing happens.
    o.SwitchSetting(1, true);
    EXPECT_EQ(hunter.GetMode(), 0);

    hunter.SetPresent(true);
    o.SwitchSetting(1, true);
    EXPECT_EQ(hunter.GetMode(), 2);
    o.SwitchSetting(2, true); // both: the hunter mode wins
    EXPECT_EQ(hunter.GetMode(), 1);
    // Leaves are compared as a difference, so earlier ones do not matter.
    const int32_t leaves = hunter.m_LeaveCount;
    o.SwitchSetting(3, true); // neither: the shown overlay is left
    EXPECT_EQ(hunter.GetMode(), 0);
    EXPECT_EQ(hunter.m_LeaveCount, leaves + 1);
    o.SwitchSetting(0, true); // nothing shown, nothing to leave
    EXPECT_EQ(hunter.m_LeaveCount, leaves + 1);

    // In the level editor no mode starts, and the overlay is always left.
    LEVELEDITOR().SetActive(true);
    o.SwitchSetting(1, true);
    // Stage 1 asks for the photo mode and gave mode 2 above; here the mode stays 0. The leave is
    // counted although no mode was on, unlike in the step before.
    EXPECT_EQ(hunter.GetMode(), 0);
    EXPECT_EQ(hunter.m_LeaveCount, leaves + 2);
}

TEST_F(ObjectivesTest, RestartKeepsTheTargetsAndClearsTheProgress)
{
    GameObjectivesImpl& o = GAMEOBJECTIVES();
    o.Reset(true);
    o.GetSettings().resize(2);
    // Every stage gets progress, so the loop after Restart shows that the whole list is cleared
    // and not just the current stage.
    for (ObjectiveSetting& stage : o.GetSettings())
    {
        Objective cash;
        cash.objectiv = u"Cash";
        cash.value = 500;
        cash.currentvalue = 700;
        cash.reached = cash.forcereached = true;
        // Visibility belongs to the stage's set-up and is no progress, so Restart has to leave it
        // as it is.
        cash.objectivevisible = false;
        stage.objectives.push_back(cash);
    }
    // Stage 1 is the last of two, so completing it ends the level instead of moving on, and the
    // later return to stage 0 can be seen.
    o.SwitchSetting(1, true);
    o.AddBuiltCount(u"wood", 3);
    // Finish the level: the visible objectives of stage 1 are forced, the level is won.
    o.ForceCurrentSetting();
    ASSERT_TRUE(o.IsLevelFinished());

    o.Restart();
    EXPECT_FALSE(o.IsLevelFinished());
    EXPECT_FALSE(o.IsLevelLost());
    EXPECT_EQ(o.GetSettingNr(), 0u);
    EXPECT_EQ(o.GetBuiltCount(u"wood"), 0);
    for (const ObjectiveSetting& stage : o.GetSettings())
    {
        // The cash objective was appended last; in stage 0 the Button objective stands before it.
        const Objective& cash = stage.objectives.back();
        EXPECT_EQ(cash.value, 500u);
        EXPECT_EQ(cash.currentvalue, 0u);
        EXPECT_FALSE(cash.reached);
        EXPECT_FALSE(cash.forcereached);
        EXPECT_FALSE(cash.objectivevisible);
    }
    EXPECT_EQ(o.GetSettings()[0].objectives[0].objectiv, u"Button");
}

TEST_F(ObjectivesTest, StageCameraToAndFromTheMasterCamera)
{
    GameObjectivesImpl& o = GAMEOBJECTIVES();
    o.Reset(true);
    // The master gets a translation only. This lets the test see both an existing variable being
    // overwritten and a lacking one, the heading, being added.
    auto master = std::make_shared<GameObject>();
    master->SetId(77);
    master->AddVec3Variable("translation", NiPoint3(1.0f, 2.0f, 3.0f));
    GAMEOBJECTMANAGER().AddObject(master);
    CAMERASYSTEM().SetMaster(77);

    ObjectiveCamera& camera = o.GetSettings()[0].camera;
    camera.translation = NiPoint3(10.0f, 20.0f, 30.0f);
    camera.rotation = NiPoint3(0.5f, 0.0f, 1.5f);
    camera.offset = NiPoint3(0.0f, -4.0f, 0.0f);
    camera.heading = NiPoint3(1.0f, 0.0f, 0.0f);
    // The preset is already filled in, so only the enabled flag can hold it back.
    o.ApplySettingCamera(0); // not enabled: the camera stays
    EXPECT_EQ(*master->FindVec3Variable(TRANSLATION), NiPoint3(1.0f, 2.0f, 3.0f));
    camera.enabled = true;
    o.ApplySettingCamera(0);
    EXPECT_EQ(*master->FindVec3Variable(TRANSLATION), camera.translation);
    // Stops the test before the dereference below if the heading was not added.
    ASSERT_NE(master->FindVec3Variable(HEADING), nullptr);
    EXPECT_EQ(*master->FindVec3Variable(HEADING), camera.heading);

    o.GetSettings().resize(2);
    *master->FindVec3Variable(OFFSET) = NiPoint3(7.0f, 8.0f, 9.0f);
    o.StoreSettingCamera(1);
    const ObjectiveCamera& stored = o.GetSettings()[1].camera;
    EXPECT_EQ(stored.translation, camera.translation);
    EXPECT_EQ(stored.rotation, camera.rotation);
    EXPECT_EQ(stored.offset, NiPoint3(7.0f, 8.0f, 9.0f));
    // Storing copies the view but does not switch the preset on, so ApplySettingCamera would skip
    // this stage until enabled is set.
    EXPECT_FALSE(stored.enabled);
    // The camera system is shared by the tests, so the id of this test's object is taken out
    // again.
    CAMERASYSTEM().SetMaster(0);
}
