// The radar map over small worlds: texture sizes and passes, the ground, water and object
// colours read back from the uploaded canvas, the actor blocks at the texture's edge, the view
// canvas with the focus rings and the view outline, the ground points of the corner rays, the
// jumps of the camera and the hand-over of both textures to the front end.
#include "game/graphics/CRadarMapImpl.h"

#include "game/graphics/tests/GraphicsTestSupport.h"
#include "game/graphics/tests/GroundCastFolder.h"

#include "engine/dx9/NiDX9Library.h"
#include "engine/dx9/NiDX9Renderer.h"
#include "engine/main/NiCamera.h"
#include "engine/main/NiPixelData.h"
#include "engine/main/NiProperty.h"
#include "engine/main/NiSourceTexture.h"
#include "game/data/ObjectDefinitionStore.h"
#include "game/focus/CFocusSystemImpl.h"
#include "game/graphics/CameraSystemImpl.h"
#include "game/graphics/DirectCameraControllerImpl.h"
#include "game/graphics/GraphicUtil.h"
#include "game/hud/FrontEndImpl.h"
#include "game/navigation/CCellPartitionSystemImpl.h"
#include "game/shell/EventSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/GroundGrid.h"
#include "game/world/ParameterKeys.h"
#include "game/world/WaterSimulation.h"
#include "game/world/World.h"
#include "platform/d3d9/RecordingDevice.h"

#include <array>
#include <filesystem>
#include <initializer_list>
#include <string>

namespace
{
using Rgba = std::array<int, 4>;
constexpr Rgba kWater{80, 120, 210, 255};
constexpr Rgba kPlant{0, 255, 0, 255};
constexpr Rgba kObstacle{255, 128, 0, 255};
constexpr Rgba kActor{255, 255, 0, 255};
constexpr Rgba kOutline{220, 240, 110, 255};
constexpr Rgba kWhite{255, 255, 255, 255};
constexpr Rgba kClear{0, 0, 0, 0};

void UseData(const char* folder)
{
    DATA() = ObjectDefinitionStore(std::string(TAMBER_SOURCE_DIR) + folder);
    DATA().AddObjectDirectory("init");
    DATA().AddDataTypeDirectory("init");
    ASSERT_TRUE(DATA().Init());
}

Rgba PixelOf(const uint8_t* bytes, uint32_t width, int32_t x, int32_t y)
{
    const uint8_t* p = bytes + (size_t(x) + size_t(y) * width) * 4;
    return {p[0], p[1], p[2], p[3]};
}

// The texel as uploaded to the canvas's texture.
Rgba Uploaded(const PixelCanvas& canvas, int32_t x, int32_t y)
{
    NiPixelData* data = canvas.GetTexture()->GetSourcePixelData();
    return PixelOf(data->GetPixels(0), canvas.GetWidth(), x, y);
}

// The texel of the canvas's own copy, uploaded or not.
Rgba Drawn(const PixelCanvas& canvas, int32_t x, int32_t y)
{
    return PixelOf(canvas.GetPixels().data(), canvas.GetWidth(), x, y);
}

class RadarMapTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        graphicstest::ClearLogs();
        UseData("/game/world/tests/fixtures");
        gametest::UseGroundCastFolder(std::filesystem::path(graphicstest::WorkFolder()));
        GAMEOBJECTMANAGER().Reset();
        // Destroyed objects stay in the partition's lists, as objects gone in between do.
        GAMEOBJECTMANAGER().RemovalSteps().clear();
        EVENTSYSTEM().Clear();
    }
    void TearDown() override
    {
        RADARMAP().Terminate();
        FOCUSSYSTEM().ResetFocus();
        FRONTEND().SetRadarMapTexture(nullptr, 1.0f, 1.0f);
        FRONTEND().SetRadarMapFovTexture(nullptr);
        GAMEOBJECTMANAGER().Reset();
        GAMEOBJECTMANAGER().RemovalSteps() = savedSteps;
        CAMERASYSTEM().RemoveAllCameras();
        CAMERASYSTEM().SetMaster(0);
        CELLPARTITIONSYSTEM().Clear();
        WORLD().Shutdown();
        EVENTSYSTEM().Clear();
        if (renderer)
        {
            renderer = nullptr;
            NiDX9Shutdown();
            NiProperty::ReleaseDefaultProperties();
        }
        DATA() = ObjectDefinitionStore(graphicstest::WorkFolder());
    }

    // A flat dry world of n cells per side, 200 apart, all of the surface with no cover.
    void MakeWorld(int32_t tiles, int32_t cellsPerTile, int32_t surface)
    {
        ASSERT_TRUE(WORLD().Initialize(tiles, cellsPerTile, 200.0f));
        for (GroundCell& cell : WORLD().m_GroundGrid.GetCells())
            cell.surface = surface;
        for (float& height : WORLD().m_GroundGrid.GetHeights())
            height = 0.0f;
        WORLD().m_GroundGrid.UpdateNormals();
        ASSERT_TRUE(CELLPARTITIONSYSTEM().ReInit(false));
    }
    static int32_t Cell(int32_t column, int32_t row)
    {
        return column + row * WORLD().GetNumCellsPerSide();
    }
    static GroundCell& Ground(int32_t cell)
    {
        return WORLD().m_GroundGrid.GetCells()[size_t(cell)];
    }
    // A filed object with the given flags, at the centre of the cell.
    static std::shared_ptr<GameObject> Object(std::initializer_list<const char*> flags,
                                              int32_t cell)
    {
        auto object = GAMEOBJECTMANAGER().CreateObject("thing", "test", false, 0);
        for (const char* flag : flags)
            EXPECT_TRUE(object->AddBoolVariable(flag, true)) << flag;
        const int32_t n = WORLD().GetNumCellsPerSide();
        *object->FindVec3Variable(TRANSLATION) =
            NiPoint3(float(cell % n) * 200.0f, float(cell / n) * 200.0f, 0.0f);
        return object;
    }
    // Tick handlers left once removed records have been compacted.
    static size_t LiveTickHandlers()
    {
        EventSystemImpl& events = EVENTSYSTEM();
        events.Start(events.GetTime());
        events.Update(0.0f);
        events.Stop();
        return events.GetHandlerCount(evtTimer);
    }
    // Runs whole passes of UpdateTexture; how many calls the last one took.
    static int Pass()
    {
        CRadarMapImpl& radar = RADARMAP();
        int calls = 0;
        do
        {
            radar.UpdateTexture(EventData{});
            ++calls;
        } while (radar.GetNextRow() != 0 && calls < 1000);
        return calls;
    }
    // The map texel of a cell.
    static Rgba MapTexel(int32_t cell)
    {
        const CRadarMapImpl& radar = RADARMAP();
        const int32_t n = int32_t(radar.GetGridSize());
        return Uploaded(*radar.GetMapCanvas(), cell % n, n - 1 - cell / n);
    }

    // A recording renderer of 1024 x 512 and the game's master camera over the map.
    void MakeCamera()
    {
        driver.Install();
        NiProperty::CreateDefaultProperties();
        NiDX9Initialize();
        NiDX9Renderer::CreationArguments k = graphicstest::RecordingRendererArguments();
        k.m_uiWidth = 1024;
        k.m_uiHeight = 512;
        renderer = NiDX9Renderer::Create(k);
        ASSERT_NE(renderer, nullptr);
        UseData("/data");
        ASSERT_TRUE(CAMERASYSTEM().Initialize());
        ASSERT_NE(CAMERASYSTEM().GetMasterCamera(), nullptr);
        camera = GAMEOBJECTMANAGER().FindObject(CAMERASYSTEM().GetMaster());
        ASSERT_TRUE(camera);
    }

    std::vector<GameObjectManager::RemovalStep> savedSteps = GAMEOBJECTMANAGER().RemovalSteps();
    platform::RecordingDriver driver;
    NiDX9RendererPtr renderer;
    std::shared_ptr<GameObject> camera;
};

TEST_F(RadarMapTest, InitializeSizesTheMapAndEveryPassPaintsAtLeastOneRowPerCall)
{
    struct Case
    {
        int32_t tiles, cellsPerTile;
        uint32_t grid, texture;
        int calls;
    };
    for (const Case& c : {Case{1, 2, 2, 2, 2}, Case{1, 5, 5, 8, 5}, Case{1, 33, 33, 64, 11},
                          Case{8, 33, 257, 512, 11}})
    {
        SCOPED_TRACE(c.grid);
        MakeWorld(c.tiles, c.cellsPerTile, 7);
        const size_t handlers = LiveTickHandlers();
        CRadarMapImpl& radar = RADARMAP();
        ASSERT_TRUE(radar.Initialize());
        EXPECT_TRUE(radar.IsInitialized());
        EXPECT_TRUE(radar.IsEnabled());
        EXPECT_EQ(radar.GetGridSize(), c.grid);
        EXPECT_EQ(radar.GetTextureSize(), c.texture);
        EXPECT_FLOAT_EQ(radar.GetTextureScale(), float(c.grid) / float(c.texture));
        EXPECT_EQ(radar.GetMapCanvas()->GetWidth(), c.texture);
        EXPECT_EQ(radar.GetViewCanvas()->GetWidth(), 128u);
        EXPECT_EQ(LiveTickHandlers(), handlers + 2);
        EXPECT_EQ(FRONTEND().GetRadarTexture(), radar.GetMapCanvas()->GetTexture());

        // Nothing is uploaded before the pass's last call.
        for (int i = 0; i + 1 < c.calls; ++i)
            radar.UpdateTexture(EventData{});
        EXPECT_NE(radar.GetNextRow(), 0u);
        EXPECT_EQ(Uploaded(*radar.GetMapCanvas(), 0, int32_t(c.grid) - 1), kClear);
        radar.UpdateTexture(EventData{});
        EXPECT_EQ(radar.GetNextRow(), 0u);
        EXPECT_EQ(Uploaded(*radar.GetMapCanvas(), 0, int32_t(c.grid) - 1)[3], 255);
        EXPECT_EQ(Pass(), c.calls);

        radar.Terminate();
        EXPECT_FALSE(radar.IsInitialized());
        EXPECT_FALSE(radar.IsEnabled());
        EXPECT_EQ(radar.GetMapCanvas(), nullptr);
        EXPECT_EQ(FRONTEND().GetRadarTexture(), nullptr);
        EXPECT_EQ(radar.GetTextureSize(), 0u);
        EXPECT_EQ(radar.GetGridSize(), 0u);
        EXPECT_EQ(LiveTickHandlers(), handlers);
        EXPECT_FALSE(radar.UpdateTexture(EventData{}));
        WORLD().Shutdown();
    }
}

TEST_F(RadarMapTest, AnInitializeAfterANewWorldKeepsOneHandlerOfEachName)
{
    MakeWorld(1, 5, 7);
    ASSERT_TRUE(RADARMAP().Initialize());
    const size_t handlers = LiveTickHandlers();
    WORLD().Shutdown();
    MakeWorld(1, 9, 7);
    ASSERT_TRUE(RADARMAP().Initialize());
    EXPECT_EQ(RADARMAP().GetGridSize(), 9u);
    EXPECT_EQ(RADARMAP().GetTextureSize(), 16u);
    EXPECT_EQ(LiveTickHandlers(), handlers);
    // The map is painted on every third tick, a row at a time on this small grid.
    EventSystemImpl& events = EVENTSYSTEM();
    events.Start(events.GetTime());
    for (int i = 0; i < 6; ++i)
        events.Update(0.04f);
    events.Stop();
    EXPECT_EQ(RADARMAP().GetNextRow(), 2u);
}

TEST_F(RadarMapTest, GroundColoursAreShadedBrightenedByCoverAndNeverLeaveTheByteRange)
{
    MakeWorld(1, 5, 7);
    struct Case
    {
        int32_t cell;
        int32_t surface;
        float cover;
        Rgba expected;
    };
    // Without a master light the shade is raised to 0.5.
    const Case cases[] = {
        {Cell(0, 0), 12, 0.5f, {124, 108, 79, 255}},  // (0.5 x colour + 0.125) x 255
        {Cell(1, 0), 4, 1.0f, {179, 182, 183, 255}},  // snow with full cover
        {Cell(2, 0), 3, 1.0f, {63, 63, 63, 255}},     // outside the table: black plus cover
        {Cell(3, 0), 99, 9.0f, {255, 255, 255, 255}}, // damaged cover: held at 255
        {Cell(4, 0), 7, -3.0f, {0, 0, 0, 255}},       // damaged cover: held at 0
        {Cell(0, 4), 16, 0.0f, {58, 57, 46, 255}},    // 16 is coloured as 8
    };
    for (const Case& c : cases)
    {
        Ground(c.cell).surface = c.surface;
        Ground(c.cell).layer[0] = c.cover;
    }
    // A wet cell is water whatever its ground.
    Ground(Cell(2, 2)).surface = 12;
    WORLD().GetWaterSimulation()->GetCells()[size_t(Cell(2, 2))].volume = 1.0f;

    ASSERT_TRUE(RADARMAP().Initialize());
    Pass();
    for (const Case& c : cases)
        EXPECT_EQ(MapTexel(c.cell), c.expected) << c.cell;
    EXPECT_EQ(MapTexel(Cell(2, 2)), kWater);
    // Grid row 0 is the bottom line of the world's corner of the texture.
    EXPECT_EQ(Uploaded(*RADARMAP().GetMapCanvas(), 0, 4), (Rgba{124, 108, 79, 255}));
    EXPECT_EQ(Uploaded(*RADARMAP().GetMapCanvas(), 5, 4), kClear); // outside the world
}

TEST_F(RadarMapTest, ActorsPlantsAndObstaclesArePaintedOverTheGroundAtTheEndOfThePass)
{
    MakeWorld(1, 5, 7);
    CCellPartitionSystemImpl& partition = CELLPARTITIONSYSTEM();
    // An actor marks a 2 x 2 block: its texel, the one to the right and the two below them.
    const auto walker = Object({"actor"}, Cell(1, 2));
    partition.AddOccupant(Cell(1, 2), walker->GetId());
    // Occupants without ACTOR and obstacles that are gone leave the ground showing.
    const auto idle = Object({"plant"}, Cell(3, 3));
    partition.AddOccupant(Cell(3, 3), idle->GetId());
    const auto gone = Object({"obstacle", "plant"}, Cell(3, 3));
    *gone->FindVec3Variable(DIMENSION) = NiPoint3(20.0f, 20.0f, 10.0f);
    ASSERT_TRUE(partition.AddObject(gone));
    GAMEOBJECTMANAGER().DestroyObject(gone->GetId());
    // Of several obstacles in a cell the first that exists decides.
    const auto shrub = Object({"obstacle", "plant"}, Cell(0, 0));
    const auto rock = Object({"obstacle"}, Cell(0, 0));
    for (const auto& o : {shrub, rock})
    {
        *o->FindVec3Variable(DIMENSION) = NiPoint3(20.0f, 20.0f, 10.0f);
        ASSERT_TRUE(partition.AddObject(o));
    }
    const auto wall = Object({"obstacle"}, Cell(4, 0));
    *wall->FindVec3Variable(DIMENSION) = NiPoint3(20.0f, 20.0f, 10.0f);
    ASSERT_TRUE(partition.AddObject(wall));

    ASSERT_TRUE(RADARMAP().Initialize());
    Pass();
    const PixelCanvas& map = *RADARMAP().GetMapCanvas();
    for (auto [x, y] : {std::pair{1, 2}, {2, 2}, {1, 3}, {2, 3}})
        EXPECT_EQ(Uploaded(map, x, y), kActor) << x << "," << y;
    EXPECT_EQ(RADARMAP().GetActorPixelCount(), 4u);
    EXPECT_EQ(MapTexel(Cell(3, 3))[2], 18); // ground: (0.5 x 37 / 255) x 255
    EXPECT_EQ(MapTexel(Cell(0, 0)), kPlant);
    EXPECT_EQ(MapTexel(Cell(4, 0)), kObstacle);
    EXPECT_EQ(RADARMAP().GetPlantPixelCount() + RADARMAP().GetObstaclePixelCount(),
              [&]
              {
                  size_t covered = 0;
                  for (int32_t cell = 0; cell < 25; ++cell)
                  {
                      const auto& obstacles = partition.GetCell(cell)->obstacles;
                      covered += !obstacles.empty() && obstacles != std::set{gone->GetId()};
                  }
                  return covered;
              }());

    // The next pass starts with empty sets: an actor that left is gone from the map.
    partition.RemoveOccupant(Cell(1, 2), walker->GetId());
    Pass();
    EXPECT_EQ(RADARMAP().GetActorPixelCount(), 0u);
    EXPECT_EQ(MapTexel(Cell(1, 2))[2], 18);
}

TEST_F(RadarMapTest, AnActorInTheTexturesLastTexelMarksOnlyThatTexel)
{
    MakeWorld(1, 2, 7); // two cells a side: the world fills the whole 2 x 2 texture
    const auto walker = Object({"actor"}, Cell(1, 0));
    CELLPARTITIONSYSTEM().AddOccupant(Cell(1, 0), walker->GetId());
    ASSERT_TRUE(RADARMAP().Initialize());
    Pass();
    EXPECT_EQ(RADARMAP().GetActorPixelCount(), 1u);
    EXPECT_TRUE(RADARMAP().HasActorPixel(3));
    EXPECT_EQ(Uploaded(*RADARMAP().GetMapCanvas(), 1, 1), kActor);
    EXPECT_NE(Uploaded(*RADARMAP().GetMapCanvas(), 0, 1), kActor);
}

TEST_F(RadarMapTest, TheViewCanvasRingsTheFocusedObjectAndOutlinesTheCameraView)
{
    MakeWorld(1, 33, 7);
    ASSERT_TRUE(RADARMAP().Initialize());
    // No renderer: nothing is drawn.
    EXPECT_FALSE(RADARMAP().UpdateFovTexture(EventData{}));
    MakeCamera();
    UseData("/game/world/tests/fixtures");

    // The rings sit at 200 units per cell: cell (3, 2) at s = 128 / 6400 is texel (12, 120).
    const auto focused = Object({"actor"}, Cell(3, 2));
    *focused->FindIntVariable(CELL) = Cell(3, 2);
    FOCUSSYSTEM().SetFocus(focused, false);
    CAMERASYSTEM().SetMaster(0); // without the camera the outline cannot be drawn
    EXPECT_FALSE(RADARMAP().UpdateFovTexture(EventData{}));
    EXPECT_EQ(FRONTEND().GetRadarFovTexture(), nullptr);
    const PixelCanvas& view = *RADARMAP().GetViewCanvas();
    for (auto [x, y] : {std::pair{13, 120}, {11, 121}, {14, 120}, {12, 118}, {17, 120}, {12, 115}})
        EXPECT_EQ(Drawn(view, x, y), kWhite) << x << "," << y;
    for (auto [x, y] : {std::pair{12, 120}, {15, 120}, {16, 120}, {0, 0}})
        EXPECT_EQ(Drawn(view, x, y), kClear) << x << "," << y;
    EXPECT_EQ(Uploaded(view, 13, 120), kClear); // not uploaded

    // With the camera the outline joins the canvas texels of the four corner points.
    CAMERASYSTEM().SetMaster(camera->GetId());
    FOCUSSYSTEM().ResetFocus();
    EXPECT_FALSE(RADARMAP().UpdateFovTexture(EventData{}));
    EXPECT_EQ(FRONTEND().GetRadarFovTexture(), view.GetTexture());
    const float s = 128.0f / WORLD().GetWorldSize();
    int outlined = 0;
    for (auto [px, py] : {std::pair{0u, 0u}, {1023u, 0u}, {0u, 511u}, {1023u, 511u}})
    {
        NiPoint3 point;
        ASSERT_TRUE(RADARMAP().GroundPointOfPixel(px, py, point));
        const int32_t x = int32_t(point.x * s), y = 128 - int32_t(point.y * s);
        if (x >= 0 && x < 128 && y >= 0 && y < 128)
        {
            EXPECT_EQ(Uploaded(view, x, y), kOutline) << px << "," << py;
            ++outlined;
        }
    }
    EXPECT_GT(outlined, 0);
    EXPECT_EQ(Uploaded(view, 13, 120), kClear); // the rings went with the focus
}

TEST_F(RadarMapTest, CornerRaysMeetThePlaneOneCellBelowTheCameraOrGoTheFrustumDepth)
{
    MakeWorld(1, 33, 7);
    MakeCamera();
    NiCamera& eye = *CAMERASYSTEM().GetMasterCamera();
    const float h = std::min(WORLD().m_DefaultWorldHeight, eye.GetWorldLocation().z - 200.0f);
    for (auto [px, py] : {std::pair{0u, 0u}, {1023u, 511u}, {512u, 256u}})
    {
        NiPoint3 origin, direction, point;
        ASSERT_TRUE(eye.WindowPointToRay(px, py, origin, direction));
        ASSERT_TRUE(RADARMAP().GroundPointOfPixel(px, py, point));
        EXPECT_FLOAT_EQ(point.z, h);
        const float t = direction.z < 0.0f
                            ? (h - origin.z) / direction.z
                            : eye.GetViewFrustum().m_fFar - eye.GetViewFrustum().m_fNear;
        EXPECT_NEAR(point.x, origin.x + t * direction.x, 0.01f);
        EXPECT_NEAR(point.y, origin.y + t * direction.y, 0.01f);
    }
    // Looking above the horizon the points lie the frustum's depth along the rays.
    NiPoint3 origin, direction, point;
    for (float pitch : {-1.2f, 1.2f})
    {
        Matrix33 up;
        up.MakeYRotation(pitch);
        eye.SetRotate(up);
        eye.Update(0.0f, true);
        ASSERT_TRUE(eye.WindowPointToRay(512u, 0u, origin, direction));
        if (direction.z > 0.0f)
            break;
    }
    ASSERT_GT(direction.z, 0.0f);
    ASSERT_TRUE(RADARMAP().GroundPointOfPixel(512u, 0u, point));
    const float depth = eye.GetViewFrustum().m_fFar - eye.GetViewFrustum().m_fNear;
    EXPECT_NEAR(point.x, origin.x + depth * direction.x, 0.05f);
    EXPECT_NEAR(point.y, origin.y + depth * direction.y, 0.05f);
    EXPECT_FLOAT_EQ(point.z, h);

    CAMERASYSTEM().SetMaster(0);
    EXPECT_FALSE(RADARMAP().GroundPointOfPixel(0u, 0u, point));
}

TEST_F(RadarMapTest, AClickMovesTheCameraByTheMapDistanceAndClicksOffThePictureDoNothing)
{
    MakeWorld(1, 33, 7);
    MakeCamera();
    ASSERT_FALSE(DIRECTCAMERACONTROLLER().IsGravityMode());
    CRadarMapImpl& radar = RADARMAP();
    auto position = [this] { return *camera->FindVec3Variable(TRANSLATION); };
    const NiPoint3 start = position();
    radar.JumpToRadarPoint(0.5f, 0.5f); // not initialised
    EXPECT_EQ(position(), start);

    ASSERT_TRUE(radar.Initialize());
    radar.JumpToRadarPoint(0.4f, 0.5f);
    const NiPoint3 first = position();
    EXPECT_NE(first, start);
    radar.JumpToRadarPoint(0.6f, 0.5f);
    const NiPoint3 second = position();
    // The map spans (T - 1) x cell size x texture scale world units.
    const float span = 63.0f * 200.0f * (33.0f / 64.0f);
    EXPECT_NEAR(second.x - first.x, 0.2f * span, 0.5f);
    EXPECT_NEAR(second.y, first.y, 0.01f);
    float u = 0.0f, v = 0.0f;
    EXPECT_TRUE(radar.WorldToRadar(0.25f * span, 0.75f * span, u, v));
    EXPECT_FLOAT_EQ(u, 0.25f);
    EXPECT_FLOAT_EQ(v, 0.25f);

    for (auto [cu, cv] : {std::pair{1.0f, 0.5f}, {0.5f, 1.0f}, {-0.1f, 0.5f}, {0.5f, 2.0f}})
    {
        radar.JumpToRadarPoint(cu, cv);
        EXPECT_EQ(position(), second) << cu << "," << cv;
    }
}
} // namespace
