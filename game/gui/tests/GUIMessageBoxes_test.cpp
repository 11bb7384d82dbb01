/*
 * Loads the message boxes and the pop-up list from the layout files under data/, which shows
 * whether those files still provide the widgets and textures that the code needs. The fixture
 * registers the menu textures by name and installs a layout loader that redirects requests to the
 * data folder.
 */
#include "game/gui/GUIImpl.h"
#include "game/gui/GUIMessageBox.h"
#include "game/gui/GUIMessageBoxBig.h"
#include "game/gui/GUIMessageBoxMid.h"
#include "game/gui/GUIMessageBoxes.h"
#include "game/gui/GraphicButton.h"
#include "game/gui/Layer.h"
#include "game/gui/LayoutSource.h"
#include "game/gui/PopUpList.h"
#include "game/gui/TextButton.h"
#include "game/gui/tests/GuiTestSupport.h"
#include "game/gui/tests/WidgetTestSupport.h"
#include "platform/win32/MessageBox.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace
{
const std::string kData = std::string(TAMBER_SOURCE_DIR) + "/data";

// The game's layouts from data/, with the textures of its menu cast folder.
class DataLayouts : public guitest::WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // Only the file names count: each .png is entered without its extension as an 8 by 8
        // texture, whatever the size of the picture.
        for (const fs::directory_entry& entry : fs::directory_iterator(kData + "/cast/menu"))
            if (entry.path().extension() == ".png")
                textures.Add(entry.path().stem().string(), "menu", 8, 8);
        gui::SetLayoutLoader(
            [](const std::string& file, const std::string& folder)
            {
                // The path below is fixed, so a request for a different folder has to be reported
                // here.
                EXPECT_EQ(folder, "init\\menu");
                return GUI().LoadLayer(file, kData + "/init/menu");
            });
    }
    void TearDown() override
    {
        // The loader is a global hook and would otherwise stay in place for later tests.
        gui::SetLayoutLoader(nullptr);
        platform::SetMessageBoxScript({});
        WidgetTest::TearDown();
    }
};
} // namespace

TEST_F(DataLayouts, EveryBoxAndThePopUpListAreReady)
{
    GUIMessageBoxes boxes;
    EXPECT_TRUE(boxes.GetSmall().IsReady());
    EXPECT_TRUE(boxes.GetMiddle().IsReady());
    EXPECT_TRUE(boxes.GetBig().IsReady());
    EXPECT_EQ(boxes.GetSmall().GetLayer()->GetName(), u"MessageBox");
    EXPECT_EQ(boxes.GetBig().GetCaptionRootLayer()->GetName(), u"MessageBoxcaption");
    PopUpList list;
    ASSERT_TRUE(list.Init("popup.txt", "init\\menu"));
    EXPECT_EQ(list.GetEntryButtons().size(), 5u);

    // Headless, each box answers by the scripted button, pressed where the layout put it.
    platform::SetMessageBoxScript({platform::IDNO, platform::IDCANCEL, platform::IDOK});
    // The three ids are taken in order: IDNO by the small box, IDCANCEL by the middle one and IDOK
    // by the big one.
    EXPECT_EQ(boxes.ShowMessageBox(true, u"Frage", u"Speichern?", 24, false, true), 16);
    std::u16string longText;
    // 40 times 35 characters make 1400.
    for (int i = 0; i < 40; ++i)
        longText += u"Ein langer Text mit vielen Worten. ";
    EXPECT_TRUE(boxes.GetSmall().TextOverflows(longText));
    EXPECT_EQ(boxes.ShowMessageBox(true, u"Frage", longText, 5, false, true), 4);
    EXPECT_EQ(boxes.ShowMessageBox(true, u"Mission", longText, 1, true, true), 1);
}

// With a single texture left, the boxes can still be constructed, but none of them reports ready.
TEST_F(DataLayouts, AMissingTextureKeepsTheBoxesFromBeingReady)
{
    textures.Clear();
    textures.Add("msgbox_back", "menu", 8, 8);
    GUIMessageBoxes boxes;
    EXPECT_FALSE(boxes.GetSmall().IsReady());
    EXPECT_FALSE(boxes.GetMiddle().IsReady());
    EXPECT_FALSE(boxes.GetBig().IsReady());
}
