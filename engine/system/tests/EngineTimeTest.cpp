/*
 * Tests elapsed time on a manual clock that moves only when told to, so exact values can be
 * expected, and the default message box in headless mode. Clock source and message box settings
 * are process-wide, so they are put back when each test is done.
 */
#include "engine/system/EngineMessageBox.h"
#include "engine/system/EngineTime.h"

#include "platform/win32/Clock.h"
#include "platform/win32/MessageBox.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
class ElapsedSecondsTest : public ::testing::Test
{
protected:
    void SetUp() override { platform::SetClockSource(&m_clock); }
    // The clock is a fixture member, so the source is cleared before it is destroyed; the reset
    // drops a zero point taken from it.
    void TearDown() override
    {
        platform::SetClockSource(nullptr);
        ResetElapsedSeconds();
    }

    platform::ManualClock m_clock{1000};
};
} // namespace

TEST_F(ElapsedSecondsTest, ZeroIsTheFirstCall)
{
    m_clock.SetCounter(5000);
    ResetElapsedSeconds();
    m_clock.AdvanceSeconds(3.0); // time before the first call does not count
    EXPECT_DOUBLE_EQ(GetElapsedSeconds(), 0.0);
    m_clock.AdvanceSeconds(2.5);
    EXPECT_DOUBLE_EQ(GetElapsedSeconds(), 2.5);
    // At 1000 counts a second, 250 counts add 0.25 to the 2.5 so far.
    m_clock.AdvanceCounts(250);
    EXPECT_DOUBLE_EQ(GetElapsedSeconds(), 2.75);

    ResetElapsedSeconds(); // the zero moves to the next call
    EXPECT_DOUBLE_EQ(GetElapsedSeconds(), 0.0);
    m_clock.AdvanceSeconds(1.0);
    EXPECT_DOUBLE_EQ(GetElapsedSeconds(), 1.0);
}

// With three counts a second, integer division would give 0 and 1 where 1/3 and 5/3 are expected.
TEST_F(ElapsedSecondsTest, DividesInFloatingPoint)
{
    platform::ManualClock thirds(3);
    platform::SetClockSource(&thirds);
    ResetElapsedSeconds();
    EXPECT_DOUBLE_EQ(GetElapsedSeconds(), 0.0);
    thirds.AdvanceCounts(1);
    EXPECT_DOUBLE_EQ(GetElapsedSeconds(), 1.0 / 3.0);
    thirds.AdvanceCounts(4);
    EXPECT_DOUBLE_EQ(GetElapsedSeconds(), 5.0 / 3.0);
}

TEST(EngineMessageBoxTest, DefaultShowsATopmostOkBoxAndAnswersZero)
{
    ASSERT_EQ(EngineMessageBox, &DefaultEngineMessageBox);
    platform::SetHeadless(true);
    platform::ClearShownMessageBoxes();
    std::string sunk;
    platform::SetMessageBoxLogSink([&](std::string_view line) { sunk = line; });
    platform::SetMessageBoxScript({platform::IDCANCEL}); // whatever the box answers

    const int result = EngineMessageBox("Unable to create application", "Devazive Application", 7);

    // The sink writes to a local string through a reference, so it must be removed before the test
    // returns.
    platform::SetMessageBoxLogSink(nullptr);
    platform::SetMessageBoxScript({});
    // The scripted answer was cancel, yet the result is 0: the default function does not pass the
    // box's answer on.
    EXPECT_EQ(result, 0);
    ASSERT_EQ(platform::ShownMessageBoxes().size(), 1u);
    EXPECT_EQ(platform::ShownMessageBoxes().front(),
              "Devazive Application: Unable to create application");
    EXPECT_EQ(sunk, "Devazive Application: Unable to create application");
    platform::ClearShownMessageBoxes();
}
