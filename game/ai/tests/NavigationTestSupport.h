#pragma once
// Shared set-up of the navigation tests: a world of open cells with the collision system over
// it, actors made from the fixture's items (folder "animals": "walker", "visitor") standing at
// a point, obstacles (folder "buildings": "rock"), water in cells, and the steps of the
// navigation controller run by hand.
#include "game/ai/tests/AITestSupport.h"

#include "platform/pathengine/Position.h"

#include <cstdint>
#include <memory>

class GameObject;

namespace aitest
{
class NavigationWorldTest : public AISystemsTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A world of tiles x tiles tiles of cellsPerTileSide cells cellSize apart, every cell open
    // and flat at height 0, and the collision system over it.
    void MakeWorld(int32_t tiles = 1, int32_t cellsPerTileSide = 33, int32_t cellSize = 200);
    // An actor of the item standing at (x, y) facing the heading, with the dimension given,
    // registered with the manager and the collision system.
    std::shared_ptr<GameObject> MakeActor(const char* item, float x, float y, float heading = 0.0f,
                                          float size = 30.0f);
    // A fixed obstacle of sx x sy centred at (x, y).
    std::shared_ptr<GameObject> MakeObstacle(float x, float y, float sx, float sy);
    // Water in the cell up to the surface height.
    void SetWater(int32_t cell, float surface);
    // The ground height of a grid point (the ground normals are refreshed).
    void SetGroundHeight(int32_t point, float height);
    // The mesh position under (x, y).
    cPosition At(float x, float y) const;
    // One update of the navigation controller for the object: AdvanceMoveTime, NavigateObject.
    void Step(const std::shared_ptr<GameObject>& object, int32_t steps = 1);
};

// The default world with one "walker" standing at (1000, 1000).
class WalkerTest : public NavigationWorldTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    std::shared_ptr<GameObject> walker;
};
} // namespace aitest
