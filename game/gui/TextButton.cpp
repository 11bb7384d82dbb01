/*
 * Combines a button's condition with a text's properties and mirrors both onto separate parts: a
 * background picture, four border pictures and a text. The pointer handlers let the base class
 * react and then run Update, which reads and clears the change flags of both bases. Its order
 * matters: font, colours and text go to the text part first, because autosize measures that part;
 * the button's size follows from the measure, and the borders and inner text area follow from the
 * button's size. Alignment, formatting and line count live in the text part alone.
 */
#include "game/gui/TextButton.h"

#include "game/gui/Layer.h"
#include "game/gui/Picture.h"
#include "game/gui/Text.h"
#include "game/gui/WidgetChanges.h"
#include "game/gui/WidgetKeys.h"

#include <algorithm>

namespace
{
// Indices into m_Borders. GetBorder takes the same numbers from its callers, so reordering these
// would change what they get.
enum Edge
{
    Left,
    Right,
    Top,
    Bottom
};

std::unique_ptr<Picture> MakePart(const std::u16string& name, GUIBase* parent)
{
    auto part = std::make_unique<Picture>(name, parent);
    part->SetUseColorBackground(true);
    // A part under the pointer must not take the mouse from the button, which handles it for the
    // whole group.
    part->SetIgnoreMouse(true);
    return part;
}
} // namespace

TextButton::TextButton(const std::u16string& name, GUIBase* parent) : GUIBase(parent)
{
    SetName(name);
    SetUseColorBackground(true);
    m_Background = MakePart(name, parent);
    for (auto& border : m_Borders)
        border = MakePart(name, parent);
    m_Text = std::make_unique<Text>(name, parent);
    m_Text->SetTextAlignment(15);
    // 22 contains FormatWrap (2) and FormatCut (4) but not FormatKeepLast (8), so lines over the
    // limit are cut at the end.
    m_Text->SetTextFormatting(22);
    m_Text->SetIgnoreMouse(true);
    SetPropertySource(u".\\Source\\TextButton");
    AddBool(WidgetKeys::UseBorder, true);
}

TextButton::~TextButton() = default;

void TextButton::SetUseBorder(bool use)
{
    SetBool(WidgetKeys::UseBorder, use);
}

bool TextButton::GetUseBorder() const
{
    return GetBool(WidgetKeys::UseBorder);
}

// Update never writes the alignment to the text part, so the value set here stays until the next
// call.
void TextButton::SetTextAlignment(uint8_t alignment)
{
    m_Text->SetTextAlignment(alignment);
}

uint8_t TextButton::GetTextAlignment() const
{
    return m_Text->GetTextAlignment();
}

void TextButton::SetTextFormatting(uint8_t formatting)
{
    m_Text->SetTextFormatting(formatting);
}

uint8_t TextButton::GetTextFormatting() const
{
    return m_Text->GetTextFormatting();
}

int32_t TextButton::GetLineCount() const
{
    return m_Text->GetLineCount();
}

void TextButton::OnMouseEnter()
{
    if (IsDisabled())
        return;
    GUIBase::OnMouseEnter();
    Update();
    // The text part ignores the mouse, so the button passes the enter on itself, after Update has
    // given the part its new colour.
    m_Text->OnMouseEnter();
}

void TextButton::OnMouseLeave()
{
    if (IsDisabled())
        return;
    GUIBase::OnMouseLeave();
    Update();
    m_Text->OnMouseLeave();
}

void TextButton::OnLeftPressed(int16_t x, int16_t y)
{
    if (IsDisabled())
        return;
    GUIBase::OnLeftPressed(x, y);
    // Run at once, so that a condition changed by the press shows in the text colour and the bevel
    // without waiting for the next regular update.
    Update();
}

void TextButton::OnMiddlePressed(int16_t x, int16_t y)
{
    if (IsDisabled())
        return;
    GUIBase::OnMiddlePressed(x, y);
    Update();
}

void TextButton::OnRightPressed(int16_t x, int16_t y)
{
    if (IsDisabled())
        return;
    GUIBase::OnRightPressed(x, y);
    Update();
}

void TextButton::OnLeftReleased()
{
    if (IsDisabled())
        return;
    ButtonBase::OnLeftReleased();
    Update();
}

bool TextButton::Update()
{
    bool settled = true;
    // A settled button skips all the work below and returns the result handed back in settled.
    if (WidgetChanges::IsSettled(this, settled))
        return settled;
    // Taken before the base update, so that the count given to Finish also predates whatever the
    // base changes.
    const uint64_t before = WidgetChanges::Count();
    const bool base = ButtonBase::Update();
    const bool visible = IsVisibleInHierarchy();
    // Each level needs the one before: a hidden button shows no background, and without a
    // background no border is shown, even with the border property on.
    const bool background = visible && UsesColorBackground();
    const bool border = background && GetUseBorder();
    uint16_t cellWidth, cellHeight;
    GetTextureSize(cellWidth, cellHeight);
    // A font without height draws nothing.
    m_Text->SetVisible(visible && cellHeight != 0);
    m_Background->SetVisible(background);
    for (auto& edge : m_Borders)
        edge->SetVisible(border);
    const uint8_t state = GetCurrentCondition();

    if (visible)
    {
        // The condition and visibility flags are only read here; the bevel block further down
        // still needs them and clears them. While the button is hidden the appearance flag stays
        // raised, so a font or colour set meanwhile is applied once it shows.
        if (IsAppearanceChanged() || IsConditionChanged() || IsVisibilityChanged())
        {
            ClearAppearanceChanged();
            m_Text->SetFont(cellWidth, cellHeight, GetFontName(), GetFontFolder());
            // The state indexes the per-state colours, hence the range check. In this mode the
            // plain background colour further down is not copied, so it cannot overwrite this one.
            if (UsesVertexColor() && state < WidgetKeys::kStateCount)
            {
                float r, g, b, a;
                GetStateVertexColor(state, r, g, b, a);
                m_Background->SetBackgroundColor(r, g, b, a);
            }
            uint8_t r, g, b, a;
            switch (state)
            {
            case ButtonBase::UpTouched:
            case ButtonBase::DownTouched:
                GetHighlightColor(r, g, b, a);
                break;
            case ButtonBase::Down:
                GetSelectColor(r, g, b, a);
                break;
            case ButtonBase::Disabled:
                GetDisabledColor(r, g, b, a);
                break;
            default:
                GetTextColor(r, g, b, a);
                break;
            }
            m_Text->SetTextColor(r, g, b, a);
        }
        if (IsTextChanged())
        {
            ClearTextChanged();
            m_Text->SetSourceText(GetSourceText());
        }

        // The property decides the layout, not the border's visibility, so the text keeps its
        // inset when the background is off.
        const bool useBorder = GetUseBorder();
        int16_t x, y;
        // The parts share the button's parent, so its position can be given to them unconverted.
        GetPixelPosition(x, y);
        if (useBorder)
        {
            m_Text->SetPixelPosition(static_cast<int16_t>(x + 2), static_cast<int16_t>(y + 2));
            m_Borders[Left]->SetPixelPosition(x, y);
            m_Borders[Top]->SetPixelPosition(x, y);
        }
        else
            m_Text->SetPixelPosition(x, y);
        m_Background->SetPixelPosition(x, y);
        if (GetAutoSize())
        {
            m_Text->SetAutoSize(true);
            // The text part must be updated before its size is read, so that the measure includes
            // the font and text set above. With a border, a text of 80 by 16 makes a button of 84
            // by 20: two pixels on each side.
            m_Text->Update();
            uint16_t tw, th;
            m_Text->GetPixelSize(tw, th);
            if (useBorder)
                SetPixelSize(static_cast<uint16_t>(tw + 4), static_cast<uint16_t>(th + 4));
            else
                SetPixelSize(tw, th);
        }
        else
            m_Text->SetAutoSize(false);
        // Read again because autosize may just have changed it.
        uint16_t w, h;
        GetPixelSize(w, h);
        if (useBorder)
        {
            // The last column inside the button: x = 100 and w = 84 put the right edge at 183.
            m_Borders[Right]->SetPixelPosition(static_cast<int16_t>(x + w - 1), y);
            m_Borders[Bottom]->SetPixelPosition(x, static_cast<int16_t>(y + h - 1));
            m_Borders[Left]->SetPixelSize(1, h);
            m_Borders[Right]->SetPixelSize(1, h);
            m_Borders[Top]->SetPixelSize(w, 1);
            m_Borders[Bottom]->SetPixelSize(w, 1);
            // Raising the size to at least 4 before subtracting gives 0 for a tiny button; a width
            // of 3 would otherwise wrap to 65535.
            m_Text->SetPixelSize(static_cast<uint16_t>(std::max(w, uint16_t(4)) - 4),
                                 static_cast<uint16_t>(std::max(h, uint16_t(4)) - 4));
        }
        else
            m_Text->SetPixelSize(w, h);
        m_Background->SetPixelSize(w, h);
        if (!UsesVertexColor() && UsesColorBackground() && IsBackgroundColorChanged())
        {
            ClearBackgroundColorChanged();
            float r, g, b, a;
            GetBackgroundColor(r, g, b, a);
            m_Background->SetBackgroundColor(r, g, b, a);
        }
    }

    // Outside the visible block, so these two flags are cleared for a hidden button as well.
    if (IsConditionChanged() || IsVisibilityChanged())
    {
        ClearConditionChanged();
        ClearVisibilityChanged();
        float r, g, b, a;
        GetBackgroundColor(r, g, b, a);
        // The bevel is the background colour shifted by a quarter and clamped: 0.5 gives 0.75 and
        // 0.25, while 0.9 gives a light edge of 1.0.
        const float light[3] = {std::min(r + 0.25f, 1.0f), std::min(g + 0.25f, 1.0f),
                                std::min(b + 0.25f, 1.0f)};
        const float dark[3] = {std::max(r - 0.25f, 0.0f), std::max(g - 0.25f, 0.0f),
                               std::max(b - 0.25f, 0.0f)};
        const bool pressed = state == ButtonBase::Down || state == ButtonBase::DownTouched;
        const float* leftTop = pressed ? dark : light;
        const float* rightBottom = pressed ? light : dark;
        m_Borders[Left]->SetBackgroundColor(leftTop[0], leftTop[1], leftTop[2], a);
        m_Borders[Top]->SetBackgroundColor(leftTop[0], leftTop[1], leftTop[2], a);
        m_Borders[Right]->SetBackgroundColor(rightBottom[0], rightBottom[1], rightBottom[2], a);
        m_Borders[Bottom]->SetBackgroundColor(rightBottom[0], rightBottom[1], rightBottom[2], a);
    }

    bool parts = m_Background->Update();
    // The call stands left of the && so that each part is updated even after an earlier one
    // returned false.
    for (auto& edge : m_Borders)
        parts = edge->Update() && parts;
    parts = m_Text->Update() && parts;
    return WidgetChanges::Finish(this, before, base && parts);
}

void TextButton::BringToFront()
{
    // A parent that is not a layer has no button list to reorder; then only the parts move.
    if (auto* layer = dynamic_cast<Layer*>(GUIBase::GetParent()))
        layer->GetTextButtons().MoveToFront(this);
    // The part brought forward last ends up in front, so the text comes after the background and
    // the borders.
    m_Background->BringToFront();
    for (auto& edge : m_Borders)
        edge->BringToFront();
    m_Text->BringToFront();
}

void TextButton::SendToBack()
{
    if (auto* layer = dynamic_cast<Layer*>(GUIBase::GetParent()))
        layer->GetTextButtons().MoveToBack(this);
    m_Background->SendToBack();
    for (auto& edge : m_Borders)
        edge->SendToBack();
    m_Text->SendToBack();
}

// The background alone answers for the whole button; the text and borders are not asked. Without a
// background the answer is false.
bool TextButton::IsTransparentAt(uint16_t& x, uint16_t& y)
{
    return m_Background && m_Background->IsTransparentAt(x, y);
}

bool TextButton::GetTextureCoordinates(int16_t x, int16_t y, float& u, float& v)
{
    return m_Background && m_Background->GetTextureCoordinates(x, y, u, v);
}
