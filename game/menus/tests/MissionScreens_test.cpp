// The mission briefing and the mission end on their real layouts, in a game started from the
// main GUI of the HUD's tests, with the sample zoo's mission texts.
#include "game/ai/AISystemImpl.h"
#include "game/audio/CAudioSystemImpl.h"
#include "game/economy/EcoSimImpl.h"
#include "game/economy/GameObjectivesImpl.h"
#include "game/economy/LevelDescription.h"
#include "game/economy/StatisticImpl.h"
#include "game/editor/LeveleditorImpl.h"
#include "game/gui/GraphicButton.h"
#include "game/gui/Layer.h"
#include "game/gui/Picture.h"
#include "game/gui/ScrollBar.h"
#include "game/gui/Text.h"
#include "game/hud/GUIMainImpl.h"
#include "game/menus/MainMenuImpl.h"
#include "game/menus/MissionbriefingImpl.h"
#include "game/menus/MissionendImpl.h"
#include "game/menus/tests/CampaignTestSupport.h"
#include "game/menus/tests/SpeechRecording.h"
#include "game/shell/Application.h"

#include <gtest/gtest.h>

namespace
{
namespace fs = std::filesystem;
using menutest::CampaignTest;
using menutest::LevelSpec;
using Strings = std::vector<std::string>;

// Turns the game's UTF-16 texts into narrow strings for searches, prefix checks and traces.
std::string Utf8(const std::u16string& text)
{
    return platform::Utf16ToUtf8(text);
}

// Runs the briefing and the mission end against a started game with level "zoo" loaded. A fatal
// failure in SetUp skips the test body, so the tests can use both screens without checking again
// that they are initialised.
class MissionScreens : public CampaignTest
{
protected:
    void SetUp() override
    {
        CampaignTest::SetUp();
        ASSERT_TRUE(LEVELDESCRIPTION().Load("zoo", 2));
        ASSERT_TRUE(InitMainGUI());
        ASSERT_TRUE(StartIngame());
        ASSERT_TRUE(MISSIONBRIEFING().IsInitialised());
        ASSERT_TRUE(MISSIONEND().IsInitialised());
        // Both screens pause the game while open. Tests compare the speed with this 3 after
        // closing one, which shows that the old speed came back and not some default.
        AISYSTEM().SetGameSpeed(3);
    }
    void TearDown() override
    {
        // The level texts, accounts, statistic and tick count sit in objects shared by the whole
        // test program, so values set here would otherwise reach the next test.
        LEVELDESCRIPTION().Clear();
        ECOSIM().Reset();
        STATISTIC().Reset();
        AISYSTEM().SetTickCount(0);
        CampaignTest::TearDown();
    }
    static Layer* End() { return MISSIONEND().GetLayer(); }
    // Looks for a text of that name first and for a graphic button second. The name must belong to
    // one of the two kinds, because the button is used without a null check.
    static bool Shown(const char16_t* widget)
    {
        if (GUIBase* text = End()->FindText(widget))
            return text->IsVisible();
        return End()->FindGraphicButton(widget)->IsVisible();
    }
};
} // namespace

TEST_F(MissionScreens, TheBriefingOpensForAFirstStageWithAMessageOnly)
{
    // The first row meets all conditions and opens the briefing; the rows after it break one each.
    // "No message" has two stages, so the count cannot be what keeps it shut.
    const struct
    {
        const char* what;
        size_t stages;
        bool message;
        bool tutorial;
        bool editor;
        bool opens;
    } cases[] = {
        {"a message stage", 1, true, false, false, true},
        {"no stages", 0, true, false, false, false},
        {"no message", 2, false, false, false, false},
        {"a tutorial", 1, true, true, false, false},
        {"in the editor", 1, true, false, true, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Replaces the stages that came with the level by default ones. With a count of 0 the loop
        // below has nothing to mark, so the message flag of that row has no effect.
        GAMEOBJECTIVES().GetSettings().assign(c.stages, ObjectiveSetting());
        for (ObjectiveSetting& stage : GAMEOBJECTIVES().GetSettings())
        {
            stage.message = c.message;
            stage.tutorial = c.tutorial;
        }
        LEVELEDITOR().SetActive(c.editor);
        MISSIONBRIEFING().Show();
        EXPECT_EQ(MISSIONBRIEFING().IsOpen(), c.opens);
        EXPECT_EQ(GUIMAIN().IsPaused(), c.opens);
        // The editor flag goes off before the next row. Hide also runs for rows that never opened,
        // and the speed must be 3 there too, so hiding a closed briefing may not disturb it.
        LEVELEDITOR().SetActive(false);
        MISSIONBRIEFING().Hide();
        EXPECT_EQ(AISYSTEM().GetGameSpeed(), 3);
    }
}

TEST_F(MissionScreens, TheBriefingShowsTheDescriptionAndTheFirstMessageUntilPlay)
{
    MISSIONBRIEFING().Show();
    ASSERT_TRUE(MISSIONBRIEFING().IsOpen());
    const LevelDescriptionImpl& zoo = LEVELDESCRIPTION();
    // The level description comes first, then an empty line, then the message of stage 0.
    EXPECT_EQ(MISSIONBRIEFING().GetDescription()->GetSourceText(),
              zoo.GetDescription() + u"\n\n" + zoo.GetSettingMessage(0));
    EXPECT_NE(Utf8(zoo.GetSettingMessage(0)).find("Welcome 20 visitors"), std::string::npos);
    int32_t low, high;
    MISSIONBRIEFING().GetScroll()->GetThumbRange(low, high);
    // The last thumb position puts the last line at the top, so it is the line count minus one and
    // never below 0.
    EXPECT_EQ(high, std::max(MISSIONBRIEFING().GetDescription()->GetLineCount() - 1, 0));
    EXPECT_EQ(MISSIONBRIEFING().GetScroll()->GetThumbPos(), 0);
    EXPECT_TRUE(GUIMAIN().IsPaused());
    // Escape does not close it; "play" does, and the game runs at its speed again.
    PressKey(27);
    EXPECT_TRUE(MISSIONBRIEFING().IsOpen());
    MISSIONBRIEFING().GetLayer()->FindGraphicButton(u"play")->FireEvent(GUIBase::EventLeftClick);
    EXPECT_FALSE(MISSIONBRIEFING().IsOpen());
    EXPECT_EQ(AISYSTEM().GetGameSpeed(), 3);
}

// The level's spoken description plays as the one exclusive voice while the briefing is open,
// and "play" stops it.
TEST_F(MissionScreens, PlayStopsTheSpokenDescription)
{
    menutest::SpeechRecording audio;
    audio.AddWave("speech/zoo_description.wav", 10000); // still speaking at "play"
    ASSERT_TRUE(audio.Start());
    // The level names the sound with a backslash and no extension, while the recording holds it
    // with a slash and ".wav". The voice starts only if the lookup bridges both differences.
    LEVELDESCRIPTION().DescriptionSound() = "speech\\zoo_description";
    MISSIONBRIEFING().Show();
    ASSERT_TRUE(MISSIONBRIEFING().IsOpen());
    // The number is kept from before "play", so the last check asks about this same voice.
    const int32_t voice = AUDIOSYSTEM().GetExclusiveSound();
    ASSERT_NE(AUDIOSYSTEM().GetSound(voice), nullptr);
    EXPECT_TRUE(AUDIOSYSTEM().IsSoundPlaying(voice));
    // 500 is far short of the wave's 10000, so silence after "play" means that the voice was
    // stopped and did not simply run out.
    audio.Advance(500);
    EXPECT_TRUE(AUDIOSYSTEM().IsSoundPlaying(voice));
    MISSIONBRIEFING().GetLayer()->FindGraphicButton(u"play")->FireEvent(GUIBase::EventLeftClick);
    EXPECT_FALSE(MISSIONBRIEFING().IsOpen());
    EXPECT_FALSE(AUDIOSYSTEM().IsSoundPlaying(voice));
}

// The objectives' timer runs on while the briefing holds the game: a stage met at once is
// judged only after "play", so the mission end never opens over the briefing.
TEST_F(MissionScreens, NothingIsJudgedWhileTheBriefingIsOpen)
{
    GAMEOBJECTIVES().GetSettings().assign(1, ObjectiveSetting());
    ObjectiveSetting& stage = GAMEOBJECTIVES().GetSettings()[0];
    stage.message = true;
    // The account holds 50000 and the goal is 40000, so the stage is met from the first moment.
    // Only the open briefing can hold back the verdict.
    Objective cash;
    cash.objectiv = u"Cash";
    cash.value = 40000;
    stage.objectives.push_back(cash);
    ECOSIM().SetMoneyAccount(50000);
    MISSIONBRIEFING().Show();
    ASSERT_TRUE(MISSIONBRIEFING().IsOpen());
    // Called directly in place of the timer. The same call after "play" finishes the level, with
    // nothing changed in between but the closed briefing.
    GAMEOBJECTIVES().Evaluate();
    EXPECT_FALSE(GAMEOBJECTIVES().IsLevelFinished());
    EXPECT_FALSE(MISSIONEND().IsOpen());
    MISSIONBRIEFING().GetLayer()->FindGraphicButton(u"play")->FireEvent(GUIBase::EventLeftClick);
    GAMEOBJECTIVES().Evaluate();
    EXPECT_TRUE(GAMEOBJECTIVES().IsLevelFinished());
    EXPECT_TRUE(MISSIONEND().IsOpen());
    EXPECT_TRUE(MISSIONEND().IsWon());
    MISSIONEND().Close();
    // The resets in TearDown do not name the objectives, so the test clears its finished level
    // itself.
    GAMEOBJECTIVES().Reset(true);
}

TEST(MissionEndPlayTime, EveryPartIsTruncated)
{
    // A tick lasts 0.04 seconds: 90000 ticks are 3600 seconds, or one hour, and 1500 are one
    // minute. 93125 ticks are 3725 seconds, on paper 1 h 2 min 5 s, yet 4 seconds are expected:
    // the float value falls just short of 5 and is cut, not rounded.
    const struct
    {
        int64_t ticks;
        uint32_t hours, minutes, seconds;
    } cases[] = {{90000, 1, 0, 0}, {1500, 0, 1, 0}, {93125, 1, 2, 4}, {0, 0, 0, 0}};
    for (const auto& c : cases)
    {
        // Starting at 9 exposes a part that is left unwritten, above all in the row where all the
        // results are 0.
        uint32_t h = 9, m = 9, s = 9;
        MissionendImpl::PlayTimeParts(c.ticks, 0.04f, h, m, s);
        EXPECT_EQ(h, c.hours) << c.ticks;
        EXPECT_EQ(m, c.minutes) << c.ticks;
        EXPECT_EQ(s, c.seconds) << c.ticks;
    }
}

TEST_F(MissionScreens, WonAndLostShowTheirTextsAndTheSummary)
{
    // Revenues 5000 and expenses 7000 over a closed month and the running one.
    STATISTIC().Reset();
    ECOSIM().Reset();
    // The first month brings in 1000 + 500 and costs 3000. The running month adds 3500 of income
    // and 2000 + 2000 of costs, which makes 5000 and 7000.
    ECOSIM().SetEntryMoneyAccount(1000);
    ECOSIM().SetAnimalSellAccount(500);
    ECOSIM().SetBuildCostsAccount(3000);
    // Closes the first month into the statistic. The sums below come out only if its accounts are
    // not counted a second time with the running month.
    STATISTIC().MonthlyUpdate(0);
    ECOSIM().SetConversionAccount(3500);
    ECOSIM().SetAnimalCostsAccount(2000);
    ECOSIM().SetMaintenanceCostsAccount(2000);
    AISYSTEM().SetTickCount(93125);

    MISSIONEND().Show(true);
    ASSERT_TRUE(MISSIONEND().IsOpen());
    EXPECT_TRUE(GUIMAIN().IsPaused());
    EXPECT_EQ(End()->FindText(u"missionwon")->GetSourceText(), u"Mission accomplished!");
    EXPECT_TRUE(Shown(u"missionwon"));
    EXPECT_FALSE(Shown(u"missionlost"));
    EXPECT_EQ(MISSIONEND().GetDescription()->GetSourceText(), LEVELDESCRIPTION().GetLevelWon());
    EXPECT_EQ(MISSIONEND().GetNextLevelText()->GetSourceText(), u"Next level");
    EXPECT_TRUE(Shown(u"nextlevel")) << "outside the campaign";
    // Cell 0 is the play time of the 93125 ticks set above; the space at the end belongs to the
    // text.
    EXPECT_EQ(MISSIONEND().GetValueCell(0)->GetSourceText(), u"1 h 2 min 4 s ");
    EXPECT_EQ(MISSIONEND().GetValueCell(12)->GetSourceText(), u"5000");
    EXPECT_EQ(MISSIONEND().GetValueCell(14)->GetSourceText(), u"7000");
    // The balance is revenues minus expenses: 5000 - 7000.
    EXPECT_EQ(MISSIONEND().GetValueCell(16)->GetSourceText(), u"-2000");
    // The summary starts closed; Escape leaves the screen alone.
    EXPECT_FALSE(MISSIONEND().GetValueCell(0)->IsVisible());
    PressKey(27);
    EXPECT_TRUE(MISSIONEND().IsOpen());
    End()->FindGraphicButton(u"continue")->FireEvent(GUIBase::EventLeftClick);
    EXPECT_FALSE(MISSIONEND().IsOpen());
    EXPECT_EQ(AISYSTEM().GetGameSpeed(), 3);

    // The same layer serves both ends. Showing it again has to swap the headline, the description
    // and the caption of the next-level button, with nothing left from the won screen.
    MISSIONEND().Show(false);
    EXPECT_EQ(End()->FindText(u"missionlost")->GetSourceText(), u"Mission failed");
    EXPECT_TRUE(Shown(u"missionlost"));
    EXPECT_FALSE(Shown(u"missionwon"));
    EXPECT_EQ(MISSIONEND().GetDescription()->GetSourceText(), LEVELDESCRIPTION().GetLevelLost());
    EXPECT_EQ(MISSIONEND().GetNextLevelText()->GetSourceText(), u"Restart level");
}

TEST_F(MissionScreens, TheSummaryOpensAndClosesAgain)
{
    MISSIONEND().Show(true);
    // Takes one snapshot of the summary in a fixed order: background, open button, close button, a
    // value cell and that cell's caption. The whole state can then be compared at once.
    auto look = []
    {
        return std::vector<bool>{End()->FindPicture(u"satisticback")->IsVisible(),
                                 Shown(u"statistic open"), Shown(u"statistic_close"),
                                 MISSIONEND().GetValueCell(2)->IsVisible(),
                                 End()->FindText(u"valuedescription_0_2")->IsVisible()};
    };
    const std::vector<bool> first = look();
    EXPECT_EQ(first, (std::vector<bool>{false, true, false, false, false}));
    // Kept instead of spelled out, because what counts is that the caption changes on opening and
    // returns on closing.
    const std::u16string caption = End()->FindText(u"statistictext")->GetSourceText();
    End()->FindGraphicButton(u"statistic open")->FireEvent(GUIBase::EventLeftClick);
    EXPECT_EQ(look(), (std::vector<bool>{true, false, true, true, true}));
    EXPECT_EQ(End()->FindText(u"valuedescription_0_2")->GetSourceText(), u"Animals");
    EXPECT_NE(End()->FindText(u"statistictext")->GetSourceText(), caption);
    End()->FindGraphicButton(u"statistic_close")->FireEvent(GUIBase::EventLeftClick);
    EXPECT_EQ(look(), first);
    EXPECT_EQ(End()->FindText(u"statistictext")->GetSourceText(), caption);
}

// After the last campaign level the next-level button hides; before it, the next level loads
// and its briefing opens.
TEST_F(MissionScreens, NextLevelLoadsTheFollowingCampaignLevel)
{
    // The order in Level.ini is the order of the campaign. Only "second" gets a level file, as it
    // is the one that is loaded here.
    WriteInit("Level.ini", "first.krv\nsecond.krv\n");
    WriteLevel("second", LevelSpec());
    LEVELSELECTION().ReadLevelList();
    // The current level's name decides what follows it: second.krv is the last entry, so nothing
    // comes next.
    XMLDOCUMENT().SetLevelName(u"second.krv");
    MISSIONEND().Show(true);
    EXPECT_FALSE(Shown(u"nextlevel"));
    EXPECT_FALSE(Shown(u"nextleveltext"));
    MISSIONEND().Hide();

    XMLDOCUMENT().SetLevelName(u"first.krv");
    MISSIONEND().Show(true);
    EXPECT_TRUE(Shown(u"nextlevel"));
    hostCalls.clear();
    End()->FindGraphicButton(u"nextlevel")->FireEvent(GUIBase::EventLeftClick);
    ASSERT_EQ(hostCalls.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this is a prefix check;
    // what follows the bar is left open.
    EXPECT_EQ(Utf8(hostCalls[0]).rfind("load second.krv|", 0), 0u);
    EXPECT_FALSE(MISSIONEND().IsOpen());
    EXPECT_TRUE(MISSIONBRIEFING().IsOpen());
}

// A restart tests the file before the running game ends: a missing file is reported and the
// game stays; a file that does not load takes the player to the main menu.
TEST_F(MissionScreens, RestartTestsTheFileFirst)
{
    XMLDOCUMENT().SetLevelName(u"lost.krv");
    MISSIONEND().Show(false);
    // Empties the list of message boxes, so the next check sees only what the button press
    // reports.
    TakeBoxes();
    hostCalls.clear();
    MISSIONEND().NextLevelPressed();
    EXPECT_EQ(TakeBoxes(), Strings{"Warning: The game lost.krv could not be loaded."});
    EXPECT_TRUE(hostCalls.empty());
    EXPECT_TRUE(shell::InGame());
    EXPECT_TRUE(MISSIONEND().IsOpen()) << "the game stays where it was";
    // The attempt is logged even though the file is missing.
    EXPECT_NE(LogText("console.log").find("Lade Spielstand: lost.krv"), std::string::npos);

    WriteLevel("lost", LevelSpec());
    MISSIONEND().NextLevelPressed();
    ASSERT_EQ(hostCalls.size(), 1u);
    EXPECT_EQ(Utf8(hostCalls[0]).rfind("load lost.krv|", 0), 0u);
    EXPECT_TRUE(MISSIONBRIEFING().IsOpen());
    MISSIONBRIEFING().Hide();

    MISSIONEND().Show(false);
    // The file exists now and passes the first test, but the host's load reports failure. By then
    // the running game has ended, so the main menu is the place left to go.
    loadResult = false;
    MISSIONEND().NextLevelPressed();
    EXPECT_EQ(TakeBoxes(), Strings{"Warning: The game lost.krv could not be loaded."});
    EXPECT_NE(LogText("console.log").find("Spielstand wurde nicht geladen"), std::string::npos);
    EXPECT_FALSE(shell::InGame());
    EXPECT_FALSE(MISSIONBRIEFING().IsOpen());
    EXPECT_TRUE(MAINMENU().GetLayer()->IsVisible());
}

// The mission end needs all 17 columns of each of its three tables.
TEST_F(MissionScreens, ASummaryTableShortOfColumnsFailsInit)
{
    for (const char16_t* table : {u"tooltip", u"valuedescription", u"value"})
    {
        SCOPED_TRACE(Utf8(table));
        const std::string bytes = guitest::ReadBytes(hudtest::kData + "/init/menu/missionend.txt");
        std::u16string text;
        // Decodes UTF-16 by hand: it starts after the two-byte mark and joins each pair low byte
        // first, so 41 00 becomes 0x0041. The casts to uint8_t keep bytes from 0x80 up from being
        // sign-extended.
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            text += static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) |
                                          static_cast<uint8_t>(bytes[i + 1]) << 8);
        // The closing bar matters: without it "value" would also match the row of
        // "valuedescription".
        const std::u16string row = u"_Vector||" + std::u16string(table) + u"|";
        const size_t at = text.find(row);
        ASSERT_NE(at, std::u16string::npos);
        const size_t count = text.find(u"|1|17|", at);
        ASSERT_NE(count, std::u16string::npos);
        // Both strings are six characters long, so only the column count changes, from 17 to 16.
        text.replace(count, 6, u"|1|16|");
        WriteLayout("missionend.txt", text);
        EXPECT_FALSE(MISSIONEND().Init());
        EXPECT_FALSE(MISSIONEND().IsInitialised());
        // After a failed Init, Show has to leave the screen closed and do without its widgets.
        MISSIONEND().Show(true); // nothing to show
        EXPECT_FALSE(MISSIONEND().IsOpen());
        // Puts the complete layout back, so the next round fails because of its own table alone
        // and the Init after the loop succeeds.
        fs::copy_file(hudtest::kData + "/init/menu/missionend.txt", menu / "missionend.txt",
                      fs::copy_options::overwrite_existing);
    }
    EXPECT_TRUE(MISSIONEND().Init());
}
