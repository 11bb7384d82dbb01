// The level editor's stage editing: append, insert, erase and copy, objectives added and
// removed, the world's money and weather taken into a stage, the backup of a series of edits,
// and the choice lists that follow the GUI and the game objects.
#include "game/ai/CAIWeatherSystemImpl.h"
#include "game/economy/EcoSimImpl.h"
#include "game/economy/GameObjectivesImpl.h"
#include "game/economy/LevelDescription.h"
#include "game/economy/tests/ObjectiveTestWorld.h"
#include "game/gui/GUIImpl.h"
#include "game/gui/GraphicButton.h"
#include "game/gui/Layer.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"

#include <memory>
#include <set>
#include <string>

namespace
{
using ecotest::ObjectiveTest;

class ObjectiveEditing : public ObjectiveTest
{
protected:
    void SetUp() override
    {
        ObjectiveTest::SetUp();
        // The layer's next button is among the "Button" choices that the last test expects.
        MakeBigBoxLayer();
        ASSERT_TRUE(GAMEOBJECTIVES().Init());
    }
    // Five stages, stage i with i + 1 objectives of value 10 * i and its own light setup.
    static void FiveStages()
    {
        GameObjectivesImpl& objectives = GAMEOBJECTIVES();
        // Appends only up to five, so it can start from the single stage that Init leaves. The
        // last append makes stage 4 the current one, which the erase test relies on.
        while (objectives.GetSettingCount() < 5)
            objectives.AppendSetting();
        for (uint16_t i = 0; i < 5; ++i)
        {
            ObjectiveSetting& stage = objectives.GetSettings()[i];
            // Replaces the objectives that an appended stage copied from the one before it.
            stage.objectives.assign(i + 1u, Objective());
            for (Objective& objective : stage.objectives)
                objective.value = 10u * i;
            stage.weather.lightname = "light" + std::to_string(i);
            stage.arrowsticky = true;
            // Stages 1 and 3 are tutorials; 0, 2 and 4 are not.
            stage.tutorial = i % 2 == 1;
        }
    }
    static void SetWorld(int64_t money, float temperature)
    {
        ECOSIM().SetMoneyAccount(money);
        CAIWeatherSystemImpl& weather = AIWEATHERSYSTEM();
        // GetSetting returns a reference, so the assignments write straight into the weather
        // system. The upper temperature lies 10 above the lower one: -5 gives a range of -5 to 5.
        weather.GetSetting("mintemp") = temperature;
        weather.GetSetting("maxtemp") = temperature + 10.0f;
        weather.GetSetting("minwind") = 1.0f;
        weather.GetSetting("maxwind") = 2.0f;
        weather.GetSetting("minfog") = 3.0f;
        weather.GetSetting("maxfog") = 4.0f;
        weather.GetSetting("minweather") = 5.0f;
        weather.GetSetting("maxweather") = 6.0f;
    }
};

TEST_F(ObjectiveEditing, InsertedStagesCopyTheStageTheyPushBackAndTakeTheWorld)
{
    GameObjectivesImpl& objectives = GAMEOBJECTIVES();
    FiveStages();
    SetWorld(-2500, -5.0f);
    // The new stage takes index 2 and the old stage 2 moves to index 3. It gets that stage's three
    // objectives of value 20, but starts without its light name and sticky flag, while money and
    // weather come from the world set above.
    objectives.InsertSetting(2);

    ASSERT_EQ(objectives.GetSettingCount(), 6);
    EXPECT_EQ(objectives.GetSettingNr(), 2);
    const ObjectiveSetting& inserted = objectives.GetSetting(2);
    ASSERT_EQ(inserted.objectives.size(), 3u);
    EXPECT_EQ(inserted.objectives[0].value, 20u);
    EXPECT_FALSE(inserted.tutorial);
    EXPECT_EQ(inserted.weather.lightname, "");
    EXPECT_FALSE(inserted.arrowsticky);
    EXPECT_EQ(inserted.weather.startmoney, -2500);
    EXPECT_FLOAT_EQ(inserted.weather.mintemperatur, -5.0f);
    EXPECT_FLOAT_EQ(inserted.weather.maxtemperatur, 5.0f);
    EXPECT_FLOAT_EQ(inserted.weather.minwind, 1.0f);
    EXPECT_FLOAT_EQ(inserted.weather.maxwind, 2.0f);
    EXPECT_FLOAT_EQ(inserted.weather.minfog, 3.0f);
    EXPECT_FLOAT_EQ(inserted.weather.maxfog, 4.0f);
    // The lower weather bound goes into bestweather and the upper one into worstweather.
    EXPECT_FLOAT_EQ(inserted.weather.bestweather, 5.0f);
    EXPECT_FLOAT_EQ(inserted.weather.worstweather, 6.0f);
    EXPECT_EQ(objectives.GetSetting(3).weather.lightname, "light2");
    // The level texts and the build options follow.
    EXPECT_EQ(LEVELDESCRIPTION().GetSettingCount(), 6);

    // An appended stage starts as a copy of the current one.
    objectives.AppendSetting();
    ASSERT_EQ(objectives.GetSettingCount(), 7);
    EXPECT_EQ(objectives.GetSettingNr(), 6);
    // The insertion made stage 2 the current one, so the copy has 3 objectives. A copy of the last
    // stage would have 5.
    EXPECT_EQ(objectives.GetSetting(6).objectives.size(), 3u);
    EXPECT_EQ(LEVELDESCRIPTION().GetSettingCount(), 7);
}

TEST_F(ObjectiveEditing, ErasingKeepsAStageAndTheCurrentIndexInside)
{
    GameObjectivesImpl& objectives = GAMEOBJECTIVES();
    // The only stage cannot be erased, so a level keeps at least one.
    objectives.EraseSetting(0);
    EXPECT_EQ(objectives.GetSettingCount(), 1);

    FiveStages();
    ASSERT_EQ(objectives.GetSettingNr(), 4);
    // Index 5 is one past the last stage: nothing is erased and the error log gets an entry.
    objectives.EraseSetting(5);
    EXPECT_EQ(objectives.GetSettingCount(), 5);
    EXPECT_NE(ecotest::LogText("error.log").find("Out of Range!"), std::string::npos);
    // The current stage is the one erased here, and the index falls back to the new last stage, 3.
    objectives.EraseSetting(4);
    EXPECT_EQ(objectives.GetSettingCount(), 4);
    EXPECT_EQ(objectives.GetSettingNr(), 3);
    // The later stages move down by one. Former stage 2 is now at index 1, and the current index
    // goes from 3 to 2, where former stage 3 now is.
    objectives.EraseSetting(1);
    EXPECT_EQ(objectives.GetSetting(1).weather.lightname, "light2");
    EXPECT_EQ(objectives.GetSettingNr(), 2);

    // Objectives: appended with the first kind and its first choices, removed by index.
    objectives.AddObjective(1);
    // Index 1 holds former stage 2 with its three objectives, so the new one is the fourth, at
    // index 3.
    ASSERT_EQ(objectives.GetObjectiveCount(1), 4u);
    const Objective& added = objectives.GetObjectives(1)[3];
    EXPECT_EQ(added.objectiv, u"Animals");
    EXPECT_EQ(added.folder, u"animal");
    EXPECT_EQ(added.object, u"lion");
    EXPECT_TRUE(added.objectiveenabled && added.objectivevisible);
    // Index 4 is one past the last objective and removes nothing.
    objectives.EraseObjective(1, 4);
    EXPECT_EQ(objectives.GetObjectiveCount(1), 4u);
    objectives.EraseObjective(1, 0);
    EXPECT_EQ(objectives.GetObjectiveCount(1), 3u);
    // With the first objective gone, the added one has moved from index 3 to 2.
    EXPECT_EQ(objectives.GetObjectives(1)[2].objectiv, u"Animals");
}

TEST_F(ObjectiveEditing, TheBackupUndoesASeriesOfEdits)
{
    GameObjectivesImpl& objectives = GAMEOBJECTIVES();
    FiveStages();
    objectives.BackupSettings();
    EXPECT_FALSE(objectives.SettingsChanged());

    // The edit goes straight into the stage, past the editing calls. The change is found by
    // comparing contents with the backup, so setting the value back to its original 10 * 3 = 30
    // counts as unchanged again.
    objectives.GetSettings()[3].objectives[1].value = 99;
    EXPECT_TRUE(objectives.SettingsChanged());
    objectives.GetSettings()[3].objectives[1].value = 30;
    EXPECT_FALSE(objectives.SettingsChanged());
    objectives.GetSettings()[0].weather.lightname = "dusk";
    EXPECT_TRUE(objectives.SettingsChanged());
    objectives.GetSettings()[0].weather.lightname = "light0";
    // Left in place, unlike the edits before it, so that the restore has a changed field to undo
    // as well as an added stage.
    objectives.GetSettings()[2].camera.translation.x = 1.5f;
    EXPECT_TRUE(objectives.SettingsChanged());

    objectives.AppendSetting();
    EXPECT_TRUE(objectives.SettingsChanged());
    objectives.RestoreSettingsBackup();
    ASSERT_EQ(objectives.GetSettingCount(), 5);
    EXPECT_FLOAT_EQ(objectives.GetSetting(2).camera.translation.x, 0.0f);
    // The append had made index 5 the current one, which no longer exists among the five restored
    // stages.
    EXPECT_LT(objectives.GetSettingNr(), 5);
    // Restored once: a second restore changes nothing.
    objectives.GetSettings()[1].message = true;
    objectives.RestoreSettingsBackup();
    EXPECT_TRUE(objectives.GetSetting(1).message);

    objectives.BackupSettings();
    objectives.DiscardSettingsBackup();
    // Nothing was edited since the backup, but once it is discarded there is nothing to compare
    // with, and the stages count as changed.
    EXPECT_TRUE(objectives.SettingsChanged());
}

TEST_F(ObjectiveEditing, CopyingLeavesTheLightAndTheStickyFlag)
{
    GameObjectivesImpl& objectives = GAMEOBJECTIVES();
    FiveStages();
    // Makes the target's flag differ from the true in stage 3; otherwise a copied flag would go
    // unnoticed.
    objectives.GetSettings()[1].arrowsticky = false;
    objectives.GetSettings()[3].arrowname = "arrow_down.png";
    // The source index comes first, the target second.
    objectives.CopySetting(3, 1);
    const ObjectiveSetting& copy = objectives.GetSetting(1);
    EXPECT_EQ(copy.objectives.size(), 4u);
    EXPECT_EQ(copy.arrowname, "arrow_down.png");
    EXPECT_EQ(copy.weather.lightname, "light1");
    EXPECT_FALSE(copy.arrowsticky);
}

TEST_F(ObjectiveEditing, ChoiceListsFollowTheGuiAndTheGameObjects)
{
    GameObjectivesImpl& objectives = GAMEOBJECTIVES();
    Layer* bar = GUI().GetLayers().CreateWidget(u"frontend", nullptr);
    // One button sits directly in the layer and one in a child layer, to show that a path names
    // each level with ">" between them.
    bar->CreateGraphicButton(u"fence");
    bar->CreateChildLayer(u"tools")->CreateGraphicButton(u"raise");
    ASSERT_TRUE(objectives.InitIngame());
    // A set, because the order of the buttons in the list is not part of this check.
    std::set<std::u16string> paths;
    for (uint16_t i = 0; i < objectives.GetObjectChoiceCount(u"Button"); ++i)
    {
        paths.insert(objectives.GetObjectChoice(u"Button", i));
        EXPECT_EQ(objectives.GetTextChoice(u"Button", i), objectives.GetObjectChoice(u"Button", i));
        EXPECT_EQ(objectives.GetFolderChoice(u"Button", i), objectives.GetObjectChoice(u"Button", i));
    }
    EXPECT_TRUE(paths.count(u"frontend>fence"));
    EXPECT_TRUE(paths.count(u"frontend>tools>raise"));
    EXPECT_TRUE(paths.count(u"MessageBoxBig>messageboxbig>nextbutton"));
    EXPECT_TRUE(paths.count(u"ArrowLayer>Arrow"));

    // Game objects: a name once for the selection, every animal for the training.
    const auto add = [](uint32_t id, const char* name, bool animal)
    {
        // The second argument is what GetFolderChoice returns later. The "animal" variable decides
        // whether the object is offered for "Train".
        auto object = std::make_shared<GameObject>(name, "animal", false);
        object->SetId(id);
        object->AddBoolVariable("animal", animal);
        GAMEOBJECTMANAGER().AddObject(object);
    };
    add(1, "lion", true);
    add(2, "lion", true);
    add(3, "rock", false);
    // "Selection" counts names, lion and rock. "Train" counts animals, the two lions, so its entry
    // 1 is "lion" again.
    EXPECT_EQ(objectives.GetObjectChoiceCount(u"Selection"), 2u);
    EXPECT_EQ(objectives.GetObjectChoice(u"Selection", 0), u"lion");
    EXPECT_EQ(objectives.GetFolderChoice(u"Selection", 1), u"animal");
    EXPECT_EQ(objectives.GetObjectChoiceCount(u"Train"), 2u);
    EXPECT_EQ(objectives.GetObjectChoice(u"Train", 1), u"lion");
    EXPECT_EQ(objectives.GetObjectChoiceCount(u"OpenObject"), 0u);
    GAMEOBJECTMANAGER().Reset();
    // No new InitIngame is needed: the list follows the objects that exist when it is asked for.
    EXPECT_EQ(objectives.GetObjectChoiceCount(u"Train"), 0u);

    // The photo behaviours, each once (a rebuild starts afresh); a behaviour is offered only
    // as far as the animals reach.
    ASSERT_EQ(objectives.GetParameterChoiceCount(u"AnimalPhoto"), 18u);
    // Asked twice on purpose, since a list that was refilled without being emptied would now give
    // 36.
    ASSERT_EQ(objectives.GetParameterChoiceCount(u"AnimalPhoto"), 18u);
    EXPECT_EQ(objectives.GetParameterChoice(u"AnimalPhoto", 0), u"cleanother");
    EXPECT_EQ(objectives.GetParameterChoice(u"AnimalPhoto", 1), u"climb");
    // Index 2 lies below the count of 18 and still yields an empty text, so callers must expect
    // empty choices.
    EXPECT_EQ(objectives.GetParameterChoice(u"AnimalPhoto", 2), u"");
    EXPECT_EQ(objectives.GetParameterChoiceCount(u"Cash"), 0u);
    // A kind without choices answers index 0 with an empty text.
    EXPECT_EQ(objectives.GetObjectChoice(u"Cash", 0), u"");
}
} // namespace
