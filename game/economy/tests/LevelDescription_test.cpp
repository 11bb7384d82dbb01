// The level texts: the level's own table with and without the language suffix, stage entries by
// number, the level name used as a file name only, and the normal tables back after every load.
#include "game/economy/LevelDescription.h"
#include "game/economy/tests/ObjectiveTestWorld.h"
#include "game/gui/LanguageImpl.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// A language table file: UTF-16 little-endian with its byte-order mark; rows of folder, label,
// textual, textualplural, hint, audio.
void WriteTable(const fs::path& path, const std::u16string& rows)
{
    // Seven columns mean six tabs in each row, so unused fields still need their tabs. In the row
    // for "Build a fence" three tabs follow the text, which puts brief.wav into the sixth column,
    // audio.
    ecotest::WriteUtf16File(path.string(),
                            u"folder\tlabel\ttextual\ttextualplural\thint\taudio\tdescription\r\n" +
                                rows);
}

// Gives each test its own text folder with a small normal table; level tables are added below it
// as needed. The language object is global, so SetUp points it at this folder and TearDown points
// it back at the fixture texts.
class LevelDescriptionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Root = fs::current_path() / "leveltexts";
        // An aborted run may have left level tables behind, which a test expecting none would then
        // find.
        fs::remove_all(m_Root);
        WriteTable(m_Root / "text" / "en.txt", u"Global\tTutorial\tLesson\t\t\t\t\r\n"
                                               u"Global\tMessage\tNews\t\t\t\t\r\n");
        m_Directories = {(m_Root / "text").string()};
        ASSERT_TRUE(LANGUAGE().LoadFromDirectories("en", m_Directories));
    }
    void TearDown() override
    {
        LEVELDESCRIPTION().Clear();
        // Reloads the shared texts before the folder goes, so that later tests do not depend on
        // removed files.
        LANGUAGE().Load("en", std::string(TAMBER_TEST_DIR) + "/fixtures/text");
        fs::remove_all(m_Root);
    }
    void WriteLevelTable(const std::string& name, const std::u16string& rows)
    {
        WriteTable(m_Root / "text" / "level" / (name + ".txt"), rows);
    }
    // The normal tables answer as before.
    static void ExpectNormalTables()
    {
        // Lesson and News stand only in the table from SetUp, so finding them shows that the
        // language object answers from that table again and not from a level's.
        std::string language;
        std::vector<std::string> directories;
        LANGUAGE().GetLanguageAndDirectories(language, directories);
        EXPECT_EQ(language, "en");
        EXPECT_EQ(GetObjectiveMessageCaption(true), u"Lesson");
        EXPECT_EQ(GetObjectiveMessageCaption(false), u"News");
    }

    fs::path m_Root;
    std::vector<std::string> m_Directories;
};

TEST_F(LevelDescriptionTest, TheTableWithTheLanguageSuffixWins)
{
    WriteLevelTable("zoo1_en", u"Objective\tTitle\tNorth zoo\t\t\t\t\r\n"
                               u"Objective\tAbstract\tA cold start\t\t\t\t\r\n"
                               u"Objective\tDescription\tBuild a fence\t\t\tbrief.wav\t\r\n"
                               u"Objective\tLevelwon\tWell done\t\t\tspeech\\won.wav\t\r\n"
                               u"Objective\tLevellost\tToo bad\t\t\tlost.wav\t\r\n");
    WriteLevelTable("zoo1", u"Objective\tTitle\tPlain title\t\t\t\t\r\n");
    LevelDescriptionImpl& level = LEVELDESCRIPTION();

    ASSERT_TRUE(level.Load("zoo1.krv", 2));
    EXPECT_EQ(level.GetTitle(), u"North zoo");
    EXPECT_EQ(level.GetAbstract(), u"A cold start");
    EXPECT_EQ(level.GetDescription(), u"Build a fence");
    EXPECT_EQ(level.DescriptionSound(), "brief.wav");
    EXPECT_EQ(level.GetLevelWon(), u"Well done");
    EXPECT_EQ(level.LevelWonSound(), "speech\\won.wav");
    EXPECT_EQ(level.GetLevelLost(), u"Too bad");
    EXPECT_EQ(level.LevelLostSound(), "lost.wav");
    // The count comes from the second argument of Load, since this table has no stage entries.
    EXPECT_EQ(level.GetSettingCount(), 2);
    ExpectNormalTables();

    // Without the suffixed table the same call falls back to zoo1.txt. That table has a title
    // only, so the abstract and the sound of the first load must be gone.
    fs::remove(m_Root / "text" / "level" / "zoo1_en.txt");
    ASSERT_TRUE(level.Load("zoo1.krv", 2));
    EXPECT_EQ(level.GetTitle(), u"Plain title");
    EXPECT_TRUE(level.GetAbstract().empty());
    EXPECT_TRUE(level.DescriptionSound().empty());
    ExpectNormalTables();
}

TEST_F(LevelDescriptionTest, StagesReadTheirNumberedLabels)
{
    // Labels count from 1 and stages from 0: SettingMessage1 belongs to stage 0 and
    // SettingMessage3 to stage 2. The message for stage 1 is left out on purpose.
    WriteLevelTable("zoo1_en", u"Objective\tSettingMessage1\tFirst\t\t\tvoice\\one.wav\t\r\n"
                               u"Objective\tSettingMessage3\tThird\t\t\tthree.wav\t\r\n"
                               u"Objective\tSettingDescription2\tSecond step\t\t\t\t\r\n");
    LevelDescriptionImpl& level = LEVELDESCRIPTION();
    ASSERT_TRUE(level.Load("zoo1.krv", 3));

    EXPECT_EQ(level.GetSettingMessage(0), u"First");
    EXPECT_EQ(level.GetSettingMessageSound(0), "voice\\one.wav");
    EXPECT_TRUE(level.GetSettingMessage(1).empty());
    // A label the table lacks answers with itself as its sound.
    EXPECT_EQ(level.GetSettingMessageSound(1), "SettingMessage2");
    EXPECT_EQ(level.GetSettingMessage(2), u"Third");
    EXPECT_EQ(level.GetSettingDescription(1), u"Second step");
    EXPECT_TRUE(level.GetSettingDescription(0).empty());
    // With three stages, 3 is the first index outside. The sound is empty as well; the label
    // stands in only for a stage that exists.
    EXPECT_TRUE(level.GetSettingMessage(3).empty());
    EXPECT_TRUE(level.GetSettingMessageSound(3).empty());
    EXPECT_TRUE(level.GetSettingDescription(3).empty());

    // Inserting shifts every list from the row on; the new row is empty.
    level.InsertSetting(1);
    EXPECT_EQ(level.GetSettingCount(), 4);
    EXPECT_EQ(level.GetSettingMessage(0), u"First");
    EXPECT_TRUE(level.GetSettingMessage(1).empty());
    EXPECT_TRUE(level.GetSettingMessageSound(1).empty());
    // Old row 1 is now row 2. Its sound moves along as the text stored at load; formed anew from
    // the row number it would be "SettingMessage3".
    EXPECT_EQ(level.GetSettingDescription(2), u"Second step");
    EXPECT_EQ(level.GetSettingMessageSound(2), "SettingMessage2");
    EXPECT_EQ(level.GetSettingMessage(3), u"Third");
    level.AddSetting();
    EXPECT_EQ(level.GetSettingCount(), 5);
    EXPECT_TRUE(level.GetSettingMessage(4).empty());
}

TEST_F(LevelDescriptionTest, WithoutATableTheMembersStayEmptyAtTheRequestedLength)
{
    LevelDescriptionImpl& level = LEVELDESCRIPTION();
    // Old text is put in first, so the empty title below shows that a failed load clears the
    // members.
    level.Title() = u"old";
    EXPECT_FALSE(level.Load("missing.krv", 4));
    EXPECT_TRUE(level.GetTitle().empty());
    EXPECT_EQ(level.GetSettingCount(), 4);
    // No table was read, so the label does not stand in for the sound as it does with a loaded
    // table.
    EXPECT_TRUE(level.GetSettingMessageSound(0).empty());
    ExpectNormalTables();

    // A table without the folder "Objective" is no level table either.
    WriteLevelTable("zoo2", u"Global\tTitle\tWrong folder\t\t\t\t\r\n");
    EXPECT_FALSE(level.Load("zoo2.krv", 1));
    // The label Title does match, so the empty result shows that the folder counts too.
    EXPECT_TRUE(level.GetTitle().empty());
    ExpectNormalTables();
}

TEST_F(LevelDescriptionTest, TheLevelNameIsUsedAsAFileNameOnly)
{
    struct Case
    {
        const char* level;
        const char* file;
    };
    // Everything up to the last slash, backslash or colon is dropped, then a closing ".krv", then
    // the language is added. "zoo.one.krv" keeps its inner dot and becomes "zoo.one_en"; "C:x.krv"
    // becomes "x_en".
    for (const Case& c : {Case{"zoo.one.krv", "zoo.one_en"}, Case{"zoo1", "zoo1_en"},
                          Case{"..\\..\\x", "x_en"}, Case{"../x", "x_en"},
                          Case{"level\\campaign\\zoo1.krv", "zoo1_en"}, Case{"C:x.krv", "x_en"}})
        EXPECT_EQ(LevelDescriptionImpl::TextFileName(c.level, "en", true), c.file) << c.level;
    // With false as the last argument the language suffix is left out.
    EXPECT_EQ(LevelDescriptionImpl::TextFileName("a.b.krv", "en", false), "a.b");

    // A table two folders up is never reached; the one in the level folder is.
    WriteTable(m_Root / "x_en.txt", u"Objective\tTitle\tOutside\t\t\t\t\r\n");
    // Followed as paths from text/level, "..\\..\\x" would lead to the table written before and
    // "../x" to this one. Both names are cut to "x", which has no table in the level folder yet,
    // so both loads fail.
    WriteTable(m_Root / "text" / "x_en.txt", u"Objective\tTitle\tOutside\t\t\t\t\r\n");
    LevelDescriptionImpl& level = LEVELDESCRIPTION();
    EXPECT_FALSE(level.Load("..\\..\\x", 1));
    EXPECT_FALSE(level.Load("../x", 1));
    // Written without the suffix, so the load below finds it through the fallback from "x_en" to
    // "x".
    WriteLevelTable("x", u"Objective\tTitle\tInside\t\t\t\t\r\n");
    ASSERT_TRUE(level.Load("..\\..\\x", 1));
    EXPECT_EQ(level.GetTitle(), u"Inside");
    ExpectNormalTables();
}
} // namespace
