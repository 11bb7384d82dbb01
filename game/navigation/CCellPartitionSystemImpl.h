#pragma once
// The cell partition: which objects stand on which cells, and the per-cell objects that carry
// irrigation and decay.
// TODO: only the calls of the world and the save game: objects are remembered by id and the
// re-initialisations and cell notices are counted. The partition itself comes with the
// collision and path-finding subsystem.
#include "game/shell/Singleton.h"

#include <cstdint>
#include <memory>
#include <set>

class GameObject;

class CCellPartitionSystemImpl
{
public:
    CCellPartitionSystemImpl() = default;
    virtual ~CCellPartitionSystemImpl() = default;

    // Enters the object into the partition.
    void AddObject(const std::shared_ptr<GameObject>& object);
    bool HasObject(uint32_t id) const { return m_Objects.count(id) != 0; }
    // Re-initialises the partition for the map (0 after a load, 1 for a new map).
    void ReInit(int32_t flag);
    // The world's cell-change notice.
    void OnCellsChanged(int32_t kind, const std::set<int32_t>& cells);

    int32_t m_ReInitCount = 0;
    int32_t m_LastReInitFlag = -1;
    int32_t m_CellNotices = 0;

private:
    std::set<uint32_t> m_Objects;
};

TAMBER_DECLARE_SYSTEM(CELLPARTITIONSYSTEM, CCellPartitionSystemImpl)
