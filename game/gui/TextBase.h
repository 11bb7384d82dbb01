#pragma once
// The text widgets' common base. So far its class-wide text operations: formatting a text for a
// widget (word wrap at blanks to a pixel width, dropping lines scrolled out at the top, cutting
// to a line limit) and the line helpers they are made of. Lines are separated by the separator
// string; "\n" in the formatting.
// TODO: the widget part (text properties, colours, change flags) comes with the text widgets.
#include <cstdint>
#include <string>
#include <string_view>

class CharacterMeasure;

class TextBase
{
public:
    // Formatting flags (a text widget's "textformatting").
    static constexpr uint8_t FormatWrap = 2;     // break lines at blanks to fit the width
    static constexpr uint8_t FormatCut = 4;      // keep no more lines than the limit
    static constexpr uint8_t FormatKeepLast = 8; // cutting keeps the last lines

    // Width 0 or line limit 0 give the text back unchanged. Otherwise carriage returns become
    // blanks; with the wrap flag the text is wrapped, its line count kept, the first lines
    // dropped and the rest cut to the limit; with the cut flag alone it is cut to the limit.
    static std::u16string FormatText(std::u16string text, uint8_t flags, uint16_t width,
                                     uint16_t lineLimit, uint32_t firstLine,
                                     const std::string& faceName, uint16_t fontHeight);
    // Greedy wrap, one character at a time, measured in the face and height: a line that
    // reaches the width breaks at its last break character (replaced by the line break's first
    // character), else before the character that does not fit. A character at least as wide
    // as the whole line stands alone on its line.
    static std::u16string WrapText(std::u16string text, std::u16string_view lineBreak,
                                   std::u16string_view breakString, uint16_t width,
                                   const std::string& faceName, uint16_t fontHeight);
    // One more than the separator's occurrences.
    static uint32_t CountLines(std::u16string_view text, std::u16string_view separator);
    // 0 for n = 0; else the index after the n-th separator, or the text's length.
    static size_t FindLineStart(std::u16string_view text, std::u16string_view separator,
                                uint32_t n);
    // The text without lines from to to - 1, the separator before them included: (0, k) drops
    // the first k lines, (k, count) keeps the first k.
    static std::u16string EraseLines(std::u16string_view text, std::u16string_view separator,
                                     uint32_t from, uint32_t to);
    static size_t GetLongestLineLength(std::u16string_view text, std::u16string_view separator);

    // Results of the last formatting: the line count of the last wrapped text, and whether
    // lines were cut away.
    static uint32_t GetLastFormatLineCount() { return ms_LastLineCount; }
    static bool WasLastFormatCut() { return ms_LastCut; }

    // The measure the wrap uses; null: the font cache.
    static void SetCharacterMeasure(CharacterMeasure* measure) { ms_Measure = measure; }

private:
    static std::u16string Cut(std::u16string text, uint8_t flags, uint16_t lineLimit);

    static uint32_t ms_LastLineCount;
    static bool ms_LastCut;
    static CharacterMeasure* ms_Measure;
};
