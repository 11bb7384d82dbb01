/*
 * Tests the engine log by routing channels to file slots or the debugger output, sending messages
 * and reading back the files or captured stderr. A message passes through its channel, which
 * decides on a file slot, the debugger and a time stamp. Files open with a four-line header and
 * close with a four-line footer, which the helpers strip before comparing. Slots, routes, the
 * behaviour and the clock are process-wide, so the fixture puts them back after each test.
 * ConvertLineEnds is tested on its own at the end.
 */
#include "engine/system/EngineLog.h"
#include "engine/system/EngineTime.h"

#include "SystemTestSupport.h"
#include "platform/win32/Clock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using systemtest::ReadWholeFile;

namespace
{
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Lines between the four-line header and the four-line footer.
std::vector<std::string> Body(const std::string& text)
{
    auto lines = Lines(text);
    // Without this check the iterators would cross on a file shorter than header plus footer. An
    // empty result also makes the caller's comparison fail if it expects lines.
    if (lines.size() < 8)
        return {};
    return std::vector<std::string>(lines.begin() + 4, lines.end() - 4);
}

// Lines after the header of a file that is still open.
std::vector<std::string> AfterHeader(const std::string& text)
{
    auto lines = Lines(text);
    if (lines.size() < 4)
        return {};
    return std::vector<std::string>(lines.begin() + 4, lines.end());
}

class CountingBehavior : public EngineLogBehavior
{
public:
    void Initialize() override { ++calls; }
    int calls = 0;
};

class EngineLogTest : public ::testing::Test
{
protected:
    // Closes the sixteen slots and cuts every channel's outputs, so that no route survives into
    // the next test. A file slot of -1 means no file.
    void TearDown() override
    {
        StopEngineLog();
        SetEngineLogBehavior(nullptr);
        for (int32_t i = 0; i < kEngineLogFileCount; ++i)
            CloseEngineLogFile(i);
        for (int32_t c = 0; c < kEngineLogChannelCount; ++c)
        {
            SetEngineLogChannelDebugger(c, false);
            SetEngineLogChannelFile(c, -1);
            SetEngineLogChannelTimestamp(c, false);
        }
        platform::SetClockSource(nullptr);
        ResetElapsedSeconds();
    }

    systemtest::TempFolder m_dir;
};
} // namespace

TEST_F(EngineLogTest, DefaultBehaviourWritesNothing)
{
    // A log file opened by relative name would land in this folder, so the emptiness check at the
    // end would catch it.
    systemtest::ScopedWorkingDirectory cwd(m_dir.Path());
    StartEngineLog();
    EXPECT_TRUE(IsEngineLogStarted());
    ::testing::internal::CaptureStderr();
    // Runs one past both ends of the channel range: numbers outside it must be ignored like closed
    // channels.
    for (int32_t c = -1; c <= kEngineLogChannelCount; ++c)
        EngineLogMessage(c, "message %d\n", c);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    StopEngineLog();
    EXPECT_FALSE(IsEngineLogStarted());
    EXPECT_TRUE(std::filesystem::is_empty(m_dir.Path()));
}

TEST_F(EngineLogTest, OpenedAndClosedFileHoldsHeaderAndFooter)
{
    const std::string path = m_dir / "Engine.log";
    const int32_t slot = OpenEngineLogFile(path, 1, false, false);
    ASSERT_EQ(slot, 0);
    CloseEngineLogFile(slot);
    const auto lines = Lines(ReadWholeFile(path));
    ASSERT_EQ(lines.size(), 8u);
    // The date is followed by an hour that may be padded with a space instead of a zero, hence the
    // space in the first hour position.
    const std::regex stamp(R"(\*     \d\d/\d\d/\d{4} - [ \d]\d:\d\d:\d\d)");
    const std::string star(54, '*');
    EXPECT_EQ(lines[0], "/" + star);
    EXPECT_EQ(lines[1], "* " + path + " - Log File Opened");
    EXPECT_TRUE(std::regex_match(lines[2], stamp)) << lines[2];
    EXPECT_EQ(lines[3], star + "/");
    EXPECT_EQ(lines[4], "/" + star);
    EXPECT_EQ(lines[5], "* " + path + " - Log File Closed");
    EXPECT_TRUE(std::regex_match(lines[6], stamp)) << lines[6];
    EXPECT_EQ(lines[7], star + "/");
}

TEST_F(EngineLogTest, ChannelsGoWhereTheyAreRouted)
{
    const std::string path = m_dir / "route.log";
    const int32_t slot = OpenEngineLogFile(path, 1, true, false);
    ASSERT_GE(slot, 0);
    SetEngineLogChannelFile(3, slot);
    SetEngineLogChannelDebugger(4, true);
    SetEngineLogChannelFile(5, slot);
    SetEngineLogChannelDebugger(5, true);
    SetEngineLogChannelFile(6, 15); // a slot with no file
    SetEngineLogChannelFile(7, 99); // no such slot

    ::testing::internal::CaptureStderr();
    EngineLogMessage(3, "to file %s\n", "only");
    EngineLogMessage(4, "to debugger %d\n", 4);
    EngineLogMessage(5, "to both\n");
    EngineLogMessage(6, "dropped 6\n");
    EngineLogMessage(7, "dropped 7\n");
    EngineLogMessage(8, "closed channel\n");
    // A null format is dropped even though channel 3 is open.
    EngineLogMessage(3, nullptr);
    const std::string debugger = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(debugger, "to debugger 4\nto both\n");
    // Flushed after each write: the text is there before the file closes.
    EXPECT_EQ(AfterHeader(ReadWholeFile(path)),
              (std::vector<std::string>{"to file only", "to both"}));
}

TEST_F(EngineLogTest, TimeStampedMessagesStartWithTheSeconds)
{
    platform::ManualClock clock(1000);
    platform::SetClockSource(&clock);
    ResetElapsedSeconds();
    // The first call sets the zero point. Without it the message itself would be the first call
    // and carry 0.000000 instead of 2.500000.
    GetElapsedSeconds();
    clock.AdvanceSeconds(2.5);

    const std::string path = m_dir / "stamp.log";
    const int32_t slot = OpenEngineLogFile(path, 1, false, false);
    SetEngineLogChannelFile(9, slot);
    SetEngineLogChannelTimestamp(9, true);
    EngineLogMessage(9, "alloc %u\n", 64u);
    CloseEngineLogFile(slot);
    EXPECT_EQ(Body(ReadWholeFile(path)), (std::vector<std::string>{"2.500000: alloc 64"}));
}

TEST_F(EngineLogTest, SeventeenthFileIsRefusedWhileTheFirstSixteenStayOpen)
{
    for (int32_t i = 0; i < kEngineLogFileCount; ++i)
        ASSERT_EQ(OpenEngineLogFile(m_dir / ("f" + std::to_string(i) + ".log"), 1, false, false),
                  i);
    EXPECT_EQ(OpenEngineLogFile(m_dir / "f16.log", 1, false, false), -1);
    // The refusal comes before the file is created, so no stray file is left behind.
    EXPECT_FALSE(std::filesystem::exists(m_dir / "f16.log"));

    for (int32_t i : {0, 15})
    {
        EngineLogToFile(i, "still open %d\n", i);
        CloseEngineLogFile(i);
        EXPECT_EQ(Body(ReadWholeFile(m_dir / ("f" + std::to_string(i) + ".log"))),
                  (std::vector<std::string>{"still open " + std::to_string(i)}));
    }
    // The lowest free slot is taken again.
    EXPECT_EQ(OpenEngineLogFile(m_dir / "again.log", 1, false, false), 0);
}

// The returned slot tells only that a slot was taken, not that a file is open behind it. Messages
// to such a slot vanish, and closing it frees it like any other, so slot 0 is handed out again.
// Mode 2 opens no file at all.
TEST_F(EngineLogTest, AFileThatDoesNotOpenStillTakesItsSlot)
{
    EXPECT_EQ(OpenEngineLogFile(m_dir / "no/such/folder/x.log", 1, true, false), 0);
    EXPECT_EQ(OpenEngineLogFile(m_dir / "mode2.log", 2, true, false), 1);
    EXPECT_FALSE(std::filesystem::exists(m_dir / "mode2.log"));
    SetEngineLogChannelFile(3, 0);
    SetEngineLogChannelFile(4, 1);
    EngineLogMessage(3, "dropped\n");
    EngineLogMessage(4, "dropped\n");
    FlushAllEngineLogFiles(); // passes over slots without a file
    CloseEngineLogFile(0);
    EXPECT_EQ(OpenEngineLogFile(m_dir / "next.log", 1, false, false), 0);
}

TEST_F(EngineLogTest, OpenModeZeroAppendsAndOneStartsAfresh)
{
    const std::string path = m_dir / "mode.log";
    for (int32_t mode : {1, 0})
    {
        const int32_t slot = OpenEngineLogFile(path, mode, false, true);
        EngineLogToFile(slot, "mode %d\n", mode);
        CloseEngineLogFile(slot);
    }
    auto lines = Lines(ReadWholeFile(path));
    // Two sessions of header, one message and footer make 2 * 9 lines. The first message is at
    // index 4 and the second at 9 + 4 = 13.
    ASSERT_EQ(lines.size(), 18u);
    EXPECT_EQ(lines[4], "mode 1");
    EXPECT_EQ(lines[13], "mode 0");

    const int32_t slot = OpenEngineLogFile(path, 1, false, false);
    CloseEngineLogFile(slot);
    EXPECT_EQ(Lines(ReadWholeFile(path)).size(), 8u);
}

TEST_F(EngineLogTest, LongMessagesAreCutAt511Characters)
{
    const std::string path = m_dir / "long.log";
    const int32_t slot = OpenEngineLogFile(path, 1, false, false);
    SetEngineLogChannelFile(2, slot);
    const std::string text(600, 'x');
    // The text and its line feed make 601 characters; the cut at 511 loses the line feed as well.
    // The next message starts with one of its own, so that it does not run on in the same line.
    EngineLogMessage(2, "%s\n", text.c_str());
    EngineLogMessage(2, "\nshort\n");
    CloseEngineLogFile(slot);
    EXPECT_EQ(Body(ReadWholeFile(path)), (std::vector<std::string>{std::string(511, 'x'), "short"}));
}

// EngineLogToFile works by routing channel 10 to the slot and leaves that route in place. Later
// messages on channel 10 therefore reach the file too.
TEST_F(EngineLogTest, LogToFileRoutesChannelTenToTheFile)
{
    const std::string path = m_dir / "ten.log";
    const int32_t slot = OpenEngineLogFile(path, 1, false, false);
    EngineLogMessage(kEngineLogFileChannel, "before\n"); // channel 10 is closed
    EngineLogToFile(slot, "via %s\n", "file");
    EngineLogMessage(kEngineLogFileChannel, "after\n"); // and now routed to the file
    CloseEngineLogFile(slot);
    EXPECT_EQ(Body(ReadWholeFile(path)), (std::vector<std::string>{"via file", "after"}));
}

TEST_F(EngineLogTest, StartRunsTheBehaviourOnceUntilStopped)
{
    CountingBehavior behavior;
    SetEngineLogBehavior(&behavior);
    StartEngineLog();
    StartEngineLog();
    EXPECT_EQ(behavior.calls, 1);
    StopEngineLog();
    // A second stop does nothing, and after a stop the next start runs the behaviour again.
    StopEngineLog();
    StartEngineLog();
    EXPECT_EQ(behavior.calls, 2);
}

TEST_F(EngineLogTest, PreparedBehavioursWriteTheirFilesFromStartToStop)
{
    // The behaviours open their logs by relative name, so the working directory is moved into the
    // temporary folder.
    systemtest::ScopedWorkingDirectory cwd(m_dir.Path());
    platform::ManualClock clock(1000);
    platform::SetClockSource(&clock);
    ResetElapsedSeconds();
    GetElapsedSeconds();

    MemoryLogBehavior memory;
    SetEngineLogBehavior(&memory);
    StartEngineLog();
    // Sends one channel too many on each side: 5 and 10 must not appear. Of the four that do, only
    // channel 9 is stamped, with zero because the manual clock stands still.
    for (int32_t c = 5; c <= 10; ++c)
        EngineLogMessage(c, "channel %d\n", c);
    // Flushed after each message: readable while the log runs.
    EXPECT_EQ(AfterHeader(ReadWholeFile("NiMemory.log")),
              (std::vector<std::string>{"channel 6", "channel 7", "channel 8",
                                        "0.000000: channel 9"}));
    StopEngineLog();
    EXPECT_EQ(Lines(ReadWholeFile("NiMemory.log")).size(), 12u); // footer written

    // A route left over from the memory log could point at the slot the profile log takes next,
    // and channel 6 would then turn up in the wrong file.
    for (int32_t c = 0; c < kEngineLogChannelCount; ++c)
        SetEngineLogChannelFile(c, -1);
    ProfileLogBehavior profile;
    SetEngineLogBehavior(&profile);
    StartEngineLog();
    for (int32_t c = 2; c <= 6; ++c)
        EngineLogMessage(c, "channel %d\n", c);
    StopEngineLog();
    EXPECT_EQ(Body(ReadWholeFile("NiProfile.log")),
              (std::vector<std::string>{"channel 3", "channel 4", "channel 5"}));
}

// Each of the 800 lines must match from stamp to message number, so a stamp split from its text or
// two mixed messages would fail. The order between threads is not checked.
TEST_F(EngineLogTest, ThreadsLogWholeMessages)
{
    const std::string path = m_dir / "threads.log";
    const int32_t slot = OpenEngineLogFile(path, 1, false, false);
    SetEngineLogChannelFile(1, slot);
    SetEngineLogChannelTimestamp(1, true);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i)
                EngineLogMessage(1, "thread %d message %d\n", t, i);
        });
    for (auto& th : threads)
        th.join();
    CloseEngineLogFile(slot);

    const auto body = Body(ReadWholeFile(path));
    ASSERT_EQ(body.size(), 800u);
    const std::regex whole(R"(\d+\.\d{6}: thread [0-3] message \d+)");
    for (const auto& line : body)
        ASSERT_TRUE(std::regex_match(line, whole)) << line;
}

TEST(ConvertLineEndsTest, Cases)
{
    struct Case
    {
        std::string in;
        std::string out;
    };
    // The result never exceeds 510 characters. After 508 characters there is room for CR and LF
    // and the rest is dropped; after 509 only the line feed fits, so it stays without a carriage
    // return. The function changes the string in place and returns its new length.
    const Case cases[] = {
        {"a\nb", "a\r\nb"},
        {"a\r\nb", "a\r\nb"},
        {"\n\n", "\r\n\r\n"},
        {"", ""},
        {std::string(600, 'x'), std::string(510, 'x')},
        {std::string(508, 'x') + "\nyz", std::string(508, 'x') + "\r\n"},
        {std::string(509, 'x') + "\nz", std::string(509, 'x') + "\n"},
    };
    for (const Case& c : cases)
    {
        std::string text = c.in;
        EXPECT_EQ(ConvertLineEnds(text), c.out.size());
        EXPECT_EQ(text, c.out);
    }
}
