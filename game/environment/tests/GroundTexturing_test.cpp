// Surface texturing of the ground tiles: blend and weight maps texel by texel, the tile shader
// and shader-map slots for each number of surfaces, deep sea, and refreshes of single tiles.
#include "game/environment/GroundViewerImpl.h"
#include "game/environment/tests/EnvironmentTestSupport.h"
#include "game/graphics/tests/ScriptedShaderFactory.h"

#include "engine/main/NiPixelData.h"
#include "engine/main/NiSourceTexture.h"
#include "engine/main/NiTexturingProperty.h"
#include "engine/main/NiTriStrips.h"
#include "engine/main/PixelFormatDesc.h"
#include "game/graphics/GraphicDataImpl.h"
#include "game/shell/ApplicationConfig.h"
#include "game/world/GroundGrid.h"
#include "game/world/GroundSurfaceManager.h"
#include "game/world/World.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace
{
// 33 x 33 cells: 2 x 2 tiles of 17 x 17 vertices, blend maps of 32 x 32 texels. Vertex (c, r)
// of tile (tc, tr) stands on cell (16 tc + c, 16 tr + r).
constexpr int32_t kN = 33;
// Neighbouring tiles share their border vertices, so two tiles of 17 need 2 x 16 + 1 = 33 cells a
// side, not 34. The value has to agree with the 17 given to MakeWorld in SetUp.
constexpr int32_t kV = 17;
// The maps are larger than the vertex grid: texels in columns or rows 17 to 31 belong to no vertex
// and are expected to stay zero.
constexpr int32_t kB = 32;

// Hands out the test shaders and binds them as the renderer's factory does.
class BindingFactory : public graphicstest::ScriptedShaderFactory
{
public:
    // The tests read shaders back through GetShader, so the assignment has to reach the geometry
    // itself. A null geometry or shader is refused and changes nothing.
    bool AssignShaderToGeometry(NiGeometry* geometry, NiShader* shader) override
    {
        if (!geometry || !shader)
            return false;
        geometry->SetShader(shader);
        return true;
    }
};

class GroundTexturingTest : public ::testing::Test
{
protected:
    // The shaders are added to the installed factory before the shader system initialises.
    // Painting surface 2 everywhere then gives each tile a single surface, with a number other
    // than 0, so that a rank mistaken for a surface number would show.
    void SetUp() override
    {
        ASSERT_TRUE(envtest::MakeWorld(2, 17));
        ASSERT_EQ(GROUNDGRID().GetNumCellsPerSide(), kN);
        m_Factory = new BindingFactory;
        m_Factory->Install();
        // The loop walks the enum values from the first plain tile shader to the last deep-sea
        // one, so both kinds can be looked up by the tests.
        for (int32_t s = SHADER_GROUNDTILE_FIRST; s <= SHADER_GROUNDTILEDEEPSEA_LAST; ++s)
            m_Factory->AddShader(CShaderSystemImpl::GetShaderName(s));
        ASSERT_TRUE(SHADERSYSTEM().Initialize());
        Paint([](int32_t, int32_t) { return 2; });
    }
    void TearDown() override
    {
        // The versions live in the global graphics settings and would otherwise carry over into
        // the next test.
        SetShaderVersions(0.0f);
        SHADERSYSTEM().ReleaseShaders();
        m_Factory = nullptr;
    }
    static void SetShaderVersions(float version)
    {
        GetGraphicsSettings().vertexShaderVersion = version;
        GetGraphicsSettings().pixelShaderVersion = version;
    }
    // Sets the shown surface of every cell from its column and row.
    static void Paint(const std::function<int32_t(int32_t, int32_t)>& surface)
    {
        // Writes straight into the grid and sends no notice, so a viewer that is already built
        // keeps its old maps until it is asked to refresh.
        std::vector<GroundCell>& cells = GROUNDGRID().GetCells();
        for (int32_t r = 0; r < kN; ++r)
            for (int32_t c = 0; c < kN; ++c)
                cells[static_cast<size_t>(c + r * kN)].shownSurface = surface(c, r);
    }
    static uint32_t Texel(NiSourceTexture* map, int32_t c, int32_t r)
    {
        // Reads mip level 0 as 32-bit words with a row stride of kB, which suits only 32 x 32 maps
        // of four bytes a texel. Red sits in the lowest byte: full red reads 0x000000FF, full
        // green 0x0000FF00.
        return reinterpret_cast<const uint32_t*>(map->GetSourcePixelData()->GetPixels(0))[c + r * kB];
    }
    static NiTexture* SurfaceTexture(int32_t surface)
    {
        const auto* entry = static_cast<const GraphicDataEntry*>(
            GROUNDSURFACEMANAGER().GetSurfaceResource(surface));
        // Null stands for a surface without a resource. Two nulls compare equal, so a test relying
        // on this has to make sure that a texture exists.
        return entry ? entry->GetTexture() : nullptr;
    }
    static NiTexturingProperty::ShaderMap* Map(const GroundViewerImpl& viewer, int32_t tile,
                                               uint32_t slot)
    {
        return viewer.GetTexturingProperties()[static_cast<size_t>(tile)]->GetShaderMap(slot);
    }
    // The shader-map slots of a tile holding a map, from 0 to 42.
    static std::vector<uint32_t> Slots(const GroundViewerImpl& viewer, int32_t tile)
    {
        std::vector<uint32_t> slots;
        // A slot counts as soon as it has a map object, even one whose texture is null. That is
        // how the empty surface slots appear in the result.
        for (uint32_t slot = 0; slot <= 42; ++slot)
            if (Map(viewer, tile, slot))
                slots.push_back(slot);
        return slots;
    }
    // Both ends are included, so Range(10, 13) gives 10, 11, 12 and 13.
    static std::vector<uint32_t> Range(uint32_t first, uint32_t last)
    {
        std::vector<uint32_t> slots;
        for (uint32_t s = first; s <= last; ++s)
            slots.push_back(s);
        return slots;
    }

    NiPointer<BindingFactory> m_Factory;
};
} // namespace

TEST_F(GroundTexturingTest, OneSurfaceIsRedOnEveryVertexTexelOfOneBlendMap)
{
    GroundViewerImpl viewer;
    ASSERT_TRUE(viewer.Build());
    ASSERT_EQ(viewer.GetTileCount(), 4);
    EXPECT_TRUE(NiTexture::GetMipmapByDefault());
    for (int32_t k = 0; k < 4; ++k)
    {
        SCOPED_TRACE(k);
        EXPECT_EQ(viewer.GetTile(k)->GetShader(), SHADERSYSTEM().GetShader(SHADER_GROUNDTILE_FIRST));
        ASSERT_EQ(viewer.GetBlendMaps()[k].size(), 1u);
        NiSourceTexture* blend = viewer.GetBlendMaps()[k][0];
        EXPECT_EQ(blend->GetWidth(), uint32_t(kB));
        EXPECT_EQ(blend->GetFormatPrefs().m_uiAlphaFormat, TextureFormatPrefs::ALPHA_NONE);
        EXPECT_EQ(blend->GetFormatPrefs().m_uiPixelLayout, TextureFormatPrefs::PIX_TRUE_COLOR_32);
        // The 17 x 17 texels that stand for vertices carry full weight for the tile's single
        // surface, and the remaining texels of the map are zero.
        for (int32_t r = 0; r < kB; ++r)
            for (int32_t c = 0; c < kB; ++c)
                ASSERT_EQ(Texel(blend, c, r), (c < kV && r < kV) ? 0x000000FFu : 0u)
                    << c << "," << r;
        // Blend map, weight map, the surface and two empty slots, snow.
        std::vector<uint32_t> slots = {0, 10, 11, 12, 13, 41};
        EXPECT_EQ(Slots(viewer, k), slots);
        EXPECT_EQ(Map(viewer, k, 0)->GetTexture(), blend);
        EXPECT_EQ(Map(viewer, k, 10)->GetTexture(), viewer.GetWeightMaps()[k]);
        EXPECT_EQ(Map(viewer, k, 11)->GetTexture(), SurfaceTexture(2));
        // The map object is there, as the slot list above shows, but it holds no texture: slots
        // are filled in threes, one for each colour channel of a blend map.
        EXPECT_EQ(Map(viewer, k, 12)->GetTexture(), nullptr);
        EXPECT_EQ(Map(viewer, k, 41)->GetTexture(),
                  SurfaceTexture(GROUNDSURFACEMANAGER().m_SnowSurface));
        EXPECT_EQ(Map(viewer, k, 11)->GetClampMode(), NiTexturingProperty::WRAP_S_WRAP_T);
        EXPECT_EQ(Map(viewer, k, 11)->GetFilterMode(), NiTexturingProperty::FILTER_BILERP);
        EXPECT_EQ(Map(viewer, k, 11)->GetTextureIndex(), 0u);
    }
    // Without this, the comparison for slot 11 could pass by matching null with null.
    EXPECT_NE(SurfaceTexture(2), nullptr);
}

TEST_F(GroundTexturingTest, ShaderAndSlotsFollowTheNumberOfSurfacesInATile)
{
    struct Case
    {
        int32_t surfaces;
        EShader shader;
        size_t blendMaps;
        uint32_t lastSurfaceSlot; // including the empty maps
    };
    // One blend map holds three surfaces, so n surfaces need n / 3 maps, rounded up, and each map
    // brings three surface slots starting at 11. Four surfaces take 2 maps and end at slot 10 + 2
    // x 3 = 16; thirty take 10 maps and end at slot 40.
    const Case cases[] = {
        {1, SHADER_GROUNDTILE_FIRST, 1, 13},
        {4, EShader(SHADER_GROUNDTILE_FIRST + 1), 2, 16},
        {7, EShader(SHADER_GROUNDTILE_FIRST + 2), 3, 19},
        {30, SHADER_GROUNDTILE_LAST, 10, 40},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.surfaces);
        // Tile 0's inner vertices cycle through the surfaces; everything else is surface 0,
        // so tile 3 holds one surface.
        Paint([&c](int32_t column, int32_t row) {
            // The 16 x 16 inner vertices are enough to show all 30 surfaces. The border column and
            // row stay at surface 0 because the neighbouring tiles share them.
            return column < kV - 1 && row < kV - 1 ? (column + row * kV) % c.surfaces : 0;
        });
        GroundViewerImpl viewer;
        ASSERT_TRUE(viewer.Build());
        EXPECT_EQ(viewer.GetTile(0)->GetShader(), SHADERSYSTEM().GetShader(c.shader));
        ASSERT_EQ(viewer.GetBlendMaps()[0].size(), c.blendMaps);
        // The expected list is put together in ascending order, as Slots returns it: blend maps
        // from 0, the weight map at 10, the surfaces from 11 and snow at 41.
        std::vector<uint32_t> slots = Range(0, uint32_t(c.blendMaps) - 1);
        const std::vector<uint32_t> surfaces = Range(10, c.lastSurfaceSlot);
        slots.insert(slots.end(), surfaces.begin(), surfaces.end());
        slots.push_back(41);
        EXPECT_EQ(Slots(viewer, 0), slots);
        for (int32_t s = 0; s < c.surfaces; ++s)
            EXPECT_EQ(Map(viewer, 0, 11 + s)->GetTexture(), SurfaceTexture(s)) << s;
        // Vertex j lies on surface j mod n: red, green or blue of blend map (j mod n) / 3.
        for (int32_t j = 0; j < kV * kV; ++j)
        {
            const bool inner = j % kV < kV - 1 && j / kV < kV - 1;
            const int32_t surface = inner ? j % c.surfaces : 0;
            for (size_t m = 0; m < c.blendMaps; ++m)
            {
                // Surface 4, for example, belongs to map 4 / 3 = 1 and channel 4 % 3 = 1, which is
                // green: 0xFF << 8. The same texel has to be zero in the other maps.
                const uint32_t expected =
                    int32_t(m) == surface / 3 ? 0xFFu << (8 * (surface % 3)) : 0u;
                ASSERT_EQ(Texel(viewer.GetBlendMaps()[0][m], j % kV, j / kV), expected)
                    << "vertex " << j << " map " << m;
            }
        }
        EXPECT_EQ(viewer.GetTile(3)->GetShader(), SHADERSYSTEM().GetShader(SHADER_GROUNDTILE_FIRST));
    }
}

// Ten blend maps of three channels hold at most 30 surfaces. With one more the refresh has to
// return false and leave shader, texels and slots alone.
TEST_F(GroundTexturingTest, ThirtyOneSurfacesLeaveTheTileAsItWas)
{
    GroundViewerImpl viewer;
    ASSERT_TRUE(viewer.Build());
    NiSourceTexture* blend = viewer.GetBlendMaps()[0][0];
    const uint32_t revision = blend->GetSourcePixelData()->GetRevisionID();
    Paint([](int32_t column, int32_t row) { return (column + row * kN) % 31; });
    EXPECT_FALSE(viewer.RefreshTileSurfaces(0));
    EXPECT_EQ(viewer.GetTile(0)->GetShader(), SHADERSYSTEM().GetShader(SHADER_GROUNDTILE_FIRST));
    // An unchanged revision shows that the pixel data was not marked as rewritten, not merely that
    // the sampled texel still looks the same.
    EXPECT_EQ(blend->GetSourcePixelData()->GetRevisionID(), revision);
    // Slot 14 would be the first surface slot of a second blend map.
    EXPECT_EQ(Map(viewer, 0, 14), nullptr);
    EXPECT_EQ(Texel(blend, 5, 5), 0x000000FFu);
}

TEST_F(GroundTexturingTest, FewerSurfacesCutTheBlendMapsBack)
{
    Paint([](int32_t column, int32_t row) { return (column + row * kN) % 7; });
    GroundViewerImpl viewer;
    ASSERT_TRUE(viewer.Build());
    ASSERT_EQ(viewer.GetBlendMaps()[0].size(), 3u);
    // Column 0 carries surface 6, so a scan meets 6 before 4. Surface 4 still gets red below:
    // channels go by ascending surface number, not by the order of appearance.
    Paint([](int32_t column, int32_t) { return column % 2 ? 4 : 6; });
    ASSERT_TRUE(viewer.RefreshTileSurfaces(0));
    ASSERT_EQ(viewer.GetBlendMaps()[0].size(), 1u);
    EXPECT_EQ(viewer.GetTile(0)->GetShader(), SHADERSYSTEM().GetShader(SHADER_GROUNDTILE_FIRST));
    // Surface 4 red, surface 6 green.
    EXPECT_EQ(Texel(viewer.GetBlendMaps()[0][0], 1, 0), 0x000000FFu);
    EXPECT_EQ(Texel(viewer.GetBlendMaps()[0][0], 2, 0), 0x0000FF00u);
}

TEST_F(GroundTexturingTest, TheWeightMapCarriesTheSnowLayerInAlpha)
{
    std::vector<GroundCell>& cells = GROUNDGRID().GetCells();
    // The weight is scaled to 255 and cut off, not rounded: 0.5 x 255 = 127.5 becomes 127.
    cells[3 + 4 * kN].layer[0] = 0.5f;
    cells[16 + 16 * kN].layer[0] = 1.0f; // the corner vertex of all four tiles
    // A negative layer value has to end up as alpha 0, so texel (0, 0) is expected to look like an
    // untouched one.
    cells[0].layer[0] = -1.0f;
    GroundViewerImpl viewer;
    ASSERT_TRUE(viewer.Build());
    NiSourceTexture* weights = viewer.GetWeightMaps()[0];
    EXPECT_EQ(weights->GetFormatPrefs().m_uiAlphaFormat, TextureFormatPrefs::ALPHA_BINARY);
    for (int32_t r = 0; r < kB; ++r)
        for (int32_t c = 0; c < kB; ++c)
        {
            uint32_t expected = 0;
            if (c == 3 && r == 4)
                expected = 127u << 24;
            else if (c == 16 && r == 16)
                expected = 255u << 24;
            ASSERT_EQ(Texel(weights, c, r), expected) << c << "," << r;
        }
    // Cell (16, 16) is vertex (16, 16) of tile 0 but vertex (0, 0) of tile 3, so the same weight
    // has to appear in both maps.
    EXPECT_EQ(Texel(viewer.GetWeightMaps()[3], 0, 0), 255u << 24);
}

TEST_F(GroundTexturingTest, TheDeepSeaUsesItsShadersAndTheCausticsFrame)
{
    SetShaderVersions(2.0f);
    GroundViewerImpl viewer;
    // The member is set directly and before Build, so the first build already chooses the deep-sea
    // shaders. The slots match those of a plain tile with one surface, plus 42 for the caustics
    // frame.
    viewer.m_DeepSeaEffectEnabled = true;
    ASSERT_TRUE(viewer.Build());
    EXPECT_EQ(viewer.GetTile(0)->GetShader(),
              SHADERSYSTEM().GetShader(SHADER_GROUNDTILEDEEPSEA_FIRST));
    ASSERT_NE(Map(viewer, 0, 42), nullptr);
    EXPECT_EQ(Slots(viewer, 0), (std::vector<uint32_t>{0, 10, 11, 12, 13, 41, 42}));
}

TEST_F(GroundTexturingTest, ASurfaceChangeRewritesOnlyItsTile)
{
    GroundViewerImpl viewer;
    ASSERT_TRUE(viewer.Build());
    std::map<int32_t, uint32_t> revisions;
    for (int32_t k = 0; k < 4; ++k)
        revisions[k] = viewer.GetBlendMaps()[k][0]->GetSourcePixelData()->GetRevisionID();
    // Cell (24, 24) lies inside tile 3 only.
    GROUNDGRID().GetCells()[24 + 24 * kN].shownSurface = 7;
    // The notice only marks the tile. UpdateTiles does the rewriting, and with a null culler no
    // tile is skipped as out of view.
    viewer.OnSurfaceCellsChanged({24 + 24 * kN});
    viewer.UpdateTiles(nullptr);
    for (int32_t k = 0; k < 3; ++k)
        EXPECT_EQ(viewer.GetBlendMaps()[k][0]->GetSourcePixelData()->GetRevisionID(),
                  revisions[k])
            << k;
    NiSourceTexture* blend = viewer.GetBlendMaps()[3][0];
    EXPECT_GT(blend->GetSourcePixelData()->GetRevisionID(), revisions[3]);
    // Cell (24, 24) is vertex (8, 8) of tile 3, because that tile starts at cell (16, 16).
    EXPECT_EQ(Texel(blend, 8, 8), 0x0000FF00u); // surface 7 follows surface 2: green
    EXPECT_EQ(Texel(blend, 0, 0), 0x000000FFu);
    EXPECT_EQ(Map(viewer, 3, 12)->GetTexture(), SurfaceTexture(7));
}

TEST(GroundTexel, PackingNormalisesTheColourWeightsToTheFormatsPositions)
{
    const PixelFormatDesc& rgba = PixelFormatDesc::RGBA32();
    // Colour weights are divided by their sum, while alpha is scaled on its own. A lone blue
    // weight of 2 becomes full blue, and (1, 1, 0) becomes 0.5 each, or 0x7F.
    EXPECT_EQ(GroundViewerImpl::PackBlendTexel(NiColorA(1, 0, 0, 0), rgba), 0x000000FFu);
    EXPECT_EQ(GroundViewerImpl::PackBlendTexel(NiColorA(0, 0, 2, 0), rgba), 0x00FF0000u);
    EXPECT_EQ(GroundViewerImpl::PackBlendTexel(NiColorA(1, 1, 0, 0.5f), rgba), 0x7F007F7Fu);
    // With all three colour weights zero there is no sum to divide by: the colours stay 0 and
    // alpha is still written.
    EXPECT_EQ(GroundViewerImpl::PackBlendTexel(NiColorA(0, 0, 0, 1), rgba), 0xFF000000u);
    const PixelFormatDesc bgra =
        PixelFormatDesc::FromLayout(0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u, 32);
    // The same red weight moves to bits 16 to 23, because the position comes from the format's
    // masks.
    EXPECT_EQ(GroundViewerImpl::PackBlendTexel(NiColorA(1, 0, 0, 0), bgra), 0x00FF0000u);
    EXPECT_EQ(GroundViewerImpl::GetDeepSeaShader(SHADER_GROUNDTILE_LAST),
              SHADER_GROUNDTILEDEEPSEA_LAST);
    // A shader outside the ground tile range has no deep-sea counterpart and gives SHADER_NONE.
    EXPECT_EQ(GroundViewerImpl::GetDeepSeaShader(SHADER_SHADOW), SHADER_NONE);
}
