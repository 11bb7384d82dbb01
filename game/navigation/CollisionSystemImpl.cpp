#include "game/navigation/CollisionSystemImpl.h"

#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"

TAMBER_DEFINE_SYSTEM(COLLISIONSYSTEM, CollisionSystemImpl)

bool CollisionSystemImpl::Init(int32_t tiles, int32_t cellsPerTileSide, int32_t cellSize)
{
    m_Tiles = tiles;
    m_CellsPerTileSide = cellsPerTileSide;
    m_CellSize = cellSize;
    ++m_InitCount;
    return true;
}

bool CollisionSystemImpl::AddGameObject(const std::shared_ptr<GameObject>& object)
{
    if (!object)
        return false;
    m_Objects.insert(object->GetId());
    return true;
}

bool CollisionSystemImpl::RemoveGameObject(uint32_t id)
{
    if (!GAMEOBJECTMANAGER().ObjectExists(id))
        return false;
    m_Objects.erase(id);
    return true;
}

void CollisionSystemImpl::OnCellsChanged(int32_t kind, const std::set<int32_t>&)
{
    if (kind == 1 || kind == 4)
        ++m_CellNotices;
}

void CollisionSystemImpl::SetUpdateParameters(float radius, const cPosition& centre)
{
    // Truncated toward 0; a radius beyond the integer range (or NaN) sets no limit.
    m_SearchRadius = radius > -2147483648.0f && radius < 2147483648.0f
                         ? static_cast<int32_t>(radius)
                         : 0;
    m_SearchCentre = centre;
}
