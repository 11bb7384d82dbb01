/*
 * Answers each question by turning an object's variables into a position and the position into
 * grid cells or a water depth. Nothing is remembered between calls, so the answers follow objects
 * that move or vanish. The climate test takes the longest path: source ids from the cell
 * partition, objects from the manager, then grid coordinates through ToGrid.
 */
#include "game/ai/EnvironmentRange.h"

#include "game/ai/AIController.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/GroundGrid.h"
#include "game/world/ParameterKeys.h"
#include "game/world/World.h"

namespace environment
{
bool QueryAround(const GameObject& object, float range, CellRangeQuery& query)
{
    bool found = false;
    const NiPoint3& at = object.FindVec3Variable(TRANSLATION, found);
    const float position[3] = {at.x, at.y, at.z};
    return CELLPARTITIONSYSTEM().CollectCellsInRange(position, range, query);
}

float GetGroundCover(int32_t cell)
{
    const std::vector<GroundCell>& cells = WORLD().m_GroundGrid.GetCells();
    // The sign is tested first, because a negative index would become a huge one in the cast.
    if (cell < 0 || static_cast<size_t>(cell) >= cells.size())
        return 0.0f;
    return cells[static_cast<size_t>(cell)].layer[0];
}

void ToGrid(float x, float y, int32_t& column, int32_t& row)
{
    const World& world = WORLD();
    world.GetGrid().ToCell(x * world.m_InvWorldSize, y * world.m_InvWorldSize, column, row);
}

bool IsCoveredByClimateSource(int32_t cell, bool heat)
{
    const IAPGrid2D<int32_t>& grid = WORLD().GetGrid();
    if (!grid.IsValidIndex(cell))
        return false;
    int32_t cx = 0, cy = 0;
    grid.GetCell(cell, cx, cy);
    GameObjectManager& manager = GAMEOBJECTMANAGER();
    // Exactly one of the two flags is true, so a call looks at one kind of source.
    for (uint32_t id : CELLPARTITIONSYSTEM().GetClimateSourceList(heat, !heat))
    {
        const std::shared_ptr<GameObject> source = manager.FindObject(id);
        // The list may still hold the id of an object that no longer exists.
        if (!source)
            continue;
        bool found = false;
        const float r = source->FindFloatVariable(INFLUENCERADIUS, found);
        const NiPoint3& at = source->FindVec3Variable(TRANSLATION, found);
        int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        ToGrid(at.x - r, at.y - r, x0, y0);
        ToGrid(at.x + r, at.y + r, x1, y1);
        // Both corners are cells, not world positions: corners in columns 4 and 8 cover columns 4
        // to 8, and the rows must match as well.
        if (x0 <= cx && cx <= x1 && y0 <= cy && cy <= y1)
            return true;
    }
    return false;
}

float WaterDepthAt(const GameObject& object)
{
    bool found = false;
    const NiPoint3& at = object.FindVec3Variable(TRANSLATION, found);
    return WORLD().GetWaterDepthAt(at.x, at.y, at.z);
}

float GroundWaterDepthAt(const GameObject& object)
{
    bool found = false;
    const NiPoint3 g = AIController::GetGroundPosition(object.FindVec3Variable(TRANSLATION, found));
    return WORLD().GetWaterDepthAt(g.x, g.y, g.z);
}
} // namespace environment
