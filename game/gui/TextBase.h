#pragma once
// The text widgets' common base: the text, the font (face, folder and the character cell kept
// in the texture size), four colours (normal, highlight, select, disabled) and autosize, as
// properties, with two change flags that the drawing widgets read and clear in their update
// (appearance: font or colour; text: the text or its layout). Comparing setters raise a flag
// only on a real change.
// Class-wide: formatting a text for a widget (word wrap at blanks to a pixel width, dropping
// lines scrolled out at the top, cutting to a line limit) and the line helpers it is made of.
// Lines are separated by the separator string; "\n" in the formatting.
#include "game/gui/GUIBase.h"

#include <cstdint>
#include <string>
#include <string_view>

class CharacterMeasure;

class TextBase : public virtual GUIBase
{
public:
    TextBase();
    ~TextBase() override;

    // Stores a different text and raises the text flag; true when it changed.
    bool SetSourceText(const std::u16string& text);
    const std::u16string& GetSourceText() const;
    // A non-empty text is appended and raises the text flag.
    void AppendSourceText(const std::u16string& text);

    // Character cell (the texture size), face and folder; always raises the appearance flag.
    void SetFont(uint16_t width, uint16_t height, const std::string& faceName,
                 const std::string& folder);
    void GetFont(uint16_t& width, uint16_t& height, std::string& faceName,
                 std::string& folder) const;
    const std::string& GetFontName() const;
    const std::string& GetFontFolder() const;

    void SetAutoSize(bool autoSize);
    bool GetAutoSize() const;

    // Raises the appearance flag only when a component differs.
    void SetTextColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
    // These always raise it.
    void SetHighlightColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
    void SetSelectColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
    void SetDisabledColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
    uint8_t GetRed() const;
    uint8_t GetGreen() const;
    uint8_t GetBlue() const;
    uint8_t GetAlpha() const;
    uint8_t GetHighlightRed() const;
    uint8_t GetHighlightGreen() const;
    uint8_t GetHighlightBlue() const;
    uint8_t GetHighlightAlpha() const;
    uint8_t GetSelectRed() const;
    uint8_t GetSelectGreen() const;
    uint8_t GetSelectBlue() const;
    uint8_t GetSelectAlpha() const;
    uint8_t GetDisabledRed() const;
    uint8_t GetDisabledGreen() const;
    uint8_t GetDisabledBlue() const;
    uint8_t GetDisabledAlpha() const;
    void GetTextColor(uint8_t& r, uint8_t& g, uint8_t& b, uint8_t& a) const;
    void GetHighlightColor(uint8_t& r, uint8_t& g, uint8_t& b, uint8_t& a) const;
    void GetSelectColor(uint8_t& r, uint8_t& g, uint8_t& b, uint8_t& a) const;
    void GetDisabledColor(uint8_t& r, uint8_t& g, uint8_t& b, uint8_t& a) const;

    bool IsAppearanceChanged() const { return m_AppearanceChanged; }
    bool IsTextChanged() const { return m_TextChanged; }
    void ClearAppearanceChanged() { m_AppearanceChanged = false; }
    void ClearTextChanged() { m_TextChanged = false; }
    void SetTextChanged() { m_TextChanged = true; }
    void SetAppearanceChanged() { m_AppearanceChanged = true; }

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

    // The measure the wrap and the edit boxes use; null: the font cache.
    static void SetCharacterMeasure(CharacterMeasure* measure) { ms_Measure = measure; }
    static CharacterMeasure& GetCharacterMeasure();

private:
    void GetColor(const int32_t* const ids[4], uint8_t& r, uint8_t& g, uint8_t& b,
                  uint8_t& a) const;
    void SetColor(const int32_t* const ids[4], uint8_t r, uint8_t g, uint8_t b, uint8_t a);

    bool m_AppearanceChanged = true;
    bool m_TextChanged = true;

    static std::u16string Cut(std::u16string text, uint8_t flags, uint16_t lineLimit);

    static uint32_t ms_LastLineCount;
    static bool ms_LastCut;
    static CharacterMeasure* ms_Measure;
};
