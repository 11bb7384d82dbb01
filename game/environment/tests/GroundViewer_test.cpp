/*
 * Checks how the ground viewer turns the ground grid into tile geometry and keeps it up to date.
 * Change notices put tile numbers into separate dirty sets for surface, geometry, highlight and
 * deep sea, and UpdateTiles later refreshes the marked tiles that its culler sees. Cells are often
 * written directly, so a test then has to send the notice or flag the tiles itself before it
 * updates. Further tests cover the settings, the global shader constants and the fog state around
 * a draw. Graphics settings, world and data store are global, so tests that change them put them
 * back.
 */
#include "game/environment/GroundViewerImpl.h"
#include "game/environment/tests/EnvironmentTestSupport.h"

#include "engine/dx9/NiD3DShaderFactory.h"
#include "engine/main/NiCamera.h"
#include "engine/main/NiGeometryData.h"
#include "engine/main/NiIntegersExtraData.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiPoint2.h"
#include "engine/main/NiTriStrips.h"
#include "game/data/ConfigObject.h"
#include "game/data/ObjectDefinitionStore.h"
#include "game/shell/ApplicationConfig.h"
#include "game/world/GroundGrid.h"
#include "game/world/WaterSimulation.h"
#include "game/world/World.h"
#include "platform/win32/MessageBox.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace
{
using TileSet = std::set<int32_t>;

// A culler whose left plane hides everything right of x (bounds reaching over it are seen).
class LeftOfCamera : public NiCamera
{
public:
    explicit LeftOfCamera(float x)
    {
        // A plane keeps what has a non-negative distance, normal times point minus constant. With
        // an upward normal and a constant of minus one million, these planes hide nothing at the
        // heights used here, which leaves the decision to the one plane set afterwards.
        for (uint32_t i = 0; i < MAX_PLANES; ++i)
            m_akWorldPlanes[i] = Plane(NiPoint3(0.0f, 0.0f, 1.0f), -1.0e6f);
        // The distance is x minus the point's x. With x = 1000, a point at 800 lies 200 inside and
        // one at 1600 lies 600 outside.
        m_akWorldPlanes[LEFT_PLANE] = Plane(NiPoint3(-1.0f, 0.0f, 0.0f), -x);
    }
};

// A culler that sees only what reaches above the height z.
class AboveCamera : public NiCamera
{
public:
    explicit AboveCamera(float z)
    {
        for (uint32_t i = 0; i < MAX_PLANES; ++i)
            m_akWorldPlanes[i] = Plane(NiPoint3(0.0f, 0.0f, 1.0f), -1.0e6f);
        // The distance is the point's height minus z, so bounds lying wholly below z are hidden.
        m_akWorldPlanes[BOTTOM_PLANE] = Plane(NiPoint3(0.0f, 0.0f, 1.0f), z);
    }
};

// The world is 33 x 33 cells of 100 units (size 3200): 2 x 2 tiles of 17 x 17 vertices.
class GroundViewerTest : public ::testing::Test
{
protected:
    static constexpr int32_t kN = 33;
    static constexpr int32_t kV = 17;

    // Shader version 1.4 lies below the 2.0 that the deep-sea effect needs, so tests start without
    // it. The slope uses different steps for columns and rows so that swapped indices show: cell
    // (1, 2) is 20 high, cell (2, 1) is 25.
    void SetUp() override
    {
        ASSERT_TRUE(envtest::MakeWorld(2, 17));
        SetShaderVersions(1.4f);
        // A slope up towards +x and +y, in world units.
        envtest::ShapeGround([](int32_t c, int32_t r) { return 10.0f * c + 5.0f * r; });
    }
    void TearDown() override { SetShaderVersions(0.0f); }

    static void SetShaderVersions(float version)
    {
        GetGraphicsSettings().vertexShaderVersion = version;
        GetGraphicsSettings().pixelShaderVersion = version;
    }
    // Cells are numbered row by row over the whole world, while vertices are numbered within their
    // tile with a stride of kV. Cell (20, 5) is 185, yet in tile 1 it is vertex 4 + 5 x 17 = 89.
    static int32_t Cell(int32_t column, int32_t row) { return column + row * kN; }

    // Vertex j of tile k's data and world cells.
    static NiGeometryData& Data(const GroundViewerImpl& viewer, int32_t k)
    {
        return *viewer.GetTile(k)->GetModelData();
    }
    // Takes the cell from the index list stored on the tile, so the tests follow the same mapping
    // as the tile itself instead of working it out again.
    static int32_t CellOf(const GroundViewerImpl& viewer, int32_t k, int32_t j)
    {
        const auto* cells =
            NiDynamicCast(NiIntegersExtraData,
                          viewer.GetTile(k)->GetExtraData(GraphicTiledGrid::kWorldCellIdxsKey));
        return cells->GetValue(static_cast<uint32_t>(j));
    }
    static float StoredHeight(int32_t cell)
    {
        // The grid keeps heights as fractions of the world size. In this world of 3200 units a
        // stored 0.05 means a height of 160.
        return WORLD().GetWorldSize() * GROUNDGRID().GetHeights()[static_cast<size_t>(cell)];
    }
};
} // namespace

TEST_F(GroundViewerTest, BuildFillsEveryTileFromTheGroundGrid)
{
    GroundViewerImpl viewer;
    ASSERT_TRUE(viewer.Build());
    EXPECT_TRUE(viewer.IsBuilt());
    EXPECT_EQ(viewer.GetPickShader(), SHADER_PICKGROUNDTILE);
    ASSERT_EQ(viewer.GetTileCount(), 4);
    EXPECT_EQ(viewer.GetBlendMapSize(), 32);
    const std::vector<NiPoint3>& normals = GROUNDGRID().GetNormals();
    // Repeats per tile: (1 / T) x (V x size / (V - 1)) x 1.
    const float repeats = 0.5f * (17.0f * 3200.0f / 16.0f);
    for (int32_t k = 0; k < 4; ++k)
    {
        NiGeometryData& data = Data(viewer, k);
        ASSERT_NE(data.GetNormals(), nullptr);
        ASSERT_NE(data.GetColors(), nullptr);
        ASSERT_EQ(data.GetTextureSetCount(), 1);
        const NiPoint2* uv = data.GetTextureSet(0);
        for (int32_t j = 0; j < kV * kV; ++j)
        {
            const int32_t cell = CellOf(viewer, k, j);
            const int32_t c = j % kV, r = j / kV;
            ASSERT_GE(cell, 0);
            EXPECT_FLOAT_EQ(data.GetVertices()[j].z, StoredHeight(cell));
            EXPECT_EQ(data.GetNormals()[j], normals[static_cast<size_t>(cell)]);
            const NiColorA& color = data.GetColors()[j];
            // Red and green hold the centre of the vertex's own blend map texel. Vertex column 16
            // gives 16.5 / 32 = 0.515625; without the half texel, the lookup would fall on the
            // edge between two texels.
            EXPECT_FLOAT_EQ(color.r, (c + 0.5f) / 32.0f);
            EXPECT_FLOAT_EQ(color.g, (r + 0.5f) / 32.0f);
            EXPECT_EQ(color.b, 1.0f); // no highlight
            EXPECT_EQ(color.a, 0.0f);
            // The first coordinate runs backwards, from 1700 at column 0 to 0 at column 16, while
            // the second grows with the row. The tolerance is wide because the values reach into
            // the thousands.
            EXPECT_NEAR(uv[j].x, (1.0f - c / 16.0f) * repeats, 1e-2f);
            EXPECT_NEAR(uv[j].y, r / 16.0f * repeats, 1e-2f);
        }
        EXPECT_GT(data.GetBound().m_fRadius, 0.0f);
        EXPECT_EQ(data.GetChangeFlags() & 0xF, 0xF);
    }
    // Build fills the tiles completely, so it must not leave work behind for the next update.
    EXPECT_TRUE(viewer.GetSurfaceDirtyTiles().empty());
    EXPECT_TRUE(viewer.GetGeometryDirtyTiles().empty());
    EXPECT_TRUE(viewer.GetHighlightDirtyTiles().empty());
    EXPECT_TRUE(viewer.GetDeepSeaDirtyTiles().empty());

    viewer.Clear();
    EXPECT_FALSE(viewer.IsBuilt());
    EXPECT_FALSE(viewer.GetRoot());
    EXPECT_EQ(viewer.GetPickShader(), SHADER_NONE);
}

TEST_F(GroundViewerTest, NoticesFlagEveryTileHoldingTheVertexInTheirOwnSet)
{
    GroundViewerImpl viewer;
    ASSERT_TRUE(viewer.Build());
    struct Case
    {
        int32_t cell;
        TileSet tiles;
    };
    // Column 16 and row 16 are shared borders, so a cell there belongs to two tiles, and cell (16,
    // 16) to all four. The last two entries lie just outside the 0 to 1088 range or below it and
    // must be ignored.
    const Case cases[] = {{Cell(5, 5), {0}},
                          {Cell(20, 5), {1}},
                          {Cell(5, 20), {2}},
                          {Cell(32, 32), {3}},
                          {Cell(16, 5), {0, 1}},
                          {Cell(5, 16), {0, 2}},
                          {Cell(16, 16), {0, 1, 2, 3}},
                          {Cell(0, 0), {0}},
                          {-5, {}},
                          {kN * kN, {}}};
    for (const Case& c : cases)
    {
        GroundViewerImpl& v = viewer;
        // A height notice goes to the geometry set alone. The other sets are checked before their
        // own notices are sent, while they still have to be empty.
        v.OnHeightCellsChanged({c.cell});
        EXPECT_EQ(v.GetGeometryDirtyTiles(), c.tiles) << c.cell;
        EXPECT_TRUE(v.GetSurfaceDirtyTiles().empty());
        EXPECT_TRUE(v.GetHighlightDirtyTiles().empty());
        v.OnSurfaceCellsChanged({c.cell});
        EXPECT_EQ(v.GetSurfaceDirtyTiles(), c.tiles) << c.cell;
        v.OnCellValuesChanged({c.cell});
        EXPECT_EQ(v.GetHighlightDirtyTiles(), c.tiles) << c.cell;
        EXPECT_TRUE(v.GetDeepSeaDirtyTiles().empty());
        TileSet collected;
        // The return value tells whether at least one tile was found, so cells outside the grid
        // give false and an empty set.
        EXPECT_EQ(v.CollectTilesOfCells({c.cell}, collected), !c.tiles.empty());
        // Empties the dirty sets. Otherwise the tiles of this case would still be there when the
        // next one compares whole sets.
        v.RefreshAllTiles();
    }
}

TEST_F(GroundViewerTest, TheGroundGridsNoticesReachTheViewersSets)
{
    // This test uses the global viewer, because the world's notices go to that one and not to a
    // viewer local to the test.
    GroundViewerImpl& viewer = GROUNDVIEWER();
    ASSERT_TRUE(viewer.Build());
    // The first argument picks the kind of notice: 4 arrives in the highlight set and 0 in the
    // surface set, while 2 leaves the geometry set empty.
    WORLD().NotifyCellsChanged(4, CellSet{Cell(20, 20)});
    EXPECT_EQ(viewer.GetHighlightDirtyTiles(), (TileSet{3}));
    WORLD().NotifyCellsChanged(0, CellSet{Cell(3, 20)});
    EXPECT_EQ(viewer.GetSurfaceDirtyTiles(), (TileSet{2}));
    WORLD().NotifyCellsChanged(2, CellSet{Cell(3, 3)});
    EXPECT_TRUE(viewer.GetGeometryDirtyTiles().empty());
    viewer.RefreshAllTiles();
    // The global viewer outlives the test, so its tiles are released here.
    viewer.Clear();
}

TEST_F(GroundViewerTest, DirtyTilesAreRefreshedOnlyWhenSeen)
{
    GroundViewerImpl viewer;
    ASSERT_TRUE(viewer.Build());
    // Raise the column of vertices on the border between tiles 0 and 1 (rows 0 to 15).
    std::vector<float>& heights = GROUNDGRID().GetHeights();
    CellSet changed;
    // Row 16 is left out because its vertex at column 16 also belongs to tiles 2 and 3, which
    // would then be marked as well.
    for (int32_t r = 0; r < 16; ++r)
    {
        // The 300 units have to be converted into the grid's fractions: 300 / 3200 = 0.09375.
        heights[static_cast<size_t>(Cell(16, r))] += 300.0f / WORLD().GetWorldSize();
        changed.insert(Cell(16, r));
    }
    viewer.OnHeightCellsChanged(changed);
    ASSERT_EQ(viewer.GetGeometryDirtyTiles(), (TileSet{0, 1}));

    // Only tile 0 is in view: tile 1 keeps its old heights and stays dirty.
    const float before = Data(viewer, 1).GetVertices()[0].z;
    // The plane stands well short of the border at column 16, because whole bounds are tested and
    // a bounding sphere reaches beyond the edge of its tile.
    LeftOfCamera culler(1000.0f);
    viewer.UpdateTiles(&culler);
    EXPECT_EQ(viewer.GetGeometryDirtyTiles(), (TileSet{1}));
    // Vertex 16 of tile 0 and vertex 0 of tile 1 are the same cell (16, 0). For now they differ,
    // since only one of the tiles has been refreshed.
    EXPECT_FLOAT_EQ(Data(viewer, 0).GetVertices()[16].z, StoredHeight(Cell(16, 0)));
    EXPECT_FLOAT_EQ(Data(viewer, 1).GetVertices()[0].z, before);

    // A null culler sees every tile: both sides of the border now agree (no crack).
    viewer.UpdateTiles(nullptr);
    EXPECT_TRUE(viewer.GetGeometryDirtyTiles().empty());
    // The comparison is exact on purpose: both sides are computed from the same stored height, and
    // even a tiny difference would open a gap.
    for (int32_t r = 0; r < 16; ++r)
        EXPECT_EQ(Data(viewer, 0).GetVertices()[16 + r * kV].z,
                  Data(viewer, 1).GetVertices()[r * kV].z);
}

// Which tiles an update sees follows the tiles' new shape at once, whether the ground was
// drawn in between or not.
TEST_F(GroundViewerTest, AnUpdateSeesTheTilesAsTheLastUpdateLeftThem)
{
    GroundViewerImpl viewer;
    ASSERT_TRUE(viewer.Build());
    // Tile 1 (columns 16 to 32, rows 0 to 16) lifted far above the rest, but for the vertices
    // it shares with tiles 0 and 3.
    std::vector<float>& heights = GROUNDGRID().GetHeights();
    CellSet changed;
    for (int32_t r = 0; r < 16; ++r)
        for (int32_t c = 17; c < kN; ++c)
        {
            // 20000 / 3200 adds 6.25 to the stored fraction. The unlifted ground ends at 10 x 32 +
            // 5 x 32 = 480 units, far below the camera limit of 10000 used later.
            heights[static_cast<size_t>(Cell(c, r))] += 20000.0f / WORLD().GetWorldSize();
            changed.insert(Cell(c, r));
        }
    viewer.OnHeightCellsChanged(changed);
    // This update has to renew the bounds along with the vertices. Nothing is rendered before the
    // next update, so a bound left for the draw to renew would still be the old, low one.
    viewer.UpdateTiles(nullptr);
    ASSERT_TRUE(viewer.GetGeometryDirtyTiles().empty());

    // A camera that sees only the lifted ground: tile 1 is seen and refreshed, tile 2 is not.
    viewer.FlagTileSurfaceDirty(1);
    viewer.FlagTileSurfaceDirty(2);
    AboveCamera culler(10000.0f);
    viewer.UpdateTiles(&culler);
    // With an outdated bound tile 1 would be hidden too, and both numbers would remain in the set.
    EXPECT_EQ(viewer.GetSurfaceDirtyTiles(), (TileSet{2}));
}

TEST_F(GroundViewerTest, HighlightShowsTheLayerOfTheMode)
{
    GroundViewerImpl viewer;
    ASSERT_TRUE(viewer.Build());
    // The two layers of the same cell get different values, so reading the wrong layer shows up in
    // the blue channel.
    GROUNDGRID().GetCells()[static_cast<size_t>(Cell(3, 2))].layer[3] = 0.25f;
    GROUNDGRID().GetCells()[static_cast<size_t>(Cell(3, 2))].layer[2] = 0.75f;
    viewer.SetHighlightMode(3);
    // A new mode marks all tiles in all four sets, not just in the highlight set.
    EXPECT_EQ(viewer.GetHighlightDirtyTiles(), (TileSet{0, 1, 2, 3}));
    EXPECT_EQ(viewer.GetGeometryDirtyTiles(), (TileSet{0, 1, 2, 3}));
    EXPECT_EQ(viewer.GetSurfaceDirtyTiles(), (TileSet{0, 1, 2, 3}));
    EXPECT_EQ(viewer.GetDeepSeaDirtyTiles(), (TileSet{0, 1, 2, 3}));
    viewer.UpdateTiles(nullptr);
    EXPECT_TRUE(viewer.GetHighlightDirtyTiles().empty());
    // The deep-sea set is emptied as well, although the effect is off in this test; tiles would
    // otherwise stay marked for good.
    EXPECT_TRUE(viewer.GetDeepSeaDirtyTiles().empty());
    // Cell (3, 2) lies in tile 0, where its vertex number is 3 + 2 x 17 = 37. Its neighbour has no
    // layer value and shows 0.
    EXPECT_FLOAT_EQ(Data(viewer, 0).GetColors()[3 + 2 * kV].b, 0.25f);
    EXPECT_FLOAT_EQ(Data(viewer, 0).GetColors()[4 + 2 * kV].b, 0.0f);
    viewer.SetHighlightMode(2);
    viewer.UpdateTiles(nullptr);
    EXPECT_FLOAT_EQ(Data(viewer, 0).GetColors()[3 + 2 * kV].b, 0.75f);
    viewer.SetHighlightMode(GroundViewerImpl::kNoHighlight);
    viewer.UpdateTiles(nullptr);
    // Without a highlight blue goes back to 1, the value Build writes, and not to 0.
    EXPECT_FLOAT_EQ(Data(viewer, 0).GetColors()[3 + 2 * kV].b, 1.0f);
}

TEST_F(GroundViewerTest, DeepSeaNeedsShaderVersionTwo)
{
    GroundViewerImpl viewer;
    ASSERT_TRUE(viewer.Build());
    // Holding a reference keeps the old root alive. A new root therefore cannot be given the same
    // address, which makes the later pointer comparisons meaningful.
    const NiPointer<NiNode> root = viewer.GetRoot();
    viewer.SetDeepSeaEffectEnabled(true);
    EXPECT_FALSE(viewer.m_DeepSeaEffectEnabled);
    EXPECT_EQ(viewer.GetRoot(), root); // not rebuilt
    EXPECT_EQ(Data(viewer, 0).GetTextureSetCount(), 1);

    SetShaderVersions(2.0f);
    // Turning the effect on rebuilds the ground, because the tiles need a second texture set and
    // the pick shader changes too.
    viewer.SetDeepSeaEffectEnabled(true);
    EXPECT_TRUE(viewer.m_DeepSeaEffectEnabled);
    EXPECT_NE(viewer.GetRoot(), root); // rebuilt
    EXPECT_EQ(viewer.GetPickShader(), SHADER_PICKGROUNDTILEDEEPSEA);
    ASSERT_EQ(Data(viewer, 0).GetTextureSetCount(), 2);
    // The new set starts out as zeros; depth values are written by a later deep-sea refresh.
    EXPECT_EQ(Data(viewer, 0).GetTextureSet(1)[5], NiPoint2(0.0f, 0.0f));
    const NiPointer<NiNode> second = viewer.GetRoot();
    viewer.SetDeepSeaEffectEnabled(true);
    EXPECT_EQ(viewer.GetRoot(), second); // the same value does nothing
}

TEST_F(GroundViewerTest, DeepSeaValuesFollowTheWaterDepth)
{
    SetShaderVersions(2.0f);
    GroundViewerImpl viewer;
    viewer.SetDeepSeaEffectEnabled(true);
    ASSERT_TRUE(viewer.Build());
    ASSERT_TRUE(viewer.m_DeepSeaEffectEnabled);
    std::vector<WaterCell>& water = WORLD().GetWaterSimulation()->GetCells();
    struct Case
    {
        int32_t column;
        float above; // water surface above the ground (column 4 holds no water)
        float value;
    };
    // Depth is scaled and held between 0 and 1: 500 units give 0.5, so 2000 would give 2 and is
    // cut to 1. Water below the ground gives 0, and a cell without water gets -1 to set it apart
    // from shallow water.
    const Case cases[] = {
        {1, 500.0f, 0.5f}, {2, 2000.0f, 1.0f}, {3, -50.0f, 0.0f}, {4, 0.0f, -1.0f}};
    for (const Case& c : cases)
    {
        WaterCell& cell = water[static_cast<size_t>(Cell(c.column, 0))];
        // Column 4 is dry because its volume is 0. Its surface height equals the ground and would
        // otherwise count as depth 0.
        cell.volume = c.column == 4 ? 0.0f : 10.0f;
        cell.surface = StoredHeight(Cell(c.column, 0)) + c.above;
    }
    // Writing to the water cells marks no tile, so the flags have to be set by hand before the
    // update.
    viewer.FlagAllTilesDeepSeaDirty();
    EXPECT_EQ(viewer.GetDeepSeaDirtyTiles(), (TileSet{0, 1, 2, 3}));
    viewer.UpdateTiles(nullptr);
    EXPECT_TRUE(viewer.GetDeepSeaDirtyTiles().empty());
    const NiPoint2* set1 = Data(viewer, 0).GetTextureSet(1);
    for (const Case& c : cases)
        EXPECT_NEAR(set1[c.column].x, c.value, 1e-4f) << c.column;
    // The water cells belong to the world's simulation rather than to the viewer, so they are made
    // dry again.
    for (WaterCell& cell : water)
        cell.volume = cell.surface = 0.0f;
}

TEST_F(GroundViewerTest, SettingsAreReadAndMissingKeysWrittenBack)
{
    envtest::WriteFile("viewerstore/init/datatypes.ini",
                       "surfaceiterationsperunit=float\r\ncaustiterationfactor=float\r\n"
                       "deepseaeffectenabled=bool\r\ndeepseafactor=float\r\n"
                       "numcaustmaps=long\r\nnumcaustloopspersec=float\r\n");
    // Three of the six typed keys are left out, so that the viewer has to fall back on its own
    // values for them.
    envtest::WriteFile("viewerstore/init/groundviewer.ini",
                       "deepseafactor = 0.002\nnumcaustmaps = 8\ndeepseaeffectenabled = 1\n");
    DATA() = ObjectDefinitionStore(envtest::WorkFolder() + "/viewerstore");
    DATA().AddObjectDirectory("init");
    DATA().AddDataTypeDirectory("init");
    ASSERT_TRUE(DATA().Init());

    GroundViewerImpl viewer;
    EXPECT_TRUE(viewer.LoadSettings());
    EXPECT_FLOAT_EQ(viewer.m_DeepSeaFactor, 0.002f);
    EXPECT_EQ(viewer.GetNumCaustMaps(), 8);
    // The file asks for the effect, but shader version 1.4 does not allow it, so the member stays
    // false after loading.
    EXPECT_FALSE(viewer.m_DeepSeaEffectEnabled); // shader version 1.4
    EXPECT_FLOAT_EQ(viewer.GetCaustIterationFactor(), 4.0f);
    EXPECT_FLOAT_EQ(viewer.GetSurfaceIterationsPerUnit(), 1.0f);

    // The missing keys now hold the values the viewer used.
    ConfigObject config("groundviewer", ".");
    bool ok = false;
    // The fallback of -1 cannot be mistaken for the expected 4, so this reads a value that is
    // really stored.
    EXPECT_FLOAT_EQ(config.GetValue<float>("caustiterationfactor", ok, -1.0f), 4.0f);
    EXPECT_TRUE(ok);
    EXPECT_FLOAT_EQ(config.GetValue<float>("numcaustloopspersec", ok, -1.0f), 1.0f);
    EXPECT_TRUE(ok);
    EXPECT_FLOAT_EQ(config.GetValue<float>("surfaceiterationsperunit", ok, -1.0f), 1.0f);
    EXPECT_TRUE(ok);

    SetShaderVersions(2.0f);
    EXPECT_TRUE(viewer.LoadSettings());
    // The stored wish survived the first load: once the shader version suffices, the same file
    // turns the effect on.
    EXPECT_TRUE(viewer.m_DeepSeaEffectEnabled);
    // The data store is global, so the one the other tests use is put back.
    envtest::UseWorldStore();
}

TEST_F(GroundViewerTest, WaterGroundColourKeepsAlphaOneAndBuildRestoresIt)
{
    GroundViewerImpl viewer;
    // The alpha of 0.3 is dropped and replaced by 1. Build then sets its own colour, so a custom
    // one has to be set after building.
    viewer.SetWaterGroundColor(NiColorA(0.2f, 0.4f, 0.6f, 0.3f));
    EXPECT_EQ(viewer.GetWaterGroundColor(), NiColorA(0.2f, 0.4f, 0.6f, 1.0f));
    ASSERT_TRUE(viewer.Build());
    EXPECT_EQ(viewer.GetWaterGroundColor(), NiColorA(0.0f, 0.5f, 0.75f, 1.0f));
}

namespace
{
// Each constant that the render tests read has to be listed here, since SetUp registers these
// names and TearDown releases them.
const char* const kGroundConstants[] = {
    "GroundFillMode",        "WATERGROUND_COLOR",   "SunLightDirectionWS",
    "SunLightAmbient",       "SunLightDiffuse",     "SunLightSpecular",
    "GroundBlendColorMin",   "GroundBlendColorMax", "FogColor",
    "FogNearDist",           "FogFarDist",          "FogDensity",
    "CAUST_ITERATION_FACTOR"};

// Adds registered global shader constants to the viewer fixture, so the tests can read back what
// the viewer writes to them.
class GroundRenderTest : public GroundViewerTest
{
protected:
    void SetUp() override
    {
        GroundViewerTest::SetUp();
        // Each constant starts as a single byte. One that the viewer never sets keeps that size
        // and fails the checks for 4, 12 or 16 bytes.
        const uint8_t unset = 0xEE;
        for (const char* name : kGroundConstants)
            ASSERT_TRUE(NiD3DShaderFactory::RegisterGlobalShaderConstant(name, 1, 1, &unset));
    }
    void TearDown() override
    {
        for (const char* name : kGroundConstants)
            NiD3DShaderFactory::ReleaseGlobalShaderConstant(name);
        GroundViewerTest::TearDown();
    }

    // The constant's bytes read as floats (or one int).
    static std::vector<float> Floats(const char* name, uint32_t expectedSize)
    {
        uint32_t size = 0;
        const void* data = nullptr;
        if (!NiD3DShaderFactory::GetGlobalShaderConstant(name, size, data))
            return {};
        EXPECT_EQ(size, expectedSize) << name;
        std::vector<float> values(size / sizeof(float));
        std::memcpy(values.data(), data, values.size() * sizeof(float));
        return values;
    }
    // Returns -1 when the name is unknown or the constant is not exactly four bytes long.
    static int32_t Int(const char* name)
    {
        uint32_t size = 0;
        const void* data = nullptr;
        int32_t value = -1;
        if (NiD3DShaderFactory::GetGlobalShaderConstant(name, size, data) && size == 4)
            std::memcpy(&value, data, 4);
        return value;
    }
};
} // namespace

TEST_F(GroundRenderTest, EachFrameSetsTheGroundConstants)
{
    GroundViewerImpl viewer;
    ASSERT_TRUE(viewer.Build());
    // Set after Build, which would otherwise put its own water colour back.
    viewer.SetWaterGroundColor(0.1f, 0.2f, 0.3f);
    viewer.SetFogColor(NiColorA(0.5f, 0.6f, 0.7f, 0.8f));
    viewer.m_FogNearDist = 100.0f;
    viewer.m_FogFarDist = 900.0f;
    viewer.m_FogDensity = 0.25f;
    viewer.Render(nullptr);

    // The fill mode follows Direct3D's numbering, 3 for solid and 2 for wireframe.
    EXPECT_EQ(Int("GroundFillMode"), 3);
    EXPECT_EQ(Floats("WATERGROUND_COLOR", 16), (std::vector<float>{0.1f, 0.2f, 0.3f, 1.0f}));
    // The direction is three floats without a fourth component, unlike the light colours below,
    // which take 16 bytes and carry an alpha of 1.
    EXPECT_EQ(Floats("SunLightDirectionWS", 12).size(), 3u);
    for (const char* light : {"SunLightAmbient", "SunLightDiffuse", "SunLightSpecular"})
    {
        const std::vector<float> value = Floats(light, 16);
        ASSERT_EQ(value.size(), 4u);
        EXPECT_EQ(value[3], 1.0f) << light;
    }
    // No highlight: black to white.
    EXPECT_EQ(Floats("GroundBlendColorMin", 16), (std::vector<float>{0.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(Floats("GroundBlendColorMax", 16), (std::vector<float>{1.0f, 1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(Floats("FogColor", 16), (std::vector<float>{0.5f, 0.6f, 0.7f, 0.8f}));
    EXPECT_EQ(Floats("FogNearDist", 4), (std::vector<float>{100.0f}));
    EXPECT_EQ(Floats("FogFarDist", 4), (std::vector<float>{900.0f}));
    EXPECT_EQ(Floats("FogDensity", 4), (std::vector<float>{0.25f}));
    EXPECT_EQ(Floats("CAUST_ITERATION_FACTOR", 4), (std::vector<float>{4.0f}));

    // Obstacles: white to the obstacle colour; wireframe.
    viewer.SetHighlightMode(1);
    viewer.m_Wireframe = true;
    // Calling this directly renews the constants without drawing a frame.
    viewer.UpdateShaderConstants();
    EXPECT_EQ(Int("GroundFillMode"), 2);
    EXPECT_EQ(Floats("GroundBlendColorMin", 16), (std::vector<float>{1.0f, 1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(Floats("GroundBlendColorMax", 16), (std::vector<float>{1.0f, 0.0f, 0.0f, 0.5f}));
}

TEST_F(GroundRenderTest, FogIsOffForTheGroundDrawAndRestoredAfterIt)
{
    envtest::RecordingRenderer device;
    ASSERT_TRUE(device.renderer);
    GroundViewerImpl viewer;
    ASSERT_TRUE(viewer.Build());
    for (const bool fog : {true, false})
    {
        viewer.m_FogEnabled = fog;
        // Clearing the log on each pass limits the lines found to this one draw.
        device.driver.ClearLog();
        viewer.Render(nullptr);
        // Fog is switched off first, and the second line restores whatever m_FogEnabled says. That
        // line is expected even with fog disabled, where both write 0.
        EXPECT_EQ(device.driver.LogLines("SetRenderState(D3DRS_FOGENABLE"),
                  (std::vector<std::string>{"SetRenderState(D3DRS_FOGENABLE, 0)",
                                            fog ? "SetRenderState(D3DRS_FOGENABLE, 1)"
                                                : "SetRenderState(D3DRS_FOGENABLE, 0)"}));
    }
    // Lets go of the tiles while the recording renderer still exists.
    viewer.Clear();
}

TEST(GroundViewerData, TheShippedItemHoldsEveryTypedKey)
{
    // Messages left by earlier tests would otherwise be counted against the shipped data.
    platform::ClearShownMessageBoxes();
    DATA() = ObjectDefinitionStore(std::string(TAMBER_SOURCE_DIR) + "/data");
    DATA().AddObjectDirectory("init");
    DATA().AddDataTypeDirectory("init");
    ASSERT_TRUE(DATA().Init());
    // Loading reports problems through message boxes, so a box naming this item fails the test,
    // while boxes about other items are ignored.
    for (const std::string& box : platform::ShownMessageBoxes())
        EXPECT_EQ(box.find("groundviewer"), std::string::npos) << box;

    ConfigObject config("groundviewer", ".");
    ASSERT_NE(config.GetObject(), nullptr);
    for (const char* key : {"surfaceiterationsperunit", "caustiterationfactor", "deepseafactor",
                            "numcaustloopspersec"})
    {
        bool ok = false;
        // The fallback of -1 is not above 0, so a missing key fails here as well as on the flag
        // below.
        EXPECT_GT(config.GetValue<float>(key, ok, -1.0f), 0.0f) << key;
        EXPECT_TRUE(ok) << key;
    }
    bool ok = false;
    EXPECT_GT(config.GetValue<int32_t>("numcaustmaps", ok, -1), 0);
    EXPECT_TRUE(ok);
    // The value is ignored, since either setting is valid; what counts is that the key can be read
    // as a bool.
    config.GetValue<bool>("deepseaeffectenabled", ok, true);
    EXPECT_TRUE(ok);
    envtest::UseWorldStore();
}
