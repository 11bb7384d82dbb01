// The level editor's shell: the icon column built in code, the start-up failing with a panel,
// the switch (only in a game, pausing and resuming at the kept speed), the icons' panels and
// their close events, the three questions, the state icons, the layer loader and the save
// game's element "leveleditor" with its rule for old versions.
#include "game/ai/AISystemImpl.h"
#include "game/data/LogFiles.h"
#include "game/economy/EcoSimImpl.h"
#include "game/economy/GameObjectivesImpl.h"
#include "game/editor/LEGameObjectBrowserImpl.h"
#include "game/editor/LEGameObjectListImpl.h"
#include "game/editor/LEGenericMapImpl.h"
#include "game/editor/LECameraImpl.h"
#include "game/editor/LEObjectivesImpl.h"
#include "game/editor/LEPanelStandIns.h"
#include "game/editor/LESettingsImpl.h"
#include "game/editor/tests/EditorTestSupport.h"
#include "game/gui/EditBox.h"
#include "game/gui/GUIImpl.h"
#include "game/gui/Layer.h"
#include "game/gui/LoadSaveDialog.h"
#include "game/gui/TextButton.h"
#include "game/world/GameObject.h"
#include "game/world/LoadSaveImpl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <deque>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace
{
using editortest::Click;
using Icon = LeveleditorImpl::Icon;

class EditorShell : public editortest::EditorTest
{
protected:
    static LeveleditorImpl& Editor() { return LEVELEDITOR(); }
    static void ClickIcon(int icon) { Click(Editor().GetIcon(icon)); }
    static bool Visible(Layer* layer) { return layer && layer->IsVisible(); }
    // Shown state of the seven panels: browser, list, new map, settings, camera, environment,
    // objectives.
    static std::string Panels()
    {
        std::string shown;
        for (bool on : {Visible(LEGAMEOBJECTBROWSER().GetLayer()),
                        Visible(LEGAMEOBJECTLIST().GetRootLayer()) &&
                            Visible(LEGAMEOBJECTLIST().GetLayer()),
                        Visible(LEGENERICMAP().GetLayer()), LESETTINGS().IsShown(),
                        LECAMERA().IsShown(), LEGLOBALGAMESETTINGS().IsShown(),
                        LEOBJECTIVES().IsShown()})
            shown += on ? '1' : '0';
        return shown;
    }
};

TEST_F(EditorShell, InitBuildsTheHiddenIconColumnTheLoaderAndThePanels)
{
    ASSERT_TRUE(Editor().Init());
    const struct
    {
        const char16_t* text;
        uint8_t type;
    } icons[] = {{u"New Map", 1},         {u"Environment", 1},  {u"Objectives", 1},
                 {u"Reset Names", 0},     {u"GameObjectBrowser", 1}, {u"Load Layer", 1},
                 {u"Reset Objectives", 0}, {u"Sandboxmode", 1}, {u"Immortality", 1},
                 {u"Reset AICount", 0}};
    Layer* column = Editor().GetIconLayer();
    ASSERT_NE(column, nullptr);
    EXPECT_FALSE(column->IsVisible());
    EXPECT_EQ(column->GetName(), u"MainIconLayer");
    for (int i = 0; i < LeveleditorImpl::kIconCount; ++i)
    {
        TextButton* icon = Editor().GetIcon(i);
        ASSERT_NE(icon, nullptr) << i;
        EXPECT_EQ(icon->GetSourceText(), icons[i].text) << i;
        EXPECT_EQ(icon->GetButtonType(), icons[i].type) << i;
        EXPECT_EQ(icon->GetName(), u"MainIcon");
        float x = 0, y = 0;
        icon->GetPosition(x, y);
        EXPECT_FLOAT_EQ(y, 0.1f * float(i));
    }
    EXPECT_FALSE(Visible(Editor().GetLayerLoadLayer()));
    EXPECT_EQ(Editor().GetLayerLoadDialog()->GetExtension(), "txt");
    EXPECT_EQ(Panels(), "0000000");
    EXPECT_FALSE(Editor().IsActive());
    EXPECT_NE(guitest::LogText("profile.log").find("leveleditor init in "), std::string::npos);
}

// A panel that cannot be built ends the editor's Init, and with it the start-up.
TEST_F(EditorShell, InitFailsWhenTheObjectListsLayoutIsMissingOrIncomplete)
{
    WriteLayout("GameObjectList.txt",
                u"Type|Parent|Name|Texture|PixelPosX|PixelPosY|PixelSizeX|PixelSizeY\r\n"
                u"Layer||GameObjectList||0|0|100|100\r\n"
                u"ListBox|GameObjectList|GameObjectList_ListBox_Folders||0|0|50|50\r\n");
    EXPECT_FALSE(Editor().Init());
    Editor().Shutdown();

    fs::remove(menu / "GameObjectList.txt");
    MenuFileIndex().Rebuild();
    EXPECT_FALSE(Editor().Init());
    EXPECT_EQ(guitest::LogText("profile.log").find("leveleditor init in "), std::string::npos);
}

TEST_F(EditorShell, TheSwitchPausesAndResumesOnlyInAGame)
{
    ASSERT_TRUE(Editor().Init());
    GUIMainImpl& main = GUIMAIN();

    main.SetGameGUIActive(false); // the main menu
    EXPECT_FALSE(Editor().Toggle(false));
    EXPECT_FALSE(Editor().IsActive());
    EXPECT_FALSE(Editor().GetIconLayer()->IsVisible());
    EXPECT_EQ(main.GetGameSpeed(), 3);
    main.SetGameGUIActive(true);

    // Running at 3: on pauses, the editor holds the pause, off runs at 3 again.
    Editor().Toggle(false);
    EXPECT_TRUE(Editor().IsActive());
    EXPECT_TRUE(Editor().GetIconLayer()->IsVisible());
    EXPECT_EQ(main.GetGameSpeed(), 0);
    main.ResumeGame();
    main.SetGameSpeed(2);
    EXPECT_EQ(main.GetGameSpeed(), 0);
    Editor().Toggle(true); // the argument does not matter
    EXPECT_FALSE(Editor().IsActive());
    EXPECT_FALSE(Editor().GetIconLayer()->IsVisible());
    EXPECT_EQ(main.GetGameSpeed(), 3);

    // Paused before: the second press resumes at the speed the main GUI kept.
    main.PauseGame();
    Editor().Toggle(false);
    Editor().Toggle(false);
    EXPECT_EQ(main.GetGameSpeed(), 3);

    // Leaving the game switches the editor off and frees the speed.
    Editor().Toggle(false);
    ClickIcon(Icon::IconObjectBrowser);
    main.ExitGameGUI();
    EXPECT_FALSE(Editor().IsActive());
    EXPECT_FALSE(Editor().GetIconLayer()->IsVisible());
    EXPECT_FALSE(Checked(Icon::IconObjectBrowser));
    EXPECT_EQ(Panels(), "0000000");
    EXPECT_EQ(main.GetGameSpeed(), 3);
}

// The editor key (the developer group "tobra41") reaches the switch.
TEST_F(EditorShell, TheEditorKeyCommandTogglesTheEditor)
{
    ASSERT_TRUE(Editor().Init());
    editortest::Commands().SetTargets(std::make_unique<GamePlayCommandTargets>());
    editortest::Commands().Targets().RunDeveloperCall(DevCall::ToggleLevelEditor);
    EXPECT_TRUE(Editor().IsActive());
    EXPECT_EQ(GUIMAIN().GetGameSpeed(), 0);
    editortest::Commands().Targets().RunDeveloperCall(DevCall::ToggleLevelEditor);
    EXPECT_FALSE(Editor().IsActive());
    EXPECT_EQ(GUIMAIN().GetGameSpeed(), 3);
}

TEST_F(EditorShell, IconsOpenAndClosePanelsAndCloseEventsUncheckThem)
{
    ASSERT_TRUE(Editor().Init());
    Editor().Toggle(false);
    //                  browser list newmap settings camera environment objectives
    ClickIcon(Icon::IconObjectBrowser);
    EXPECT_EQ(Panels(), "1100000");
    ClickIcon(Icon::IconObjectives);
    EXPECT_EQ(Panels(), "1101101");
    ClickIcon(Icon::IconNewMap);
    ClickIcon(Icon::IconEnvironment);
    EXPECT_EQ(Panels(), "1111111");

    // The browser's cancel unchecks its icon; the list stays.
    LEGAMEOBJECTBROWSER().GetLayer()->FireEvent(GUIBase::EventCancel);
    EXPECT_FALSE(Checked(Icon::IconObjectBrowser));
    EXPECT_EQ(Panels(), "0111111");
    // A cancel of the level settings closes all three objective panels.
    LESETTINGS().GetLayer()->FireEvent(GUIBase::EventCancel);
    EXPECT_FALSE(Checked(Icon::IconObjectives));
    EXPECT_EQ(Panels(), "0110010");
    // The environment's accept closes it; the new map's Cancel closes it.
    LEGLOBALGAMESETTINGS().GetLayer()->FireEvent(GUIBase::EventConfirm);
    EXPECT_FALSE(Checked(Icon::IconEnvironment));
    Click(LEGENERICMAP().GetCancelButton());
    EXPECT_FALSE(Checked(Icon::IconNewMap));
    EXPECT_EQ(Panels(), "0100000");
    // Unchecking an icon hides its panels.
    ClickIcon(Icon::IconObjectBrowser);
    EXPECT_EQ(Panels(), "1100000");
    ClickIcon(Icon::IconObjectBrowser);
    EXPECT_EQ(Panels(), "0000000");

    // Switching off hides every panel and unchecks the icons.
    ClickIcon(Icon::IconObjectives);
    Editor().Toggle(false);
    EXPECT_EQ(Panels(), "0000000");
    EXPECT_FALSE(Checked(Icon::IconObjectives));
    // HidePanels leaves the icons alone.
    Editor().Toggle(false);
    ClickIcon(Icon::IconObjectives);
    Editor().HidePanels();
    EXPECT_EQ(Panels(), "0000000");
    EXPECT_TRUE(Checked(Icon::IconObjectives));
}

// A panel opened from its icon closes the other in-game screens and pauses the game.
TEST_F(EditorShell, OpeningAPanelPausesTheGame)
{
    ASSERT_TRUE(Editor().Init());
    Editor().Toggle(false);
    Editor().SetActive(false); // as if the flag had been dropped: the panel still pauses
    GUIMAIN().SetGameSpeed(3);
    ClickIcon(Icon::IconEnvironment);
    EXPECT_EQ(GUIMAIN().GetGameSpeed(), 0);
    // A sender that is not a button does nothing.
    Editor().OnObjectBrowser(Editor().GetIconLayer());
    EXPECT_EQ(Panels(), "0000010");
}

TEST_F(EditorShell, TheResetQuestionsActOnlyOnYes)
{
    ASSERT_TRUE(Editor().Init());
    Editor().Toggle(false);
    struct Case
    {
        int icon;
        const char* question;
    };
    const Case cases[] = {{Icon::IconResetNames, "Warning: Reset all Object Names?"},
                          {Icon::IconResetObjectives, "Warning: Reset all Objectives?"},
                          {Icon::IconResetAICount, "Warning: Reset AICount?"}};
    const auto prepare = []
    {
        GameObject::GetObjectNameCounters()["zebra"] = 4;
        AISYSTEM().SetTickCount(500);
        GAMEOBJECTIVES().Reset(true);
        ASSERT_FALSE(GAMEOBJECTIVES().GetSettings().at(0).objectives.empty());
        GAMEOBJECTIVES().GetSettings()[0].objectives[0].reached = true;
    };
    const auto changed = [](int icon)
    {
        switch (icon)
        {
        case Icon::IconResetNames:
            return GameObject::GetObjectNameCounters().count("zebra") == 0;
        case Icon::IconResetObjectives:
            return !GAMEOBJECTIVES().GetSettings().at(0).objectives.at(0).reached;
        case Icon::IconResetAICount:
            return AISYSTEM().GetTickCount() == 0;
        default:
            return false;
        }
    };
    for (const Case& c : cases)
    {
        prepare();
        platform::ClearShownMessageBoxes();
        platform::SetMessageBoxScript({platform::IDNO});
        ClickIcon(c.icon);
        ASSERT_EQ(platform::ShownMessageBoxes().size(), 1u) << c.question;
        EXPECT_EQ(platform::ShownMessageBoxes().front(), c.question);
        EXPECT_FALSE(changed(c.icon)) << c.question;
        EXPECT_EQ(AISYSTEM().GetTickCount(), 500);

        platform::SetMessageBoxScript({platform::IDYES});
        ClickIcon(c.icon);
        EXPECT_TRUE(changed(c.icon)) << c.question;
        EXPECT_FALSE(Checked(c.icon)); // push buttons
    }
    GameObject::ClearObjectNameCounters();
}

TEST_F(EditorShell, StateIconsSetSandboxAndImmortalityAndFollowThem)
{
    ASSERT_TRUE(Editor().Init());
    ECOSIM().SetSandboxMode(false);
    Editor().Toggle(false);
    ClickIcon(Icon::IconSandboxMode);
    ClickIcon(Icon::IconImmortality);
    EXPECT_TRUE(ECOSIM().GetSandboxMode());
    EXPECT_TRUE(Editor().IsImmortal());
    ClickIcon(Icon::IconImmortality);
    EXPECT_FALSE(Editor().IsImmortal());

    // Switching off and on shows the flags as they are, whoever set them.
    Editor().SetImmortal(true);
    ECOSIM().SetSandboxMode(false);
    Editor().Toggle(false);
    Editor().Toggle(false);
    EXPECT_TRUE(Checked(Icon::IconImmortality));
    EXPECT_FALSE(Checked(Icon::IconSandboxMode));
    EXPECT_TRUE(Editor().IsImmortal());
    ECOSIM().SetSandboxMode(false);
}

TEST_F(EditorShell, TheLayerLoaderLoadsAMenuLayoutAsAFreeLayer)
{
    ASSERT_TRUE(Editor().Init());
    Editor().Toggle(false);
    ClickIcon(Icon::IconLoadLayer);
    LoadSaveDialog* dialog = Editor().GetLayerLoadDialog();
    ASSERT_TRUE(Visible(Editor().GetLayerLoadLayer()));
    dialog->Update();
    TextButton* item = nullptr;
    for (TextButton* candidate : dialog->GetItems())
    {
        std::u16string text = candidate->GetSourceText();
        std::transform(text.begin(), text.end(), text.begin(),
                       [](char16_t c) { return c < 128 ? char16_t(std::tolower(c)) : c; });
        if (text == u"gameobjectlist.txt")
            item = candidate;
    }
    ASSERT_NE(item, nullptr);
    item->OnLeftPressed(0, 0);
    Click(dialog->GetConfirmButton());

    EXPECT_FALSE(Checked(Icon::IconLoadLayer));
    EXPECT_FALSE(Visible(Editor().GetLayerLoadLayer()));
    Layer* loaded = GUI().GetLayers().GetAt(0);
    ASSERT_NE(loaded, nullptr);
    EXPECT_NE(loaded, LEGAMEOBJECTLIST().GetRootLayer());
    EXPECT_TRUE(loaded->IsVisible());
    EXPECT_TRUE(loaded->UsesCaption());
    const std::u16string caption = loaded->GetCaptionText();
    EXPECT_NE(caption.find(u"init\\menu\\"), std::u16string::npos);
    EXPECT_NE(loaded->FindChildLayer(u"GameObjectList"), nullptr);
    const std::string console = guitest::LogText("console.log");
    EXPECT_NE(console.find("Lade Layer: init\\menu\\"), std::string::npos) << console;
    EXPECT_NE(console.find("Layer geladen"), std::string::npos) << console;
    // Closing the copy leaves the editor's own list alone.
    loaded->OnExitPressed();
    EXPECT_FALSE(loaded->IsVisible());
    EXPECT_NE(LEGAMEOBJECTLIST().GetFolderList(), nullptr);

    // A file that does not load is only logged.
    ClickIcon(Icon::IconLoadLayer);
    fs::remove(menu / "popup.txt");
    dialog->GetNameEdit()->SetSourceText(u"popup");
    dialog->GetNameEdit()->FireEvent(GUIBase::EventMoved);
    dialog->GetNameEdit()->FireEvent(GUIBase::EventConfirm);
    EXPECT_NE(guitest::LogText("console.log").find("Layer wurde nicht geladen!"), std::string::npos);
    EXPECT_FALSE(Checked(Icon::IconLoadLayer));
}

TEST_F(EditorShell, TheSaveSectionKeepsImmortalityFromVersion35On)
{
    LoadSaveImpl& save = XMLDOCUMENT();
    save.ClearFileBuffer();
    save.StartSections(false);
    Editor().SetImmortal(true);
    ASSERT_TRUE(Editor().Save(LoadSaveImpl::kVersion));

    const struct
    {
        int32_t version;
        bool before;
        bool after;
    } cases[] = {{34, true, false}, {35, false, true}, {LoadSaveImpl::kVersion, false, true}};
    for (const auto& c : cases)
    {
        Editor().SetImmortal(c.before);
        save.StartSections(true);
        EXPECT_TRUE(Editor().Load(c.version));
        EXPECT_EQ(Editor().IsImmortal(), c.after) << c.version;
    }

    // Without the element the flag stays as it is.
    save.ClearFileBuffer();
    save.StartSections(true);
    Editor().SetImmortal(true);
    EXPECT_TRUE(Editor().Load(LoadSaveImpl::kVersion));
    EXPECT_TRUE(Editor().IsImmortal());
    Editor().SetImmortal(false);
    save.ClearFileBuffer();
}
} // namespace
