#pragma once
// Set-up shared by the build-system tests: the ground fixture store (which also holds the
// buildings, doors, plants, an animal, fences, dung and a well), a world of 33 x 33 cells 100
// units apart with every cell open, the cell partition and the collision system over it, and
// fresh money, statistics, focus (brought up) and undo. Header-only like the ground support.
#include "game/ai/AIMarketingSystemImpl.h"
#include "game/construction/BuildSystemImpl.h"
#include "game/construction/LinkedObjects.h"
#include "game/construction/UndoSystemImpl.h"
#include "game/construction/tests/GroundTestSupport.h"
#include "game/economy/StatisticImpl.h"
#include "game/focus/CFocusSystemImpl.h"
#include "game/graphics/GraphicSystemImpl.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/shell/ShellHelpers.h"
#include "game/world/ParameterKeys.h"
#include "platform/win32/MessageBox.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace buildtest
{
using ObjectPtr = std::shared_ptr<GameObject>;

inline ObjectPtr Find(uint32_t id)
{
    ObjectPtr object;
    GAMEOBJECTMANAGER().GetObjectById(id, object);
    return object;
}

inline NiPoint3 Vec3(const ObjectPtr& object, int32_t id)
{
    bool found = false;
    return object->FindVec3Variable(id, found);
}

class BuildFixture : public ::testing::Test
{
protected:
    static constexpr int32_t kCells = 33;
    static constexpr float kCellSize = 100.0f;

    void SetUp() override
    {
        platform::SetHeadless(true);
        platform::SetMessageBoxLogSink([](std::string_view) {});
        shell::RegisterVariantNames();
        groundtest::UseGroundStore();
        LEVELEDITOR().SetActive(false);
        GAMEOBJECTMANAGER().DestroyAllObjects();
        ECOSIM().Reset();
        STATISTIC().Reset();
        AIMARKETINGSYSTEM().Clear();
        ASSERT_TRUE(WORLD().Initialize(1, kCells, kCellSize));
        for (GroundCell& cell : WORLD().m_GroundGrid.GetCells())
            cell.surface = groundtest::Grass;
        ASSERT_TRUE(CELLPARTITIONSYSTEM().ReInit(false));
        CollisionSystemImpl& collision = COLLISIONSYSTEM();
        collision.SetLibraryName("pathengine");
        collision.SetRootProvider(nullptr);
        collision.SetShapeParameters(8, 20.0f, 160.0f);
        collision.SetCallBackParameters(5, 10);
        collision.SetUpdateParameters(0.0f, cPosition{});
        ASSERT_TRUE(collision.Init(1, kCells, static_cast<int32_t>(kCellSize)));
        TerraformSystemImpl& terraform = TERRAFORMSYSTEM();
        terraform.GetSettings() = TerraformToolSettings();
        terraform.SetActive(false);
        terraform.Reset();
        UNDOSYSTEM().Reset();
        // The focus marker keeps its texture name only once the focus system is up.
        ASSERT_TRUE(FOCUSSYSTEM().Initialize());
        FOCUSSYSTEM().ResetFocus();
        GRAPHICSYSTEM().m_MouseGroundPoint = {};
        BuildSystemImpl& build = BUILDSYSTEM();
        build.EndBuild();
        build.SetBuildMode(0);
    }
    void TearDown() override
    {
        BUILDSYSTEM().EndBuild();
        BUILDSYSTEM().SetBuildMode(0);
        UNDOSYSTEM().Reset();
        GAMEOBJECTMANAGER().DestroyAllObjects();
        AIMARKETINGSYSTEM().Clear();
        COLLISIONSYSTEM().Release();
        LEVELEDITOR().SetActive(false);
    }

    // Creates and finishes an object the way the AI does (no price, no doors).
    static ObjectPtr Place(const char* name, const char* folder, float x, float y,
                           float heading = 0.0f)
    {
        BuildSystemImpl& build = BUILDSYSTEM();
        const uint32_t id = build.CreateObject(name, folder, x, y, 0.0f, heading, 0, true, false);
        EXPECT_NE(id, 0u) << name;
        EXPECT_TRUE(build.FinishPlacement(id, false)) << name;
        return Find(id);
    }
    static int32_t CellAt(float x, float y) { return WORLD().GetCellIndexAt(x, y); }
    static void LockCell(int32_t cell)
    {
        WORLD().m_GroundGrid.GetCells()[static_cast<size_t>(cell)].flags |= GROUNDCELL_LOCKED;
    }
    static int64_t Balance() { return ECOSIM().GetMoneyAccount(); }
};
} // namespace buildtest
