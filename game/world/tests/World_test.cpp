// The world's set-up, cells, heights, locks and change notices; the ground grid and the
// ground surfaces.
#include "game/world/tests/WorldTestSupport.h"

#include "game/environment/GroundViewerImpl.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/world/GroundSurfaceManager.h"
#include "game/world/WaterSimulation.h"

#include "engine/main/NiMath.h"
#include "platform/win32/Random.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace
{
using worldtest::WorldFixture;

// Each test starts from the fixture's world of 9 cells a side, 200 units apart. The world size is
// thus 8 * 200 = 1600, and a cell's index is column + row * 9, from 0 to 80.
class WorldTest : public WorldFixture
{
};

// Neighbouring tiles share their border cells, so 4 tiles of 33 cells give 4 * 32 + 1 = 129 cells
// a side, 128 * 200 = 25600 units and 129 * 129 = 16641 cells.
TEST_F(WorldTest, InitializeGivesTheGridSizesAndWaterFactors)
{
    World& world = WORLD();
    ASSERT_TRUE(world.Initialize(4, 33, 200.0f));
    EXPECT_EQ(world.GetNumCellsPerSide(), 129);
    EXPECT_FLOAT_EQ(world.GetWorldSize(), 25600.0f);
    EXPECT_EQ(world.GetCellCount(), 16641);
    EXPECT_FLOAT_EQ(WaterVolumePerHeight, 0.04f);
    EXPECT_FLOAT_EQ(WaterHeightPerVolume, 25.0f);
    EXPECT_EQ(world.m_LockCounter.GetSize(), 16641u);
    ASSERT_TRUE(world.GetWaterSimulation());
    EXPECT_EQ(world.GetWaterSimulation()->m_CellsPerSide, 129);
    // Flat ground at the default height, default surface, no locks.
    EXPECT_FLOAT_EQ(world.GetGroundHeight(5000), 10.0f);
    const GroundCell& cell = world.m_GroundGrid.GetCells()[5000];
    EXPECT_EQ(cell.surface, GROUNDSURFACEMANAGER().m_DefaultSurface);
    EXPECT_EQ(cell.flags, GROUNDCELL_UNLOCKED);
    EXPECT_EQ(world.m_GroundGrid.GetNormals()[5000], NiPoint3(0.0f, 0.0f, 1.0f));
    // The settings of the item "world".
    EXPECT_FLOAT_EQ(world.m_AutoRockCosAngle, 0.7f);
    EXPECT_FLOAT_EQ(world.m_MaxHeight, 10000.0f);
}

// Each expected pair satisfies tiles * (cellsPerTileSide - 1) + 1 = n, for example 4 * 31 + 1 =
// 125 and 128 * 1 + 1 = 129. The second argument does not become the cell size, which stays at
// 200.
TEST_F(WorldTest, InitializeFromCellsPerSidePicksTheTiles)
{
    struct Case
    {
        int32_t n, cellsPerTileSide, tiles;
    };
    for (const Case& c : {Case{125, 32, 4}, Case{129, 2, 128}, Case{63, 32, 2}, Case{31, 16, 2}})
    {
        ASSERT_TRUE(WORLD().InitializeFromCellsPerSide(c.n, 12345.0f)) << c.n;
        EXPECT_EQ(WORLD().m_NumCellsPerTileSide, c.cellsPerTileSide) << c.n;
        EXPECT_EQ(WORLD().m_NumTiles, c.tiles) << c.n;
        EXPECT_EQ(WORLD().GetNumCellsPerSide(), c.n);
        EXPECT_FLOAT_EQ(WORLD().m_CellSize, 200.0f);
    }
}

// A refusal has to come before anything is torn down: the world keeps its 9 cells a side and the
// very same water simulation object.
TEST_F(WorldTest, ImpossibleGeometryIsRefusedAndChangesNothing)
{
    World& world = WORLD();
    const auto water = world.GetWaterSimulation();
    struct Case
    {
        int32_t tiles, cellsPerTileSide;
        float cellSize;
    };
    // NaN makes ordinary comparisons false, so a plain test for a size of zero or less would let
    // it through. 9 tiles of 33 cells would give 289 cells a side, above the limit of 257. 65536 *
    // 65535 + 1 does not fit in a signed 32-bit integer, so the limit must not depend on a wrapped
    // product.
    for (const Case& c : {Case{0, 33, 200.0f}, Case{1, 1, 200.0f}, Case{1, 33, 0.0f},
                          Case{1, 33, std::numeric_limits<float>::quiet_NaN()},
                          Case{1, 33, 1.0e30f}, Case{100, 100, 200.0f},
                          Case{9, 33, 200.0f}, // beyond the largest map, 8 tiles of 33 cells
                          Case{65536, 65536, 200.0f}})
    {
        EXPECT_FALSE(world.Initialize(c.tiles, c.cellsPerTileSide, c.cellSize));
        EXPECT_EQ(world.GetNumCellsPerSide(), 9);
        EXPECT_EQ(world.GetWaterSimulation(), water);
    }
    EXPECT_FALSE(world.InitializeFromCellsPerSide(1, 0.0f));
    EXPECT_FALSE(world.InitializeFromCellsPerSide(5000, 0.0f));
    EXPECT_FALSE(world.InitializeFromCellsPerSide(World::kMaxCellsPerSide + 1, 0.0f));
}

TEST_F(WorldTest, TheLargestMapIsEightTilesOf33Cells)
{
    // 8 * 32 + 1 = 257 is exactly kMaxCellsPerSide, so the limit itself is accepted and one cell
    // more is refused.
    ASSERT_TRUE(WORLD().Initialize(8, 33, 200.0f));
    EXPECT_EQ(WORLD().GetNumCellsPerSide(), World::kMaxCellsPerSide);
    ASSERT_TRUE(WORLD().Initialize(1, 9, 200.0f));
}

// Unlike a refused geometry, which keeps the old water, a surface that cannot be loaded leaves the
// world without a water simulation until a later Initialize succeeds.
TEST_F(WorldTest, FailedSurfaceLoadFailsInitializeWithoutWater)
{
    GRAPHICDATA().SetUnavailable("ground", "snow", true);
    EXPECT_FALSE(WORLD().Initialize(1, 9, 200.0f));
    EXPECT_FALSE(WORLD().GetWaterSimulation());
    GRAPHICDATA().SetUnavailable("ground", "snow", false);
    EXPECT_TRUE(WORLD().Initialize(1, 9, 200.0f));
    EXPECT_TRUE(WORLD().GetWaterSimulation());
}

// A position belongs to the cell with the nearest centre, so the map reaches 100 units past its
// outer centres. 210 / 200 = 1.05 gives column 1 and 390 / 200 = 1.95 gives row 2, index 19. At x
// = -80 the quotient -0.4 still rounds to column 0, while -120 gives -0.6 and so -1.
TEST_F(WorldTest, CellIndexAtPositions)
{
    World& world = WORLD();
    const float s = world.GetWorldSize();
    EXPECT_EQ(world.GetCellIndexAt(0.0f, 0.0f), 0);
    EXPECT_EQ(world.GetCellIndexAt(s, s), 80);
    EXPECT_EQ(world.GetCellIndexAt(210.0f, 390.0f), 1 + 2 * 9);
    EXPECT_EQ(world.GetCellIndexAt(-80.0f, 0.0f), 0);
    EXPECT_EQ(world.GetCellIndexAt(-120.0f, 0.0f), -1);
    EXPECT_EQ(world.GetCellIndexAt(s + 120.0f, 0.0f), -1);
    // The world rounds as its grid does, at every point: around the cell borders, in and out
    // of the map, far out and at values that are not numbers.
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> coordinates = {-0.0f, 1e-30f, -1e-30f, 1e12f, -1e12f, 3e9f, -3e9f, inf,
                                      -inf, std::numeric_limits<float>::quiet_NaN()};
    for (float x = -450.0f; x <= s + 450.0f; x += 0.37f)
        coordinates.push_back(x);
    for (int32_t border = -5; border <= 21; ++border)
    {
        // Starts one representable float below the multiple of 100 and steps through the value
        // itself to two floats above it. Odd multiples are cell borders, where the smallest
        // rounding difference picks another cell.
        float at = std::nextafter(static_cast<float>(border) * 100.0f, -inf);
        for (int32_t step = 0; step < 4; ++step, at = std::nextafter(at, inf))
            coordinates.push_back(at);
    }
    const float inverse = world.m_InvWorldSize;
    // Each coordinate is paired, both ways round, with itself, with 700, which is a border at 3.5
    // cells, and with -130, which lies outside the map.
    for (const float x : coordinates)
        for (const float y : {x, 700.0f, -130.0f})
        {
            ASSERT_EQ(world.GetCellIndexAt(x, y), world.GetGrid().GetIndex(x * inverse, y * inverse))
                << x << " " << y;
            ASSERT_EQ(world.GetCellIndexAt(y, x), world.GetGrid().GetIndex(y * inverse, x * inverse))
                << y << " " << x;
        }
}

// Inside the map the reported normal points down and outside it points up, so callers cannot rely
// on its sign. Positions off the map and NaN still return true.
TEST_F(WorldTest, HeightsOnFlatGroundAndOutside)
{
    World& world = WORLD();
    float height = 0.0f;
    NiPoint3 normal;
    ASSERT_TRUE(world.GetHeightAt(NiPoint3(333.0f, 777.0f, 0.0f), height, &normal));
    EXPECT_NEAR(height, 10.0f, 1e-3f);
    EXPECT_EQ(normal, NiPoint3(0.0f, 0.0f, -1.0f));
    // The last row and column of squares count as outside.
    ASSERT_TRUE(world.GetHeightAt(NiPoint3(1400.0f, 100.0f, 0.0f), height, &normal));
    EXPECT_FLOAT_EQ(height, 10.0f);
    EXPECT_EQ(normal, NiPoint3(0.0f, 0.0f, 1.0f));
    ASSERT_TRUE(world.GetHeightAt(NiPoint3(-1.0f, 100.0f, 0.0f), height));
    ASSERT_TRUE(world.GetHeightAt(
        NiPoint3(std::numeric_limits<float>::quiet_NaN(), 100.0f, 0.0f), height));
    EXPECT_FLOAT_EQ(height, 10.0f);
}

// ShapeGround takes world units and stores them divided by the world size. At (300, 500) the
// position is 1.5 columns and 2.5 rows, so the height is 5 * 1.5 + 2 * 2.5 = 12.5.
TEST_F(WorldTest, HeightsFollowTheGroundTriangles)
{
    // Height 5 per cell along x plus 2 per cell along y: a plane the triangles reproduce.
    ShapeGround([](int32_t column, int32_t row) { return 5.0f * column + 2.0f * row; });
    World& world = WORLD();
    float height = 0.0f;
    ASSERT_TRUE(world.GetHeightAt(NiPoint3(300.0f, 500.0f, 0.0f), height));
    EXPECT_NEAR(height, 5.0f * 1.5f + 2.0f * 2.5f, 1e-2f);
    EXPECT_NEAR(world.GetGroundHeight(3 + 4 * 9), 15.0f + 8.0f, 1e-3f);
    // A roof: the two triangles of one square differ.
    ShapeGround([](int32_t column, int32_t row) { return column == 4 && row == 4 ? 100.0f : 0.0f; });
    // The point is 50 units along x and 20 along y into the square whose first corner is 100 high.
    // The triangle used falls along x and gives 75; the other would fall along y and give 100 * (1
    // - 20 / 200) = 90, so the result tells them apart.
    ASSERT_TRUE(world.GetHeightAt(NiPoint3(850.0f, 820.0f, 0.0f), height)); // dy <= dx
    EXPECT_NEAR(height, 100.0f * (1.0f - 50.0f / 200.0f), 1e-2f);
}

TEST_F(WorldTest, FootprintsSampleTheirCorners)
{
    // Ground rising by 10 per 200 units along x.
    ShapeGround([](int32_t column, int32_t) { return 10.0f * column; });
    World& world = WORLD();
    // Both start at 1 so that a value left unwritten would show. With heading 0 the length runs
    // along x, so the corners lie at x = 700 and 900 with heights 35 and 45: the mean is 40 and
    // the lowest 35.
    float pitch = 1.0f, roll = 1.0f;
    const NiPoint3 centre(800.0f, 800.0f, 0.0f);
    const float height =
        world.GetFootprintHeightAndTilt(centre, NiPoint3(0.0f, 0.0f, 0.0f), 200.0f, 100.0f, pitch, roll);
    EXPECT_NEAR(height, 40.0f, 0.05f);
    EXPECT_GT(pitch, 0.0f); // the front is higher
    EXPECT_NEAR(roll, 0.0f, 1e-4f);
    EXPECT_NEAR(world.GetFootprintMinHeight(centre, NiPoint3(), 200.0f, 100.0f), 35.0f, 0.5f);

    // Length 0: only the two ends of the width are sampled; no pitch, the mean of the ends.
    const float across =
        world.GetFootprintHeightAndTilt(centre, NiPoint3(0.0f, 0.0f, HALF_PI), 0.0f, 200.0f, pitch, roll);
    EXPECT_FLOAT_EQ(pitch, 0.0f);
    EXPECT_NEAR(across, 40.0f, 0.05f);
    // A negative size samples the centre only.
    EXPECT_NEAR(world.GetFootprintMinHeight(centre, NiPoint3(), -1.0f, -1.0f), 40.0f, 0.05f);
}

// Works out the corners separately and expects the lowest ground height among them. The comparison
// allows a few units in the last place, so a corner placed by another formula may fail here.
TEST_F(WorldTest, FootprintCornersReadTheGroundUnderThem)
{
    // Rough ground, so that every triangle has a plane of its own; footprints from within one
    // triangle to several cells wide, some reaching off the map.
    ShapeGround([](int32_t column, int32_t row) {
        return static_cast<float>((column * 37 + row * 91 + column * row * 13) % 53);
    });
    World& world = WORLD();
    const auto ground = [&world](const NiPoint3& at) {
        float height = -1.0f;
        EXPECT_TRUE(world.GetHeightAt(at, height));
        return height;
    };
    uint32_t draw = 12345;
    const auto next = [&draw](float range) {
        // A generator of its own gives the same footprints on every run. Unsigned overflow wraps
        // by definition, and 16 bits divided by 65536 give values from 0 to just under range.
        draw = draw * 1103515245u + 12345u;
        return range * static_cast<float>((draw >> 8) & 0xffff) / 65536.0f;
    };
    for (int i = 0; i < 60; ++i)
    {
        const NiPoint3 centre(next(1700.0f) - 50.0f, next(1700.0f) - 50.0f, 0.0f);
        const float heading = next(7.0f);
        const float length = 10.0f + next(i % 3 == 0 ? 60.0f : 400.0f);
        const float width = 10.0f + next(i % 3 == 0 ? 60.0f : 300.0f);
        // The corners as a footprint places them: two at the half diagonal, two mirrored.
        const float r = std::sqrt(length * length / 4.0f + width * width / 4.0f);
        const float alpha = HeadingAngle(width, length);
        const NiPoint3 c0 = PointAtDistance(centre, r, heading - alpha);
        const NiPoint3 c1 = PointAtDistance(centre, r, heading + alpha);
        const auto mirror = [&centre](const NiPoint3& q) {
            return NiPoint3(2.0f * centre.x - q.x, 2.0f * centre.y - q.y, 0.0f);
        };
        const float lowest =
            std::min({ground(c0), ground(c1), ground(mirror(c1)), ground(mirror(c0))});
        EXPECT_FLOAT_EQ(
            world.GetFootprintMinHeight(centre, NiPoint3(0.0f, 0.0f, heading), length, width),
            lowest)
            << "footprint " << i;
    }
}

// An exterior cell is closed in play but open while the level editor is active; a locked cell
// stays closed in both. Indexes outside 0 to 80 count as locked.
TEST_F(WorldTest, CellLocksFollowFlagsAndTheLevelEditor)
{
    World& world = WORLD();
    std::vector<GroundCell>& cells = world.m_GroundGrid.GetCells();
    cells[10].flags |= GROUNDCELL_EXTERIOR;
    cells[11].flags |= GROUNDCELL_LOCKED;
    EXPECT_TRUE(world.IsCellLocked(10));
    EXPECT_TRUE(world.IsCellLocked(11));
    EXPECT_FALSE(world.IsCellLocked(12));
    EXPECT_TRUE(world.IsCellLocked(-1));
    EXPECT_TRUE(world.IsCellLocked(81));
    LEVELEDITOR().SetActive(true);
    EXPECT_FALSE(world.IsCellLocked(10));
    EXPECT_TRUE(world.IsCellLocked(11));
}

// The rings are columns and rows 0, 1, 7 and 8, which leaves 5 * 5 = 25 cells open. A corner cell
// belongs to a border row and a border column, yet it is counted once.
TEST_F(WorldTest, LockBorderClosesTheTwoOuterRings)
{
    World& world = WORLD();
    world.LockBorder();
    const std::vector<GroundCell>& cells = world.m_GroundGrid.GetCells();
    int locked = 0;
    for (int32_t i = 0; i < 81; ++i)
    {
        const int32_t column = i % 9, row = i / 9;
        const bool border = column < 2 || row < 2 || column > 6 || row > 6;
        EXPECT_EQ(world.IsCellLocked(i), border) << i;
        if (border)
        {
            ++locked;
            EXPECT_EQ(world.m_LockCounter.Get(i), 1);
            EXPECT_EQ(cells[i].flags & GROUNDCELL_UNLOCKED, 0u);
            EXPECT_FLOAT_EQ(cells[i].layer[3], 1.0f);
        }
    }
    EXPECT_EQ(locked, 81 - 25);
}

TEST_F(WorldTest, ChangeNoticesReachTheSystemsInOrder)
{
    World& world = WORLD();
    std::vector<size_t> order;
    std::vector<World::CellChangeStep>& steps = world.CellChangeSteps();
    ASSERT_EQ(steps.size(), 6u);
    for (size_t i = 0; i < steps.size(); ++i)
    {
        // The copy is captured by value, because calling steps[i] from inside its own replacement
        // would recurse without end. The wrappers refer to the local order, so the fixture's
        // TearDown restores the saved steps before it destroys the objects.
        World::CellChangeStep original = steps[i];
        steps[i] = [i, original, &order](int32_t kind, const CellSet& cells) {
            order.push_back(i);
            original(kind, cells);
        };
    }
    const int32_t collisionBefore = COLLISIONSYSTEM().m_CellNotices;
    // Two cells in one call make one notice for each system, not one per cell.
    world.NotifyCellsChanged(4, CellSet{20, 21});
    EXPECT_EQ(order, (std::vector<size_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(COLLISIONSYSTEM().m_CellNotices, collisionBefore + 1);
    order.clear();
    world.SetCellSurface(30, 5);
    EXPECT_EQ(order.size(), 6u);
    EXPECT_EQ(world.m_GroundGrid.GetCells()[30].shownSurface, 5);
}

TEST_F(WorldTest, HeightNoticesRecomputeNormalsAndRock)
{
    World& world = WORLD();
    // The 9 x 9 ground makes one tile; the viewer's dirty sets start empty.
    GroundViewerImpl& viewer = GROUNDVIEWER();
    ASSERT_TRUE(viewer.Setup(world.GetWorldSize(), 9, 0, ""));
    viewer.RefreshAllTiles();
    // A steep step up towards +x between columns 4 and 5.
    std::vector<float>& heights = world.m_GroundGrid.GetHeights();
    CellSet changed;
    for (int32_t row = 0; row < 9; ++row)
        for (int32_t column = 5; column < 9; ++column)
        {
            heights[static_cast<size_t>(column + row * 9)] = 800.0f * world.m_InvWorldSize;
            changed.insert(column + row * 9);
        }
    world.NotifyCellsChanged(1, changed);
    const GroundSurfaceManager& surfacesList = GROUNDSURFACEMANAGER();
    const int32_t cell = 5 + 4 * 9;
    // Cell 41 is at the top of a rise from 10 to 800 within 200 units, so its normal leans past
    // the 0.7 limit. The rock goes into shownSurface, while surface keeps the one assigned to the
    // cell.
    EXPECT_LT(world.m_GroundGrid.GetNormals()[cell].z, 0.7f);
    EXPECT_EQ(world.m_GroundGrid.GetCells()[cell].shownSurface, surfacesList.m_RockEast);
    EXPECT_EQ(world.m_GroundGrid.GetCells()[cell].surface, surfacesList.m_DefaultSurface);
    EXPECT_EQ(viewer.GetGeometryDirtyTiles(), (std::set<int32_t>{0}));
    EXPECT_EQ(viewer.GetSurfaceDirtyTiles(), (std::set<int32_t>{0}));
    EXPECT_TRUE(viewer.GetHighlightDirtyTiles().empty());
    viewer.RefreshAllTiles();
    viewer.Clear();
    EXPECT_GE(world.m_GroundGrid.GetMaxHeight(), 800.0f * world.m_InvWorldSize);
}

TEST_F(WorldTest, RandomWaterCellUsesTheRunTimeGenerator)
{
    World& world = WORLD();
    platform::CrtSrand(7);
    float height = -1.0f;
    const int32_t first = world.GetRandomWaterCell(height);
    EXPECT_GE(first, 0);
    EXPECT_LT(first, 81);
    EXPECT_FLOAT_EQ(height, 0.0f);
    platform::CrtSrand(7);
    EXPECT_EQ(world.GetRandomWaterCell(height), first);
    // The normalised draws 0 and exactly 1 (32767 / 32767) land on the first and the last
    // lattice points, both cells of the grid.
    ASSERT_NE(world.GetWaterCellAt(1.0f, 1.0f), nullptr);
    EXPECT_EQ(world.GetWaterCellAt(1.0f, 1.0f)->index, world.GetCellCount() - 1);
    EXPECT_EQ(world.GetWaterCellAt(1.0f, 0.0f)->index, world.GetNumCellsPerSide() - 1);
    EXPECT_EQ(world.GetWaterCellAt(0.0f, 0.0f)->index, 0);
    // Without water there is no cell.
    world.Shutdown();
    // Reset so that the check proves the height is written even when no cell is found.
    height = -1.0f;
    EXPECT_EQ(world.GetRandomWaterCell(height), -1);
    EXPECT_FLOAT_EQ(height, 0.0f);
    EXPECT_TRUE(world.IsCellDry(3));
    EXPECT_FLOAT_EQ(world.GetWaterDepthAt(100.0f, 100.0f, 0.0f), 0.0f);
}

// Ground grid --------------------------------------------------------------------------------

TEST_F(WorldTest, GroundGridInitAndHeightRange)
{
    GroundGrid& grid = GROUNDGRID();
    // Every Init and every hand-out of the writable heights counts as a change of the ground;
    // reading does not.
    uint64_t changes = GroundGrid::HeightChangeCount();
    ASSERT_TRUE(grid.Init(3, 0.01f));
    EXPECT_GT(GroundGrid::HeightChangeCount(), changes);
    changes = GroundGrid::HeightChangeCount();
    // std::as_const picks the reading overload; the writable one would move the count although
    // nothing is written.
    for (float h : std::as_const(grid).GetHeights())
        EXPECT_FLOAT_EQ(h, 0.01f);
    EXPECT_FLOAT_EQ(grid.GetMinHeight(), 0.01f);
    EXPECT_FLOAT_EQ(grid.GetMaxHeight(), 0.01f);
    for (const NiPoint3& n : grid.GetNormals())
        EXPECT_EQ(n, NiPoint3(0.0f, 0.0f, 1.0f));
    grid.UpdateDynamicData();
    (void)WORLD().GetGroundHeight(4);
    EXPECT_EQ(GroundGrid::HeightChangeCount(), changes);
    // The heights are handed out once, before the first write. Code that keeps the reference and
    // writes later does so without a further change being counted.
    for (float& h : grid.GetHeights())
        h = -2.0f;
    EXPECT_GT(GroundGrid::HeightChangeCount(), changes);
    changes = GroundGrid::HeightChangeCount();
    grid.GetHeights()[4] = -3.0f;
    EXPECT_GT(GroundGrid::HeightChangeCount(), changes);
    grid.UpdateMinMaxHeight();
    // The highest stored height is -2, yet the maximum is 0: the top of the computed range does
    // not drop below zero here.
    EXPECT_FLOAT_EQ(grid.GetMaxHeight(), 0.0f);
    EXPECT_FLOAT_EQ(grid.GetMinHeight(), -3.0f);
    ASSERT_TRUE(grid.Init(1, 0.5f));
    EXPECT_EQ(grid.GetNormals()[0], NiPoint3(0.0f, 0.0f, 1.0f));
    ASSERT_TRUE(grid.Init(0, 0.5f)); // taken as 1
    EXPECT_EQ(grid.GetCells().size(), 1u);
}

// Border cells lack a neighbour on one side and are passed over, even cell 2, which lies next to
// the raised cell 6. Cell 5 is inside and also touches cell 6, so its normal changes.
TEST_F(WorldTest, NormalsOfBorderCellsStayWhenOnlyTheyChange)
{
    GroundGrid& grid = GROUNDGRID();
    ASSERT_TRUE(grid.Init(4, 0.0f));
    grid.GetHeights()[6] = 1.0f; // column 2, row 1
    const std::vector<NiPoint3> before = grid.GetNormals();
    grid.UpdateNormalsOf(CellSet{0, 1, 2, 3, 12, 15});
    EXPECT_EQ(grid.GetNormals(), before);
    grid.UpdateNormalsOf(CellSet{5});
    EXPECT_NE(grid.GetNormals()[5], before[5]);
}

TEST_F(WorldTest, RockSurfacesByDirection)
{
    GroundGrid& grid = GROUNDGRID();
    const GroundSurfaceManager& s = GROUNDSURFACEMANAGER();
    const float d = std::sqrt(0.5f);
    struct Case
    {
        NiPoint3 direction;
        int32_t surface;
    };
    // Opposite directions share a surface: +x and -x give east, +y and -y give north, and each
    // diagonal has its own.
    for (const Case& c : {Case{NiPoint3(1.0f, 0.0f, 0.0f), s.m_RockEast},
                          Case{NiPoint3(-1.0f, 0.0f, 0.0f), s.m_RockEast},
                          Case{NiPoint3(d, d, 0.0f), s.m_RockNorthEast},
                          Case{NiPoint3(d, -d, 0.0f), s.m_RockSouthEast},
                          Case{NiPoint3(0.0f, 1.0f, 0.0f), s.m_RockNorth},
                          Case{NiPoint3(0.0f, -1.0f, 0.0f), s.m_RockNorth}})
        EXPECT_EQ(grid.GetRockSurface(c.direction), c.surface)
            << c.direction.x << "," << c.direction.y;

    // A normal z of 0.6 is steep, exactly 0.7 is not.
    std::vector<NiPoint3>& normals = grid.GetNormals();
    std::vector<GroundCell>& cells = grid.GetCells();
    // Both normals have length 1, as 0.64 + 0.36 and 0.51 + 0.49 show. Turning a cell to rock also
    // clears layer[0], which is why it is set to 0.5 first.
    normals[10] = NiPoint3(-0.8f, 0.0f, 0.6f);
    normals[11] = NiPoint3(0.0f, std::sqrt(0.51f), 0.7f);
    cells[10].layer[0] = 0.5f;
    EXPECT_TRUE(grid.ClassifyRock(CellSet{10, 11}));
    EXPECT_EQ(cells[10].shownSurface, s.m_RockEast);
    EXPECT_FLOAT_EQ(cells[10].layer[0], 0.0f);
    EXPECT_EQ(cells[11].shownSurface, cells[11].surface);
    // The result says whether something changed, so a second pass over the same normals gives
    // false.
    EXPECT_FALSE(grid.ClassifyRock(CellSet{10, 11}));

    grid.SetSingleRockSurface(true);
    EXPECT_EQ(grid.GetRockSurface(NiPoint3(0.0f, 1.0f, 0.0f)), s.m_SingleRock);
    grid.SetSingleRockSurface(false);
}

// Increment and Decrement keep GROUNDCELL_UNLOCKED set exactly while the count is 0, so nested
// locks open a cell with the last release. A Decrement at 0 does not wrap to 255.
TEST_F(WorldTest, LockCountsKeepFlagOneAndSaturate)
{
    World& world = WORLD();
    GroundLockCounter& locks = world.m_LockCounter;
    const auto flags = [&] { return world.m_GroundGrid.GetCells()[40].flags; };
    locks.Increment(40);
    locks.Increment(40);
    locks.Decrement(40);
    EXPECT_EQ(locks.Get(40), 1);
    EXPECT_EQ(flags() & GROUNDCELL_UNLOCKED, 0u);
    locks.Decrement(40);
    EXPECT_EQ(locks.Get(40), 0);
    EXPECT_EQ(flags() & GROUNDCELL_UNLOCKED, GROUNDCELL_UNLOCKED);
    locks.Decrement(40);
    EXPECT_EQ(locks.Get(40), 0);
    EXPECT_EQ(flags() & GROUNDCELL_UNLOCKED, GROUNDCELL_UNLOCKED);

    // The count stops at 255 and forgets 45 of the 300 increments, so 255 decrements would already
    // bring the cell back to 0.
    for (int i = 0; i < 300; ++i)
        locks.Increment(41);
    EXPECT_EQ(locks.Get(41), 255);
    locks.Decrement(41);
    EXPECT_EQ(locks.Get(41), 254);

    // Set clears the flag even for a count of 0, unlike a Decrement that arrives at 0.
    locks.Set(42, 0);
    EXPECT_EQ(world.m_GroundGrid.GetCells()[42].flags & GROUNDCELL_UNLOCKED, 0u);
    // Indexes outside the table are passed over.
    locks.Increment(-1);
    locks.Increment(81);
    locks.Set(1000, 3);
    EXPECT_EQ(locks.Get(1000), 0);
}

// Ground surfaces ----------------------------------------------------------------------------

TEST_F(WorldTest, SurfaceIndexesAndAreaColours)
{
    const GroundSurfaceManager& s = GROUNDSURFACEMANAGER();
    ASSERT_EQ(s.GetSurfaceCount(), 6);
    EXPECT_EQ(s.m_DefaultSurface, 0);
    EXPECT_EQ(s.m_RockSouthEast, 1);
    EXPECT_EQ(s.m_RockEast, 2);
    EXPECT_EQ(s.m_RockNorthEast, 3);
    EXPECT_EQ(s.m_RockNorth, 4);
    EXPECT_EQ(s.m_SnowSurface, 5);
    EXPECT_EQ(s.m_SingleRock, 2);
    // An unknown name gives index 0, the same as the default surface, so the result cannot show
    // that a name was not found. The lookups by index answer an invalid one with an empty value.
    EXPECT_EQ(s.FindSurfaceIndex("lava"), 0);
    EXPECT_EQ(s.GetSurfaceName(5), "snow");
    EXPECT_EQ(s.GetSurfaceName(6), "");
    EXPECT_EQ(s.GetSurfaceName(-1), "");
    EXPECT_TRUE(s.GetSurfaceResource(1));
    EXPECT_FALSE(s.GetSurfaceResource(6));
    ASSERT_EQ(s.m_AreaColors.size(), 3u);
    EXPECT_EQ(s.m_AreaColors.at(1).m_Color, NiColorA(1.0f, 0.0f, 0.0f, 0.5f));
    EXPECT_EQ(s.m_AreaColors.at(3).m_BaseColor, NiColorA(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(s.m_InfluenceAreaColor, NiColorA(1.0f, 1.0f, 0.0f, 0.5f));
    // Loading again releases every surface first, so each is held once.
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(GRAPHICDATA().FindEntry(s.GetSurfaceName(i), "ground")->GetUseCount(), 1u);
}

TEST_F(WorldTest, MissingRockNameMapsToTheFirstSurface)
{
    // The manager is shared with the other tests, so its names are saved and put back afterwards.
    GroundSurfaceManager& s = GROUNDSURFACEMANAGER();
    const std::vector<std::string> saved = s.m_SurfaceNames;
    s.m_SurfaceNames = {"grass", "rockeast"};
    EXPECT_EQ(s.FindSurfaceIndex("rocknorth"), 0);
    s.m_SurfaceNames = saved;
    // SetAreaColor accepts a number the table does not hold yet and returns the colour; entry 7 is
    // erased again to leave the loaded entries.
    EXPECT_EQ(s.SetAreaColor(7, NiColorA(0.5f, 0.5f, 0.5f, 1.0f)), NiColorA(0.5f, 0.5f, 0.5f, 1.0f));
    s.m_AreaColors.erase(7);
}
} // namespace
