#include "game/navigation/tests/CollisionTestSupport.h"

#include "game/ai/AISystemImpl.h"
#include "game/ai/ObjectScanController.h"
#include "game/construction/LinkedObjects.h"
#include "game/shell/EventData.h"
#include "game/world/GameObject.h"
#include "game/world/ParameterKeys.h"
#include "game/world/WaterSimulation.h"
#include "game/world/World.h"
#include "platform/pathengine/PathEngine.h"

#include <cmath>
#include <string>
#include <vector>

using collisiontest::CollisionFixture;

namespace
{
using ObjectPtr = std::shared_ptr<GameObject>;

class RecordingScan : public ObjectScanController
{
public:
    std::vector<std::string> calls;
    void AnnounceObject(const ObjectPtr& o) override { Record("scan", o); }
    void AnnounceCellObject(const ObjectPtr& o) override { Record("rescan", o); }

private:
    void Record(const char* what, const ObjectPtr& o)
    {
        bool found = false;
        calls.push_back(std::string(what) + ":" + o->GetName() + "@" +
                        std::to_string(o->FindIntVariable(CELL, found)));
    }
};

constexpr float kPi = 3.14159265f;

class EnvironmentTest : public CollisionFixture
{
protected:
    void SetUp() override
    {
        CollisionFixture::SetUp();
        scan = new RecordingScan;
        AISYSTEM().RegisterController("objectscan", scan);
        ASSERT_TRUE(WORLD().Initialize(1, 9, 200.0f)); // 9 x 9 points, 81
        for (GroundCell& cell : WORLD().m_GroundGrid.GetCells())
        {
            cell.surface = 0;
            cell.flags = GROUNDCELL_UNLOCKED;
        }
    }
    void TearDown() override
    {
        AISYSTEM().RegisterController("objectscan", new ObjectScanController);
        CollisionFixture::TearDown();
    }
    static int32_t At(int32_t column, int32_t row) { return column + row * 9; }

    NiPointer<RecordingScan> scan;
};
} // namespace

TEST_F(EnvironmentTest, FrontierFacesTheFirstOpenNeighbour)
{
    // Columns 0 to 2 locked, and the whole of row 8.
    for (int32_t row = 0; row < 9; ++row)
        for (int32_t column = 0; column < 3; ++column)
            SetFlags(At(column, row), GROUNDCELL_LOCKED);
    for (int32_t column = 0; column < 9; ++column)
        SetFlags(At(column, 8), GROUNDCELL_EXTERIOR);
    ASSERT_TRUE(collision().Init(1, 9, 200));
    CollisionSystemImpl& c = collision();
    const struct
    {
        int32_t index;
        bool present;
        float angle;
    } cases[] = {
        {At(2, 4), true, 0.0f},             // column + 1 is open
        {At(0, 0), true, kPi / 2},          // row - 1 is off the grid
        {At(0, 4), true, kPi},              // column - 1 is off the grid
        {At(4, 8), true, kPi / 2},          // row - 1 is open
        {At(1, 7), false, 0.0f},            // locked all round
        {At(4, 4), false, 0.0f},            // open
    };
    for (const auto& k : cases)
    {
        EXPECT_EQ(c.HasEnvironment(k.index, CollisionSystemImpl::ENV_FRONTIER), k.present) << k.index;
        if (k.present)
        {
            EXPECT_NEAR(c.GetEnvironmentAngle(k.index, CollisionSystemImpl::ENV_FRONTIER), k.angle,
                        1e-5f)
                << k.index;
        }
    }
    // The frontier agents stand in every fixed context the object names and block there.
    iCollisionContext* fixed = c.GetContext("visitor", false);
    auto visitor = Make("zebra", "animals", 800.0f, 800.0f, 20.0f, 35.0f);
    ASSERT_TRUE(c.AddGameObject(visitor));
    EXPECT_TRUE(c.TestCollisionAt(visitor, c.GetGridPosition(At(2, 4)), "visitor", false));
    EXPECT_GT(fixed->getNumberOfAgents(), 20);
    // Announced as the frontier object, placed on its point.
    EXPECT_NE(std::find(scan->calls.begin(), scan->calls.end(),
                        "scan:cellfrontier@" + std::to_string(At(2, 4))),
              scan->calls.end());
    const ObjectPtr frontier = c.GetCellObjects(At(0, 4), CollisionSystemImpl::ENV_FRONTIER);
    ASSERT_TRUE(frontier);
    bool found = false;
    EXPECT_NEAR(frontier->FindVec3Variable(ROTATION, found).z, kPi, 1e-5f);
    EXPECT_EQ(frontier->FindCellVariable(POSITION, found), c.GetGridPosition(At(0, 4)));
    EXPECT_FALSE(c.GetCellObjects(At(4, 4), CollisionSystemImpl::ENV_FRONTIER));
    EXPECT_FALSE(c.GetCellObjects(-1, CollisionSystemImpl::ENV_FRONTIER));
    EXPECT_FALSE(c.HasEnvironment(At(2, 4), 8));
}

TEST_F(EnvironmentTest, WaySidesFollowChangeNoticesAndAngleChangesAreNotAnnounced)
{
    ASSERT_TRUE(collision().Init(1, 9, 200));
    CollisionSystemImpl& c = collision();
    scan->calls.clear();
    SetSurface(At(5, 5), 8);
    // Kind 3 is not the collision system's.
    c.RefreshChangedCells(3, {At(4, 5), At(5, 4)});
    EXPECT_FALSE(c.HasEnvironment(At(4, 5), CollisionSystemImpl::ENV_WAYSIDE));
    c.RefreshChangedCells(4, {At(4, 5), At(5, 4), At(5, 5), -3, 5000});
    EXPECT_TRUE(c.HasEnvironment(At(4, 5), CollisionSystemImpl::ENV_WAYSIDE));
    EXPECT_NEAR(c.GetEnvironmentAngle(At(4, 5), CollisionSystemImpl::ENV_WAYSIDE), 0.0f, 1e-5f);
    EXPECT_NEAR(c.GetEnvironmentAngle(At(5, 4), CollisionSystemImpl::ENV_WAYSIDE), 3 * kPi / 2, 1e-5f);
    EXPECT_FALSE(c.HasEnvironment(At(5, 5), CollisionSystemImpl::ENV_WAYSIDE)); // the way itself
    EXPECT_TRUE(c.IsWayCell(At(5, 5)));
    EXPECT_FALSE(c.IsWayCell(At(4, 5)));
    EXPECT_FALSE(c.IsWayCell(81));
    // In the order of the cell indexes.
    EXPECT_EQ(scan->calls, (std::vector<std::string>{"scan:cellwayside@" + std::to_string(At(5, 4)),
                                                     "scan:cellwayside@" + std::to_string(At(4, 5))}));
    // Only visitors meet way sides.
    auto zebra = Make("zebra", "animals", 1000.0f, 1000.0f, 20.0f, 35.0f);
    ASSERT_TRUE(c.AddGameObject(zebra));
    EXPECT_TRUE(c.TestCollisionAt(zebra, c.GetGridPosition(At(4, 5)), "visitor", true));
    EXPECT_FALSE(c.TestCollisionAt(zebra, c.GetGridPosition(At(4, 5)), "animal", true));

    // The way moves from (5, 5) to (4, 4): (4, 5) now faces row - 1 and (5, 4) column - 1;
    // the angles change silently.
    scan->calls.clear();
    SetSurface(At(5, 5), 0);
    SetSurface(At(4, 4), 8);
    c.RefreshChangedCells(1, {At(4, 5), At(5, 4)});
    EXPECT_TRUE(c.HasEnvironment(At(4, 5), CollisionSystemImpl::ENV_WAYSIDE));
    EXPECT_NEAR(c.GetEnvironmentAngle(At(4, 5), CollisionSystemImpl::ENV_WAYSIDE), kPi / 2, 1e-5f);
    EXPECT_NEAR(c.GetEnvironmentAngle(At(5, 4), CollisionSystemImpl::ENV_WAYSIDE), kPi, 1e-5f);
    EXPECT_TRUE(scan->calls.empty());
    // Gone when the way goes.
    SetSurface(At(4, 4), 0);
    c.RefreshChangedCells(4, {At(4, 5), At(5, 4)});
    EXPECT_FALSE(c.HasEnvironment(At(4, 5), CollisionSystemImpl::ENV_WAYSIDE));
    EXPECT_FALSE(c.TestCollisionAt(zebra, c.GetGridPosition(At(4, 5)), "visitor", true));
}

TEST_F(EnvironmentTest, RockSidesFaceTheHighestNeighbour)
{
    // A rock plateau in the middle (rock surfaces are types 1 to 4 of the fixture's list).
    std::vector<float>& heights = WORLD().m_GroundGrid.GetHeights();
    for (int32_t row = 3; row <= 5; ++row)
        for (int32_t column = 3; column <= 5; ++column)
            SetSurface(At(column, row), 2);
    heights[static_cast<size_t>(At(4, 3))] = 0.1f;
    heights[static_cast<size_t>(At(2, 4))] = 0.2f;
    ASSERT_TRUE(collision().Init(1, 9, 200));
    CollisionSystemImpl& c = collision();
    EXPECT_TRUE(c.HasEnvironment(At(3, 4), CollisionSystemImpl::ENV_ROCKSIDE));
    EXPECT_NEAR(c.GetEnvironmentAngle(At(3, 4), CollisionSystemImpl::ENV_ROCKSIDE), kPi, 1e-5f);
    EXPECT_NEAR(c.GetEnvironmentAngle(At(4, 4), CollisionSystemImpl::ENV_ROCKSIDE), 0.0f, 1e-5f);
    EXPECT_FALSE(c.HasEnvironment(At(4, 4), CollisionSystemImpl::ENV_ROCKSIDE)); // inside
    EXPECT_NEAR(c.GetEnvironmentAngle(At(5, 3), CollisionSystemImpl::ENV_ROCKSIDE), kPi, 1e-5f);
    // No higher neighbour: angle 0.
    EXPECT_TRUE(c.HasEnvironment(At(4, 5), CollisionSystemImpl::ENV_ROCKSIDE));
    EXPECT_NEAR(c.GetEnvironmentAngle(At(4, 5), CollisionSystemImpl::ENV_ROCKSIDE), 0.0f, 1e-5f);
    EXPECT_FALSE(c.HasEnvironment(At(2, 4), CollisionSystemImpl::ENV_ROCKSIDE)); // grass
}

TEST_F(EnvironmentTest, WaterDepthIsKeptInStepsOf40AndMudAndLawnAreFlags)
{
    WaterSimulation* water = WaterSimulationOfWorld();
    ASSERT_TRUE(water);
    const int32_t wet = At(4, 4), shallow = At(6, 6), deep = At(2, 2);
    // The main thread's view of the water: a volume above the dry limit and a surface.
    const auto setWater = [&](int32_t index, float depth) {
        WaterCell& cell = water->GetCells()[static_cast<size_t>(index)];
        cell.volume = depth > 0.0f ? 1.0f : 0.0f;
        cell.surface = WORLD().GetGridHeight(index) + depth;
    };
    setWater(wet, 79.9f);
    setWater(deep, 80.0f);
    setWater(shallow, 20.0f);
    for (int32_t i : {At(1, 6), At(1, 7), At(2, 7), At(0, 7), At(1, 8)})
        SetSurface(i, 11);
    SetSurface(At(7, 1), 7);
    SetSurface(At(7, 2), 18);
    WORLD().m_GroundGrid.GetCells()[static_cast<size_t>(At(7, 2))].layer[0] = 0.7f; // snow
    ASSERT_TRUE(collision().Init(1, 9, 200));
    CollisionSystemImpl& c = collision();
    EXPECT_FLOAT_EQ(c.GetStoredWaterDepth(wet), 40.0f);
    EXPECT_FLOAT_EQ(c.GetStoredWaterDepth(deep), 80.0f);
    EXPECT_FLOAT_EQ(c.GetStoredWaterDepth(shallow), 0.0f);
    EXPECT_FLOAT_EQ(c.GetStoredWaterDepth(At(5, 5)), 0.0f);
    EXPECT_TRUE(c.HasEnvironment(wet, CollisionSystemImpl::ENV_WATER));
    EXPECT_FALSE(c.GetCellObjects(At(5, 5), CollisionSystemImpl::ENV_WATER)); // dry
    const ObjectPtr cellWater = c.GetCellObjects(deep, CollisionSystemImpl::ENV_WATER);
    ASSERT_TRUE(cellWater);
    bool found = false;
    EXPECT_FLOAT_EQ(cellWater->FindFloatVariable(WATERDEPTH, found), 80.0f);
    // The wet cells have water sides towards their dry neighbours.
    EXPECT_TRUE(c.HasEnvironment(wet, CollisionSystemImpl::ENV_WATERSIDE));
    EXPECT_NEAR(c.GetEnvironmentAngle(wet, CollisionSystemImpl::ENV_WATERSIDE), 0.0f, 1e-5f);
    // Mud needs mud on all four sides; lawn without snow.
    EXPECT_TRUE(c.HasEnvironment(At(1, 7), CollisionSystemImpl::ENV_MUD));
    EXPECT_FALSE(c.HasEnvironment(At(1, 6), CollisionSystemImpl::ENV_MUD));
    EXPECT_TRUE(c.HasEnvironment(At(7, 1), CollisionSystemImpl::ENV_LAWN));
    EXPECT_FALSE(c.HasEnvironment(At(7, 2), CollisionSystemImpl::ENV_LAWN));
    // A range of kinds is asked in one go, as each of its kinds would be.
    EXPECT_TRUE(
        c.HasEnvironmentIn(At(7, 1), CollisionSystemImpl::ENV_MUD, CollisionSystemImpl::ENV_LAWN));
    EXPECT_FALSE(
        c.HasEnvironmentIn(At(7, 1), CollisionSystemImpl::ENV_WATER, CollisionSystemImpl::ENV_MUD));
    const struct
    {
        int32_t first, last;
    } ranges[] = {{1, 7}, {2, 7}, {3, 4}, {5, 5}, {6, 7}, {7, 1}};
    for (int32_t cell = -1; cell <= At(8, 8) + 1; ++cell)
        for (const auto& range : ranges)
        {
            bool any = false;
            for (int32_t kind = range.first; kind <= range.last; ++kind)
                any = any || c.HasEnvironment(cell, kind);
            EXPECT_EQ(c.HasEnvironmentIn(cell, range.first, range.last), any)
                << cell << ": " << range.first << "-" << range.last;
        }

    // Rising water is announced again, falling water is not.
    scan->calls.clear();
    setWater(wet, 130.0f);
    setWater(deep, 10.0f);
    for (int32_t frame = 0; frame < 41; ++frame)
        c.Update(EventData{});
    EXPECT_FLOAT_EQ(c.GetStoredWaterDepth(wet), 120.0f);
    EXPECT_FLOAT_EQ(c.GetStoredWaterDepth(deep), 0.0f);
    // The environment tests follow the stored depths.
    for (int32_t cell = 0; cell <= At(8, 8); ++cell)
        EXPECT_EQ(c.HasEnvironment(cell, CollisionSystemImpl::ENV_WATER),
                  c.GetStoredWaterDepth(cell) > 0.0f)
            << cell;
    EXPECT_TRUE(
        c.HasEnvironmentIn(wet, CollisionSystemImpl::ENV_WATER, CollisionSystemImpl::ENV_WATER));
    EXPECT_FALSE(
        c.HasEnvironmentIn(deep, CollisionSystemImpl::ENV_WATER, CollisionSystemImpl::ENV_WATER));
    EXPECT_EQ(std::count(scan->calls.begin(), scan->calls.end(), "rescan:cellwater@" + std::to_string(wet)), 1);
    EXPECT_EQ(std::count_if(scan->calls.begin(), scan->calls.end(),
                            [](const std::string& s) { return s.rfind("rescan", 0) == 0; }),
              1);
}

// A ground change that no notice reports reaches the features with the sweep. Each new map's
// sweep starts at the grid's beginning, so the change arrives in the same frame after a second
// map as after the first, whatever the map before left the sweep at.
TEST_F(EnvironmentTest, EachNewMapsSweepStartsAtTheGridsBeginning)
{
    CollisionSystemImpl& c = collision();
    const int32_t centre = At(4, 4); // point 40: 2 points a frame reach it in frame 20
    for (int32_t map = 0; map < 2; ++map)
    {
        SCOPED_TRACE(map);
        SetSurface(centre, 0);
        ASSERT_TRUE(c.Init(1, 9, 200));
        SetSurface(centre, 7);
        for (int32_t frame = 0; frame < 19; ++frame)
            c.Update(EventData{});
        EXPECT_FALSE(c.HasEnvironment(centre, CollisionSystemImpl::ENV_LAWN));
        c.Update(EventData{});
        EXPECT_TRUE(c.HasEnvironment(centre, CollisionSystemImpl::ENV_LAWN));
        // The map is played on: the sweep stands past the centre when the next map comes.
        for (int32_t frame = 0; frame < 3; ++frame)
            c.Update(EventData{});
    }
}
