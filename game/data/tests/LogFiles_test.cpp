/*
 * Checks the four log files and what happens beside the writing. An entry is one line made of
 * m_File, m_Line and the comment, added to the file of its kind. Console and profile entries are
 * also printed on the GUI console, a debug entry asks OK or Cancel, and an error entry shows a box
 * and requests the end of the program. The wrappers that take a condition act when it is false,
 * and their texts pass through the front end's language table before placeholders are filled. The
 * fixture connects a fake front end, so this can be observed without a game.
 */
#include "game/data/LogFiles.h"

#include "game/data/tests/TestEnvironment.h"
#include "platform/win32/MessageBox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <vector>

using datatest::LogText;

namespace
{
// Language table and GUI console of the tests: labels per folder, the folder selected last and
// the lines printed.
class FakeFrontEnd : public LogFrontEnd
{
public:
    std::map<std::u16string, std::map<std::u16string, std::u16string>> texts;
    std::u16string folder = u"Main";
    std::vector<std::u16string> printed;

    std::u16string GetText(std::u16string_view label) override
    {
        auto& table = texts[folder];
        const auto it = table.find(std::u16string(label));
        // An unknown label gives an empty string, and the log then uses the label itself as the
        // text.
        return it == table.end() ? std::u16string() : it->second;
    }
    // The selection lasts until the next call, so a test can see which folder the log chose last.
    void SelectFolder(std::u16string_view name) override { folder = name; }
    void ConsolePrint(std::u16string_view line) override { printed.emplace_back(line); }
};

class LogFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        datatest::ResetLogs();
        log.SetFrontEnd(&frontEnd);
        // The position is plain state of the log: callers set it before an entry, and it stays
        // until someone changes it.
        log.m_File = u"Source\\Audio";
        log.m_Line = 42;
    }

    // The defaults repeat the position from SetUp, so tests name a file or line only where they
    // change it.
    static std::string Line(const std::string& comment, const std::string& file = "Source\\Audio",
                            int line = 42)
    {
        return "FILE: \"" + file + "\", LINE: " + std::to_string(line) + ", COMMENT: \"" + comment +
               "\"";
    }

    LogFiles log;
    FakeFrontEnd frontEnd;
};
} // namespace

TEST(LogFilesStart, DeletesTheFourLogsAndNothingElse)
{
    datatest::ResetLogs();
    for (const char* name : {"console.log", "debug.log", "error.log", "profile.log", "other.txt"})
        datatest::WriteBytes(datatest::WorkFolder() + "/Logging/" + name, "old");
    // The constructor deletes the old files, so this test creates them first and does not use the
    // fixture, whose log already exists by then.
    LogFiles log;
    for (const char* name : {"console.log", "debug.log", "error.log", "profile.log"})
        EXPECT_FALSE(datatest::Exists(datatest::WorkFolder() + "/Logging/" + name)) << name;
    EXPECT_EQ(LogText("other.txt"), "old");
    EXPECT_EQ(log.m_Placeholder, u"#");
    EXPECT_TRUE(log.IsVerbose());

    std::filesystem::remove_all(datatest::WorkFolder() + "/Logging");
    LogFiles withoutFolder; // a missing folder is no error
    EXPECT_TRUE(withoutFolder.IsVerbose());
}

TEST_F(LogFilesTest, WritesOneLinePerEntryInEachKindsFile)
{
    log.WriteConsoleEntry(u"console text");
    log.WriteProfileEntry(u"profile text");
    log.m_Line = 7;
    // Only the line number was changed before this call; the file name is still the one from
    // SetUp.
    log.WriteDebugEntry(u"debug text");
    log.m_File = u"Source\\Data";
    log.WriteErrorEntry(u"error text");
    EXPECT_EQ(LogText("console.log"), Line("console text") + "\r\n");
    EXPECT_EQ(LogText("profile.log"), Line("profile text") + "\r\n");
    EXPECT_EQ(LogText("debug.log"), Line("debug text", "Source\\Audio", 7) + "\r\n");
    EXPECT_EQ(LogText("error.log"), Line("error text", "Source\\Data", 7) + "\r\n");
    // Console and profile lines also go to the GUI console.
    ASSERT_EQ(frontEnd.printed.size(), 2u);
    // The printed line has no line break, while the line in the file ends with one. The size of 2
    // also shows that debug and error entries are not printed.
    EXPECT_EQ(frontEnd.printed[1], u"FILE: \"Source\\Audio\", LINE: 42, COMMENT: \"profile text\"");

    // A caller that sets no position gets the previous caller's.
    log.LogConsole(false, u"again");
    // The entry is added behind the first one, and its position is the one last set for the error
    // entry.
    EXPECT_EQ(LogText("console.log"),
              Line("console text") + "\r\n" + Line("again", "Source\\Data", 7) + "\r\n");
}

TEST_F(LogFilesTest, WrappersDoNothingWhenOk)
{
    // LogSilent takes no condition and is listed because it must have no effect at all.
    const std::vector<std::function<void()>> calls = {
        [&] { log.LogConsole(true, u"x"); },
        [&] { log.LogProfile(true, u"x"); },
        [&] { log.LogDebug(true, u"x"); },
        [&] { log.LogError(true, u"x"); },
        [&] { log.LogConsoleArg(true, u"x#", u"a"); },
        [&] { log.LogErrorArg(true, u"x#", u"a"); },
        [&] { log.LogDebugArgs(true, u"x#", u"a", u"b"); },
        [&] { log.LogErrorArgs(true, u"x#", u"a", u"b"); },
        [&] { log.LogSilent(u"x"); },
    };
    for (const auto& call : calls)
        call();
    for (const char* name : {"console.log", "debug.log", "error.log", "profile.log"})
        EXPECT_FALSE(datatest::Exists(datatest::WorkFolder() + "/Logging/" + name)) << name;
    EXPECT_TRUE(platform::ShownMessageBoxes().empty());
    EXPECT_TRUE(frontEnd.printed.empty());
    EXPECT_FALSE(platform::IsQuitRequested());
}

TEST_F(LogFilesTest, QuietWhileNotVerboseExceptDebugAndError)
{
    // The switch silences both the wrappers and the direct Write calls for console and profile,
    // but not debug and error.
    log.SetVerbose(false);
    log.LogConsole(false, u"c");
    log.LogProfile(false, u"p");
    log.LogConsoleArg(false, u"c#", u"1");
    log.WriteConsoleEntry(u"c");
    log.WriteProfileEntry(u"p");
    log.LogDebug(false, u"d");
    log.LogError(false, u"e");
    EXPECT_EQ(LogText("console.log"), "");
    EXPECT_EQ(LogText("profile.log"), "");
    EXPECT_TRUE(frontEnd.printed.empty());
    EXPECT_EQ(LogText("debug.log"), Line("d") + "\r\n");
    EXPECT_EQ(LogText("error.log"), Line("e") + "\r\n");
}

TEST_F(LogFilesTest, ErrorEntryShowsItsBoxAndAsksToQuit)
{
    log.LogErrorArgs(false, u"Objektdatei \"#\" ist nicht im Verzeichnis \"#\"", u"A", u"B");
    const std::string line = Line("Objektdatei \"A\" ist nicht im Verzeichnis \"B\"");
    EXPECT_EQ(LogText("error.log"), line + "\r\n");
    ASSERT_EQ(platform::ShownMessageBoxes().size(), 1u);
    // The box shows the same line as the file, with a fixed prefix and without the line break.
    EXPECT_EQ(platform::ShownMessageBoxes()[0], "ERROR!: " + line);
    EXPECT_TRUE(platform::IsQuitRequested());
}

TEST_F(LogFilesTest, DebugEntryAsksOkOrCancelUnderTheErrorFoldersWarning)
{
    // The label exists in two folders with different texts, so the box title reveals which folder
    // was used for the lookup.
    frontEnd.texts[u"Error"][u"Warning"] = u"Warnung";
    frontEnd.texts[u"Main"][u"Warning"] = u"wrong folder";
    // The answers are used in order: the first box gets OK, the second Cancel.
    platform::SetMessageBoxScript({platform::IDOK, platform::IDCANCEL});

    log.LogDebug(false, u"first");
    EXPECT_EQ(frontEnd.folder, u"Error"); // stays selected
    ASSERT_EQ(platform::ShownMessageBoxes().size(), 1u);
    EXPECT_EQ(platform::ShownMessageBoxes()[0], "Warnung: " + Line("first"));
    EXPECT_FALSE(platform::IsQuitRequested());

    log.LogDebugArgs(false, u"second # #", u"a", u"b");
    // Cancel is what asks the program to quit; the entry is written to the file with either
    // answer.
    EXPECT_TRUE(platform::IsQuitRequested());
    EXPECT_EQ(LogText("debug.log"), Line("first") + "\r\n" + Line("second a b") + "\r\n");
}

TEST_F(LogFilesTest, ArgumentsReplaceTheFirstPlaceholderFromTheStartEachTime)
{
    struct Case
    {
        std::u16string text, first, second;
        std::string written;
    };
    // The second search starts at the beginning again. After "a#b" is filled in, the first "#" is
    // the one inside it, so "obj" lands there and gives "aobjb", while the "#" at the end stays.
    // An argument without a placeholder is dropped.
    for (const Case& c : {
             Case{u"Variable # exisitert schon an Objekt #!", u"a#b", u"obj",
                  "Variable aobjb exisitert schon an Objekt #!"},
             Case{u"only #", u"1", u"2", "only 1"},
             Case{u"none", u"1", u"2", "none"},
         })
    {
        // Clearing the logs in the loop lets each case compare the whole file with a single line.
        datatest::ResetLogs();
        log.LogDebugArgs(false, c.text, c.first, c.second);
        EXPECT_EQ(LogText("debug.log"), Line(c.written) + "\r\n");
    }
    datatest::ResetLogs();
    log.LogConsoleArg(false, u"File \"#\" cannot be opened to write", u"x.sav");
    EXPECT_EQ(LogText("console.log"), Line("File \"x.sav\" cannot be opened to write") + "\r\n");
}

TEST_F(LogFilesTest, TextsPassThroughTheLanguageTable)
{
    frontEnd.texts[u"Main"][u"KEY_MISSING"] = u"Datei # fehlt";
    // The label contains no "#"; the placeholder comes from the translated text, so translation
    // has to happen before the argument is filled in.
    log.LogErrorArg(false, u"KEY_MISSING", u"a.ini");
    log.WriteConsoleEntry(u"no label");
    EXPECT_EQ(LogText("error.log"), Line("Datei a.ini fehlt") + "\r\n");
    EXPECT_EQ(LogText("console.log"), Line("no label") + "\r\n");
}

TEST_F(LogFilesTest, WritesOneBytePerCharacterAndStopsAtWiderOnes)
{
    log.WriteConsoleEntry(u"gr\u00FC\u00DFe \u20AC rest");
    // U+00FC and U+00DF fit in one byte, but U+20AC does not: the rest of the line with its
    // closing quote is lost, and the line break still follows. The literal is split because "e"
    // would otherwise be read as part of the hex code.
    EXPECT_EQ(LogText("console.log"),
              "FILE: \"Source\\Audio\", LINE: 42, COMMENT: \"gr\xFC\xDF" "e \r\n");
}

TEST_F(LogFilesTest, FollowUpsHappenWithoutTheFolder)
{
    // Without the folder nothing can be written, yet the console print, the error box and the quit
    // request must still happen, and the folder must not be created again.
    std::filesystem::remove_all(datatest::WorkFolder() + "/Logging");
    log.WriteConsoleEntry(u"c");
    log.WriteErrorEntry(u"e");
    EXPECT_EQ(frontEnd.printed.size(), 1u);
    EXPECT_EQ(platform::ShownMessageBoxes().size(), 1u);
    EXPECT_TRUE(platform::IsQuitRequested());
    EXPECT_FALSE(datatest::Exists(datatest::WorkFolder() + "/Logging"));
}

TEST(LogFilesAccessor, IsOneProcessWideLog)
{
    // Callers share this one log, and with it the position, the placeholder and the verbose
    // switch.
    EXPECT_EQ(&LOGFILES(), &LOGFILES());
}
