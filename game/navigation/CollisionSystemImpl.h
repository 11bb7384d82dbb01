#pragma once
// The collision system.
// TODO: only the calls of the game-object manager, the world and the save game: registered
// objects are remembered by id and the map's set-up values are kept. The path-finding mesh is
// the one handed to SetPathfindingMesh (Init does not build it yet); agents, shapes, contexts,
// per-cell data and the queries are not built yet. The search area that confines the queries
// is kept already.
#include "game/shell/Singleton.h"

#include "platform/pathengine/Position.h"

#include <cstdint>
#include <memory>
#include <set>

class GameObject;
class iMesh;

class CollisionSystemImpl
{
public:
    CollisionSystemImpl() = default;
    virtual ~CollisionSystemImpl() = default;

    // Rebuilds the path-finding data for the new map.
    bool Init(int32_t tiles, int32_t cellsPerTileSide, int32_t cellSize);
    // Registers the object's shape and agent.
    bool AddGameObject(const std::shared_ptr<GameObject>& object);
    // Takes the object out of the cell partition, the collision contexts and path finding;
    // false when the game-object manager does not know the id.
    bool RemoveGameObject(uint32_t id);
    bool HasGameObject(uint32_t id) const { return m_Objects.count(id) != 0; }
    // The world's cell-change notice (acts on kinds 1 and 4).
    void OnCellsChanged(int32_t kind, const std::set<int32_t>& cells);

    // The search area: while the radius is not 0, every path-finding and placement query is
    // confined to the square of half-width radius around the centre (cell -1: around the
    // queried object's own position). The radius is kept truncated to an integer.
    void SetUpdateParameters(float radius, const cPosition& centre);
    int32_t GetSearchRadius() const { return m_SearchRadius; }
    const cPosition& GetSearchCentre() const { return m_SearchCentre; }

    // The path-finding mesh, or null. Not owned.
    iMesh* GetPathfindingMesh() const { return m_Mesh; }
    void SetPathfindingMesh(iMesh* mesh) { m_Mesh = mesh; }

    int32_t m_Tiles = 0;
    int32_t m_CellsPerTileSide = 0;
    int32_t m_CellSize = 0;
    int32_t m_InitCount = 0;
    int32_t m_CellNotices = 0;

private:
    std::set<uint32_t> m_Objects;
    iMesh* m_Mesh = nullptr;
    int32_t m_SearchRadius = 0;
    cPosition m_SearchCentre;
};

TAMBER_DECLARE_SYSTEM(COLLISIONSYSTEM, CollisionSystemImpl)
