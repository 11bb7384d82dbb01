#include "game/construction/UndoSystemImpl.h"

#include "game/world/World.h"

TAMBER_DEFINE_SYSTEM(UNDOSYSTEM, UndoSystemImpl)

void UndoSystemImpl::Reset()
{
    ++m_ResetCount;
    m_Heights.clear();
    m_Cells.clear();
}

bool UndoSystemImpl::RecordHeights(const std::set<int32_t>& cells)
{
    if (cells.empty())
        return false;
    const std::vector<float>& heights = WORLD().m_GroundGrid.GetHeights();
    for (int32_t cell : cells)
        if (cell >= 0 && static_cast<size_t>(cell) < heights.size())
            m_Heights.emplace(cell, heights[static_cast<size_t>(cell)]);
    return true;
}

bool UndoSystemImpl::RecordCells(const CellValueMap& cells)
{
    if (cells.empty())
        return false;
    for (const auto& entry : cells)
        m_Cells.emplace(entry);
    return true;
}
