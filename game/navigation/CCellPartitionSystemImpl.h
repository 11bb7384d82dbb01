#pragma once
// The cell partition: which objects stand on which cells, and the per-cell objects that carry
// irrigation and decay.
// TODO: only the calls of the world, the save game and the collision system: objects are
// remembered by id, the occupants of each cell by cell index, and the re-initialisations and
// cell notices are counted. The per-cell records, the irrigation and the environment query come
// with the cell partition (Ground).
#include "game/shell/Singleton.h"

#include <cstdint>
#include <map>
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
    // Takes the object out of the partition; nothing for an id it does not hold.
    void RemoveObject(uint32_t id) { m_Objects.erase(id); }
    // The ids of the actors standing in a cell, in ascending order.
    void AddOccupant(int32_t cell, uint32_t id) { m_Occupants[cell].insert(id); }
    void RemoveOccupant(int32_t cell, uint32_t id);
    bool IsCellOccupied(int32_t cell) const;
    bool HasOccupant(int32_t cell, uint32_t id) const;
    // Re-initialises the partition for the map (0 after a load, 1 for a new map).
    void ReInit(int32_t flag);
    // The world's cell-change notice.
    void OnCellsChanged(int32_t kind, const std::set<int32_t>& cells);

    int32_t m_ReInitCount = 0;
    int32_t m_LastReInitFlag = -1;
    int32_t m_CellNotices = 0;

private:
    std::set<uint32_t> m_Objects;
    std::map<int32_t, std::set<uint32_t>> m_Occupants;
};

TAMBER_DECLARE_SYSTEM(CELLPARTITIONSYSTEM, CCellPartitionSystemImpl)
