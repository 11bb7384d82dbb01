/*
 * Builds a small game world for the navigation tests and takes it down again, working through the
 * global systems. SetUp only hands the collision system its parameters. MakeWorld has to run
 * before an actor, an obstacle or a position is made, since these ask the collision system for the
 * position under a point. Step then moves an actor by hand, one controller update at a time, and
 * TearDown empties the globals before the next test fills them.
 */
#include "game/ai/tests/NavigationTestSupport.h"

#include "game/ai/NavigationController.h"
#include "game/navigation/CCellPartitionSystemImpl.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/GroundGrid.h"
#include "game/world/ParameterKeys.h"
#include "game/world/WaterSimulation.h"
#include "game/world/World.h"

namespace aitest
{
void NavigationWorldTest::SetUp()
{
    AISystemsTest::SetUp();
    CollisionSystemImpl& c = COLLISIONSYSTEM();
    c.SetLibraryName("pathengine");
    c.SetRootProvider(nullptr);
    c.SetShapeParameters(8, 20.0f, 160.0f);
    c.SetCallBackParameters(5, 10);
    c.SetUpdateParameters(0.0f, cPosition{});
}

void NavigationWorldTest::TearDown()
{
    // The reverse of the building order: the objects go while the collision system and the world
    // they stand in still exist, and the world goes last.
    GAMEOBJECTMANAGER().DestroyAllObjects();
    COLLISIONSYSTEM().Release();
    WORLD().Shutdown();
    AISystemsTest::TearDown();
}

void NavigationWorldTest::MakeWorld(int32_t tiles, int32_t cellsPerTileSide, int32_t cellSize)
{
    // A failed ASSERT_TRUE leaves only this function, so the calling test goes on unless it checks
    // for the failure itself.
    ASSERT_TRUE(WORLD().Initialize(tiles, cellsPerTileSide, static_cast<float>(cellSize)));
    for (GroundCell& cell : WORLD().m_GroundGrid.GetCells())
    {
        cell.surface = 0;
        cell.flags = GROUNDCELL_UNLOCKED;
    }
    for (float& height : WORLD().m_GroundGrid.GetHeights())
        height = 0.0f;
    // The normals follow from the heights, so they are refreshed once all heights are set.
    WORLD().m_GroundGrid.UpdateNormals();
    ASSERT_TRUE(CELLPARTITIONSYSTEM().ReInit(false));
    ASSERT_TRUE(COLLISIONSYSTEM().Init(tiles, cellsPerTileSide, cellSize));
}

std::shared_ptr<GameObject> NavigationWorldTest::MakeActor(const char* item, float x, float y,
                                                           float heading, float size)
{
    std::shared_ptr<GameObject> object = GAMEOBJECTMANAGER().CreateObject(item, "animals", true, 0);
    if (!object)
        return nullptr;
    *object->FindVec3Variable(DIMENSION) = NiPoint3(size, size, 100.0f);
    *object->FindVec3Variable(TRANSLATION) = NiPoint3(x, y, 0.0f);
    object->FindVec3Variable(ROTATION)->z = heading;
    *object->FindCellVariable(POSITION) = COLLISIONSYSTEM().PositionAt(x, y);
    // Size, place and mesh position are set first, so that the object is registered with its final
    // values.
    COLLISIONSYSTEM().AddGameObject(object);
    return object;
}

std::shared_ptr<GameObject> NavigationWorldTest::MakeObstacle(float x, float y, float sx, float sy)
{
    std::shared_ptr<GameObject> object =
        GAMEOBJECTMANAGER().CreateObject("rock", "buildings", true, 0);
    if (!object)
        return nullptr;
    *object->FindVec3Variable(DIMENSION) = NiPoint3(sx, sy, 100.0f);
    *object->FindVec3Variable(TRANSLATION) = NiPoint3(x, y, 0.0f);
    *object->FindCellVariable(POSITION) = COLLISIONSYSTEM().PositionAt(x, y);
    COLLISIONSYSTEM().AddGameObject(object);
    COLLISIONSYSTEM().FixObject(object);
    return object;
}

void NavigationWorldTest::SetWater(int32_t cell, float surface)
{
    std::shared_ptr<WaterSimulation> water = WORLD().GetWaterSimulation();
    ASSERT_TRUE(water && water->IsValidCell(cell));
    WaterCell& w = water->GetCells()[static_cast<size_t>(cell)];
    w.volume = 1.0f;
    w.surface = surface;
}

void NavigationWorldTest::SetGroundHeight(int32_t point, float height)
{
    // Heights are stored scaled by the inverse world size, so the given height is converted here.
    // The point must be a valid index of the grid.
    WORLD().m_GroundGrid.GetHeights()[static_cast<size_t>(point)] = height * WORLD().m_InvWorldSize;
    WORLD().m_GroundGrid.UpdateNormals();
}

cPosition NavigationWorldTest::At(float x, float y) const
{
    return COLLISIONSYSTEM().PositionAt(x, y);
}

void NavigationWorldTest::Step(const std::shared_ptr<GameObject>& object, int32_t steps)
{
    for (int32_t i = 0; i < steps; ++i)
    {
        AdvanceMoveTime(object);
        NavigateObject(object);
    }
}
void WalkerTest::SetUp()
{
    NavigationWorldTest::SetUp();
    MakeWorld();
    walker = MakeActor("walker", 1000.0f, 1000.0f);
    ASSERT_TRUE(walker);
}

void WalkerTest::TearDown()
{
    // Drops the fixture's own reference first, so that it doesn't keep the object alive beyond the
    // world.
    walker.reset();
    NavigationWorldTest::TearDown();
}
} // namespace aitest
