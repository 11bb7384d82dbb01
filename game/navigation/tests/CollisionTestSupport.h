#pragma once
// Shared set-up of the collision tests: a scratch working folder with "Logging/", headless
// message boxes, the object store over this folder's fixtures, and a fixture that builds a
// world and the collision system over it with the start-up's size classes and budget.
#include "game/navigation/CollisionSystemImpl.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

class GameObject;

inline constexpr float HALF_PI_TEST = 1.57079632679f;
// The object's POSITION.
cPosition PositionOf(const std::shared_ptr<GameObject>& object);

namespace collisiontest
{
// The ground surfaces of the fixture's "groundsurfacemanager" item.
inline constexpr const char* kCollisionSurfaces[] = {
    "grass", "rocksoutheast", "rockeast", "rocknortheast", "rocknorth", "snow",
    "sand",  "lawn",          "path",     "earth",         "water",     "mud"};
const std::string& WorkFolder();
// The text of one log file of "Logging/" ("" when missing).
std::string LogText(const std::string& file);

class CollisionFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A world of tiles x tiles tiles of cellsPerTileSide cells cellSize apart, every cell
    // open, and the collision system over it.
    void MakeWorld(int32_t tiles, int32_t cellsPerTileSide, int32_t cellSize);
    // An object of the fixture's item, registered with the manager, standing at (x, y) with
    // the dimension given; not yet added to the collision system.
    std::shared_ptr<GameObject> Make(const char* name, const char* folder, float x, float y,
                                     float dimX, float dimY, float dimZ = 100.0f);
    // Sets the surface of a cell (no notice).
    void SetSurface(int32_t index, int32_t surface);
    void SetFlags(int32_t index, uint32_t flags);

    CollisionSystemImpl& collision() { return COLLISIONSYSTEM(); }
};
} // namespace collisiontest
