#include "engine/app/CommandLine.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// One numeric option read as an integer and as a float: the index found, the value read (the
// old value 7 when none), the error text, and an optional inclusive maximum.
struct NumberCase
{
    const char* text;
    float max; // 0: no range
    uint32_t index;
    int32_t integer;
    float real;
    const char* error;
};

const NumberCase kNumberCases[] = {
    {"-w 640", 0.0f, 1, 640, 640.0f, ""},
    {"x -w -5", 0.0f, 2, -5, -5.0f, ""},
    {"-w 640", 500.0f, 0, 7, 7.0f, "argument out of range"},
    {"-w 500", 500.0f, 1, 500, 500.0f, ""},
    {"-w", 0.0f, 0, 7, 7.0f, "option requires an argument"},
    {"-w -h", 0.0f, 0, 7, 7.0f, "option requires an argument"},
    {"-w abc", 0.0f, 0, 7, 7.0f, "option requires an argument"},
    {"-h 3", 0.0f, 0, 7, 7.0f, "option not found"},
};

TEST(CommandLine, NumericOptionsReadTheirArgumentOnce)
{
    for (const NumberCase& c : kNumberCases)
    {
        SCOPED_TRACE(c.text);
        CommandLine kInteger(c.text);
        if (c.max != 0.0f)
            kInteger.SetMax(c.max);
        int32_t iValue = 7;
        EXPECT_EQ(kInteger.Integer("w", iValue), c.index);
        EXPECT_EQ(iValue, c.integer);
        EXPECT_EQ(kInteger.GetErrorText(), c.error);
        if (c.index)
        {
            EXPECT_EQ(kInteger.Integer("w", iValue), 0u); // the option and its value are used
        }

        CommandLine kFloat(c.text);
        if (c.max != 0.0f)
            kFloat.SetMax(c.max);
        float fValue = 7.0f;
        EXPECT_EQ(kFloat.Float("w", fValue), c.index);
        EXPECT_EQ(fValue, c.real);
        EXPECT_EQ(kFloat.GetErrorText(), c.error);
    }
}

TEST(CommandLine, FloatKeepsTheFraction)
{
    CommandLine kLine("-scale 1.5 -n 2.5");
    float fValue = 0.0f;
    EXPECT_EQ(kLine.Float("scale", fValue), 1u);
    EXPECT_EQ(fValue, 1.5f);
    int32_t iValue = 0;
    EXPECT_EQ(kLine.Integer("n", iValue), 3u); // "%d" reads the leading digits
    EXPECT_EQ(iValue, 2);
}

TEST(CommandLine, RangesApplyToOneReadOnly)
{
    CommandLine kLine("-a 5 -b 5");
    kLine.SetMinExclusive(5.0f);
    int32_t iValue = 0;
    EXPECT_EQ(kLine.Integer("a", iValue), 0u);
    EXPECT_EQ(kLine.GetErrorText(), "argument out of range");
    EXPECT_EQ(kLine.Integer("b", iValue), 3u);
    EXPECT_EQ(iValue, 5);
}
} // namespace
