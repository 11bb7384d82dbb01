/*
 * Checks TextBase's line breaking, cutting and line helpers, first against a fake character
 * measure with round widths, then against a real font. The fixture installs the fake in TextBase's
 * static state before a test and takes it out afterwards, so expected breaks can be worked out by
 * hand. FormatText returns the text and leaves two results behind, the cut flag and the line
 * count. The last test sets no fake and compares the wrapped lines with widths from FontCache.
 */
#include "game/gui/TextBase.h"

#include "game/gui/CharacterMeasure.h"
#include "game/gui/FontCache.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Every character 10 pixels wide, 'W' 30 and '#' 100; it notes the font asked for.
class FixedMeasure : public CharacterMeasure
{
public:
    void SelectFont(const std::string& face, uint16_t height) override
    {
        selected = face + "/" + std::to_string(height);
    }
    uint16_t GetCharWidth(const char16_t* c, uint32_t format) override
    {
        lastFormat = format;
        return *c == u'W' ? 30 : *c == u'#' ? 100 : 10;
    }
    std::string selected;
    uint32_t lastFormat = 0;
};

std::string Show(const std::u16string& text)
{
    // Makes breaks and carriage returns visible in a failure message. Only the low byte of other
    // characters is kept, so texts compared through it should stay within ASCII.
    std::string out;
    for (char16_t c : text)
        out += c == u'\n'   ? std::string("|")
               : c == u'\r' ? std::string("<CR>")
                            : std::string(1, char(c));
    return out;
}

class TextFormatting : public ::testing::Test
{
protected:
    // TextBase holds a pointer to this fixture's measure, which dies with the fixture; without the
    // reset in TearDown the pointer would dangle after the test.
    void SetUp() override { TextBase::SetCharacterMeasure(&measure); }
    void TearDown() override { TextBase::SetCharacterMeasure(nullptr); }
    FixedMeasure measure;
};
} // namespace

TEST_F(TextFormatting, FormatsAndWraps)
{
    constexpr uint8_t Wrap = TextBase::FormatWrap, Cut = TextBase::FormatCut,
                      Last = TextBase::FormatKeepLast;
    struct Case
    {
        const char16_t* text;
        uint8_t flags;
        // A line has to stay below the width, not just reach it: at 50, four characters of 10 fit
        // and a fifth, making 50, starts a new line.
        uint16_t width;
        uint16_t limit;
        // Lines are dropped from the top before the limit applies: of five lines, first 1 leaves
        // four, and limit 2 with FormatKeepLast keeps the last two of those.
        uint32_t first;
        const char16_t* expected;
        // FormatWrap alone also cuts to the limit and sets this. A width of 0 gives false right
        // after a case that gave true, so that path has to clear the flag too.
        bool cut;
    };
    const Case cases[] = {
        // The blank before "three" becomes the break.
        {u"one two three", Wrap, 80, 9, 0, u"one two\nthree", false},
        // No blank on the line: the break goes before the first character that does not fit.
        {u"abcdefghij", Wrap, 50, 9, 0, u"abcd\nefgh\nij", false},
        {u"abc\ndefg", Wrap, 50, 9, 0, u"abc\ndefg", false},
        {u"ab\r\ncd", Wrap, 50, 9, 0, u"ab \ncd", false},
        // A blank at the very start never breaks.
        {u" abcdef", Wrap, 30, 9, 0, u" a\nbc\nde\nf", false},
        // A character as wide as the line stands alone on it.
        {u"a#b", Wrap, 50, 9, 0, u"a\n#\nb", false},
        {u"# #", Wrap, 50, 9, 0, u"#\n#", false},
        {u"W W W", Wrap, 30, 9, 0, u"W\nW\nW", false},
        {u"#", Wrap, 50, 9, 0, u"#", false},
        {u"##\n#", Wrap, 50, 9, 0, u"#\n#\n#", false},
        // Dropping lines from the top.
        {u"aaaa bbbb cccc dddd eeee", Wrap, 50, 9, 2, u"cccc\ndddd\neeee", false},
        {u"aaaa bbbb cccc dddd eeee", Wrap, 50, 9, 5, u"", false},
        // Cutting to the limit: the first lines, or the last.
        {u"1\n2\n3\n4\n5\n6\n7\n8", Cut, 50, 3, 0, u"1\n2\n3", true},
        {u"1\n2\n3\n4\n5\n6\n7\n8", Cut | Last, 50, 3, 0, u"6\n7\n8", true},
        {u"1\n2\n3\n4\n5\n6\n7\n8", Wrap, 50, 3, 0, u"1\n2\n3", true},
        {u"1\n2\n3", Cut, 50, 3, 0, u"1\n2\n3", false},
        {u"aaaa bbbb cccc dddd eeee", Wrap | Cut | Last, 50, 2, 1, u"dddd\neeee", true},
        // Width or limit 0: unchanged, carriage returns too.
        {u"a\r\nb c d e f g", Wrap, 0, 3, 0, u"a\r\nb c d e f g", false},
        {u"a\r\nb c d e f g", Wrap, 50, 0, 0, u"a\r\nb c d e f g", false},
        // Neither wrap nor cut: carriage returns become blanks only.
        {u"a\r\nbbbbbbbbbb", 16 | 1, 20, 1, 7, u"a \nbbbbbbbbbb", false},
    };
    for (const Case& c : cases)
    {
        const std::u16string result =
            TextBase::FormatText(c.text, c.flags, c.width, c.limit, c.first, "Face", 12);
        EXPECT_EQ(Show(result), Show(c.expected)) << Show(c.text);
        EXPECT_EQ(TextBase::WasLastFormatCut(), c.cut) << Show(c.text);
    }
    EXPECT_EQ(measure.selected, "Face/12");
    EXPECT_EQ(measure.lastFormat, 5u); // DT_CENTER | DT_VCENTER
}

TEST_F(TextFormatting, LineCountOfTheLastWrap)
{
    const std::u16string five = u"aaaa bbbb cccc dddd eeee";
    // The count is taken before lines are dropped, so it stays 5 even when first lies past the
    // last line.
    for (uint32_t first : {0u, 2u, 5u, 9u})
    {
        TextBase::FormatText(five, TextBase::FormatWrap, 50, 9, first, "Face", 12);
        EXPECT_EQ(TextBase::GetLastFormatLineCount(), 5u);
    }
    // Without the wrap flag the count stays.
    TextBase::FormatText(u"1\n2", TextBase::FormatCut, 50, 9, 0, "Face", 12);
    EXPECT_EQ(TextBase::GetLastFormatLineCount(), 5u);
}

TEST_F(TextFormatting, LineHelpers)
{
    // The count is the number of breaks plus one, so empty text is one line and a trailing break
    // opens another.
    EXPECT_EQ(TextBase::CountLines(u"", u"\n"), 1u);
    EXPECT_EQ(TextBase::CountLines(u"a\nb\n", u"\n"), 3u);
    EXPECT_EQ(TextBase::CountLines(u"aaaa", u"aa"), 4u); // the search resumes one further
    EXPECT_EQ(TextBase::FindLineStart(u"a\nb", u"\n", 0), 0u);
    EXPECT_EQ(TextBase::FindLineStart(u"a\nb", u"\n", 1), 2u);
    // A line past the end gives the text's length, here 3.
    EXPECT_EQ(TextBase::FindLineStart(u"a\nb", u"\n", 5), 3u);
    // Erases from the first index up to, not including, the second; a start past the end or a
    // reversed range changes nothing.
    EXPECT_EQ(TextBase::EraseLines(u"a\nb\nc", u"\n", 0, 2), u"c");
    EXPECT_EQ(TextBase::EraseLines(u"a\nb\nc", u"\n", 1, 3), u"a");
    EXPECT_EQ(TextBase::EraseLines(u"a\nb\nc", u"\n", 1, 2),
              u"ac"); // the break before "c" goes too
    EXPECT_EQ(TextBase::EraseLines(u"a\nb\nc", u"\n", 5, 9), u"a\nb\nc");
    EXPECT_EQ(TextBase::EraseLines(u"a\nb\nc", u"\n", 2, 1), u"a\nb\nc");
    EXPECT_EQ(TextBase::GetLongestLineLength(u"ab\nabcd\nabc", u"\n"), 4u);
    EXPECT_EQ(TextBase::GetLongestLineLength(u"ab\nabc", u"\n"), 3u);
    EXPECT_EQ(TextBase::GetLongestLineLength(u"abcde", u"\n"), 5u);
    EXPECT_EQ(TextBase::GetLongestLineLength(u"", u"\n"), 0u);
}

TEST(TextFormattingOverARealFont, EveryWrappedLineFitsTheWidth)
{
    TextBase::SetCharacterMeasure(nullptr);
    const std::u16string text =
        u"The keepers feed the zebras at noon, and the visitors gather along the fence to watch "
        u"them; a gardener waters the palms while the jeep rail carries a full train past.";
    constexpr uint16_t Width = 120;
    const std::u16string wrapped =
        TextBase::FormatText(text, TextBase::FormatWrap, Width, 99, 0, "DejaVu Sans", 14);
    EXPECT_GT(TextBase::GetLastFormatLineCount(), 4u);
    FontCache& cache = FontCache::Instance();
    // Widths are measured with the font selected here, so face and height must match those given
    // to FormatText.
    cache.SelectFont("DejaVu Sans", 14);
    std::u16string joined;
    size_t start = 0;
    // With <= a break at the very end shows up as an empty last line, which the check below
    // rejects.
    while (start <= wrapped.size())
    {
        size_t end = wrapped.find(u'\n', start);
        if (end == std::u16string::npos)
            end = wrapped.size();
        const std::u16string line = wrapped.substr(start, end - start);
        EXPECT_LT(cache.GetTextWidth(line, 0), Width) << Show(line);
        EXPECT_FALSE(line.empty());
        joined += (start ? u" " : u"") + line;
        start = end + 1;
    }
    EXPECT_EQ(joined, text); // only blanks became breaks
}
