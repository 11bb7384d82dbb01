/*
 * Checks how a square of n by n vertices is split into tiles and built as a scene graph of
 * triangle strips. ComputeSetupData turns n into tiles per side T and vertices per tile side V.
 * Setup then builds a root node with quadtree slots and T * T strip tiles, whose vertices carry
 * the index of the world cell they stand on. Normals, colours and texture sets are added later by
 * separate calls that change the existing tiles. Tests that call Setup use a fixture that first
 * makes a small world, since the cell indices depend on it.
 */
#include "game/environment/GraphicTiledGrid.h"
#include "game/environment/tests/EnvironmentTestSupport.h"

#include "engine/main/NiCamera.h"
#include "engine/main/NiIntegersExtraData.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiTriStrips.h"
#include "engine/main/NiTriStripsData.h"
#include "game/world/World.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// A grid whose protected parts the tests read.
class TestGrid : public GraphicTiledGrid
{
public:
    using GraphicTiledGrid::m_FirstTile;
};

// A culler whose side planes the test sets.
class PlaneCamera : public NiCamera
{
public:
    // Writes the culling plane straight into the camera, so no frustum or transform has to be
    // worked out. The index is not checked and must be below MAX_PLANES.
    void SetPlane(uint32_t index, const Plane& plane) { m_akWorldPlanes[index] = plane; }
};

// Gives null when the tile has no extra data under the key or the data is of another type, so
// callers that are not sure of it check first. The data belongs to the tile, which must outlive
// the returned pointer.
const NiIntegersExtraData* CellsOf(const NiTriStrips& tile)
{
    return NiDynamicCast(NiIntegersExtraData,
                         tile.GetExtraData(GraphicTiledGrid::kWorldCellIdxsKey));
}

class TiledGridTest : public ::testing::Test
{
protected:
    // Two blocks of 17 vertices share their middle line: 2 * (17 - 1) + 1 = 33. A failed assertion
    // here keeps the test body from running without a world.
    void SetUp() override { ASSERT_TRUE(envtest::MakeWorld(2, 17)); } // 33 x 33, size 3200
};
} // namespace

TEST(TiledGridSetupData, TilesAndVerticesPerSide)
{
    struct Case
    {
        int32_t n, tiles, vertices;
    };
    // From n = 2 on, T * (V - 1) + 1 = n, because neighbouring tiles share an edge line: 94 = 3 *
    // 31 + 1 and 129 = 8 * 16 + 1. For 38 the 37 steps are prime, so the split falls to 37 tiles
    // of a single step.
    const Case cases[] = {{0, 0, 0},   {1, 0, 0},    {2, 1, 2},    {32, 1, 32},  {33, 2, 17},
                          {38, 37, 2}, {65, 4, 17},  {94, 3, 32},  {97, 4, 25},  {129, 8, 17},
                          {257, 16, 17}};
    for (const Case& c : cases)
    {
        GraphicTiledGrid grid;
        grid.ComputeSetupData(c.n);
        EXPECT_EQ(grid.GetTilesPerSide(), c.tiles) << "n = " << c.n;
        EXPECT_EQ(grid.GetVerticesPerTileSide(), c.vertices) << "n = " << c.n;
    }
}

TEST(TiledGridSetupData, CellUnderNormalizedPosition)
{
    const IAPGrid2D<int32_t> grid(4);
    struct Case
    {
        float u, v;
        int32_t column, row;
    };
    // The scale is the size less one: 0.5 * 3 = 1.5 gives cell 1, and only 1.0 reaches cell 3.
    // Positions outside are not clamped to the edge: they give -1 or 4, which callers can tell
    // from a valid cell.
    const Case cases[] = {{0.0f, 0.0f, 0, 0}, {1.0f, 1.0f, 3, 3}, {0.5f, 0.5f, 1, 1},
                          {0.25f, 0.75f, 0, 2}, {-0.1f, 1.2f, -1, 4}};
    for (const Case& c : cases)
    {
        int32_t column = 0, row = 0;
        grid.GetCellOfNormalizedPosition(c.u, c.v, column, row);
        EXPECT_EQ(column, c.column) << c.u;
        EXPECT_EQ(row, c.row) << c.v;
    }
}

TEST_F(TiledGridTest, TilesStripsAndTrianglesForEachSize)
{
    for (const int32_t n : {2, 17, 33, 38, 94})
    {
        TestGrid grid;
        ASSERT_TRUE(grid.Setup(1000.0f, n, 0x4000, "")) << n;
        const int32_t t = grid.GetTilesPerSide();
        const int32_t v = grid.GetVerticesPerTileSide();
        ASSERT_EQ(grid.GetTileCount(), t * t) << n;
        // Four quadtree slots, then every tile.
        NiPointer<NiNode> root = grid.GetRoot();
        ASSERT_TRUE(root);
        // The tiles hang directly on the root, after the quadtree slots and not inside them, so a
        // tile's child index is not its tile number.
        EXPECT_EQ(root->GetChildCount(), static_cast<uint32_t>(4 + t * t)) << n;
        EXPECT_EQ(grid.m_FirstTile, grid.GetTile(0));
        for (int32_t k = 0; k < t * t; ++k)
        {
            NiPointer<NiTriStrips> tile = grid.GetTile(k);
            ASSERT_TRUE(tile) << n << " tile " << k;
            EXPECT_EQ(tile->GetParent(), static_cast<NiNode*>(root));
            const auto* data = NiDynamicCast(NiTriStripsData, tile->GetModelData());
            ASSERT_NE(data, nullptr);
            EXPECT_EQ(data->GetVertexCount(), v * v);
            EXPECT_EQ(data->GetStripCount(), v - 1);
            // A strip of 2v indices makes 2v - 2 triangles, and v - 1 strips cover the tile. With
            // v = 17 that is 32 * 16 = 512.
            EXPECT_EQ(data->GetTriangleCount(), (2 * v - 2) * (v - 1));
            EXPECT_EQ(data->GetConsistency(), 0x4000);
            // Setup leaves both arrays out; they exist only after CreateTileNormals and
            // CreateTileColors.
            EXPECT_EQ(data->GetNormals(), nullptr);
            EXPECT_EQ(data->GetColors(), nullptr);
            for (int32_t s = 0; s < v - 1; ++s)
                EXPECT_EQ(data->GetStripLengths()[s], 2 * v);
            ASSERT_NE(CellsOf(*tile), nullptr);
            EXPECT_EQ(CellsOf(*tile)->GetCount(), static_cast<uint32_t>(v * v));
        }
        // Numbers outside 0 to t * t - 1 give a null pointer.
        EXPECT_FALSE(grid.GetTile(t * t));
        EXPECT_FALSE(grid.GetTile(-1));
    }
}

TEST_F(TiledGridTest, SmallestGridIsOneStripOfTwoTriangles)
{
    GraphicTiledGrid grid;
    ASSERT_TRUE(grid.Setup(10.0f, 2, 0, ""));
    ASSERT_EQ(grid.GetTileCount(), 1);
    const auto* data = NiDynamicCast(NiTriStripsData, grid.GetTile(0)->GetModelData());
    ASSERT_NE(data, nullptr);
    const uint16_t* list = data->GetStripLists();
    // The strip takes the far row's vertex before the near row's, column by column. Triangle 2, 0,
    // 3 runs (0, 10), (0, 0), (10, 10), which is counter-clockwise seen from +z; swapping the rows
    // would turn the faces over.
    EXPECT_EQ(std::vector<uint16_t>(list, list + 4), (std::vector<uint16_t>{2, 0, 3, 1}));
    EXPECT_EQ(data->GetTriangleCount(), 2);
    const NiPoint3* p = data->GetVertices();
    EXPECT_EQ(p[0], NiPoint3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(p[3], NiPoint3(10.0f, 10.0f, 0.0f));
}

TEST_F(TiledGridTest, VerticesMeetOnTileEdgesAndCarryTheirWorldCells)
{
    const World& world = WORLD();
    const float size = world.GetWorldSize();
    GraphicTiledGrid grid;
    ASSERT_TRUE(grid.Setup(size, 33, 0, ""));
    ASSERT_EQ(grid.GetTilesPerSide(), 2);
    const int32_t v = grid.GetVerticesPerTileSide();
    for (int32_t k = 0; k < 4; ++k)
    {
        NiPointer<NiTriStrips> tile = grid.GetTile(k);
        const NiPoint3* p = tile->GetModelData()->GetVertices();
        const NiIntegersExtraData* cells = CellsOf(*tile);
        // Tiles are numbered along x first, then y, as are the vertices within a tile.
        const int32_t tc = k % 2, tr = k / 2;
        for (int32_t j = 0; j < v * v; ++j)
        {
            const int32_t c = j % v, r = j / v;
            EXPECT_NEAR(p[j].x, size * (tc + c / float(v - 1)) / 2.0f, 1e-3f);
            EXPECT_NEAR(p[j].y, size * (tr + r / float(v - 1)) / 2.0f, 1e-3f);
            EXPECT_EQ(p[j].z, 0.0f);
            // One tile vertex per world cell.
            const int32_t cell = (tc * (v - 1) + c) + (tr * (v - 1) + r) * 33;
            // Tiles step by v - 1, not v, because the edge line is shared. For tile 3 and j = 18,
            // column and row are both 16 + 1 = 17, so the cell is 17 + 17 * 33 = 578 and x is
            // 1700.
            EXPECT_EQ(cells->GetValue(static_cast<uint32_t>(j)), cell);
        }
    }
    // The right edge of tile 0 is the left edge of tile 1.
    const NiPoint3* left = grid.GetTile(0)->GetModelData()->GetVertices();
    const NiPoint3* right = grid.GetTile(1)->GetModelData()->GetVertices();
    // Both vertices stand at x = 1600. Each tile holds its own copy of the shared edge, so a
    // change to one must be made to the other or a gap opens.
    EXPECT_NEAR(left[v - 1].x, right[0].x, 1e-3f);
}

TEST_F(TiledGridTest, VerticesOutsideTheWorldGetNoCell)
{
    const float size = WORLD().GetWorldSize();
    GraphicTiledGrid grid;
    // Twice the world: the far half of every row lies outside.
    ASSERT_TRUE(grid.Setup(2.0f * size, 3, 0, ""));
    const NiIntegersExtraData* cells = CellsOf(*grid.GetTile(0));
    ASSERT_NE(cells, nullptr);
    // The three vertices of a row stand at 0, 3200 and 6400. The one exactly on the world's edge
    // still gets the last cell, 32; beyond it the value is -1. Vertex 8 is outside on both axes.
    EXPECT_EQ(cells->GetValue(0), 0);
    EXPECT_EQ(cells->GetValue(1), 32);
    EXPECT_EQ(cells->GetValue(2), -1);
    EXPECT_EQ(cells->GetValue(8), -1);
}

TEST_F(TiledGridTest, TooFewVerticesGiveABareRoot)
{
    for (const int32_t n : {0, 1})
    {
        GraphicTiledGrid grid;
        // Having nothing to draw counts as success, so callers cannot take a true result to mean
        // that tile 0 exists.
        EXPECT_TRUE(grid.Setup(100.0f, n, 0, ""));
        ASSERT_TRUE(grid.GetRoot());
        EXPECT_EQ(grid.GetRoot()->GetChildCount(), 0u);
        EXPECT_EQ(grid.GetTileCount(), 0);
    }
}

TEST_F(TiledGridTest, QuadtreeDepthFollowsTheTileCount)
{
    struct Case
    {
        int32_t n, depth;
    };
    // T = 1, 2, 3, 4, 8.
    for (const Case c : {Case{17, 1}, Case{33, 1}, Case{94, 2}, Case{65, 2}, Case{129, 3}})
    {
        GraphicTiledGrid grid;
        ASSERT_TRUE(grid.Setup(1600.0f, c.n, 0, ""));
        int32_t depth = 0;
        NiAVObject* node = grid.GetRoot();
        // Child centres lie a quarter of the parent's side from its centre, and the offsets are
        // relative to the parent: 400, then 200, then 100.
        float expected = 1600.0f * 0.25f;
        while (node && NiIsKindOf(NiNode, node) && static_cast<NiNode*>(node)->GetChildCount() > 0)
        {
            NiNode* child = NiDynamicCast(NiNode, static_cast<NiNode*>(node)->GetChildAt(0));
            if (!child)
                break;
            EXPECT_EQ(child->GetTranslate(), NiPoint3(-expected, -expected, 0.0f));
            EXPECT_EQ(NiDynamicCast(NiNode, static_cast<NiNode*>(node)->GetChildAt(2))
                          ->GetTranslate(),
                      NiPoint3(expected, expected, 0.0f));
            expected *= 0.5f;
            ++depth;
            node = child;
        }
        EXPECT_EQ(depth, c.depth) << c.n;
    }
}

TEST_F(TiledGridTest, SettingUpAgainReplacesAndDetachesTheRoot)
{
    GraphicTiledGrid grid;
    ASSERT_TRUE(grid.Setup(1000.0f, 33, 0, ""));
    NiPointer<NiNode> scene = new NiNode(0);
    // This reference keeps the old root alive after the grid lets go of it, so its parent can
    // still be read below.
    NiPointer<NiNode> first = grid.GetRoot();
    scene->AttachChild(first);
    ASSERT_TRUE(grid.Setup(1000.0f, 33, 0, ""));
    EXPECT_NE(grid.GetRoot(), first);
    EXPECT_EQ(first->GetParent(), nullptr);
    // The scene's slot is emptied, not filled with the new root, so whoever attached the old root
    // must attach the new one.
    EXPECT_EQ(scene->GetChildAt(0), nullptr);
    EXPECT_EQ(grid.GetRoot()->GetChildCount(), 4u + 4u);
    grid.Release();
    EXPECT_FALSE(grid.GetRoot());
    EXPECT_EQ(grid.GetTileCount(), 0);
}

TEST_F(TiledGridTest, SetupFailsWhenTilesCannotBeBuilt)
{
    // Empties the log so that the message found below can only come from this Setup.
    envtest::ClearLogs();
    GraphicTiledGrid grid;
    // No shader factory is installed: the shader cannot be bound to the first tile.
    EXPECT_FALSE(grid.Setup(1000.0f, 33, 0, "GroundTileSingleSet"));
    EXPECT_NE(envtest::LogText("error.log").find("Failed to assign shader GroundTileSingleSet to grid tile."),
              std::string::npos)
        << envtest::LogText("error.log");
    // The tile made so far stays; the rest are missing and skipped.
    EXPECT_TRUE(grid.GetTile(0));
    EXPECT_FALSE(grid.GetTile(1));
    grid.CreateTileNormals();
    EXPECT_NE(grid.GetTile(0)->GetModelData()->GetNormals(), nullptr);
}

TEST_F(TiledGridTest, PerTileArraysAndVisibility)
{
    GraphicTiledGrid grid;
    ASSERT_TRUE(grid.Setup(1000.0f, 33, 0, ""));
    grid.CreateTileNormals();
    grid.CreateTileColors();
    grid.CreateTileTextureSets(2);
    // The pointer is kept across the second CreateTileTextureSets call, which changes the count in
    // the same data object.
    const NiGeometryData* data = grid.GetTile(3)->GetModelData();
    ASSERT_NE(data->GetColors(), nullptr);
    EXPECT_EQ(data->GetColors()[5], NiColorA(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(data->GetNormals()[5], NiPoint3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(data->GetTextureSetCount(), 2);
    grid.CreateTileTextureSets(1);
    EXPECT_EQ(data->GetTextureSetCount(), 1);

    // The culler's left plane stands at x = 380 facing -x: tile 0 (x 0 to 500) reaches into
    // the view, tile 1 (500 to 1000, bound radius 354) does not.
    PlaneCamera culler;
    // A point's distance to a plane is its dot product with the normal, less the constant. Here
    // that is z + 1000000, so these planes cull nothing.
    for (uint32_t i = 0; i < NiCamera::MAX_PLANES; ++i)
        culler.SetPlane(i, Plane(NiPoint3(0.0f, 0.0f, 1.0f), -1.0e6f));
    // The distance is 380 - x. Tile 0's centre at x = 250 gives 130, inside; tile 1's at 750 gives
    // -370, further out than its radius of 354, so it is culled.
    culler.SetPlane(NiCamera::LEFT_PLANE, Plane(NiPoint3(-1.0f, 0.0f, 0.0f), -380.0f));
    EXPECT_TRUE(GraphicTiledGrid::IsTileVisible(&culler, grid.GetTile(0)));
    EXPECT_FALSE(GraphicTiledGrid::IsTileVisible(&culler, grid.GetTile(1)));
    EXPECT_TRUE(GraphicTiledGrid::IsTileVisible(nullptr, grid.GetTile(1)));
    // A missing tile also counts as visible, so a true answer does not prove that there is a tile
    // to draw.
    EXPECT_TRUE(GraphicTiledGrid::IsTileVisible(&culler, nullptr));
    // The near and far planes are not asked.
    culler.SetPlane(NiCamera::NEAR_PLANE, Plane(NiPoint3(0.0f, 0.0f, 1.0f), 1.0e6f));
    // With this near plane the distance is z - 1000000, which would cull the tile if the plane
    // were tested.
    EXPECT_TRUE(GraphicTiledGrid::IsTileVisible(&culler, grid.GetTile(0)));

    // The flag sits on the root alone, which hides the tiles below it without touching them.
    grid.ToggleVisible();
    EXPECT_TRUE(grid.GetRoot()->GetAppCulled());
    grid.ToggleVisible();
    EXPECT_FALSE(grid.GetRoot()->GetAppCulled());
}
