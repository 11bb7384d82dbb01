#include "game/ai/AISystemImpl.h"
#include "game/data/FileNameIndex.h"
#include "game/editor/LEGlobalGameSettingsImpl.h"
#include "game/editor/LeveleditorImpl.h"
#include "game/gui/GUIImpl.h"
#include "game/gui/Layer.h"
#include "game/hud/Digits.h"
#include "game/hud/GUILoadBar.h"
#include "game/hud/GUIMainImpl.h"
#include "game/hud/GUIScreen.h"
#include "game/hud/LoadSaveScreen.h"
#include "game/hud/tests/HudTestSupport.h"
#include "game/menus/GUICreditsImpl.h"
#include "game/menus/GUILexiconImpl.h"
#include "game/menus/GUIListingsImpl.h"
#include "game/menus/IngameOptionsImpl.h"
#include "game/menus/MainMenuImpl.h"
#include "game/menus/MissionbriefingImpl.h"
#include "game/menus/MissionendImpl.h"
#include "game/panels/GUIStatisticImpl.h"
#include "game/panels/NewsMenuImpl.h"
#include "game/shell/Application.h"
#include "game/shell/DefinitionFiles.h"
#include "game/shell/EventSystemImpl.h"
#include "game/shell/ShellHelpers.h"

#include "platform/win32/CodePage.h"

#include <gtest/gtest.h>

namespace
{
using hudtest::HudTest;
using Strings = std::vector<std::string>;

// The main menu builds the level and map selections and the credits screen; the options
// screen loads its preset list and its own load/save dialog after its layout.
const Strings kMainScreens = {"loadsavemenu.txt", "mainmenue.txt",    "levelselection.txt",
                              "mapselection.txt", "credits.txt",      "optionssetting.txt",
                              "popup.txt",        "loadsavemenu.txt", "loadbar.txt",
                              "loadscreen.txt",   "ingameoptions.txt"};
// The build menu loads its build list's layout after its bar's.
const Strings kGameScreens = {
    "listings.txt",        "newsmenu.txt",   "frontend.txt",   "buildoptions.txt", "frontendtop.txt",
    "objectives.txt",
    // The photo album builds the pin board, and the board its load/save screen.
    "screenshotlist.txt",  "pinboard.txt",   "loadsavemenu.txt",
    // The object panel builds its two sub-panels, and the selection panel the ring.
    "help.txt",            "objectinfo.txt", "objectinfobuild.txt", "objectinfoselect.txt",
    "piemenu.txt",         "statistics.txt", "lexicon.txt",
    "missionbriefing.txt", "missionend.txt", "huntermode.txt"};
// Root layers the in-game screens make in code: the pie menu's ring and the album's full-screen
// view.
constexpr size_t kCodeLayers = 2;

class MainGUI : public HudTest
{
protected:
    static size_t KeyHandlers()
    {
        EventSystemImpl& events = EVENTSYSTEM();
        events.Update(0.04f); // sweeps removed handlers
        // The main menu's own key (Shift+Tab) aside.
        return events.GetHandlerCount(evtKeyPress) + events.GetHandlerCount(evtKeyRelease) -
               MAINMENU().GetHandlerCount();
    }
};

TEST_F(MainGUI, ConstructionListsTheDefinitionFilesFoldersInTheirOrder)
{
    shell::DefinitionValues& definition = shell::GetDefinitionValues();
    const shell::DefinitionValues kept = definition;
    definition.initFolders = {"init", "mod\\init"};
    definition.textFolders = {"text"};
    definition.levelFolders = {"level", "level2"};
    const size_t menus = MenuFileIndex().GetDirectories().size();
    const size_t texts = TextFileIndex().GetDirectories().size();
    const size_t levels = LevelFileIndex().GetDirectories().size();
    const size_t inits = InitFileIndex().GetDirectories().size();
    {
        GUIMainImpl main;
        EXPECT_FALSE(main.IsMainGUIInitialized());
        EXPECT_FALSE(main.IsGameGUIActive());
        EXPECT_EQ(main.GetKeptGameSpeed(), 1);
    }
    definition = kept;
    auto tail = [](const FileNameIndex& index, size_t from)
    {
        const auto& all = index.GetDirectories();
        return Strings(all.begin() + static_cast<std::ptrdiff_t>(from), all.end());
    };
    EXPECT_EQ(tail(MenuFileIndex(), menus), (Strings{"init\\menu", "mod\\init\\menu"}));
    EXPECT_EQ(tail(TextFileIndex(), texts), (Strings{"text"}));
    EXPECT_EQ(tail(LevelFileIndex(), levels), (Strings{"level", "level2"}));
    EXPECT_EQ(tail(InitFileIndex(), inits), (Strings{"init", "mod\\init"}));
}

TEST_F(MainGUI, InitMainGUIBuildsTheScreensInOrderOnce)
{
    ASSERT_TRUE(GUIMAIN().InitMainGUI());
    EXPECT_EQ(loaded, kMainScreens);
    EXPECT_NE(GUILOADBAR().GetBarLayout(), nullptr);
    EXPECT_TRUE(GUIMAIN().IsMainGUIInitialized());
    const std::u16string executable = platform::Cp1252ToUtf16(shell::ExecutableFolder());
    EXPECT_EQ(screen->saveFolder, executable + u"\\save");
    EXPECT_EQ(screen->levelFolder, executable + u"\\level");

    // The screen's cancel event resumes the game through the main GUI.
    GUIMAIN().PauseGame();
    screen->GetLayer()->FireEvent(15);
    EXPECT_EQ(screen->closes, 1);
    EXPECT_EQ(AISYSTEM().GetGameSpeed(), 1);

    loaded.clear();
    EXPECT_TRUE(GUIMAIN().InitMainGUI());
    EXPECT_TRUE(loaded.empty());
}

TEST_F(MainGUI, AFailingMainScreenFailsInitAfterAllWereBuilt)
{
    missing = {"loadsavemenu.txt"};
    EXPECT_FALSE(GUIMAIN().InitMainGUI());
    EXPECT_EQ(loaded, kMainScreens);
    EXPECT_FALSE(GUIMAIN().IsMainGUIInitialized());

    // A screen in the middle fails: the ones after it are built all the same.
    missing = {"loadscreen.txt"};
    loaded.clear();
    EXPECT_FALSE(GUIMAIN().InitMainGUI());
    EXPECT_EQ(loaded, kMainScreens);
    EXPECT_FALSE(GUIMAIN().IsMainGUIInitialized());
    // No game GUI without the main GUI: nothing is registered or built.
    loaded.clear();
    EXPECT_FALSE(GUIMAIN().InitGameGUI());
    EXPECT_TRUE(loaded.empty());
    EXPECT_EQ(KeyHandlers(), 0u);
    EXPECT_FALSE(GUIMAIN().IsGameGUIActive());
}

TEST_F(MainGUI, InitGameGUIBuildsTheInGameScreensInOrderOnce)
{
    ASSERT_TRUE(InitMainGUI());
    DIGITS().SetValue(120);
    loaded.clear();
    missing = {"help.txt"}; // a screen that does not build does not stop the others
    ASSERT_TRUE(GUIMAIN().InitGameGUI());
    EXPECT_EQ(loaded, kGameScreens);
    EXPECT_TRUE(GUIMAIN().IsGameGUIActive());
    EXPECT_EQ(DIGITS().GetValue(), 0u);
    // Escape, F2, F3, F4, the build menu's Tab and the hunter overlay's right button.
    EXPECT_EQ(KeyHandlers(), 6u);

    loaded.clear();
    EXPECT_TRUE(GUIMAIN().InitGameGUI());
    EXPECT_TRUE(loaded.empty());
    EXPECT_EQ(KeyHandlers(), 6u);
}

TEST_F(MainGUI, ExitGameGUIReleasesTheScreensAndKeys)
{
    // Outside a game the level editor's close does nothing; leaving a game switches it off.
    LEVELEDITOR().SetActive(true);
    GUIMAIN().ExitGameGUI();
    EXPECT_TRUE(LEVELEDITOR().IsActive());

    ASSERT_TRUE(InitMainGUI());
    const size_t mainLayers = GUI().GetLayers().GetCount();
    ASSERT_TRUE(GUIMAIN().InitGameGUI());
    EXPECT_EQ(GUI().GetLayers().GetCount(), mainLayers + kGameScreens.size() + kCodeLayers);
    DIGITS().SetValue(30);
    GUIMAIN().ExitGameGUI();
    EXPECT_FALSE(LEVELEDITOR().IsActive());
    EXPECT_FALSE(GUIMAIN().IsGameGUIActive());
    EXPECT_EQ(GUI().GetLayers().GetCount(), mainLayers);
    EXPECT_EQ(NEWSMENU().GetLayer(), nullptr);
    EXPECT_EQ(DIGITS().GetValue(), 0u);
    EXPECT_EQ(KeyHandlers(), 0u);

    // A second game builds them again.
    ASSERT_TRUE(GUIMAIN().InitGameGUI());
    EXPECT_NE(NEWSMENU().GetLayer(), nullptr);
    EXPECT_EQ(KeyHandlers(), 6u);
}

TEST_F(MainGUI, ShutdownReleasesTheMainScreens)
{
    ASSERT_TRUE(InitMainGUI());
    EXPECT_NE(INGAMEOPTIONS().GetLayer(), nullptr);
    GUIMAIN().ShutdownMainGUI();
    EXPECT_FALSE(GUIMAIN().IsMainGUIInitialized());
    EXPECT_EQ(GUIMAIN().GetLoadSaveScreen(), nullptr);
    EXPECT_EQ(INGAMEOPTIONS().GetLayer(), nullptr);
    EXPECT_EQ(GUILOADBAR().GetBarLayout(), nullptr);
    // Only the load/save screen's layer is left, it belongs to the GUI, and the credits
    // screen's, which stays for the whole run.
    EXPECT_EQ(GUI().GetLayers().GetCount(), 2u);
    EXPECT_NE(CREDITS().GetLayer(), nullptr);
    EXPECT_FALSE(GUIMAIN().InitGameGUI());
}

TEST_F(MainGUI, KeysActOnlyWhileTheGameGUIRuns)
{
    ASSERT_TRUE(InitMainGUI());
    ASSERT_TRUE(StartIngame());
    PressKey(113); // F2: load screen
    EXPECT_EQ(screen->opens, 1);
    EXPECT_TRUE(screen->loadMode);
    GUIMAIN().OnLoadSaveCancelled();
    PressKey(114); // F3: save screen
    EXPECT_EQ(screen->opens, 2);
    EXPECT_FALSE(screen->loadMode);
    GUIMAIN().OnLoadSaveCancelled();
    PressKey(115); // F4: quick save
    ASSERT_EQ(hostCalls.size(), 1u);
    EXPECT_EQ(hostCalls[0].rfind(u"save ", 0), 0u);
    PressKey(27); // Escape: the in-game menu
    EXPECT_TRUE(INGAMEOPTIONS().IsOpen());

    GUIMAIN().ExitGameGUI();
    PressKey(113);
    PressKey(114);
    PressKey(115);
    EXPECT_EQ(screen->opens, 2);
    EXPECT_EQ(hostCalls.size(), 1u);
}

TEST_F(MainGUI, EscapeTogglesTheInGameMenuExceptOverAMissionScreen)
{
    ASSERT_TRUE(InitMainGUI());
    ASSERT_TRUE(StartIngame());
    AISYSTEM().SetGameSpeed(4);
    NEWSMENU().Show();
    ASSERT_TRUE(NEWSMENU().IsOpen());
    const EventData escape{evtKeyRelease, 27};

    GUIMAIN().EscapePressed(escape);
    EXPECT_TRUE(INGAMEOPTIONS().IsOpen());
    EXPECT_FALSE(NEWSMENU().IsOpen()); // every other screen closed first
    EXPECT_TRUE(GUIMAIN().IsPaused());
    GUIMAIN().EscapePressed(escape);
    EXPECT_FALSE(INGAMEOPTIONS().IsOpen());
    EXPECT_EQ(GUIMAIN().GetGameSpeed(), 4);

    for (GUIScreen* mission :
         {static_cast<GUIScreen*>(&MISSIONBRIEFING()), static_cast<GUIScreen*>(&MISSIONEND())})
    {
        mission->SetShown(true);
        GUIMAIN().EscapePressed(escape);
        EXPECT_FALSE(INGAMEOPTIONS().IsOpen()) << mission->GetLayoutFile();
        mission->SetShown(false);
    }
}

TEST_F(MainGUI, EscapeWithoutTheMenusLayoutDoesNothing)
{
    ASSERT_TRUE(InitMainGUI());
    ASSERT_TRUE(StartIngame());
    INGAMEOPTIONS().Close(); // the menu without its layer
    NEWSMENU().Show();
    GUIMAIN().EscapePressed(EventData{evtKeyRelease, 27});
    EXPECT_TRUE(NEWSMENU().IsOpen());
}

TEST_F(MainGUI, PauseKeepsTheLastRunningSpeed)
{
    GUIMainImpl& main = GUIMAIN();
    AISYSTEM().SetGameSpeed(2);
    main.PauseGame();
    main.PauseGame();
    EXPECT_TRUE(main.IsPaused());
    main.ResumeGame();
    EXPECT_EQ(main.GetGameSpeed(), 2);

    // A speed set while paused is not overwritten.
    main.PauseGame();
    main.SetGameSpeed(4);
    main.ResumeGame();
    EXPECT_EQ(main.GetGameSpeed(), 4);

    // Speed 0 pauses and keeps the previous speed.
    main.SetGameSpeed(0);
    EXPECT_TRUE(main.IsPaused());
    main.ResumeGame();
    EXPECT_EQ(main.GetGameSpeed(), 4);
}

TEST_F(MainGUI, TheLevelEditorHoldsTheSpeed)
{
    GUIMainImpl& main = GUIMAIN();
    AISYSTEM().SetGameSpeed(2);
    main.PauseGame();
    LEVELEDITOR().SetActive(true);
    main.ResumeGame();
    EXPECT_TRUE(main.IsPaused());
    main.SetGameSpeed(2);
    EXPECT_TRUE(main.IsPaused());
    LEVELEDITOR().SetActive(false);
    main.ResumeGame();
    EXPECT_EQ(main.GetGameSpeed(), 2);
}

TEST_F(MainGUI, HideAllScreensClosesTheEditorsScreensWhenAsked)
{
    ASSERT_TRUE(InitMainGUI());
    ASSERT_TRUE(StartIngame());
    LEGlobalGameSettingsImpl& environment = LEGLOBALGAMESETTINGS();
    ASSERT_TRUE(environment.Init());
    GUILISTINGS().Show();
    ASSERT_TRUE(GUILISTINGS().IsOpen());
    environment.Show();
    ASSERT_TRUE(environment.IsShown());
    GUIMAIN().HideAllScreens(false);
    EXPECT_FALSE(GUILISTINGS().IsOpen());
    EXPECT_TRUE(environment.IsShown());
    GUIMAIN().HideAllScreens(true);
    EXPECT_FALSE(environment.IsShown());
    environment.Destroy();
}

TEST_F(MainGUI, ModalScreensOpenOneAtATimeAndFireTheirCloseEvent)
{
    ASSERT_TRUE(InitMainGUI());
    ASSERT_TRUE(StartIngame());
    int closed = 0;
    GUISTATISTIC().GetLayer()->AddEventHandler(15, [&closed] { ++closed; });
    const int deselects = hudtest::DeselectCount();
    GUISTATISTIC().Show();
    EXPECT_EQ(hudtest::DeselectCount(), deselects + 1);
    EXPECT_TRUE(GUIMAIN().IsPaused());
    GUILEXICON().Open();
    EXPECT_FALSE(GUISTATISTIC().IsOpen());
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(GUILEXICON().IsOpen());
    EXPECT_TRUE(GUIMAIN().IsPaused());
    GUILEXICON().Close();
    EXPECT_EQ(GUIMAIN().GetGameSpeed(), 1);
}

TEST_F(MainGUI, TheGamesOwnLoadSaveScreenAnswersThroughTheMainGUI)
{
    GUIMAIN().SetLoadSaveScreenFactory(nullptr);
    real.insert("loadsavemenu.txt");
    ASSERT_TRUE(GUIMAIN().InitMainGUI());
    LoadSaveScreen* own = GUIMAIN().GetLoadSaveScreen();
    ASSERT_NE(own, nullptr);
    ASSERT_NE(own->GetLayer(), nullptr);
    EXPECT_EQ(own->GetCurrentFolder(),
              platform::Cp1252ToUtf16(shell::ExecutableFolder()) + u"\\save");
    AISYSTEM().SetGameSpeed(2);
    GUIMAIN().OpenSaveScreen();
    EXPECT_TRUE(GUIMAIN().IsLoadSaveScreenVisible());
    EXPECT_TRUE(GUIMAIN().IsPaused());
    own->GetLayer()->FireEvent(15); // the screen's cancel
    EXPECT_FALSE(GUIMAIN().IsLoadSaveScreenVisible());
    EXPECT_EQ(GUIMAIN().GetGameSpeed(), 2);
}

TEST_F(MainGUI, StartGameRunsOnceBehindTheLoadScreen)
{
    ASSERT_TRUE(InitMainGUI());
    GUIMAIN().StartGame();
    EXPECT_TRUE(shell::InGame());
    EXPECT_FALSE(GUILOADBAR().IsBarMode());
    EXPECT_FLOAT_EQ(GUILOADBAR().GetMaximum(), 26.0f);
    EXPECT_TRUE(GUILOADBAR().IsShown());
    EXPECT_TRUE(GUIMAIN().IsGameGUIActive());
    loaded.clear();
    GUIMAIN().StartGame(); // a game runs: nothing
    EXPECT_TRUE(loaded.empty());
}
} // namespace
