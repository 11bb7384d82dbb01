#pragma once
// Small helpers of the menu screens' tests: numbered text lines and the scroll range.
#include "game/gui/ScrollBar.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace menutest
{
// n lines "L0" to "L<n-1>", joined by the line break.
inline std::u16string Lines(int n, const std::u16string& lineBreak = u"\n")
{
    std::u16string text;
    for (int i = 0; i < n; ++i)
    {
        if (i)
            text += lineBreak;
        text += u"L";
        for (char c : std::to_string(i))
            text += static_cast<char16_t>(c);
    }
    return text;
}

// The scroll bar's highest thumb position (its lowest must be 0).
inline int32_t RangeMax(const ScrollBar* bar)
{
    int32_t low, high;
    bar->GetThumbRange(low, high);
    EXPECT_EQ(low, 0);
    return high;
}
} // namespace menutest
