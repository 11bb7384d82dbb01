#pragma once
// The ground of the map, one entry per cell of the world's N x N grid: the stored height (in
// units of the world size), the unit normal and the cell record. A member of the world,
// reached as GROUNDGRID(); rebuilt by every World::Initialize and kept up to date by the
// world's change notices.
#include "game/world/CellGrid.h"
#include "game/world/VariableTypes.h"

#include <cstdint>
#include <set>

// Bits of GroundCell::flags.
enum GroundCellFlags : uint32_t
{
    GROUNDCELL_UNLOCKED = 1,      // no lock is held on the cell
    GROUNDCELL_CONSTRUCTION = 2,  // used by the construction tools
    GROUNDCELL_OLDMARK = 4,       // mark of old save games ("scf")
    GROUNDCELL_LOCKED = 8,        // locked in every mode
    GROUNDCELL_EXTERIOR = 16,     // locked except while the level editor is on
};

struct GroundCell
{
    int32_t surface = 3;      // index into the surface list
    int32_t shownSurface = 3; // surface, or a rock surface on steep ground
    float layer[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    uint32_t flags = GROUNDCELL_UNLOCKED;
    float irrigation = 0.0f;
    float decay = 0.0f;
};

using CellSet = std::set<int32_t>;

class GroundGrid
{
public:
    GroundGrid();
    virtual ~GroundGrid() = default;

    // n x n flat ground of stored height h0 with the default surface; always true (an n below
    // 1 is taken as 1).
    bool Init(int32_t n, float h0);

    void UpdateDynamicData();
    void UpdateMinMaxHeight();
    void UpdateMinMaxHeightOf(const CellSet& cells);
    void UpdateNormals();
    void UpdateNormalsOf(const CellSet& cells);
    void UpdateDynamicDataOf(const CellSet& cells);

    // (column / (n - 1), row / (n - 1), stored height) of a valid index.
    NiPoint3 GetPoint(int32_t index) const;

    // Sets shownSurface of the given cells from the slope; true when any changed.
    bool ClassifyRock(const CellSet& cells);
    void ClassifyRockAll();
    // The rock surface of a slope facing the horizontal direction d.
    int32_t GetRockSurface(const NiPoint3& d) const;
    void SetSingleRockSurface(bool single);
    bool GetSingleRockSurface() const { return m_SingleRockSurface; }

    // The ground grid's part of a change notice: 0 surfaces, 1 heights, 4 flags and layers.
    void OnCellsChanged(int32_t kind, const CellSet& cells);

    int32_t GetNumCellsPerSide() const { return m_NumCellsPerSide; }
    const IAPGrid2D<int32_t>& GetGrid() const { return m_Grid; }
    bool IsValidIndex(int32_t index) const { return m_Grid.IsValidIndex(index); }
    // The tables, in cell-index order. The writable heights are the only way to change a
    // height: each hand-out counts as a change of the ground (see HeightChangeCount).
    std::vector<float>& GetHeights()
    {
        ++s_HeightChanges;
        return m_Heights.GetCells();
    }
    const std::vector<float>& GetHeights() const { return m_Heights.GetCells(); }
    std::vector<NiPoint3>& GetNormals() { return m_Normals.GetCells(); }
    const std::vector<NiPoint3>& GetNormals() const { return m_Normals.GetCells(); }
    std::vector<GroundCell>& GetCells() { return m_Records.GetCells(); }
    const std::vector<GroundCell>& GetCells() const { return m_Records.GetCells(); }
    float GetMinHeight() const { return m_MinHeight; }
    float GetMaxHeight() const { return m_MaxHeight; }

    // Grows with every possible change of any ground grid's heights in the process: each
    // hand-out of writable heights, each Init and each new grid. An answer worked out from the
    // heights may be kept while this count stays the same (a writer holding the writable
    // heights must not interleave its writes with such answers).
    static uint64_t HeightChangeCount() { return s_HeightChanges; }

private:
    static inline uint64_t s_HeightChanges = 0;

    bool ClassifyCell(int32_t index, bool compare);
    NiPoint3 NormalAt(int32_t column, int32_t row) const;

    CellGrid<float> m_Heights;
    CellGrid<NiPoint3> m_Normals;
    CellGrid<GroundCell> m_Records;
    int32_t m_NumCellsPerSide = 1;
    IAPGrid2D<int32_t> m_Grid;
    float m_MaxHeight = 0.0f;
    float m_MinHeight = 0.0f;
    bool m_SingleRockSurface = false;
};

// One 8-bit lock count per cell, in cell-index order. Keeps flag 1 of each cell record in
// step: set exactly when the count is 0.
class GroundLockCounter
{
public:
    // Frees the old counts and makes `count` counts of 0; always true.
    bool Init(int32_t count);
    void Clear();
    // One more lock; a count of 255 stays 255. Indexes outside the table are passed over.
    void Increment(int32_t index);
    void Decrement(int32_t index);
    void Set(int32_t index, uint8_t count);
    uint8_t Get(int32_t index) const;
    size_t GetSize() const { return m_Counts.size(); }

private:
    std::vector<uint8_t> m_Counts;
};

// The world's ground grid.
GroundGrid& GROUNDGRID();
