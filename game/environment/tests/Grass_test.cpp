// Grass: settings and their limits, decal indices from the ground items, the atlas and the
// variant tables, blades from the random draws in order; alpha-tested nodes refilled only when
// needed; alpha-blended capacity, fade bands and far-to-near order.
#include "game/environment/CGrass.h"

#include "game/environment/PlantSystemImpl.h"
#include "game/environment/tests/EnvironmentTestSupport.h"

#include "engine/main/NiCamera.h"
#include "engine/main/NiPoint2.h"
#include "engine/main/NiTriShape.h"
#include "engine/main/NiTriShapeDynamicData.h"
#include "game/data/ObjectDefinitionStore.h"
#include "game/graphics/GraphicDataImpl.h"
#include "game/graphics/tests/GroundCastFolder.h"
#include "game/world/GroundGrid.h"
#include "game/world/WaterSimulation.h"
#include "game/world/World.h"
#include "platform/win32/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// A 24-bit bitmap of the given size.
std::string Bitmap(uint32_t width, uint32_t height)
{
    const uint32_t row = (width * 3 + 3) & ~3u;
    const uint32_t size = 54 + row * height;
    std::string bytes(size, '\0');
    auto put = [&bytes](size_t at, uint32_t value, int count)
    {
        for (int k = 0; k < count; ++k)
            bytes[at + size_t(k)] = static_cast<char>((value >> (8 * k)) & 0xFF);
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put(2, size, 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, width, 4);
    put(22, height, 4);
    put(26, 1, 2);
    put(28, 24, 2);
    put(34, row * height, 4);
    return bytes;
}

// A predictable random source: r_i = (i * 1237 + 11) mod 32768, i counted from 0.
int32_t g_next = 0;
int32_t Draw(int32_t i)
{
    return (i * 1237 + 11) % 32768;
}

const char* const kDecals = "density=2\nrepeats=2\nheight=80\nvariation=30\nfardistance=2000\n"
                            "hidedistance=3000\ntexturesize=128\nnumcellspergrassnodeside=4\n";

class GrassTest : public ::testing::Test
{
protected:
    // The atlas's size is known once a renderer has taken the texture.
    envtest::RecordingRenderer m_Renderer;

    void SetUp() override
    {
        UseStore(kDecals);
        envtest::WriteFile("cast/environment/decals.bmp", Bitmap(512, 256));
        GRAPHICDATA().Initialize();
        ASSERT_TRUE(WORLD().Initialize(2, 17, 100.0f));
        ASSERT_EQ(WORLD().GetGrid().width, 33);
        Surfaces([](int32_t, int32_t) { return 0; });
        g_next = 0;
        CGrass::SetRandomSource([] { return Draw(g_next++); });
        envtest::ClearLogs();
    }
    void TearDown() override
    {
        CGrass::SetRandomSource(nullptr);
        fs::remove_all(envtest::WorkFolder() + "/cast/environment");
        GRAPHICDATA().Initialize();
        envtest::UseWorldStore();
    }
    // The world fixture's items with the grass settings, "decalindex" on grass (row 1) and snow
    // (row 0), none on the rocks.
    static void UseStore(const std::string& decals, bool withDecals = true)
    {
        const fs::path base = fs::path(envtest::WorkFolder()) / "grassdata";
        fs::remove_all(base);
        fs::create_directories(base / "init");
        fs::copy(fs::path(TAMBER_SOURCE_DIR) / "game/world/tests/fixtures/init", base / "init",
                 fs::copy_options::recursive);
        const std::string root = "grassdata/init/";
        std::ofstream(base / "init" / "datatypes.ini", std::ios::app)
            << "\ndensity = uchar\nrepeats = long\nheight = long\nvariation = float\n"
               "fardistance = float\nhidedistance = float\ntexturesize = long\n"
               "numcellspergrassnodeside = long\ndecalindex = uchar\nhardness = long\n";
        if (withDecals)
            envtest::WriteFile(root + "environment/decals.ini", decals);
        envtest::WriteFile(root + "ground/grass.ini", "decalindex=1\n");
        envtest::WriteFile(root + "ground/snow.ini", "decalindex=0\n");
        envtest::WriteFile(root + "ground/rockeast.ini", "hardness=1\n");
        DATA() = ObjectDefinitionStore(base.string());
        DATA().AddObjectDirectory("init");
        DATA().AddDataTypeDirectory("init");
        DATA().Init();
        gametest::UseGroundCastFolder(envtest::WorkFolder());
    }
    static void Surfaces(const std::function<int32_t(int32_t, int32_t)>& surface)
    {
        std::vector<GroundCell>& cells = WORLD().m_GroundGrid.GetCells();
        const int32_t n = WORLD().GetGrid().width;
        for (int32_t r = 0; r < n; ++r)
            for (int32_t c = 0; c < n; ++c)
                cells[size_t(c + r * n)].shownSurface = surface(c, r);
    }
    static GroundCell& Cell(int32_t column, int32_t row)
    {
        return WORLD().m_GroundGrid.GetCells()[size_t(column + row * WORLD().GetGrid().width)];
    }
    // A camera at (x, y, z) looking along (dx, dy, dz).
    static NiPointer<NiCamera> Camera(float x, float y, float z, float dx, float dy, float dz)
    {
        NiPointer<NiCamera> camera = new NiCamera;
        auto unit = [](NiPoint3 v) { return v * (1.0f / v.Length()); };
        const NiPoint3 look = unit(NiPoint3(dx, dy, dz));
        NiPoint3 right = look.Cross(NiPoint3(0.0f, 0.0f, 1.0f));
        right = right.SquaredLength() < 1e-6f ? NiPoint3(1.0f, 0.0f, 0.0f) : unit(right);
        const NiPoint3 up = right.Cross(look);
        Matrix33 rotation;
        rotation.SetCol(0, look);
        rotation.SetCol(1, up);
        rotation.SetCol(2, right);
        camera->SetRotate(rotation);
        camera->SetTranslate(NiPoint3(x, y, z));
        camera->AssignFrustum(ViewFrustum(-0.5f, 0.5f, 0.5f, -0.5f, 1.0f, 10000.0f, false));
        camera->Update(0.0f);
        return camera;
    }
};

TEST_F(GrassTest, SettingsAreClampedAndDecalIndicesComeFromTheGroundItems)
{
    struct Case
    {
        const char* text;
        uint8_t density;
        float hide, far, variation;
        uint32_t repeats, height, side;
    };
    const Case cases[] = {
        {"density=25\nrepeats=0\nheight=0\nvariation=-80\nfardistance=3000\nhidedistance=-5000\n"
         "texturesize=0\nnumcellspergrassnodeside=0\n",
         20, 3200.0f, 2880.0f, 50.0f, 1, 1, 1},
        {kDecals, 2, 3000.0f, 2000.0f, 30.0f, 2, 80, 4},
        {"density=3\nrepeats=4\nheight=70\nvariation=10\nfardistance=-100\nhidedistance=200\n"
         "texturesize=64\nnumcellspergrassnodeside=8\n",
         3, 200.0f, 100.0f, 10.0f, 4, 70, 8},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        UseStore(c.text);
        CAlphaTestGrass grass;
        ASSERT_TRUE(grass.LoadSettings());
        EXPECT_EQ(grass.GetDensity(), c.density);
        EXPECT_FLOAT_EQ(grass.GetHideDistance(), c.hide);
        EXPECT_FLOAT_EQ(grass.GetFarDistance(), c.far);
        EXPECT_FLOAT_EQ(grass.GetVariation(), c.variation);
        EXPECT_EQ(grass.GetRepeats(), c.repeats);
        EXPECT_EQ(grass.GetHeight(), c.height);
        EXPECT_EQ(grass.GetCellsPerNodeSide(), c.side);
    }
    CAlphaTestGrass grass;
    ASSERT_TRUE(grass.LoadDecalIndices());
    // Surfaces in the manager's order: grass, rocksoutheast, rockeast, rocknortheast,
    // rocknorth, snow.
    EXPECT_EQ(grass.GetDecalIndices(), (std::vector<int32_t>{1, -1, -1, -1, -1, 0}));

    UseStore(kDecals, false);
    EXPECT_FALSE(grass.LoadSettings());
    EXPECT_FALSE(grass.Build());
}

TEST_F(GrassTest, TheAtlasGivesRowsColumnsAndTheVariantTables)
{
    CAlphaTestGrass grass;
    ASSERT_TRUE(grass.LoadSettings());
    ASSERT_TRUE(grass.LoadDecalIndices());
    ASSERT_TRUE(GRAPHICDATA().Exists("decals", "environment"));
    g_next = 0;
    NiPointer<NiTexture> atlas = grass.LoadTexture();
    ASSERT_NE(atlas, nullptr);
    EXPECT_FLOAT_EQ(grass.GetRowHeight(), 128.0f / 256.0f);
    EXPECT_EQ(grass.GetColumns(), 4u);
    for (int i = 0; i < 8; ++i)
    {
        const int32_t h = Draw(3 * i), w = Draw(3 * i + 1), c = Draw(3 * i + 2);
        EXPECT_FLOAT_EQ(grass.GetBladeHeightTable()[i],
                        44.0f + float(h) * (80.0f - 44.0f) / 32767.0f);
        EXPECT_EQ(grass.GetWidthTable()[i], float(w % 2 + 1));
        EXPECT_EQ(grass.GetColumnTable()[i], float(c % 4));
    }
    GRAPHICDATA().ReleaseResource("decals", "environment");

    // Without the atlas: a debug entry names group and name.
    fs::remove_all(envtest::WorkFolder() + "/cast/environment");
    GRAPHICDATA().Initialize();
    CAlphaTestGrass missing;
    EXPECT_FALSE(missing.Build());
    EXPECT_NE(envtest::LogText("debug.log").find("load graphic data (environment/decals) failed"),
              std::string::npos)
        << envtest::LogText("debug.log");
}

TEST_F(GrassTest, AlphaTestedBladesFollowTheRandomDrawsInOrder)
{
    envtest::ShapeGround([](int32_t column, int32_t) { return 10.0f * float(column); });
    CAlphaTestGrass grass;
    ASSERT_TRUE(grass.Build());
    // 33 cells per side in nodes of 4: 9 x 9 nodes, the last row and column half outside.
    ASSERT_EQ(grass.GetNodes().size(), 81u);
    const auto& first = *grass.GetNodes()[0];
    EXPECT_FLOAT_EQ(first.centre[0], 200.0f);
    EXPECT_FLOAT_EQ(first.radius, std::sqrt(2.0f * 200.0f * 200.0f));
    EXPECT_EQ(first.quads.size(), 2u * 16u);
    EXPECT_EQ(grass.GetNodes()[8]->quads.size(), 2u * 4u); // one column of cells inside
    EXPECT_EQ(grass.GetNodes()[80]->quads.size(), 2u * 1u);

    const auto& blade = first.quads[0];
    int32_t i = 24; // after the variant tables
    EXPECT_EQ(blade.columnVariant, Draw(i++) % 8);
    EXPECT_EQ(blade.heightVariant, Draw(i++) % 8);
    EXPECT_EQ(blade.widthVariant, Draw(i++) % 8);
    EXPECT_EQ(blade.swayVariant, Draw(i++) % 8);
    ++i; // one draw is discarded
    const float offsetX = -30.0f + float(Draw(i++)) * 60.0f / 32767.0f;
    const float offsetY = -30.0f + float(Draw(i++)) * 60.0f / 32767.0f;
    float half = grass.GetWidthTable()[blade.widthVariant] *
                 grass.GetBladeHeightTable()[blade.heightVariant] * 0.5f;
    if (half > -25.0f && half < 25.0f)
        half = -25.0f;
    const double angle = double(Draw(i++)) * (360.0 / 32767.0) * std::numbers::pi / 180.0;
    EXPECT_NEAR(blade.base1[0], half * std::cos(angle) + offsetX, 1e-3);
    EXPECT_NEAR(blade.base2[1], -half * std::sin(angle) + offsetY, 1e-3);
    // On the ground where it stands (the slope rises 10 per cell).
    float ground = 0.0f;
    WORLD().GetHeightAt(blade.base2[0], blade.base2[1], ground);
    EXPECT_FLOAT_EQ(blade.base2[2], ground);
    const auto& inner = grass.GetNodes()[40]->quads[0];
    EXPECT_NEAR(inner.base1[2], inner.base1[0] / 10.0f, 1.0f);
    const float lean = std::hypot(blade.lean[0], blade.lean[1]);
    EXPECT_NEAR(lean, grass.GetBladeHeightTable()[blade.heightVariant] * 0.1f, 1e-3);
    EXPECT_EQ(first.quads[1].columnVariant, Draw(i) % 8);

    // A node size whose blades leave 16-bit indices fails the build.
    UseStore("density=20\nrepeats=1\nheight=80\nvariation=30\nfardistance=2000\n"
             "hidedistance=3000\ntexturesize=128\nnumcellspergrassnodeside=29\n");
    CAlphaTestGrass tooLarge;
    EXPECT_FALSE(tooLarge.Build());
    UseStore("density=20\nrepeats=1\nheight=80\nvariation=30\nfardistance=2000\n"
             "hidedistance=3000\ntexturesize=128\nnumcellspergrassnodeside=28\n");
    CAlphaTestGrass largest;
    EXPECT_TRUE(largest.Build());
}

TEST_F(GrassTest, AlphaTestedNodesAreRefilledOnlyWhenNeeded)
{
    CAlphaTestGrass grass;
    ASSERT_TRUE(grass.Build());
    grass.SetAnimated(false);
    // Looking down onto the map's corner: the first node sees the camera from 600 units.
    NiPointer<NiCamera> camera = Camera(200.0f, 200.0f, 610.0f, 0.0f, 0.001f, -1.0f);
    ASSERT_TRUE(grass.Update(camera));
    const auto& node = *grass.GetNodes()[0];
    ASSERT_TRUE(node.visible);
    const uint32_t filled = grass.GetRefilledNodes();
    EXPECT_GT(filled, 0u);
    auto* data = static_cast<NiTriShapeDynamicData*>(node.shape->GetModelData());
    EXPECT_EQ(data->GetActiveVertexCount(), 4u * 32u);
    // Still camera, no sway: nothing is touched.
    ASSERT_TRUE(grass.Update(camera));
    EXPECT_EQ(grass.GetRefilledNodes(), 0u);
    // A height change flags every node: refilled once, with fresh heights.
    grass.OnCellsChanged(1, {0});
    ASSERT_TRUE(grass.Update(camera));
    EXPECT_EQ(grass.GetRefilledNodes(), filled);
    EXPECT_EQ(grass.GetHeightFetches(), filled);
    ASSERT_TRUE(grass.Update(camera));
    EXPECT_EQ(grass.GetRefilledNodes(), 0u);
    grass.OnCellsChanged(4, {0}); // other kinds are ignored
    ASSERT_TRUE(grass.Update(camera));
    EXPECT_EQ(grass.GetRefilledNodes(), 0u);
    // Swaying grass is refilled every frame, without fetching heights.
    grass.SetAnimated(true);
    ASSERT_TRUE(grass.Update(camera));
    EXPECT_EQ(grass.GetRefilledNodes(), filled);
    EXPECT_EQ(grass.GetHeightFetches(), 0u);
    EXPECT_FALSE(grass.Update(nullptr));
}

TEST_F(GrassTest, AlphaTestedBladesScaleWithTheCellAndTheDistance)
{
    CAlphaTestGrass grass;
    ASSERT_TRUE(grass.Build());
    grass.SetAnimated(false);
    // Cells of node 0: (0..3, 0..3). Row 0 normal, row 1 half, row 2 none, row 3 rocks.
    for (int32_t c = 0; c < 4; ++c)
    {
        Cell(c, 1).layer[0] = 0.25f;
        Cell(c, 2).layer[0] = 0.5f;
        Cell(c, 3).shownSurface = 2;
    }
    struct Case
    {
        float distance;
        float scale; // of row 0's blades; row 1 half of it
        bool drawn;
    };
    // far 2000, hide 3000.
    const Case cases[] = {
        {600.0f, 1.0f, true}, {2000.0f, 1.0f, true}, {2500.0f, 0.5f, true}, {3000.0f, 0.0f, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.distance);
        grass.OnCellsChanged(1, {});
        NiPointer<NiCamera> camera =
            Camera(200.0f, 200.0f, 10.0f - 2.0f + c.distance, 0.0f, 0.001f, -1.0f);
        // The node's centre sits on the ground (z 10); the camera right above it.
        ASSERT_TRUE(grass.Update(camera));
        const auto& node = *grass.GetNodes()[0];
        EXPECT_EQ(node.visible, c.drawn);
        if (!c.drawn)
            continue;
        auto* data = static_cast<NiTriShapeDynamicData*>(node.shape->GetModelData());
        // Rows 0 and 1 of four cells with two blades each.
        ASSERT_EQ(data->GetActiveVertexCount(), 4u * 16u);
        const NiPoint3* p = data->GetVertices();
        const auto& quads = node.quads;
        const float full = grass.GetBladeHeightTable()[quads[0].heightVariant];
        EXPECT_NEAR(p[3].z - p[0].z, c.scale * full, 1e-3f);
        EXPECT_NEAR(p[0].z, 8.0f, 1e-3f); // two units into the ground
        // The first blade of row 1 is the ninth blade of the node.
        const float rowOne = grass.GetBladeHeightTable()[quads[8].heightVariant];
        EXPECT_NEAR(p[8 * 4 + 3].z - p[8 * 4].z, 0.5f * c.scale * rowOne, 1e-3f);
        // Texture rows: grass is atlas row 1 of height 0.5.
        EXPECT_NEAR(data->GetTextures()[3].y, 0.5f + 0.01f, 1e-6f);
        EXPECT_NEAR(data->GetTextures()[0].y, 1.0f - 0.01f, 1e-6f);
    }
}

// No blades on cells under water (a pond's floor), with either drawing method; the blades come
// back when the water has gone.
TEST_F(GrassTest, NoBladesGrowUnderWater)
{
    UseStore("density=2\nrepeats=1\nheight=80\nvariation=0\nfardistance=2000\n"
             "hidedistance=3000\ntexturesize=128\nnumcellspergrassnodeside=4\n");
    const auto flood = [](int32_t column, int32_t row, float depth)
    {
        WaterCell& cell = WaterSimulationOfWorld()->GetCells()[size_t(column + row * 33)];
        cell.volume = depth * WaterVolumePerHeight;
        cell.surface = WORLD().GetGroundHeight(cell.index) + depth;
    };
    // Node 0's rows 1 and 2 stand in a pond.
    for (int32_t c = 0; c < 4; ++c)
        for (int32_t r : {1, 2})
            flood(c, r, 50.0f);

    CAlphaTestGrass tested;
    ASSERT_TRUE(tested.Build());
    NiPointer<NiCamera> above = Camera(200.0f, 200.0f, 610.0f, 0.0f, 0.001f, -1.0f);
    ASSERT_TRUE(tested.Update(above));
    const auto& node = *tested.GetNodes()[0];
    auto* data = static_cast<NiTriShapeDynamicData*>(node.shape->GetModelData());
    // Rows 0 and 3 of four cells with two blades each.
    ASSERT_EQ(data->GetActiveVertexCount(), 4u * 16u);
    for (uint32_t v = 0; v < data->GetActiveVertexCount(); ++v)
    {
        const float y = data->GetVertices()[v].y;
        EXPECT_TRUE(y < 50.0f || y > 250.0f) << "a blade of a flooded row at vertex " << v;
    }

    CAlphaBlendGrass blended;
    ASSERT_TRUE(blended.Build());
    const auto flooded = [](int32_t cell)
    { return cell % 33 < 4 && (cell / 33 == 1 || cell / 33 == 2); };
    std::vector<std::pair<int32_t, float>> cells;
    // Standing west of the pond, looking east over it.
    ASSERT_TRUE(blended.CollectVisibleCells(cells, -50.0f, 150.0f, 310.0f, 1.0f, 0.0f));
    for (const auto& [cell, distance] : cells)
        EXPECT_FALSE(flooded(cell)) << cell;

    for (int32_t c = 0; c < 4; ++c)
        for (int32_t r : {1, 2})
            flood(c, r, 0.0f);
    tested.OnCellsChanged(1, {});
    ASSERT_TRUE(tested.Update(above));
    EXPECT_EQ(data->GetActiveVertexCount(), 4u * 32u);
    ASSERT_TRUE(blended.CollectVisibleCells(cells, -50.0f, 150.0f, 310.0f, 1.0f, 0.0f));
    EXPECT_TRUE(std::any_of(cells.begin(), cells.end(),
                            [&](const auto& entry) { return flooded(entry.first); }));
}

// The grass's own generator starts from the same seed at every build: the blades stand where
// they stood, whatever else drew from the game's generator in between.
TEST_F(GrassTest, EveryBuildPlacesTheSameBlades)
{
    CGrass::SetRandomSource(nullptr);
    const auto blades = [](uint32_t worldSeed)
    {
        platform::CrtSrand(worldSeed);
        CAlphaTestGrass grass;
        EXPECT_TRUE(grass.Build());
        std::vector<float> corners;
        for (const auto& node : grass.GetNodes())
            for (const auto& quad : node->quads)
                corners.insert(corners.end(), {quad.base1[0], quad.base1[1], quad.base2[0],
                                               float(quad.heightVariant)});
        for (int i = 0; i < 8; ++i)
            corners.push_back(grass.GetBladeHeightTable()[i]);
        grass.Release();
        return corners;
    };
    const std::vector<float> first = blades(1);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(blades(12345), first);
    // Not all alike: the blades do come from random draws.
    EXPECT_NE(first[0], first[4]);
}

TEST_F(GrassTest, AlphaBlendedCapacityFollowsTheCellSize)
{
    UseStore("density=4\nrepeats=1\nheight=80\nvariation=30\nfardistance=2000\n"
             "hidedistance=3000\ntexturesize=128\nnumcellspergrassnodeside=4\n");
    CAlphaBlendGrass grass;
    ASSERT_TRUE(grass.Build());
    EXPECT_EQ(grass.GetShape()->GetModelData()->GetVertexCount(), 34848u);
    EXPECT_EQ(grass.GetBladeCount(), 4u * 33u * 33u);
    ASSERT_TRUE(WORLD().Initialize(2, 17, 70.0f));
    CAlphaBlendGrass small;
    EXPECT_FALSE(small.Build());
    ASSERT_TRUE(WORLD().Initialize(2, 17, 100.0f));
}

TEST_F(GrassTest, AlphaBlendedCellsFadeByBandAndAreDrawnFarToNear)
{
    UseStore("density=4\nrepeats=1\nheight=80\nvariation=0\nfardistance=2000\n"
             "hidedistance=3000\ntexturesize=128\nnumcellspergrassnodeside=4\n");
    ASSERT_TRUE(WORLD().Initialize(4, 17, 100.0f)); // 65 cells of 100
    Surfaces([](int32_t, int32_t) { return 0; });
    CAlphaBlendGrass grass;
    ASSERT_TRUE(grass.Build());
    // Looking along +x from x = 0 on row 32: cells (4, 32), (7, 32) and (12, 32) lie at 400,
    // 700 and 1200.
    NiPointer<NiCamera> camera = Camera(0.0f, 3200.0f, 10.0f, 1.0f, 0.0f, -0.001f);
    ASSERT_TRUE(grass.Update(camera));
    auto entries = [&grass](int32_t column)
    {
        std::vector<CAlphaBlendGrass::GrassDrawEntry> found;
        for (const auto& entry : grass.GetDrawList())
            if (entry.cell == column + 32 * 65)
                found.push_back(entry);
        return found;
    };
    // The first update still fetches every cell's heights; the second shows the bands.
    ASSERT_TRUE(grass.Update(camera));
    const auto near = entries(4);
    ASSERT_EQ(near.size(), 4u);
    for (const auto& entry : near)
        EXPECT_FLOAT_EQ(entry.fade, 1.0f);
    // At 700 (between 500 and 1000) the second half fades to 1 - 200 / 500.
    const auto middle = entries(7);
    ASSERT_EQ(middle.size(), 4u);
    int full = 0, fading = 0;
    for (const auto& entry : middle)
    {
        full += entry.fade == 1.0f;
        fading += std::fabs(entry.fade - 0.6f) < 1e-4f;
    }
    EXPECT_EQ(full, 2);
    EXPECT_EQ(fading, 2);
    // Beyond half the far distance only the first half is drawn.
    EXPECT_EQ(entries(12).size(), 2u);
    // Behind the camera nothing.
    EXPECT_TRUE(entries(0).empty());
    // Far to near.
    const auto& list = grass.GetDrawList();
    for (size_t k = 1; k < list.size(); ++k)
        EXPECT_GE(list[k - 1].distance, list[k].distance);

    // A cell flagged by a height change at 1200 emits all its blades, the second half faded
    // out, and fetches their heights.
    grass.OnCellsChanged(1, {12 + 32 * 65});
    ASSERT_TRUE(grass.Update(camera));
    const auto flagged = entries(12);
    ASSERT_EQ(flagged.size(), 4u);
    EXPECT_TRUE(flagged[0].refresh);
    int faded = 0;
    for (const auto& entry : flagged)
        faded += entry.fade == 0.0f;
    EXPECT_EQ(faded, 2);
    ASSERT_TRUE(grass.Update(camera));
    EXPECT_EQ(entries(12).size(), 2u);

    // The shape holds what was drawn, with the alpha in the colours.
    auto* data = static_cast<NiTriShapeDynamicData*>(grass.GetShape()->GetModelData());
    EXPECT_EQ(data->GetActiveVertexCount(), 4u * list.size());
    EXPECT_EQ(data->GetActiveTriangleCount(), 2u * list.size());
}

TEST_F(GrassTest, CellsOnTheSideLineOrBeyondTheRadiusAreNotCollected)
{
    UseStore(kDecals);
    CAlphaBlendGrass grass;
    ASSERT_TRUE(grass.Build());
    std::vector<std::pair<int32_t, float>> cells;
    // Standing on cell (10, 10) looking along +x: column 10 is on the side line.
    ASSERT_TRUE(grass.CollectVisibleCells(cells, 1000.0f, 1000.0f, 350.0f, 1.0f, 0.0f));
    for (const auto& [cell, distance] : cells)
    {
        EXPECT_GT(cell % 33, 10);
        EXPECT_LT(distance, 350.0f);
    }
    // Columns 11, 12 and 13 with 7, 5 and 3 rows inside the radius.
    EXPECT_EQ(cells.size(), 15u);
    Surfaces([](int32_t, int32_t) { return 2; }); // rocks carry no grass
    EXPECT_FALSE(grass.CollectVisibleCells(cells, 1000.0f, 1000.0f, 350.0f, 1.0f, 0.0f));
}
} // namespace

// The plant system's start-up on the shipped files: data/'s wind file, grass settings, the
// grass ground item's "decalindex" and the grass atlas give the wind the file's parameters and
// a built alpha-tested grass on the grass rows; without the wind file the start-up fails.
TEST_F(GrassTest, ThePlantSystemStartsOnTheShippedWindGrassAndAtlas)
{
    const fs::path data = fs::path(TAMBER_SOURCE_DIR) / "data";
    const auto text = [](const fs::path& path)
    {
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    };
    UseStore(text(data / "init/environment/decals.ini"));
    const std::string ground = text(data / "init/ground/grass.ini");
    const size_t at = ground.find("decalindex=");
    ASSERT_NE(at, std::string::npos);
    const int32_t row = std::atoi(ground.c_str() + at + 11);
    envtest::WriteFile("grassdata/init/ground/grass.ini", "decalindex=" + std::to_string(row));
    DATA() = ObjectDefinitionStore(envtest::WorkFolder() + "/grassdata");
    DATA().AddObjectDirectory("init");
    DATA().AddDataTypeDirectory("init");
    ASSERT_TRUE(DATA().Init());
    const fs::path work = envtest::WorkFolder();
    fs::remove_all(work / "cast/environment");
    fs::create_directories(work / "cast/environment");
    fs::copy_file(data / "cast/environment/decals.png", work / "cast/environment/decals.png");
    GRAPHICDATA().Initialize();
    fs::create_directories(work / "Init");
    fs::copy_file(data / "init/SpeedWind.ini", work / "Init/SpeedWind.ini",
                  fs::copy_options::overwrite_existing);

    CSpeedWind shipped;
    ASSERT_TRUE(shipped.LoadFromFile((data / "init/SpeedWind.ini").string()))
        << shipped.GetWarnings();
    {
        PlantSystemImpl plants;
        ASSERT_TRUE(plants.Initialize("sw", false, true, true));
        EXPECT_EQ(plants.GetWind().GetWarnings(), "");
        SpeedWindParams expected = shipped.GetParams();
        expected.NumMatrices = 4;
        EXPECT_TRUE(plants.GetWind().GetParams() == expected);
        EXPECT_EQ(plants.GetWind().GetNumMatrices(), 4);
        const auto* grass = dynamic_cast<const CAlphaTestGrass*>(plants.GetGrass());
        ASSERT_NE(grass, nullptr);
        EXPECT_TRUE(grass->IsBuilt());
        EXPECT_TRUE(grass->IsAnimated());
        EXPECT_EQ(grass->GetDecalIndices().front(), row); // grass is the manager's first surface
        EXPECT_GE(grass->GetColumns(), 1u);
        EXPECT_GT(grass->GetRowHeight(), 0.0f);
        size_t blades = 0;
        for (const auto& node : grass->GetNodes())
            blades += node->quads.size();
        EXPECT_EQ(blades, size_t(grass->GetDensity()) * 33u * 33u);
    }

    fs::remove(work / "Init/SpeedWind.ini");
    PlantSystemImpl windless;
    EXPECT_FALSE(windless.Initialize("sw", false, true, true));
    EXPECT_EQ(windless.GetGrass(), nullptr);
}
