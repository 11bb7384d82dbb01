/*
 * Checks how values turn into text and back, and the small helpers that cut tokens and paths.
 * Numbers are written in plain form and composites as comma-separated components. Reading takes
 * what it can from the start of the text and falls back to a default value instead of reporting an
 * error. The structs below are local to this file, so the conversions have to recognise a
 * composite by its members and not by its name.
 */
#include "game/data/Conversions.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{
// Stand-ins with the members of the engine's and the path finder's value types.
struct Color
{
    float r, g, b;
};
struct ColorA
{
    float r, g, b, a;
};
struct Point3
{
    float x, y, z;
};
struct Position
{
    // The third member is called cell, not z; the reader starts it at -1 while the coordinates of
    // a Point3 start at 0.
    int32_t x, y, cell;
};
enum SampleCode : int32_t
{
    SAMPLE_NONE = -1,
    SAMPLE_WALK = 7,
};
} // namespace

TEST(ValueText, WritesEveryTypeInItsTextForm)
{
    // With a signed char, 200 is stored as 200 - 256 = -56. Both char types are written as
    // numbers, not as characters.
    EXPECT_EQ(ValueToNarrow(static_cast<char>(200)), "-56");
    EXPECT_EQ(ValueToNarrow(static_cast<unsigned char>(200)), "200");
    EXPECT_EQ(ValueToNarrow(static_cast<int16_t>(-300)), "-300");
    EXPECT_EQ(ValueToNarrow(static_cast<uint32_t>(4000000000u)), "4000000000");
    EXPECT_EQ(ValueToNarrow(static_cast<int64_t>(-9000000000)), "-9000000000");
    EXPECT_EQ(ValueToNarrow(true), "1");
    EXPECT_EQ(ValueToWide(false), u"0");
    EXPECT_EQ(ValueToNarrow(0.5), "0.5");
    EXPECT_EQ(ValueToNarrow(100.0f), "100");
    // Floating-point text keeps six significant digits, so a value with more digits does not read
    // back exactly.
    EXPECT_EQ(ValueToNarrow(1.0 / 3.0), "0.333333");
    EXPECT_EQ(ValueToNarrow(123456789.0), "1.23457e+08");
    EXPECT_EQ(ValueToNarrow(SAMPLE_NONE), "-1");
    EXPECT_EQ(ValueToWide(SAMPLE_WALK), u"7");
    EXPECT_EQ(ValueToNarrow(Point3{1, 0.5f, -2}), "1,0.5,-2");
    EXPECT_EQ(ValueToWide(Color{0.25f, 1, 0}), u"0.25,1,0");
    EXPECT_EQ(ValueToWide(ColorA{0.25f, 1, 0, 0.5f}), u"0.25,1,0,0.5");
    EXPECT_EQ(ValueToNarrow(Position{3, -4, 17}), "3,-4,17");
    EXPECT_EQ(ValueToNarrow(std::string("as is")), "as is");
    // The byte 0xE4 becomes the character U+00E4, so narrow strings are widened and not copied as
    // they are.
    EXPECT_EQ(ValueToWide(std::string("\xE4")), u"\u00E4");
    EXPECT_EQ(ValueToNarrow(std::u16string(u"\u0141x")), "Ax"); // U+0141 keeps its low byte 0x41
}

TEST(ValueText, ReadsScalarsFromTheStartOfTheText)
{
    // Leading blanks are skipped and reading stops at the first character that does not fit the
    // number.
    EXPECT_EQ(WideToValue<int32_t>(u"12abc"), 12);
    EXPECT_EQ(WideToValue<int32_t>(u"  -7"), -7);
    EXPECT_EQ(WideToValue<int16_t>(u"70000"), 4464); // cut to 16 bits
    EXPECT_EQ(WideToValue<char>(u"-56"), static_cast<char>(200));
    // Values beyond the type wrap around: 300 - 256 = 44.
    EXPECT_EQ(WideToValue<uint8_t>(u"300"), 44);
    EXPECT_EQ(WideToValue<uint32_t>(u"4000000000"), 4000000000u);
    EXPECT_EQ(WideToValue<int64_t>(u"-9000000000"), -9000000000);
    EXPECT_FLOAT_EQ(WideToValue<float>(u"1.5e+008"), 1.5e8f);
    EXPECT_DOUBLE_EQ(WideToValue<double>(u"0.25"), 0.25);
    EXPECT_EQ(WideToValue<SampleCode>(u"7"), SAMPLE_WALK);
    EXPECT_EQ(WideToValue<std::string>(u"ab\u00E4"), "ab\xE4");
    EXPECT_EQ(WideToValue<std::u16string>(u"same"), u"same");
    // Text without a number gives 0, which a caller cannot tell from a written "0".
    EXPECT_EQ(WideToValue<int32_t>(u"none"), 0);
}

TEST(ValueText, ReadsBoolOnlyFromZeroOrOne)
{
    EXPECT_TRUE(WideToValue<bool>(u"1"));
    EXPECT_FALSE(WideToValue<bool>(u"0"));
    // Neither a word nor another number counts as true, unlike the C++ conversion, where 2 would.
    EXPECT_FALSE(WideToValue<bool>(u"true"));
    EXPECT_FALSE(WideToValue<bool>(u"2"));
}

TEST(ValueText, ReadsCompositesWithAnySeparatorAndKeepsUnreadComponents)
{
    const Color c = WideToValue<Color>(u"0.5, 0.25 ,1");
    EXPECT_FLOAT_EQ(c.r, 0.5f);
    EXPECT_FLOAT_EQ(c.g, 0.25f);
    EXPECT_FLOAT_EQ(c.b, 1.0f);
    const Color semi = WideToValue<Color>(u"1;2;3");
    EXPECT_FLOAT_EQ(semi.b, 3.0f);
    const Color two = WideToValue<Color>(u"1,2");
    EXPECT_FLOAT_EQ(two.g, 2.0f);
    // The missing third component keeps its starting value 0.
    EXPECT_FLOAT_EQ(two.b, 0.0f);
    const Position p = WideToValue<Position>(u"3,4");
    EXPECT_EQ(p.x, 3);
    EXPECT_EQ(p.y, 4);
    // The unread cell stays at -1, so it cannot be mistaken for cell 0.
    EXPECT_EQ(p.cell, -1);
    const Point3 q = WideToValue<Point3>(u"1,x,3");
    EXPECT_FLOAT_EQ(q.x, 1.0f);
    // Reading ends at the "x": y keeps 0, and z keeps 0 as well although a 3 follows.
    EXPECT_FLOAT_EQ(q.y, 0.0f);
    EXPECT_FLOAT_EQ(q.z, 0.0f);
}

TEST(ValueText, NarrowAndWideThroughTheAnsiCodePage)
{
    // In the ANSI code page the byte 0x80 is the euro sign U+20AC, so widening the bytes unchanged
    // would fail here.
    EXPECT_EQ(NarrowToWide("\x80 \xE9"), u"\u20AC \u00E9");
    EXPECT_EQ(NarrowToWide(""), u"");
    EXPECT_EQ(WideToNarrow(u"\u00E9z"), "\xE9z");
}

TEST(ValueText, SplitFirstTokenTakesOneTokenAtATime)
{
    struct Case
    {
        std::u16string source, token, rest;
    };
    // A leading separator gives an empty token and still counts as success. After "a," the rest is
    // empty, so a loop over the tokens ends without a last empty one.
    for (const Case& c : {Case{u"a,b,c", u"a", u"b,c"}, Case{u",b", u"", u"b"},
                          Case{u"c", u"c", u""}, Case{u"a,", u"a", u""}})
    {
        std::u16string source = c.source, token = u"old";
        EXPECT_TRUE(SplitFirstToken(source, token, u","));
        EXPECT_EQ(token, c.token);
        EXPECT_EQ(source, c.rest);
    }
    std::u16string empty, token = u"old";
    EXPECT_FALSE(SplitFirstToken(empty, token, u","));
    // On an empty source the token is left alone, so callers must check the result before using
    // it.
    EXPECT_EQ(token, u"old");
}

TEST(ValueText, SplitsPathsAtTheLastBackslash)
{
    struct Case
    {
        const char* path;
        const char* folder;
        const char* file;
    };
    // The slash is no separator here: "a/b" is a file name as a whole. The paths "\c" and "c" give
    // the same two parts.
    for (const Case& c : {Case{"a\\b\\c", "a\\b", "c"}, Case{"c", "", "c"}, Case{"a\\", "a", ""},
                          Case{"\\c", "", "c"}, Case{"a/b", "", "a/b"}, Case{"", "", ""}})
    {
        EXPECT_EQ(FolderOfPath(c.path), c.folder) << c.path;
        EXPECT_EQ(FileNameOfPath(c.path), c.file) << c.path;
    }
}

TEST(ValueText, ReadsNarrowTextAsTheWideReadersDo)
{
    struct Case
    {
        const char* text;
        float value;
        int32_t integer;
        bool flag;
    };
    // The same text can give different answers: " 0.25x" is 0.25 as a float, but the integer
    // reader stops at the point and gives 0.
    for (const Case& c :
         {Case{"1", 1.0f, 1, true}, Case{" 0.25x", 0.25f, 0, false}, Case{"-7", -7.0f, -7, false},
          Case{"2", 2.0f, 2, false}, Case{"abc", 0.0f, 0, false}, Case{"", 0.0f, 0, false}})
    {
        EXPECT_FLOAT_EQ(NarrowToValue(c.text), c.value) << c.text;
        EXPECT_EQ(NarrowToInt(c.text), c.integer) << c.text;
        EXPECT_EQ(NarrowToBool(c.text), c.flag) << c.text;
    }
}
