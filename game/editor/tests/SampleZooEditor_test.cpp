// The editor over the shipped sample zoo (a copy of data/): switched on, its object list finds
// the zoo's zebras, a pick selects one and shows it in the browser; the immortality switch goes
// through a saved level and back; a new map of the chosen size, with the cell layout of the
// copy's "world" item, replaces the zoo; switched off, the game runs again.
#include "game/data/Conversions.h"
#include "game/editor/LEGameObjectBrowserImpl.h"
#include "game/editor/LEGameObjectListImpl.h"
#include "game/editor/LEGenericMapImpl.h"
#include "game/editor/LECameraImpl.h"
#include "game/editor/LEObjectivesImpl.h"
#include "game/editor/LESettingsImpl.h"
#include "game/economy/GameObjectivesImpl.h"
#include "game/gui/GraphicButton.h"
#include "game/gui/PopUpList.h"
#include "game/gui/Text.h"
#include "game/gui/ScrollBar.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"
#include "game/editor/tests/EditorTestSupport.h"
#include "game/editor/tests/SampleZooData.h"
#include "game/graphics/CameraSystemImpl.h"
#include "game/gui/ListBox.h"
#include "game/gui/TextButton.h"
#include "game/world/LoadSaveImpl.h"
#include "game/world/World.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>


namespace
{
using editortest::Click;

class SampleZooEditor : public editortest::EditorTest
{
protected:
    void SetUp() override
    {
        editortest::PrepareSampleZoo();
        EditorTest::SetUp();
        m_Data = editortest::CopySampleData("zoo_editor");
        // A cell layout of its own, so that the new map shows where it came from.
        guitest::WriteBytes(m_Data + "/init/world.ini",
                            "cellsize=250\nnumcellspertileside=16\nwaterleakage=0.1\n"
                            "rainirrigation=0.1\nsnowirrigation=0.1\nwatercellirrigation=0.2\n"
                            "secondsperfullmaptraversal=60\n");
        ASSERT_TRUE(editortest::UseDataFolder(m_Data));
        CAMERASYSTEM().SetMaster(0);
    }
    void TearDown() override
    {
        EditorTest::TearDown();
        CAMERASYSTEM().SetMaster(0);
        WORLD().Shutdown();
    }

    static TextButton* Row(ListBox* list, const std::u16string& prefix)
    {
        for (uint16_t row = 0; row < list->GetRowCount(); ++row)
            if (list->GetTextButtonCell(0, row)->GetSourceText().rfind(prefix, 0) == 0)
                return list->GetTextButtonCell(0, row);
        return nullptr;
    }

    std::string m_Data;
};

TEST_F(SampleZooEditor, PicksAZebraKeepsImmortalityAndReplacesTheZooByANewMap)
{
    LoadSaveImpl& save = XMLDOCUMENT();
    ASSERT_TRUE(save.Load(u"zoo.krv", NarrowToWide(m_Data + "/level")));
    ASSERT_TRUE(LEVELEDITOR().Init());
    LEVELEDITOR().Toggle(false);
    ASSERT_TRUE(LEVELEDITOR().IsActive());
    EXPECT_EQ(GUIMAIN().GetGameSpeed(), 0);

    Click(LEVELEDITOR().GetIcon(LeveleditorImpl::IconObjectBrowser));
    LEGameObjectListImpl& list = LEGAMEOBJECTLIST();
    TextButton* animals = Row(list.GetFolderList(), u"animal");
    ASSERT_NE(animals, nullptr);
    Click(animals);
    TextButton* zebra = Row(list.GetObjectList(), u"zebra [IID: ");
    ASSERT_NE(zebra, nullptr);
    const uint32_t id = zebra->GetUserData();
    recorder->objects = {id};
    Click(zebra);
    EXPECT_NE(std::find(calls.begin(), calls.end(), "FocusObject(" + std::to_string(id) + ")"),
              calls.end());
    EXPECT_EQ(LEGAMEOBJECTBROWSER().GetObjectId(), id);
    EXPECT_TRUE(zebra->IsChecked());
    ASSERT_TRUE(GAMEOBJECTMANAGER().FindObject(id));

    // The switch goes into a saved level and comes back with it.
    Click(LEVELEDITOR().GetIcon(LeveleditorImpl::IconImmortality));
    ASSERT_TRUE(save.Save(u"edited.krv", NarrowToWide(m_Data + "/level")));
    LEVELEDITOR().SetImmortal(false);
    ASSERT_TRUE(save.Load(u"edited.krv", NarrowToWide(m_Data + "/level")));
    EXPECT_TRUE(LEVELEDITOR().IsImmortal());
    EXPECT_TRUE(LEVELEDITOR().GetIcon(LeveleditorImpl::IconImmortality)->IsChecked());

    // Two tiles of the copy's 16 cells of 250 each; the zoo's objects are gone.
    Click(LEVELEDITOR().GetIcon(LeveleditorImpl::IconNewMap));
    Click(LEGENERICMAP().GetUpButton(0, 0));
    platform::SetMessageBoxScript({platform::IDYES});
    Click(LEGENERICMAP().GetOkButton());
    EXPECT_EQ(WORLD().m_NumTiles, 2);
    EXPECT_EQ(WORLD().m_NumCellsPerTileSide, 16);
    EXPECT_FLOAT_EQ(WORLD().GetCellSize(), 250.0f);
    EXPECT_FALSE(GAMEOBJECTMANAGER().FindObject(id));
    AdvanceTimers(2.1);
    EXPECT_EQ(Row(list.GetFolderList(), u"animal"), nullptr);

    LEVELEDITOR().Toggle(false);
    EXPECT_FALSE(LEVELEDITOR().IsActive());
    EXPECT_EQ(GUIMAIN().GetGameSpeed(), 3);
}


// The sample zoo's two stages in the editor's stage list; a third with a message, a camera
// path of two captured views that come back on their stages' numbers, and a fence objective
// on the new stage; saved as a level and loaded again, the zoo keeps all of it.
class SampleZooStages : public SampleZooEditor
{
};

TEST_F(SampleZooStages, AddsAStageACameraPathAndAFenceObjectiveThatComeBackFromTheLevel)
{
    // The kinds as the objectives system's start-up enters them.
    GAMEOBJECTIVES().BuildKindTable();
    LoadSaveImpl& save = XMLDOCUMENT();
    ASSERT_TRUE(save.Load(u"zoo.krv", NarrowToWide(m_Data + "/level")));
    ASSERT_TRUE(LEVELEDITOR().Init());
    LEVELEDITOR().Toggle(false);
    Click(LEVELEDITOR().GetIcon(LeveleditorImpl::IconObjectives));
    LESettingsImpl& stages = LESETTINGS();
    LECameraImpl& path = LECAMERA();
    LEObjectivesImpl& editor = LEOBJECTIVES();
    ASSERT_TRUE(stages.IsShown() && path.IsShown() && editor.IsShown());
    GameObjectivesImpl& objectives = GAMEOBJECTIVES();
    ASSERT_EQ(objectives.GetSettingCount(), 2);
    EXPECT_TRUE(stages.GetNumberButton(1)->IsVisible());
    EXPECT_FALSE(stages.GetNumberButton(2)->IsVisible());

    // A third stage, with a message.
    Click(stages.GetNumberButton(1));
    Click(stages.GetNewButton());
    ASSERT_EQ(objectives.GetSettingCount(), 3);
    EXPECT_EQ(stages.GetNumberButton(2)->GetSourceText(), u"3");
    if (objectives.GetSettings()[2].message)
        Click(stages.GetFlagButton(LESettingsImpl::FlagMessage, 2));
    Click(stages.GetFlagButton(LESettingsImpl::FlagMessage, 2));
    EXPECT_TRUE(objectives.GetSettings()[2].message);

    // Two views along the path: stage 2 and stage 3.
    std::shared_ptr<GameObject> camera;
    if (!GAMEOBJECTMANAGER().GetObjectPtr(CAMERASYSTEM().GetMaster(), camera) || !camera)
    {
        camera = std::make_shared<GameObject>("camera", "camera", false);
        camera->SetId(9000);
        ASSERT_TRUE(GAMEOBJECTMANAGER().AddObject(camera));
        CAMERASYSTEM().SetMaster(9000);
    }
    const std::pair<int32_t, const char*> names[] = {{TRANSLATION, "translation"},
                                                      {ROTATION, "rotation"},
                                                      {OFFSET, "offset"},
                                                      {HEADING, "heading"}};
    for (const auto& [id, name] : names)
        if (!camera->FindVec3Variable(id))
            camera->AddVec3Variable(name, std::vector<float>{0, 0, 0});
    const auto look = [&](float x)
    {
        for (const auto& [id, name] : names)
            *camera->FindVec3Variable(id) = NiPoint3(x, x + 1, x + 2);
    };
    path.GetNumberButton(1)->OnLeftPressed(1, 1);
    look(100);
    Click(path.GetSaveButton());
    path.GetNumberButton(2)->OnLeftPressed(1, 1);
    look(200);
    Click(path.GetSaveButton());
    // Played back: each number puts its view on the camera.
    path.GetNumberButton(1)->OnLeftPressed(1, 1);
    EXPECT_EQ(*camera->FindVec3Variable(TRANSLATION), NiPoint3(100, 101, 102));
    path.GetNumberButton(2)->OnLeftPressed(1, 1);
    EXPECT_EQ(*camera->FindVec3Variable(HEADING), NiPoint3(200, 201, 202));
    EXPECT_EQ(objectives.GetSettingNr(), 2);

    // "Two more fences" on the new stage.
    const size_t before = objectives.GetObjectiveCount(2);
    Click(editor.GetNewObjectiveButton());
    ASSERT_EQ(objectives.GetObjectiveCount(2), before + 1);
    const size_t row = before;
    PopUpList* categories = editor.GetCategoryList(row);
    ASSERT_NE(categories, nullptr);
    categories->Open();
    categories->GetScrollBar()->SetThumbPos(17);
    categories->OnEntryPressed(categories->GetEntryButtons()[0]);
    for (int i = 0; i < 2; ++i)
        editor.GetButton(LEObjectivesImpl::Increase, row)->FireEvent(GUIBase::EventLeftPressed);
    const Objective fence = objectives.GetSettings()[2].objectives[row];
    EXPECT_EQ(fence.objectiv, u"Fence");
    EXPECT_EQ(fence.value, 2u);

    ASSERT_TRUE(save.Save(u"staged.krv", NarrowToWide(m_Data + "/level")));
    objectives.Reset(true);
    EXPECT_EQ(stages.GetNumberButton(1)->IsVisible(), false); // the open list follows
    ASSERT_TRUE(save.Load(u"staged.krv", NarrowToWide(m_Data + "/level")));
    ASSERT_EQ(objectives.GetSettingCount(), 3);
    EXPECT_TRUE(stages.GetNumberButton(2)->IsVisible());
    const std::vector<ObjectiveSetting>& loaded = objectives.GetSettings();
    EXPECT_TRUE(loaded[2].message);
    EXPECT_TRUE(loaded[1].camera.setcamera);
    EXPECT_EQ(loaded[1].camera.translation, NiPoint3(100, 101, 102));
    EXPECT_EQ(loaded[2].camera.heading, NiPoint3(200, 201, 202));
    ASSERT_EQ(loaded[2].objectives.size(), before + 1);
    EXPECT_EQ(loaded[2].objectives[row], fence);
    LEVELEDITOR().Toggle(false);
}
} // namespace
