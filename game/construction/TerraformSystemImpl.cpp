/*
 * Edits the ground cells under a brush while the left mouse button is held. Advance cuts the
 * running time into fixed steps, and Step runs the tool chosen in m_Settings. A tool gets its
 * cells from CollectAreaCells, changes heights or cell records and gathers the touched cells in
 * m_ChangedCells, which Step passes to the world and clears. Heights and distances are worked out
 * in world units times m_InvWorldSize, the scale of the height grid. A plateau stroke must be
 * closed with EndStroke, and a surface preview with RestorePreview or CommitPreview.
 */
#include "game/construction/TerraformSystemImpl.h"

#include "game/construction/BuildSystemImpl.h"
#include "game/construction/BuildTools.h"
#include "game/construction/UndoSystemImpl.h"
#include "game/gui/GUIImpl.h"
#include "game/navigation/CCellPartitionSystemImpl.h"
#include "game/shell/EventData.h"
#include "game/shell/EventSystemImpl.h"
#include "game/world/GroundSurfaceManager.h"
#include "game/world/World.h"

#include <algorithm>
#include <cmath>

TAMBER_DEFINE_SYSTEM(TERRAFORMSYSTEM, TerraformSystemImpl)

namespace
{
constexpr float kStep = 0.05f;
// Bounds the brush's box, so that a huge size or centre still gives ToCell coordinates of limited
// range.
constexpr float kBoxLimit = 100000.0f;

// 1 at the centre, 0.75 at a quarter of the radius, 0 at the radius and negative beyond it, so
// callers cut it off at 0 or compare it with a threshold.
float Falloff(float distance, float radius)
{
    return 1.0f - distance / radius;
}
} // namespace

TerraformSystemImpl::TerraformSystemImpl() : FixedStepTimer(kStep)
{
    // The reciprocal of kStep (1 / 0.05); the two must change together, or m_Blend no longer runs
    // from 0 to 1 across a step.
    m_InvStep = 20.0f;
}

TerraformSystemImpl::~TerraformSystemImpl() = default;

bool TerraformSystemImpl::Initialize()
{
    Reset();
    return true;
}

// Also the first half of Reset. Afterwards m_Layers is null until the next Reset, and in between
// the layer functions do nothing or give null.
void TerraformSystemImpl::Shutdown()
{
    ClearTerraformSettingsStack();
    m_ChangedCells.clear();
    m_Layers.reset();
    m_PlateauHeight = 0.0f;
    m_Time = 0.0f;
}

// Takes the height limits and brush from the current world, so it has to run again when the world
// changes. Limits are scaled like the grid heights they are compared with.
void TerraformSystemImpl::Reset()
{
    Shutdown();
    World& world = WORLD();
    m_MinHeight = world.m_MinHeight * world.m_InvWorldSize;
    m_MaxHeight = world.m_MaxHeight * world.m_InvWorldSize;
    m_Layers = std::make_unique<std::array<CellSet, 4>>();
    // The brush was sized for the world present when the system was made; building
    // footprints are collected with it, so it follows the map's cell spacing.
    m_Settings.FitToWorld();
    // Locked cells count as exterior from the start. The flag and layer[3] are written together,
    // as in SetExteriorArea.
    for (GroundCell& cell : world.m_GroundGrid.GetCells())
        if (cell.flags & kFlagLocked)
        {
            cell.flags |= kFlagExterior;
            cell.layer[3] = 1.0f;
        }
    world.NotifyAllCellsChanged(4);
}

// Runs as many whole steps as fit before the given time and leaves the rest in m_Blend as a
// fraction of a step. From 0 to 0.12 it steps at 0.05 and 0.10, and m_Blend becomes 0.02 * 20 =
// 0.4.
void TerraformSystemImpl::Advance(float time)
{
    m_Target = time;
    while (m_Time + m_Step < time)
    {
        const float next = m_Time + m_Step;
        if (next == m_Time)
        {
            // Out of float precision: the loop would never end.
            m_Time = time;
            break;
        }
        m_Time = next;
        m_Blend = 0.0f;
        Step();
    }
    m_Blend = (time - m_Time) * m_InvStep;
}

// Kept in the scale of the height grid, so that ApplyPlateau can assign it to a cell directly.
void TerraformSystemImpl::SetPlateauHeight(float worldHeight)
{
    m_PlateauHeight = worldHeight * WORLD().m_InvWorldSize;
}

// Forgets which cells the plateau tools have handled. Until this runs, marked cells are passed
// over, so a second stroke across the same ground would have no effect on them. Ids outside the
// present grid are ignored.
void TerraformSystemImpl::EndStroke()
{
    m_EdgeTargets.clear();
    std::vector<GroundCell>& cells = WORLD().m_GroundGrid.GetCells();
    for (int32_t cell : m_StrokeCells)
        if (cell >= 0 && static_cast<size_t>(cell) < cells.size())
            cells[static_cast<size_t>(cell)].flags &= ~kFlagStroke;
    m_StrokeCells.clear();
}

// The inner max keeps the upper bound from falling below the lower one, which std::clamp requires;
// with reversed limits the result is m_MinHeight.
float TerraformSystemImpl::Clamped(float height) const
{
    return std::clamp(height, m_MinHeight, std::max(m_MinHeight, m_MaxHeight));
}

// The neighbours go in as well, so the world is told about the surroundings of a changed cell too.
// m_ChangedCells is a set: overlapping neighbourhoods are stored once.
void TerraformSystemImpl::AddWithNeighbours(int32_t cell)
{
    m_ChangedCells.insert(cell);
    std::vector<int32_t> neighbours;
    WORLD().GetGrid().GetNeighbourIndices(cell, neighbours);
    m_ChangedCells.insert(neighbours.begin(), neighbours.end());
}

// The fixed step -------------------------------------------------------------------------------

void TerraformSystemImpl::Step()
{
    // Cleared before the early returns, so the flag is true only when a tool changed something in
    // this very step.
    m_ChangedThisStep = false;
    if (!m_Active)
        return;
    if (!EVENTSYSTEM().IsKeyDown(KEY_MOUSE_LEFT))
        return;
    // A step over a widget of the interface does nothing.
    if (GUI().IsMouseOverGUI())
        return;
    // Up to two change codes for the world, -1 meaning unused. The tools here send 1 for heights,
    // 0 for surface and snow, and 4 for snow and the exterior area.
    int32_t notify[2] = {-1, -1};
    bool changed = false;
    switch (m_Settings.m_Kind)
    {
    case TerraformToolSettings::Raise:
    case TerraformToolSettings::Lower:
        changed = RaiseLower(kStep);
        notify[0] = 1;
        break;
    case TerraformToolSettings::Relax:
        changed = Relax(kStep);
        notify[0] = 1;
        break;
    case TerraformToolSettings::Plateau:
    case TerraformToolSettings::PlateauStepUpPlane:
    case TerraformToolSettings::PlateauStepDownPlane:
    case TerraformToolSettings::PlateauStepUp:
    case TerraformToolSettings::PlateauStepDown:
        changed = ApplyPlateau();
        notify[0] = 1;
        break;
    case TerraformToolSettings::Random:
        changed = Roughen(kStep);
        notify[0] = 1;
        break;
    case TerraformToolSettings::Surface:
        // Painting with the snow surface becomes the Snow tool at full cover. The settings
        // themselves are switched, so later steps go straight to the Snow case, and the surface
        // report below is not made for it.
        if (m_Settings.m_Surface == kSnowSurface)
        {
            m_Settings.m_Kind = TerraformToolSettings::Snow;
            m_Settings.m_TargetValue = 1.0f;
            changed = SetSnowCover();
            notify[0] = 0;
            notify[1] = 4;
        }
        else
        {
            changed = PaintSurface();
            notify[0] = 0;
        }
        break;
    case TerraformToolSettings::Snow:
        changed = SetSnowCover();
        notify[0] = 0;
        notify[1] = 4;
        break;
    case TerraformToolSettings::SetExtArea:
    case TerraformToolSettings::SetIntArea:
        changed = SetExteriorArea();
        notify[0] = 4;
        break;
    // Leaves before the tool report and the clearing of m_ChangedCells.
    default: // the bulldozer and no tool
        return;
    }
    m_ChangedThisStep = changed;
    if (changed)
        for (int32_t code : notify)
            if (code >= 0)
                WORLD().NotifyCellChanged(code, m_ChangedCells);
    // Use is reported whether or not a cell changed. The Surface tool makes two reports, one with
    // the surface's name and one with the tool's.
    BuildSystemImpl& build = BUILDSYSTEM();
    if (m_Settings.m_Kind == TerraformToolSettings::Surface)
        build.ReportToolUse(GROUNDSURFACEMANAGER().GetSurfaceName(m_Settings.m_Surface), true);
    build.ReportToolUse(m_Settings.m_ToolName, false);
    // The tools derive their result from this set being non-empty, so cells left in it would make
    // the next step look like a change.
    m_ChangedCells.clear();
}

// The area under the brush ------------------------------------------------------------------
//
// The brush is a circle of radius m_HalfSizeX, or a rectangle of half sizes (m_HalfSizeX,
// m_HalfSizeY) turned by m_Angle. Cells of its bounding box are visited row by row; locked
// cells, and exterior ones when honourExterior is set outside the level editor, are left out.
// A cell qualifies with anyFlags or when its flags share a bit with mask; a cell that does not
// ends the query with stopAtMismatch, else it is passed over.
bool TerraformSystemImpl::CollectAreaCells(AreaCellList& list, uint32_t mask, bool stopAtMismatch,
                                           bool anyFlags, bool honourExterior) const
{
    // The result is true when at least one cell was collected, also when the query ended early.
    // Whatever the list held before is dropped.
    list.Clear();
    const World& world = WORLD();
    const float s = world.m_InvWorldSize;
    const IAPGrid2D<int32_t>& grid = world.GetGrid();
    const std::vector<GroundCell>& records = world.m_GroundGrid.GetCells();
    const float cx = m_Settings.m_CenterX * s;
    const float cy = m_Settings.m_CenterY * s;
    const float rx = m_Settings.m_HalfSizeX * s;
    const float ry = m_Settings.m_HalfSizeY * s;
    const float angle = m_Settings.m_Angle;
    const bool turned = m_Settings.m_Rectangle && angle != 0.0f;
    const float cosA = std::cos(angle);
    const float sinA = std::sin(angle);
    float bx = rx, by = m_Settings.m_Rectangle ? ry : rx;
    if (turned)
    {
        // The box of a turned rectangle comes from its four corners: half sizes 3 and 1 turned by
        // a quarter circle give 1 and 3. Since every sign combination is tried, the box is the
        // same for either sense of rotation.
        bx = by = 0.0f;
        for (float sx : {-1.0f, 1.0f})
            for (float sy : {-1.0f, 1.0f})
            {
                const float x = sx * rx, y = sy * ry;
                bx = std::max(bx, std::fabs(x * cosA - y * sinA));
                by = std::max(by, std::fabs(x * sinA + y * cosA));
            }
    }
    bx = std::min(std::fabs(bx), kBoxLimit);
    by = std::min(std::fabs(by), kBoxLimit);
    int32_t c0, r0, c1, r1;
    grid.ToCell(std::clamp(cx - bx, -kBoxLimit, kBoxLimit),
                std::clamp(cy - by, -kBoxLimit, kBoxLimit), c0, r0);
    grid.ToCell(std::clamp(cx + bx, -kBoxLimit, kBoxLimit),
                std::clamp(cy + by, -kBoxLimit, kBoxLimit), c1, r1);
    // Cells outside the grid are passed over: only the part inside is visited.
    c0 = std::max(c0, 0);
    r0 = std::max(r0, 0);
    c1 = std::min(c1, grid.width - 1);
    r1 = std::min(r1, grid.height - 1);
    for (int32_t row = r0; row <= r1; ++row)
        for (int32_t column = c0; column <= c1; ++column)
        {
            const int32_t index = grid.GetIndex(column, row);
            if (index < 0 || static_cast<size_t>(index) >= records.size())
                continue;
            const uint32_t flags = records[static_cast<size_t>(index)].flags;
            if (flags & kFlagLocked)
                continue;
            if (honourExterior && !m_LEMode && (flags & kFlagExterior))
                continue;
            // Flags are tested before the shape, so with stopAtMismatch a cell in a corner of the
            // box, outside the circle, can end the query too.
            if (!anyFlags && !(flags & mask))
            {
                if (stopAtMismatch)
                    return !list.IsEmpty();
                continue;
            }
            const float dx = static_cast<float>(column) * grid.invWidthMinusOne - cx;
            const float dy = static_cast<float>(row) * grid.invHeightMinusOne - cy;
            // The straight distance from the centre, stored for rectangles as well, because the
            // height tools base their falloff and rim on it.
            const float distance = std::sqrt(dx * dx + dy * dy);
            // An upright rectangle needs no further test, being its own bounding box. The negated
            // comparisons also drop a cell whose distance is not a number.
            if (m_Settings.m_Rectangle)
            {
                if (turned)
                {
                    const float x = dx * cosA - dy * sinA;
                    const float y = dx * sinA + dy * cosA;
                    if (!(std::fabs(x) <= rx && std::fabs(y) <= ry))
                        continue;
                }
            }
            else if (!(distance <= rx))
                continue;
            list.Add(index, distance);
        }
    return !list.IsEmpty();
}

// Only ids are handed over, no heights, so callers must do this before they write the first new
// height.
void TerraformSystemImpl::RecordHeights(const AreaCellList& area) const
{
    CellSet cells;
    for (const AreaCellList::Entry& e : area.GetEntries())
        cells.insert(e.cell);
    UNDOSYSTEM().RecordHeights(cells);
}

// Takes the surface and snow of each cell before a tool writes to them. Price and charged are
// placeholders here; RecordChangedCells fills them in.
void TerraformSystemImpl::SaveCellValues(const AreaCellList& area, CellValueMap& values) const
{
    const std::vector<GroundCell>& records = WORLD().m_GroundGrid.GetCells();
    for (const AreaCellList::Entry& e : area.GetEntries())
    {
        const GroundCell& cell = records[static_cast<size_t>(e.cell)];
        values.emplace(e.cell, CellValueEntry{cell.surface, cell.layer[0], 0, false});
    }
}

// Must run after the writes: it compares the saved values with the present ones, drops cells that
// came out the same and records the rest. If 10 cells were saved and 3 repainted at 5 each, undo
// gets 3 entries with price 5. The passed map is altered on the way.
void TerraformSystemImpl::RecordChangedCells(CellValueMap& values,
                                             const std::map<int32_t, int32_t>& booked) const
{
    const std::vector<GroundCell>& records = WORLD().m_GroundGrid.GetCells();
    for (auto it = values.begin(); it != values.end();)
    {
        const GroundCell& cell = records[static_cast<size_t>(it->first)];
        if (it->second.surface == cell.surface && it->second.snow == cell.layer[0])
        {
            it = values.erase(it);
            continue;
        }
        // What was really booked for the cell, so that undo refunds exactly that.
        auto paid = booked.find(it->first);
        it->second.price = paid == booked.end() ? 0 : paid->second;
        it->second.charged = true;
        ++it;
    }
    if (!values.empty())
        UNDOSYSTEM().RecordCells(values);
}

// The tools ----------------------------------------------------------------------------------

bool TerraformSystemImpl::RaiseLower(float dt)
{
    // Strength is a speed: 200 with a step of 0.05 moves the centre by 10 world units and a cell
    // at half the radius by 5. Any kind but Raise lowers.
    AreaCellList area;
    if (!CollectAreaCells(area, kFlagFree, false, false, true))
        return false;
    RecordHeights(area);
    World& world = WORLD();
    const float s = world.m_InvWorldSize;
    float delta = s * m_Settings.m_Strength * dt;
    if (m_Settings.m_Kind != TerraformToolSettings::Raise)
        delta = -delta;
    // The falloff radius is m_HalfSizeY, while a round brush is collected with m_HalfSizeX. Cells
    // beyond the falloff radius get a share of 0 and keep their height, but still count as
    // changed.
    const float radius = m_Settings.m_HalfSizeY * s;
    std::vector<float>& heights = world.m_GroundGrid.GetHeights();
    for (const AreaCellList::Entry& e : area.GetEntries())
    {
        float& h = heights[static_cast<size_t>(e.cell)];
        h = Clamped(h + delta * std::max(Falloff(e.distance, radius), 0.0f));
        AddWithNeighbours(e.cell);
    }
    return !m_ChangedCells.empty();
}

// Pulls each cell towards the mean height of the area by at most one step, so it never passes the
// mean: with mean 10 and step 1, 14 becomes 13 and 10.4 becomes 10.
bool TerraformSystemImpl::Relax(float dt)
{
    AreaCellList area;
    if (!CollectAreaCells(area, kFlagFree, false, false, true))
        return false;
    RecordHeights(area);
    World& world = WORLD();
    const float s = world.m_InvWorldSize;
    const float step = s * m_Settings.m_RelaxSpeed * dt;
    const float radius = m_Settings.m_HalfSizeX * s;
    std::vector<float>& heights = world.m_GroundGrid.GetHeights();
    // The mean is complete before the first height is written, so the order of the cells does not
    // matter. Summing in double limits the rounding over large areas.
    double sum = 0.0;
    for (const AreaCellList::Entry& e : area.GetEntries())
        sum += heights[static_cast<size_t>(e.cell)];
    const float mean = static_cast<float>(sum / static_cast<double>(area.GetCount()));
    for (const AreaCellList::Entry& e : area.GetEntries())
    {
        // The outermost hundredth of the radius and what lies beyond stay as they are, though
        // their heights count in the mean.
        if (!(Falloff(e.distance, radius) > 0.01f))
            continue;
        float& h = heights[static_cast<size_t>(e.cell)];
        h = Clamped(h - std::clamp(h - mean, -step, step));
        AddWithNeighbours(e.cell);
    }
    return !m_ChangedCells.empty();
}

// Uses a fixed pattern, no random numbers: a cell at the same distance from the brush gets the
// same push in each step, so holding the button deepens the pattern.
bool TerraformSystemImpl::Roughen(float dt)
{
    AreaCellList area;
    if (!CollectAreaCells(area, kFlagFree, false, false, true))
        return false;
    RecordHeights(area);
    World& world = WORLD();
    const float s = world.m_InvWorldSize;
    const float amp = m_Settings.m_Strength * s * dt;
    const float radius = m_Settings.m_HalfSizeY * s;
    const IAPGrid2D<int32_t>& grid = world.GetGrid();
    std::vector<float>& heights = world.m_GroundGrid.GetHeights();
    for (const AreaCellList::Entry& e : area.GetEntries())
    {
        int32_t column, row;
        grid.GetCell(e.cell, column, row);
        // Gives -0.55 for an odd column in an even row and 0.55 for the other cells.
        float v = (column % 2 == 0 ? -0.5f : 0.5f) * ((row * column) % 2 == 0 ? -1.1f : 1.1f);
        // The falloff cut into whole levels from 0 to 10. Level 7 scales by 0.2, level 0 by 0.7
        // and the others by -0.5: column 3, row 2 at half the radius has level 5 and gets -0.55 *
        // -0.5 = 0.275. Cells beyond the radius have level 0, so they move as well.
        const int32_t level =
            static_cast<int32_t>(10.0f * std::max(Falloff(e.distance, radius), 0.0f));
        if (level % 7 != 0)
            v *= -0.5f;
        else if (level % 3 != 0)
            v *= 0.2f;
        else
            v *= 0.7f;
        float& h = heights[static_cast<size_t>(e.cell)];
        h = Clamped(h + v * amp);
        AddWithNeighbours(e.cell);
    }
    return true;
}

// Sets each cell once per stroke, marked by kFlagStroke; without the mark the step tools would add
// another step height every 0.05 seconds. Rim cells first get a softened height and their full one
// in m_EdgeTargets, which is applied when the brush moves far enough over them.
bool TerraformSystemImpl::ApplyPlateau()
{
    AreaCellList area;
    if (!CollectAreaCells(area, kFlagFree, false, false, true))
        return false;
    RecordHeights(area);
    World& world = WORLD();
    const float s = world.m_InvWorldSize;
    const int32_t n = world.GetNumCellsPerSide();
    // The distance between two cells in world units: a side of 1000 with 101 cells gives 10. The
    // test for n avoids a division by zero.
    const float d = n > 1 ? world.GetWorldSize() / static_cast<float>(n - 1) : world.GetWorldSize();
    const float stepHeight = world.m_PlateauStepHeight * s;
    const float rx = m_Settings.m_HalfSizeX;
    // Only a brush wider than about two cells has a soft rim. With d = 10 and a radius of 30, the
    // rim is what lies farther than 20.1 from the centre; a brush of radius 15 writes full heights
    // everywhere.
    const bool smooth = d * 1.98f < rx;
    const float edge = (rx - d * 0.99f) * s;
    const float maxEdgeStep = d * s;
    const int32_t kind = m_Settings.m_Kind;
    std::vector<float>& heights = world.m_GroundGrid.GetHeights();
    std::vector<GroundCell>& records = world.m_GroundGrid.GetCells();
    for (const AreaCellList::Entry& e : area.GetEntries())
    {
        float& h = heights[static_cast<size_t>(e.cell)];
        GroundCell& cell = records[static_cast<size_t>(e.cell)];
        bool fromTarget = false;
        auto target = m_EdgeTargets.find(e.cell);
        if (target != m_EdgeTargets.end())
        {
            // Still in the rim: the softened height stays. Once inside, the cell takes the full
            // height, and fromTarget carries it past the stroke mark to the clamping and change
            // list below.
            if (e.distance > edge)
                continue;
            h = target->second;
            fromTarget = true;
        }
        if (cell.flags & kFlagStroke)
        {
            if (!fromTarget)
                continue;
        }
        else
        {
            float wanted = h;
            switch (kind)
            {
            case TerraformToolSettings::Plateau:
                wanted = m_PlateauHeight;
                break;
            case TerraformToolSettings::PlateauStepUpPlane:
                wanted = m_PlateauHeight + stepHeight;
                break;
            case TerraformToolSettings::PlateauStepDownPlane:
                wanted = m_PlateauHeight - stepHeight;
                break;
            case TerraformToolSettings::PlateauStepUp:
                wanted = h + stepHeight;
                break;
            default:
                wanted = h - stepHeight;
                break;
            }
            if (smooth && e.distance > edge)
            {
                // The part of the old height that survives in the rim. Plateau leaves at most one
                // cell distance of difference: height 50 with target 20 and d = 10 becomes 30. The
                // step kinds stop halfway between old and wanted height.
                float part = h - wanted;
                if (kind == TerraformToolSettings::Plateau)
                    part = std::clamp(part, -maxEdgeStep, maxEdgeStep);
                else
                    part *= 0.5f;
                h = wanted + part;
                // The full height is stored without limits; it is clamped below when it is
                // applied.
                m_EdgeTargets.emplace(e.cell, wanted);
            }
            else
                h = wanted;
        }
        cell.flags |= kFlagStroke;
        h = Clamped(h);
        AddWithNeighbours(e.cell);
        m_StrokeCells.insert(e.cell);
    }
    return !m_ChangedCells.empty();
}

bool TerraformSystemImpl::PaintSurface()
{
    // Surfaces may be painted on cells with any flags, where the height tools need kFlagFree;
    // locked and exterior cells are still left out by the query.
    AreaCellList area;
    if (!CollectAreaCells(area, 0, false, true, true))
        return false;
    CellValueMap saved;
    SaveCellValues(area, saved);
    std::map<int32_t, int32_t> booked;
    BuildSystemImpl& build = BUILDSYSTEM();
    std::vector<GroundCell>& records = WORLD().m_GroundGrid.GetCells();
    const int32_t price = m_Settings.m_Price;
    for (const AreaCellList::Entry& e : area.GetEntries())
    {
        // Asked anew for each cell because every booking lowers the funds. When they run out, the
        // cells painted so far stay painted and paid, and the rest, even the free ones, are not
        // reached.
        if (!build.CanAfford(price))
            break;
        GroundCell& cell = records[static_cast<size_t>(e.cell)];
        // Path cells are neither repainted nor charged.
        if (cell.surface == kPathSurface)
            continue;
        if (cell.surface == m_Settings.m_Surface)
            cell.layer[0] = 0.0f; // free of charge
        else
        {
            InitCellSurface(cell, m_Settings.m_Surface);
            build.BookAmount(price, true, false);
            booked[e.cell] = price;
        }
        AddWithNeighbours(e.cell);
    }
    if (!m_ChangedCells.empty())
        RecordChangedCells(saved, booked);
    return !m_ChangedCells.empty();
}

bool TerraformSystemImpl::SetSnowCover()
{
    AreaCellList area;
    if (!CollectAreaCells(area, 0, false, true, true))
        return false;
    CellValueMap saved;
    SaveCellValues(area, saved);
    std::map<int32_t, int32_t> booked;
    BuildSystemImpl& build = BUILDSYSTEM();
    std::vector<GroundCell>& records = WORLD().m_GroundGrid.GetCells();
    const float target = m_Settings.m_TargetValue;
    for (const AreaCellList::Entry& e : area.GetEntries())
    {
        GroundCell& cell = records[static_cast<size_t>(e.cell)];
        // An exact comparison works here because the target is assigned unchanged below; cells
        // already done cost nothing in later steps.
        if (cell.layer[0] == target)
            continue;
        // The price covers the change in cover only: from 0.25 to 1 at price 10 gives 7.5, booked
        // as 7.
        const float amount =
            std::fabs(target - cell.layer[0]) * static_cast<float>(m_Settings.m_Price);
        // Converting a float too large for int32_t is undefined, hence the cap; an amount that is
        // not a number also ends up there.
        const int32_t cost = amount < 2.0e9f ? static_cast<int32_t>(amount) : 2000000000;
        if (!build.CanAfford(cost))
            break;
        build.BookAmount(cost, true, false);
        booked[e.cell] = cost;
        cell.layer[0] = target;
        AddWithNeighbours(e.cell);
    }
    if (!m_ChangedCells.empty())
        RecordChangedCells(saved, booked);
    return !m_ChangedCells.empty();
}

// Exterior cells are included in the query here, or SetIntArea could not turn them back outside
// the level editor. Locked cells stay out and keep the mark from Reset. Nothing is booked or
// recorded for undo.
bool TerraformSystemImpl::SetExteriorArea()
{
    AreaCellList area;
    if (!CollectAreaCells(area, 0, false, true, false))
        return false;
    const bool exterior = m_Settings.m_Kind == TerraformToolSettings::SetExtArea;
    std::vector<GroundCell>& records = WORLD().m_GroundGrid.GetCells();
    for (const AreaCellList::Entry& e : area.GetEntries())
    {
        GroundCell& cell = records[static_cast<size_t>(e.cell)];
        if (((cell.flags & kFlagExterior) != 0) == exterior)
            continue;
        if (exterior)
            cell.flags |= kFlagExterior;
        else
            cell.flags &= ~kFlagExterior;
        cell.layer[3] = exterior ? 1.0f : 0.0f;
        m_ChangedCells.insert(e.cell);
    }
    return !m_ChangedCells.empty();
}

// Resets everything that depends on the surface, snow in layer[0] included, so callers save what
// undo needs first. Irrigation is a third of what hardness leaves: 0.4 gives 0.6 * 0.33333, about
// 0.2.
void TerraformSystemImpl::InitCellSurface(GroundCell& cell, int32_t surface)
{
    cell.surface = surface;
    cell.irrigation = (1.0f - CELLPARTITIONSYSTEM().GetSurfaceHardness(surface)) * 0.33333f;
    cell.decay = 0.0f;
    cell.layer[0] = 0.0f;
    cell.flags &= ~kFlagIrrigated;
}

// Ground-cell services -----------------------------------------------------------------------

const TerraformSystemImpl::CellSet* TerraformSystemImpl::GetLayerSet(uint8_t layer) const
{
    // The pointer belongs to this system and dangles after the next Shutdown or Reset, which free
    // the sets.
    if (!m_Layers || layer > 3)
        return nullptr;
    return &(*m_Layers)[layer];
}

// Only cells raised to 1 by this call enter the layer's set. A cell that already had 1 by another
// way, such as full snow cover or the exterior mark, is not in it, and ClearLayer will leave it
// alone. The world is not told here; the cells wait in m_ChangedCells.
void TerraformSystemImpl::SetLayerCell(uint8_t layer, int32_t cell, bool withNeighbours)
{
    if (layer > 3 || !m_Layers)
        return;
    World& world = WORLD();
    std::vector<GroundCell>& records = world.m_GroundGrid.GetCells();
    if (cell < 0 || static_cast<size_t>(cell) >= records.size())
        return;
    std::vector<int32_t> cells{cell};
    if (withNeighbours)
    {
        std::vector<int32_t> neighbours;
        world.GetGrid().GetNeighbourIndices(cell, neighbours);
        cells.insert(cells.end(), neighbours.begin(), neighbours.end());
    }
    for (int32_t c : cells)
    {
        // A negative neighbour index becomes a huge number in the cast and is dropped by the same
        // test.
        if (static_cast<size_t>(c) >= records.size())
            continue;
        float& value = records[static_cast<size_t>(c)].layer[layer];
        if (value == 1.0f)
            continue;
        value = 1.0f;
        (*m_Layers)[layer].insert(c);
        m_ChangedCells.insert(c);
    }
}

// Clears just the cells noted by SetLayerCell. One that has dropped to 0 in the meantime is not
// reported as changed.
void TerraformSystemImpl::ClearLayer(uint8_t layer)
{
    if (layer > 3 || !m_Layers)
        return;
    std::vector<GroundCell>& records = WORLD().m_GroundGrid.GetCells();
    CellSet& set = (*m_Layers)[layer];
    for (int32_t c : set)
    {
        if (static_cast<size_t>(c) >= records.size())
            continue;
        float& value = records[static_cast<size_t>(c)].layer[layer];
        if (value == 0.0f)
            continue;
        value = 0.0f;
        AddWithNeighbours(c);
    }
    set.clear();
}

// Clears neither m_ChangedCells nor the preview, so a second call reports the same cells again.
void TerraformSystemImpl::NotifyChanges(bool changed, bool previewed)
{
    World& world = WORLD();
    if (changed)
        world.NotifyCellChanged(4, m_ChangedCells);
    if (previewed)
    {
        CellSet cells;
        for (const auto& entry : m_Preview)
            cells.insert(entry.first);
        world.NotifyCellChanged(0, cells);
    }
}

// An empty area needs no return of its own: the loop does nothing. Cells already waiting in
// m_ChangedCells go out with this notification and are then cleared.
void TerraformSystemImpl::LockGroundArea(bool release)
{
    AreaCellList area;
    CollectAreaCells(area, 0, false, true, true);
    World& world = WORLD();
    for (const AreaCellList::Entry& e : area.GetEntries())
    {
        m_ChangedCells.insert(e.cell);
        if (release)
            world.m_LockCounter.Decrement(e.cell);
        else
            world.m_LockCounter.Increment(e.cell);
    }
    world.NotifyCellChanged(1, m_ChangedCells);
    m_ChangedCells.clear();
}

// Adds to the caller's set without emptying it, so areas of several brush positions can be merged.
bool TerraformSystemImpl::CollectAreaCellsInto(CellSet& cells) const
{
    AreaCellList area;
    if (!CollectAreaCells(area, 0, false, true, true))
        return false;
    for (const AreaCellList::Entry& e : area.GetEntries())
        cells.insert(e.cell);
    return true;
}

// Works on the brush area, not the whole map. It sends no notification: the touched cells and
// their neighbours remain in m_ChangedCells.
bool TerraformSystemImpl::ReplaceSurface(int32_t from, int32_t to)
{
    AreaCellList area;
    if (!CollectAreaCells(area, 0, false, true, true))
        return false;
    CellValueMap saved;
    SaveCellValues(area, saved);
    std::vector<GroundCell>& records = WORLD().m_GroundGrid.GetCells();
    bool changed = false;
    for (const AreaCellList::Entry& e : area.GetEntries())
    {
        GroundCell& cell = records[static_cast<size_t>(e.cell)];
        if (cell.surface != from)
            continue;
        InitCellSurface(cell, to);
        AddWithNeighbours(e.cell);
        changed = true;
    }
    // Nothing was booked: undo gives the old surfaces back without a refund.
    if (changed)
        RecordChangedCells(saved, {});
    return changed;
}

// Uses the current brush size and shape but overwrites its centre, kind and plateau height, which
// stay that way afterwards. Unlike the tools run by Step, it notifies the world itself.
bool TerraformSystemImpl::FlattenAt(float x, float y, float height)
{
    World& world = WORLD();
    m_Settings.m_CenterX = x;
    m_Settings.m_CenterY = y;
    m_Settings.m_Kind = TerraformToolSettings::Plateau;
    m_PlateauHeight = height * world.m_InvWorldSize;
    AreaCellList area;
    if (!CollectAreaCells(area, kFlagFree, false, false, true))
        return false;
    RecordHeights(area);
    CellValueMap saved;
    SaveCellValues(area, saved);
    std::vector<float>& heights = world.m_GroundGrid.GetHeights();
    for (const AreaCellList::Entry& e : area.GetEntries())
    {
        heights[static_cast<size_t>(e.cell)] = m_PlateauHeight; // no height limits here
        AddWithNeighbours(e.cell);
    }
    if (!m_ChangedCells.empty())
    {
        RecordChangedCells(saved, {});
        world.NotifyCellChanged(1, m_ChangedCells);
        m_ChangedCells.clear();
    }
    return true;
}

// Writes only surface and snow, the two values that RestorePreview can put back. The result points
// into the ground grid: null for an id outside it, the untouched record for a locked cell or one
// that already has the surface. Restore the preview before showing another surface on the same
// cell, since the saved entry is overwritten with the values of the moment.
GroundCell* TerraformSystemImpl::PreviewCellSurface(int32_t cell, int32_t surface)
{
    std::vector<GroundCell>& records = WORLD().m_GroundGrid.GetCells();
    if (cell < 0 || static_cast<size_t>(cell) >= records.size())
        return nullptr;
    GroundCell& record = records[static_cast<size_t>(cell)];
    if (record.surface == surface || (record.flags & kFlagLocked))
        return &record;
    // The price is fixed now and is what CommitPreview books later.
    m_Preview[cell] = CellValueEntry{record.surface, record.layer[0],
                                     BUILDTOOLS().FindSettingsValue(surface), true};
    record.surface = surface;
    record.layer[0] = 0.0f;
    return &record;
}

// Cells are indexed without a range test: PreviewCellSurface checked them, so the grid must not
// shrink while a preview is shown.
void TerraformSystemImpl::RestorePreview()
{
    if (m_Preview.empty())
        return;
    World& world = WORLD();
    std::vector<GroundCell>& records = world.m_GroundGrid.GetCells();
    CellSet restored;
    for (const auto& [cell, entry] : m_Preview)
    {
        GroundCell& record = records[static_cast<size_t>(cell)];
        if (record.surface == entry.surface)
            continue;
        record.surface = entry.surface;
        record.layer[0] = entry.snow;
        restored.insert(cell);
    }
    world.NotifyCellChanged(0, restored);
    m_Preview.clear();
}

// Turns the preview into a real change and gives the number of cells. It books without asking
// whether the sum is affordable, so that is for the caller to settle first.
int32_t TerraformSystemImpl::CommitPreview()
{
    if (m_Preview.empty())
        return 0;
    World& world = WORLD();
    std::vector<GroundCell>& records = world.m_GroundGrid.GetCells();
    // The copy is needed because RestorePreview empties m_Preview. The surface must be read before
    // the restore as well; the first cell's is used for all, so a preview should show one surface
    // only.
    const CellValueMap copy = m_Preview;
    const int32_t surface = records[static_cast<size_t>(copy.begin()->first)].surface;
    // The old values go back first, so that undo is recorded and InitCellSurface applied from the
    // state before the preview.
    RestorePreview();
    UNDOSYSTEM().RecordCells(copy);
    BuildSystemImpl& build = BUILDSYSTEM();
    CellSet cells;
    for (const auto& [cell, entry] : copy)
    {
        InitCellSurface(records[static_cast<size_t>(cell)], surface);
        build.BookAmount(entry.price, true, false);
        cells.insert(cell);
    }
    world.NotifyCellChanged(0, cells);
    return static_cast<int32_t>(copy.size());
}
