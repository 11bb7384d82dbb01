#include "game/gui/TextBase.h"

#include "game/gui/FontCache.h"
#include "platform/gdi/Gdi.h"

#include <algorithm>

uint32_t TextBase::ms_LastLineCount = 0;
bool TextBase::ms_LastCut = false;
CharacterMeasure* TextBase::ms_Measure = nullptr;

namespace
{
constexpr std::u16string_view kLineBreak = u"\n";
constexpr std::u16string_view kBlank = u" ";
// The flags the wrap measures with.
constexpr uint32_t kMeasureFormat = platform::DT_CENTER | platform::DT_VCENTER;

// The position of the n-th separator (n from 1; searching goes on one character after each);
// npos when there are fewer.
size_t FindSeparator(std::u16string_view text, std::u16string_view separator, uint32_t n)
{
    if (separator.empty())
        return std::u16string_view::npos;
    size_t at = text.find(separator);
    for (uint32_t found = 1; found < n && at != std::u16string_view::npos; ++found)
        at = text.find(separator, at + 1);
    return at;
}
} // namespace

std::u16string TextBase::Cut(std::u16string text, uint8_t flags, uint16_t lineLimit)
{
    const uint32_t count = CountLines(text, kLineBreak);
    if (count <= lineLimit)
        return text;
    ms_LastCut = true;
    if (flags & FormatKeepLast)
        return EraseLines(text, kLineBreak, 0, count - lineLimit);
    return EraseLines(text, kLineBreak, lineLimit, count);
}

std::u16string TextBase::FormatText(std::u16string text, uint8_t flags, uint16_t width,
                                    uint16_t lineLimit, uint32_t firstLine,
                                    const std::string& faceName, uint16_t fontHeight)
{
    ms_LastCut = false;
    if (width == 0 || lineLimit == 0)
        return text;
    std::replace(text.begin(), text.end(), u'\r', u' ');
    if (flags & FormatWrap)
    {
        text = WrapText(std::move(text), kLineBreak, kBlank, width, faceName, fontHeight);
        ms_LastLineCount = CountLines(text, kLineBreak);
        if (firstLine != 0)
        {
            if (ms_LastLineCount <= firstLine)
                text.clear();
            else
                text = EraseLines(text, kLineBreak, 0, firstLine);
        }
        text = Cut(std::move(text), flags, lineLimit);
    }
    if (flags & FormatCut)
        text = Cut(std::move(text), flags, lineLimit);
    return text;
}

std::u16string TextBase::WrapText(std::u16string text, std::u16string_view lineBreak,
                                  std::u16string_view breakString, uint16_t width,
                                  const std::string& faceName, uint16_t fontHeight)
{
    CharacterMeasure& measure = ms_Measure ? *ms_Measure : FontCache::Instance();
    measure.SelectFont(faceName, fontHeight);
    if (lineBreak.empty() || breakString.empty())
        return text;
    const char16_t breakCharacter = breakString[0];
    const char16_t lineBreakCharacter = lineBreak[0];
    uint32_t running = 0; // wide enough never to wrap around
    size_t breakAt = 0;   // 0: none (a blank at the very start never breaks)
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char16_t c = text[i];
        if (c == lineBreakCharacter)
        {
            running = 0;
            breakAt = 0;
            continue;
        }
        if (c == breakCharacter)
            breakAt = i;
        const bool firstOfLine = running == 0;
        running += measure.GetCharWidth(&text[i], kMeasureFormat);
        if (running < width)
            continue;
        running = 0;
        if (breakAt != 0)
        {
            // Break at the last blank; go on after it.
            text[breakAt] = lineBreakCharacter;
            i = breakAt;
        }
        else if (!firstOfLine)
        {
            // No blank: break before this character and measure it again on the new line.
            text.insert(i, lineBreak);
            i += lineBreak.size() - 1;
        }
        else if (i + 1 < text.size() && text[i + 1] != lineBreakCharacter)
        {
            // Alone it is as wide as the line: it keeps the line to itself. A blank after it
            // becomes the break, else one is put in.
            if (text[i + 1] == breakCharacter)
            {
                text[i + 1] = lineBreakCharacter;
                i += 1;
            }
            else
            {
                text.insert(i + 1, lineBreak);
                i += lineBreak.size();
            }
        }
        breakAt = 0;
    }
    return text;
}

uint32_t TextBase::CountLines(std::u16string_view text, std::u16string_view separator)
{
    if (separator.empty())
        return 1;
    uint32_t count = 1;
    for (size_t at = text.find(separator); at != std::u16string_view::npos;
         at = text.find(separator, at + 1))
        ++count;
    return count;
}

size_t TextBase::FindLineStart(std::u16string_view text, std::u16string_view separator, uint32_t n)
{
    if (n == 0)
        return 0;
    const size_t at = FindSeparator(text, separator, n);
    return at == std::u16string_view::npos ? text.size() : at + separator.size();
}

std::u16string TextBase::EraseLines(std::u16string_view text, std::u16string_view separator,
                                    uint32_t from, uint32_t to)
{
    size_t begin = 0;
    if (from != 0)
    {
        begin = FindSeparator(text, separator, from); // the one that ends line from - 1
        if (begin == std::u16string_view::npos)
            return std::u16string(text);
    }
    const size_t end = FindLineStart(text, separator, to);
    std::u16string result(text);
    if (end > begin)
        result.erase(begin, end - begin);
    return result;
}

size_t TextBase::GetLongestLineLength(std::u16string_view text, std::u16string_view separator)
{
    if (separator.empty())
        return text.size();
    size_t longest = 0, start = 0;
    for (size_t at = text.find(separator); at != std::u16string_view::npos;
         at = text.find(separator, at + 1))
    {
        longest = std::max(longest, at - start);
        start = at + separator.size();
    }
    return std::max(longest, text.size() - std::min(start, text.size()));
}
