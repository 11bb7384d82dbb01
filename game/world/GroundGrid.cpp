/*
 * Holds the square ground grid's heights, normals and cell records and derives from them the
 * height range and the surface each cell shows. A height change runs through OnCellsChanged: range
 * and normals are refreshed, cells are classified as rock by the slope of their normal, and the
 * viewer is told. Classification reads the stored normals, so these must be current first.
 * GroundLockCounter keeps a separate count per cell and mirrors it in the unlocked flag of the
 * grid's cell records.
 */
#include "game/world/GroundGrid.h"

#include "game/data/LogFiles.h"
#include "game/environment/GroundViewerImpl.h"
#include "game/world/GroundSurfaceManager.h"
#include "game/world/World.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace
{
constexpr char16_t kLockSource[] = u"Source/GroundLockCounter";
// cos 22.5 and cos 67.5 degrees.
constexpr float kCos22 = 0.92388f;
// Equals sin 22.5 as well, so (kCos22, kCos67) is the unit vector at 22.5 degrees; GetRockSurface
// relies on this.
constexpr float kCos67 = 0.38268f;
} // namespace

// The grid is a member of the world, so it is valid only as long as the world is.
GroundGrid& GROUNDGRID()
{
    return WORLD().m_GroundGrid;
}

GroundGrid::GroundGrid() : m_Heights(0.0f), m_Normals(NiPoint3()), m_Records(GroundCell{})
{
    ++s_HeightChanges;
}

// Sizes all layers to n by n before deriving anything from them; a side below 1 becomes 1. Every
// cell starts unlocked, at height h0, and showing the default surface.
bool GroundGrid::Init(int32_t n, float h0)
{
    if (n < 1)
        n = 1;
    m_NumCellsPerSide = n;
    m_Grid.SetDimensions(n, n);
    GroundCell prototype;
    prototype.surface = prototype.shownSurface = GROUNDSURFACEMANAGER().m_DefaultSurface;
    prototype.flags = GROUNDCELL_UNLOCKED;
    ++s_HeightChanges;
    m_Heights.Resize(n, n, h0);
    m_Normals.Resize(n, n, NiPoint3());
    m_Records.Resize(n, n, prototype);
    UpdateMinMaxHeight();
    UpdateNormals();
    return true;
}

void GroundGrid::UpdateDynamicData()
{
    UpdateMinMaxHeight();
    UpdateNormals();
}

// Rescans every height, so unlike UpdateMinMaxHeightOf it can also narrow the range.
void GroundGrid::UpdateMinMaxHeight()
{
    m_MinHeight = std::numeric_limits<float>::max();
    m_MaxHeight = 0.0f;
    for (float h : std::as_const(*this).GetHeights())
    {
        m_MinHeight = std::min(m_MinHeight, h);
        m_MaxHeight = std::max(m_MaxHeight, h);
    }
}

// Can only widen the range: if the single highest cell drops from 50 to 10, the maximum stays 50
// until UpdateMinMaxHeight runs.
void GroundGrid::UpdateMinMaxHeightOf(const CellSet& cells)
{
    const std::vector<float>& heights = std::as_const(*this).GetHeights();
    for (int32_t i : cells)
    {
        if (!IsValidIndex(i))
            continue;
        m_MinHeight = std::min(m_MinHeight, heights[static_cast<size_t>(i)]);
        m_MaxHeight = std::max(m_MaxHeight, heights[static_cast<size_t>(i)]);
    }
}

NiPoint3 GroundGrid::GetPoint(int32_t index) const
{
    float x = 0.0f, y = 0.0f;
    m_Grid.GetPosition(index, x, y);
    const float h = IsValidIndex(index) ? GetHeights()[static_cast<size_t>(index)] : 0.0f;
    return NiPoint3(x, y, h);
}

// Crosses the west-east and south-north lines through the neighbours. At the border the missing
// neighbour is replaced by the cell itself: column 0 uses columns 0 and 1.
NiPoint3 GroundGrid::NormalAt(int32_t column, int32_t row) const
{
    const int32_t n = m_NumCellsPerSide;
    const NiPoint3 east = GetPoint(m_Grid.GetIndex(std::min(column + 1, n - 1), row));
    const NiPoint3 west = GetPoint(m_Grid.GetIndex(std::max(column - 1, 0), row));
    const NiPoint3 north = GetPoint(m_Grid.GetIndex(column, std::min(row + 1, n - 1)));
    const NiPoint3 south = GetPoint(m_Grid.GetIndex(column, std::max(row - 1, 0)));
    return (east - west).UnitCross(north - south);
}

void GroundGrid::UpdateNormals()
{
    std::vector<NiPoint3>& normals = GetNormals();
    const int32_t n = m_NumCellsPerSide;
    // A single cell has no neighbours, so both lines in NormalAt would have zero length; it is
    // given a normal pointing straight up.
    if (n == 1)
    {
        normals.assign(1, NiPoint3(0.0f, 0.0f, 1.0f));
        return;
    }
    for (int32_t row = 0; row < n; ++row)
        for (int32_t column = 0; column < n; ++column)
            normals[static_cast<size_t>(column + row * n)] = NormalAt(column, row);
}

// Recomputes just the given inner cells. A normal depends on four neighbours, so the set must also
// include the cells beside a changed height. Border cells keep the normal from the last
// UpdateNormals.
void GroundGrid::UpdateNormalsOf(const CellSet& cells)
{
    std::vector<NiPoint3>& normals = GetNormals();
    const int32_t n = m_NumCellsPerSide;
    for (int32_t i : cells)
    {
        if (!IsValidIndex(i))
            continue;
        // Splits the row-major index: with n = 10, cell 37 is column 7, row 3.
        const int32_t column = i % n;
        const int32_t row = i / n;
        if (column <= 0 || column >= n - 1 || row <= 0 || row >= n - 1)
            continue;
        normals[static_cast<size_t>(i)] = NormalAt(column, row);
    }
}

void GroundGrid::UpdateDynamicDataOf(const CellSet& cells)
{
    UpdateMinMaxHeightOf(cells);
    UpdateNormalsOf(cells);
}

// Maps a horizontal unit direction to one of four rock surfaces, each covering a 45 degree sector
// and the sector opposite.
int32_t GroundGrid::GetRockSurface(const NiPoint3& direction) const
{
    const GroundSurfaceManager& surfaces = GROUNDSURFACEMANAGER();
    if (m_SingleRockSurface)
        return surfaces.m_SingleRock;
    NiPoint3 d = direction;
    // Folds opposite directions together by turning those that point away from 22.5 degrees.
    // (-0.707, 0.707) gives -0.38, becomes (0.707, -0.707) and ends as south-east.
    if (d.x * kCos22 + d.y * kCos67 < 0.0f)
    {
        d.x = -d.x;
        d.y = -d.y;
    }
    if (d.x > kCos22)
        return surfaces.m_RockEast;
    if (d.x <= kCos67)
        return surfaces.m_RockNorth;
    return d.y > 0.0f ? surfaces.m_RockNorthEast : surfaces.m_RockSouthEast;
}

// Sets the surface the cell shows: rock when its normal leans past the world's limit, else its own
// surface. The own surface is never overwritten, so a levelled cell gets it back. With compare, an
// unchanged cell is left alone and gives false. The index must be valid.
bool GroundGrid::ClassifyCell(int32_t index, bool compare)
{
    GroundCell& cell = GetCells()[static_cast<size_t>(index)];
    const NiPoint3& normal = GetNormals()[static_cast<size_t>(index)];
    if (normal.z < WORLD().m_AutoRockCosAngle)
    {
        NiPoint3 d(normal.x, normal.y, 0.0f);
        const float length = d.Length();
        // A nearly vertical normal has no usable direction; the zero vector avoids dividing by
        // almost nothing and ends as the north rock.
        d = length > 0.000001f ? d * (1.0f / length) : NiPoint3();
        const int32_t rock = GetRockSurface(d);
        if (compare && rock == cell.shownSurface)
            return false;
        cell.shownSurface = rock;
        cell.layer[0] = 0.0f;
        return true;
    }
    if (compare && cell.shownSurface == cell.surface)
        return false;
    cell.shownSurface = cell.surface;
    return true;
}

bool GroundGrid::ClassifyRock(const CellSet& cells)
{
    bool changed = false;
    for (int32_t i : cells)
        if (IsValidIndex(i) && ClassifyCell(i, true))
            changed = true;
    return changed;
}

void GroundGrid::ClassifyRockAll()
{
    const int32_t count = m_Grid.cellCount;
    for (int32_t i = 0; i < count; ++i)
        ClassifyCell(i, false);
}

void GroundGrid::SetSingleRockSurface(bool single)
{
    if (single == m_SingleRockSurface)
        return;
    // Set before the notification, so that any classification it triggers already sees the new
    // choice.
    m_SingleRockSurface = single;
    WORLD().NotifyAllCellsChanged(0);
}

void GroundGrid::OnCellsChanged(int32_t kind, const CellSet& cells)
{
    GroundViewerImpl& viewer = GROUNDVIEWER();
    switch (kind)
    {
    case 0:
        ClassifyRock(cells);
        viewer.OnSurfaceCellsChanged(cells);
        break;
    // Normals come before ClassifyRock, which judges slope by them. The surface notice is sent
    // only if some cell now shows another surface.
    case 1:
        UpdateMinMaxHeightOf(cells);
        UpdateNormalsOf(cells);
        viewer.OnHeightCellsChanged(cells);
        if (ClassifyRock(cells))
            viewer.OnSurfaceCellsChanged(cells);
        break;
    case 4:
        viewer.OnCellValuesChanged(cells);
        break;
    default:
        break;
    }
}

// GroundLockCounter ---------------------------------------------------------------------------

bool GroundLockCounter::Init(int32_t count)
{
    m_Counts.assign(count > 0 ? static_cast<size_t>(count) : 0, 0);
    return true;
}

// clear alone keeps the memory, hence the request to shrink. Afterwards every index is out of
// range: changes are ignored and Get returns 0.
void GroundLockCounter::Clear()
{
    m_Counts.clear();
    m_Counts.shrink_to_fit();
}

namespace
{
// Null for an index outside the grid, whose size can differ from the counter's; the count then
// changes without a flag.
GroundCell* CellRecord(int32_t index)
{
    std::vector<GroundCell>& cells = GROUNDGRID().GetCells();
    if (index < 0 || static_cast<size_t>(index) >= cells.size())
        return nullptr;
    return &cells[static_cast<size_t>(index)];
}
} // namespace

void GroundLockCounter::Increment(int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_Counts.size())
        return;
    uint8_t& count = m_Counts[static_cast<size_t>(index)];
    // Stays at 255, since wrapping to 0 would make a cell with many locks look free.
    if (count == 255)
    {
        LogFiles& log = LOGFILES();
        log.m_File = kLockSource;
        log.m_Line = __LINE__;
        log.LogConsole(false, u"LockCount overflow");
        return;
    }
    // Only the step from 0 to 1 clears the flag; further locks just raise the count.
    if (count == 0)
        if (GroundCell* cell = CellRecord(index))
            cell->flags &= ~GROUNDCELL_UNLOCKED;
    ++count;
}

void GroundLockCounter::Decrement(int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_Counts.size())
        return;
    uint8_t& count = m_Counts[static_cast<size_t>(index)];
    // An unmatched release is ignored instead of wrapping the count to 255.
    if (count == 0)
        return;
    if (--count == 0)
        if (GroundCell* cell = CellRecord(index))
            cell->flags |= GROUNDCELL_UNLOCKED;
}

void GroundLockCounter::Set(int32_t index, uint8_t value)
{
    if (index < 0 || static_cast<size_t>(index) >= m_Counts.size())
        return;
    m_Counts[static_cast<size_t>(index)] = value;
    if (GroundCell* cell = CellRecord(index))
        cell->flags &= ~GROUNDCELL_UNLOCKED;
}

uint8_t GroundLockCounter::Get(int32_t index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_Counts.size())
        return 0;
    return m_Counts[static_cast<size_t>(index)];
}
