// The panel over the shipped sample zoo (a copy of data/): selecting one of its zebras opens the
// panel with the zebra's name and its shortcoming list, a click on the ground shows the cell's
// surface, and the help screen lists the zebra's keeping requirements from its object file.
#include "game/panels/ObjectInfoImpl.h"

#include "game/panels/tests/PanelTestSupport.h"

#include "game/editor/tests/SampleZooData.h"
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
