#pragma once
// A grid of cells of one type: an IAPGrid2D descriptor and the cells in index order
// (row x width + column).
#include "game/world/IAPGrid2D.h"

#include <vector>

template <class Cell>
class CellGrid
{
public:
    CellGrid() : m_Cells(1) {}
    explicit CellGrid(const Cell& prototype) : m_Cells(1, prototype) {}
    virtual ~CellGrid() = default;

    // width x height copies of the prototype; the wrap flag is cleared. Always true.
    bool Resize(int32_t width, int32_t height, const Cell& prototype)
    {
        m_Grid.SetDimensions(width, height);
        m_Grid.flag = false;
        m_Cells.clear();
        const int64_t count = static_cast<int64_t>(width) * static_cast<int64_t>(height);
        m_Cells.assign(count > 0 ? static_cast<size_t>(count) : 0, prototype);
        return true;
    }

    const IAPGrid2D<int32_t>& GetCellGrid() const { return m_Grid; }
    std::vector<Cell>& GetCells() { return m_Cells; }
    const std::vector<Cell>& GetCells() const { return m_Cells; }
    bool IsValidCell(int32_t index) const
    {
        return index >= 0 && static_cast<size_t>(index) < m_Cells.size();
    }

protected:
    IAPGrid2D<int32_t> m_Grid;
    std::vector<Cell> m_Cells;
};
