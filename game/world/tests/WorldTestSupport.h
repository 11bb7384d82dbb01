#pragma once
// Set-up shared by the world, water and save-game tests: the world's fixture store and a
// freshly initialised world.
#include "game/editor/LeveleditorImpl.h"
#include "game/graphics/GraphicDataImpl.h"
#include "game/world/GameObjectManager.h"
#include "game/world/World.h"
#include "game/world/tests/WorldTestEnvironment.h"

#include <gtest/gtest.h>

namespace worldtest
{
class WorldFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UseWorldStore();
        LEVELEDITOR().SetActive(false);
        GAMEOBJECTMANAGER().DestroyAllObjects();
        m_SavedSteps = WORLD().CellChangeSteps();
        ASSERT_TRUE(WORLD().Initialize(1, 9, 200.0f));
    }
    void TearDown() override
    {
        WORLD().CellChangeSteps() = m_SavedSteps;
        GAMEOBJECTMANAGER().DestroyAllObjects();
        LEVELEDITOR().SetActive(false);
    }

    // Sets the stored heights from a function of column and row (world units) and notifies
    // the height change of every cell.
    template <class Height>
    void ShapeGround(Height height)
    {
        World& world = WORLD();
        const int32_t n = world.GetNumCellsPerSide();
        std::vector<float>& heights = world.m_GroundGrid.GetHeights();
        for (int32_t row = 0; row < n; ++row)
            for (int32_t column = 0; column < n; ++column)
                heights[static_cast<size_t>(column + row * n)] =
                    height(column, row) * world.m_InvWorldSize;
        world.NotifyAllCellsChanged(1);
    }

private:
    std::vector<World::CellChangeStep> m_SavedSteps;
};
} // namespace worldtest
