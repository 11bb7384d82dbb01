/*
 * Lays out one text and draws it through a TextObject2D. Setters store a value and raise a change
 * flag; Update clears the flag and hands font, colour and laid-out text to the object, while
 * position and size go over at each visible update. GetDisplayText gets the layout from
 * TextBase::FormatText and copies that call's results into the widget. The flags live in TextBase,
 * so its setters reach the drawing the same way.
 */
#include "game/gui/Text.h"

#include "game/graphics/GraphicObject2D.h"
#include "game/gui/Layer.h"
#include "game/gui/TextObject2D.h"
#include "game/gui/WidgetChanges.h"
#include "game/gui/WidgetKeys.h"

#include <algorithm>

namespace
{
constexpr std::u16string_view kLineBreak = u"\n";
} // namespace

Text::Text(const std::u16string& name, GUIBase* parent) : GUIBase(parent)
{
    SetName(name);
    // Alignment 5 is left (1) plus top (4). Formatting 22 contains wrap (2) and cut (4) but not
    // keep the last lines (8), so surplus lines go from the bottom.
    SetPropertySource(u".\\Source\\Text");
    (void)(AddUChar(WidgetKeys::TextAlignment, 5) && AddUChar(WidgetKeys::TextFormatting, 22));
}

Text::~Text() = default;

void Text::SetTextAlignment(uint8_t alignment)
{
    SetUChar(WidgetKeys::TextAlignment, alignment);
    SetTextChanged();
}

uint8_t Text::GetTextAlignment() const
{
    return GetUChar(WidgetKeys::TextAlignment);
}

void Text::SetTextFormatting(uint8_t formatting)
{
    SetUChar(WidgetKeys::TextFormatting, formatting);
    SetTextChanged();
}

uint8_t Text::GetTextFormatting() const
{
    return GetUChar(WidgetKeys::TextFormatting);
}

void Text::SetFirstLine(int32_t line)
{
    // A negative line is stored as given; GetDisplayText treats it as 0.
    if (line != m_FirstLine)
        WidgetChanges::Note();
    m_FirstLine = line;
    SetTextChanged();
}

std::u16string Text::GetDisplayText()
{
    const uint8_t formatting = GetTextFormatting();
    uint16_t cellWidth, cellHeight;
    GetTextureSize(cellWidth, cellHeight);
    if (formatting == 0 || !m_TextObject || cellHeight == 0)
        return GetSourceText();
    uint16_t width, height;
    GetPixelSize(width, height);
    // Whole lines only: height 100 with 15-pixel cells gives 6. Less than one cell gives 0, and
    // FormatText then returns the text unformatted.
    const uint16_t lineLimit = static_cast<uint16_t>(height / cellHeight);
    std::u16string text =
        FormatText(GetSourceText(), formatting, width, lineLimit,
                   static_cast<uint32_t>(std::max(m_FirstLine, 0)), GetFontName(), cellHeight);
    // Both results are static in TextBase and shared by its widgets, so copy them before another
    // FormatText call replaces them.
    m_LineCount = static_cast<int32_t>(GetLastFormatLineCount());
    m_TextCut = WasLastFormatCut();
    return text;
}

bool Text::Update()
{
    const bool base = GUIBase::Update();
    if (!IsVisibleInHierarchy())
    {
        m_TextObject.reset();
        return base;
    }
    bool fresh = false;
    if (!m_TextObject)
    {
        m_TextObject.reset(new (std::nothrow) TextObject2D);
        if (!m_TextObject)
            return false;
        fresh = true;
    }
    TextObject2D& object = *m_TextObject;
    // A new object has neither font nor text yet, so fresh runs both blocks even with no flag
    // raised, as when a hidden widget is shown again.
    if (fresh || IsAppearanceChanged())
    {
        ClearAppearanceChanged();
        object.SetFont(GetFontName(), GetFontFolder());
        uint16_t w, h;
        GetTextureSize(w, h);
        object.SetFontSize(w, h);
        uint8_t r, g, b, a;
        GetTextColor(r, g, b, a);
        // Black is the drawn text's transparent background.
        if (r == 0 && g == 0 && b == 0)
            r = g = b = 1;
        object.SetColor(r, g, b, a);
    }
    if (fresh || IsTextChanged())
    {
        ClearTextChanged();
        object.SetAlignment(GetTextAlignment());
        if (GetAutoSize())
        {
            uint16_t cellWidth, cellHeight;
            GetTextureSize(cellWidth, cellHeight);
            const std::u16string& text = GetSourceText();
            const size_t longest = GetLongestLineLength(text, kLineBreak);
            const size_t lines = CountLines(text, kLineBreak);
            // Pixel sizes are 16-bit, hence the clamp: 12 characters by 3 lines in 15 by 15 cells
            // give 180 by 45. The size calls below then use it in this same update.
            SetPixelSize(static_cast<uint16_t>(std::min<size_t>(longest * cellWidth, 0xFFFF)),
                         static_cast<uint16_t>(std::min<size_t>(lines * cellHeight, 0xFFFF)));
            object.SetText(text);
        }
        else
            object.SetText(GetDisplayText());
    }
    float x, y;
    GetRelativePositionFromPixels(x, y);
    object.SetPosition(x, y);
    GetRelativeSizeFromPixels(x, y);
    object.SetSize(x, y);
    object.SetVisible(true);
    // The object comes first in the expression, so it is updated even when the base update failed.
    return object.Update() && base;
}

void Text::BringToFront()
{
    // With no parent, or one that is not a Layer, the cast gives null and the list step is
    // skipped.
    if (auto* layer = dynamic_cast<Layer*>(GetParent()))
        layer->GetTexts().MoveToFront(this);
    if (IsVisibleInHierarchy() && m_TextObject && m_TextObject->IsVisible() &&
        m_TextObject->GetScreenObject())
        m_TextObject->GetScreenObject()->AddToScreen();
}

void Text::SendToBack()
{
    if (auto* layer = dynamic_cast<Layer*>(GetParent()))
        layer->GetTexts().MoveToBack(this);
    if (IsVisibleInHierarchy() && m_TextObject && m_TextObject->IsVisible() &&
        m_TextObject->GetScreenObject())
        m_TextObject->GetScreenObject()->RemoveFromScreen();
}

bool Text::IsTransparentAt(uint16_t&, uint16_t&)
{
    return false;
}

bool Text::GetTextureCoordinates(int16_t, int16_t, float&, float&)
{
    return false;
}

void Text::OnMouseLeave()
{
    GUIBase::OnMouseLeave();
    Update();
}
