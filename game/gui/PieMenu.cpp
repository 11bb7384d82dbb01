/*
 * Fits a menu's buttons onto an arc and then fits the menu's own rectangle around them. Radius,
 * centre and angles live in the widget's properties, the radius and centre twice, in pixels and as
 * fractions of the reference; each setter writes its own form and derives the other from the
 * reference size at that moment. The setters only store, so a change shows when Update next runs.
 * Update works in two passes, first placing items around the centre and then shifting them to the
 * menu's corner. A drag sets a new centre and calls Update itself.
 */
#include "game/gui/PieMenu.h"

#include "game/gui/GUIImpl.h"
#include "game/gui/GraphicButton.h"
#include "game/gui/WidgetKeys.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr float kRadiansPerDegree = 0.017453292f;

// Rounds to the nearest whole number and limits it to 0..65535, because converting a float outside
// the target's range is undefined: 127.6 gives 128, -3.2 gives 0, 70000 gives 65535.
uint16_t ToUShort(float value)
{
    // The test below is written negated so that NaN, which fails every comparison, also ends as 0.
    const float rounded = std::trunc(value + 0.5f);
    if (!(rounded >= 0.0f))
        return 0;
    return static_cast<uint16_t>(std::min(rounded, 65535.0f));
}
} // namespace

// GUIBase is named here although Layer is the direct base, so it is a virtual base: the most
// derived class constructs it and the initialiser inside Layer is skipped.
PieMenu::PieMenu(const std::u16string& name, GUIBase* parent) : GUIBase(parent), Layer(name, parent)
{
    SetName(name);
    SetIgnoreMouse(false);
    SetPropertySource(u".\\Source\\PieMenu");
    (void)(AddUShort(WidgetKeys::Radius, 0) && AddUShort(WidgetKeys::CenterPosX, 0) &&
           AddUShort(WidgetKeys::CenterPosY, 0) && AddUShort(WidgetKeys::AngleBegin, 0) &&
           AddUShort(WidgetKeys::AngleEnd, 360) && AddFloat(WidgetKeys::UvRadius, 0.0f) &&
           AddFloat(WidgetKeys::UvCenterPosX, 0.0f) && AddFloat(WidgetKeys::UvCenterPosY, 0.0f));
}

PieMenu::~PieMenu() = default;

// The new button takes the last place on the arc and is positioned by the next Update. A null from
// the creation is returned to the caller and not recorded, so m_Items holds no null.
GraphicButton* PieMenu::AddItem(const std::u16string& name)
{
    GraphicButton* item = GetGraphicButtons().CreateWidget(name, this);
    if (item)
        m_Items.push_back(item);
    return item;
}

// Removes the widgets and drops the pointers together; a pointer left in m_Items would be used by
// the next Update.
void PieMenu::Clear()
{
    for (GUIBase* item : m_Items)
        RemoveWidget(item);
    m_Items.clear();
}

void PieMenu::GetReference(int16_t& x, int16_t& y, uint16_t& width, uint16_t& height) const
{
    if (GUIBase* parent = GetParent())
    {
        parent->GetPixelPosition(x, y);
        parent->GetPixelSize(width, height);
        return;
    }
    GUI().GetScreenOrigin(x, y);
    GUI().GetScreenSize(width, height);
}

uint16_t PieMenu::GetRadius() const
{
    return GetUShort(WidgetKeys::Radius);
}

// The fraction is taken of the width alone: 100 in a parent 800 wide is stored as 0.125. A zero
// width stores 0 instead of dividing by zero.
void PieMenu::SetRadius(uint16_t radius)
{
    SetUShort(WidgetKeys::Radius, radius);
    int16_t x, y;
    uint16_t width, height;
    GetReference(x, y, width, height);
    SetFloat(WidgetKeys::UvRadius, width ? float(radius) / width : 0.0f);
}

void PieMenu::GetCenter(uint16_t& x, uint16_t& y) const
{
    x = GetUShort(WidgetKeys::CenterPosX);
    y = GetUShort(WidgetKeys::CenterPosY);
}

void PieMenu::SetCenter(uint16_t x, uint16_t y)
{
    SetUShort(WidgetKeys::CenterPosX, x);
    SetUShort(WidgetKeys::CenterPosY, y);
    int16_t rx, ry;
    uint16_t width, height;
    GetReference(rx, ry, width, height);
    SetFloat(WidgetKeys::UvCenterPosX, width ? float(int32_t(x) - rx) / width : 0.0f);
    SetFloat(WidgetKeys::UvCenterPosY, height ? float(int32_t(y) - ry) / height : 0.0f);
}

void PieMenu::GetAngles(uint16_t& begin, uint16_t& end) const
{
    begin = GetUShort(WidgetKeys::AngleBegin);
    end = GetUShort(WidgetKeys::AngleEnd);
}

void PieMenu::SetAngles(uint16_t begin, uint16_t end)
{
    SetUShort(WidgetKeys::AngleBegin, begin);
    SetUShort(WidgetKeys::AngleEnd, end);
}

float PieMenu::GetUVRadius() const
{
    return GetFloat(WidgetKeys::UvRadius);
}

void PieMenu::SetUVRadius(float radius)
{
    SetFloat(WidgetKeys::UvRadius, radius);
    int16_t x, y;
    uint16_t width, height;
    GetReference(x, y, width, height);
    SetUShort(WidgetKeys::Radius, ToUShort(float(width) * radius));
}

void PieMenu::GetRelativeCenter(float& x, float& y) const
{
    x = GetFloat(WidgetKeys::UvCenterPosX);
    y = GetFloat(WidgetKeys::UvCenterPosY);
}

// Each axis goes by its own side, unlike the radius: 0.5, 0.5 in 800 x 600 gives the pixels 400,
// 300. A negative fraction ends at pixel 0 through ToUShort.
void PieMenu::SetRelativeCenter(float x, float y)
{
    SetFloat(WidgetKeys::UvCenterPosX, x);
    SetFloat(WidgetKeys::UvCenterPosY, y);
    int16_t rx, ry;
    uint16_t width, height;
    GetReference(rx, ry, width, height);
    SetUShort(WidgetKeys::CenterPosX, ToUShort(float(width) * x));
    SetUShort(WidgetKeys::CenterPosY, ToUShort(float(height) * y));
}

bool PieMenu::Update()
{
    // Without items, or while hidden, the menu keeps its last rectangle and relative radius.
    if (m_Items.empty() || !IsVisibleInHierarchy())
        return Layer::Update();
    const size_t count = m_Items.size();
    // Both ends of the range carry an item, so there is one gap fewer than items: four items from
    // 0 to 90 stand at 0, 30, 60 and 90. A single item has no gap; the divisor 1 avoids a division
    // by zero and the item stands at the begin angle.
    const uint16_t divisor =
        static_cast<uint16_t>(count - 1) == 0 ? uint16_t(1) : static_cast<uint16_t>(count - 1);
    uint16_t begin, end;
    GetAngles(begin, end);
    // Whole degrees, kept as an unsigned 16-bit number: a falling range steps by q + 16 degrees.
    const uint16_t stepDegrees = static_cast<uint16_t>((int32_t(end) - int32_t(begin)) / divisor);
    const float step = float(stepDegrees) * kRadiansPerDegree;
    float angle = float(begin) * kRadiansPerDegree;
    const float radius = float(GetRadius());
    // The bounds start at 0, the centre, so the menu's rectangle includes the centre even when the
    // items lie to one side of it.
    int16_t minX = 0, maxX = 0, minY = 0, maxY = 0;
    bool all = true;
    for (GUIBase* item : m_Items)
    {
        // Screen y grows downwards, hence the negated cosine: with radius 100, angle 0 gives (0,
        // -100) and angle 90 gives (100, 0).
        int16_t x = static_cast<int16_t>(std::trunc(radius * std::sin(angle) + 0.5f));
        int16_t y = static_cast<int16_t>(
            -static_cast<int16_t>(std::trunc(radius * std::cos(angle) + 0.5f)));
        angle += step;
        // Update comes before the size is read and stands left of the &&, so an earlier failure
        // does not skip the remaining items.
        all = item->Update() && all;
        uint16_t w, h;
        item->GetPixelSize(w, h);
        // From the item's centre to its top left corner: a 40 pixel wide item centred at 100
        // starts at 80.
        x = static_cast<int16_t>(x - w / 2);
        y = static_cast<int16_t>(y - h / 2);
        minX = std::min(minX, x);
        maxX = std::max<int16_t>(maxX, static_cast<int16_t>(x + w));
        minY = std::min(minY, y);
        maxY = std::max<int16_t>(maxY, static_cast<int16_t>(y + h));
        // A provisional position, relative to the arc's centre and possibly negative; the second
        // loop reads it back.
        item->SetPixelPosition(x, y);
    }
    uint16_t cx, cy;
    GetCenter(cx, cy);
    // One 40 x 40 item straight up at radius 100 has its corner at (-20, -120), so with the centre
    // at (400, 300) the menu starts at (380, 180) and is 40 x 120.
    SetPixelPosition(static_cast<int16_t>(cx + minX), static_cast<int16_t>(cy + minY));
    SetPixelSize(static_cast<uint16_t>(maxX - minX), static_cast<uint16_t>(maxY - minY));
    for (GUIBase* item : m_Items)
    {
        int16_t x, y;
        item->GetPixelPosition(x, y);
        // Makes the position relative to the menu's corner; the item of that example moves from
        // (-20, -120) to (0, 0).
        item->SetPixelPosition(static_cast<int16_t>(x - minX), static_cast<int16_t>(y - minY));
        uint16_t w, h;
        item->GetPixelSize(w, h);
        item->SetPixelSize(w, h);
    }
    all = Layer::Update() && all;
    uint16_t parentWidth = 0, parentHeight = 0;
    if (GetParent())
        GetParent()->GetPixelSize(parentWidth, parentHeight);
    else
        GUI().GetScreenSize(parentWidth, parentHeight);
    const float extent = float(std::max(std::max(minX, maxX), std::max(minY, maxY)));
    const uint16_t side = std::min(parentWidth, parentHeight);
    m_RelativeRadius = side ? extent / side : 0.0f;
    return all;
}

void PieMenu::OnMouseMove(int16_t x, int16_t y)
{
    if (IsDragging() && IsMoveable())
    {
        int16_t ax, ay;
        GetDragAnchor(ax, ay);
        uint16_t cx, cy;
        GetCenter(cx, cy);
        // The centre moves by the distance from the drag anchor, in 32 bits so that the sum cannot
        // wrap before it is limited.
        int32_t nx = int32_t(cx) + x - ax;
        int32_t ny = int32_t(cy) + y - ay;
        int16_t rx, ry;
        uint16_t width, height, ownWidth, ownHeight;
        GetReference(rx, ry, width, height);
        GetPixelSize(ownWidth, ownHeight);
        // The limit at 0 is applied last, so it wins when the menu is larger than its reference.
        nx = std::max(std::min(nx, int32_t(width) - ownWidth), 0);
        ny = std::max(std::min(ny, int32_t(height) - ownHeight), 0);
        SetCenter(static_cast<uint16_t>(nx), static_cast<uint16_t>(ny));
        // The anchor follows the mouse, so the next move adds only the new distance.
        SetDragAnchor(x, y);
        Update();
    }
    // Fired for each move that arrives here, whether or not the menu was dragged.
    FireEvent(EventDragMove);
}

void PieMenu::BringToFront()
{
    Layer::BringToFront();
    // The cast gives null without a parent or with one that is no layer; then there is no list to
    // reorder.
    if (auto* layer = dynamic_cast<Layer*>(GetParent()))
        layer->GetPieMenus().MoveToBack(this);
}

void PieMenu::SendToBack()
{
    Layer::SendToBack();
    if (auto* layer = dynamic_cast<Layer*>(GetParent()))
        layer->GetPieMenus().MoveToBack(this);
}
