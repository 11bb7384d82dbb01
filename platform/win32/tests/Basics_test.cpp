/*
 * Checks the basic Win32-style services the game code calls: random numbers, time, text
 * conversion, locking, threads, message boxes and the quit request. Clock source, message-box
 * script and quit request are shared by the whole process, so a test that uses one first puts it
 * into a known state. The clock tests end by passing a null source, because their manual clocks
 * are locals and the installed pointer must not outlive them.
 */
#include "platform/win32/Clock.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/CriticalSection.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/Random.h"
#include "platform/win32/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

TEST(CrtRandom, MatchesTheRunTimeSequence)
{
    // The first values of the C run time's generator seeded with 1 and with 42.
    platform::CrtRandom r(1);
    // The generator steps by state * 214013 + 2531011 and returns bits 16 to 30: from seed 1 the
    // state becomes 2745024, and 2745024 >> 16 is 41.
    const int32_t expected1[] = {41, 18467, 6334, 26500, 19169};
    for (int32_t e : expected1)
        EXPECT_EQ(r.Next(), e);
    // Seeding again restarts the sequence, whatever was drawn before.
    r.Seed(42);
    EXPECT_EQ(r.Next(), 175);
    EXPECT_EQ(r.Next(), 400);
    for (int i = 0; i < 10000; ++i)
    {
        const int32_t v = r.Next();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, platform::kRandMax);
    }
}

TEST(Clock, ManualClockDrivesCounterMillisecondsAndSleep)
{
    // At 1000 counts per second one count is one millisecond, so 2.5 seconds read as 2500 in both
    // the counter and the millisecond time.
    platform::ManualClock clock(1000);
    platform::SetClockSource(&clock);
    int64_t c = -1, f = 0;
    platform::QueryPerformanceFrequency(&f);
    EXPECT_EQ(f, 1000);
    clock.AdvanceSeconds(2.5);
    platform::QueryPerformanceCounter(&c);
    EXPECT_EQ(c, 2500);
    EXPECT_EQ(platform::TimeGetTime(), 2500u);
    platform::Sleep(250); // advances, never waits
    EXPECT_EQ(platform::TimeGetTime(), 2750u);
    // Null brings back the default source, whose readings may be equal but must not run backwards.
    platform::SetClockSource(nullptr);
    int64_t a = 0, b = 0;
    platform::QueryPerformanceCounter(&a);
    platform::QueryPerformanceCounter(&b);
    EXPECT_LE(a, b);
}

TEST(Clock, OnlyTheInstallingThreadsSleepsMoveAManualClock)
{
    platform::ManualClock clock(1000);
    platform::SetClockSource(&clock);
    platform::Sleep(40);
    EXPECT_EQ(clock.Counter(), 40);
    // Another thread (a loader, the sound) sleeps in real time and leaves the clock alone,
    // though it reads the same time.
    std::chrono::steady_clock::duration slept{};
    uint32_t seen = 0;
    std::thread other([&] {
        // The standard clock is used here because it does not depend on the installed source. Only
        // a lower bound is checked, since a sleep may overrun.
        const auto start = std::chrono::steady_clock::now();
        platform::Sleep(20);
        slept = std::chrono::steady_clock::now() - start;
        seen = platform::TimeGetTime();
    });
    // Joining first makes the plain variables written by the thread readable here without a lock.
    other.join();
    EXPECT_GE(slept, std::chrono::milliseconds(20));
    EXPECT_EQ(seen, 40u);
    EXPECT_EQ(clock.Counter(), 40);
    // Installed from that other thread, the clock is moved by its sleeps instead.
    std::thread installer([&] {
        // Installing a clock makes the calling thread the one whose sleeps move it: 40 + 100 =
        // 140. The main thread loses that role, so its next sleep takes real time.
        platform::SetClockSource(&clock);
        platform::Sleep(100);
    });
    installer.join();
    EXPECT_EQ(clock.Counter(), 140);
    const auto start = std::chrono::steady_clock::now();
    platform::Sleep(20);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
    EXPECT_EQ(clock.Counter(), 140);
    platform::SetClockSource(nullptr);
}

TEST(Clock, TheFrameClockMovesWithTheWaitsAndLeavesTheMeasuringClockOnRealTime)
{
    // A test's manual clock drives the measurements as well.
    platform::ManualClock manual(1000);
    platform::SetClockSource(&manual);
    EXPECT_EQ(&platform::GetMeasuringClock(), &manual);

    // The frame clock is itself a manual clock, but unlike one set by a test it is not used for
    // measuring.
    platform::InstallFrameClock();
    platform::ClockSource& frame = platform::GetClockSource();
    ASSERT_NE(dynamic_cast<platform::ManualClock*>(&frame), nullptr);
    ASSERT_NE(&frame, &manual);
    platform::ClockSource& measuring = platform::GetMeasuringClock();
    EXPECT_NE(&measuring, &frame);
    const uint32_t before = platform::TimeGetTime();
    const int64_t measuredBefore = measuring.Counter();
    platform::Sleep(3600 * 1000); // an hour of the program's time, at once
    EXPECT_EQ(platform::TimeGetTime() - before, 3600u * 1000u);
    const int64_t measured = measuring.Counter() - measuredBefore;
    EXPECT_GE(measured, 0);
    // Ten minutes of slack for a slow machine is still far below the hour slept, so a measuring
    // clock that followed the frame clock would fail.
    EXPECT_LT(measured, 600 * measuring.Frequency());
    platform::SetClockSource(nullptr);
    EXPECT_EQ(&platform::GetMeasuringClock(), &platform::GetClockSource());
}

TEST(CodePage, Windows1252RoundTripsAndUnmappedBecomesQuestionMark)
{
    // The literal is split after \xDF because a hex escape would take the following "e" as another
    // digit. Byte 0x81 has no character in Windows-1252 and passes through as U+0081, which keeps
    // the round trip exact.
    const std::string narrow = "Gr\xFC\xDF" "e \x80 \x93x\x94 \x81";
    const std::u16string wide = platform::Cp1252ToUtf16(narrow);
    EXPECT_EQ(wide, u"Gr\u00FC\u00DFe \u20AC \u201Cx\u201D \u0081");
    EXPECT_EQ(platform::Utf16ToCp1252(wide), narrow);
    EXPECT_EQ(platform::Utf16ToCp1252(u"\u4E2D\U0001F600!"), "?" "?!");
    EXPECT_EQ(platform::Utf16ToUtf8(u"\u00FC\u20AC\U0001F600"), "\xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(platform::Utf8ToUtf16("\xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80"), u"\u00FC\u20AC\U0001F600");
    // The stray byte becomes one replacement character, and the cut-off sequence gives one for
    // each of its two bytes.
    EXPECT_EQ(platform::Utf8ToUtf16("a\xFF" "b\xE2\x82"), u"a\uFFFDb\uFFFD\uFFFD");
}

TEST(CriticalSection, RecordsOwnerAndRecursionAndExcludesOtherThreads)
{
    platform::CriticalSection cs;
    EXPECT_EQ(cs.OwningThread(), 0u);
    cs.Enter();
    cs.Enter();
    EXPECT_EQ(cs.OwningThread(), platform::GetCurrentThreadId());
    EXPECT_EQ(cs.RecursionCount(), 2);
    // Starts as true so that only a refused TryEnter can make the check pass. It needs another
    // thread, as the owner may enter again.
    bool otherGotIt = true;
    std::thread([&] { otherGotIt = cs.TryEnter(); }).join();
    EXPECT_FALSE(otherGotIt);
    // Two Enter calls need two Leave calls; after the first the section is still owned.
    cs.Leave();
    EXPECT_EQ(cs.OwningThread(), platform::GetCurrentThreadId());
    cs.Leave();
    EXPECT_EQ(cs.OwningThread(), 0u);

    // A plain int on purpose: without exclusion, increments would get lost and the total fall
    // short of 4 * 1000.
    int counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 1000; ++i)
            {
                platform::ScopedLock lock(cs);
                ++counter;
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(counter, 4000);
}

TEST(Thread, StartsSuspendedAndReportsExitCode)
{
    std::atomic<bool> ran{false};
    platform::Thread t([&] {
        ran = true;
        return 7u;
    });
    // The timed wait gives a wrongly started thread 20 ms to show itself, and returns false
    // because the thread has not ended.
    EXPECT_FALSE(t.Wait(20));
    EXPECT_FALSE(ran);
    EXPECT_EQ(t.ExitCode(), platform::Thread::kStillActive);
    t.Resume();
    EXPECT_TRUE(t.Wait());
    EXPECT_TRUE(ran);
    EXPECT_EQ(t.ExitCode(), 7u);
    EXPECT_FALSE(t.IsRunning());
}

TEST(MessageBox, HeadlessBoxesLogTextAndAnswerFromTheScript)
{
    platform::SetHeadless(true);
    std::vector<std::string> sink;
    platform::SetMessageBoxLogSink([&](std::string_view s) { sink.emplace_back(s); });
    platform::ClearShownMessageBoxes();
    // One scripted answer serves the first box only; the four after it fall back to their default.
    platform::SetMessageBoxScript({platform::IDCANCEL});
    EXPECT_EQ(platform::MessageBox("Really?", "Warning", platform::MB_OKCANCEL), platform::IDCANCEL);
    // Script used up: the first button of each set.
    EXPECT_EQ(platform::MessageBox("a", "b", platform::MB_OKCANCEL), platform::IDOK);
    EXPECT_EQ(platform::MessageBox("a", "b", platform::MB_YESNO), platform::IDYES);
    EXPECT_EQ(platform::MessageBox("a", "b", platform::MB_ABORTRETRYIGNORE), platform::IDABORT);
    EXPECT_EQ(platform::MessageBox("a", "b", platform::MB_RETRYCANCEL), platform::IDRETRY);
    ASSERT_EQ(sink.size(), 5u);
    EXPECT_EQ(sink[0], "Warning: Really?");
    EXPECT_EQ(platform::ShownMessageBoxes().size(), 5u);
    // The sink captures a local vector, so it has to be removed before the test returns.
    platform::SetMessageBoxLogSink(nullptr);
}

TEST(QuitRequest, IsKeptUntilCleared)
{
    platform::ClearQuitRequest();
    EXPECT_FALSE(platform::IsQuitRequested());
    platform::RequestQuit(3);
    EXPECT_TRUE(platform::IsQuitRequested());
    EXPECT_EQ(platform::QuitExitCode(), 3);
    platform::ClearQuitRequest();
    EXPECT_FALSE(platform::IsQuitRequested());
}
