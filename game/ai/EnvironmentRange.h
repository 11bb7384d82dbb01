#pragma once
// The questions that the environment controllers (animals, visitors, plants) ask about an
// object's surroundings: the cell partition's environment query around the object, the ground
// cover of a cell, whether a heat radiator's or a cooling unit's square covers a cell, and the
// water depth at the object. Main thread only; they read the world and the cell partition.
#include "game/navigation/CCellPartitionSystemImpl.h"

#include <cstdint>

class GameObject;

namespace environment
{
// CCellPartitionSystemImpl::CollectCellsInRange at the object's TRANSLATION with the half side
// `range`; false (the query untouched) when the square holds no cell of the map.
bool QueryAround(const GameObject& object, float range, CellRangeQuery& query);

// The ground cover of the cell: the snow cover of its ground record (layer 0), 0 for none and
// for an index outside the map.
float GetGroundCover(int32_t cell);

// The grid coordinates (column, row) of a world position, as the world's cell look-up rounds
// it; no range check.
void ToGrid(float x, float y, int32_t& column, int32_t& row);

// Whether a heat radiator (heat true) or a cooling unit (heat false) covers the cell: the first
// existing source, in list order, whose square of half side INFLUENCERADIUS around its
// TRANSLATION holds the cell's grid point (bounds inclusive). False for a cell outside the map.
bool IsCoveredByClimateSource(int32_t cell, bool heat);

// World::GetWaterDepthAt at the object's TRANSLATION (its own height, not the ground's).
float WaterDepthAt(const GameObject& object);
// World::GetWaterDepthAt at the ground point under the object's TRANSLATION.
float GroundWaterDepthAt(const GameObject& object);
} // namespace environment
