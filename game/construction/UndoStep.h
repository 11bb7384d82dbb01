#pragma once
// One action of the undo system: the objects it placed (undoing removes them) or removed (the
// entry holds a copy that undoing puts back), the ground heights before it and the surface
// values of the cells it repainted. Each map keeps the first value stored for a cell.
#include "game/construction/TerraformSystemImpl.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class GameObject;

class UndoStep
{
public:
    struct ObjectEntry
    {
        std::shared_ptr<GameObject> object;
        bool reinsert = false; // true: a copy of a removed object
        bool booked = true;    // false: placed or removed without a price booked for it
    };

    UndoStep() = default;
    virtual ~UndoStep() = default;

    bool IsEmpty() const { return m_Objects.empty() && m_Heights.empty() && m_Cells.empty(); }

    std::vector<ObjectEntry> m_Objects;
    std::map<int32_t, float> m_Heights;
    CellValueMap m_Cells;
};
