/*
 * Edits one line of text through a child text, which shows the part that fits, and a thin child
 * picture as the caret. Two numbers place the caret: m_CaretIndex is the character it stands
 * behind, -1 before the first, and m_Column is how many shown characters lie to its left. The
 * first shown character is therefore m_CaretIndex - m_Column + 1. Keys change text and caret in
 * OnKey() and end in FinishEdit(), which stores the text and calls Update() to lay out both
 * children; clicks move only the caret. Widths come from a shared character measure, whose font
 * must be selected before measuring.
 */
#include "game/gui/EditBox.h"

#include "game/gui/CharacterMeasure.h"
#include "game/gui/Picture.h"
#include "game/gui/Text.h"
#include "game/shell/TimerImpl.h"

#include <algorithm>
#include <stdexcept>

namespace
{
// Refused by the special-character filter: characters that have a meaning in file names and
// paths, and a few more.
constexpr char16_t kSpecialCharacters[] =
    u":.*\\/!\"\u00A7$%&()=?`\u00B0^\u00B2\u00B3{[]}\u00B4~',;";
// The minus sign is accepted at any position, not just in front.
constexpr std::u16string_view kDigits = u"0123456789-";

// These values overlap with typed characters: 46 is also the full stop and 37 the percent sign.
// OnKey() compares them only when the key is reported as a key code.
enum Key : char16_t
{
    KeyBackspace = 8,
    KeyReturn = 13,
    KeyEscape = 27,
    KeyEnd = 35,
    KeyHome = 36,
    KeyLeft = 37,
    KeyRight = 39,
    KeyDelete = 46,
};
} // namespace

// The virtual widget base is built here, by the most derived class. Either child may fail to be
// created, so the other methods test both pointers before use.
EditBox::EditBox(const std::u16string& name, GUIBase* parent) : GUIBase(parent), Layer(name, parent)
{
    SetName(name);
    SetIgnoreMouse(false);
    AddEventHandler(EventLeftClick, [this] { OnClick(); });
    AddEventHandler(EventKey, [this] { OnKey(); });
    m_TextPart = CreateText(name);
    if (m_TextPart)
    {
        m_TextPart->SetPixelPosition(0, 0);
        // The same value as the fallback in MeasureFormat(), so text is measured with the format
        // it is drawn with.
        m_TextPart->SetTextAlignment(13);
        m_TextPart->SetIgnoreMouse(true);
    }
    m_Caret = CreatePicture(name);
    if (m_Caret)
    {
        m_Caret->SetUseColorBackground(true);
        m_Caret->SetBackgroundColor(1.0f, 1.0f, 1.0f, 192.0f / 255.0f);
        m_Caret->SetIgnoreMouse(true);
        m_Caret->SetVisible(false);
    }
    // The callback holds this pointer, so the destructor has to remove the timer.
    m_BlinkTimer = TIMER().AddTimer(
        1.0f, [this](float, float, float) { BlinkCursor(); }, true);
}

EditBox::~EditBox()
{
    try
    {
        TIMER().RemoveTimer(m_BlinkTimer);
    }
    catch (const std::logic_error&)
    {
        // The timers are gone already at the end of the process: nothing to remove.
    }
}

// With both filters on, a character must pass each of them; digits and the minus sign do. OnKey()
// asks this for typed characters only, so FinishEdit() stores its text unfiltered.
bool EditBox::IsCharacterRefused(char16_t character) const
{
    if (m_NoSpecialCharacters &&
        std::u16string_view(kSpecialCharacters).find(character) != std::u16string_view::npos)
        return true;
    if (!m_DigitsOnly)
        return false;
    return kDigits.find(character) == std::u16string_view::npos;
}

void EditBox::SetCursorColor(float r, float g, float b, float a)
{
    if (m_Caret)
        m_Caret->SetBackgroundColor(r, g, b, a);
}

void EditBox::GetCursorColor(float& r, float& g, float& b, float& a) const
{
    r = g = b = a = 0.0f;
    if (m_Caret)
        m_Caret->GetBackgroundColor(r, g, b, a);
}

void EditBox::ResetCaret()
{
    SetCaret(0, -1);
}

void EditBox::BlinkCursor()
{
    if (!m_Caret || !IsVisibleInHierarchy())
        return;
    // With focus each call flips the caret; without focus it ends up hidden.
    m_Caret->SetVisible(HasFocus() && !m_Caret->IsVisible());
    m_Caret->Update();
}

uint8_t EditBox::MeasureFormat() const
{
    return m_TextPart ? m_TextPart->GetTextAlignment() : 13;
}

void EditBox::SelectFont()
{
    uint16_t width, height;
    GUIBase::GetTextureSize(width, height);
    GetCharacterMeasure().SelectFont(GetFontName(), height);
}

// Measures in whatever font was selected last, so callers run SelectFont() first and then measure
// a whole run of characters.
uint16_t EditBox::CharWidth(char16_t character)
{
    return GetCharacterMeasure().GetCharWidth(&character, MeasureFormat());
}

uint16_t EditBox::MeasureText(std::u16string_view text)
{
    SelectFont();
    uint32_t width = 0;
    for (char16_t c : text)
        width += CharWidth(c);
    // The sum is kept in 32 bits and capped, as 7000 characters of 10 pixels make 70000, which
    // would wrap in 16 bits.
    return static_cast<uint16_t>(std::min<uint32_t>(width, 0xFFFF));
}

std::u16string EditBox::GetVisibleText()
{
    SelectFont();
    const std::u16string& text = GetSourceText();
    // With caret index 9 and column 4 the window starts at character 6, and characters 6 to 9
    // stand left of the caret.
    const size_t start = static_cast<size_t>(std::max(m_CaretIndex - m_Column + 1, 0));
    if (start >= text.size())
        return std::u16string();
    uint32_t sum = 0;
    size_t end = start;
    while (end < text.size())
    {
        sum += CharWidth(text[end]);
        // A character that ends exactly on the width is left out: at 10 pixels each, a width of 50
        // shows four characters.
        if (sum >= m_VisibleWidth)
            break;
        ++end;
    }
    return text.substr(start, end - start);
}

void EditBox::FinishEdit(const std::u16string& text)
{
    SetSourceText(text);
    const size_t visible = ShownLength();
    // Limiting the column scrolls the text. With four characters shown, typing a fifth at the end
    // gives caret index 4 and column 5; the column falls to 4 and the window start moves from 0 to
    // 1.
    m_Column = static_cast<int16_t>(std::min<size_t>(std::max<int16_t>(m_Column, 0), visible));
    SetTextChanged();
    Update();
    FireEvent(EventMoved);
}

// Keys with nothing to do, such as backspace at the start or a refused character, return early and
// fire no event. The rest, unknown key codes included, reach FinishEdit(). The edits rely on the
// caret index staying below the text length.
void EditBox::OnKey()
{
    std::u16string text = GetSourceText();
    std::u16string key;
    bool isKeyCode = false;
    GetLastKeyChar(key, isKeyCode);
    if (key.empty())
        return;
    const char16_t code = key[0];
    // Caret index and column are 16 bits wide, so positions stop at 0x7FFF.
    const int32_t length = static_cast<int32_t>(std::min<size_t>(text.size(), 0x7FFF));
    if (isKeyCode)
    {
        switch (code)
        {
        case KeyBackspace:
            if (text.empty() || m_CaretIndex < 0)
                return;
            text.erase(static_cast<size_t>(m_CaretIndex), 1);
            --m_CaretIndex;
            // If the text up to the caret still fills the box, the column stays and the window
            // start moves left with the caret, bringing hidden text back into view. Otherwise the
            // caret moves left on screen.
            if (MeasureText(std::u16string_view(text).substr(0, size_t(m_CaretIndex + 1))) <
                m_VisibleWidth)
                m_Column = static_cast<int16_t>(std::max(m_Column - 1, 0));
            break;
        case KeyReturn:
            FireEvent(EventConfirm);
            SetFocus(false);
            break;
        case KeyEscape:
            FireEvent(EventCancel);
            break;
        case KeyEnd:
            // The column is set too high on purpose; FinishEdit() cuts it to the shown length,
            // which leaves the end of the text in view.
            SetCaret(static_cast<int16_t>(length), static_cast<int16_t>(length - 1));
            break;
        case KeyHome:
            SetCaret(0, -1);
            break;
        case KeyLeft:
            // At column 0 only the index falls, so the window scrolls left by one character.
            if (m_CaretIndex >= 0)
                SetCaret(static_cast<int16_t>(std::max(m_Column - 1, 0)),
                         static_cast<int16_t>(m_CaretIndex - 1));
            break;
        case KeyRight:
            if (m_CaretIndex < length - 1)
            {
                ++m_Column;
                m_Column = static_cast<int16_t>(std::min<size_t>(size_t(m_Column), ShownLength()));
                ++m_CaretIndex;
            }
            break;
        case KeyDelete:
            if (text.empty() || m_CaretIndex == length - 1)
                return;
            // Removes the character behind the caret position, so index and column stay as they
            // are.
            text.erase(static_cast<size_t>(m_CaretIndex + 1), 1);
            break;
        default:
            break;
        }
    }
    else
    {
        // Refusing at this length keeps the last index at 0x7FFE, within 16 bits.
        if (IsCharacterRefused(code) || text.size() >= 0x7FFF)
            return;
        text.insert(static_cast<size_t>(m_CaretIndex + 1), 1, code);
        ++m_Column;
        ++m_CaretIndex;
    }
    FinishEdit(text);
}

void EditBox::OnClick()
{
    int16_t px, py, sx, sy;
    GetLastClickPosition(px, py);
    GetAbsolutePixelPosition(sx, sy);
    const int32_t x = px - sx;
    SelectFont();
    const std::u16string& text = GetSourceText();
    const int32_t length = static_cast<int32_t>(std::min<size_t>(text.size(), 0x7FFF));
    const int32_t before = m_CaretIndex;
    // The walk starts at the first shown character and stops at the one whose right edge reaches
    // the click. With 10 pixel characters from index 0, a click at 25 stops at index 2, and the
    // caret stands behind the third character.
    int32_t caret = std::max(m_CaretIndex - m_Column + 1, 0);
    int32_t sum = 0;
    while (caret < length)
    {
        sum += CharWidth(text[size_t(caret)]);
        if (sum >= x)
            break;
        ++caret;
    }
    caret = std::min(caret, length - 1);
    if (caret < 0 || text.empty())
        caret = -1;
    m_CaretIndex = static_cast<int16_t>(caret);
    // Index and column move by the same amount, so the window start doesn't change and the shown
    // text needs no rebuild.
    m_Column = static_cast<int16_t>(m_Column + (caret - before));
    Update();
}

bool EditBox::Update()
{
    bool all = Layer::Update();
    if (!m_TextPart || !m_Caret)
        return false;
    uint16_t width, height;
    GetPixelSize(width, height);
    m_TextPart->SetPixelSize(width, height);
    // Set before the text is refreshed below, because GetVisibleText() cuts at this width.
    m_VisibleWidth = width;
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
        // Text replaced by a shorter one can leave the caret past its end; it then returns to the
        // start.
        if (m_CaretIndex > static_cast<int32_t>(GetSourceText().size()) - 1)
            ResetCaret();
        m_TextPart->SetSourceText(GetVisibleText());
    }
    // The child's update stands first in the expression so that it runs even if an earlier one
    // failed.
    all = m_TextPart->Update() && all;
    m_TextPart->BringToFront();
    const std::u16string& shown = m_TextPart->GetSourceText();
    // The caret stands after the first m_Column shown characters: column 3 with 10 pixel
    // characters gives x = 30.
    const uint16_t x = MeasureText(std::u16string_view(shown).substr(
        0, std::min<size_t>(size_t(std::max<int16_t>(m_Column, 0)), shown.size())));
    m_Caret->SetPixelPosition(static_cast<int16_t>(x), 0);
    m_Caret->SetPixelSize(1, height);
    m_Caret->SetVisible(HasFocus());
    return m_Caret->Update() && all;
}

void EditBox::BringToFront()
{
    Layer::BringToFront();
    if (auto* layer = dynamic_cast<Layer*>(GetParent()))
        layer->GetEditBoxes().MoveToBack(this);
    if (m_TextPart)
        m_TextPart->BringToFront();
    // Raised after the text so that the caret lies over it.
    if (m_Caret)
        m_Caret->BringToFront();
}

void EditBox::SendToBack()
{
    Layer::SendToBack();
    if (auto* layer = dynamic_cast<Layer*>(GetParent()))
        layer->GetEditBoxes().MoveToBack(this);
    if (m_TextPart)
        m_TextPart->SendToBack();
    if (m_Caret)
        m_Caret->SendToBack();
}

// No point counts as transparent, so gaps between letters belong to the box too.
bool EditBox::IsTransparentAt(uint16_t&, uint16_t&)
{
    return false;
}

// The text child answers for the box; without it the result is false and u and v keep their
// values.
bool EditBox::GetTextureCoordinates(int16_t x, int16_t y, float& u, float& v)
{
    return m_TextPart && m_TextPart->GetTextureCoordinates(x, y, u, v);
}
