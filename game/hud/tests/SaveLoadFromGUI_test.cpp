/*
 * Checks how the main GUI saves and loads games, from opening the screen to reporting the outcome.
 * Most tests open the save or load screen, enter a name through Accept and then compare what was
 * recorded: hostCalls for the calls to the host, TakeBoxes for the message boxes and console.log
 * for the logged lines. saveResult and loadResult decide whether the host reports success. The
 * GUI, the editor and the game data are reached through global accessors, so a test sets the state
 * it relies on before it opens a screen. The last two tests check the file name functions without
 * the fixture.
 */
#include "game/ai/AISystemImpl.h"
#include "game/economy/GameObjectivesImpl.h"
#include "game/economy/LevelDescription.h"
#include "game/editor/LeveleditorImpl.h"
#include "game/gui/LanguageImpl.h"
#include "game/gui/Layer.h"
#include "game/hud/GUIMainImpl.h"
#include "game/hud/tests/HudTestSupport.h"
#include "game/menus/MainMenuImpl.h"
#include "game/menus/MissionbriefingImpl.h"
#include "game/shell/Application.h"
#include "game/shell/ShellHelpers.h"

#include "platform/win32/CodePage.h"
#include "platform/win32/FileTime.h"

#include <gtest/gtest.h>

namespace
{
using hudtest::HudTest;
using Strings = std::vector<std::string>;

// These are the Win32 results IDYES and IDNO, handed to AnswerBoxes as the reply to a question
// box.
constexpr int kYes = 6;
constexpr int kNo = 7;

// The fixture initialises the main GUI but starts no game. A test that needs a running game calls
// StartIngame itself.
class SaveLoad : public HudTest
{
protected:
    void SetUp() override
    {
        HudTest::SetUp();
        ASSERT_TRUE(InitMainGUI());
    }
    // The player enters a name on the open screen and accepts it.
    void Accept(const std::u16string& name)
    {
        // The name must be set before event 14 is fired: the save or load runs within that call,
        // and the tests check its results right after Accept.
        screen->SetFileName(name);
        screen->GetLayer()->FireEvent(14);
    }
    // Builds the entry expected in hostCalls: Saved(u"abc.sav") is "save abc.sav|" followed by the
    // wide path of the save folder. Level files pass "level" as the folder.
    std::u16string Saved(const std::u16string& name, const char* folder = "save") const
    {
        return u"save " + name + u"|" + WideFolder(folder);
    }
    std::u16string Loaded(const std::u16string& name) const
    {
        return u"load " + name + u"|" + WideFolder("save");
    }
    // The closing quote is part of the search, so a longer message that merely begins with the
    // line does not match. The whole log is searched, including lines from earlier steps of the
    // same test.
    bool ConsoleHas(const std::string& line) const
    {
        return LogText("console.log").find("COMMENT: \"" + line + "\"") != std::string::npos;
    }
};

TEST_F(SaveLoad, LoadScreenFromTheMainMenuLeavesTheGameAlone)
{
    // Speed 2 serves as a marker: if it is still 2 after the screen opened, the load screen did
    // not pause. The deselect count is compared with its value at the start, not with zero.
    AISYSTEM().SetGameSpeed(2);
    const int deselects = hudtest::DeselectCount();
    GUIMAIN().OpenLoadScreen();
    EXPECT_EQ(screen->opens, 1);
    EXPECT_TRUE(screen->loadMode);
    EXPECT_FALSE(screen->levelChosen);
    EXPECT_EQ(GUIMAIN().GetGameSpeed(), 2);
    EXPECT_EQ(hudtest::DeselectCount(), deselects);

    // In a game it pauses and deselects; the level editor lists the level folder.
    ASSERT_TRUE(StartIngame());
    LEVELEDITOR().SetActive(true);
    GUIMAIN().OpenLoadScreen();
    EXPECT_TRUE(GUIMAIN().IsPaused());
    EXPECT_EQ(hudtest::DeselectCount(), deselects + 1);
    EXPECT_TRUE(screen->levelChosen);
}

TEST_F(SaveLoad, SaveScreenPresetsTheFilteredLevelTitleInTheEditor)
{
    // The filter drops dots, backslashes, the colon, the slash and the question mark but keeps the
    // space, which leaves "Zoo Nord1". Outside the editor the title is not used and the name
    // starts empty.
    LEVELDESCRIPTION().Title() = u"..\\..\\Zoo: Nord/1?";
    GUIMAIN().OpenSaveScreen();
    EXPECT_TRUE(GUIMAIN().IsPaused());
    EXPECT_FALSE(screen->loadMode);
    EXPECT_EQ(screen->enteredName, u"");

    LEVELEDITOR().SetActive(true);
    GUIMAIN().OpenSaveScreen();
    EXPECT_TRUE(screen->levelChosen);
    EXPECT_EQ(screen->enteredName, u"Zoo Nord1");
    // The level description is global, so the title is emptied again for the tests that follow.
    LEVELDESCRIPTION().Title() = u"";
}

TEST_F(SaveLoad, SavingANewNameWritesItAndLogsSuccess)
{
    ASSERT_TRUE(StartIngame());
    // The save screen pauses the game; finding 2 again after the save shows that the earlier speed
    // is restored.
    AISYSTEM().SetGameSpeed(2);
    GUIMAIN().OpenSaveScreen();
    Accept(u"abc");
    EXPECT_EQ(hostCalls, (std::vector<std::u16string>{Saved(u"abc.sav")}));
    EXPECT_EQ(screen->closes, 1);
    EXPECT_EQ(GUIMAIN().GetGameSpeed(), 2);
    EXPECT_TRUE(TakeBoxes().empty());
    EXPECT_TRUE(ConsoleHas("Speichere Spielstand: abc.sav"));
    EXPECT_TRUE(ConsoleHas("Spielstand gespeichert"));
    EXPECT_FALSE(ConsoleHas("Spielstand wurde nicht gespeichert!"));

    // A name that holds its extension keeps it.
    hostCalls.clear();
    GUIMAIN().OpenSaveScreen();
    Accept(u"abc2.sav");
    EXPECT_EQ(hostCalls, (std::vector<std::u16string>{Saved(u"abc2.sav")}));
}

TEST_F(SaveLoad, OverwritingAsksFirst)
{
    WriteFile("save/old.sav", "kept");
    struct Case
    {
        int answer;
        bool saves;
    };
    for (const Case c : {Case{kNo, false}, Case{kYes, true}})
    {
        hostCalls.clear();
        // One answer is supplied per pass, matching the single question. Whether it is no or yes,
        // the pause ends afterwards; with no, the host is not called.
        AnswerBoxes({c.answer});
        GUIMAIN().OpenSaveScreen();
        Accept(u"old");
        EXPECT_EQ(
            TakeBoxes(),
            (Strings{"Warning: The file old.sav already exists. Do you want to overwrite it?"}));
        EXPECT_EQ(hostCalls.size(), c.saves ? 1u : 0u) << c.answer;
        EXPECT_FALSE(GUIMAIN().IsPaused());
    }
}

TEST_F(SaveLoad, AFailedSaveIsShownAndLogged)
{
    // The host is still called but reports failure. The warning names the file with the extension
    // that was added to "abc".
    saveResult = false;
    GUIMAIN().OpenSaveScreen();
    Accept(u"abc");
    EXPECT_EQ(TakeBoxes(), (Strings{"Warning: The game could not be saved as abc.sav."}));
    EXPECT_TRUE(ConsoleHas("Spielstand wurde nicht gespeichert!"));
    EXPECT_FALSE(ConsoleHas("Spielstand gespeichert"));
}

TEST_F(SaveLoad, ALevelFileIsSavedWithItsObjectivesReset)
{
    LEVELEDITOR().SetActive(true);
    GAMEOBJECTIVES().Reset(true);
    Objective& objective = GAMEOBJECTIVES().GetSettings()[0].objectives[0];
    // Progress is set by hand so that the reset can be seen. In the editor, saving clears it and
    // writes a .krv file to the level folder.
    objective.reached = true;
    objective.currentvalue = 3;
    GUIMAIN().OpenSaveScreen();
    Accept(u"zoo");
    EXPECT_FALSE(GAMEOBJECTIVES().GetSettings()[0].objectives[0].reached);
    EXPECT_EQ(GAMEOBJECTIVES().GetSettings()[0].objectives[0].currentvalue, 0u);
    EXPECT_EQ(hostCalls, (std::vector<std::u16string>{Saved(u"zoo.krv", "level")}));
    // The editor keeps the game paused after the screen closed.
    EXPECT_TRUE(GUIMAIN().IsPaused());

    LEVELEDITOR().SetActive(false);
    GUIMAIN().OpenSaveScreen();
    // Set while the screen is open, so the save itself is what must leave it alone: outside the
    // editor an objective's progress belongs to the saved game.
    GAMEOBJECTIVES().GetSettings()[0].objectives[0].reached = true;
    Accept(u"game");
    EXPECT_TRUE(GAMEOBJECTIVES().GetSettings()[0].objectives[0].reached);
}

TEST_F(SaveLoad, NoNameLeadsOutOfItsFolder)
{
    // The file really exists one level above the save folder. When loading "..\\outside" still
    // says "was not found", the name was refused, not the file missing.
    WriteFile("outside.sav", "x");
    for (const std::u16string name : {u"..\\outside", u"../outside", u"c:\\outside"})
    {
        hostCalls.clear();
        GUIMAIN().OpenSaveScreen();
        Accept(name);
        EXPECT_TRUE(hostCalls.empty());
        EXPECT_EQ(TakeBoxes().size(), 1u);
        GUIMAIN().OpenLoadScreen();
        Accept(name);
        EXPECT_TRUE(hostCalls.empty());
        // TakeBoxes also empties the record, so this counts the box of the load apart from the one
        // of the save.
        const Strings boxes = TakeBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].find("was not found"), std::string::npos);
    }
}

TEST_F(SaveLoad, LoadingAMissingFileSaysSo)
{
    GUIMAIN().OpenLoadScreen();
    Accept(u"gone");
    EXPECT_EQ(TakeBoxes(), (Strings{"Warning: The file gone.sav was not found."}));
    EXPECT_TRUE(hostCalls.empty());
    // The file is looked for before a game is started, so a wrong name leaves the player in the
    // main menu.
    EXPECT_FALSE(shell::InGame());
}

TEST_F(SaveLoad, LoadingFromTheMainMenuStartsTheGameAndTheBriefing)
{
    // The content is arbitrary: loadResult, not the file, decides whether the load succeeds. The
    // file just has to exist.
    WriteFile("save/zoo.sav", "x");
    GUIMAIN().OpenLoadScreen();
    Accept(u"zoo");
    EXPECT_TRUE(shell::InGame());
    EXPECT_EQ(hostCalls, (std::vector<std::u16string>{Loaded(u"zoo.sav")}));
    EXPECT_TRUE(ConsoleHas("Lade Spielstand: zoo.sav"));
    EXPECT_FALSE(ConsoleHas("Spielstand wurde nicht geladen"));
    EXPECT_TRUE(MISSIONBRIEFING().IsOpen());
    EXPECT_TRUE(TakeBoxes().empty());

    // In a running game only the loader runs: the in-game GUI is not built again.
    MISSIONBRIEFING().Hide();
    // Both records are emptied first, since the checks below compare them as a whole.
    loaded.clear();
    hostCalls.clear();
    GUIMAIN().OpenLoadScreen();
    Accept(u"zoo");
    EXPECT_TRUE(loaded.empty());
    EXPECT_EQ(hostCalls, (std::vector<std::u16string>{Loaded(u"zoo.sav")}));
}

TEST_F(SaveLoad, AFailedLoadSkipsTheBriefingAndGoesBackToTheMainMenu)
{
    WriteFile("save/bad.sav", "x");
    loadResult = false;
    GUIMAIN().OpenLoadScreen();
    Accept(u"bad");
    EXPECT_TRUE(ConsoleHas("Spielstand wurde nicht geladen"));
    EXPECT_EQ(TakeBoxes(), (Strings{"Warning: The game bad.sav could not be loaded."}));
    EXPECT_FALSE(MISSIONBRIEFING().IsOpen());
    // Begun in the main menu: the game is left again.
    ASSERT_GE(hostCalls.size(), 2u);
    // The load call comes first, so the exit is the second entry: the game was started for the
    // load and is left when that fails.
    EXPECT_EQ(hostCalls[1], u"exit");
    EXPECT_FALSE(shell::InGame());
    EXPECT_FALSE(GUIMAIN().IsGameGUIActive());

    // Begun in a game: the game stays.
    ASSERT_TRUE(StartIngame());
    hostCalls.clear();
    GUIMAIN().OpenLoadScreen();
    Accept(u"bad");
    EXPECT_EQ(TakeBoxes().size(), 1u);
    // The load is the sole entry, which shows that no exit was requested.
    EXPECT_EQ(hostCalls, (std::vector<std::u16string>{Loaded(u"bad.sav")}));
    EXPECT_TRUE(shell::InGame());
    EXPECT_FALSE(MISSIONBRIEFING().IsOpen());
}

TEST_F(SaveLoad, QuickSaveIsNamedFromTheLocalTime)
{
    GUIMainImpl::Host host;
    // saveResult is read when the host is called, so changing it further down makes the next quick
    // save fail without setting a new host. The entries here lack the "save " prefix that Saved()
    // adds.
    host.saveGame = [this](const std::u16string& name, const std::u16string& folder)
    {
        hostCalls.push_back(name + u"|" + folder);
        return saveResult;
    };
    host.localTime = []
    {
        platform::LocalDateTime t;
        t.year = 2006, t.month = 12, t.day = 31, t.hour = 23, t.minute = 59, t.second = 59;
        return t;
    };
    GUIMAIN().SetHost(host);
    AISYSTEM().SetGameSpeed(2);
    // The result is false although the save went through. Success shows in the recorded call and
    // the absence of a box, not in the return value.
    EXPECT_FALSE(GUIMAIN().QuickSave());
    const std::u16string folder = platform::Cp1252ToUtf16(shell::ExecutableFolder()) + u"\\save\\";
    EXPECT_EQ(hostCalls, (std::vector<std::u16string>{u"31_12_2006_23_59_59.sav|" + folder}));
    EXPECT_EQ(GUIMAIN().GetGameSpeed(), 2); // no pause
    EXPECT_TRUE(TakeBoxes().empty());

    saveResult = false;
    GUIMAIN().QuickSave();
    EXPECT_EQ(TakeBoxes(),
              (Strings{"Warning: The game could not be saved as 31_12_2006_23_59_59.sav."}));
}

TEST(QuickSaveName, DropsLeadingZeros)
{
    platform::LocalDateTime t;
    // The day comes first and no part is padded: 5 March 2006, 09:07:03 becomes
    // "5_3_2006_9_7_3.sav".
    t.year = 2006, t.month = 3, t.day = 5, t.hour = 9, t.minute = 7, t.second = 3;
    EXPECT_EQ(GUIMainImpl::QuickSaveName(t), u"5_3_2006_9_7_3.sav");
}

TEST(SaveNames, PlainNamesOnly)
{
    // Two dots inside a name are accepted. Refused are an empty name, "." and ".." on their own,
    // and names with a slash, a backslash, a colon or a control character such as a tab.
    for (const char16_t* name : {u"a.sav", u"Zoo 1.sav", u"a..b.sav"})
        EXPECT_TRUE(GUIMainImpl::IsPlainFileName(name));
    for (const std::u16string& name :
         {std::u16string(), std::u16string(u"."), std::u16string(u".."),
          std::u16string(u"a\\b.sav"), std::u16string(u"a/b.sav"), std::u16string(u"c:x.sav"),
          std::u16string(u"a\tb.sav")})
        EXPECT_FALSE(GUIMainImpl::IsPlainFileName(name));
}
} // namespace
