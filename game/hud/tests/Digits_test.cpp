/*
 * Checks that Digits keeps values up to its limit, caps larger ones with an entry in the debug
 * log, and goes back to zero through both Clear and Init.
 */
#include "game/data/LogFiles.h"
#include "game/hud/Digits.h"
#include "game/hud/tests/HudTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using DigitsTest = hudtest::HudTest;

TEST_F(DigitsTest, ValuesAreClampedAtNinetyNineMinutes)
{
    Digits digits;
    // 5999 is 99 * 60 + 59, the largest value kept, so 6000 is the first to be capped and logged.
    digits.SetValue(5999);
    EXPECT_EQ(digits.GetValue(), 5999u);
    EXPECT_EQ(LogText("debug.log").find("Out of Range!"), std::string::npos);
    digits.SetValue(6000);
    EXPECT_EQ(digits.GetValue(), 5999u);
    const std::string log = LogText("debug.log");
    EXPECT_NE(log.find("FILE: \".\\Application\\Source\\Digits.cpp\", LINE: 223, COMMENT: "
                       "\"Out of Range!\""),
              std::string::npos)
        << log;
}

TEST_F(DigitsTest, ClearEmptiesTheValueAndTheLists)
{
    Digits digits;
    digits.SetValue(120);
    for (size_t i = 0; i < Digits::kListCount; ++i)
        digits.GetList(i).push_back(std::make_unique<uint8_t[]>(16));
    digits.Clear();
    EXPECT_EQ(digits.GetValue(), 0u);
    for (size_t i = 0; i < Digits::kListCount; ++i)
        EXPECT_TRUE(digits.GetList(i).empty());
    // A new nonzero value shows that Init resets it too.
    digits.SetValue(7);
    EXPECT_TRUE(digits.Init());
    EXPECT_EQ(digits.GetValue(), 0u);
}
} // namespace
