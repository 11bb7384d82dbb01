// The direct camera controller driven by event streams through the event system: its settings
// and bindings, ground and free mode with the switches between them, zoom lock and mouse look,
// key and margin moves, the Page Up / Page Down turns, the ground drag, clamping to the map,
// the operations without a master camera, and a recorded stream replayed to the same track.
#include "game/graphics/DirectCameraControllerImpl.h"

#include "game/graphics/tests/GraphicsTestSupport.h"
#include "game/graphics/tests/GroundCastFolder.h"

#include "engine/dx9/NiDX9Library.h"
#include "engine/dx9/NiDX9Renderer.h"
#include "engine/main/NiCamera.h"
#include "engine/main/NiProperty.h"
#include "game/ai/AISystemImpl.h"
#include "game/ai/AnimTables.h"
#include "game/ai/GroundMotion.h"
#include "game/data/ConfigObject.h"
#include "game/data/ObjectDefinitionStore.h"
#include "game/graphics/CameraSystemImpl.h"
#include "game/graphics/CursorSystemImpl.h"
#include "game/graphics/GraphicSystemImpl.h"
#include "game/navigation/CCellPartitionSystemImpl.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/shell/Application.h"
#include "game/shell/EventSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/GroundGrid.h"
#include "game/world/ParameterKeys.h"
#include "game/world/World.h"
#include "platform/d3d9/RecordingDevice.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

namespace
{
// Drives the controller on a real world, camera and event system, while the renderer runs on a
// recording device. The fixture rebuilds the shared singletons for each test; a test then writes
// the master camera's variables directly, queues input events, and reads the same variables back
// after frames of 0.04 s have dispatched them. The limits and speeds expected are mostly read from
// the camera object and the controller rather than written as numbers, so the tests follow the
// shipped data. Singletons outlive a test, so keys pressed, drags begun and velocities set have to
// be undone before the next case or by the tear-down.
constexpr float kDirectCameraControllerPi = std::numbers::pi_v<float>;
// The size of the back buffer and so the range of the mouse coordinates. The centre (512, 256)
// lies outside the screen margins and serves as the resting place of the mouse.
constexpr int32_t kWidth = 1024;
constexpr int32_t kHeight = 512;
// The handlers the controller registers, summed over the event kinds; a new binding in the
// controller needs this number raised.
constexpr size_t kBindings = 15;
constexpr int32_t kPageUp = 0x21;
constexpr int32_t kPageDown = 0x22;

// Gives the live variable, not a copy, so a test can both set up the camera and watch it through
// the reference. If the object lacks the variable, the test is marked failed but goes on with a
// scratch value. That scratch is static and shared between calls, so what it holds after a failure
// means nothing.
NiPoint3& Vec(GameObject& o, int32_t id)
{
    NiPoint3* v = o.FindVec3Variable(id);
    EXPECT_NE(v, nullptr) << id;
    static NiPoint3 scratch;
    return v ? *v : scratch;
}

// Works as Vec does, for a float variable: live reference, or a failure and a shared scratch
// value.
float& Float(GameObject& o, int32_t id)
{
    float* v = o.FindFloatVariable(id);
    EXPECT_NE(v, nullptr) << id;
    static float scratch;
    return v ? *v : scratch;
}

// A handler registered for several kinds counts once for each of them. The test runs an
// Update(0.0f) before each count, so it does not depend on registrations or removals showing
// before the next update.
size_t HandlerCount()
{
    size_t count = 0;
    for (int32_t kind = 0; kind < kEventKindCount; ++kind)
        count += EVENTSYSTEM().GetHandlerCount(kind);
    return count;
}

// Members are destroyed in reverse order, so the driver, declared first, outlives the renderer
// that was created on it.
class DirectCameraController : public ::testing::Test
{
protected:
    void SetUp() override
    {
        graphicstest::ClearLogs();
        AnimTables::SetUp();
        // The world is built from the fixture definitions; the store is replaced by the shipped
        // data further down, before the controller and the camera read theirs.
        UseData("/game/world/tests/fixtures");
        gametest::UseGroundCastFolder(std::filesystem::path(graphicstest::WorkFolder()));

        // The recording driver has to be in place before the renderer is created, or the renderer
        // would not get the recording device. The default properties and the library start also
        // come first; TearDown undoes these steps from the renderer backwards.
        driver.Install();
        NiProperty::CreateDefaultProperties();
        NiDX9Initialize();
        NiDX9Renderer::CreationArguments k = graphicstest::RecordingRendererArguments();
        k.m_uiWidth = kWidth;
        k.m_uiHeight = kHeight;
        renderer = NiDX9Renderer::Create(k);
        // A fatal failure here ends SetUp and skips the test body, but TearDown still runs, so it
        // has to cope with a set-up that stopped half way.
        ASSERT_NE(renderer, nullptr);

        // A flat open map of 32 x 32 cells 200 apart, with the collision system over it.
        CollisionSystemImpl& c = COLLISIONSYSTEM();
        c.SetLibraryName("pathengine");
        c.SetRootProvider(nullptr);
        c.SetShapeParameters(8, 20.0f, 160.0f);
        c.SetCallBackParameters(5, 10);
        c.SetUpdateParameters(0.0f, cPosition{});
        // 33 counts the grid points along a side, one more than the 32 cells between them. The
        // collision system below is given the same 1, 33 and 200 so that both cover the same map.
        ASSERT_TRUE(WORLD().Initialize(1, 33, 200.0f));
        for (GroundCell& cell : WORLD().m_GroundGrid.GetCells())
        {
            cell.surface = 0;
            cell.flags = GROUNDCELL_UNLOCKED;
        }
        for (float& height : WORLD().m_GroundGrid.GetHeights())
            height = 0.0f;
        // The normals derive from the heights, so they are computed again after the heights were
        // set to 0.
        WORLD().m_GroundGrid.UpdateNormals();
        ASSERT_TRUE(CELLPARTITIONSYSTEM().ReInit(false));
        ASSERT_TRUE(COLLISIONSYSTEM().Init(1, 33, 200));
        // Read once the world has its size; the tests place the camera relative to it, such as
        // side / 2 for the middle of the map.
        side = WORLD().GetWorldSize();
        // The camera and the controller's settings as the game ships them.
        UseData("/data");

        GAMEOBJECTMANAGER().Reset();
        // Equal to the step used by Frames, which is what makes one frame bring one tick.
        AISYSTEM().SetSecondsPerTick(0.04f);
        EVENTSYSTEM().Clear();
        EVENTSYSTEM().Start(EVENTSYSTEM().GetTime());
        // With an inactive window the margins cause no movement, as the "inactive window" case
        // shows, so each test starts with an active one.
        shell::WindowActive() = true;
        GRAPHICSYSTEM().m_MouseGroundPoint = {};

        // The controller is a singleton and keeps its zoom velocity between tests; without the
        // reset, a zoom left running by one test would move the next one's camera.
        DirectCameraControllerImpl& dcc = DIRECTCAMERACONTROLLER();
        dcc.SetEnabled(true);
        dcc.SetZoomVelocity(0.0f);
        ASSERT_TRUE(dcc.Initialize());
        ASSERT_TRUE(CAMERASYSTEM().Initialize());
        // The master camera exists only after the camera system has been initialised. The fixture
        // keeps its own pointer to it, so a test can still inspect the object after the master has
        // been unset.
        ASSERT_TRUE(GAMEOBJECTMANAGER().GetObjectPtr(CAMERASYSTEM().GetMaster(), camera));
        ASSERT_TRUE(camera);
        // Puts the mouse outside the margins, which would otherwise move the camera. It also runs
        // one frame, so a test body starts with one tick already behind it; the replay test has to
        // repeat that tick to get the same start.
        Mouse(kWidth / 2, kHeight / 2);
    }

    void TearDown() override
    {
        // The controller takes its handlers out while the event system is still running; Clear
        // then drops whatever a test registered itself.
        DIRECTCAMERACONTROLLER().Terminate();
        GRAPHICSYSTEM().SetGroundView(false);
        GRAPHICSYSTEM().m_MouseGroundPoint = {};
        EVENTSYSTEM().Clear();
        EVENTSYSTEM().Stop();
        // The fixture's pointer would keep the camera alive beyond the manager's reset. A camera
        // in ground mode holds an agent handle, so the objects go before the collision system and
        // the world.
        camera.reset();
        GAMEOBJECTMANAGER().Reset();
        CAMERASYSTEM().RemoveAllCameras();
        CAMERASYSTEM().SetMaster(0);
        COLLISIONSYSTEM().Release();
        WORLD().Shutdown();
        renderer = nullptr;
        NiDX9Shutdown();
        NiProperty::ReleaseDefaultProperties();
        // Meaningful only at this point, after the renderer pointer and the default properties
        // have been released: a device object still alive now was leaked by the test or the code
        // under it.
        EXPECT_EQ(driver.LiveObjectCount(), 0u) << "device objects left behind";
        // Leaves a store without the definitions loaded here, so that tests running later do not
        // come to depend on them.
        DATA() = ObjectDefinitionStore(graphicstest::WorkFolder());
        shell::WindowActive() = true;
    }

    // Replaces the whole store, so definitions from an earlier call are gone and not merged. The
    // assertion returns only from this helper: the caller runs on, with the fatal failure
    // recorded.
    static void UseData(const char* folder)
    {
        DATA() = ObjectDefinitionStore(std::string(TAMBER_SOURCE_DIR) + folder);
        DATA().AddObjectDirectory("init");
        DATA().AddDataTypeDirectory("init");
        ASSERT_TRUE(DATA().Init());
    }

    // Events go through the event system: queued, then dispatched by a frame of 0.04 s (which
    // also brings one tick).
    static void Queue(int32_t type, int32_t key = 0, int32_t value = 0)
    {
        EventData event;
        event.type = type;
        event.key = key;
        event.value = value;
        EVENTSYSTEM().QueueEvent(event);
    }
    static void Frames(int count = 1)
    {
        for (int i = 0; i < count; ++i)
            EVENTSYSTEM().Update(0.04f);
    }
    // Dispatches the queued events and the tick of one frame.
    static void Send(int32_t type, int32_t key = 0, int32_t value = 0)
    {
        Queue(type, key, value);
        Frames();
    }
    static void Mouse(int32_t x, int32_t y)
    {
        // The position travels in one 32-bit value, y in the upper half and x in the lower. The
        // centre (512, 256) becomes 256 * 65536 + 512 = 16777728. The mask keeps a negative x from
        // overwriting the bits of y.
        Send(evtMouseMove, 0, int32_t((uint32_t(y) << 16) | (uint32_t(x) & 0xFFFF)));
    }

    // Ground mode at the pivot (x, y) on the ground, the eye at the distance.
    void EnterGround(float x, float y, float distance)
    {
        // The pivot is set first because ground mode is entered at the camera's current
        // translation. The distance comes last, so that it holds whatever offset entering the mode
        // may have set; it is negative because the eye sits behind the pivot on the view's x axis.
        Vec(*camera, TRANSLATION) = NiPoint3(x, y, 0.0f);
        DIRECTCAMERACONTROLLER().SetGravityMode(true);
        ASSERT_TRUE(DIRECTCAMERACONTROLLER().IsGravityMode());
        Vec(*camera, OFFSET).x = -distance;
    }

    float MinDistance() { return Float(*camera, MINDISTANCE); }
    float MaxDistance() { return Float(*camera, MAXDISTANCE); }
    // The variable holds degrees while HEADING is in radians: 90 would give pi / 2.
    float StartPitch() { return Float(*camera, STARTPITCH) * kDirectCameraControllerPi / 180.0f; }
    // Move("walk") reads the variable "movewalk". These are the camera's own movement vectors, so
    // the expected velocities follow the data.
    NiPoint3 Move(const char* name)
    {
        bool found = false;
        return camera->FindVec3VariableByName(std::string("move") + name, found);
    }

    platform::RecordingDriver driver;
    NiDX9RendererPtr renderer;
    std::shared_ptr<GameObject> camera;
    float side = 0.0f;
};

TEST_F(DirectCameraController, ReadsItsItemAndBindsFifteenEventsUnderItsName)
{
    DirectCameraControllerImpl& dcc = DIRECTCAMERACONTROLLER();
    // Reads the same item a second time, independently of the controller. Exact comparison is
    // right because both sides are the same stored float, not a computed one.
    ConfigObject config("directcameracontroller", ".");
    ASSERT_NE(config.GetObject(), nullptr);
    bool ok = false;
    EXPECT_EQ(dcc.GetScreenMargin(), config.GetValue<float>("screenmargin", ok, -1.0f));
    EXPECT_EQ(dcc.GetTurnSpeed(), config.GetValue<float>("turnspeed", ok, -1.0f));
    EXPECT_EQ(dcc.GetFlySpeed(), config.GetValue<float>("flyspeed", ok, -1.0f));
    EXPECT_EQ(dcc.GetZoomSpeed(), config.GetValue<float>("zoomspeed", ok, -1.0f));
    EXPECT_EQ(dcc.GetPitchSpeed(), config.GetValue<float>("pitchspeed", ok, -1.0f));
    EXPECT_EQ(dcc.GetMaxCameraHeight(), config.GetValue<float>("maxcameraheight", ok, -1.0f));
    // Several zoom tests divide by a step made from this speed to find how many frames to run, so
    // it has to be positive.
    EXPECT_GT(dcc.GetZoomSpeed(), 0.0f);

    EVENTSYSTEM().Update(0.0f);
    EXPECT_EQ(HandlerCount(), kBindings);
    EXPECT_EQ(EVENTSYSTEM().GetHandlerCount(evtKeyRelease), 4u);
    EXPECT_EQ(EVENTSYSTEM().GetHandlerCount(evtKeyRepeat), 3u);
    // A second start-up replaces the bindings rather than doubling them.
    ASSERT_TRUE(dcc.Initialize());
    EVENTSYSTEM().Update(0.0f);
    EXPECT_EQ(HandlerCount(), kBindings);
    dcc.Terminate();
    EVENTSYSTEM().Update(0.0f);
    // Reaching 0 and not merely fewer also shows that the 15 counted above were the controller's
    // alone.
    EXPECT_EQ(HandlerCount(), 0u);
}

TEST_F(DirectCameraController, WithoutAMasterCameraNothingMovesAndTheQueriesAnswerFalse)
{
    DirectCameraControllerImpl& dcc = DIRECTCAMERACONTROLLER();
    // Taken as a copy; a reference would follow the camera and the comparison at the end could not
    // fail.
    const NiPoint3 before = Vec(*camera, TRANSLATION);
    CAMERASYSTEM().SetMaster(0);
    dcc.SetZoomLock(true);
    dcc.SetDirectMode(true);
    dcc.SetGravityMode(true);
    dcc.SetObservedObject(7);
    dcc.ZoomInFull();
    dcc.JumpTo(NiPoint3(100, 100, 0));
    EXPECT_FALSE(dcc.ClampToWorld());
    // The same operations once more by way of the handlers, since events keep arriving while there
    // is no master.
    Send(evtMouseWheel, 0, -120);
    Send(evtKeyPress, kPageDown);
    Send(evtKeyRelease, kPageDown);
    dcc.BeginRotation();
    dcc.Rotate(0.5f);
    dcc.EndRotation();
    Frames(3);
    EXPECT_FALSE(dcc.CanZoomIn());
    EXPECT_FALSE(dcc.CanZoomOut());
    EXPECT_FALSE(dcc.IsZoomLocked());
    EXPECT_FALSE(dcc.IsDirectMode());
    EXPECT_FALSE(dcc.IsGravityMode());
    EXPECT_EQ(dcc.GetObservedObject(), 0u);
    EXPECT_EQ(dcc.GetZoomVelocity(), 0.0f);
    EXPECT_EQ(Vec(*camera, TRANSLATION), before);
    // The fixture still holds the former master. Its flags show that the setters did not write to
    // it, which the controller's own queries could not reveal.
    EXPECT_FALSE(camera->GetBoolVariable(ZOOMLOCK));
    EXPECT_FALSE(camera->GetBoolVariable(GRAVITYMODE));
}

TEST_F(DirectCameraController, OneWheelNotchZoomsInUpdateAfterUpdateUntilTheMinimumDistance)
{
    DirectCameraControllerImpl& dcc = DIRECTCAMERACONTROLLER();
    EnterGround(side / 2, side / 2, 1500.0f);
    // Wheel value times zoom speed is the velocity, applied once per update. Event and tick fall
    // into the same frame, so the first step has already been taken when Send returns.
    const float step = 120.0f * dcc.GetZoomSpeed();
    Send(evtMouseWheel, 0, 120);
    EXPECT_FLOAT_EQ(dcc.GetZoomVelocity(), step);
    NiPoint3& offset = Vec(*camera, OFFSET);
    NiPoint3& heading = Vec(*camera, HEADING);
    EXPECT_FLOAT_EQ(offset.x, -1500.0f + step);
    // The pitch runs linearly with the distance: the full start pitch at the maximum, 0 at the
    // minimum, and half of it midway between them.
    const float pitch =
        StartPitch() * (1500.0f - step - MinDistance()) / (MaxDistance() - MinDistance());
    EXPECT_FLOAT_EQ(heading.y, pitch);
    // The eye rises with the distance beyond the minimum, along the slope of the pitch. At the
    // minimum distance that term is 0 and only the view height remains.
    EXPECT_FLOAT_EQ(offset.z, Float(*camera, VIEWHEIGHT) +
                                  (-offset.x - MinDistance()) * std::tan(-heading.y));
    Frames(1);
    EXPECT_FLOAT_EQ(offset.x, -1500.0f + 2.0f * step);
    EXPECT_TRUE(dcc.CanZoomIn());

    // int(q) + 2 steps cover more than q + 1 of them, so this passes 1200 units and runs into the
    // limit. There the offset is set to the limit itself, which is why the checks below are exact.
    Frames(int(1200.0f / step) + 2);
    EXPECT_EQ(offset.x, -MinDistance());
    EXPECT_EQ(heading.y, 0.0f);
    EXPECT_EQ(dcc.GetZoomVelocity(), 0.0f);
    EXPECT_FALSE(dcc.CanZoomIn());
    EXPECT_TRUE(dcc.CanZoomOut());
    EXPECT_TRUE(GRAPHICSYSTEM().m_GroundView);
}

TEST_F(DirectCameraController, ZoomingOutPastTheMaximumLeavesGroundModeAndClimbs)
{
    DirectCameraControllerImpl& dcc = DIRECTCAMERACONTROLLER();
    // Starts 100 short of the limit. The wheel's own frame takes one step and the loop at least
    // 100 / step more, so the maximum is certainly crossed.
    EnterGround(side / 2, side / 2, MaxDistance() - 100.0f);
    ASSERT_NE(camera->GetAgentHandle(), nullptr);
    Send(evtMouseWheel, 0, -120);
    Frames(int(100.0f / (120.0f * dcc.GetZoomSpeed())) + 1);
    EXPECT_FALSE(dcc.IsGravityMode());
    EXPECT_EQ(camera->GetAgentHandle(), nullptr);
    // The distance stops at the maximum; from here on the zoom velocity is 0 and the upward
    // movement is carried by MOVETRANSLATION instead.
    EXPECT_EQ(Vec(*camera, OFFSET).x, -MaxDistance());
    EXPECT_FLOAT_EQ(Vec(*camera, HEADING).y, StartPitch());
    EXPECT_EQ(dcc.GetZoomVelocity(), 0.0f);
    EXPECT_GT(Vec(*camera, MOVETRANSLATION).z, 0.0f);
    const float z = Vec(*camera, TRANSLATION).z;
    Frames(3);
    EXPECT_GT(Vec(*camera, TRANSLATION).z, z);
    EXPECT_FALSE(GRAPHICSYSTEM().m_GroundView);
}

TEST_F(DirectCameraController, DescendingToTheFloorInFreeModeEntersGroundMode)
{
    DirectCameraControllerImpl& dcc = DIRECTCAMERACONTROLLER();
    ASSERT_FALSE(dcc.IsGravityMode());
    // Just above the floor, so a single notch is enough to reach it.
    Vec(*camera, TRANSLATION).z = 2.0f;
    Send(evtMouseWheel, 0, 120);
    EXPECT_TRUE(dcc.IsGravityMode());
    EXPECT_NE(camera->GetAgentHandle(), nullptr);
    // A cell of -1 would mean that the position was not placed on the map; entering ground mode
    // has to find the cell under the camera.
    EXPECT_NE(camera->FindPositionVariable(POSITION)->cell, -1);
    EXPECT_EQ(Vec(*camera, MOVETRANSLATION), NiPoint3(0, 0, 0));
    // The descent goes on as a zoom toward the pivot.
    EXPECT_GT(dcc.GetZoomVelocity(), 0.0f);
    // At the floor a wheel notch no longer descends, and zooming out climbs.
    dcc.SetGravityMode(false);
    Vec(*camera, TRANSLATION).z = 0.0f;
    // Called directly, without a frame in between, so the velocity is read before a tick can use
    // or clear it.
    dcc.ZoomIn(120.0f);
    EXPECT_EQ(Vec(*camera, MOVETRANSLATION), NiPoint3(0, 0, 0));
    dcc.ZoomOut(120.0f);
    EXPECT_FLOAT_EQ(Vec(*camera, MOVETRANSLATION).z, 120.0f * dcc.GetFlySpeed() * Move("flyup").z);
}

TEST_F(DirectCameraController, ZoomLockStopsTheWheelAndFreesMouseLookAtAnyDistance)
{
    DirectCameraControllerImpl& dcc = DIRECTCAMERACONTROLLER();
    EnterGround(side / 2, side / 2, 1500.0f);
    dcc.SetDirectMode(true);
    // Without the lock, mouse look waits for the minimum distance.
    const NiPoint3 rotation = Vec(*camera, ROTATION);
    // The direct mode is on, but the eye is 1500 away and not at the minimum distance, so the
    // movement is ignored.
    Send(evtMouseAxisX, 0, 10);
    EXPECT_EQ(Vec(*camera, ROTATION).z, rotation.z);

    dcc.SetZoomLock(true);
    EXPECT_TRUE(dcc.IsZoomLocked());
    EXPECT_FALSE(dcc.CanZoomIn());
    EXPECT_FALSE(dcc.CanZoomOut());
    Send(evtMouseWheel, 0, 240);
    dcc.ZoomOutFull();
    Frames(2);
    EXPECT_EQ(dcc.GetZoomVelocity(), 0.0f);
    EXPECT_EQ(Vec(*camera, OFFSET).x, -1500.0f);

    Send(evtMouseAxisX, 0, 10);
    // Measured from the rotation taken before the first, ignored movement; had that one counted,
    // the sum would be 20 and not 10 times the turn speed.
    EXPECT_FLOAT_EQ(Vec(*camera, ROTATION).z, rotation.z + 10.0f * dcc.GetTurnSpeed());
    const float pitch = Vec(*camera, HEADING).y;
    Send(evtMouseAxisY, 0, 10);
    EXPECT_FLOAT_EQ(Vec(*camera, HEADING).y, pitch - 10.0f * dcc.GetPitchSpeed());
    // Far beyond either limit. A positive mouse movement lowers the pitch, so it ends on the
    // minimum, and the negative one below on the maximum, both exactly.
    Send(evtMouseAxisY, 0, 100000);
    EXPECT_EQ(Vec(*camera, HEADING).y, Float(*camera, MINPITCH));
    Send(evtMouseAxisY, 0, -100000);
    EXPECT_EQ(Vec(*camera, HEADING).y, Float(*camera, MAXPITCH));

    // Pitching without the direct mode needs the middle button; turning needs the direct mode.
    dcc.SetDirectMode(false);
    const NiPoint3 before = Vec(*camera, HEADING);
    Send(evtMouseAxisY, 0, 10);
    Send(evtMouseAxisX, 0, 10);
    EXPECT_EQ(Vec(*camera, HEADING), before);
    // The press goes in ahead of the axis event of the same frame, so the button already counts as
    // held when the movement is handled.
    Queue(evtKeyPress, KEY_MOUSE_MIDDLE);
    Send(evtMouseAxisY, 0, 10);
    EXPECT_FLOAT_EQ(Vec(*camera, HEADING).y, before.y - 10.0f * dcc.GetPitchSpeed());
    Send(evtKeyRelease, KEY_MOUSE_MIDDLE);
}

// Keys held and the mouse position, and the velocities the next key step sets.
struct KeyCase
{
    const char* name;
    bool ground;
    std::vector<int32_t> keys;
    int32_t x = kWidth / 2, y = kHeight / 2;
    bool active = true;
    // The names without their "move" prefix, as Move takes them.
    std::vector<const char*> moves; // summed movement vectors
    // Applies to the whole sum: 2 for Shift on the ground, 200 in free mode, and both together
    // give 400.
    float factor = 1.0f;
    // While an object is observed, the moves that would shift the pivot are dropped and only the
    // turns remain.
    bool observing = false;
};

TEST_F(DirectCameraController, HeldKeysAndScreenMarginsSetTheVelocitiesOfTheirMoves)
{
    // One pixel in from the last column and row, 1022 and 510, which lies within the margins, as 1
    // does on the other sides.
    const int32_t right = kWidth - 2, bottom = kHeight - 2;
    const std::vector<KeyCase> cases = {
        {"W", true, {'W'}, kWidth / 2, kHeight / 2, true, {"walk"}},
        {"Up", true, {0x26}, kWidth / 2, kHeight / 2, true, {"walk"}},
        {"S", true, {'S'}, kWidth / 2, kHeight / 2, true, {"walkback"}},
        {"Q", true, {'Q'}, kWidth / 2, kHeight / 2, true, {"sidewalkleft"}},
        {"E", true, {'E'}, kWidth / 2, kHeight / 2, true, {"sidewalkright"}},
        {"A+W", true, {'A', 'W'}, kWidth / 2, kHeight / 2, true, {"turnleft", "walk"}},
        {"Shift+D", true, {KEY_SHIFT, 'D'}, kWidth / 2, kHeight / 2, true, {"turnright"}, 2.0f},
        {"left margin", true, {}, 1, kHeight / 2, true, {"turnleft"}},
        {"right margin", true, {}, right, kHeight / 2, true, {"turnright"}},
        {"top margin", true, {}, kWidth / 2, 1, true, {"walk"}},
        {"corner", true, {}, 1, bottom, true, {"walkback", "turnleft"}},
        {"inactive window", true, {}, 1, 1, false, {}},
        {"observing", true, {'W', 'A'}, kWidth / 2, 1, true, {"turnleft"}, 1.0f, true},
        {"fly", false, {'W'}, kWidth / 2, kHeight / 2, true, {"fly"}, 200.0f},
        {"fly back left",
         false,
         {'S', 'A'},
         kWidth / 2,
         kHeight / 2,
         true,
         {"flyback", "sideflyleft"},
         200.0f},
        {"fly margins", false, {}, right, 1, true, {"fly", "sideflyright"}, 200.0f},
        {"fly Shift",
         false,
         {KEY_SHIFT, 'D'},
         kWidth / 2,
         kHeight / 2,
         true,
         {"sideflyright"},
         400.0f},
    };
    DirectCameraControllerImpl& dcc = DIRECTCAMERACONTROLLER();
    for (const KeyCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.ground)
            EnterGround(side / 2, side / 2, 1500.0f);
        else
        {
            dcc.SetGravityMode(false);
            // The free-mode cases share one height, so the same factor can be expected of them.
            Vec(*camera, TRANSLATION) = NiPoint3(side / 2, side / 2, 1000.0f);
        }
        // The case needs only the id of an existing object, and the camera's own serves for that;
        // 0 ends the observation left by an earlier case.
        dcc.SetObservedObject(c.observing ? camera->GetId() : 0);
        shell::WindowActive() = c.active;
        // Only queued here: the mouse move below dispatches the keys and runs the tick, so the
        // velocities can be read straight after it.
        for (int32_t key : c.keys)
            Queue(evtKeyPress, key);
        Mouse(c.x, c.y);
        NiPoint3 t(0, 0, 0), r(0, 0, 0);
        // A name containing "turn" adds to the rotation, the others to the translation. For "A+W",
        // "turnleft" goes into r and "walk" into t.
        for (const char* move : c.moves)
            (std::string(move).find("turn") != std::string::npos ? r : t) += Move(move);
        const NiPoint3 gotT = Vec(*camera, MOVETRANSLATION), gotR = Vec(*camera, MOVEROTATION);
        EXPECT_NEAR(gotT.x, t.x * c.factor, 1e-3f);
        EXPECT_NEAR(gotT.y, t.y * c.factor, 1e-3f);
        EXPECT_NEAR(gotT.z, t.z * c.factor, 1e-3f);
        EXPECT_NEAR(gotR.z, r.z * c.factor, 1e-6f);
        const bool moving = !c.moves.empty();
        // Setting off takes its blend time from TIMESTAND2; a case without moves leaves it at 0.
        EXPECT_EQ(Float(*camera, BLENDTIME), moving ? Float(*camera, TIMESTAND2) : 0.0f);

        // Keys, window and mouse go back to rest before the next case, since held keys stay with
        // the controller.
        for (int32_t key : c.keys)
            Queue(evtKeyRelease, key);
        shell::WindowActive() = true;
        Mouse(kWidth / 2, kHeight / 2);
        Frames(2);
        EXPECT_EQ(Vec(*camera, MOVETRANSLATION), NiPoint3(0, 0, 0));
        // Coming to a stop blends over TIME2STAND in free mode only, and only if the camera was
        // moving.
        EXPECT_EQ(Float(*camera, BLENDTIME),
                  c.ground || !moving ? 0.0f : Float(*camera, TIME2STAND));
    }
}

TEST_F(DirectCameraController, ATickWithinAnAITickOfTheLastMoveOnlyRunsTheUpdate)
{
    EnterGround(side / 2, side / 2, 1500.0f);
    // Puts the last move at the present tick. The first frame raises the time to 0.04, which is
    // still within one AI tick, so no move is set; the second frame goes beyond it and the walk
    // begins.
    Float(*camera, MOVETIME) = 0.0f;
    Queue(evtKeyPress, 'W');
    // A marker: the update computes this component anew, so a value other than 0 afterwards proves
    // that it ran even though the move was held back.
    Vec(*camera, OFFSET).z = 0.0f;
    Frames(1);
    EXPECT_EQ(Vec(*camera, MOVETRANSLATION), NiPoint3(0, 0, 0));
    EXPECT_FLOAT_EQ(Float(*camera, MOVETIME), 0.04f);
    EXPECT_NE(Vec(*camera, OFFSET).z, 0.0f); // the update ran
    Frames(1);
    EXPECT_EQ(Vec(*camera, MOVETRANSLATION), Move("walk"));
    const float x = Vec(*camera, TRANSLATION).x;
    Frames(10);
    Send(evtKeyRelease, 'W');
    EXPECT_NE(Vec(*camera, TRANSLATION).x, x); // the pivot walked
}

TEST_F(DirectCameraController, PageDownAndPageUpTurnTheViewAboutItsGroundPoint)
{
    Vec(*camera, TRANSLATION) = NiPoint3(3000.0f, 3200.0f, 1000.0f);
    // Lets the camera system take over the new translation before the ground point is computed
    // from its view.
    Frames(1);
    // Follows the view direction, the camera's local x axis, down to height 0. With the eye at
    // 1000 and d.z = -0.5, k is 2000. The view must not be level, or the division has no result.
    const auto GroundPoint = []
    {
        const NiPoint3 d = CAMERASYSTEM().GetMasterRotation().MultiplyVector(NiPoint3(1, 0, 0));
        const NiPoint3 o = CAMERASYSTEM().GetMasterTranslation();
        const float k = -o.z / d.z;
        return NiPoint3(o.x + k * d.x, o.y + k * d.y, 0.0f);
    };
    const NiPoint3 centre = GroundPoint();
    const auto Distance = [&](const NiPoint3& p)
    { return std::hypot(p.x - centre.x, p.y - centre.y); };
    const float radius = Distance(Vec(*camera, TRANSLATION));

    Queue(evtKeyPress, kPageDown);
    Frames(2);
    // GetCursor and not GetCurrentKind: this fixture loads no cursors, and the cursor tests show
    // that a kind asked for without files appears only in the former.
    EXPECT_EQ(CURSORSYSTEM().GetCursor(), CursorSystemImpl::CURSOR_ROTATE);
    EXPECT_TRUE(camera->GetBoolVariable(ROTATEMODE));
    EXPECT_FLOAT_EQ(Vec(*camera, ROTATION).z, kDirectCameraControllerPi / 2.0f);
    // Turning about the ground point has to keep the horizontal distance to it; together with the
    // unchanged centre below, this rules out a turn on the spot.
    EXPECT_NEAR(Distance(Vec(*camera, TRANSLATION)), radius, 0.05f);
    const NiPoint3 turned = GroundPoint();
    EXPECT_NEAR(turned.x, centre.x, 0.5f);
    EXPECT_NEAR(turned.y, centre.y, 0.5f);
    Send(evtKeyRelease, kPageDown);
    EXPECT_EQ(CURSORSYSTEM().GetCursor(), CursorSystemImpl::CURSOR_ARROW);
    EXPECT_FALSE(camera->GetBoolVariable(ROTATEMODE));

    Queue(evtKeyPress, kPageUp);
    Frames(2);
    Send(evtKeyRelease, kPageUp);
    // Half a turn away from where Page Down left the view, whichever way round it goes: pi / 2 +
    // pi and pi / 2 - pi + 2 pi are both 1.5 pi.
    EXPECT_FLOAT_EQ(Vec(*camera, ROTATION).z, 1.5f * kDirectCameraControllerPi);
    EXPECT_NEAR(GroundPoint().x, centre.x, 0.5f);
    EXPECT_NEAR(GroundPoint().y, centre.y, 0.5f);
}

TEST_F(DirectCameraController, StepsFromOutsideTurnTheViewAboutItsGroundPointOnlyWithinATurn)
{
    DirectCameraControllerImpl& dcc = DIRECTCAMERACONTROLLER();
    Vec(*camera, TRANSLATION) = NiPoint3(3000.0f, 3200.0f, 1000.0f);
    Frames(1);
    const NiPoint3 d = CAMERASYSTEM().GetMasterRotation().MultiplyVector(NiPoint3(1, 0, 0));
    const NiPoint3 o = CAMERASYSTEM().GetMasterTranslation();
    const NiPoint3 centre(o.x - o.z / d.z * d.x, o.y - o.z / d.z * d.y, 0.0f);
    const auto Distance = [&](const NiPoint3& p)
    { return std::hypot(p.x - centre.x, p.y - centre.y); };
    const float radius = Distance(Vec(*camera, TRANSLATION));
    const float start = Vec(*camera, ROTATION).z;

    // Not within a turn: nothing moves.
    dcc.Rotate(0.02f);
    EXPECT_EQ(Vec(*camera, ROTATION).z, start);

    dcc.BeginRotation();
    EXPECT_EQ(CURSORSYSTEM().GetCursor(), CursorSystemImpl::CURSOR_ROTATE);
    // The steps add up at once, without a frame: 0.02 + 0.02 - 0.01 = 0.03.
    dcc.Rotate(0.02f);
    dcc.Rotate(0.02f);
    dcc.Rotate(-0.01f);
    EXPECT_NEAR(Vec(*camera, ROTATION).z, start + 0.03f, 1e-5f);
    EXPECT_NEAR(Distance(Vec(*camera, TRANSLATION)), radius, 0.05f);
    dcc.EndRotation();
    EXPECT_FALSE(camera->GetBoolVariable(ROTATEMODE));
    EXPECT_EQ(CURSORSYSTEM().GetCursor(), CursorSystemImpl::CURSOR_ARROW);
    const NiPoint3 after = Vec(*camera, TRANSLATION);
    dcc.Rotate(0.02f);
    EXPECT_EQ(Vec(*camera, TRANSLATION), after);
}

TEST_F(DirectCameraController, TheMiddleButtonTurnsWithTheMouse)
{
    DirectCameraControllerImpl& dcc = DIRECTCAMERACONTROLLER();
    EnterGround(side / 2, side / 2, 1500.0f);
    const float start = Vec(*camera, ROTATION).z;
    const NiPoint3 pivot = Vec(*camera, TRANSLATION);
    Queue(evtKeyPress, KEY_MOUSE_MIDDLE);
    // The set-up left the mouse at column 512, so moving to 552 makes a difference of 40 pixels.
    Mouse(kWidth / 2 + 40, kHeight / 2);
    Frames(1);
    EXPECT_FLOAT_EQ(Vec(*camera, ROTATION).z, start + 40.0f * dcc.GetTurnSpeed());
    // In ground mode the camera turns about its own pivot.
    EXPECT_NEAR(Vec(*camera, TRANSLATION).x, pivot.x, 1e-2f);
    EXPECT_NEAR(Vec(*camera, TRANSLATION).y, pivot.y, 1e-2f);
    Send(evtKeyRelease, KEY_MOUSE_MIDDLE);
    Mouse(kWidth / 2 + 80, kHeight / 2);
    // The second 40 pixels came after the release, so the rotation still reflects only the first.
    EXPECT_FLOAT_EQ(Vec(*camera, ROTATION).z, start + 40.0f * dcc.GetTurnSpeed());
}

TEST_F(DirectCameraController, DraggingKeepsTheGrabbedGroundPointUnderTheMouse)
{
    Vec(*camera, TRANSLATION) = NiPoint3(3000.0f, 3200.0f, 1000.0f);
    Frames(1);
    // Sends a ray through a window pixel and meets it with height 0, so the result depends on
    // where the camera stands at the time of the call.
    const auto GroundUnder = [](int32_t x, int32_t y)
    {
        NiPoint3 o, d;
        EXPECT_TRUE(CAMERASYSTEM().GetMasterCamera()->WindowPointToRay(x, y, o, d));
        const float k = -o.z / d.z;
        return NiPoint3(o.x + k * d.x, o.y + k * d.y, 0.0f);
    };
    Mouse(600, 300);
    const NiPoint3 grabbed = GroundUnder(600, 300);
    // The point under the mouse is given by hand, marked valid; a press on the left button grabs
    // it.
    GRAPHICSYSTEM().m_MouseGroundPoint = {true, grabbed.x, grabbed.y, 0.0f};
    Send(evtKeyPress, KEY_MOUSE_LEFT);
    ASSERT_TRUE(camera->GetBoolVariable(MOVEMODE));
    Mouse(450, 200);
    // The same ground point must now appear under the new pixel, which can hold only if the camera
    // itself was shifted.
    const NiPoint3 under = GroundUnder(450, 200);
    EXPECT_NEAR(under.x, grabbed.x, 0.5f);
    EXPECT_NEAR(under.y, grabbed.y, 0.5f);
    Send(evtKeyRelease, KEY_MOUSE_LEFT);
    EXPECT_FALSE(camera->GetBoolVariable(MOVEMODE));
    const NiPoint3 released = Vec(*camera, TRANSLATION);
    Mouse(600, 300);
    EXPECT_EQ(Vec(*camera, TRANSLATION), released);

    // No drag starts in ground mode, nor off the ground.
    EnterGround(side / 2, side / 2, 1500.0f);
    Send(evtKeyPress, KEY_MOUSE_LEFT);
    EXPECT_FALSE(camera->GetBoolVariable(MOVEMODE));
    Send(evtKeyRelease, KEY_MOUSE_LEFT);
    DIRECTCAMERACONTROLLER().SetGravityMode(false);
    GRAPHICSYSTEM().m_MouseGroundPoint = {};
    Send(evtKeyPress, KEY_MOUSE_LEFT);
    EXPECT_FALSE(camera->GetBoolVariable(MOVEMODE));
    Send(evtKeyRelease, KEY_MOUSE_LEFT);
}

TEST_F(DirectCameraController, ADragWithALevelOrRisingViewLeavesTheCameraWhereItIs)
{
    // A level view: the pick ray through the middle row does not meet the grabbed height, the
    // rows above meet it behind the eye.
    Float(*camera, STARTPITCH) = 0.0f;
    Vec(*camera, TRANSLATION) = NiPoint3(3000.0f, 3200.0f, 1000.0f);
    Frames(1);
    // Rows 256, 255 and 10: the middle, the one just above it, and one far up.
    for (int32_t y : {kHeight / 2, kHeight / 2 - 1, 10})
    {
        SCOPED_TRACE(y);
        GRAPHICSYSTEM().m_MouseGroundPoint = {true, 3500.0f, 3200.0f, 0.0f};
        Send(evtKeyPress, KEY_MOUSE_LEFT);
        ASSERT_TRUE(camera->GetBoolVariable(MOVEMODE));
        const NiPoint3 before = Vec(*camera, TRANSLATION);
        // Three columns off, because the first round's row is where the mouse already rests and
        // the event should bring a real change.
        Mouse(kWidth / 2 + 3, y);
        Frames(1);
        EXPECT_EQ(Vec(*camera, TRANSLATION), before);
        Send(evtKeyRelease, KEY_MOUSE_LEFT);
    }
}

TEST_F(DirectCameraController, ThePivotAndTheViewStayOnTheMap)
{
    DirectCameraControllerImpl& dcc = DIRECTCAMERACONTROLLER();
    EnterGround(side / 2, side / 2, 1500.0f);
    // The pivot has to stay 20 inside each edge: x = 5 becomes 20, and side + 100 becomes side -
    // 20. The last case lies exactly on the limit and must count as unchanged.
    struct
    {
        NiPoint3 at, expected;
    } const cases[] = {
        {{5.0f, 3000.0f, 0.0f}, {20.0f, 3000.0f, 0.0f}},
        {{side + 100.0f, -3.0f, 0.0f}, {side - 20.0f, 20.0f, 0.0f}},
        {{300.0f, side - 20.0f, 0.0f}, {300.0f, side - 20.0f, 0.0f}},
    };
    for (const auto& c : cases)
    {
        Vec(*camera, TRANSLATION) = c.at;
        // The return value tells whether the position was altered, so it has to be false for the
        // case already within the limits.
        EXPECT_EQ(dcc.ClampToWorld(), !(c.at == c.expected));
        EXPECT_EQ(Vec(*camera, TRANSLATION), c.expected);
        EXPECT_NE(camera->FindPositionVariable(POSITION)->cell, -1);
    }

    // Walking backwards out of the map for a while.
    Vec(*camera, TRANSLATION) = NiPoint3(100.0f, 3000.0f, 0.0f);
    Vec(*camera, ROTATION).z = 0.0f;
    // With rotation 0 the camera faces along x, so walking back from x = 100 runs into the limit
    // at 20. The check sits inside the loop to catch a single frame outside.
    Queue(evtKeyPress, 'S');
    for (int i = 0; i < 20; ++i)
    {
        Frames(1);
        ASSERT_GE(Vec(*camera, TRANSLATION).x, 20.0f);
    }
    Send(evtKeyRelease, 'S');

    // Free mode: a jump beyond the edge looks at the edge.
    dcc.SetGravityMode(false);
    Frames(1);
    dcc.JumpTo(NiPoint3(-500.0f, 3000.0f, 0.0f));
    const NiPoint3 d = CAMERASYSTEM().GetMasterRotation().MultiplyVector(NiPoint3(1, 0, 0));
    const NiPoint3 o = CAMERASYSTEM().GetMasterTranslation();
    const float g = WORLD().m_DefaultWorldHeight;
    // The view is followed to the default world height here and not to 0, because that is the
    // level at which the free view is held on the map.
    const float k = (g - o.z) / d.z;
    EXPECT_NEAR(o.x + k * d.x, 20.0f, 0.5f);
    EXPECT_GE(o.y + k * d.y, 20.0f);
}

TEST_F(DirectCameraController, AnObservedObjectIsFollowedInFreeMode)
{
    DirectCameraControllerImpl& dcc = DIRECTCAMERACONTROLLER();
    // A second camera object is enough as a target, as it has a TRANSLATION; it is not made the
    // master.
    auto target = GAMEOBJECTMANAGER().CreateObject("master", "camera", true, 0);
    ASSERT_TRUE(target);
    Vec(*target, TRANSLATION) = NiPoint3(1500.0f, 2000.0f, 0.0f);
    dcc.SetObservedObject(target->GetId());
    EXPECT_EQ(dcc.GetObservedObject(), target->GetId());
    Frames(1);
    const NiPoint3 d = CAMERASYSTEM().GetMasterRotation().MultiplyVector(NiPoint3(1, 0, 0));
    const NiPoint3 o = CAMERASYSTEM().GetMasterTranslation();
    // The view passes 90 above the target's position, which lies at height 0, so the ray is cut at
    // that height.
    const float k = (90.0f - o.z) / d.z;
    EXPECT_NEAR(o.x + k * d.x, 1500.0f, 0.5f);
    EXPECT_NEAR(o.y + k * d.y, 2000.0f, 0.5f);
}

TEST_F(DirectCameraController, AReplayedRecordingGivesTheSameCameraTrack)
{
    std::vector<NiPoint3> track;
    const auto Follow = [&track]
    {
        // Takes three points per tick and looks the master up each time, since the second run has
        // a new one. The handler refers to the local track, so no tick may run between the end of
        // the test and the Clear in TearDown.
        EVENTSYSTEM().RegisterHandler(
            "DirectCameraControllerTest::Track",
            [&track](EventData)
            {
                std::shared_ptr<GameObject> master;
                if (GAMEOBJECTMANAGER().GetObjectPtr(CAMERASYSTEM().GetMaster(), master))
                {
                    bool found = false;
                    track.push_back(master->FindVec3Variable(TRANSLATION, found));
                    track.push_back(master->FindVec3Variable(ROTATION, found));
                    track.push_back(master->FindVec3Variable(OFFSET, found));
                }
                return false;
            },
            evtTimer);
    };
    const std::string file = graphicstest::WorkFolder() + "/camera.rec";
    Follow();
    ASSERT_TRUE(EVENTSYSTEM().OpenRecordFile(file));
    Queue(evtKeyPress, 'W');
    Mouse(1, kHeight / 2);
    Frames(5);
    Queue(evtKeyRelease, 'W');
    Send(evtMouseWheel, 0, 240);
    Frames(5);
    Queue(evtKeyPress, kPageDown);
    Frames(3);
    Send(evtKeyRelease, kPageDown);
    Send(evtMouseWheel, 0, -360);
    Frames(4);
    Mouse(kWidth / 2, kHeight / 2);
    // A copy, because the same track is emptied and filled again by the replay.
    const std::vector<NiPoint3> recorded = track;
    // The sequence above runs 22 frames with three points each, 66 in all; a bound of 60 makes
    // sure that the comparison is not between nearly empty tracks.
    ASSERT_GT(recorded.size(), 60u);

    // The same start: a fresh master camera and controller, the recording closed.
    EVENTSYSTEM().Clear();
    GAMEOBJECTMANAGER().Reset();
    // The controller survives the reset and would otherwise carry the recording's last zoom into
    // the replay.
    DIRECTCAMERACONTROLLER().SetZoomVelocity(0.0f);
    ASSERT_TRUE(DIRECTCAMERACONTROLLER().Initialize());
    ASSERT_TRUE(CAMERASYSTEM().Initialize());
    Frames(1); // as the set-up's first mouse move did
    track.clear();
    // Clear removed the first tracker. It is registered only now, after the extra frame, so that
    // this tick does not enter the track.
    Follow();
    ASSERT_TRUE(EVENTSYSTEM().OpenReplayFile(file));
    // The bound keeps a replay that never finishes from hanging the test; the recording needs far
    // fewer frames.
    for (int i = 0; i < 100 && EVENTSYSTEM().IsReplaying(); ++i)
        Frames(1);
    EXPECT_FALSE(EVENTSYSTEM().IsReplaying());
    ASSERT_EQ(track.size(), recorded.size());
    // Compared exactly: the same events and ticks have to give identical floats, not merely close
    // ones.
    for (size_t i = 0; i < track.size(); ++i)
        ASSERT_EQ(track[i], recorded[i]) << i;
    std::remove(file.c_str());
}

TEST_F(DirectCameraController, ExtremeEventValuesLeaveTheCameraFiniteAndOnTheMap)
{
    // What a damaged replay file may hand over.
    DirectCameraControllerImpl& dcc = DIRECTCAMERACONTROLLER();
    // As mouse positions these put extremes into the two halves: 0x7FFF8000 has 32767 above and,
    // read as signed 16 bits, -32768 below; -1 gives -1 in both.
    const int32_t extremes[] = {INT32_MAX, INT32_MIN, -1, 0x7FFF8000};
    for (bool ground : {true, false})
        for (int32_t value : extremes)
        {
            SCOPED_TRACE(std::to_string(ground) + " " + std::to_string(value));
            if (ground)
            {
                // The lock and the direct mode open mouse look at this distance, so the axis
                // events really act in this round; the free round lifts the lock so that the wheel
                // acts.
                EnterGround(side / 2, side / 2, 1500.0f);
                dcc.SetZoomLock(true);
                dcc.SetDirectMode(true);
            }
            else
            {
                dcc.SetZoomLock(false);
                dcc.SetGravityMode(false);
            }
            *camera->FindLongVariable(ROTATEPOSX) = value;
            Queue(evtMouseWheel, 0, value);
            Queue(evtMouseAxisX, 0, value);
            Queue(evtMouseAxisY, 0, value);
            Queue(evtMouseMove, 0, value);
            Queue(evtKeyPress, KEY_MOUSE_MIDDLE);
            Queue(evtKeyRepeat, KEY_MOUSE_MIDDLE, value);
            Queue(evtKeyRelease, KEY_MOUSE_MIDDLE);
            Queue(evtKeyRepeat, kPageDown); // no rotation under way
            // The first frame handles the whole batch, and the further ones let velocities that it
            // left behind take effect.
            Frames(3);
            for (int32_t id : {TRANSLATION, ROTATION, OFFSET, HEADING})
            {
                const NiPoint3 v = Vec(*camera, id);
                EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) << id;
            }
            // Asks the controller instead of using the loop's flag, as the wheel can switch
            // between the modes.
            if (dcc.IsGravityMode())
            {
                EXPECT_GE(Vec(*camera, TRANSLATION).x, 20.0f);
                EXPECT_LE(Vec(*camera, TRANSLATION).y, side - 20.0f);
            }
            // Stops a zoom begun by an extreme wheel value, which would otherwise run on into the
            // next round.
            dcc.SetZoomVelocity(0.0f);
            Mouse(kWidth / 2, kHeight / 2);
        }
}
} // namespace
