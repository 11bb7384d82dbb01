/*
 * Checks how log messages are built from templates with "#" placeholders and which log file they
 * reach. The tests call the Write functions inside a temporary working folder, then read the files
 * under Logging/ back and search them for the filled text. LOGFILES() is state shared by all
 * tests, so the fixture sets what a test relies on beforehand and puts back what one may have
 * changed.
 */
#include "game/data/LogFiles.h"
#include "game/shell/FormattedLog.h"
#include "ShellTestSupport.h"

#include "platform/win32/MessageBox.h"

using namespace shell;

namespace
{
// Knows a single label, whose translation has one placeholder more than the label itself.
struct Translations : LogFrontEnd
{
    std::u16string GetText(std::u16string_view label) override
    {
        if (label == u"Hallo #")
            return u"Hello # and #";
        return {};
    }
    void SelectFolder(std::u16string_view) override {}
    void ConsolePrint(std::u16string_view) override {}
};

struct FormattedLogTest : ::testing::Test
{
    TempWorkingFolder work;
    void SetUp() override
    {
        // Debug entries can open a message box; headless, with a sink that discards the text, no
        // test waits for a click or clutters the output.
        platform::SetHeadless(true);
        platform::SetMessageBoxLogSink([](std::string_view) {});
        LOGFILES().SetVerbose(true);
        LOGFILES().m_File = u"test";
        LOGFILES().m_Line = 7;
    }
    void TearDown() override
    {
        LOGFILES().SetVerbose(true);
        // A test may have passed the address of a local front end, which must not stay behind for
        // the next one.
        LOGFILES().SetFrontEnd(nullptr);
        platform::ClearQuitRequest();
    }
};
} // namespace

// Trailing zeros are left out: 1234.5678 becomes 1234.57, while 2000 stays 2000. The entry written
// with true as its first argument must not appear at all.
TEST_F(FormattedLogTest, ProfileNumbersUseSixSignificantDigits)
{
    WriteProfileFormatted(false, u"application constructed in # ms", 1234.5678f);
    WriteProfileFormatted(false, u"a # ms", 0.5f);
    WriteProfileFormatted(false, u"b # ms", 2000.0f);
    WriteProfileFormatted(true, u"never # ms", 1.0f);
    const std::string log = work.Read("Logging/profile.log");
    EXPECT_NE(log.find("application constructed in 1234.57 ms"), std::string::npos) << log;
    EXPECT_NE(log.find("a 0.5 ms"), std::string::npos);
    EXPECT_NE(log.find("b 2000 ms"), std::string::npos);
    EXPECT_EQ(log.find("never"), std::string::npos);
    EXPECT_NE(log.find("LINE: 7"), std::string::npos);
}

TEST_F(FormattedLogTest, ConsoleArgumentsFillPlaceholdersFromTheStartEachTime)
{
    WriteConsoleFormatted2(false, u"- Vertex shader version    : #.#", 2, 0);
    WriteConsoleFormattedNumber(false, u"- Number of CPUs           : #", 8);
    WriteConsoleFormatted(false, u"one # only", u"x");
    const std::string log = work.Read("Logging/console.log");
    // The quote that closes the message in the file is part of the search, so nothing may follow
    // the number.
    EXPECT_NE(log.find("- Vertex shader version    : 2.0\""), std::string::npos) << log;
    EXPECT_NE(log.find("- Number of CPUs           : 8\""), std::string::npos);
    EXPECT_NE(log.find("one x only"), std::string::npos);

    // The first argument's own "#" takes the second argument.
    EXPECT_EQ(FormatLogMessage(u"Variable # exisitert schon an Objekt #!", {u"a#b", u"obj"}),
              u"Variable aobjb exisitert schon an Objekt #!");
    // An argument without a placeholder left for it is dropped.
    EXPECT_EQ(FormatLogMessage(u"one #", {u"1", u"2"}), u"one 1");
}

// Switching verbose off silences the console and profile logs, while both debug variants, with
// narrow and with UTF-16 arguments, still write.
TEST_F(FormattedLogTest, DisabledLogKeepsOnlyDebugEntries)
{
    LOGFILES().SetVerbose(false);
    WriteConsoleFormatted(false, u"console #", u"x");
    WriteProfileFormatted(false, u"profile #", 1.0f);
    WriteDebugFormatted(false, u"Variable # exisitert schon an Objekt #!", "speed", "Lion");
    WriteDebugFormatted2(false, u"Config-Datei \"#\" konnte nicht erzeugt werden!", u"world");
    EXPECT_EQ(work.Read("Logging/console.log"), "");
    EXPECT_EQ(work.Read("Logging/profile.log"), "");
    const std::string debug = work.Read("Logging/debug.log");
    EXPECT_NE(debug.find("Variable speed exisitert schon an Objekt Lion!"), std::string::npos)
        << debug;
    EXPECT_NE(debug.find("Config-Datei \"world\" konnte"), std::string::npos);
}

// The template is looked up before it is filled. Filled first, "Hallo A" would match no label and
// B would have no place to go.
TEST_F(FormattedLogTest, TranslatedTemplateIsTheOneFilled)
{
    Translations translations;
    LOGFILES().SetFrontEnd(&translations);
    EXPECT_EQ(FormatLogMessage(u"Hallo #", {u"A", u"B"}), u"Hello A and B");
}
