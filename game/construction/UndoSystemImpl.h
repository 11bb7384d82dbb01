#pragma once
// The undo system of the construction tools.
// TODO: only one open step that keeps what the ground tools record (the first height and the
// first cell values of each cell) and the reset, which is counted; the undo and redo stacks and
// applying a step come with the undo system (#52).
#include "game/construction/TerraformSystemImpl.h"
#include "game/shell/Singleton.h"

#include <cstdint>
#include <map>
#include <set>

class UndoSystemImpl
{
public:
    UndoSystemImpl() = default;
    virtual ~UndoSystemImpl() = default;

    // Empties the undo and redo stacks and drops the current entry.
    void Reset();
    // Each cell's current height unless the step has one for it; false for an empty set.
    bool RecordHeights(const std::set<int32_t>& cells);
    // Each entry unless the step has one for that cell; false for an empty map.
    bool RecordCells(const CellValueMap& cells);

    const std::map<int32_t, float>& GetRecordedHeights() const { return m_Heights; }
    const CellValueMap& GetRecordedCells() const { return m_Cells; }
    int32_t m_ResetCount = 0;

private:
    std::map<int32_t, float> m_Heights;
    CellValueMap m_Cells;
};

TAMBER_DECLARE_SYSTEM(UNDOSYSTEM, UndoSystemImpl)
