// The campaign's files ("Level.ini", "LevelAccess.ini", "free.ini"), the head preview of level
// files and its texts, on the level selection of the real layout.
#include "game/data/LogFiles.h"
#include "game/gui/Layer.h"
#include "game/gui/Picture.h"
#include "game/gui/Text.h"
#include "game/menus/LevelHead.h"
#include "game/menus/tests/CampaignTestSupport.h"

#include <gtest/gtest.h>

namespace
{
namespace fs = std::filesystem;
using menutest::CampaignTest;
using menutest::LevelSpec;
using Strings = std::vector<std::string>;

std::u16string W(const std::string& text)
{
    return platform::Cp1252ToUtf16(text);
}

std::vector<std::u16string> Names(std::initializer_list<const char*> names)
{
    std::vector<std::u16string> wide;
    for (const char* name : names)
        wide.push_back(W(name));
    return wide;
}

class LevelSelectionPreview : public CampaignTest
{
protected:
    std::u16string TextOf(const char16_t* name) const
    {
        return LEVELSELECTION().GetLayer()->FindText(name)->GetSourceText();
    }
    // The visible weather icon of a row ("" when none shows).
    std::string IconOf(int row) const
    {
        std::string shown;
        for (const char16_t* icon : WeatherIconNames)
        {
            const std::u16string cell = std::u16string(icon) + (row ? u"_1_0" : u"_0_0");
            if (LEVELSELECTION().GetLayer()->FindPicture(cell)->IsVisible())
                shown += (shown.empty() ? "" : "+") + platform::Utf16ToUtf8(icon);
        }
        return shown;
    }
    void Preview(const std::string& level)
    {
        LEVELSELECTION().SetCurrentLevel(W(level));
        LEVELSELECTION().ShowLevelHead();
        // The shared document is free again, whatever the file held.
        EXPECT_TRUE(XMLDOCUMENT().GetDocument().GetRoot().IsEmpty()) << level;
    }
};
} // namespace

TEST_F(CampaignTest, LevelListLinesBecomeLowerCaseNamesWithoutExtension)
{
    const struct
    {
        std::string text;
        Strings names;
    } cases[] = {
        {"Forest.krv\nforest\nFOREST.KRV\n", {"forest", "forest", "forest"}},
        {"Jungle.Part2.krv\r\n\r\nSavanna\n\n", {"jungle.part2", "savanna"}},
        {"   \nlast", {"   ", "last"}},
        {"", {}},
    };
    for (const auto& c : cases)
    {
        WriteInit("Level.ini", c.text);
        EXPECT_EQ(ReadLevelListFile(CampaignListPath("Level.ini")), c.names) << c.text;
    }
    EXPECT_TRUE(ReadLevelListFile(CampaignListPath("missing.ini")).empty());

    // The screen keeps names, titles (the name without a text table) and abstracts in step.
    WriteInit("Level.ini", "Jungle.Part2.krv\nSavanna\n");
    GUILevelSelectionImpl& selection = LEVELSELECTION();
    selection.ReadLevelList();
    EXPECT_EQ(selection.GetCampaign().names, Names({"jungle.part2", "savanna"}));
    EXPECT_EQ(selection.GetCampaign().titles, Names({"jungle.part2", "savanna"}));
    EXPECT_EQ(selection.GetCampaign().abstracts, Names({"", ""}));
}

TEST_F(CampaignTest, AccessValuesReadAsSolvedOnlyForOne)
{
    WriteInit("LevelAccess.ini", "forest.krv=1\nJUNGLE.Part2.KRV=0\nsavanna.krv=true\n"
                                 "desert.krv=2\ncoast.krv= 1\nhills.krv\n");
    GUILevelSelectionImpl& selection = LEVELSELECTION();
    selection.ReadLevelAccess();
    const GUILevelSelectionImpl::LevelAccessTable expected = {
        {u"forest", true},  {u"jungle.part2", false}, {u"savanna", false}, {u"desert", false},
        {u"coast", true},   {u"hills", false}};
    EXPECT_EQ(selection.GetAccess(), expected);

    // The player's copy in the settings folder is read over the delivered one.
    std::ofstream(SettingsFolder() / "LevelAccess.ini") << "forest.krv=0\n";
    selection.ReadLevelAccess();
    EXPECT_EQ(selection.GetAccess(), (GUILevelSelectionImpl::LevelAccessTable{{u"forest", false}}));

    // Neither readable: every level is locked.
    fs::remove(SettingsFolder() / "LevelAccess.ini");
    fs::remove(fs::path(Folder()) / "campaign" / "LevelAccess.ini");
    Rebuild();
    selection.ReadLevelAccess();
    EXPECT_TRUE(selection.GetAccess().empty());
}

// Winning a level solves it and unlocks the next two; the mission end asks for the next level
// and whether the running one is the last.
TEST_F(CampaignTest, WinningUnlocksTheNextTwoLevelsAndNamesTheNextOne)
{
    WriteInit("Level.ini", "a.krv\nb.krv\nc.krv\nd.krv\nb.krv\n");
    const struct
    {
        const char* running;
        const char* access; // the delivered access file
        GUILevelSelectionImpl::LevelAccessTable after;
        const char* next;
        bool last;
    } cases[] = {
        {"a.krv", "a.krv=0\n", {{u"a", true}, {u"b", false}, {u"c", false}}, "b.krv", false},
        // A next level already solved stays solved.
        {"A.KRV", "a.krv=0\nb.krv=1\n", {{u"a", true}, {u"b", true}, {u"c", false}}, "b.krv", false},
        // The first occurrence of a name counts.
        {"b.krv", "", {{u"b", true}, {u"c", false}, {u"d", false}}, "c.krv", true},
        {"c.krv", "", {{u"c", true}, {u"d", false}, {u"b", false}}, "d.krv", false},
        // The second-to-last unlocks only the last one.
        {"d.krv", "", {{u"d", true}, {u"b", false}}, "b.krv", false},
        // Outside the campaign: only the level itself, no next level.
        {"free.krv", "x.krv=1\n", {{u"free", true}, {u"x", true}}, "", false},
    };
    GUILevelSelectionImpl& selection = LEVELSELECTION();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.running);
        fs::remove(SettingsFolder() / "LevelAccess.ini");
        WriteInit("LevelAccess.ini", c.access);
        selection.ReadLevelAccess();
        selection.ReadLevelList();
        XMLDOCUMENT().SetLevelName(W(c.running));
        selection.SetLevelSolved();
        EXPECT_EQ(selection.GetAccess(), c.after);
        // What the next read finds is what was won.
        selection.ReadLevelAccess();
        EXPECT_EQ(selection.GetAccess(), c.after);
        EXPECT_EQ(selection.GetNextLevelFile(), W(c.next));
        EXPECT_EQ(selection.IsLastLevel(), c.last);
    }
    // "b" is listed last, so the level b is the last one; winning it twice writes the same file.
    XMLDOCUMENT().SetLevelName(u"b.krv");
    selection.SetLevelSolved();
    const std::string written = SettingsAccess();
    selection.SetLevelSolved();
    EXPECT_EQ(SettingsAccess(), written);
    EXPECT_NE(written.find("b.krv=1"), std::string::npos) << written;

    // Without a running level nothing is written.
    fs::remove(SettingsFolder() / "LevelAccess.ini");
    XMLDOCUMENT().SetLevelName(u"");
    selection.SetLevelSolved();
    EXPECT_FALSE(fs::exists(SettingsFolder() / "LevelAccess.ini"));
    EXPECT_EQ(selection.GetNextLevelFile(), u"");

    // An empty campaign has no last level.
    WriteInit("Level.ini", "");
    selection.ReadLevelList();
    XMLDOCUMENT().SetLevelName(u"a.krv");
    EXPECT_FALSE(selection.IsLastLevel());
}

TEST_F(CampaignTest, AFailedSaveIsLoggedAndTheWinIsKept)
{
    WriteInit("Level.ini", "a.krv\nb.krv\n");
    GUILevelSelectionImpl& selection = LEVELSELECTION();
    selection.ReadLevelList();
    // A file where the settings folder belongs: the folder cannot be made, the save fails.
    fs::remove_all(SettingsFolder());
    std::ofstream(SettingsFolder()) << "in the way";
    XMLDOCUMENT().SetLevelName(u"a.krv");
    selection.SetLevelSolved();
    EXPECT_NE(LogText("debug.log").find("SaveAccessIni failed!"), std::string::npos);
    EXPECT_EQ(selection.GetAccess(),
              (GUILevelSelectionImpl::LevelAccessTable{{u"a", true}, {u"b", false}}));
    // Once the folder can be made, the next win writes everything.
    fs::remove(SettingsFolder());
    XMLDOCUMENT().SetLevelName(u"b.krv");
    selection.SetLevelSolved();
    EXPECT_NE(SettingsAccess().find("a.krv=1"), std::string::npos);
    EXPECT_NE(SettingsAccess().find("b.krv=1"), std::string::npos);
}

TEST(LevelHeadTexts, NumbersAsThePreviewsWriteThem)
{
    const std::pair<int64_t, std::string> money[] = {
        {2500000, "2.5 M"},   {1234567, "1.2 M"}, {10000000, "10.0 M"}, {1000000, "1.0 M"},
        {999999, "999.999"}, {1000, "1.000"},     {999, "999"},          {0, "0"},
        {-5000, "-5.000"},    {-1234567, "-1234.567"}};
    for (const auto& [value, text] : money)
        EXPECT_EQ(platform::Utf16ToUtf8(StartMoneyText(value, u"M")), text) << value;
    const std::pair<int64_t, std::string> credits[] = {
        {2500000, "2.500.000"}, {1000, "1.000"}, {999, "999"}, {1000000000, "1000.000.000"},
        {-10000, "-10.000"},    {0, "0"}};
    for (const auto& [value, text] : credits)
        EXPECT_EQ(platform::Utf16ToUtf8(StartCreditsText(value)), text) << value;
    const std::pair<float, std::string> percent[] = {
        {0.0f, "0"}, {1.0f, "100"}, {0.25f, "25"}, {0.756f, "76"}, {-0.1f, "65527"}};
    for (const auto& [value, text] : percent)
        EXPECT_EQ(platform::Utf16ToUtf8(PercentDigits(value)), text) << value;
    const std::pair<float, std::string> temperature[] = {
        {-20.0f, "-20"}, {60.0f, "60"}, {12.5f, "12.5"}, {0.1234567f, "0.123457"}};
    for (const auto& [value, text] : temperature)
        EXPECT_EQ(platform::Utf16ToUtf8(TemperatureText(value)), text) << value;
    const std::pair<float, int32_t> categories[] = {
        {0.0f, 0}, {0.09f, 0}, {0.1f, 1}, {0.29f, 1}, {0.3f, 2}, {0.5f, 3},
        {0.65f, 3}, {0.75f, 4}, {0.9f, 5}, {3.0f, 5}, {-0.5f, -2}};
    for (const auto& [value, category] : categories)
        EXPECT_EQ(WeatherCategory(value), category) << value;
}

TEST_F(LevelSelectionPreview, ShowsTheHeadOfLevelFilesOfSeveralVersions)
{
    LevelSpec recent;
    recent.numtiles = 4;
    recent.money = 2500000;
    recent.weather = {{"mintemp", -5.0f}, {"maxtemp", 12.5f},  {"minweather", 0.65f},
                      {"maxweather", 0.9f}, {"minfog", 0.2f},   {"maxfog", 0.5f},
                      {"minwind", 0.0f},  {"maxwind", 0.75f}};
    WriteLevel("recent", recent);
    LevelSpec plain; // no weather options: the defaults
    plain.numtiles = 9;
    plain.money = 999999;
    WriteLevel("plain", plain);
    LevelSpec old3; // version 3: no map size, no money
    old3.version = 3;
    old3.numtiles = 6;
    WriteLevel("old3", old3);
    LevelSpec old7; // version 7: the money is not read
    old7.version = 7;
    old7.weather = {{"minweather", 0.65f}, {"mintemp", 5.0f}, {"maxweather", 0.2f}};
    WriteLevel("old7", old7);
    WriteInit("Level.ini", "recent\nplain\nold3\nold7\n");
    ASSERT_TRUE(LEVELSELECTION().Init());

    const struct
    {
        const char* level;
        const char16_t* mapSize;
        const char16_t* temperatures[2];
        const char16_t* fog[2];
        const char16_t* wind[2];
        const char16_t* money;
        const char* icons[2];
    } cases[] = {
        {"recent", u"large", {u"-5", u"12.5"}, {u"20%", u"50%"}, {u"0%", u"75%"},
         u"2.5 million", {"lightsnow", "storm"}},
        {"plain", u"giant", {u"-20", u"60"}, {u"0%", u"100%"}, {u"0%", u"100%"}, u"999.999",
         {"sun", "storm"}},
        {"old3", u"very small", {u"-20", u"60"}, {u"0%", u"100%"}, {u"0%", u"100%"}, u"0",
         {"sun", "storm"}},
        {"old7", u"medium", {u"5", u"60"}, {u"0%", u"100%"}, {u"0%", u"100%"}, u"0",
         {"lightrain", "cloudysun"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.level);
        Preview(c.level);
        EXPECT_EQ(TextOf(u"mapsizevalue"), c.mapSize);
        EXPECT_EQ(TextOf(u"temperatureminvalue"), c.temperatures[0]);
        EXPECT_EQ(TextOf(u"temperaturmaxvalue"), c.temperatures[1]);
        EXPECT_EQ(TextOf(u"fogminvalue"), c.fog[0]);
        EXPECT_EQ(TextOf(u"fogmaxvalue"), c.fog[1]);
        EXPECT_EQ(TextOf(u"windminvalue"), c.wind[0]);
        EXPECT_EQ(TextOf(u"windmaxvalue"), c.wind[1]);
        EXPECT_EQ(TextOf(u"creditsvalue"), c.money);
        EXPECT_EQ(IconOf(0), c.icons[0]);
        EXPECT_EQ(IconOf(1), c.icons[1]);
    }
}

// A file that is not a level of this game, lacks a value the preview needs or is damaged leaves
// the preview as it was.
TEST_F(LevelSelectionPreview, ABadFileLeavesThePreviewAsItWas)
{
    LevelSpec good;
    good.money = 1000;
    good.weather = {{"mintemp", 7.0f}};
    WriteLevel("good", good);
    LevelSpec otherGame;
    otherGame.game = "krv1";
    WriteLevel("othergame", otherGame);
    LevelSpec noVersion;
    noVersion.version = std::nullopt;
    WriteLevel("noversion", noVersion);
    LevelSpec noTiles;
    noTiles.numtiles = std::nullopt;
    WriteLevel("notiles", noTiles);
    WriteFile("levels/damaged.krv", "<krv2><game");
    WriteFile("levels/text.krv", "not a level at all");
    WriteInit("Level.ini", "good\n");
    ASSERT_TRUE(LEVELSELECTION().Init());
    ASSERT_EQ(TextOf(u"creditsvalue"), u"1.000");
    for (const char* level : {"othergame", "noversion", "notiles", "damaged", "text", "missing"})
    {
        SCOPED_TRACE(level);
        Preview(level);
        EXPECT_EQ(TextOf(u"creditsvalue"), u"1.000");
        EXPECT_EQ(TextOf(u"temperatureminvalue"), u"7");
        EXPECT_EQ(TextOf(u"mapsizevalue"), u"medium");
        EXPECT_EQ(LEVELSELECTION().GetHead().startMoney, 1000);
    }
}
