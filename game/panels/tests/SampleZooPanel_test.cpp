// The panel over the shipped sample zoo (a copy of data/): selecting one of its zebras opens the
// panel with the zebra's name and its shortcoming list, a click on the ground shows the cell's
// surface, and the help screen lists the zebra's keeping requirements from its object file.
#include "game/panels/ObjectInfoImpl.h"

#include "game/panels/tests/PanelTestSupport.h"

#include "game/ai/PopulationControllers.h"
#include "game/construction/LinkedObjects.h"
#include "game/editor/tests/SampleZooData.h"
#include "game/gui/EditBox.h"
#include "game/gui/GraphicButton.h"
#include "game/hud/FrontEndImpl.h"
#include "game/hud/GUIMainImpl.h"
#include "game/panels/ObjectInfoSubPanels.h"
#include "game/world/ParameterKeys.h"
#include "game/graphics/CameraSystemImpl.h"
#include "game/gui/Layer.h"
#include "game/gui/Text.h"
#include "game/menus/GUIHelpImpl.h"
#include "game/shell/EventData.h"
#include "game/world/LoadSaveImpl.h"
#include "game/world/World.h"
// The developer tools' accessor has the name of the test macro.
#pragma push_macro("TEST")
#undef TEST
#include "game/devtools/TestImpl.h"
#pragma pop_macro("TEST")

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using paneltest::PanelUtf8;
using paneltest::Texts;

class SampleZooPanel : public paneltest::PanelTest
{
protected:
    void SetUp() override
    {
        editortest::PrepareSampleZoo();
        PanelTest::SetUp();
        m_Data = editortest::CopySampleData("zoo_panel");
        ASSERT_TRUE(editortest::UseDataFolder(m_Data));
        CAMERASYSTEM().SetMaster(0);
    }
    void TearDown() override
    {
        PanelTest::TearDown();
        CAMERASYSTEM().SetMaster(0);
        WORLD().Shutdown();
    }
    std::string m_Data;
};

TEST_F(SampleZooPanel, SelectingTheZebraShowsItAndTheHelpListsItsNeeds)
{
    ASSERT_TRUE(InitMainGUI());
    ASSERT_TRUE(StartIngame());
    ASSERT_TRUE(XMLDOCUMENT().Load(u"zoo.krv", platform::Cp1252ToUtf16(m_Data + "/level")));
    ObjectInfoImpl& info = OBJECTINFO();
    ASSERT_TRUE(info.IsInitialised());
    uint32_t zebra = 0;
    for (const auto& [id, object] : GAMEOBJECTMANAGER().GetObjects())
        if (object->GetFolder() == "animal" && object->GetName() == "zebra")
            zebra = id;
    ASSERT_NE(zebra, 0u);

    ASSERT_TRUE((TEST)().SelectObject(zebra, false));
    ASSERT_TRUE(info.GetLayer()->IsVisible());
    EXPECT_EQ(info.GetObject(), zebra);
    EXPECT_EQ(PanelUtf8(info.GetCaption()->GetSourceText()), Texts("{animal:zebra}"));
    EXPECT_EQ(info.GetName(), "zebra");
    EXPECT_EQ(info.GetFolder(), "animal");
    // The shortcoming list stands in the panel (the zebra's messages, none yet).
    EXPECT_TRUE(info.GetShortcomingText()->IsVisible());
    EXPECT_TRUE(info.GetScroll()->IsVisible());

    GUIHELP().ShowObjectHelp(zebra);
    ASSERT_TRUE(GUIHELP().GetLayer()->IsVisible());
    std::vector<std::string> lines;
    for (size_t n = 0; n < GUIHelpImpl::kLines; ++n)
        lines.push_back(PanelUtf8(GUIHELP().GetLabel(n)->GetSourceText()) + "|" +
                        PanelUtf8(GUIHELP().GetValue(n)->GetSourceText()));
    std::vector<std::string> expected(GUIHelpImpl::kLines, "|");
    expected[0] = "{Food}|";
    expected[2] = "{need:Forage}|1 {kg}/{Day}";
    expected[5] = "{Movement}|";
    expected[10] = "{Environment}|";
    expected[14] = "{Swimdepth}|40 {Centimeter}";
    expected[15] = "{Social}|";
    expected[16] = "{MaxAge}|20 {Years}";
    expected[17] = "{Ageability}|1 {Years}";
    expected[18] = "{MinHerdsize}|2 {Animals}";
    expected[20] = "{MinMaxBirth}|1";
    EXPECT_EQ(lines, Texts(expected));

    // The ground: the cell's surface object names the panel; the zebra is deselected.
    const float centre = WORLD().GetWorldSize() * 0.5f;
    info.ShowCell(centre, centre);
    EXPECT_TRUE(info.IsCellMode());
    EXPECT_EQ(info.GetObject(), 0u);
    EXPECT_FALSE(info.GetFolder().empty());
    EXPECT_TRUE(info.GetLayer()->IsVisible());
    (TEST)().Deselect(EventData());
    EXPECT_FALSE(info.GetLayer()->IsVisible());
    EXPECT_FALSE(GUIHELP().GetLayer()->IsVisible());
}
} // namespace

namespace
{
uint32_t FindPlaced(const std::string& folder, const std::string& name)
{
    for (const auto& [id, object] : GAMEOBJECTMANAGER().GetObjects())
        if (object->GetFolder() == folder && object->GetName() == name)
            return id;
    return 0;
}

// In the sample zoo: choosing the zebra in the build menu opens the build-object panel with the
// sex and rotation buttons; selecting a zebra shows its tabs and takes a new name; the keeper's
// home names its keeper and renames him; the snack stand opens on its takings. Leaving the game
// and entering the zoo again leaves one rotation handler, one layer per panel and one pie menu.
TEST_F(SampleZooPanel, ThePanelsOverTheZoosAnimalsStaffAndSnackStand)
{
    ASSERT_TRUE(InitMainGUI());
    for (int entry = 0; entry < 2; ++entry)
    {
        SCOPED_TRACE(entry);
        if (entry == 1)
        {
            GUIMAIN().ExitGameGUI();
            ASSERT_TRUE(GUIMAIN().InitGameGUI());
        }
        else
            ASSERT_TRUE(StartIngame());
        ASSERT_TRUE(XMLDOCUMENT().Load(u"zoo.krv", platform::Cp1252ToUtf16(m_Data + "/level")));
        ObjectInfoImpl& info = OBJECTINFO();
        ObjectInfoBuildImpl& build = OBJECTINFOBUILD();
        ObjectInfoSelectImpl& select = OBJECTINFOSELECT();
        ASSERT_TRUE(build.IsInitialised());
        ASSERT_TRUE(select.IsInitialised());
        EXPECT_EQ(build.GetHandlerCount(), 1u);
        EXPECT_TRUE(select.HasPieMenu());

        // The build menu's zebra: the build-object panel with the sex and rotation buttons.
        FRONTEND().SetChosenItem(u"animal", u"zebra");
        FRONTEND().SelectChosenItem();
        ASSERT_TRUE(info.GetLayer()->IsVisible());
        EXPECT_TRUE(build.IsShown());
        EXPECT_FALSE(select.IsShown());
        for (GraphicButton* button : {build.GetFemale(), build.GetMale(), build.GetRotateLeft(),
                                      build.GetRotateRight(), build.GetLexicon()})
            EXPECT_TRUE(button->IsVisible());
        EXPECT_FALSE(build.GetStart()->IsVisible());
        (TEST)().Deselect(EventData());

        // A zebra: its shortcoming tab, its sex, a new name typed into the field.
        const uint32_t zebra = FindPlaced("animal", "zebra");
        ASSERT_TRUE((TEST)().SelectObject(zebra, false));
        EXPECT_TRUE(select.IsShown());
        EXPECT_FALSE(build.IsShown());
        EXPECT_TRUE(select.GetTab(u"animallack")->IsChecked());
        EXPECT_TRUE(select.GetTab(u"animalsocialbehav")->IsVisible());
        EXPECT_TRUE(select.GetAnimalMale()->IsVisible() || select.GetAnimalFemale()->IsVisible());
        select.GetNameBox()->SetSourceText(u"Stripes");
        select.GetNameBox()->FireEvent(GUIBase::EventMoved);
        std::shared_ptr<GameObject> object;
        ASSERT_TRUE(GAMEOBJECTMANAGER().GetObjectPtr(zebra, object));
        bool found = false;
        EXPECT_EQ(PanelUtf8(object->FindWStringVariable(OBJECTNAME, found)), "Stripes");
        EXPECT_TRUE(object->GetBoolVariable(OBJECTNAMEUSERDEFINED));
        // Its social tab: the age row.
        select.GetTab(u"animalsocialbehav")->SetChecked(true);
        select.GetTab(u"animallack")->SetChecked(false);
        select.TabPressed();
        EXPECT_EQ(PanelUtf8(info.GetLabel(0)->GetSourceText()), Texts("{Age}"));

        // The keeper's home shows and renames its keeper.
        const uint32_t home = FindPlaced("staffhome", "keeper");
        ASSERT_NE(home, 0u);
        // The home employs its keeper on its first AI update.
        std::shared_ptr<GameObject> homeObject;
        ASSERT_TRUE(GAMEOBJECTMANAGER().GetObjectPtr(home, homeObject));
        if (LinkedObjects::FindFirstById(home, STAFF, 0) == 0)
            StaffHomeController().UpdateObject(homeObject);
        const uint32_t keeperId = LinkedObjects::FindFirstById(home, STAFF, 0);
        ASSERT_NE(keeperId, 0u);
        std::shared_ptr<GameObject> keeper;
        ASSERT_TRUE(GAMEOBJECTMANAGER().GetObjectPtr(keeperId, keeper));
        ASSERT_TRUE((TEST)().SelectObject(home, false));
        EXPECT_EQ(select.GetNameBox()->GetSourceText(),
                  keeper->FindWStringVariable(OBJECTNAME, found));
        select.GetNameBox()->SetSourceText(u"Kim");
        select.GetNameBox()->FireEvent(GUIBase::EventMoved);
        EXPECT_EQ(PanelUtf8(keeper->FindWStringVariable(OBJECTNAME, found)), "Kim");

        // The snack stand opens on its takings.
        const uint32_t stand = FindPlaced("service", "snackstand");
        ASSERT_TRUE((TEST)().SelectObject(stand, false));
        EXPECT_TRUE(select.GetTab(u"objectcosts")->IsChecked());
        EXPECT_TRUE(select.GetTab(u"generalinfo")->IsVisible());
        EXPECT_EQ(PanelUtf8(info.GetLabel(2)->GetSourceText()), Texts("{Income}"));
        EXPECT_EQ(PanelUtf8(info.GetValueA(2)->GetSourceText()), "0");
        EXPECT_EQ(PanelUtf8(info.GetValueB(2)->GetSourceText()), "0");
        (TEST)().Deselect(EventData());
    }
}
} // namespace
