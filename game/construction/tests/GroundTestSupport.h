#pragma once
// Set-up shared by the ground tests (terraforming, tool settings, cell partition, irrigation):
// the ground fixture store (twelve surfaces, "terraform" and "ground" items, the traversal
// settings), the surfaces as a scanned cast folder, and a fresh small world with its partition.
// Header-only, so that the construction and navigation tests share it.
#include "game/construction/TerraformSystemImpl.h"
#include "game/construction/UndoSystemImpl.h"
#include "game/data/ObjectDefinitionStore.h"
#include "game/economy/EcoSimImpl.h"
#include "game/editor/LeveleditorImpl.h"
#include "game/graphics/GraphicDataImpl.h"
#include "game/navigation/CCellPartitionSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/GroundSurfaceManager.h"
#include "game/world/World.h"
#include "game/graphics/tests/GroundCastFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace groundtest
{
// The fixture's surface list: 4 is snow, 5 grass (soluble), 8 path, 9 mud and 11 swamp (the
// wet and wetter variants, both soluble).
inline constexpr const char* kSurfaces[] = {
    "rocksoutheast", "rockeast", "rocknortheast", "rocknorth", "snow",   "grass",
    "sand",          "earth",    "path",          "mud",       "gravel", "swamp"};
enum Surface : int32_t
{
    Snow = 4,
    Grass = 5,
    Sand = 6,
    Earth = 7,
    Path = 8,
    Mud = 9,
    Gravel = 10,
    Swamp = 11,
};

inline void UseGroundStore()
{
    namespace fs = std::filesystem;
    DATA() =
        ObjectDefinitionStore(std::string(TAMBER_SOURCE_DIR) + "/game/construction/tests/fixtures");
    DATA().AddObjectDirectory("init");
    DATA().AddDataTypeDirectory("init");
    DATA().Init();
    gametest::UseGroundCastFolder(fs::current_path(), kSurfaces);
}

class GroundFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UseGroundStore();
        LEVELEDITOR().SetActive(false);
        GAMEOBJECTMANAGER().DestroyAllObjects();
        ECOSIM().Reset();
        // 9 x 9 cells 100 units apart: the world is 800 units a side.
        ASSERT_TRUE(WORLD().Initialize(1, 9, 100.0f));
        ASSERT_EQ(GROUNDSURFACEMANAGER().GetSurfaceCount(), 12);
        ASSERT_TRUE(CELLPARTITIONSYSTEM().ReInit(true));
        TerraformSystemImpl& terraform = TERRAFORMSYSTEM();
        terraform.GetSettings() = TerraformToolSettings();
        terraform.SetActive(false);
        terraform.SetLEMode(false);
        terraform.Reset();
        // The ground tools record into the step the build tools open for a stroke.
        UNDOSYSTEM().Reset();
        UNDOSYSTEM().BeginStep();
        m_SavedSteps = WORLD().CellChangeSteps();
        WORLD().CellChangeSteps().push_back([this](int32_t kind, const CellSet& cells)
                                            { m_Notices.emplace_back(kind, cells); });
        m_Notices.clear();
    }
    void TearDown() override
    {
        WORLD().CellChangeSteps() = m_SavedSteps;
        TERRAFORMSYSTEM().EndStroke();
        TERRAFORMSYSTEM().SetActive(false);
        GAMEOBJECTMANAGER().DestroyAllObjects();
        LEVELEDITOR().SetActive(false);
    }

    // The kinds of the cell notices since the last call.
    std::vector<int32_t> NoticeKinds()
    {
        std::vector<int32_t> kinds;
        for (const auto& notice : m_Notices)
            kinds.push_back(notice.first);
        m_Notices.clear();
        return kinds;
    }

    std::vector<std::pair<int32_t, CellSet>> m_Notices;
    std::vector<World::CellChangeStep> m_SavedSteps;

    static int32_t Cell(int32_t column, int32_t row) { return column + row * 9; }
    static GroundCell& Ground(int32_t cell)
    {
        return WORLD().m_GroundGrid.GetCells()[static_cast<size_t>(cell)];
    }
    // World units.
    static float Height(int32_t cell)
    {
        return WORLD().m_GroundGrid.GetHeights()[static_cast<size_t>(cell)] *
               WORLD().GetWorldSize();
    }
    static void SetHeight(int32_t cell, float height)
    {
        WORLD().m_GroundGrid.GetHeights()[static_cast<size_t>(cell)] =
            height * WORLD().m_InvWorldSize;
    }
    // An object in the manager with the flags set and placed at (x, y).
    static std::shared_ptr<GameObject> Make(std::initializer_list<const char*> flags, float x,
                                            float y)
    {
        auto object = std::make_shared<GameObject>();
        object->SetId(GameObjectManager::NewId());
        for (const char* flag : flags)
            object->AddBoolVariable(flag, true);
        object->AddVec3Variable("translation", NiPoint3(x, y, 0.0f));
        object->AddVec3Variable("rotation", NiPoint3(0.0f, 0.0f, 0.0f));
        EXPECT_TRUE(GAMEOBJECTMANAGER().AddObject(object));
        return object;
    }
};
} // namespace groundtest
