// The browser over the shipped sample zoo (a copy of data/): a zebra is shown, one of its
// parameters edited and saved into the copy's object file, which reads back with the value
// and with its lists whole; "LoadIni" then gives every zebra the new value.
#include "game/editor/LEGameObjectBrowserImpl.h"
#include "game/editor/tests/SampleZooData.h"
#include "game/graphics/CameraSystemImpl.h"
#include "game/gui/EditBox.h"
#include "game/gui/ListBox.h"
#include "game/gui/Text.h"
#include "game/gui/TextButton.h"
#include "game/gui/tests/GuiTestSupport.h"
#include "game/gui/tests/WidgetTestSupport.h"
#include "game/world/GameObjectManager.h"
#include "game/world/LoadSaveImpl.h"
#include "game/world/World.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// Works on a private copy of the data, so the save under test never writes to the shipped files.
// The definitions, objects, camera and world are process-wide singletons, which is why both SetUp
// and TearDown put them back to an empty state.
class SampleZooBrowser : public guitest::WidgetTest
{
protected:
    void SetUp() override
    {
        editortest::PrepareSampleZoo();
        WidgetTest::SetUp();
        m_Data = editortest::CopySampleData("zoo_data");
        // Replaces the global definition store, so it has to come before any level is loaded. A
        // failed assertion here ends SetUp, and gtest then skips the test body.
        ASSERT_TRUE(editortest::UseDataFolder(m_Data));
        GAMEOBJECTMANAGER().Reset();
        CAMERASYSTEM().SetMaster(0);
    }
    void TearDown() override
    {
        // The browser goes first, while the object it shows is still registered with the manager.
        LEGAMEOBJECTBROWSER().Shutdown();
        GAMEOBJECTMANAGER().Reset();
        CAMERASYSTEM().SetMaster(0);
        WORLD().Shutdown();
        WidgetTest::TearDown();
    }

    static float Attractiveness(const GameObject& object)
    {
        bool found = false;
        return object.FindFloatVariableByName("attractiveness", found);
    }
    // Searches column 0, the names. A missing name is reported without stopping the test, since
    // ASSERT macros cannot be used in a function that returns a value; the caller then goes on
    // with row 0.
    static uint16_t RowOf(const std::u16string& name)
    {
        ListBox* list = LEGAMEOBJECTBROWSER().GetListBox();
        for (uint16_t row = 0; row < list->GetRowCount(); ++row)
            if (list->GetTextCell(0, row)->GetSourceText() == name)
                return row;
        ADD_FAILURE() << "no row";
        return 0;
    }
    // Plays the whole mouse sequence, from entering to leaving, rather than firing a single event.
    static void Click(GUIBase* widget)
    {
        widget->OnMouseEnter();
        widget->OnLeftPressed(1, 1);
        widget->OnLeftReleased();
        widget->OnMouseLeave();
    }

    std::string m_Data;
};
} // namespace

TEST_F(SampleZooBrowser, AnEditedZebraIsSavedToItsFileAndLoadIniGivesItToEveryZebra)
{
    ASSERT_TRUE(XMLDOCUMENT().Load(u"zoo.krv", NarrowToWide(m_Data + "/level")));
    std::vector<std::shared_ptr<GameObject>> zebras;
    for (const auto& [id, object] : GAMEOBJECTMANAGER().GetObjects())
        if (object && object->GetName() == "zebra" && object->GetFolder() == "animal")
            zebras.push_back(object);
    // Fatal, because front() and back() below need a filled list, and they must be different
    // zebras for the comparison after the edit to mean anything.
    ASSERT_EQ(zebras.size(), 6u);
    const std::shared_ptr<GameObject>& shown = zebras.front();
    const uint32_t id = shown->GetId();
    for (const auto& zebra : zebras)
        ASSERT_FLOAT_EQ(Attractiveness(*zebra), 0.6f);

    LEGameObjectBrowserImpl& browser = LEGAMEOBJECTBROWSER();
    ASSERT_TRUE(browser.Init());
    browser.SetGameObject(id); // selected in the game while the browser is hidden
    browser.Show();
    AdvanceTimers(1.1);
    EXPECT_EQ(browser.GetLayer()->GetCaptionText(),
              u"animal/zebra IID: " + NarrowToWide(std::to_string(id)));
    ListBox* list = browser.GetListBox();
    // Column 1 holds the value that belongs to the name in column 0.
    TextButton* cell = list->GetTextButtonCell(1, RowOf(u"attractiveness"));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->GetSourceText(), u"0.6");
    EXPECT_TRUE(browser.GetRows().at(u"attractiveness").knownParameter);
    EXPECT_EQ(browser.GetRows().at(u"controller").text,
              u"navigation,objectscan,interactorlist,celllist,need,animalage,needposition,"
              u"animalenvironment,animalai");

    Click(cell);
    EditBox* box = browser.GetEditBox();
    box->SetFocus(true);
    box->OnKeyChar(35, true); // End
    // Three deletions match the three characters of "0.6"; with End pressed before, they empty the
    // box, so the typed text becomes exactly "0.75" and not an addition to the old value.
    for (int i = 0; i < 3; ++i)
        box->OnKeyChar(8, true); // Backspace
    for (char16_t c : std::u16string(u"0.75"))
        box->OnKeyChar(c, false);
    box->OnKeyChar(13, true); // Return
    // Return changes only the instance on show: the first zebra has 0.75 while the last keeps 0.6,
    // and nothing has been saved yet.
    EXPECT_FLOAT_EQ(Attractiveness(*shown), 0.75f);
    EXPECT_FLOAT_EQ(Attractiveness(*zebras.back()), 0.6f);

    Click(browser.GetSaveButton());
    const std::string file = guitest::ReadBytes(m_Data + "/init/animal/zebra.ini");
    // The line breaks on both sides pin the whole line, so a longer key or a value such as 0.755
    // would not match.
    EXPECT_NE(file.find("\r\nattractiveness = 0.75\r\n"), std::string::npos) << file;
    // Lists reach the file under their definition type, element by element.
    EXPECT_NE(file.find("\r\ncontroller = navigation,objectscan,interactorlist,celllist,need,"
                        "animalage,needposition,animalenvironment,animalai\r\n"),
              std::string::npos)
        << file;
    EXPECT_NE(file.find("\r\nsize = 120,60,140\r\n"), std::string::npos) << file;
    EXPECT_TRUE(fs::exists(m_Data + "/init/animal/zebra.ini.bak"));

    // A fresh store reads the saved file back with the value.
    ObjectDefinitionStore reread(m_Data);
    // Directories are registered before Init, as in UseDataFolder. A separate store is used so
    // that the value must come from disk and not from what DATA() holds in memory.
    reread.AddObjectDirectory("init");
    reread.AddDataTypeDirectory("init");
    ASSERT_TRUE(reread.Init());
    ASSERT_TRUE(reread.SelectItem("animal", "zebra"));
    EXPECT_EQ(reread.FindItem("zebra", "animal")->at("attractiveness"),
              ObjectDefinitionStore::ValueList{"0.75"});

    // The shown zebra already has 0.75, so it is the other five, still at 0.6 until this click,
    // that prove the load reaches every instance.
    Click(browser.GetLoadButton());
    for (const auto& zebra : zebras)
        EXPECT_FLOAT_EQ(Attractiveness(*zebra), 0.75f) << zebra->GetId();
}
