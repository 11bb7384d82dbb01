/*
 * Drives TimerImpl and Stopwatch from a hand-advanced clock, so elapsed time is exact and no test
 * sleeps. The clock source is process-wide state: it is installed before a timer or stopwatch is
 * built and reset to null after they are gone. Time moves only when a test advances the clock, and
 * a timer notices it only at its next Tick, which also runs due entries.
 */
#include "game/shell/Stopwatch.h"
#include "game/shell/TimerImpl.h"

#include "platform/win32/Clock.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct TimerTest : ::testing::Test
{
    // A fixture member outlives the test body, so timers declared there are destroyed while this
    // clock is still installed.
    platform::ManualClock clock{1000000};
    void SetUp() override { platform::SetClockSource(&clock); }
    void TearDown() override { platform::SetClockSource(nullptr); }
    float Tick(TimerImpl& timer, double seconds)
    {
        clock.AdvanceSeconds(seconds);
        return timer.Tick();
    }
};
} // namespace

TEST_F(TimerTest, TickMeasuresTheStepAndAdvancesBothTimes)
{
    TimerImpl timer;
    EXPECT_NEAR(Tick(timer, 0.25), 0.25f, 1e-6);
    EXPECT_NEAR(Tick(timer, 0.5), 0.5f, 1e-6);
    EXPECT_NEAR(timer.GetGameTime(), 0.75f, 1e-6);
    EXPECT_NEAR(timer.GetRealTime(), 0.75f, 1e-6);
}

TEST_F(TimerTest, RepeatingEntryFiresAfterItsIntervalHasFullyPassedAndCatchesUpOnePerTick)
{
    TimerImpl timer;
    // Moves time off zero first: an entry counts from the moment it is added. Counted from zero,
    // it would already be overdue at 10.5 s.
    Tick(timer, 10.0);
    std::vector<float> fired;
    const uint32_t id = timer.AddTimer(
        0.5f, [&](float interval, float game, float) { EXPECT_EQ(interval, 0.5f); fired.push_back(game); },
        true);
    Tick(timer, 0.5); // exactly the interval: not yet
    EXPECT_TRUE(fired.empty());
    Tick(timer, 0.01);
    EXPECT_EQ(fired.size(), 1u);
    EXPECT_EQ(timer.RemoveTimer(id), 1u);

    // A 1-s entry and a 3-s step: one firing, then one per tick until it has caught up.
    const uint32_t second = timer.AddTimer(1.0f, [&](float, float game, float) { fired.push_back(game); }, true);
    fired.clear();
    // Added at 10.51, the entry fires at 11.52 and its start becomes 11.51, not 11.52. The 3-s
    // step reaches 14.52 and fires once, the next two ticks use up the starts 12.51 and 13.51, and
    // then nothing is due until after 15.51.
    Tick(timer, 1.01); // start + 1 passed: fires, start moves on by 1
    Tick(timer, 3.0);
    EXPECT_EQ(fired.size(), 2u);
    Tick(timer, 0.001);
    Tick(timer, 0.001);
    EXPECT_EQ(fired.size(), 4u);
    Tick(timer, 0.001);
    EXPECT_EQ(fired.size(), 4u); // caught up
    EXPECT_EQ(timer.RemoveTimer(second), 1u);
}

TEST_F(TimerTest, OneShotFiresOnceAndIsGone)
{
    TimerImpl timer;
    int calls = 0;
    const uint32_t id = timer.AddTimer(1.0f, [&](float, float, float) { ++calls; }, false);
    const uint32_t empty = timer.AddTimer(1.0f, TimerImpl::Callback(), false);
    EXPECT_GT(empty, id); // ids keep rising
    Tick(timer, 2.0);
    Tick(timer, 2.0);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(timer.RemoveTimer(id), 0u);
    EXPECT_EQ(timer.RemoveTimer(empty), 0u); // an empty callback is removed as usual
}

TEST_F(TimerTest, CallbacksMayAddAndRemoveEntriesDuringTheRun)
{
    TimerImpl timer;
    std::vector<int> order;
    // The lambdas capture these ids by reference, because they are assigned only after the first
    // callback has been created.
    uint32_t second = 0, added = 0;
    timer.AddTimer(1.0f, [&](float, float, float) {
        order.push_back(1);
        timer.RemoveTimer(second); // the entry after the current one
        added = timer.AddTimer(0.1f, [&](float, float, float) { order.push_back(9); }, false);
    }, true);
    second = timer.AddTimer(1.0f, [&](float, float, float) { order.push_back(2); }, true);
    uint32_t self = 0;
    self = timer.AddTimer(1.0f, [&](float, float, float) {
        order.push_back(3);
        timer.RemoveTimer(self); // the entry being called
    }, true);
    Tick(timer, 1.5);
    EXPECT_EQ(order, (std::vector<int>{1, 3})); // the added entry is not due in this run
    // Left are the first repeating entry, next due after 2.0 s, and the added one, due after 1.6
    // s. The tick to 1.7 s therefore runs only the latter.
    EXPECT_EQ(timer.GetTimerCount(), 2u);
    Tick(timer, 0.2);
    EXPECT_EQ(order, (std::vector<int>{1, 3, 9}));
    EXPECT_EQ(timer.RemoveTimer(added), 0u);
}

TEST_F(TimerTest, InnerTickFromACallbackAdvancesTimeButRunsNoEntries)
{
    TimerImpl timer;
    int outer = 0, other = 0;
    timer.AddTimer(1.0f, [&](float, float, float) {
        ++outer;
        Tick(timer, 5.0); // a modal box ticking the timer
    }, false);
    timer.AddTimer(100.0f, [&](float, float, float) { ++other; }, false);
    Tick(timer, 1.5);
    // The outer entry is not called again by the nested tick, although time has moved on to 6.5 s.
    EXPECT_EQ(outer, 1);
    EXPECT_EQ(other, 0);
    EXPECT_NEAR(timer.GetGameTime(), 6.5f, 1e-5);
}

TEST(Timer, WithoutACounterFrequencyTimeStandsStill)
{
    struct NoCounter : platform::ClockSource
    {
        // Counter() moves this value by 1000 per call while Milliseconds() only reads it, so a lap
        // of exactly 0.25 s shows that the counter was not used.
        int64_t c = 0;
        int64_t Counter() override { return c += 1000; }
        int64_t Frequency() override { return 0; }
        uint32_t Milliseconds() override { return static_cast<uint32_t>(c); }
    } clock;
    platform::SetClockSource(&clock);
    {
        TimerImpl timer;
        int calls = 0;
        // Even a zero interval needs time to move past its start, so this entry never becomes due.
        timer.AddTimer(0.0f, [&](float, float, float) { ++calls; }, true);
        EXPECT_EQ(timer.Tick(), 0.0f);
        EXPECT_EQ(calls, 0);

        // A stopwatch asked for high resolution measures in milliseconds here.
        Stopwatch watch(true);
        EXPECT_FALSE(watch.IsHighResolution());
        watch.Restart();
        clock.c += 250;
        EXPECT_NEAR(watch.Lap(), 0.25f, 1e-6);
    }
    platform::SetClockSource(nullptr);
}

TEST_F(TimerTest, StopwatchLapsMeasureFromTheLastLap)
{
    Stopwatch watch(true);
    EXPECT_TRUE(watch.IsHighResolution());
    watch.Restart();
    clock.AdvanceSeconds(0.5);
    EXPECT_NEAR(watch.Lap(), 0.5f, 1e-6);
    clock.AdvanceSeconds(0.125);
    // A lap also restarts the measurement; otherwise this would read 0.625.
    EXPECT_NEAR(watch.Lap(), 0.125f, 1e-6);
}

TEST_F(TimerTest, TimeToNextDueIsTheEarliestEntryInRealSeconds)
{
    TimerImpl timer;
    EXPECT_LT(timer.GetTimeToNextDue(), 0.0f); // no entry
    timer.AddTimer(0.5f, nullptr, true);
    timer.AddTimer(0.25f, nullptr, false);
    EXPECT_NEAR(timer.GetTimeToNextDue(), 0.25f, 1e-6);
    Tick(timer, 0.125);
    EXPECT_NEAR(timer.GetTimeToNextDue(), 0.125f, 1e-6);
    Tick(timer, 0.25); // the one-shot entry ran and is gone
    // At 0.375 s the repeating entry, due at 0.5, is the only one left.
    EXPECT_NEAR(timer.GetTimeToNextDue(), 0.125f, 1e-6);
}
