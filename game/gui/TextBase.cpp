/*
 * Formats text into lines and stores the text, font and colours that text widgets share.
 * FormatText wraps the text, drops the lines scrolled out at the top and cuts the rest to a line
 * limit; line numbers count from 0, and lines are found by searching for separators. Widths come
 * from one CharacterMeasure, which needs its font selected before it measures. The widget part
 * keeps its values as properties and raises a text or an appearance flag, which the derived
 * widget's update consumes. The line count and cut flag of the last format are static, so the next
 * call overwrites them.
 */
#include "game/gui/TextBase.h"

#include "game/gui/FontCache.h"
#include "game/gui/WidgetKeys.h"
#include "platform/gdi/Gdi.h"

#include <algorithm>

uint32_t TextBase::ms_LastLineCount = 0;
bool TextBase::ms_LastCut = false;
// While this is null, the FontCache instance does the measuring.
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
    // An empty separator would match at every position, so it counts as not found. In "a\nb\nc"
    // the second separator is at 3. Callers handle n of 0 themselves.
    if (separator.empty())
        return std::u16string_view::npos;
    size_t at = text.find(separator);
    for (uint32_t found = 1; found < n && at != std::u16string_view::npos; ++found)
        at = text.find(separator, at + 1);
    return at;
}
} // namespace

CharacterMeasure& TextBase::GetCharacterMeasure()
{
    return ms_Measure ? *ms_Measure : FontCache::Instance();
}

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
    // Carriage returns become blanks, so the text keeps its length and the wrap may break at them.
    std::replace(text.begin(), text.end(), u'\r', u' ');
    if (flags & FormatWrap)
    {
        text = WrapText(std::move(text), kLineBreak, kBlank, width, faceName, fontHeight);
        // Counted before scrolling and cutting, so it is the height of the whole wrapped text.
        // With 8 lines, a first line of 3 and a limit of 4, the count is 8, scrolling leaves 5
        // lines and the cut leaves 4.
        ms_LastLineCount = CountLines(text, kLineBreak);
        if (firstLine != 0)
        {
            // Scrolled past the last line, nothing is left to show.
            if (ms_LastLineCount <= firstLine)
                text.clear();
            else
                text = EraseLines(text, kLineBreak, 0, firstLine);
        }
        // Wrapped text is held to the limit even without the cut flag. With both flags set, the
        // second Cut finds the text already short enough and changes nothing.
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
    // Must precede GetCharWidth, since the widths below are for this face and height.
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
        // A break already in the text starts a new line; a blank from the line before must not be
        // used for the next one.
        if (c == lineBreakCharacter)
        {
            running = 0;
            breakAt = 0;
            continue;
        }
        if (c == breakCharacter)
            breakAt = i;
        // Read before the width is added: it tells whether this character alone fills the line,
        // which decides where a break may go.
        const bool firstOfLine = running == 0;
        running += measure.GetCharWidth(&text[i], kMeasureFormat);
        // A line must stay narrower than the width; reaching it exactly already breaks. With width
        // 50 and 10 per character, "ab cdef" reaches 50 at "d", the blank at 2 becomes the break,
        // and "cdef" is measured afresh at 40.
        if (running < width)
            continue;
        running = 0;
        if (breakAt != 0)
        {
            // Break at the last blank; go on after it.
            text[breakAt] = lineBreakCharacter;
            // The loop's increment moves on to the character after the break, so those already
            // passed are measured again for the new line.
            i = breakAt;
        }
        else if (!firstOfLine)
        {
            // No blank: break before this character and measure it again on the new line.
            text.insert(i, lineBreak);
            // Leaves i on the last inserted character, so the increment returns to the character
            // that did not fit. "abcdef" at width 50 becomes "abcd\nef", with "e" measured twice.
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
                // Steps over the inserted break, so the next character starts the new line with a
                // running width of 0.
                i += lineBreak.size();
            }
        }
        breakAt = 0;
    }
    return text;
}

// One more than the separators found: empty text is one line, and "a\n" is two, the second empty.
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

// Line n starts just after the n-th separator. A line past the end gives the text's size, so
// EraseLines can pass the line count to mean "to the end".
size_t TextBase::FindLineStart(std::u16string_view text, std::u16string_view separator, uint32_t n)
{
    if (n == 0)
        return 0;
    const size_t at = FindSeparator(text, separator, n);
    return at == std::u16string_view::npos ? text.size() : at + separator.size();
}

// Erases lines from "from" up to but not including "to". In "a\nb\nc", 0 to 1 leaves "b\nc", and 1
// to 3 leaves "a", without a trailing separator. If line "from" does not exist, the text comes
// back unchanged.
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
    // The lengths are unsigned, so the subtraction is only done when the end lies behind the
    // beginning.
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
    // The last line has no separator after it and is measured here: "ab\nabcd" gives 2 in the loop
    // and 4 now. Lengths are in char16_t units, not pixels.
    return std::max(longest, text.size() - std::min(start, text.size()));
}

// ---- the widget part -------------------------------------------------------------------------

namespace
{
// Each table lists its keys as red, green, blue, alpha, the order GetColor and SetColor index by.
// They hold addresses, so a key's value is read at each call rather than when the table is set up.
const int32_t* const kTextColor[4] = {&WidgetKeys::Red, &WidgetKeys::Green, &WidgetKeys::Blue,
                                      &WidgetKeys::Alpha};
const int32_t* const kHighlightColor[4] = {&WidgetKeys::HighlightRed, &WidgetKeys::HighlightGreen,
                                           &WidgetKeys::HighlightBlue, &WidgetKeys::HighlightAlpha};
const int32_t* const kSelectColor[4] = {&WidgetKeys::SelectRed, &WidgetKeys::SelectGreen,
                                        &WidgetKeys::SelectBlue, &WidgetKeys::SelectAlpha};
const int32_t* const kDisabledColor[4] = {&WidgetKeys::DisabledRed, &WidgetKeys::DisabledGreen,
                                          &WidgetKeys::DisabledBlue, &WidgetKeys::DisabledAlpha};
} // namespace

// The widget base is built by the most derived class.
TextBase::TextBase() : GUIBase(nullptr)
{
    // The texture size doubles as the character cell, which SetFont and GetFont use as the font's
    // width and height.
    SetTextureSize(15, 15);
    SetPropertySource(u".\\Source\\TextBase");
    (void)(AddString(WidgetKeys::FontName, "Arial") && AddString(WidgetKeys::FontFolder, ".") &&
           AddWString(WidgetKeys::SourceText, u"") && AddUChar(WidgetKeys::Red, 255) &&
           AddUChar(WidgetKeys::Green, 255) && AddUChar(WidgetKeys::Blue, 0) &&
           AddUChar(WidgetKeys::Alpha, 255) && AddUChar(WidgetKeys::HighlightRed, 255) &&
           AddUChar(WidgetKeys::HighlightGreen, 0) && AddUChar(WidgetKeys::HighlightBlue, 0) &&
           AddUChar(WidgetKeys::HighlightAlpha, 255) && AddBool(WidgetKeys::AutoSize, false) &&
           AddUChar(WidgetKeys::SelectRed, 0) && AddUChar(WidgetKeys::SelectGreen, 0) &&
           AddUChar(WidgetKeys::SelectBlue, 0) && AddUChar(WidgetKeys::SelectAlpha, 255) &&
           AddUChar(WidgetKeys::DisabledRed, 64) && AddUChar(WidgetKeys::DisabledGreen, 64) &&
           AddUChar(WidgetKeys::DisabledBlue, 64) && AddUChar(WidgetKeys::DisabledAlpha, 255));
}

TextBase::~TextBase() = default;

bool TextBase::SetSourceText(const std::u16string& text)
{
    // An equal text raises no flag, so it causes no new layout; the result tells the caller
    // whether anything changed.
    if (text == GetSourceText())
        return false;
    SetWString(WidgetKeys::SourceText, text);
    m_TextChanged = true;
    return true;
}

const std::u16string& TextBase::GetSourceText() const
{
    return GetWString(WidgetKeys::SourceText);
}

void TextBase::AppendSourceText(const std::u16string& text)
{
    if (text.empty())
        return;
    SetWString(WidgetKeys::SourceText, GetSourceText() + text);
    m_TextChanged = true;
}

void TextBase::SetFont(uint16_t width, uint16_t height, const std::string& faceName,
                       const std::string& folder)
{
    SetString(WidgetKeys::FontName, faceName);
    SetString(WidgetKeys::FontFolder, folder);
    SetTextureSize(width, height);
    // Raised even when the font is the same as before.
    m_AppearanceChanged = true;
}

void TextBase::GetFont(uint16_t& width, uint16_t& height, std::string& faceName,
                       std::string& folder) const
{
    GetTextureSize(width, height);
    faceName = GetFontName();
    folder = GetFontFolder();
}

const std::string& TextBase::GetFontName() const
{
    return GetString(WidgetKeys::FontName);
}

const std::string& TextBase::GetFontFolder() const
{
    return GetString(WidgetKeys::FontFolder);
}

void TextBase::SetAutoSize(bool autoSize)
{
    if (autoSize == GetAutoSize())
        return;
    SetBool(WidgetKeys::AutoSize, autoSize);
    // The text flag, because the widget's text step is where automatic sizing is done.
    m_TextChanged = true;
}

bool TextBase::GetAutoSize() const
{
    return GetBool(WidgetKeys::AutoSize);
}

void TextBase::GetColor(const int32_t* const ids[4], uint8_t& r, uint8_t& g, uint8_t& b,
                        uint8_t& a) const
{
    r = GetUChar(*ids[0]);
    g = GetUChar(*ids[1]);
    b = GetUChar(*ids[2]);
    a = GetUChar(*ids[3]);
}

void TextBase::SetColor(const int32_t* const ids[4], uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    SetUChar(*ids[0], r);
    SetUChar(*ids[1], g);
    SetUChar(*ids[2], b);
    SetUChar(*ids[3], a);
    // Raised without comparing, so the highlight, select and disabled setters mark a change even
    // for equal values.
    m_AppearanceChanged = true;
}

void TextBase::SetTextColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    // The text colour is compared first, so setting the same one repeatedly does not make the
    // widget hand its font and colour over again.
    uint8_t cr, cg, cb, ca;
    GetTextColor(cr, cg, cb, ca);
    if (r != cr || g != cg || b != cb || a != ca)
        SetColor(kTextColor, r, g, b, a);
}

void TextBase::SetHighlightColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    SetColor(kHighlightColor, r, g, b, a);
}

void TextBase::SetSelectColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    SetColor(kSelectColor, r, g, b, a);
}

void TextBase::SetDisabledColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    SetColor(kDisabledColor, r, g, b, a);
}

// Each use defines one getter that reads a single component by its key; the macro is undefined
// after the last one.
#define TAMBER_TEXT_COMPONENT(Getter, Key)                                                         \
    uint8_t TextBase::Getter() const                                                               \
    {                                                                                              \
        return GetUChar(WidgetKeys::Key);                                                          \
    }
TAMBER_TEXT_COMPONENT(GetRed, Red)
TAMBER_TEXT_COMPONENT(GetGreen, Green)
TAMBER_TEXT_COMPONENT(GetBlue, Blue)
TAMBER_TEXT_COMPONENT(GetAlpha, Alpha)
TAMBER_TEXT_COMPONENT(GetHighlightRed, HighlightRed)
TAMBER_TEXT_COMPONENT(GetHighlightGreen, HighlightGreen)
TAMBER_TEXT_COMPONENT(GetHighlightBlue, HighlightBlue)
TAMBER_TEXT_COMPONENT(GetHighlightAlpha, HighlightAlpha)
TAMBER_TEXT_COMPONENT(GetSelectRed, SelectRed)
TAMBER_TEXT_COMPONENT(GetSelectGreen, SelectGreen)
TAMBER_TEXT_COMPONENT(GetSelectBlue, SelectBlue)
TAMBER_TEXT_COMPONENT(GetSelectAlpha, SelectAlpha)
TAMBER_TEXT_COMPONENT(GetDisabledRed, DisabledRed)
TAMBER_TEXT_COMPONENT(GetDisabledGreen, DisabledGreen)
TAMBER_TEXT_COMPONENT(GetDisabledBlue, DisabledBlue)
TAMBER_TEXT_COMPONENT(GetDisabledAlpha, DisabledAlpha)
#undef TAMBER_TEXT_COMPONENT

void TextBase::GetTextColor(uint8_t& r, uint8_t& g, uint8_t& b, uint8_t& a) const
{
    GetColor(kTextColor, r, g, b, a);
}

void TextBase::GetHighlightColor(uint8_t& r, uint8_t& g, uint8_t& b, uint8_t& a) const
{
    GetColor(kHighlightColor, r, g, b, a);
}

void TextBase::GetSelectColor(uint8_t& r, uint8_t& g, uint8_t& b, uint8_t& a) const
{
    GetColor(kSelectColor, r, g, b, a);
}

void TextBase::GetDisabledColor(uint8_t& r, uint8_t& g, uint8_t& b, uint8_t& a) const
{
    // Reads through the same table SetDisabledColor writes through, so the setter and getter
    // cannot disagree on the keys.
    GetColor(kDisabledColor, r, g, b, a);
}
