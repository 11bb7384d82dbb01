/*
 * Breaks one text into rows by pixel width and keeps a caret in step with them. The breaks are
 * worked out from character widths by LineStart and BuildDisplayText and go only into the copy
 * given to the text part. Keys and clicks set m_CaretIndex, the index of the character just before
 * the caret, with -1 for the very start. Update rebuilds the shown copy when the text is flagged
 * as changed, then UpdateCaret derives row, column and pixel offset from the index. If the caret
 * is out of view, UpdateCaret moves m_FirstLine by one and calls Update again.
 */
#include "game/gui/EditField.h"

#include "game/gui/Picture.h"
#include "game/gui/Text.h"

#include <algorithm>

namespace
{
enum Key : char16_t
{
    KeyUp = 38,
    KeyDown = 40,
};

// Saturates instead of wrapping, so a position past 32767 stays at 32767 rather than turning
// negative.
int16_t Clamp16(int64_t value)
{
    return static_cast<int16_t>(std::clamp<int64_t>(value, INT16_MIN, INT16_MAX));
}
} // namespace

EditField::EditField(const std::u16string& name, GUIBase* parent)
    : GUIBase(parent), EditBox(name, parent)
{
    if (m_TextPart)
    {
        m_TextPart->SetTextAlignment(5);
        m_TextPart->SetTextFormatting(0);
    }
}

EditField::~EditField() = default;

// Can be 0, so OnClick and Update test it before dividing.
uint16_t EditField::FontHeight() const
{
    uint16_t width, height;
    GUIBase::GetTextureSize(width, height);
    return height;
}

size_t EditField::LineStart(const std::u16string& text, int32_t n)
{
    if (n <= 0 || text.empty())
        return 0;
    SelectFont();
    uint32_t sum = 0;
    size_t lineStart = 0;
    int32_t line = 0;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const uint16_t width = CharWidth(text[i]);
        sum += width;
        // A line holds at least one character.
        if (sum >= m_VisibleWidth && i > lineStart)
        {
            ++line;
            sum = width;
            lineStart = i;
            if (line == n)
                return i;
        }
    }
    return text.size() + 1;
}

std::u16string EditField::DropHiddenLines(const std::u16string& text)
{
    const size_t start = LineStart(text, m_FirstLine);
    return start >= text.size() ? std::u16string() : text.substr(start);
}

// Must break by the same rule as LineStart, or caret and text drift apart. With five characters
// "abcde", two to a line, and two visible rows, the first break adds a newline and the second
// cuts, giving "ab\ncd" and a count of 2 + 0 + 0 + 1 = 3.
std::u16string EditField::BuildDisplayText(const std::u16string& text, int32_t& lineCount)
{
    const std::u16string copy = DropHiddenLines(text);
    // LineStart returns before selecting the font when no line is hidden, so it is selected here
    // too.
    SelectFont();
    std::u16string shown;
    int32_t rows = 0, further = 0;
    // Without room for a row nothing is shown, but the loop still runs to count the lines.
    bool cut = m_VisibleRows <= 0;
    uint32_t sum = 0;
    size_t lineStart = 0;
    for (size_t i = 0; i < copy.size(); ++i)
    {
        const uint16_t width = CharWidth(copy[i]);
        sum += width;
        if (sum >= m_VisibleWidth && i > lineStart)
        {
            sum = width;
            lineStart = i;
            if (cut)
                ++further;
            else if (++rows == m_VisibleRows)
                cut = true;
            else
                shown += u'\n';
        }
        if (!cut)
            shown += copy[i];
    }
    lineCount = rows + further + m_FirstLine + 1;
    return shown;
}

// Also refreshes m_LineCount. The length includes the newlines added between rows.
size_t EditField::ShownLength()
{
    int32_t lines = 0;
    const size_t length = BuildDisplayText(GetSourceText(), lines).size();
    m_LineCount = Clamp16(lines);
    return length;
}

void EditField::SetFirstLine(int32_t n)
{
    if (m_FirstLine >= m_LineCount)
        return;
    // Comes before the assignment because MoveToLine compares n with the old first line and may
    // set m_FirstLine itself.
    MoveToLine(n);
    m_FirstLine = Clamp16(n);
    SetTextChanged();
}

void EditField::MoveToLine(int32_t n)
{
    if (n < 0 || n >= m_LineCount || n == m_FirstLine + m_CaretRow)
        return;
    const std::u16string& text = GetSourceText();
    const size_t start = std::min(LineStart(text, n), text.size());
    const size_t end = std::min(LineStart(text, n + 1), text.size());
    if (end <= start)
        return;
    SelectFont();
    int32_t sum = 0;
    size_t walked = 0;
    // Keeps the caret near its old horizontal place: with widths of 10 and m_CaretX at 15, the
    // walk stops at 20 after two characters, and the index becomes start + 1.
    while (walked < end - start)
    {
        sum += CharWidth(text[start + walked]);
        ++walked;
        if (sum >= m_CaretX)
            break;
    }
    m_CaretIndex = Clamp16(int64_t(start) + int64_t(walked) - 1);
    m_CaretColumn = Clamp16(int64_t(walked));
    if (n < m_VisibleRows)
    {
        m_CaretRow = Clamp16(n);
        if (n == 0)
            m_FirstLine = 0;
    }
    else if (m_LineCount - n < m_VisibleRows)
    {
        m_CaretRow = Clamp16(n + m_VisibleRows - m_LineCount);
        m_FirstLine = Clamp16(std::max(n - m_CaretRow, 0));
    }
    SetTextChanged();
}

void EditField::LineUp()
{
    MoveToLine(m_FirstLine + m_CaretRow - 1);
}

void EditField::LineDown()
{
    MoveToLine(m_FirstLine + m_CaretRow + 1);
}

void EditField::OnKey()
{
    std::u16string key;
    bool isKeyCode = false;
    GetLastKeyChar(key, isKeyCode);
    // The flag matters because 38 and 40 are also the codes of the characters '&' and '(', which
    // must go to EditBox as typed text.
    if (isKeyCode && !key.empty() && (key[0] == KeyUp || key[0] == KeyDown))
    {
        if (key[0] == KeyUp)
            LineUp();
        else
            LineDown();
        FinishEdit(GetSourceText());
        return;
    }
    EditBox::OnKey();
}

void EditField::OnClick()
{
    int16_t px, py, sx, sy;
    GetLastClickPosition(px, py);
    GetAbsolutePixelPosition(sx, sy);
    const int32_t x = px - sx, y = py - sy;
    const std::u16string& text = GetSourceText();
    if (text.empty())
    {
        m_CaretIndex = -1;
        return;
    }
    const uint16_t height = FontHeight();
    m_CaretRow = Clamp16(height ? y / height : 0);
    const size_t lineStart = LineStart(text, m_FirstLine + m_CaretRow);
    SelectFont();
    size_t after = lineStart;
    int32_t sum = 0;
    if (x > 0)
        while (after < text.size())
        {
            sum += CharWidth(text[after]);
            ++after;
            if (sum >= x)
                break;
        }
    m_CaretIndex = Clamp16(int64_t(after) - 1);
    m_CaretColumn = Clamp16(int64_t(after) - 1 - int64_t(lineStart));
    m_CaretX = Clamp16(sum);
    // A click below the last line makes LineStart return the length + 1, so the index comes out
    // one too high; this puts the caret after the last character.
    m_CaretIndex = Clamp16(std::min<int64_t>(m_CaretIndex, int64_t(text.size()) - 1));
    Update();
}

void EditField::UpdateCaret()
{
    const std::u16string& text = GetSourceText();
    const int64_t first = int64_t(LineStart(text, m_FirstLine));
    // The number of characters between the start of the first visible line and the caret. Below 0
    // the caret lies above the view, and each nested Update scrolls up one more line.
    const int64_t before = m_CaretIndex - first + 1;
    if (m_CaretIndex - first < -1 && m_FirstLine > 0)
    {
        --m_FirstLine;
        SetTextChanged();
        Update();
        return;
    }
    m_CaretX = m_CaretColumn = m_CaretRow = 0;
    if (m_CaretIndex == -1 || !m_TextPart)
        return;
    const std::u16string& shown = m_TextPart->GetSourceText();
    int64_t row = 0, column = 0;
    size_t i = 0;
    // The added newlines are not counted in before, so each one passed extends the limit by one.
    // For "ab\ncd" with before = 3 the walk ends after 'c', at row 1, column 1; with before = 2 it
    // stays at the end of row 0.
    while (int64_t(i) < before + row && i < shown.size())
    {
        if (shown[i] == u'\n')
        {
            ++row;
            column = 0;
        }
        else
            ++column;
        ++i;
    }
    m_CaretRow = Clamp16(row);
    if (column > 0)
    {
        m_CaretColumn = Clamp16(column);
        m_CaretX = Clamp16(
            MeasureText(std::u16string_view(shown).substr(i - size_t(column), size_t(column))));
    }
    // The walk ran out of shown text on the last row, so the caret is on a line further down.
    if (before + row > int64_t(shown.size()) && m_CaretRow == m_VisibleRows - 1 &&
        m_FirstLine + 1 < m_LineCount)
    {
        ++m_FirstLine;
        SetTextChanged();
        Update();
    }
}

bool EditField::Update()
{
    // Scrolling updates from inside the caret placement go at most a screenful deep.
    if (m_UpdateDepth > 64)
        return true;
    // Each return below has to undo this, or the count would creep up to the bound and updates
    // would stop.
    ++m_UpdateDepth;
    bool all = Layer::Update();
    if (!m_TextPart || !m_Caret)
    {
        --m_UpdateDepth;
        return false;
    }
    uint16_t width, height;
    GetPixelSize(width, height);
    const uint16_t fontHeight = FontHeight();
    m_VisibleWidth = width;
    m_VisibleRows = Clamp16(fontHeight ? height / fontHeight : 0);
    m_TextPart->SetPixelSize(width, height);
    if (IsAppearanceChanged())
    {
        ClearAppearanceChanged();
        uint16_t cellWidth, cellHeight;
        GUIBase::GetTextureSize(cellWidth, cellHeight);
        m_TextPart->SetFont(cellWidth, cellHeight, GetFontName(), GetFontFolder());
        uint8_t r, g, b, a;
        GetTextColor(r, g, b, a);
        m_TextPart->SetTextColor(r, g, b, a);
    }
    if (IsTextChanged())
    {
        ClearTextChanged();
        // The text may have become shorter than the caret index. The signed cast makes the limit
        // -1 for an empty text, where an unsigned size would wrap.
        if (m_CaretIndex > int64_t(GetSourceText().size()) - 1)
            ResetCursor();
        int32_t lines = 0;
        m_TextPart->SetSourceText(BuildDisplayText(GetSourceText(), lines));
        m_LineCount = Clamp16(lines);
    }
    all = m_TextPart->Update() && all;
    m_TextPart->BringToFront();
    // Needs the new shown text and m_LineCount from above. After a nested Update the caret members
    // hold the scrolled values, which the lines below use.
    UpdateCaret();
    m_Caret->SetPixelPosition(m_CaretX, Clamp16(int64_t(m_CaretRow) * fontHeight));
    m_Caret->SetPixelSize(1, fontHeight);
    m_Caret->SetVisible(HasFocus());
    all = m_Caret->Update() && all;
    --m_UpdateDepth;
    return all;
}
