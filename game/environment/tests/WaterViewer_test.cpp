/*
 * These tests run the water viewer against a small world, a settings store in the work folder and
 * image files written for each test. The usual path is LoadSettings, then changes to the viewer's
 * public fields, then Initialize, which loads resources and fills the tiles; frame, tile and
 * waterfall updates follow. Results are read back from the shader constants, the texturing
 * property, the tiles' texture sets and the error log. The world's water cells, the shader factory
 * and the graphic data are shared by the process, so the fixture sets them up before each test and
 * takes its own shader and images away again.
 */
#include "game/environment/EnvironmentWaterViewerSSImpl.h"
#include "game/environment/EnvironmentModels.h"
#include "game/environment/WeatherParticles.h"
#include "game/environment/tests/EnvironmentTestSupport.h"

#include "engine/dx9/NiD3DShaderFactory.h"
#include "engine/main/NiCamera.h"
#include "engine/main/NiGeometryData.h"
#include "engine/main/NiPoint2.h"
#include "engine/main/NiShader.h"
#include "engine/main/NiTexture.h"
#include "engine/main/NiTexturingProperty.h"
#include "engine/main/NiTriStrips.h"
#include "engine/main/ShaderFactory.h"
#include "engine/particle/NiPSysData.h"
#include "engine/particle/NiParticleSystem.h"
#include "game/data/ConfigObject.h"
#include "game/graphics/GraphicDataImpl.h"
#include "game/world/GameObject.h"
#include "game/world/WaterSimulation.h"
#include "game/world/World.h"
#include "platform/win32/Random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
// One "key=type" line for each setting the tests use; SetUp stores it as datatypes.ini beside the
// item itself. The item sets six of these keys and leaves the others to the viewer's defaults.
constexpr char kWaterTypes[] =
    "numnormalmaps=long\nnumbumploopspersec=float\nwaterfallvolumepath=string\n"
    "billowsvolumepath=string\nwaterenvironmentmappath=string\nbillowsinneredge=float\n"
    "wavespeed=float\nbillowspeed=float\nwaterfallspeed=float\nenablebillows=bool\n"
    "disablebumpmap=bool\ncreatesteamobjects=bool\nnumpps=float\nlifespan=float\n"
    "surfaceiterationsperunit=float\n";

// A one-level A8R8G8B8 DDS file: 2 x 2 (x 2 for a volume), or a cube of 2 x 2 faces.
std::string Dds(bool cube)
{
    // In the DDS format 0xFE00 is the cube map bit 0x200 plus the six face bits 0x400 to 0x8000,
    // and 0x200000 marks a volume.
    const uint32_t caps2 = cube ? 0xFE00u : 0x200000u;
    const uint32_t depth = cube ? 0u : 2u;
    // The DDS header is 31 words of 4 bytes, and its first word holds that size, 124; the 4 byte
    // magic is not counted. The fifth word is the row pitch: 2 pixels of 4 bytes make 8. The depth
    // flag 0x800000 is set for the volume alone, to match its depth of 2.
    const uint32_t words[31] = {124, 0x1007u | 0x8u | (cube ? 0u : 0x800000u), 2, 2, 8, depth, 1,
                                0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
                                32,  0x41, 0,  32,  0x00FF0000u, 0x0000FF00u, 0x000000FFu,
                                0xFF000000u, 0x1000u | 0x8u, caps2, 0, 0, 0};
    std::string bytes = "DDS ";
    bytes.append(reinterpret_cast<const char*>(words), sizeof words);
    // A 2 x 2 image of 4 byte pixels takes 16 bytes, so the cube's six faces need 96 bytes and the
    // volume's two slices 32.
    bytes.append((cube ? 6u : 2u) * 16u, '\x40');
    return bytes;
}

// SetUp leaves the viewer constructed but neither loaded nor initialised, so that a test can
// change fields between those two steps. SetUp and TearDown are also called by hand, once per
// case, in the resources test, so they must stay repeatable within one test.
class WaterViewerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        envtest::UseStoreWith(
            {{"datatypes.ini", kWaterTypes},
             {"environmentwaterviewerss.ini",
              "numnormalmaps=4\nnumbumploopspersec=1\nwaterfallvolumepath=cast\\water\\fall.dds\n"
              "billowsvolumepath=cast\\water\\billows.dds\n"
              "waterenvironmentmappath=cast\\water\\sky.dds\nbillowsinneredge=0.7\n"}});
        ASSERT_TRUE(WORLD().Initialize(2, 17, 100.0f)); // 2 x 2 water tiles
        // The four numbered bitmaps match numnormalmaps=4 and are loaded by number from 00. The
        // plain water.bmp is needed when the bump map is disabled.
        envtest::WriteCastImages({"cast/water/normalmap00.bmp", "cast/water/normalmap01.bmp",
                                  "cast/water/normalmap02.bmp", "cast/water/normalmap03.bmp",
                                  "cast/water/water.bmp"});
        envtest::WriteFile("cast/water/fall.dds", Dds(false));
        envtest::WriteFile("cast/water/billows.dds", Dds(false));
        // The one cube among the DDS files. Two failure cases swap it with a volume to hand the
        // viewer a texture of the wrong kind.
        envtest::WriteFile("cast/water/sky.dds", Dds(true));
        // Cleared last, after the world and the images are made, so that a later look at error.log
        // shows what the viewer reported.
        envtest::ClearLogs();
        viewer = std::make_unique<EnvironmentWaterViewerSSImpl>();
        // The tiles need their technique; the plain one stands in for the water shaders.
        NiD3DShaderFactory::Create();
        NiD3DShaderFactory::GetFactory()->SetRenderer(recorder.renderer);
        fallBack = new NiShader;
        // ChooseTechnique returns this name when the technique it wants is not registered.
        fallBack->SetName("EW_SHADER_FALL_BACK");
        ShaderFactory::GetInstance()->InsertShader(fallBack, 0);
    }
    void TearDown() override
    {
        // The viewer ends first, while the shader, the images and the recorder's renderer are
        // still there.
        viewer->Terminate();
        viewer.reset();
        if (ShaderFactory* factory = ShaderFactory::GetInstance())
            factory->RemoveShader("EW_SHADER_FALL_BACK", 0);
        fallBack = nullptr;
        // Some resource cases delete single images; dropping the whole folder lets the next SetUp
        // start from a full set. The graphic data is then initialised again, as it is after each
        // such deletion.
        std::filesystem::remove_all(envtest::WorkFolder() + "/cast/water");
        GRAPHICDATA().Initialize();
    }

    // This is a reference into the world's own simulation, so writes to a cell are what the next
    // tile refill reads. It needs the world that SetUp initialises.
    std::vector<WaterCell>& Cells() { return WaterSimulationOfWorld()->GetCells(); }

    envtest::RecordingRenderer recorder;
    std::unique_ptr<EnvironmentWaterViewerSSImpl> viewer;
    NiPointer<NiShader> fallBack;
};
} // namespace

// The item names the map count, the loop rate, the three paths and the inner edge. The other
// values checked here come from the viewer's defaults.
TEST_F(WaterViewerTest, SettingsTakeTheirDefaultsAndWriteThemBack)
{
    EXPECT_TRUE(viewer->LoadSettings());
    EXPECT_EQ(viewer->m_NumNormalMaps, 4);
    EXPECT_EQ(viewer->m_NumBumpLoopsPerSec, 1.0f);
    EXPECT_EQ(viewer->m_SurfaceIterationsPerUnit, 0.125f);
    EXPECT_TRUE(viewer->m_EnableBillows);
    EXPECT_FALSE(viewer->m_DisableBumpMap);
    EXPECT_EQ(viewer->m_WaterfallVolumePath, "cast\\water\\fall.dds");
    // The inner edge is read through a static getter, so it is shared by the class and not kept
    // per viewer.
    EXPECT_FLOAT_EQ(EnvironmentWaterViewerSSImpl::GetBillowsInnerEdge(), 0.7f);
    // Every key the item lacked is in it now, with the value the viewer had.
    ConfigObject config("environmentwaterviewerss", ".");
    for (const char* key : {"surfaceiterationsperunit", "wavespeed", "enablebillows",
                            "disablebumpmap", "createsteamobjects", "numpps", "lifespan"})
        EXPECT_TRUE(config.GetObject()->HasVariableByName(key)) << key;
    bool ok = false;
    // The fallback 9.0 differs from the viewer's 0.125 on purpose: getting 0.125 with ok set shows
    // that the key was found in the item.
    EXPECT_EQ(config.GetValue<float>("surfaceiterationsperunit", ok, 9.0f), 0.125f);
    EXPECT_TRUE(ok);
}

// Each case builds the fixture anew, breaks one resource after the settings are read and before
// Initialize, and compares the log, the count of normal maps and the texturing property.
TEST_F(WaterViewerTest, ResourcesFillTheShaderMapsOrFailWithTheirText)
{
    ASSERT_TRUE(viewer->LoadSettings());
    struct Case
    {
        const char* name;
        // Runs after LoadSettings, so a path or flag set here is not overwritten by the item.
        std::function<void(EnvironmentWaterViewerSSImpl&)> change;
        const char* error;
        // How many normal maps are held after Initialize, including those loaded before a failure.
        size_t normalMaps;
    } cases[] = {
        {"all there", [](auto&) {}, "", 4},
        {"a missing normal map",
         [](auto&) {
             // Loading goes by number and stops at the first gap: with 02 gone, 00 and 01 stay,
             // hence 2 maps although 03 exists.
             std::filesystem::remove(envtest::WorkFolder() + "/cast/water/normalmap02.bmp");
             GRAPHICDATA().Initialize();
         },
         "Failed to load texture normalmap02.", 2},
        {"no water texture",
         [](auto& v) {
             // With the bump map disabled no normal maps are loaded, so the count is 0 and the
             // missing water texture is what fails.
             v.m_DisableBumpMap = true;
             std::filesystem::remove(envtest::WorkFolder() + "/cast/water/water.bmp");
             GRAPHICDATA().Initialize();
         },
         "Failed to load texture water.", 0},
        {"no waterfall volume", [](auto& v) { v.m_WaterfallVolumePath = "cast\\water\\none.dds"; },
         "Failed to load Waterfall volume from file cast\\water\\none.dds", 4},
        {"a cube for the billows", [](auto& v) { v.m_BillowsVolumePath = "cast\\water\\sky.dds"; },
         "Failed to load billows volume from file cast\\water\\sky.dds", 4},
        {"a volume for the sky",
         [](auto& v) { v.m_WaterEnvironmentMapPath = "cast\\water\\fall.dds"; },
         "Failed to load WaterEnvironmentMap from file cast\\water\\fall.dds", 4},
    };
    for (const Case& c : cases)
    {
        SetUp();
        ASSERT_TRUE(viewer->LoadSettings());
        c.change(*viewer);
        ASSERT_TRUE(viewer->Initialize()) << c.name; // goes on whatever the resources do
        EXPECT_EQ(viewer->GetNormalMaps().size(), c.normalMaps) << c.name;
        const std::string errors = envtest::LogText("error.log");
        NiTexturingProperty* texturing = viewer->GetTexturingProperty();
        if (!*c.error)
        {
            EXPECT_EQ(errors, "") << c.name;
            ASSERT_NE(texturing, nullptr);
            // Each of the five maps must report its own slot as texture index, since the shaders'
            // samplers are filled by that index.
            for (uint32_t map = 0; map < 5; ++map)
            {
                NiTexturingProperty::ShaderMap* shaderMap = texturing->GetShaderMap(map);
                ASSERT_NE(shaderMap, nullptr) << map;
                EXPECT_NE(shaderMap->GetTexture(), nullptr) << map;
                EXPECT_EQ(shaderMap->GetTextureIndex(), map);
                EXPECT_EQ(shaderMap->GetClampMode(), NiTexturingProperty::WRAP_S_WRAP_T);
                EXPECT_EQ(shaderMap->GetFilterMode(), NiTexturingProperty::FILTER_BILERP);
            }
            // Slot 0 starts with the first normal map; UpdateFrame later swaps the current bump
            // frame into this same slot.
            EXPECT_EQ(texturing->GetShaderMap(0)->GetTexture(), viewer->GetNormalMaps()[0]);
            EXPECT_EQ(viewer->GetRoot()->FindPropertyOfType(NiProperty::TEXTURING), texturing);
        }
        else
        {
            EXPECT_NE(errors.find(c.error), std::string::npos) << c.name << ": " << errors;
            // One failed resource leaves no texturing property at all, not a partly filled one.
            EXPECT_EQ(texturing, nullptr) << c.name;
        }
        TearDown();
    }
    // The last case's TearDown destroyed the viewer. This gives the check below a new one, and the
    // framework's closing TearDown something to end.
    SetUp();

    // Without the renderer nothing is loaded.
    recorder.renderer = nullptr;
    // LoadResources is called directly because Initialize returns true even when resources fail,
    // as the cases above show.
    EXPECT_FALSE(viewer->LoadResources());
    EXPECT_NE(envtest::LogText("error.log").find("Failed to access D3DRenderer."),
              std::string::npos);
}

// Disabling the bump map wins over billows, as the case with both flags set shows. With both flags
// off the plain primary technique is wanted, and since it is not registered the fallback is taken
// with one error report.
TEST_F(WaterViewerTest, TheTechniqueFollowsTheSettingsAndFallsBack)
{
    ShaderFactory* factory = ShaderFactory::GetInstance();
    ASSERT_NE(factory, nullptr);
    std::vector<NiPointer<NiShader>> shaders;
    for (const char* name : {"EW_SHADER_PRIMARY_BILLOWS", "EW_SHADER_PRIMARY_NO_BUMP"})
    {
        shaders.push_back(new NiShader);
        shaders.back()->SetName(name);
        factory->InsertShader(shaders.back(), 0);
    }
    int32_t reports = 0;
    // The callback is a lambda without captures, so it reaches the counter through a static
    // pointer. That pointer leads to a local, so the callback has to be taken off before the test
    // returns.
    static int32_t* s_reports = nullptr;
    s_reports = &reports;
    ShaderFactory::SetErrorCallback([](const char*, uint32_t, uint32_t) {
        ++*s_reports;
        return 0;
    });
    struct Case
    {
        bool billows, noBump;
        const char* technique;
        int32_t reports;
    } cases[] = {{true, false, "EW_SHADER_PRIMARY_BILLOWS", 0},
                 {true, true, "EW_SHADER_PRIMARY_NO_BUMP", 0},
                 {false, true, "EW_SHADER_PRIMARY_NO_BUMP", 0},
                 {false, false, "EW_SHADER_FALL_BACK", 1}}; // "EW_SHADER_PRIMARY" is missing
    for (const Case& c : cases)
    {
        // The counter is shared by the cases and must start at zero in each, or the one report of
        // the last case could not be told apart.
        reports = 0;
        viewer->m_EnableBillows = c.billows;
        viewer->m_DisableBumpMap = c.noBump;
        EXPECT_EQ(viewer->ChooseTechnique(), c.technique);
        EXPECT_EQ(reports, c.reports) << c.technique;
    }
    ShaderFactory::SetErrorCallback(nullptr);
    // The factory outlives the test; shaders left in it would change which techniques later tests
    // find.
    for (const auto& shader : shaders)
        factory->RemoveShader(shader->GetName(), 0);
}

TEST_F(WaterViewerTest, FrameConstantsAndTheBumpFrameInGameTime)
{
    envtest::ScopedConstants constants(
        {"EW_WATER_COLOR", "EWCullMode", "EnvironmentWaterFillMode", "EWNormIntegrationStepOffset",
         "EW_BASE_TEXTURE_FACTOR", "WaveOffset", "EW_BILLOW_OFFSET", "EW_WATERFALL_LOOP_OFFSET",
         "SunLightSpecular", "WaterfallSpeed"});
    ASSERT_TRUE(viewer->LoadSettings());
    ASSERT_TRUE(viewer->Initialize());
    ASSERT_EQ(viewer->GetNormalMaps().size(), 4u);
    // These speeds are set after Initialize and still take effect, because UpdateFrame reads them
    // on each call.
    viewer->m_WaveSpeed = 0.7f;
    viewer->m_BillowSpeed = 0.3f;
    viewer->m_WaterfallSpeed = 1.5f;
    viewer->SetWaterColor(0.1f, 0.2f, 0.3f);
    WaterSimulation& water = *WaterSimulationOfWorld();
    water.m_LastVisualUpdate = 0.0f;
    // With the last visual update at 0 and an interval of 2 s, the blend is t / 2 capped at 1: t =
    // 0.25 gives 0.125, and t = 7.3 gives 1 instead of 3.65.
    water.m_VisualUpdateInterval = 2.0f;
    using C = envtest::ScopedConstants;
    struct Case
    {
        float t;
        // The index is the fraction of the loop times the map count, rounded down. For t = 0.99
        // that is 3.96, so map 3; t = 1.0 wraps to map 0; t = 7.3 gives 0.3 * 4 = 1.2, so map 1.
        int32_t normalMap; // 4 maps, one loop a second
        float blend;
    } cases[] = {{0.0f, 0, 0.0f}, {0.25f, 1, 0.125f}, {0.5f, 2, 0.25f},
                 {0.99f, 3, 0.495f}, {1.0f, 0, 0.5f}, {7.3f, 1, 1.0f}};
    for (const Case& c : cases)
    {
        viewer->UpdateFrame(c.t);
        EXPECT_EQ(EnvironmentWaterViewerSSImpl::GetAppliedNormalMapIndex(), c.normalMap) << c.t;
        EXPECT_EQ(viewer->GetTexturingProperty()->GetShaderMap(0)->GetTexture(),
                  viewer->GetNormalMaps()[size_t(c.normalMap)])
            << c.t;
        EXPECT_FLOAT_EQ(C::Floats("EWNormIntegrationStepOffset").at(0), c.blend) << c.t;
        // The wave offset is an angle kept within one turn, so it is checked by range and not by
        // value.
        const float wave = C::Floats("WaveOffset").at(0);
        EXPECT_GE(wave, 0.0f);
        EXPECT_LE(wave, 6.283f);
        // Billow and waterfall offsets keep only the fraction of time times speed. At t = 7.3 the
        // billow is 2.19, so 0.19, and the waterfall 10.95, so 0.95.
        const float billow = c.t * 0.3f;
        EXPECT_NEAR(C::Floats("EW_BILLOW_OFFSET").at(0), billow - std::floor(billow), 1e-5f);
        const float fall = c.t * 1.5f;
        EXPECT_NEAR(C::Floats("EW_WATERFALL_LOOP_OFFSET").at(0), fall - std::floor(fall), 1e-5f);
    }
    EXPECT_EQ(C::Floats("EW_WATER_COLOR"), (std::vector<float>{0.1f, 0.2f, 0.3f, 1.0f}));
    // In Direct3D 9, cull mode 2 drops clockwise faces and 3 counterclockwise ones, while fill
    // mode 3 is solid and 2 is wireframe. Going below the water and turning wireframe on therefore
    // swaps both numbers further down.
    EXPECT_EQ(C::Int("EWCullMode"), 2);
    EXPECT_EQ(C::Int("EnvironmentWaterFillMode"), 3);
    EXPECT_EQ(C::Floats("EW_BASE_TEXTURE_FACTOR").at(0), 0.125f);
    EXPECT_EQ(C::Floats("WaterfallSpeed").at(0), 1.5f);
    EXPECT_EQ(C::Floats("SunLightSpecular").size(), 4u);
    viewer->SetAboveWater(false);
    viewer->SetWireframe(true);
    viewer->UpdateFrame(8.0f);
    EXPECT_EQ(C::Int("EWCullMode"), 3);
    EXPECT_EQ(C::Int("EnvironmentWaterFillMode"), 2);

    // Without normal maps the bump step is skipped.
    viewer->m_NumNormalMaps = 0;
    // Initialize runs a second time on the same viewer and must drop the four old maps, not keep
    // them beside the new count of none.
    ASSERT_TRUE(viewer->Initialize());
    EXPECT_TRUE(viewer->GetNormalMaps().empty());
    EXPECT_EQ(viewer->GetTexturingProperty()->GetShaderMap(0), nullptr);
    EXPECT_EQ(viewer->GetNormalMapIndex(3.7f), -1);
    viewer->UpdateFrame(3.7f);
    EXPECT_EQ(viewer->GetTexturingProperty()->GetShaderMap(0), nullptr);
}

// Follows one tile from hidden to shown: cells are changed in place, the tiles are marked dirty,
// and a refill copies the cells into the texture sets and decides whether the tile is culled.
TEST_F(WaterViewerTest, TilesAreFilledFromTheCellsAndDryOnesHidden)
{
    ASSERT_TRUE(viewer->LoadSettings());
    std::vector<WaterCell>& cells = Cells();
    // A volume of 0.01 still counts as dry, so each tile starts hidden. The first fill happens
    // inside Initialize and leaves no tile dirty.
    for (WaterCell& cell : cells)
        cell.volume = cell.prevVolume = 0.01f;
    ASSERT_TRUE(viewer->Initialize());
    const int32_t tiles = viewer->GetTileCount();
    ASSERT_GT(tiles, 0);
    for (int32_t i = 0; i < tiles; ++i)
        EXPECT_TRUE(viewer->GetTile(i)->GetAppCulled()) << i;
    EXPECT_TRUE(viewer->GetDirtyTiles().empty());

    // One wet cell in the first tile shows that tile only.
    cells[0].volume = 0.5f;
    cells[0].surface = 3.0f;
    cells[0].prevSurface = 2.0f;
    cells[0].shoreEdge = 0.9f;
    cells[0].fall = 0.25f;
    cells[0].shoreFraction = 0.375f;
    viewer->SetAllTilesDirty();
    EXPECT_EQ(int32_t(viewer->GetDirtyTiles().size()), tiles);
    // A camera looking away from the world refills nothing; the flags stay.
    NiPointer<NiCamera> away = new NiCamera;
    away->AssignFrustum(ViewFrustum(-0.1f, 0.1f, 0.1f, -0.1f, 1.0f, 100.0f));
    away->SetTranslate(NiPoint3(-100000.0f, -100000.0f, 100000.0f));
    // The camera's world position is computed by Update; without it the translation above would
    // not yet count in the visibility test.
    away->Update(0.0f);
    // Several frames are run to show that an unseen tile keeps its flag for as long as it stays
    // out of view.
    for (int32_t frame = 0; frame < 3; ++frame)
        viewer->UpdateVisibleDirtyTiles(away);
    EXPECT_EQ(int32_t(viewer->GetDirtyTiles().size()), tiles);
    EXPECT_TRUE(viewer->GetTile(0)->GetAppCulled());
    // Without a camera every tile counts as seen.
    viewer->UpdateVisibleDirtyTiles(nullptr);
    EXPECT_TRUE(viewer->GetDirtyTiles().empty());
    EXPECT_FALSE(viewer->GetTile(0)->GetAppCulled());
    for (int32_t i = 1; i < tiles; ++i)
        EXPECT_TRUE(viewer->GetTile(i)->GetAppCulled()) << i;

    NiGeometryData* data = viewer->GetTile(0)->GetModelData();
    ASSERT_EQ(data->GetTextureSetCount(), 6u);
    // Sets 1 and 2 pair the previous value with the current one, so the shader can blend between
    // two visual updates: the surface goes from 2 to 3, the volume from 0.01 to 0.5.
    EXPECT_EQ(data->GetTextureSet(1)[0], NiPoint2(2.0f, 3.0f));
    EXPECT_EQ(data->GetTextureSet(2)[0], NiPoint2(0.01f, 0.5f));
    // The fall is taken off the shore edge: 0.9 - 0.25 = 0.65.
    EXPECT_FLOAT_EQ(data->GetTextureSet(4)[0].y, 0.9f - 0.25f);
    EXPECT_EQ(data->GetTextureSet(5)[0], NiPoint2(cells[0].prevShoreFraction, 0.375f));
    // Copied out because UpdateTileData writes the tile's data again. A refill alone must not move
    // current values into the previous ones, or the pair (2, 3) would become (3, 3).
    const std::vector<NiPoint2> before(data->GetTextureSet(1), data->GetTextureSet(1) + 6);
    viewer->UpdateTileData(0); // again without a visual update: the same values
    EXPECT_EQ(std::vector<NiPoint2>(data->GetTextureSet(1), data->GetTextureSet(1) + 6), before);

    // Billows off: sets 4 and 5 are zero.
    viewer->SetBillowsEnabled(false);
    // The data is fetched again after the billows are switched, so the check does not rest on the
    // earlier pointer.
    data = viewer->GetTile(0)->GetModelData();
    for (uint16_t set : {4, 5})
        for (uint16_t v = 0; v < data->GetVertexCount(); ++v)
            EXPECT_EQ(data->GetTextureSet(set)[v], NiPoint2(0.0f, 0.0f)) << set << " " << v;

    // Tile centres; an index outside the grid gives column and row -1.
    const float size = WORLD().GetWorldSize();
    const int32_t side = viewer->GetTilesPerSide();
    EXPECT_FLOAT_EQ(viewer->GetTileCentre(0).x, size / float(2 * side));
    // Index -3 becomes row -1, whose centre lies half a tile before the world's edge. With 2 tiles
    // per side, half a tile is a quarter of the world size.
    EXPECT_FLOAT_EQ(viewer->GetTileCentre(-3).y, -size / float(2 * side));
    // The valid indices run from 0 to tiles - 1; one past the end and -1 are both refused with
    // false.
    EXPECT_FALSE(viewer->UpdateTileData(tiles));
    EXPECT_FALSE(viewer->UpdateTileGeometry(-1));
}

// Checks the chain from cells to particles: a refill turns waterfall cells into emitter sources,
// and UpdateWaterfalls then gives birth to particles at a rate that grows with the number of
// sources.
TEST_F(WaterViewerTest, SteamRisesOverWaterfallCellsAtItsRate)
{
    ParticleModelSpec steamModel;
    steamModel.ownEmitter = false;
    ASSERT_TRUE(envtest::SaveCastModel("cast/environment/watersteam.nif",
                                       MakeParticleModel(steamModel)));
    ASSERT_TRUE(viewer->LoadSettings());
    viewer->m_CreateSteamObjects = true;
    viewer->m_Steam.particlesPerSecond = 10.0f;
    // A life of 100 s is far longer than the 0.15 s simulated, so no particle dies and the active
    // count equals the births.
    viewer->m_Steam.lifeSpan = 100.0f;
    std::vector<WaterCell>& cells = Cells();
    cells[0].volume = cells[1].volume = 1.0f;
    // Both cells lie in the first tile, so node 0 gets two sources and node 1 none.
    cells[0].fallIntoWater = cells[1].fallIntoWater = true;
    ASSERT_TRUE(viewer->Initialize());
    ASSERT_GT(viewer->GetTileCount(), 1);
    ASSERT_EQ(int32_t(viewer->GetWaterfallNodes().size()), viewer->GetTileCount());
    // The nodes are made after the first fill: their sources come with the next refill.
    EXPECT_EQ(viewer->GetWaterfallNodes()[0]->GetEmitter()->GetSources().size(), 0u);
    viewer->SetAllTilesDirty();
    viewer->UpdateVisibleDirtyTiles(nullptr);
    WaterfallNode& node = *viewer->GetWaterfallNodes()[0];
    ASSERT_NE(node.GetEmitter(), nullptr);
    ASSERT_EQ(node.GetEmitter()->GetSources().size(), 2u);
    EXPECT_EQ(viewer->GetWaterfallNodes()[1]->GetEmitter()->GetSources().size(), 0u);
    // The radius is half the spacing between cells: n cells along a side have n - 1 gaps across
    // the world.
    const float radius = 0.5f * WORLD().GetWorldSize() / float(WORLD().GetNumCellsPerSide() - 1);
    EXPECT_FLOAT_EQ(node.GetEmitter()->GetSources()[0].radius, radius);

    // Two sources at 10 a second: one particle every 0.05 s.
    struct Step
    {
        float dt;
        int32_t updates;
        uint32_t particles; // after the updates
    } steps[] = {{0.05f, 1, 1}, {0.05f, 1, 2}, {0.01f, 4, 2}, {0.01f, 1, 3}};
    float t = 0.0f;
    platform::CrtSrand(3);
    for (const Step& s : steps)
    {
        for (int32_t i = 0; i < s.updates; ++i)
        {
            t += s.dt;
            // UpdateWaterfalls takes the absolute game time, not the length of the step.
            viewer->UpdateWaterfalls(t);
        }
        EXPECT_EQ(node.GetParticleSystem()->GetPSysData()->GetActiveVertexCount(), s.particles)
            << t;
    }
    // A tile without waterfall cells only moves its clock.
    WaterfallNode& dryNode = *viewer->GetWaterfallNodes()[1];
    EXPECT_EQ(dryNode.GetParticleSystem()->GetPSysData()->GetActiveVertexCount(), 0u);
    // The dry node's clock keeps up with the game, so the time spent without sources does not
    // build up as births still owed.
    EXPECT_NEAR(dryNode.GetEmitter()->GetLastEmissionTime(), t, 1e-5f);

    // Births lie within a source's radius, at its height.
    WaterSteamEmitter::Source source{100.0f, 200.0f, 30.0f, 5.0f};
    WaterSteamSettings settings;
    NiPointer<WaterSteamEmitter> emitter = new WaterSteamEmitter(settings);
    emitter->AddSource(source);
    // The position is random within the disc, so it is drawn many times. The distance gets a small
    // tolerance for rounding, while the height is copied and must match exactly.
    for (int32_t i = 0; i < 50; ++i)
    {
        NiPoint3 position;
        NiPSysParticleRecord record;
        emitter->PlaceNewParticle(position, record);
        EXPECT_LE(std::hypot(position.x - 100.0f, position.y - 200.0f), 5.0f + 1e-4f);
        EXPECT_EQ(position.z, 30.0f);
    }
}
