// The main menu on the real GUI toolkit: its layout from data/ (or a damaged copy), the main GUI
// with a host that records loads, saves and the end of a game, and the last-game file in a save
// folder of its own below the program's folder.
#include "game/economy/MessageSystemImpl.h"
#include "game/graphics/DirectCameraControllerImpl.h"
#include "game/graphics/GraphicSettings.h"
#include "game/gui/GUIImpl.h"
#include "game/gui/GraphicButton.h"
#include "game/gui/Layer.h"
#include "game/gui/Text.h"
#include "game/hud/GUIMainImpl.h"
#include "game/hud/tests/HudTestSupport.h"
#include "game/menus/GUICreditsImpl.h"
#include "game/menus/GUILevelSelectionImpl.h"
#include "game/menus/LastGame.h"
#include "game/menus/MainMenuImpl.h"
#include "game/menus/MissionbriefingImpl.h"
#include "game/shell/Application.h"
#include "game/shell/DefinitionFiles.h"
#include "game/shell/EventData.h"
#include "game/shell/EventSystemImpl.h"
#include "game/shell/ShellHelpers.h"

#include "platform/win32/CodePage.h"
#include "platform/win32/MessageBox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
// Builds the main menu from a layout text that a test can damage, calls its entry points and
// compares what the recording host, the message boxes and the widgets show. The intact text is
// read once per test, and LayoutWithout makes copies of it that lack one widget. The sets real and
// missing steer which layout files can be found. After InitMainGUI a test goes through Enter, a
// press method or Shift+Tab, and clears hostCalls beforehand so that the list holds just the calls
// of that step.
const char16_t* const kButtons[] = {u"continue", u"load",    u"campainmode", u"freeplaymode",
                                    u"options",  u"credits", u"exitgame"};
// Seven captions, one for each button above, and the version text. Together with the buttons these
// are the 15 names that the test of missing widgets takes out one by one.
const char16_t* const kTexts[] = {
    u"continuelastgame",  u"loadbuttontext",    u"campainmodebuttontext", u"freeplaymodebuttontext",
    u"optionsbuttontext", u"creditsbuttontext", u"exitgamebuttontext",    u"versiontext"};

// Starts at byte 2 to skip the byte order mark and puts each pair together with the low byte
// first: 7C 00 becomes "|". A single byte left at the end is dropped, and a file that cannot be
// opened gives an empty text.
std::u16string ReadUtf16File(const fs::path& path)
{
    // Binary mode keeps the \r\n line ends, which LayoutWithout searches for.
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::u16string text;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
        text += static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) |
                                      static_cast<uint8_t>(bytes[i + 1]) << 8);
    return text;
}

class MainMenuTest : public hudtest::HudTest
{
protected:
    void SetUp() override
    {
        HudTest::SetUp();
        real.insert("mainmenue.txt");
        layout = ReadUtf16File(fs::path(hudtest::kData) / "init/menu/mainmenue.txt");
        // Written back unchanged, so that tests which damage nothing start from the real layout.
        WriteLayout("mainmenue.txt", layout);
        // The index is rebuilt after the file was written, so that it knows the copy.
        MenuFileIndex().Rebuild();
        // The process id keeps test processes that run at the same time out of each other's save
        // folder.
        saveFolder = "menus_test_save_" + std::to_string(::getpid());
        shell::GetDefinitionValues().saveFolders = {saveFolder};
        // Leftovers of a broken run with the same process id would make a last game appear where a
        // test expects none.
        fs::remove_all(SaveFolderPath());
        fs::create_directories(SaveFolderPath());
        // Icons start switched on, so that a test can see whether the menu turned them off.
        GetGraphicSettings().SetFeature(GraphicSettings::ICONS, true);
    }
    void TearDown() override
    {
        fs::remove_all(SaveFolderPath());
        // The screens are closed while the base fixture still stands; its own teardown comes last.
        MAINMENU().Close();
        LEVELSELECTION().Exit();
        HudTest::TearDown();
    }

    fs::path SaveFolderPath() const { return fs::path(shell::ExecutableFolder()) / saveFolder; }
    // The content does not matter, because the menu checks for the file and the load goes to the
    // recording host. The temporary stream closes at the end of the statement, so the file is
    // complete when the function returns.
    void WriteLastGameFile() const { std::ofstream(SaveFolderPath() / "last.lst") << "x"; }
    // The layout without the rows that make the widget.
    std::u16string LayoutWithout(const std::u16string& name) const
    {
        std::u16string kept;
        size_t start = 0;
        while (start < layout.size())
        {
            // The rows must end in \r\n, the last one too, because the next start is reckoned from
            // the line end found here.
            const size_t end = layout.find(u"\r\n", start);
            const std::u16string line = layout.substr(start, end - start);
            const size_t at = line.find(u"||" + name);
            // The name has to be followed by "|" or "_". For "load" the row with "||load|" is
            // dropped while "||loadbuttontext|" stays, since its fifth letter is b; without this
            // check a button would take its caption along.
            const bool drop = at != std::u16string::npos &&
                              (line.compare(at + 2, name.size() + 1, name + u"|") == 0 ||
                               line.compare(at + 2, name.size() + 1, name + u"_") == 0);
            if (!drop)
                kept += line + u"\r\n";
            start = end + 2;
        }
        return kept;
    }
    static void PressShiftTab()
    {
        EventSystemImpl& events = EVENTSYSTEM();
        // Shift goes down before Tab and comes up after it, so that it is held when the Tab press
        // is handled. The events are only queued here, and Update delivers them in this order.
        events.QueueEvent(EventData{evtKeyPress, KEY_SHIFT});
        events.QueueEvent(EventData{evtKeyPress, 9});
        events.QueueEvent(EventData{evtKeyRelease, 9});
        events.QueueEvent(EventData{evtKeyRelease, KEY_SHIFT});
        events.Update(0.04f);
    }
    bool MenuVisible() const
    {
        // There is no layer after Close or when the layout file is missing, and that counts as not
        // visible.
        const Layer* layer = MAINMENU().GetLayer();
        return layer && layer->IsVisible();
    }
    // The line the host records for a call with the last game: the verb, the file name, then the
    // folder after a bar.
    std::u16string LastGameCall(const char16_t* verb) const
    {
        return std::u16string(verb) + u" last.lst|" + LastGameFolderW();
    }

    // The intact layout. Tests damage copies of it, so each pass of a loop starts from the whole
    // text.
    std::u16string layout;
    std::string saveFolder;
};
} // namespace

TEST_F(MainMenuTest, InitBuildsTheHiddenMenuWithItsTexts)
{
    ASSERT_TRUE(InitMainGUI());
    MainMenuImpl& menu = MAINMENU();
    EXPECT_TRUE(menu.IsInitialised());
    // Init only builds the menu; showing it is left to Enter.
    EXPECT_FALSE(MenuVisible());
    EXPECT_FALSE(menu.GetLayer()->IgnoresMouse());
    EXPECT_EQ(menu.GetLayer()->FindText(u"continuelastgame")->GetSourceText(), u"Continue");
    EXPECT_EQ(menu.GetLayer()->FindText(u"exitgamebuttontext")->GetSourceText(), u"Quit");
    EXPECT_EQ(menu.GetLayer()->FindText(u"exitgamebuttontext")->GetTextAlignment(), 15);
    EXPECT_EQ(menu.GetVersionText()->GetSourceText(), u"Version: v1.12");
    EXPECT_EQ(menu.GetVersionText()->GetTextAlignment(), 13);
}

// Each widget the menu looks up, missing from the layout, fails Init and leaves a screen that
// neither shows nor toggles.
TEST_F(MainMenuTest, InitFailsForEachMissingWidget)
{
    std::vector<const char16_t*> names(std::begin(kButtons), std::end(kButtons));
    names.insert(names.end(), std::begin(kTexts), std::end(kTexts));
    for (const char16_t* name : names)
    {
        const std::string label = platform::Utf16ToUtf8(name);
        // Made from the intact text each time, so exactly one widget is missing in a pass.
        WriteLayout("mainmenue.txt", LayoutWithout(name));
        MainMenuImpl& menu = MAINMENU();
        EXPECT_FALSE(menu.Init()) << label;
        EXPECT_FALSE(menu.IsInitialised()) << label;
        ASSERT_NE(menu.GetLayer(), nullptr) << label; // the loaded layer stays
        // Enter, the key combination and ShowWidgets are three ways to show the menu, and each has
        // to respect the failed Init.
        menu.Enter();
        PressShiftTab();
        menu.ShowWidgets();
        EXPECT_FALSE(MenuVisible()) << label;
        // Removes the layer that the failed Init left behind, so that the next pass begins without
        // one.
        menu.Close();
        EXPECT_EQ(menu.GetLayer(), nullptr) << label;
    }
    missing.insert("mainmenue.txt");
    // With no file there is nothing to load, so in contrast to the cases above no layer is left.
    EXPECT_FALSE(MAINMENU().Init());
    EXPECT_EQ(MAINMENU().GetLayer(), nullptr);
}

TEST_F(MainMenuTest, InitFailsWhenAScreenItOpensFailsButTheMenuIsComplete)
{
    // A level selection whose layout is there but does not load.
    WriteLayout("levelselection.txt", u"not a layout");
    real.insert("levelselection.txt");
    MenuFileIndex().Rebuild();
    MainMenuImpl& menu = MAINMENU();
    EXPECT_FALSE(menu.Init());
    // The two results differ on purpose: Init also reports the screens it opens, while
    // IsInitialised speaks for the menu's own widgets. The menu therefore stays usable when
    // another screen is broken.
    EXPECT_TRUE(menu.IsInitialised());
    menu.Enter();
    EXPECT_TRUE(MenuVisible());
    // The credits screen was built all the same and brings the menu back when it closes.
    menu.CreditsPressed();
    EXPECT_FALSE(MenuVisible());
    ASSERT_NE(CREDITS().GetLayer(), nullptr);
    CREDITS().Hide();
    EXPECT_TRUE(MenuVisible());
}

TEST_F(MainMenuTest, EnterEndsTheGameAndRunsTheBackgroundLevelInMenuMode)
{
    ASSERT_TRUE(InitMainGUI());
    ASSERT_TRUE(StartIngame());
    // A speed other than 1, so that the reset by Enter can be seen.
    GUIMAIN().SetGameSpeed(3);
    hostCalls.clear();
    MAINMENU().Enter();
    // The order matters: the running game has to end before the background level is loaded.
    ASSERT_EQ(hostCalls.size(), 2u);
    EXPECT_EQ(hostCalls[0], u"exit");
    // Searching backwards from position 0 tests for a prefix, so the part of the path below the
    // program's folder is left open.
    EXPECT_EQ(hostCalls[1].rfind(u"load mainmenu.krv|" + shell::ExecutableFolderW() + u"\\", 0), 0u)
        << platform::Utf16ToUtf8(hostCalls[1]);
    EXPECT_FALSE(shell::InGame());
    EXPECT_FALSE(GUIMAIN().IsGameGUIActive());
    EXPECT_EQ(GUIMAIN().GetGameSpeed(), 1);
    EXPECT_FALSE(GetGraphicSettings().IsEnabled(GraphicSettings::ICONS));
    EXPECT_FALSE(DIRECTCAMERACONTROLLER().IsEnabled());
    EXPECT_FALSE(MESSAGESYSTEM().GetAnnounce());
    EXPECT_TRUE(MenuVisible());

    // Leaving for a game turns the services on again and keeps the speed.
    GUIMAIN().SetGameSpeed(2);
    // Hide has to restore what Enter switched off, or the next game would run without icons,
    // camera control and announcements.
    MAINMENU().Hide();
    EXPECT_FALSE(MenuVisible());
    EXPECT_TRUE(GetGraphicSettings().IsEnabled(GraphicSettings::ICONS));
    EXPECT_TRUE(DIRECTCAMERACONTROLLER().IsEnabled());
    EXPECT_TRUE(MESSAGESYSTEM().GetAnnounce());
    EXPECT_EQ(GUIMAIN().GetGameSpeed(), 2);
}

// A menu whose Init failed is never entered: Enter and Hide leave the game's services, its
// speed and the running game alone.
TEST_F(MainMenuTest, AfterAFailedInitEnterAndHideSwitchNothing)
{
    // The button goes and its caption stays, which is enough to make Init fail.
    WriteLayout("mainmenue.txt", LayoutWithout(u"credits"));
    ASSERT_FALSE(MAINMENU().Init());
    GUIMAIN().SetGameSpeed(3);
    // Both are switched on so that an Enter which wrongly switches them off is noticed. Before
    // Hide they are switched off for the opposite reason, because Hide would switch them on.
    DIRECTCAMERACONTROLLER().SetEnabled(true);
    MESSAGESYSTEM().SetAnnounce(true);
    hostCalls.clear();
    MAINMENU().Enter();
    EXPECT_TRUE(hostCalls.empty());
    EXPECT_EQ(GUIMAIN().GetGameSpeed(), 3);
    EXPECT_TRUE(GetGraphicSettings().IsEnabled(GraphicSettings::ICONS));
    EXPECT_TRUE(DIRECTCAMERACONTROLLER().IsEnabled());
    EXPECT_TRUE(MESSAGESYSTEM().GetAnnounce());
    DIRECTCAMERACONTROLLER().SetEnabled(false);
    MESSAGESYSTEM().SetAnnounce(false);
    MAINMENU().Hide();
    EXPECT_FALSE(DIRECTCAMERACONTROLLER().IsEnabled());
    EXPECT_FALSE(MESSAGESYSTEM().GetAnnounce());
    EXPECT_FALSE(MenuVisible());
}

// Campaign, free play and options lead to screens of their own: while a screen has no layout
// its button is disabled, so that a click does nothing; with one it is enabled.
TEST_F(MainMenuTest, ButtonsOfScreensWithoutALayoutAreDisabled)
{
    for (const char* file : {"levelselection.txt", "mapselection.txt", "optionssetting.txt"})
        missing.insert(file);
    InitMainGUI();
    MainMenuImpl& menu = MAINMENU();
    // This is the condition for the rest of the test: missing screens must not keep the menu
    // itself from being built.
    ASSERT_TRUE(menu.IsInitialised());
    menu.Enter();
    for (const char16_t* name : {u"campainmode", u"freeplaymode", u"options"})
        EXPECT_TRUE(menu.GetLayer()->FindGraphicButton(name)->IsDisabled())
            << platform::Utf16ToUtf8(name);
    EXPECT_FALSE(menu.GetLayer()->FindGraphicButton(u"load")->IsDisabled());
    EXPECT_FALSE(menu.GetLayer()->FindGraphicButton(u"credits")->IsDisabled());

    missing.erase("levelselection.txt");
    MenuFileIndex().Rebuild();
    // Just this one screen is built later; the menu is not initialised again.
    ASSERT_TRUE(LEVELSELECTION().Init());
    ASSERT_TRUE(LEVELSELECTION().IsInitialised());
    // Enter works out the state of the buttons anew, so the campaign opens up while free play,
    // still without a layout, stays disabled.
    menu.Enter();
    EXPECT_FALSE(menu.GetLayer()->FindGraphicButton(u"campainmode")->IsDisabled());
    EXPECT_TRUE(menu.GetLayer()->FindGraphicButton(u"freeplaymode")->IsDisabled());
}

TEST_F(MainMenuTest, ContinueIsEnabledExactlyWhileTheLastGameFileExists)
{
    ASSERT_TRUE(InitMainGUI());
    MainMenuImpl& menu = MAINMENU();
    menu.Enter();
    EXPECT_TRUE(menu.GetContinueButton()->IsDisabled());
    WriteLastGameFile();
    // Entered again while it is already showing: the file is looked for on each Enter and not
    // remembered from Init.
    menu.Enter();
    EXPECT_FALSE(menu.GetContinueButton()->IsDisabled());
    fs::remove(SaveFolderPath() / "last.lst");
    menu.Enter();
    EXPECT_TRUE(menu.GetContinueButton()->IsDisabled());
}

TEST_F(MainMenuTest, ShiftTabHidesAndShowsTheMenuOutsideAGameOnly)
{
    ASSERT_TRUE(InitMainGUI());
    MAINMENU().Enter();
    ASSERT_TRUE(MenuVisible());
    PressKey(9); // Tab alone does nothing
    EXPECT_TRUE(MenuVisible());
    PressShiftTab();
    EXPECT_FALSE(MenuVisible());
    PressShiftTab();
    EXPECT_TRUE(MenuVisible());

    // The game starts with the menu still on screen, so an unchanged menu shows that the keys were
    // ignored and not that they had nothing to hide.
    ASSERT_TRUE(StartIngame());
    PressShiftTab();
    EXPECT_TRUE(MenuVisible());

    MAINMENU().Close();
    EXPECT_EQ(MAINMENU().GetLayer(), nullptr);
    // The handlers must go with the layer, or a later Shift+Tab would reach a menu without
    // widgets.
    EXPECT_EQ(MAINMENU().GetHandlerCount(), 0u);
}

TEST_F(MainMenuTest, ContinueLoadsTheLastGameThenHidesTheMenuAndOffersTheBriefing)
{
    ASSERT_TRUE(InitMainGUI());
    MainMenuImpl& menu = MAINMENU();
    menu.Enter();
    hostCalls.clear();
    menu.ContinuePressed(); // no last game: nothing happens
    EXPECT_TRUE(hostCalls.empty());
    EXPECT_FALSE(shell::InGame());

    WriteLastGameFile();
    menu.ContinuePressed();
    // Exactly one call: on success the menu neither ends a game nor loads its background level.
    ASSERT_EQ(hostCalls.size(), 1u);
    EXPECT_EQ(hostCalls[0], LastGameCall(u"load"));
    EXPECT_TRUE(shell::InGame()); // the game was started before the load
    EXPECT_FALSE(MenuVisible());
    EXPECT_TRUE(MISSIONBRIEFING().IsOpen());
}

TEST_F(MainMenuTest, AContinueThatDoesNotLoadReturnsToTheMenu)
{
    ASSERT_TRUE(InitMainGUI());
    MainMenuImpl& menu = MAINMENU();
    menu.Enter();
    WriteLastGameFile();
    // The host now reports failure for loads, after the menu was entered with its background
    // level.
    loadResult = false;
    // Taking the boxes empties the list, so that the comparison below sees just the warning of
    // this attempt.
    TakeBoxes();
    hostCalls.clear();
    menu.ContinuePressed();
    EXPECT_EQ(TakeBoxes(),
              std::vector<std::string>{"Warning: The game last.lst could not be loaded."});
    // The failed load, the end of the game begun for it, and at least one more call as the menu is
    // entered again. The first two are compared because their order matters.
    ASSERT_GE(hostCalls.size(), 3u);
    EXPECT_EQ(hostCalls[0], LastGameCall(u"load"));
    EXPECT_EQ(hostCalls[1], u"exit");
    // The game had been started before the load was tried, so it has to be ended again.
    EXPECT_FALSE(shell::InGame());
    EXPECT_TRUE(MenuVisible());
    EXPECT_FALSE(MISSIONBRIEFING().IsOpen());
    EXPECT_NE(LogText("console.log").find("Spielstand wurde nicht geladen"), std::string::npos);
}

TEST_F(MainMenuTest, ExitAsksTheQuitQuestion)
{
    ASSERT_TRUE(InitMainGUI());
    TakeBoxes();
    // 7 and 6 are the Win32 message box results for No and Yes.
    AnswerBoxes({7});
    MAINMENU().ExitPressed();
    EXPECT_FALSE(platform::IsQuitRequested());
    AnswerBoxes({6});
    MAINMENU().ExitPressed();
    EXPECT_TRUE(platform::IsQuitRequested());
    // The question came up both times, so the first No was not remembered as an answer.
    EXPECT_EQ(TakeBoxes(),
              (std::vector<std::string>{"Warning: Do you really want to quit Tamberlund 2?",
                                        "Warning: Do you really want to quit Tamberlund 2?"}));
}
