/*
 * Runs a scroll bar made of four buttons: two arrows, a back and a thumb. Position, range, steps
 * and part textures live in the widget's properties; the buttons are created by the first Update
 * and laid out from those properties. Clicks, repeats and drags on the parts reach the handlers at
 * the end, which work out a new position and pass it to MoveTo. MoveTo stores it, runs Update and
 * then reports the move. While the thumb is dragged, ThumbDrag places it and Update leaves it
 * alone.
 */
#include "game/gui/ScrollBar.h"

#include "game/data/LogFiles.h"
#include "game/graphics/GraphicObject2D.h"
#include "game/gui/GUIImpl.h"
#include "game/gui/GraphicButton.h"
#include "game/gui/TextButton.h"
#include "game/gui/WidgetChanges.h"
#include "game/gui/WidgetKeys.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
// Last index of m_TextureIds: for each part and state, one property id for the file name and one
// for the folder.
enum TextureField
{
    FileName = 0,
    Folder = 1
};
} // namespace

ScrollBar::ScrollBar(const std::u16string& name, GUIBase* parent)
    : GUIBase(parent), Layer(name, parent)
{
    SetName(name);
    SetPropertySource(u".\\Source\\ScrollBar");
    // The && chain stops at the first property that cannot be added, and the constructor then
    // leaves out the rest. The steps start at 0, so the arrows do not move a position inside the
    // range until an arrow step is set.
    if (!(AddBool(WidgetKeys::AutoPosition, true) && AddBool(WidgetKeys::Arrows, true) &&
          AddLong(WidgetKeys::ThumbPos, 0) && AddLong(WidgetKeys::ThumbMin, 0) &&
          AddLong(WidgetKeys::ThumbMax, 0) && AddLong(WidgetKeys::ThumbStep, 0) &&
          AddLong(WidgetKeys::ArrowStep, 0) && AddUChar(WidgetKeys::Adjustment, 1) &&
          AddLong(WidgetKeys::PageStep, 0)))
        return;
    // The ids filled in here are how the texture and hint accessors find their strings later, so
    // the loops must cover each part and state those accessors accept.
    for (int32_t part = 0; part < WidgetKeys::kPartCount; ++part)
    {
        for (int32_t state = 0; state < WidgetKeys::kStateCount; ++state)
            if (!(AddString(WidgetKeys::PartStateKey("filename_", part, state), "",
                            m_TextureIds[part][state][FileName]) &&
                  AddString(WidgetKeys::PartStateKey("folder_", part, state), "",
                            m_TextureIds[part][state][Folder])))
                return;
        if (!AddWString(WidgetKeys::PartHintKey(part), u"", m_HintIds[part]))
            return;
    }
    (void)(AddBool(WidgetKeys::ScrollUseVertexColor, false) &&
           AddBool(WidgetKeys::ScrollDisabled, false));
}

ScrollBar::~ScrollBar() = default;

// Guards the arrays indexed by part. A bad number is logged and refused, so callers can return
// early without a message of their own.
bool ScrollBar::ValidPart(int32_t part)
{
    if (part >= 0 && part < WidgetKeys::kPartCount)
        return true;
    LogFiles& log = LOGFILES();
    log.m_File = u".\\Source\\ScrollBar";
    log.m_Line = __LINE__;
    std::u16string number;
    // std::to_string gives plain ASCII digits and sign, which widen to UTF-16 one by one.
    for (char c : std::to_string(part))
        number += char16_t(c);
    log.WriteConsoleEntry(u"Scroll-bar part " + number + u" ignored: parts are numbered 0 to 3.");
    return false;
}

// ---- properties ------------------------------------------------------------------------------

void ScrollBar::SetThumbPos(int32_t position)
{
    SetLong(WidgetKeys::ThumbPos, position);
}
int32_t ScrollBar::GetThumbPos() const
{
    return GetLong(WidgetKeys::ThumbPos);
}
// Neither the order of the limits nor the current position is checked here. After narrowing a
// range the caller limits the position itself, as PopUpList does.
void ScrollBar::SetThumbRange(int32_t minimum, int32_t maximum)
{
    SetLong(WidgetKeys::ThumbMin, minimum);
    SetLong(WidgetKeys::ThumbMax, maximum);
}
void ScrollBar::GetThumbRange(int32_t& minimum, int32_t& maximum) const
{
    minimum = GetLong(WidgetKeys::ThumbMin);
    maximum = GetLong(WidgetKeys::ThumbMax);
}
void ScrollBar::SetArrowStep(int32_t step)
{
    SetLong(WidgetKeys::ArrowStep, step);
}
int32_t ScrollBar::GetArrowStep() const
{
    return GetLong(WidgetKeys::ArrowStep);
}
void ScrollBar::SetPageStep(int32_t step)
{
    SetLong(WidgetKeys::PageStep, step);
}
int32_t ScrollBar::GetPageStep() const
{
    return GetLong(WidgetKeys::PageStep);
}
void ScrollBar::SetThumbStep(int32_t step)
{
    SetLong(WidgetKeys::ThumbStep, step);
}
int32_t ScrollBar::GetThumbStep() const
{
    return GetLong(WidgetKeys::ThumbStep);
}
void ScrollBar::SetAdjustment(uint8_t adjustment)
{
    SetUChar(WidgetKeys::Adjustment, adjustment);
}
uint8_t ScrollBar::GetAdjustment() const
{
    return GetUChar(WidgetKeys::Adjustment);
}
void ScrollBar::SetAutoPosition(bool on)
{
    SetBool(WidgetKeys::AutoPosition, on);
}
bool ScrollBar::GetAutoPosition() const
{
    return GetBool(WidgetKeys::AutoPosition);
}
void ScrollBar::SetArrows(bool on)
{
    SetBool(WidgetKeys::Arrows, on);
}
bool ScrollBar::GetArrows() const
{
    return GetBool(WidgetKeys::Arrows);
}
// CreateParts reads this when it makes the graphic buttons, so it is set before the first Update.
void ScrollBar::SetUseVertexColor(bool on)
{
    SetBool(WidgetKeys::ScrollUseVertexColor, on);
}
bool ScrollBar::GetUseVertexColor() const
{
    return GetBool(WidgetKeys::ScrollUseVertexColor);
}
void ScrollBar::SetDisabled(bool disabled)
{
    SetBool(WidgetKeys::ScrollDisabled, disabled);
}
bool ScrollBar::IsDisabled() const
{
    return GetBool(WidgetKeys::ScrollDisabled);
}

// ---- parts -----------------------------------------------------------------------------------

ButtonBase* ScrollBar::GetPart(int32_t part) const
{
    return part >= 0 && part < WidgetKeys::kPartCount ? m_Parts[part] : nullptr;
}

// The names are stored before anything else, so they can be set while no button exists yet;
// CreateParts reads them back. An empty file name is stored too but returns false and leaves an
// existing button as it is.
bool ScrollBar::SetPartTexture(int32_t part, int32_t state, const std::string& fileName,
                               const std::string& folder)
{
    if (!ValidPart(part) || !ButtonBase::ValidState(state))
        return false;
    SetString(m_TextureIds[part][state][FileName], fileName);
    SetString(m_TextureIds[part][state][Folder], folder);
    if (fileName.empty())
        return false;
    // The cast is null both before creation and for text button parts; then only the availability
    // of the texture is reported.
    if (auto* button = dynamic_cast<GraphicButton*>(m_Parts[part]))
        return button->SetStateTexture(state, fileName, folder);
    return GraphicObject2D::EnsureTexture(fileName, folder);
}

// Both strings are emptied first, so an invalid part or state returns empty names and not the
// caller's old content.
void ScrollBar::GetPartTexture(int32_t part, int32_t state, std::string& fileName,
                               std::string& folder) const
{
    fileName.clear();
    folder.clear();
    if (!ValidPart(part) || !ButtonBase::ValidState(state))
        return;
    fileName = GetString(m_TextureIds[part][state][FileName]);
    folder = GetString(m_TextureIds[part][state][Folder]);
}

// Only stores the text; the next full Update hands it to the button.
void ScrollBar::SetPartHintText(int32_t part, const std::u16string& text)
{
    if (ValidPart(part))
        SetWString(m_HintIds[part], text);
}

std::u16string ScrollBar::GetPartHintText(int32_t part) const
{
    return ValidPart(part) ? GetWString(m_HintIds[part]) : std::u16string();
}

// Automatic placement is switched off first, even if the part does not exist yet; otherwise the
// next layout would overwrite the position. The thumb is an exception: Update still places it from
// the scroll position unless it is being dragged.
void ScrollBar::SetPartPosition(int32_t part, float x, float y)
{
    SetAutoPosition(false);
    if (ButtonBase* button = GetPart(part))
    {
        button->SetPosition(x, y);
        button->Update();
    }
}

void ScrollBar::SetPartSize(int32_t part, float width, float height)
{
    SetAutoPosition(false);
    if (ButtonBase* button = GetPart(part))
    {
        button->SetSize(width, height);
        button->Update();
    }
}

// Without the part, x and y keep the caller's values, so they should be initialised before the
// call. GetPartSize does the same.
void ScrollBar::GetPartPosition(int32_t part, float& x, float& y) const
{
    if (ButtonBase* button = GetPart(part))
        button->GetPosition(x, y);
}

void ScrollBar::GetPartSize(int32_t part, float& width, float& height) const
{
    if (ButtonBase* button = GetPart(part))
        button->GetSize(width, height);
}

// This and the scale and colour setters below write straight to the graphic button and store
// nothing here. They have no effect before the parts exist or on text button parts, and the
// matching getters then leave their outputs untouched.
void ScrollBar::SetPartStateTextureOffset(int32_t part, int32_t state, float x, float y)
{
    if (auto* button = dynamic_cast<GraphicButton*>(GetPart(part)))
        button->SetStateTextureOffset(state, x, y);
}

void ScrollBar::GetPartStateTextureOffset(int32_t part, int32_t state, float& x, float& y) const
{
    if (auto* button = dynamic_cast<GraphicButton*>(GetPart(part)))
        button->GetStateTextureOffset(state, x, y);
}

void ScrollBar::SetPartStateTextureScale(int32_t part, int32_t state, float x, float y)
{
    if (auto* button = dynamic_cast<GraphicButton*>(GetPart(part)))
        button->SetStateTextureScale(state, x, y);
}

void ScrollBar::GetPartStateTextureScale(int32_t part, int32_t state, float& x, float& y) const
{
    if (auto* button = dynamic_cast<GraphicButton*>(GetPart(part)))
        button->GetStateTextureScale(state, x, y);
}

void ScrollBar::SetPartStateVertexColor(int32_t part, int32_t state, float r, float g, float b,
                                        float a)
{
    if (auto* button = dynamic_cast<GraphicButton*>(GetPart(part)))
        button->SetStateVertexColor(state, r, g, b, a);
}

void ScrollBar::GetPartStateVertexColor(int32_t part, int32_t state, float& r, float& g, float& b,
                                        float& a) const
{
    if (auto* button = dynamic_cast<GraphicButton*>(GetPart(part)))
        button->GetStateVertexColor(state, r, g, b, a);
}

// Makes either four text buttons or four graphic buttons, never a mixture. m_Parts is filled only
// after all four exist, so a failed creation leaves it empty and Update can tell by a null entry.
void ScrollBar::CreateParts()
{
    const std::u16string& name = GetName();
    auto Name = [&](int32_t part) { return name + WidgetKeys::kPartNamesWide[part]; };
    if (UsesColorBackground())
    {
        TextButton* back = CreateTextButton(Name(PartBack));
        TextButton* left = GetTextButtons().CreateWidget(Name(PartLeft), this);
        TextButton* right = GetTextButtons().CreateWidget(Name(PartRight), this);
        TextButton* thumb = GetTextButtons().CreateWidget(Name(PartThumb), this);
        if (!back || !left || !right || !thumb)
            return;
        back->SetUseBorder(false);
        m_Parts[PartBack] = back;
        m_Parts[PartLeft] = left;
        m_Parts[PartRight] = right;
        m_Parts[PartThumb] = thumb;
    }
    else
    {
        GraphicButton* back = GetGraphicButtons().CreateWidget(Name(PartBack), this);
        GraphicButton* left = GetGraphicButtons().CreateWidget(Name(PartLeft), this);
        GraphicButton* right = GetGraphicButtons().CreateWidget(Name(PartRight), this);
        GraphicButton* thumb = GetGraphicButtons().CreateWidget(Name(PartThumb), this);
        if (!back || !left || !right || !thumb)
            return;
        // This order must match the part numbers, because the index picks the texture names and
        // the m_Parts slot as well.
        GraphicButton* parts[4] = {left, back, right, thumb};
        for (int32_t part = 0; part < WidgetKeys::kPartCount; ++part)
        {
            parts[part]->SetUseVertexColor(GetUseVertexColor());
            for (int32_t state = 0; state < WidgetKeys::kStateCount; ++state)
            {
                // With vertex colours only the Up state is given a texture; the other states are
                // skipped.
                if (GetUseVertexColor() && state != ButtonBase::Up)
                    continue;
                parts[part]->SetStateTexture(state, GetString(m_TextureIds[part][state][FileName]),
                                             GetString(m_TextureIds[part][state][Folder]));
            }
            m_Parts[part] = parts[part];
        }
    }
    // The arrows answer both the press and its repeats, so holding one keeps stepping.
    m_Parts[PartLeft]->AddEventHandler(EventLeftPressed, [this] { ArrowStepDown(); });
    m_Parts[PartRight]->AddEventHandler(EventLeftPressed, [this] { ArrowStepUp(); });
    m_Parts[PartLeft]->AddEventHandler(EventLeftRepeat, [this] { ArrowStepDown(); });
    m_Parts[PartRight]->AddEventHandler(EventLeftRepeat, [this] { ArrowStepUp(); });
    m_Parts[PartThumb]->AddEventHandler(EventDragMove, [this] { ThumbDrag(); });
    m_Parts[PartThumb]->AddEventHandler(EventLeftPressed, [this] { ThumbHeldOn(); });
    m_Parts[PartThumb]->AddEventHandler(EventLeftClick, [this] { ThumbHeldOff(); });
    m_Parts[PartBack]->AddEventHandler(EventLeftPressed, [this] { PageClick(); });
}

// ---- update ----------------------------------------------------------------------------------

bool ScrollBar::Update()
{
    // Unchanged since an update that changed nothing: the parts are laid out and in front.
    bool settled = true;
    if (WidgetChanges::IsSettled(this, settled))
        return settled;
    // Taken before the first change of this pass; taken later, it would miss what Layer::Update or
    // CreateParts changed.
    const uint64_t before = WidgetChanges::Count();
    bool all = Layer::Update();
    if (!m_Parts[PartLeft])
        CreateParts();
    // A missing part ends the pass as failed here, before the code below uses the pointers.
    if (!m_Parts[PartLeft] || !m_Parts[PartBack] || !m_Parts[PartRight] || !m_Parts[PartThumb])
        return WidgetChanges::FinishUnsettled(this, false);
    ButtonBase* left = m_Parts[PartLeft];
    ButtonBase* back = m_Parts[PartBack];
    ButtonBase* right = m_Parts[PartRight];
    ButtonBase* thumb = m_Parts[PartThumb];
    const bool horizontal = IsHorizontal();
    // Testing one part is enough, since CreateParts makes all of one kind; the static casts below
    // rely on that.
    const bool textParts = dynamic_cast<TextButton*>(left) != nullptr;
    if (textParts)
    {
        static_cast<TextButton*>(left)->SetSourceText(horizontal ? u"<" : u"^");
        static_cast<TextButton*>(right)->SetSourceText(horizontal ? u">" : u"v");
    }

    uint16_t width, height;
    GetPixelSize(width, height);
    if (IsVisibleInHierarchy())
    {
        if (GetAutoPosition())
        {
            if (textParts)
            {
                // Arrows and thumb are squares as thick as the bar, and the back spans its whole
                // length beneath them. A horizontal bar of 232 x 16 gets 16 x 16 squares, with the
                // right arrow at 216.
                const uint16_t side = horizontal ? height : width;
                left->SetPixelSize(side, side);
                right->SetPixelSize(side, side);
                thumb->SetPixelSize(side, side);
                back->SetPixelSize(width, height);
                left->SetPixelPosition(0, 0);
                back->SetPixelPosition(0, 0);
                if (horizontal)
                    right->SetPixelPosition(static_cast<int16_t>(width - height), 0);
                else
                    right->SetPixelPosition(0, static_cast<int16_t>(height - width));
            }
            else
            {
                const bool arrows = GetArrows();
                left->SetVisible(arrows);
                right->SetVisible(arrows);
                std::vector<ButtonBase*> arranged;
                if (arrows)
                    arranged = {left, back, right};
                else
                    arranged = {back};
                // Lays the parts end to end at their texture's size: textures 16, 200 and 16 wide
                // put the left arrow at 0, the back at 16 and the right arrow at 216.
                int16_t x = 0, y = 0;
                for (ButtonBase* part : arranged)
                {
                    part->SetPixelPosition(x, y);
                    // Updated before the texture size is read, and once more below so that the new
                    // size is applied.
                    all = part->Update() && all;
                    uint16_t tw, th;
                    part->GetTextureSize(tw, th);
                    part->SetPixelSize(tw, th);
                    if (horizontal)
                        x = static_cast<int16_t>(x + tw);
                    else
                        y = static_cast<int16_t>(y + th);
                    all = part->Update() && all;
                }
                int16_t lx, ly, rx, ry;
                uint16_t rw, rh;
                left->GetPixelPosition(lx, ly);
                right->GetPixelPosition(rx, ry);
                right->GetPixelSize(rw, rh);
                // The bar takes the span from the left arrow's start to the right arrow's end: 216
                // + 16 - 0 = 232 in that example.
                SetPixelSize(static_cast<uint16_t>(rx + rw - lx),
                             static_cast<uint16_t>(ry + rh - ly));
            }
        }

        const int32_t position = GetThumbPos();
        int32_t minimum, maximum;
        GetThumbRange(minimum, maximum);
        const bool disabled = IsDisabled();
        // An arrow is off when its end of the range is reached. The thumb goes off when the
        // position is at both ends at once, which is a range without room to move.
        left->SetDisabled(disabled || position <= minimum);
        right->SetDisabled(disabled || position >= maximum);
        thumb->SetDisabled(disabled || (position <= minimum && position >= maximum));

        // Whole percent of the range, rounded towards zero: position 10 in 0 to 40 gives 25. An
        // empty range stays at 0 instead of dividing by zero, and 64 bits keep the multiplication
        // by 100 from overflowing.
        int64_t percentage = 0;
        if (maximum != minimum)
            percentage = std::min<int64_t>(
                (int64_t(position) - minimum) * 100 / (int64_t(maximum) - minimum), 100);

        all = back->Update() && all;
        // During a drag the thumb follows the mouse; placing it here from the rounded percentage
        // would make it jump.
        if (!thumb->IsDragging())
        {
            int16_t bx, by;
            back->GetPixelPosition(bx, by);
            uint16_t backW, backH, leftW, leftH, rightW, rightH, thumbW, thumbH;
            back->GetPixelSize(backW, backH);
            left->GetPixelSize(leftW, leftH);
            right->GetPixelSize(rightW, rightH);
            thumb->GetPixelSize(thumbW, thumbH);
            // The length the thumb can travel. For the 232 pixel text bar this is 232 - 48 = 184.
            const int32_t along = horizontal ? int32_t(backW) - (leftW + rightW + thumbW)
                                             : int32_t(backH) - (leftH + rightH + thumbH);
            // A track shorter than its parts has no free length.
            const float freeLength = float(std::max(along, 0));
            // Scales the travel by the percentage and rounds: 184 at 25 percent gives 46, so the
            // thumb stands at 0 + 16 + 46 = 62.
            const int32_t offset =
                static_cast<int32_t>(freeLength * float(percentage) * 0.01f + 0.5f);
            if (horizontal)
                thumb->SetPixelPosition(static_cast<int16_t>(bx + leftW + offset), by);
            else
                thumb->SetPixelPosition(bx, static_cast<int16_t>(by + leftH + offset));
        }
    }

    // Runs for a hidden bar as well, so the parts are updated although the layout above was
    // skipped. Update stands left of the &&, so one failing part does not keep the others from
    // updating.
    for (int32_t part = 0; part < WidgetKeys::kPartCount; ++part)
    {
        m_Parts[part]->SetHintText(GetPartHintText(part));
        all = m_Parts[part]->Update() && all;
    }
    // Comes after the parts' own updates and settles their order for this pass.
    BringToFront();
    return WidgetChanges::Finish(this, before, all);
}

// Also usable before the parts exist, hence the null checks. The back is left out on purpose of
// the order: the arrows and the thumb are raised over it, since in a text bar it covers the same
// area and would hide them.
void ScrollBar::BringToFront()
{
    if (auto* layer = dynamic_cast<Layer*>(GetParent()))
        layer->GetScrollBars().MoveToFront(this);
    Layer::BringToFront();
    for (int32_t part : {PartLeft, PartRight, PartThumb})
        if (m_Parts[part])
            m_Parts[part]->BringToFront();
}

// ---- input -----------------------------------------------------------------------------------

void ScrollBar::MoveTo(int32_t position)
{
    SetThumbPos(position);
    Update();
    OnMoved();
}

// The step is added in 64 bits, so a position near the 32-bit limits cannot wrap, and the result
// is held to the range: position 9 with step 3 and maximum 10 gives 10. The minimum is applied
// last and wins if the limits are reversed.
void ScrollBar::ArrowStep(int32_t direction)
{
    int32_t minimum, maximum;
    GetThumbRange(minimum, maximum);
    const int32_t position = GetThumbPos();
    int64_t next = int64_t(position) + int64_t(direction) * GetArrowStep();
    if (next >= maximum)
        next = maximum;
    if (minimum >= next)
        next = minimum;
    // At the end of the range nothing moves, so repeats of a held arrow cause no further updates
    // or events.
    if (next == position)
        return;
    MoveTo(static_cast<int32_t>(next));
}

void ScrollBar::ArrowStepDown()
{
    ArrowStep(-1);
}

void ScrollBar::ArrowStepUp()
{
    ArrowStep(1);
}

// Pages towards the mouse, judged from the middle of the thumb. With the range 0 to 15, page step
// 10 and position 12, a click beyond the thumb gives 15 and one before it gives 2. Unlike
// ArrowStep it calls MoveTo even when the position stays the same.
void ScrollBar::PageClick()
{
    ButtonBase* thumb = m_Parts[PartThumb];
    if (!thumb)
        return;
    int16_t tx, ty;
    thumb->GetAbsolutePixelPosition(tx, ty);
    uint16_t tw, th;
    thumb->GetPixelSize(tw, th);
    const int32_t cx = tx + tw / 2, cy = ty + th / 2;
    int16_t px, py;
    GUI().GetMousePosition(px, py);
    // Both points are in absolute pixels. A click exactly on the middle counts as backwards.
    const bool up = IsHorizontal() ? cx < px : cy < py;
    int32_t minimum, maximum;
    GetThumbRange(minimum, maximum);
    int64_t next = int64_t(GetThumbPos()) + (up ? 1 : -1) * int64_t(GetPageStep());
    if (up && next >= maximum)
        next = maximum;
    if (!up && minimum >= next)
        next = minimum;
    // Clamped on its side; a page step that overshoots the other way stays within 32 bits.
    next = std::clamp<int64_t>(next, INT32_MIN, INT32_MAX);
    MoveTo(static_cast<int32_t>(next));
}

// From the press until the click event the thumb is marked as dragged, which makes Update leave
// its placement to ThumbDrag.
void ScrollBar::ThumbHeldOn()
{
    if (m_Parts[PartThumb])
        m_Parts[PartThumb]->SetDragging(true);
}

void ScrollBar::ThumbHeldOff()
{
    if (m_Parts[PartThumb])
        m_Parts[PartThumb]->SetDragging(false);
}

// Turns the mouse position into a thumb offset and that into a scroll position, the reverse of the
// calculation in Update. It does nothing while the thumb is disabled or not held by the left
// button.
void ScrollBar::ThumbDrag()
{
    ButtonBase* thumb = m_Parts[PartThumb];
    ButtonBase* back = m_Parts[PartBack];
    ButtonBase* left = m_Parts[PartLeft];
    ButtonBase* right = m_Parts[PartRight];
    if (!thumb || !back || !left || !right || thumb->IsDisabled() || !thumb->IsLeftPressed())
        return;
    int16_t px, py;
    GUI().GetMousePosition(px, py);
    uint16_t thumbW, thumbH, backW, backH, leftW, leftH, rightW, rightH;
    thumb->GetPixelSize(thumbW, thumbH);
    back->GetPixelSize(backW, backH);
    left->GetPixelSize(leftW, leftH);
    right->GetPixelSize(rightW, rightH);
    int16_t tx, ty, bx, by;
    thumb->GetPixelPosition(tx, ty);
    back->GetAbsolutePixelPosition(bx, by);
    const bool horizontal = IsHorizontal();
    const int32_t freeLength = horizontal ? int32_t(backW) - (leftW + rightW + thumbW)
                                          : int32_t(backH) - (leftH + rightH + thumbH);
    // No free length: the thumb cannot move and the position stays.
    if (freeLength <= 0)
        return;
    // Keeps the middle of the thumb under the mouse. With the text bar's back at 100 on the screen
    // and the mouse at 170, the offset is 170 - (100 + 16 + 8) = 46.
    int32_t offset = horizontal ? px - (bx + leftW + thumbW / 2) : py - (by + leftH + thumbH / 2);
    // A mouse beyond either end holds the thumb at that end; this also keeps the percentage below
    // within 0 to 100.
    offset = std::clamp(offset, 0, freeLength);
    if (horizontal)
        thumb->SetPixelPosition(static_cast<int16_t>(leftW + offset), ty);
    else
        thumb->SetPixelPosition(tx, static_cast<int16_t>(leftH + offset));
    // The thumb is moved on the screen even when the scroll position turns out unchanged below, so
    // it follows the mouse smoothly between two positions.
    thumb->Update();
    int32_t minimum, maximum;
    GetThumbRange(minimum, maximum);
    // Offset 46 of 184 is 25 percent, which in the range 0 to 40 is position 10. Only whole
    // percents occur, so in a range of 0 to 1000 a drag lands on multiples of 10.
    const int64_t percent = int64_t(offset) * 100 / freeLength;
    const int64_t next = minimum + percent * (int64_t(maximum) - minimum) / 100;
    // Several offsets can give the same position; stopping here means a move is reported only when
    // the value changes.
    if (next == GetThumbPos())
        return;
    MoveTo(static_cast<int32_t>(next));
}
