// The focus system's influence display: the shading of the ground cells, the heat and cooling
// cell sets and the ring of area markers along the focused object's border.
#include "game/focus/CFocusSystemImpl.h"

#include "game/construction/BuildSystemImpl.h"
#include "game/construction/GroundArea.h"
#include "game/environment/GroundViewerImpl.h"
#include "game/graphics/CameraSystemImpl.h"
#include "game/graphics/GraphicSystemImpl.h"
#include "game/navigation/CCellPartitionSystemImpl.h"
#include "game/shell/EventSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"
#include "game/world/World.h"

#include <algorithm>
#include <cmath>

namespace
{
// Registering and unregistering both go by this name; if the two differed, hiding the borders
// would leave the handler running and the next tick would bring the markers back.
constexpr char kBorderHandler[] = "CFocusSystemImpl::UpdateInfluenceBorders";
// Where hidden markers wait.
const NiPoint3 kHiddenMarker(1.0f, 1.0f, -100000.0f);
// Cells of these flags keep their highlight whatever the display does.
constexpr uint32_t kNeverHighlighted = GROUNDCELL_LOCKED | GROUNDCELL_EXTERIOR;
// The cell layer the ground viewer draws in its influence display.
constexpr int32_t kInfluenceLayer = 3;
constexpr int32_t kCellChangeKind = 4;
// These bound the number of steps the border is divided into, not the number of points: a walk
// that starts at offset 0 yields one point more, so 17 at most.
constexpr int32_t kMinMarkers = 5;
constexpr int32_t kMaxMarkers = 16;

NiPoint3 InfluenceVec3Of(const GameObject& object, int32_t key)
{
    bool found = false;
    return object.FindVec3Variable(key, found);
}

float InfluenceRadius(const GameObject& object)
{
    bool found = false;
    return object.FindFloatVariable(INFLUENCERADIUS, found);
}

// The distance between neighbouring cells.
float CellSize()
{
    // A row of n cells has n - 1 gaps, so 65 cells over a world of 6400 lie 100 apart. A grid one
    // cell wide has no gap to divide by and counts as one cell of the full size.
    const World& world = WORLD();
    const int32_t n = world.GetGrid().width;
    return n > 1 ? world.m_WorldSize / static_cast<float>(n - 1) : world.m_WorldSize;
}

// The cells of the object's influence square (its radius less one cell); false for none.
bool SquareCells(const GameObject& object, std::vector<int32_t>& cells)
{
    // UpdateInfluenceBorders computes the same half side, which keeps the marker ring on the edge
    // of the shaded square; change both together. A radius of 500 with cells of 100 reaches 400 to
    // each side.
    const float r = InfluenceRadius(object) - CellSize();
    const NiPoint3 at = InfluenceVec3Of(object, TRANSLATION);
    cells.clear();
    return GroundArea::CollectCellsInRect(cells, at.x, at.y, r, r);
}

// Either flag alone is enough to exclude a cell.
bool Changeable(const GroundCell& cell)
{
    return (cell.flags & kNeverHighlighted) == 0;
}

float& Shade(GroundCell& cell)
{
    return cell.layer[kInfluenceLayer];
}
} // namespace

void CFocusSystemImpl::AddCellWithNeighbours(CellIndexSet& set, int32_t cell, bool withNeighbours)
{
    set.insert(cell);
    if (!withNeighbours)
        return;
    std::vector<int32_t> neighbours;
    neighbours.reserve(8);
    WORLD().GetGrid().GetNeighbourIndices(cell, neighbours);
    set.insert(neighbours.begin(), neighbours.end());
}

// Shading ----------------------------------------------------------------------------------------

void CFocusSystemImpl::ShowInfluenceArea(const std::shared_ptr<GameObject>& object)
{
    if (!object)
        return;
    // The reset has to come first: it writes one value over the whole map, which would wipe out
    // the shading if it ran afterwards.
    ResetInfluenceDisplay(object);
    if (BUILDSYSTEM().ShowsInfluence(object))
    {
        ShadeInfluenceArea(object, false);
        // The border handler looks up m_FocusedId and not this object, so the ring surrounds the
        // object only while it is also the focused one.
        ShowInfluenceBorders();
    }
    // The viewer switches even for an object without an influence area; the map then shows the
    // uniform 0 of the reset.
    GROUNDVIEWER().SetHighlightMode(kInfluenceLayer);
}

void CFocusSystemImpl::ResetInfluenceDisplay(const std::shared_ptr<GameObject>& object)
{
    const float value = BUILDSYSTEM().ShowsInfluence(object) ? kMapShade : kOwnShade;
    World& world = WORLD();
    std::vector<GroundCell>& cells = world.m_GroundGrid.GetCells();
    CellIndexSet changed;
    for (size_t i = 0; i < cells.size(); ++i)
    {
        GroundCell& cell = cells[i];
        // The exact comparison works because the very same constant is stored. A cell already at
        // the value is neither written nor reported.
        if (Changeable(cell) && Shade(cell) != value)
        {
            Shade(cell) = value;
            AddCellWithNeighbours(changed, static_cast<int32_t>(i), true);
        }
    }
    world.NotifyCellsChanged(kCellChangeKind, changed);
}

// Works in layers, each overriding the one before: the cells of the previous pass go back to the
// map shade, then the other objects' squares are shaded, then the object's own. All changes are
// gathered and reported once at the end.
void CFocusSystemImpl::ShadeInfluenceArea(const std::shared_ptr<GameObject>& object,
                                          bool excludeSelf)
{
    if (!object)
        return;
    World& world = WORLD();
    std::vector<GroundCell>& cells = world.m_GroundGrid.GetCells();
    // Gives null for an index outside the grid, such as -1, and the loops below skip such cells.
    auto record = [&cells](int32_t index) -> GroundCell*
    { return index >= 0 && static_cast<size_t>(index) < cells.size() ? &cells[index] : nullptr; };

    CellIndexSet changed;
    // The set also holds neighbours that were reported but never shaded; those are still at the
    // map shade and fall out at the comparison.
    for (int32_t index : m_InfluenceCells)
    {
        GroundCell* cell = record(index);
        if (cell && Changeable(*cell) && Shade(*cell) != kMapShade)
        {
            Shade(*cell) = kMapShade;
            AddCellWithNeighbours(changed, index, true);
        }
    }
    m_InfluenceCells.clear();

    const bool heat = object->GetBoolVariable(HEATRADIATOR);
    const bool cooling = object->GetBoolVariable(COOLINGUNIT);
    const CCellPartitionSystemImpl::IdSet& ids =
        CELLPARTITIONSYSTEM().GetClimateSourceList(heat, cooling);
    // An object with both flags counts as a heat radiator. For one with neither, target stays null
    // and only the shading is done. The set that is not the target keeps its cells.
    CellIndexSet* target = heat ? &m_HeatCells : cooling ? &m_CoolingCells : nullptr;
    if (target)
        target->clear();

    std::vector<int32_t> square;
    for (uint32_t id : ids)
    {
        const std::shared_ptr<GameObject> other = GAMEOBJECTMANAGER().FindObject(id);
        if (!other)
            continue;
        // An ordinary object is skipped because its own square is shaded last anyway. A radiator
        // or cooling unit stays in the loop so that its cells enter the target, unless excludeSelf
        // asks to leave them out.
        if (id == object->GetId() && (!target || excludeSelf))
            continue;
        const bool same = other->GetName() == object->GetName();
        // Without a target only objects of the same name matter. With one, each listed source adds
        // its cells, but a source of another name leaves the shade as it is.
        if (!target && !same)
            continue;
        if (!SquareCells(*other, square))
            continue;
        for (int32_t index : square)
        {
            GroundCell* cell = record(index);
            // Locked and exterior cells are therefore kept out of the heat and cooling sets too,
            // not just out of the shading.
            if (!cell || !Changeable(*cell))
                continue;
            if (same && Shade(*cell) != kSameNameShade)
            {
                Shade(*cell) = kSameNameShade;
                AddCellWithNeighbours(changed, index, true);
            }
            if (target)
            {
                target->insert(index);
                if (!same)
                    AddCellWithNeighbours(changed, index, true);
            }
        }
    }

    // Comes after the other squares so that the object's own shade wins where they overlap: such a
    // cell goes from 0.66 to 0.33 and ends at 0. This happens with excludeSelf as well.
    if (SquareCells(*object, square))
        for (int32_t index : square)
        {
            GroundCell* cell = record(index);
            if (cell && Changeable(*cell) && Shade(*cell) != kOwnShade)
            {
                Shade(*cell) = kOwnShade;
                AddCellWithNeighbours(changed, index, true);
            }
        }

    if (!changed.empty())
    {
        // Kept for the next pass, which starts by restoring these cells. After the move only the
        // member may be used, hence the notification reads it and not the local set.
        m_InfluenceCells = std::move(changed);
        world.NotifyCellsChanged(kCellChangeKind, m_InfluenceCells);
    }
}

// Border markers -------------------------------------------------------------------------------

void CFocusSystemImpl::ShowInfluenceBorders()
{
    EventSystemImpl& events = EVENTSYSTEM();
    // One handler however often the display is shown.
    events.UnregisterHandler(kBorderHandler, evtTimer);
    // The handler captures this, so it must be unregistered before the focus system is destroyed.
    events.RegisterHandler(
        kBorderHandler, [this](EventData event) { return UpdateInfluenceBorders(event); }, evtTimer,
        0, 0, 1, 0);
}

void CFocusSystemImpl::HideInfluenceBorders()
{
    // Stopping the handler first keeps a later tick from moving the markers back. They are not
    // destroyed, so the next display can reuse them.
    EVENTSYSTEM().UnregisterHandler(kBorderHandler, evtTimer);
    for (AreaMarker& marker : m_AreaMarkers)
        MoveMarker(marker, kHiddenMarker);
}

bool CFocusSystemImpl::UpdateInfluenceBorders(const EventData& event)
{
    if (const std::shared_ptr<GameObject> object = GAMEOBJECTMANAGER().FindObject(m_FocusedId))
    {
        // A radius smaller than a cell makes r negative, for example 50 - 100 = -50. BorderPoints
        // then returns no points and PlaceAreaMarkers drops every marker.
        const float r = InfluenceRadius(*object) - CellSize();
        PlaceAreaMarkers(event.time, InfluenceVec3Of(*object, TRANSLATION), NiPoint3(r, r, 0.0f));
    }
    return false;
}

void CFocusSystemImpl::BorderPoints(float time, const NiPoint3& centre, const NiPoint3& halfExtent,
                                    std::vector<NiPoint3>& points) const
{
    points.clear();
    // Must precede the clipping, whose negated comparisons would turn a NaN into the map's edges
    // and draw the ring around the whole map.
    if (!std::isfinite(centre.x) || !std::isfinite(centre.y) || !std::isfinite(halfExtent.x) ||
        !std::isfinite(halfExtent.y))
        return;
    const World& world = WORLD();
    const float edge = world.m_WorldSize - 1.0f;
    NiPoint3 lo(centre.x - halfExtent.x, centre.y - halfExtent.y, 0.0f);
    NiPoint3 hi(centre.x + halfExtent.x, centre.y + halfExtent.y, 0.0f);
    // With an edge of 6399, a centre of (50, 6300) and a half side of 900, x is clipped from
    // -850..950 to 0..950 and y from 5400..7200 to 5400..6399.
    if (!(lo.x > 0.0f))
        lo.x = 0.0f;
    if (!(lo.y > 0.0f))
        lo.y = 0.0f;
    if (!(hi.x < edge))
        hi.x = edge;
    if (!(hi.y < edge))
        hi.y = edge;

    // A border of no length, or a square that the clipping leaves off the map in either
    // direction, gets no markers.
    if (hi.x < lo.x || hi.y < lo.y)
        return;
    const float perimeter = 2.0f * ((hi.y - lo.y) + (hi.x - lo.x));
    if (!(perimeter > 0.0f) || !std::isfinite(perimeter))
        return;
    // The range is checked before the cast because converting a float too large for an int is
    // undefined; NaN and negative values end at the minimum. A perimeter of 10000 at 0.001 gives
    // 10 steps of 1000.
    const float wanted = perimeter * m_ObjectsPerLength;
    int32_t count = kMinMarkers;
    if (wanted >= static_cast<float>(kMaxMarkers))
        count = kMaxMarkers;
    else if (wanted > static_cast<float>(kMinMarkers))
        count = static_cast<int32_t>(wanted);
    const float spacing = perimeter / static_cast<float>(count);
    // The shift wraps after one step. As the points are evenly spaced, each then stands where its
    // neighbour stood, so the ring seems to creep on without a jump.
    float offset = std::fmod(time * m_SpeedFactor, spacing);
    if (!std::isfinite(offset) || offset < 0.0f)
        offset = 0.0f;

    // The points at border distances offset, offset + spacing, ... up to the perimeter,
    // walking up the left side, along the top, down the right side and back along the bottom.
    // Each point is taken from its distance, so a step longer than a side still lands on the
    // border. At most count + 1 points fit.
    const float width = hi.x - lo.x;
    const float height = hi.y - lo.y;
    for (int32_t n = 0; n <= count; ++n)
    {
        float along = offset + static_cast<float>(n) * spacing;
        if (along > perimeter)
            break;
        float x = lo.x;
        float y = lo.y;
        // Each failed test takes the side just passed off the distance. On a square of side 2500,
        // a distance of 5500 becomes 3000 and then 500, which is 500 down the right side.
        if (along <= height)
            y = lo.y + along;
        else if ((along -= height) <= width)
        {
            x = lo.x + along;
            y = hi.y;
        }
        else if ((along -= width) <= height)
        {
            x = hi.x;
            y = hi.y - along;
        }
        else
        {
            along -= height;
            // Rounding in the subtractions can leave slightly more than the width, which would put
            // the point left of the border.
            x = std::max(hi.x - along, lo.x);
        }
        float ground = 0.0f;
        const int32_t cell = world.GetCellIndexAt(x, y);
        if (world.IsCellDry(cell))
            world.GetHeightAt(x, y, ground);
        else
            ground = world.GetWaterSurfaceHeight(cell);
        points.emplace_back(x, y, ground + m_HeightOffset);
    }
}

void CFocusSystemImpl::PlaceAreaMarkers(float time, const NiPoint3& centre,
                                        const NiPoint3& halfExtent)
{
    std::vector<NiPoint3> points;
    BorderPoints(time, centre, halfExtent, points);
    while (m_AreaMarkers.size() < points.size())
    {
        AreaMarker marker;
        // The id comes from the current count, so a marker dropped from the end and made again
        // gets its old id back. If one cannot be made, the ring has fewer markers than points.
        if (!marker.Create(kFirstMarkerId - static_cast<uint32_t>(m_AreaMarkers.size())))
            break;
        m_AreaMarkers.push_back(std::move(marker));
    }
    while (m_AreaMarkers.size() > points.size())
        DropMarker();
    // Runs over the markers, not the points: after the two loops above there are never more
    // markers than points, but there may be fewer.
    for (size_t i = 0; i < m_AreaMarkers.size(); ++i)
        MoveMarker(m_AreaMarkers[i], points[i]);
}

void CFocusSystemImpl::DropMarker()
{
    if (m_AreaMarkers.empty())
        return;
    m_AreaMarkers.back().Destroy();
    m_AreaMarkers.pop_back();
}

void CFocusSystemImpl::MoveMarker(AreaMarker& marker, const NiPoint3& point)
{
    GameObject* object = marker.GetObject().get();
    if (!object)
        return;
    // Writes through the pointer into the object's own variable; the variable is added only when
    // the object has none yet.
    if (NiPoint3* at = object->FindVec3Variable(TRANSLATION))
        *at = point;
    else
        object->AddVec3Variable("translation", point);
    // The position was written directly into the variable, so the top point and the graphic have
    // to be brought up to date afterwards.
    object->UpdateTopPoint();
    GRAPHICSYSTEM().UpdateObject(marker.GetGraphic(), *object, CAMERASYSTEM().GetMasterCamera());
}
