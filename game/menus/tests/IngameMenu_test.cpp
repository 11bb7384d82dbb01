/*
 * Runs the in-game menu inside a started game: a test opens the menu, fires a button's click and
 * checks what became of the game. The results are read from the game speed, the message boxes, the
 * console log and hostCalls, which records load and save requests as text. saveResult and
 * loadResult decide whether those requests succeed. The game starts at speed 3, so finding 3 again
 * after a pause shows that it was resumed. The menu, level name and level index are global, so
 * tests that change them must put them back.
 */
#include "game/ai/AISystemImpl.h"
#include "game/data/FileNameIndex.h"
#include "game/gui/GraphicButton.h"
#include "game/gui/Layer.h"
#include "game/gui/Picture.h"
#include "game/gui/Text.h"
#include "game/hud/GUIMainImpl.h"
#include "game/hud/tests/HudTestSupport.h"
#include "game/menus/GUIOptionsImpl.h"
#include "game/menus/IngameOptionsImpl.h"
#include "game/menus/MainMenuImpl.h"
#include "game/menus/MissionbriefingImpl.h"
#include "game/menus/Utf16TextFile.h"
#include "game/shell/Application.h"
#include "game/shell/EventData.h"
#include "game/shell/ShellHelpers.h"
#include "game/world/LoadSaveImpl.h"

#include "platform/win32/CodePage.h"
#include "platform/win32/MessageBox.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
namespace fs = std::filesystem;
using hudtest::HudTest;
using Strings = std::vector<std::string>;

// The Win32 message box results, used as scripted answers.
constexpr int kYes = 6;
constexpr int kNo = 7;
constexpr int kCancel = 2;

// Starts a full game for each test, because the menu's buttons act on the running game and on
// other screens, not just on its own layer.
class IngameMenu : public HudTest
{
protected:
    void SetUp() override
    {
        HudTest::SetUp();
        ASSERT_TRUE(InitMainGUI());
        ASSERT_TRUE(StartIngame());
        ASSERT_TRUE(INGAMEOPTIONS().IsInitialised());
        // A known speed lets the tests tell a true resume, which brings back 3, from a game that
        // is still paused.
        AISYSTEM().SetGameSpeed(3);
    }
    void TearDown() override
    {
        // The level name lives in the global document and would otherwise decide what a restart
        // loads in the next test.
        XMLDOCUMENT().SetLevelName(u"");
        HudTest::TearDown();
    }
    static Layer* Root() { return INGAMEOPTIONS().GetLayer(); }
    static void Press(const char16_t* button)
    {
        // The event goes to the button directly, so neither a mouse position nor the button's
        // visibility plays a part.
        Root()->FindGraphicButton(button)->FireEvent(GUIBase::EventLeftClick);
    }
    // Opens the menu as Escape does.
    static void Open()
    {
        INGAMEOPTIONS().Show();
        ASSERT_TRUE(INGAMEOPTIONS().IsOpen());
        ASSERT_TRUE(GUIMAIN().IsPaused());
    }
    std::u16string LastGameSaved() const
    {
        // With the program in C:\game the record reads "save last.lst|C:\game\save". The folder is
        // a byte string and has to be converted before it can be joined to the UTF-16 record.
        return u"save last.lst|" + platform::Cp1252ToUtf16(shell::ExecutableFolder()) + u"\\save";
    }
    bool ConsoleHas(const std::string& line) const
    {
        // The closing quote makes the match cover the entry to its end. The whole log is searched,
        // so an earlier entry with the same text counts too.
        return LogText("console.log").find("COMMENT: \"" + line + "\"") != std::string::npos;
    }
    // The game's layout without the row that makes the widget.
    void WriteLayoutWithout(const std::u16string& row)
    {
        const std::string bytes =
            guitest::ReadBytes(hudtest::kData + "/init/menu/ingameoptions.txt");
        const std::u16string text =
            DecodeUtf16Text(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        std::u16string kept;
        for (size_t start = 0; start < text.size();)
        {
            const size_t end = text.find(u"\r\n", start);
            const std::u16string line = text.substr(start, end - start);
            // Only a match at position 0 drops the line; the same words further along a row leave
            // it in place.
            if (line.rfind(row, 0) != 0)
                kept += line + u"\r\n";
            // The last line may have no break. Stepping on from npos would wrap to a small index
            // and read the text again without end.
            start = end == std::u16string::npos ? text.size() : end + 2;
        }
        WriteLayout("ingameoptions.txt", kept);
    }
};
} // namespace

TEST_F(IngameMenu, InitBuildsTheMenuHiddenBehindADarkVeilWithItsTexts)
{
    Layer* root = Root();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetName(), u"ingameoptions");
    EXPECT_FALSE(root->IsVisible());
    EXPECT_FALSE(root->IgnoresMouse());
    EXPECT_TRUE(root->UsesColorBackground());
    float r, g, b, a;
    root->GetBackgroundColor(r, g, b, a);
    // Black at an alpha of 0.2, so the game stays visible behind the menu.
    EXPECT_EQ((std::vector<float>{r, g, b, a}), (std::vector<float>{0.0f, 0.0f, 0.0f, 0.2f}));

    const std::pair<const char16_t*, const char16_t*> texts[] = {
        {u"continuebuttontext", u"Continue"},  {u"savegamebuttontext", u"Save game"},
        {u"loadgamebuttontext", u"Load game"}, {u"restartlevelbuttontext", u"Restart level"},
        {u"optionsbuttontext", u"Options"},    {u"mainmenuebuttontext", u"Main menu"},
        {u"exitmenuebuttontext", u"Quit game"}};
    for (const auto& [name, shown] : texts)
    {
        SCOPED_TRACE(platform::Utf16ToUtf8(name));
        Text* text = root->FindText(name);
        EXPECT_EQ(text->GetSourceText(), shown);
        EXPECT_EQ(text->GetTextAlignment(), 15);
        uint8_t cr, cg, cb, ca;
        text->GetTextColor(cr, cg, cb, ca);
        EXPECT_EQ((std::vector<int>{cr, cg, cb, ca}), (std::vector<int>{0, 0, 0, 255}));
    }
    EXPECT_EQ(root->FindText(u"captiontext")->GetSourceText(), u"Game paused");
    EXPECT_EQ(root->FindText(u"captiontext")->GetTextAlignment(), 13);
}

TEST_F(IngameMenu, OpenPausesAndEveryWayOutResumes)
{
    // The counter runs on across tests, so only the difference from here means anything.
    const int deselects = hudtest::DeselectCount();
    for (const char16_t* button : {u"continue", u"exit"})
    {
        SCOPED_TRACE(platform::Utf16ToUtf8(button));
        Open();
        EXPECT_TRUE(Root()->FindGraphicButton(u"restartlevel")->IsVisible());
        Press(button);
        EXPECT_FALSE(INGAMEOPTIONS().IsOpen());
        EXPECT_EQ(GUIMAIN().GetGameSpeed(), 3);
    }
    // Two openings give two deselects: Show cancels the selection once, and closing adds none.
    EXPECT_EQ(hudtest::DeselectCount(), deselects + 2);
    // Leaving by either button neither loads nor saves.
    EXPECT_TRUE(hostCalls.empty());
}

TEST_F(IngameMenu, LoadAndSaveOpenTheLoadSaveScreenInTheirMode)
{
    const std::pair<const char16_t*, bool> buttons[] = {{u"loadgame", true}, {u"savegame", false}};
    for (const auto& [button, load] : buttons)
    {
        SCOPED_TRACE(load);
        Open();
        Press(button);
        EXPECT_FALSE(INGAMEOPTIONS().IsOpen());
        EXPECT_TRUE(GUIMAIN().IsLoadSaveScreenVisible());
        EXPECT_EQ(screen->loadMode, load);
        EXPECT_TRUE(GUIMAIN().IsPaused()) << "the screen pauses in its turn";
        // Cancelling gives the game its speed back, so the next round opens the menu over a
        // running game again.
        GUIMAIN().OnLoadSaveCancelled();
        EXPECT_EQ(GUIMAIN().GetGameSpeed(), 3);
    }
}

TEST_F(IngameMenu, OptionsOpenOverTheRunningGame)
{
    Open();
    Press(u"options");
    EXPECT_TRUE(GUIOPTIONS().IsOpen());
    EXPECT_FALSE(INGAMEOPTIONS().IsOpen());
    // Closing the menu ends its pause, and the options screen does not start one of its own.
    EXPECT_EQ(GUIMAIN().GetGameSpeed(), 3);
    GUIOPTIONS().Hide();
}

TEST_F(IngameMenu, QuitAsksAndWritesTheLastGameWhateverTheAnswer)
{
    struct Case
    {
        int answer;
        bool saved;
        bool quits;
    };
    // Both No and Cancel are tried with a working save, to show that the last game is written even
    // when the player stays. The failing save shows the order: its warning comes after the
    // question.
    const Case cases[] = {
        {kNo, true, false}, {kCancel, true, false}, {kYes, true, true}, {kNo, false, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.answer << (c.saved ? " saved" : " not saved"));
        hostCalls.clear();
        // The Yes round leaves a quit request behind, which the No round after it would wrongly
        // see.
        platform::ClearQuitRequest();
        saveResult = c.saved;
        Open();
        AnswerBoxes({c.answer});
        Press(u"exitgame");
        Strings boxes = {"Warning: Do you really want to quit Tamberlund 2?"};
        if (!c.saved)
            boxes.push_back("Warning: The game could not be saved as last.lst.");
        EXPECT_EQ(TakeBoxes(), boxes);
        // The whole list is compared, so a second save or a load would fail as well.
        EXPECT_EQ(hostCalls, (std::vector<std::u16string>{LastGameSaved()}));
        EXPECT_EQ(platform::IsQuitRequested(), c.quits);
        // The game runs on until the application quits.
        EXPECT_FALSE(INGAMEOPTIONS().IsOpen());
        EXPECT_TRUE(shell::InGame());
        EXPECT_EQ(GUIMAIN().GetGameSpeed(), 3);
    }
    platform::ClearQuitRequest();
}

TEST_F(IngameMenu, MainMenuWritesTheLastGameThenEndsTheGame)
{
    for (bool saved : {true, false})
    {
        SCOPED_TRACE(saved);
        // The first round ends the game, so the second has to start a new one.
        if (!shell::InGame())
        {
            ASSERT_TRUE(StartIngame());
        }
        hostCalls.clear();
        saveResult = saved;
        Open();
        Press(u"mainmenue");
        // Stops the test here if nothing was recorded, because front() on an empty list is
        // undefined.
        ASSERT_FALSE(hostCalls.empty());
        // Only the first record is compared: the save has to come before whatever ending the game
        // may request.
        EXPECT_EQ(hostCalls.front(), LastGameSaved());
        EXPECT_EQ(TakeBoxes(),
                  saved ? Strings{} : Strings{"Warning: The game could not be saved as last.lst."});
        EXPECT_FALSE(shell::InGame()) << "the main menu ends the game";
        EXPECT_FALSE(INGAMEOPTIONS().IsOpen());
    }
}

TEST_F(IngameMenu, RestartReloadsTheLevelFileAndOffersTheBriefing)
{
    guitest::FreshFolder("levels");
    const fs::path levels = fs::path(Folder()) / "levels";
    WriteFile("levels/meadow.krv", "<level/>");
    FileNameIndex kept = LevelFileIndex();
    LevelFileIndex() = FileNameIndex();
    // A folder without the level comes first, so the load request must name the folder that really
    // holds the file and not just the first one listed.
    LevelFileIndex().AddDirectory("elsewhere");
    LevelFileIndex().AddDirectory(ClimbingPath(levels));
    LevelFileIndex().Rebuild();
    // Only the last extension is cut: "meadow.old.krv" becomes "meadow.old" and gets ".krv" again.
    // Cutting at the first dot would give "meadow.krv", a different level.
    XMLDOCUMENT().SetLevelName(u"meadow.old.krv");
    // The level's name without its extension, then ".krv".
    EXPECT_EQ(IngameOptionsImpl::RestartFileName(), u"meadow.old.krv");
    XMLDOCUMENT().SetLevelName(u"meadow.krv");
    EXPECT_EQ(IngameOptionsImpl::RestartFileName(), u"meadow.krv");

    Open();
    Press(u"restartlevel");
    // Put back right after the click, before any check can end the test early and leave the
    // swapped index to later tests.
    LevelFileIndex() = kept;
    const std::u16string folder =
        platform::Cp1252ToUtf16(shell::ExecutableFolder() + "\\" + ClimbingPath(levels));
    // The load is the only request, so a restart does not write last.lst as the quit and main menu
    // buttons do.
    EXPECT_EQ(hostCalls, (std::vector<std::u16string>{u"load meadow.krv|" + folder}));
    EXPECT_TRUE(ConsoleHas("Lade Spielstand: meadow.krv"));
    EXPECT_FALSE(ConsoleHas("Spielstand wurde nicht geladen"));
    EXPECT_FALSE(INGAMEOPTIONS().IsOpen());
    EXPECT_TRUE(MISSIONBRIEFING().IsOpen());
    EXPECT_TRUE(shell::InGame()) << "the level replaces the game through the loader";
    EXPECT_TRUE(TakeBoxes().empty());
}

TEST_F(IngameMenu, ARestartThatDoesNotLoadReportsItAndEntersTheMainMenu)
{
    guitest::FreshFolder("levels");
    WriteFile("levels/gone.krv", "<level/>");
    FileNameIndex kept = LevelFileIndex();
    LevelFileIndex() = FileNameIndex();
    LevelFileIndex().AddDirectory(ClimbingPath(fs::path(Folder()) / "levels"));
    LevelFileIndex().Rebuild();
    XMLDOCUMENT().SetLevelName(u"gone.krv");
    // The file exists and is listed, so the lookup succeeds and the failure comes from the load
    // itself. By then the old game cannot be kept, unlike in the case of a missing file.
    loadResult = false;
    Open();
    Press(u"restartlevel");
    LevelFileIndex() = kept;
    ASSERT_FALSE(hostCalls.empty());
    // rfind from position 0 returns 0 only for a match at the start, so the folder after the bar
    // is left unchecked.
    EXPECT_EQ(hostCalls.front().rfind(u"load gone.krv|", 0), 0u);
    EXPECT_TRUE(ConsoleHas("Lade Spielstand: gone.krv"));
    EXPECT_TRUE(ConsoleHas("Spielstand wurde nicht geladen"));
    EXPECT_EQ(TakeBoxes(), (Strings{"Warning: The game gone.krv could not be loaded."}));
    EXPECT_FALSE(INGAMEOPTIONS().IsOpen());
    EXPECT_FALSE(MISSIONBRIEFING().IsOpen());
    EXPECT_FALSE(shell::InGame()) << "the game that did not load does not run on";
}

// A restart whose level file is missing is reported before anything ends: the game stays as
// it was, with the menu open, and no last game is written.
TEST_F(IngameMenu, ARestartWithoutItsLevelFileKeepsTheGame)
{
    XMLDOCUMENT().SetLevelName(u"nowhere.krv");
    Open();
    // Requests and boxes from before the click are dropped, so the checks below see only what the
    // restart causes.
    hostCalls.clear();
    TakeBoxes();
    Press(u"restartlevel");
    EXPECT_TRUE(hostCalls.empty());
    EXPECT_EQ(TakeBoxes(), (Strings{"Warning: The game nowhere.krv could not be loaded."}));
    EXPECT_TRUE(shell::InGame());
    EXPECT_TRUE(INGAMEOPTIONS().IsOpen());
    EXPECT_FALSE(MISSIONBRIEFING().IsOpen());
}

TEST_F(IngameMenu, EachMissingWidgetFailsInitAndTheMenuStaysShut)
{
    // One row for each required widget: a picture, eight buttons and eight texts. The underscore
    // matters: "exit_" removes the exit button but leaves "exitgame_", so a round lacks exactly
    // one widget.
    const char16_t* rows[] = {u"Picture||ingameoptionsback|",   u"GraphicButton||continue_",
                              u"GraphicButton||exitgame_",      u"GraphicButton||exit_",
                              u"GraphicButton||loadgame_",      u"GraphicButton||mainmenue_",
                              u"GraphicButton||options_",       u"GraphicButton||restartlevel_",
                              u"GraphicButton||savegame_",      u"Text||captiontext|",
                              u"Text||continuebuttontext|",     u"Text||savegamebuttontext|",
                              u"Text||restartlevelbuttontext|", u"Text||optionsbuttontext|",
                              u"Text||loadgamebuttontext|",     u"Text||mainmenuebuttontext|",
                              u"Text||exitmenuebuttontext|"};
    IngameOptionsImpl& menu = INGAMEOPTIONS();
    for (const char16_t* row : rows)
    {
        SCOPED_TRACE(platform::Utf16ToUtf8(row));
        // Drops the layer of SetUp or of the round before, so that Init starts from nothing and
        // its result depends on the shortened layout alone.
        menu.Close();
        EXPECT_EQ(menu.GetLayer(), nullptr);
        WriteLayoutWithout(row);
        EXPECT_FALSE(menu.Init());
        ASSERT_NE(menu.GetLayer(), nullptr) << "the loaded layer stays";
        const int deselects = hudtest::DeselectCount();
        menu.Show();
        EXPECT_EQ(hudtest::DeselectCount(), deselects + 1) << "only the selection is cancelled";
        EXPECT_FALSE(menu.IsOpen());
        EXPECT_FALSE(GUIMAIN().IsPaused());
        // The pause is set by hand because this menu could not start one. If Hide resumed
        // regardless, it would end a pause that belongs to something else.
        GUIMAIN().PauseGame();
        menu.Hide();
        EXPECT_TRUE(GUIMAIN().IsPaused()) << "a menu that was not built resumes nothing";
        // The next round expects a running game after its Show.
        GUIMAIN().ResumeGame();
    }

    menu.Close();
    // Here the whole layout is withheld and not just a row, so no layer is left behind.
    missing = {"ingameoptions.txt"};
    EXPECT_FALSE(menu.Init());
    EXPECT_EQ(menu.GetLayer(), nullptr);
    // Escape finds no menu to open.
    GUIMAIN().EscapePressed(EventData{evtKeyRelease, 27});
    // 27 is the Escape key. Opening the menu would have paused the game, so an unpaused game shows
    // that nothing opened.
    EXPECT_FALSE(GUIMAIN().IsPaused());
}
