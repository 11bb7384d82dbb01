// The editor over the shipped sample zoo (a copy of data/): switched on, its object list finds
// the zoo's zebras, a pick selects one and shows it in the browser; the immortality switch goes
// through a saved level and back; a new map of the chosen size, with the cell layout of the
// copy's "world" item, replaces the zoo; switched off, the game runs again.
#include "game/data/Conversions.h"
#include "game/editor/LEGameObjectBrowserImpl.h"
#include "game/editor/LEGameObjectListImpl.h"
#include "game/editor/LEGenericMapImpl.h"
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
} // namespace
