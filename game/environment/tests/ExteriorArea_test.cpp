#include "game/environment/CExteriorAreaImpl.h"
#include "game/environment/EnvironmentModels.h"
#include "game/environment/tests/EnvironmentTestSupport.h"

#include "engine/main/NiCamera.h"
#include "engine/main/NiGeometryData.h"
#include "engine/main/NiPoint2.h"
#include "engine/main/NiTexture.h"
#include "engine/main/NiTexturingProperty.h"
#include "engine/main/NiTriShape.h"
#include "engine/main/NiTriShapeData.h"
#include "engine/main/NiTriStrips.h"
#include "engine/main/NiWireframeProperty.h"
#include "game/environment/CWeatherSystemImpl.h"
#include "game/environment/GraphicTiledGrid.h"
#include "game/environment/GroundViewerImpl.h"
#include "game/navigation/CCellPartitionSystemImpl.h"
#include "game/graphics/GraphicDataImpl.h"
#include "game/world/GroundSurfaceManager.h"
#include "game/world/World.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

namespace
{
constexpr float kTiles = 2, kCells = 8, kCellSize = 100;
// The world's side length S, taken from the world built in SetUp.
float kSize = 0.0f;

class ExteriorAreaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both numbers return in the expected tilings below. Their types are appended, as the
        // store reads its values by type.
        envtest::UseStoreWith({{"groundviewer.ini", "surfaceiterationsperunit=0.01\n"},
                               {"weather.ini", "cloudsizefactor=2\n"},
                               {"datatypes.ini", "surfaceiterationsperunit=float\n"
                                                 "cloudsizefactor=float\n"}});
        ASSERT_TRUE(WORLD().Initialize(int32_t(kTiles), int32_t(kCells), kCellSize));
        kSize = WORLD().GetWorldSize();
        ASSERT_GT(kSize, 0.0f);
        // Images and models are in place before any test builds the exterior. The logs are emptied
        // last, so that a test reads only its own messages.
        envtest::WriteCastImages({"cast/environment/cloud1.bmp", "cast/environment/cloud2.bmp",
                                  "cast/environment/cloudmask.bmp", "cast/ground/gras.bmp",
                                  "cast/ground/ice.bmp", "cast/environment/mountains.bmp"});
        ASSERT_TRUE(envtest::SaveCastModel("cast/environment/skydome.nif", MakeSkydomeModel()));
        ASSERT_TRUE(envtest::SaveCastModel("cast/environment/panorama.nif", MakePanoramaModel()));
        envtest::ClearLogs();
    }
    void TearDown() override
    {
        CExteriorAreaImpl& exterior = EXTERIORAREA();
        // Ended first, so that the switches below are only stored and build nothing.
        exterior.Terminate();
        exterior.SetSkydomeEnabled(true);
        exterior.SetCloudsEnabled(true);
        exterior.m_SkydomeVisible = true;
        std::filesystem::remove_all(envtest::WorkFolder() + "/cast/environment");
        GRAPHICDATA().Initialize();
    }

    // Distance from the world's centre in the ground plane; the height is left out.
    static float Radius(const NiPoint3& p)
    {
        return std::hypot(p.x - kSize / 2, p.y - kSize / 2);
    }
};
} // namespace

TEST_F(ExteriorAreaTest, TheSkirtReachesFromTheTerrainToATransparentRing)
{
    CExteriorAreaImpl& exterior = EXTERIORAREA();
    ASSERT_TRUE(exterior.Initialize());
    EXPECT_FLOAT_EQ(exterior.GetPanoramaRadius(), 3.5f * kSize);
    auto* ground = NiDynamicCast(NiTriShape, exterior.GetExteriorGround());
    ASSERT_NE(ground, nullptr);
    auto* data = NiDynamicCast(NiTriShapeData, ground->GetModelData());
    ASSERT_NE(data, nullptr);
    // Four corners and two rings of 18 make 40 vertices. Corners to inner ring takes 4 + 18 = 22
    // triangles, ring to ring 2 x 18 = 36, together 58.
    ASSERT_EQ(data->GetVertexCount(), 40u);
    ASSERT_EQ(data->GetTriangleCount(), 58u);
    const NiPoint3* v = data->GetVertices();
    const NiColorA* colours = data->GetColors();
    // The height is taken from the mesh itself, so the two corner checks are about x and y, and
    // about both corners being level.
    const float z0 = v[0].z;
    EXPECT_EQ(v[0], NiPoint3(kSize, kSize, z0));
    EXPECT_EQ(v[2], NiPoint3(0.0f, 0.0f, z0));
    for (int32_t k = 0; k < 18; ++k)
    {
        // Vertices 4 to 21 are the inner ring, 22 to 39 the outer one. Alpha 1 on the first and 0
        // on the second makes the ground fade out between 2 S and 3.5 S.
        EXPECT_NEAR(Radius(v[4 + k]), 2.0f * kSize, 0.5f) << k;
        EXPECT_NEAR(Radius(v[22 + k]), 3.5f * kSize, 0.5f) << k;
        EXPECT_EQ(colours[4 + k].a, 1.0f) << k;
        EXPECT_EQ(colours[22 + k].a, 0.0f) << k;
    }
    // The skirt continues the terrain's tiling: u = (S - x) / S x T, v = y / S x T with
    // T = n x iterations x S / (n - t) for n ground vertices a side in t tiles.
    GraphicTiledGrid tiling;
    tiling.ComputeSetupData(WORLD().GetNumCellsPerSide());
    const int32_t t = tiling.GetTilesPerSide();
    // Neighbouring tiles share their border vertices: two tiles of nine vertices a side have 2 x 8
    // + 1 = 17 and not 18.
    const float n = float(t * (tiling.GetVerticesPerTileSide() - 1) + 1);
    const NiPoint2* uv = data->GetTextureSet(0);
    const float repeat = n * 0.01f * kSize / (n - float(t));
    // By the formula above, u = v = T belongs to the corner x = 0, y = S, and u = 0 to x = S.
    EXPECT_NEAR(uv[1].x, repeat, 1e-4f);
    EXPECT_NEAR(uv[1].y, repeat, 1e-4f);
    EXPECT_NEAR(uv[3].x, 0.0f, 1e-6f);
    // Every vertex is used; the corners and the ring are closed.
    std::set<uint16_t> used;
    const uint16_t* triangles = data->GetTriList();
    // A set drops the repeats among the 174 indices, so a size of 40 means that no vertex is left
    // out.
    for (uint32_t i = 0; i < 58u * 3u; ++i)
        used.insert(triangles[i]);
    EXPECT_EQ(used.size(), 40u);

    // The clouds: a square of 8 S at height 2000, two layers on two coordinate sets.
    auto* clouds = NiDynamicCast(NiTriStrips, exterior.GetCloudPlane());
    ASSERT_NE(clouds, nullptr);
    EXPECT_STREQ(clouds->GetName(), "CloudPlane");
    NiGeometryData* cloudData = clouds->GetModelData();
    ASSERT_EQ(cloudData->GetVertexCount(), 4u);
    // The square is centred on the world: S / 2 plus and minus 4 S gives 4.5 S and -3.5 S.
    EXPECT_EQ(cloudData->GetVertices()[0], NiPoint3(4.5f * kSize, -3.5f * kSize, 2000.0f));
    // 0.01 and 2 are the two settings from SetUp. With S = 1600 the result would be 10.24 repeats.
    const float cloudRepeat = 4.0f * kSize * 0.01f * 2.0f * 0.08f;
    EXPECT_FLOAT_EQ(cloudData->GetTextureSet(0)[3].x, cloudRepeat);
    // At the same corner the second set is at 1, whatever the world's size, while the first grows
    // with S.
    EXPECT_EQ(cloudData->GetTextureSet(1)[3], NiPoint2(1.0f, 1.0f));
    auto* texturing = static_cast<NiTexturingProperty*>(
        clouds->FindPropertyOfType(NiProperty::TEXTURING));
    ASSERT_NE(texturing, nullptr);
    EXPECT_NE(texturing->GetBaseMap(), nullptr);
    ASSERT_NE(texturing->GetShaderMap(1), nullptr);
    // The texture index of a map is the coordinate set it reads, so each layer can be tiled on its
    // own.
    EXPECT_EQ(texturing->GetShaderMap(0)->GetTextureIndex(), 0u);
    EXPECT_EQ(texturing->GetShaderMap(1)->GetTextureIndex(), 1u);

    // Panorama and sky dome: the models of the graphic data, scaled to the panorama radius
    // (the dome a tenth larger) about the world's centre.
    ASSERT_NE(exterior.GetPanorama(), nullptr);
    ASSERT_NE(exterior.GetSkydome(), nullptr);
    // The bound is the model's after scaling, so the check does not depend on the size the model
    // was made with.
    EXPECT_NEAR(exterior.GetPanorama()->GetWorldBound().m_fRadius, 3.5f * kSize, 1.0f);
    EXPECT_NEAR(exterior.GetSkydomeRadius(), 3.5f * kSize * 1.1f, 1.0f);
    EXPECT_FLOAT_EQ(exterior.GetSkydome()->GetTranslate().x, kSize / 2);
    // A visible dome fills the background, so clearing it is not needed.
    EXPECT_FALSE(exterior.NeedsBackgroundClear());

    // The fog ends at 1.25 times the dome's radius.
    envtest::RecordingRenderer recorder;
    CWeatherSystemImpl& weather = WEATHERSYSTEM();
    // The weather system needs a renderer, which is why the recorder is created just before.
    ASSERT_TRUE(weather.InitDevice());
    weather.SetFog(0.5f);
    // The dome's radius is 3.85 S, so the fog ends at about 4.81 S.
    EXPECT_FLOAT_EQ(GROUNDVIEWER().m_FogFarDist, 1.25f * exterior.GetSkydomeRadius());
    // The weather system outlives the recorder, so its flag is taken back while the renderer still
    // exists.
    weather.SetInitialized(false);
}

// The parts are built in the order clouds, ground, panorama, dome, and the first failure ends the
// build. A missing image still leaves its own object behind, as with the cloud mask and the
// clouds; a missing model leaves none.
TEST_F(ExteriorAreaTest, AMissingResourceStopsTheBuildAndIsLogged)
{
    struct Case
    {
        const char* missing;
        bool clouds, ground, panorama, skydome; // built before the failure
        const char* debug;
    } cases[] = {
        {"cast/environment/cloudmask.bmp", true, false, false, false, ""},
        {"cast/ground/ice.bmp", true, true, false, false, ""},
        {"cast/environment/panorama.nif", true, true, false, false,
         "load graphic data (panorama/environment) failed"},
        {"cast/environment/skydome.nif", true, true, true, false,
         "load graphic data (skydome/environment) failed"},
    };
    CExteriorAreaImpl& exterior = EXTERIORAREA();
    for (const Case& c : cases)
    {
        // Run again for each case, because it writes back the file that the case before removed
        // and empties the logs.
        SetUp();
        std::filesystem::remove(envtest::WorkFolder() + "/" + c.missing);
        // Without this scan the graphic data would still know the removed file.
        GRAPHICDATA().Initialize();
        EXPECT_FALSE(exterior.Initialize()) << c.missing;
        EXPECT_FALSE(exterior.IsInitialized()) << c.missing;
        EXPECT_EQ(exterior.GetCloudPlane() != nullptr, c.clouds) << c.missing;
        EXPECT_EQ(exterior.GetExteriorGround() != nullptr, c.ground) << c.missing;
        EXPECT_EQ(exterior.GetPanorama() != nullptr, c.panorama) << c.missing;
        EXPECT_EQ(exterior.GetSkydome() != nullptr, c.skydome) << c.missing;
        // An empty text marks the cases where no message is looked for.
        if (*c.debug)
        {
            EXPECT_NE(envtest::LogText("debug.log").find(c.debug), std::string::npos)
                << envtest::LogText("debug.log");
        }
        // What a failed build left behind is no surroundings: a level's textures are kept for
        // the next build.
        exterior.SetGroundTexture("sand", "");
        // No image of this name was written. It is accepted because nothing is built; on a built
        // exterior an unknown name is refused, as a later test shows.
        exterior.SetPanoramaTexture("hills", "");
        std::string name, folder;
        exterior.GetGroundTexture(name, folder);
        EXPECT_EQ(name, "sand") << c.missing;
        exterior.GetPanoramaTexture(name, folder);
        EXPECT_EQ(name, "hills") << c.missing;
        // Drops the parts left behind, so that the null checks of the next case see only its own
        // build.
        exterior.Terminate();
    }
}

TEST_F(ExteriorAreaTest, SkyColourFollowsTheCloudinessAndTheCloudsDriftInGameTime)
{
    // The constants must be registered before the clouds move, or there would be nothing to read
    // back at the end.
    envtest::ScopedConstants constants({"Tex1Transform", "Tex2Transform"});
    CExteriorAreaImpl& exterior = EXTERIORAREA();
    ASSERT_TRUE(exterior.Initialize());
    exterior.SetSkydomeColor(0.8f, 0.6f, 0.4f, 0.2f);
    // The alpha of 0.2 passed in is ignored: the dome's colour is always opaque here.
    EXPECT_EQ(exterior.GetSkydomeColor().a, 1.0f);
    const struct
    {
        // The factor is 1 - cloudiness / 2: at 0.5 it is 0.75, which turns red 0.8 into 0.6.
        float cloudiness, factor;
    } skies[] = {{0.0f, 1.0f}, {1.0f, 0.5f}, {0.5f, 0.75f}};
    for (const auto& sky : skies)
    {
        exterior.SetCloudiness(sky.cloudiness);
        const NiColorA& colour = exterior.GetCurrentSkyColor();
        EXPECT_FLOAT_EQ(colour.r, 0.8f * sky.factor) << sky.cloudiness;
        EXPECT_FLOAT_EQ(colour.b, 0.4f * sky.factor) << sky.cloudiness;
        EXPECT_EQ(colour.a, 1.0f);
    }
    // A hidden dome keeps its colour.
    exterior.m_SkydomeVisible = false;
    exterior.SetCloudiness(0.0f);
    // A cloudiness of 0 would give 0.8, but the colour stays at the 0.6 left by the last row of
    // the table.
    EXPECT_FLOAT_EQ(exterior.GetCurrentSkyColor().r, 0.6f);
    exterior.m_SkydomeVisible = true;

    NiPointer<NiCamera> camera = new NiCamera;
    camera->SetTranslate(NiPoint3(0.0f, 0.0f, 500.0f));
    camera->Update(0.0f);
    const struct
    {
        // The drift is steps x cloudiness x 0.0005 plus 0.0002. The second part is added once a
        // call and not once a step: two steps give 0.0012, not 0.0014. Without steps or without a
        // camera nothing is added.
        int32_t steps;
        float cloudiness;
        bool camera;
        float growth;
    } frames[] = {{0, 1.0f, true, 0.0f},      // paused: no drift
                  {1, 0.0f, true, 0.0002f},   // clear sky: still a little
                  {2, 1.0f, true, 0.0012f},   // 2 x 0.0005 + 0.0002
                  {1, 0.5f, false, 0.0f}};    // no camera
    for (const auto& frame : frames)
    {
        exterior.SetCloudiness(frame.cloudiness);
        // The offset carries over from frame to frame, so only the growth is compared.
        const float before = exterior.GetCloudOffset();
        // The conversion is written out so that both arms of the choice are plain pointers.
        exterior.MoveClouds(frame.steps, frame.camera ? camera.operator NiCamera*() : nullptr);
        EXPECT_NEAR(exterior.GetCloudOffset() - before, frame.growth, 1e-6f) << frame.steps;
    }
    const float offset = exterior.GetCloudOffset();
    const std::vector<float> first = envtest::ScopedConstants::Floats("Tex1Transform");
    const std::vector<float> second = envtest::ScopedConstants::Floats("Tex2Transform");
    ASSERT_EQ(first.size(), 16u);
    ASSERT_EQ(second.size(), 16u);
    // In the 4 x 4 matrix, elements 8 and 9 are the first two of the third row, which shifts
    // two-part texture coordinates. The first layer thus drifts along u and the second along v,
    // one and a half times as far.
    EXPECT_FLOAT_EQ(first[8], offset);
    EXPECT_FLOAT_EQ(second[9], 1.5f * offset);
    EXPECT_EQ(first[0], 1.0f);
    EXPECT_EQ(first[9], 0.0f);
    // The camera's height of 500 plus 2000: the plane follows the camera upwards.
    EXPECT_FLOAT_EQ(exterior.GetCloudPlane()->GetTranslate().z, 2500.0f);
    // The drift survives a new build.
    ASSERT_TRUE(exterior.Initialize());
    EXPECT_EQ(exterior.GetCloudOffset(), offset);
}

TEST_F(ExteriorAreaTest, SwitchesTexturesAndTheBorderSurface)
{
    CExteriorAreaImpl& exterior = EXTERIORAREA();
    // Before the build an enabled switch is only stored.
    exterior.SetSkydomeEnabled(false);
    exterior.SetSkydomeEnabled(true);
    EXPECT_EQ(exterior.GetSkydome(), nullptr);
    ASSERT_TRUE(exterior.Initialize());
    exterior.SetSkydomeEnabled(false);
    // On a built exterior the switch acts at once: the dome goes, its radius reads 0 and the
    // background must be cleared.
    EXPECT_EQ(exterior.GetSkydome(), nullptr);
    EXPECT_TRUE(exterior.NeedsBackgroundClear());
    EXPECT_EQ(exterior.GetSkydomeRadius(), 0.0f);
    exterior.SetSkydomeEnabled(true);
    // The dome comes back without a new call of Initialize.
    EXPECT_NE(exterior.GetSkydome(), nullptr);
    EXPECT_FALSE(exterior.NeedsBackgroundClear());

    std::string name, folder;
    exterior.SetPanoramaTexture("nosuch", "");
    exterior.GetPanoramaTexture(name, folder);
    // An unknown texture is refused, and the name in use stays.
    EXPECT_EQ(name, "panorama");
    exterior.SetPanoramaTexture("mountains", "");
    exterior.GetPanoramaTexture(name, folder);
    EXPECT_EQ(name, "mountains");
    EXPECT_EQ(folder, "environment");
    exterior.SetPanoramaTexture("", "elsewhere");
    exterior.GetPanoramaTexture(name, folder);
    EXPECT_EQ(name, "mountains");

    // The ground's surface reaches the two outermost rows and columns of cells.
    const int32_t grass = GROUNDSURFACEMANAGER().FindSurfaceIndex("snow");
    ASSERT_GT(grass, 0);
    exterior.SetGroundTexture("snow", "");
    exterior.GetGroundTexture(name, folder);
    EXPECT_EQ(name, "snow");
    EXPECT_EQ(folder, "ground");
    const World& world = WORLD();
    const int32_t n = world.GetNumCellsPerSide();
    const std::vector<GroundCell>& cells = world.m_GroundGrid.GetCells();
    // A cell's index is column + row x n. Cells 0 and 1 + n lie in the two outer rows and columns,
    // 2 + 2 n is the first one inside the border, and the last check takes the last column of the
    // last row but one.
    EXPECT_EQ(cells[0].surface, grass);
    EXPECT_EQ(cells[size_t(1 + n)].surface, grass);
    EXPECT_NE(cells[size_t(2 + 2 * n)].surface, grass);
    EXPECT_EQ(cells[size_t(n - 1 + (n - 2) * n)].surface, grass);

    // The wireframe property reaches all four objects.
    exterior.SetWireframe(true);
    ASSERT_NE(exterior.GetWireframeProperty(), nullptr);
    // Flag 1 means that wireframe is on. All four objects hold the same property object, so one
    // change of the flag reaches them together.
    EXPECT_EQ(exterior.GetWireframeProperty()->GetFlags(), 1u);
    for (NiAVObject* object : {exterior.GetExteriorGround(), exterior.GetCloudPlane(),
                               exterior.GetPanorama(), exterior.GetSkydome()})
        EXPECT_EQ(object->FindPropertyOfType(NiProperty::WIREFRAME),
                  exterior.GetWireframeProperty());
}
