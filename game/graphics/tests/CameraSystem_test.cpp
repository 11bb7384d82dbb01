// The camera system: engine cameras built from camera objects (frustum, body and eye), the
// table's walking order for the master choice, removal, the start-up placement from the
// "camera" object folder and the sideways move that looks at a ground point.
#include "game/graphics/CameraSystemImpl.h"

#include "game/graphics/tests/GraphicsTestSupport.h"

#include "engine/dx9/NiDX9Library.h"
#include "engine/dx9/NiDX9Renderer.h"
#include "engine/main/NiCamera.h"
#include "engine/main/NiProperty.h"
#include "game/data/ObjectDefinitionStore.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"
#include "game/world/World.h"
#include "platform/d3d9/RecordingDevice.h"

#include <cmath>
#include <numbers>

namespace
{
using graphicstest::ClearLogs;
using graphicstest::LogText;

constexpr float kPi = std::numbers::pi_v<float>;

// Compares component by component within 1e-3, which leaves room for the float rounding of sines,
// cosines and matrix products in the expected positions.
void ExpectNear(const NiPoint3& actual, const NiPoint3& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-3f);
    EXPECT_NEAR(actual.y, expected.y, 1e-3f);
    EXPECT_NEAR(actual.z, expected.z, 1e-3f);
}

// The camera system, the object manager and the master id are reached through global accessors and
// outlive a single test. The fixture therefore clears them both before and after each test, so
// neither leftovers from other suites nor a test that stopped at an ASSERT can leak in. The master
// id is reset on its own, because removing a camera does not clear it.
class CameraSystem : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ClearLogs();
        GAMEOBJECTMANAGER().Reset();
        CAMERASYSTEM().RemoveAllCameras();
        CAMERASYSTEM().SetMaster(0);
    }
    void TearDown() override
    {
        GAMEOBJECTMANAGER().Reset();
        CAMERASYSTEM().RemoveAllCameras();
        CAMERASYSTEM().SetMaster(0);
    }

    // A camera object filed under the id, with the vector variables a camera file gives.
    std::shared_ptr<GameObject> Camera(uint32_t id, const char* name = "cam")
    {
        // This makes and files the object but no engine camera; a test still has to pass the
        // object to AddCamera. The id is set before AddObject because the manager files the object
        // under it, and the true "camera" flag is what AddCamera asks for.
        auto object = std::make_shared<GameObject>(name, "camera", false);
        object->SetId(id);
        object->AddBoolVariable("camera", true);
        GAMEOBJECTMANAGER().AddObject(object);
        return object;
    }
    // The object must already have the vector variable, since the found pointer is written through
    // directly. The value changes on the object alone; the engine camera follows at the next
    // AddCamera or UpdateCamera.
    static void Set(GameObject& object, int32_t id, const NiPoint3& value)
    {
        *object.FindVec3Variable(id) = value;
    }
};

TEST_F(CameraSystem, TheFrustumComesFromZoomAspectAndPlanes)
{
    // The first row holds what goes into the object, the second what the frustum must show. Half
    // the width is 1 / zoom and half the height is aspect / zoom, so zoom 2 with aspect 0.5 gives
    // 0.5 and 0.25. The near plane is the largest of the given value, far / 100000 and 1: 0.5 with
    // far 200000 becomes 2, while 0.5 with far 50000 becomes 1.
    struct Case
    {
        float zoom, aspect, nearPlane, farPlane;
        float halfWidth, halfHeight, expectedNear;
    };
    for (const Case& c : {
             Case{2.0f, 0.5f, 10.0f, 5000.0f, 0.5f, 0.25f, 10.0f},
             Case{0.0f, 1.0f, 10.0f, 5000.0f, 10.0f, 10.0f, 10.0f},  // zoom 0 counts as 0.1
             Case{-3.0f, 1.0f, 10.0f, 5000.0f, 10.0f, 10.0f, 10.0f}, // and so does below 0
             Case{1.0f, 0.75f, 0.5f, 200000.0f, 1.0f, 0.75f, 2.0f},  // far / 100000
             Case{1.0f, 0.75f, 0.5f, 50000.0f, 1.0f, 0.75f, 1.0f},   // at least 1
         })
    {
        auto object = Camera(7);
        object->AddFloatVariable("zoom", c.zoom);
        object->AddFloatVariable("aspect", c.aspect);
        object->AddFloatVariable("nearplane", c.nearPlane);
        object->AddFloatVariable("farplane", c.farPlane);
        object->AddFloatVariable("lodscale", 0.25f);
        // All variables have to be on the object by now, because AddCamera is the step that
        // carries them over into the engine camera.
        ASSERT_TRUE(CAMERASYSTEM().AddCamera(object));
        CAMERASYSTEM().SetMaster(7);
        const NiCamera* camera = CAMERASYSTEM().GetMasterCamera();
        ASSERT_NE(camera, nullptr);
        const ViewFrustum& f = camera->GetViewFrustum();
        // The frustum is symmetric about the view axis, so left and bottom are the negated right
        // and top.
        EXPECT_FLOAT_EQ(f.m_fLeft, -c.halfWidth) << c.zoom;
        EXPECT_FLOAT_EQ(f.m_fRight, c.halfWidth) << c.zoom;
        EXPECT_FLOAT_EQ(f.m_fTop, c.halfHeight) << c.zoom;
        EXPECT_FLOAT_EQ(f.m_fBottom, -c.halfHeight) << c.zoom;
        EXPECT_FLOAT_EQ(f.m_fNear, c.expectedNear) << c.farPlane;
        EXPECT_FLOAT_EQ(f.m_fFar, c.farPlane);
        EXPECT_FALSE(f.m_bOrtho);
        EXPECT_FLOAT_EQ(camera->GetLODAdjust(), 0.25f);
        // Drops the object so that the next pass can file a fresh one under id 7, without the
        // variables of this pass.
        GAMEOBJECTMANAGER().Reset();
    }
}

TEST_F(CameraSystem, TheBodyCarriesTheEyeAndTheMasterTransformIsCached)
{
    auto object = Camera(3);
    Set(*object, TRANSLATION, NiPoint3(100, 200, 300));
    Set(*object, ROTATION, NiPoint3(0, 0, kPi / 2));
    Set(*object, OFFSET, NiPoint3(10, 0, 0));
    Set(*object, HEADING, NiPoint3(0, -0.5f, 0));
    // The id is chosen before its camera exists. AddCamera then already updates the master's
    // camera, and the cached translation and rotation checked below are filled without a separate
    // UpdateCamera call.
    CAMERASYSTEM().SetMaster(3);
    ASSERT_TRUE(CAMERASYSTEM().AddCamera(object));
    const NiCamera* camera = CAMERASYSTEM().GetMasterCamera();
    ASSERT_NE(camera, nullptr);
    // The body turned a quarter about z moves the eye offset from x onto -y; the eye pitched
    // down by 0.5 looks along the turned x axis and downwards, with z up.
    ExpectNear(camera->GetWorldLocation(), NiPoint3(100, 190, 300));
    // With a pitch of 0.5 the expected direction is about (0, -0.878, -0.479). The up vector leans
    // by the same angle, so its z is cos 0.5, about 0.878, which is why the next check asks for
    // more than 0.8.
    ExpectNear(camera->GetWorldDirection(), NiPoint3(0, -std::cos(0.5f), -std::sin(0.5f)));
    EXPECT_GT(camera->GetWorldUpVector().z, 0.8f);
    ExpectNear(CAMERASYSTEM().GetMasterTranslation(), NiPoint3(100, 190, 300));
    // Column 0 of the cached rotation is the view direction; code that reads the cache can rely on
    // that layout.
    ExpectNear(CAMERASYSTEM().GetMasterRotation().GetCol(0), camera->GetWorldDirection());

    // Another camera's update leaves the cached master transform alone.
    auto other = Camera(4);
    // A position far from the master's, so that a cache overwritten by this camera would show at
    // once.
    Set(*other, TRANSLATION, NiPoint3(-5, -5, -5));
    ASSERT_TRUE(CAMERASYSTEM().AddCamera(other));
    ExpectNear(CAMERASYSTEM().GetMasterTranslation(), NiPoint3(100, 190, 300));

    // Changed variables reach the camera on UpdateCamera (and UpdateAllCameras) only.
    Set(*object, TRANSLATION, NiPoint3(0, 0, 0));
    ExpectNear(camera->GetWorldLocation(), NiPoint3(100, 190, 300));
    CAMERASYSTEM().UpdateAllCameras();
    // The body now sits at the origin, but its turn and the eye offset still apply, which leaves
    // the eye at -10 on y.
    ExpectNear(camera->GetWorldLocation(), NiPoint3(0, -10, 0));
    ExpectNear(CAMERASYSTEM().GetMasterTranslation(), NiPoint3(0, -10, 0));
}

TEST_F(CameraSystem, OnlyCameraObjectsGetANodeAndAddingAgainReplacesIt)
{
    // Three refusals follow: no "camera" variable at all, the variable set to false, and a null
    // object. None of them may leave an entry in the table.
    auto plain = std::make_shared<GameObject>("rock", "stone", false);
    plain->SetId(5);
    EXPECT_FALSE(CAMERASYSTEM().AddCamera(plain));
    plain->AddBoolVariable("camera", false);
    EXPECT_FALSE(CAMERASYSTEM().AddCamera(plain));
    EXPECT_FALSE(CAMERASYSTEM().AddCamera(nullptr));
    EXPECT_EQ(CAMERASYSTEM().GetCameraCount(), 0u);

    auto object = Camera(5);
    ASSERT_TRUE(CAMERASYSTEM().AddCamera(object));
    // The smart pointer keeps the first node alive after the replacement. Its address can't be
    // reused for the new node, so comparing the two pointers is meaningful, and the count of 1 at
    // the end is this reference alone.
    NiPointer<NiNode> first = CAMERASYSTEM().GetCameraNode(5);
    ASSERT_TRUE(CAMERASYSTEM().AddCamera(object));
    EXPECT_NE(CAMERASYSTEM().GetCameraNode(5), first);
    EXPECT_EQ(CAMERASYSTEM().GetCameraCount(), 1u);
    EXPECT_EQ(first->GetRefCount(), 1u); // the table let go of the replaced node
}

TEST_F(CameraSystem, TheMasterIsChosenInTableOrder)
{
    CameraSystemImpl& cameras = CAMERASYSTEM();
    // The same for an empty table: nothing to choose.
    cameras.SetMaster(42);
    // With no cameras the id stays as it was, even though 42 names no camera.
    cameras.SelectNextMaster();
    EXPECT_EQ(cameras.GetMaster(), 42u);

    // Ids 1 and 14 share bucket 1 (the newer first), 2 is in bucket 2.
    for (uint32_t id : {1u, 14u, 2u})
        ASSERT_TRUE(cameras.AddCamera(Camera(id, id == 2 ? "second" : "other")));
    // The cameras were added as 1, 14, 2, yet the walk gives 14, 1, 2. The expectations below rest
    // on this order, so a change to the bucket count or to where a bucket takes new entries would
    // alter them.
    EXPECT_EQ(cameras.GetCameraIds(), (std::vector<uint32_t>{14, 1, 2}));
    struct Step
    {
        uint32_t from, to;
    };
    // Each step goes to the follower in the walk 14, 1, 2. The last one wraps round to the first,
    // and an id without a camera, here 99, also leads to the first.
    for (const Step& s : {Step{14, 1}, Step{1, 2}, Step{2, 14}, Step{99, 14}})
    {
        cameras.SetMaster(s.from);
        cameras.SelectNextMaster();
        EXPECT_EQ(cameras.GetMaster(), s.to) << s.from;
    }

    EXPECT_TRUE(cameras.SetMasterByName("other"));
    EXPECT_EQ(cameras.GetMaster(), 14u); // the first of the two in table order
    EXPECT_NE(LogText("console.log").find("set new master camera to other"), std::string::npos);
    // Names match whole and with their case. A failed search returns false and leaves the master
    // as it was.
    EXPECT_FALSE(cameras.SetMasterByName("Other"));
    EXPECT_FALSE(cameras.SetMasterByName("othe"));
    EXPECT_EQ(cameras.GetMaster(), 14u);

    // A single camera stays the master.
    cameras.RemoveCamera(14);
    cameras.RemoveCamera(2);
    cameras.SetMaster(1);
    // The walk wraps from the sole entry back to itself.
    cameras.SelectNextMaster();
    EXPECT_EQ(cameras.GetMaster(), 1u);
}

TEST_F(CameraSystem, RemovingTheMastersCameraKeepsItsId)
{
    CameraSystemImpl& cameras = CAMERASYSTEM();
    ASSERT_TRUE(cameras.AddCamera(Camera(9)));
    cameras.SetMaster(9);
    EXPECT_NE(cameras.GetMasterCamera(), nullptr);
    EXPECT_TRUE(cameras.RemoveCamera(9));
    // The second removal finds nothing and reports it by returning false.
    EXPECT_FALSE(cameras.RemoveCamera(9));
    EXPECT_EQ(cameras.GetMaster(), 9u);
    // The master id can outlive its camera, so GetMasterCamera gives null although an id is set;
    // callers have to be ready for that.
    EXPECT_EQ(cameras.GetMasterCamera(), nullptr);

    // Destroying a camera object removes its camera too.
    ASSERT_TRUE(cameras.AddCamera(Camera(10)));
    GAMEOBJECTMANAGER().DestroyObject(10);
    EXPECT_FALSE(cameras.HasCamera(10));
}

TEST_F(CameraSystem, LookingAtAGroundPointMovesTheCameraSideways)
{
    auto object = Camera(3);
    Set(*object, TRANSLATION, NiPoint3(0, 0, 100));
    CAMERASYSTEM().SetMaster(3);
    ASSERT_TRUE(CAMERASYSTEM().AddCamera(object));
    // Looking horizontally the view never meets the ground.
    EXPECT_FALSE(CAMERASYSTEM().LookAtGroundPoint(object, 50, 60, 0));
    // A refused move must leave the object's position untouched.
    EXPECT_EQ(object->FindVec3Variable(TRANSLATION)->x, 0.0f);

    // Looking down at 45 degrees along x from 100 up the view meets z = 0 at x = 100.
    Set(*object, HEADING, NiPoint3(0, -kPi / 4, 0));
    // Brings the engine camera in line with the new heading before the view ray is put to use.
    CAMERASYSTEM().UpdateCamera(object);
    // The view now hits the ground at (100, 0) and should hit it at (500, 60). The difference,
    // (400, 60), is added to the body's position, while the height of 100 and the angles stay.
    ASSERT_TRUE(CAMERASYSTEM().LookAtGroundPoint(object, 500, 60, 0));
    ExpectNear(*object->FindVec3Variable(TRANSLATION), NiPoint3(400, 60, 100));
    // The cached master transform has moved as well, with no UpdateCamera call in between:
    // LookAtGroundPoint updates the camera itself.
    ExpectNear(CAMERASYSTEM().GetMasterTranslation(), NiPoint3(400, 60, 100));
}

// The only test here that creates a renderer. Set-up runs from the recording driver through
// default properties and library start to the renderer, and the end undoes it in reverse, so that
// the driver can count what is left.
TEST_F(CameraSystem, WithoutAspectTheFrustumFollowsTheScreenAndTheCameraTheRenderer)
{
    platform::RecordingDriver driver;
    driver.Install();
    NiProperty::CreateDefaultProperties();
    NiDX9Initialize();
    NiDX9Renderer::CreationArguments k = graphicstest::RecordingRendererArguments();
    k.m_uiWidth = 1024;
    // Width and height differ, so a mix-up of the two would show: the height over width ratio is
    // 0.5, the other way round it would be 2.
    k.m_uiHeight = 512;
    NiDX9RendererPtr renderer = NiDX9Renderer::Create(k);
    ASSERT_NE(renderer, nullptr);
    ASSERT_EQ(renderer->GetBufferWidth(), 1024u);
    ASSERT_EQ(renderer->GetBufferHeight(), 512u);
    {
        // The block ends the test's own hold on the camera object before the renderer is released.
        auto object = Camera(8);
        object->AddFloatVariable("zoom", 2.0f);
        ASSERT_TRUE(CAMERASYSTEM().AddCamera(object));
        CAMERASYSTEM().SetMaster(8);
        NiCamera* camera = CAMERASYSTEM().GetMasterCamera();
        ASSERT_NE(camera, nullptr);
        EXPECT_EQ(camera->GetRenderer(), static_cast<NiRenderer*>(renderer));
        EXPECT_FLOAT_EQ(camera->GetViewFrustum().m_fTop, 0.25f); // 512 / 1024 / 2
        EXPECT_FLOAT_EQ(camera->GetViewFrustum().m_fRight, 0.5f);
        CAMERASYSTEM().RemoveAllCameras(); // the camera lets go of the renderer
    }
    // The last reference held here has to go before the library shuts down, or the count of live
    // device objects below would not reach zero.
    renderer = nullptr;
    NiDX9Shutdown();
    NiProperty::ReleaseDefaultProperties();
    EXPECT_EQ(driver.LiveObjectCount(), 0u) << "device objects left behind";
}

// Adds a folder of camera definitions on disk to the plain fixture, so that Initialize has files
// to build objects from. Three files cover a full master, a camera refused by its flag, and one
// with little more than an angle beyond a full turn.
class CameraStartUp : public CameraSystem
{
protected:
    void SetUp() override
    {
        CameraSystem::SetUp();
        // No map (side 1): the world keeps the size of the last map an earlier test made.
        WORLD().m_WorldSize = 1.0f;
        using graphicstest::WriteFile;
        // Gives the type for each key used in the camera files below; a new key in those files
        // needs its type here too.
        WriteFile("camdata/init/datatypes.ini",
                  "camera=bool\r\nstartdirection=float\r\nstartpitch=float\r\n"
                  "mindistance=float\r\nmaxdistance=float\r\nviewheight=float\r\n"
                  "zoom=float\r\n");
        WriteFile("camdata/init/camera/master.ini",
                  "camera=1\nstartdirection=-90\nstartpitch=-45\nmindistance=100\n"
                  "maxdistance=300\nviewheight=50\nzoom=1\n");
        WriteFile("camdata/init/camera/broken.ini", "camera=0\n");
        WriteFile("camdata/init/camera/side.ini", "camera=1\nstartdirection=450\n");
        // Replaces the global store with one rooted in the test folder. Both directories have to
        // be registered before Init, which does the loading.
        DATA() = ObjectDefinitionStore(graphicstest::WorkFolder() + "/camdata");
        DATA().AddObjectDirectory("init");
        DATA().AddDataTypeDirectory("init");
        ASSERT_TRUE(DATA().Init());
    }
    void TearDown() override
    {
        CameraSystem::TearDown();
        // Points the global store back at the ordinary work folder before the files go, so later
        // tests don't inherit the removed one.
        DATA() = ObjectDefinitionStore(graphicstest::WorkFolder());
        graphicstest::RemoveTree("camdata");
    }
    // The tests don't choose the ids of objects made by Initialize, so they look them up by name.
    // The result is null if no object has it.
    std::shared_ptr<GameObject> Named(const std::string& name)
    {
        for (const auto& [id, object] : GAMEOBJECTMANAGER().GetObjects())
            if (object->GetName() == name)
                return object;
        return nullptr;
    }
};

TEST_F(CameraStartUp, EveryCameraFileBecomesAPlacedCamera)
{
    ASSERT_TRUE(CAMERASYSTEM().AddCamera(Camera(77))); // emptied first
    // Builds an object and a camera from each valid file and makes the one called "master" the
    // master.
    ASSERT_TRUE(CAMERASYSTEM().Initialize());
    EXPECT_FALSE(CAMERASYSTEM().HasCamera(77));
    auto master = Named("master");
    auto side = Named("side");
    auto broken = Named("broken");
    ASSERT_TRUE(master && side && broken);
    EXPECT_EQ(CAMERASYSTEM().GetCameraCount(), 2u);
    EXPECT_EQ(CAMERASYSTEM().GetMaster(), master->GetId());
    // The refused file still yields an object in the manager, as the lookup by name above shows;
    // it just gets no camera.
    EXPECT_FALSE(CAMERASYSTEM().HasCamera(broken->GetId()));
    EXPECT_NE(LogText("console.log").find("game object (broken,camera) is no valid camera object"),
              std::string::npos);

    // Over the map's centre (no map: side 1), 1000 up; -90 degrees wraps to 3 pi / 2.
    ExpectNear(*master->FindVec3Variable(TRANSLATION), NiPoint3(0.5f, 0.5f, 1000));
    // Angles are turned into radians within one full turn: -90 + 360 is 270 degrees, and the side
    // camera's 450 - 360 is 90 degrees. The pitch below keeps its sign and stays at -45 degrees.
    EXPECT_NEAR(master->FindVec3Variable(ROTATION)->z, 3 * kPi / 2, 1e-5f);
    EXPECT_NEAR(side->FindVec3Variable(ROTATION)->z, kPi / 2, 1e-5f);
    EXPECT_NEAR(master->FindVec3Variable(HEADING)->y, -kPi / 4, 1e-6f);
    // Eye 300 behind, at 50 + (300 - 100) x tan 45 degrees.
    ExpectNear(*master->FindVec3Variable(OFFSET), NiPoint3(-300, 0, 250));
    // No path-finding mesh: no position.
    EXPECT_EQ(master->FindPositionVariable(POSITION)->cell, -1);
    ASSERT_NE(CAMERASYSTEM().GetMasterCamera(), nullptr);
    // The cached transform agrees with the camera straight after start-up, before any explicit
    // update.
    ExpectNear(CAMERASYSTEM().GetMasterTranslation(),
               CAMERASYSTEM().GetMasterCamera()->GetWorldLocation());
}

TEST_F(CameraStartUp, WithoutAMasterFileTheMasterIdStays)
{
    graphicstest::RemoveTree("camdata/init/camera/master.ini");
    // The store has already read the removed file in SetUp, so it has to load again for the
    // removal to count.
    ASSERT_TRUE(DATA().Init());
    CAMERASYSTEM().SetMaster(1234);
    ASSERT_TRUE(CAMERASYSTEM().Initialize());
    EXPECT_EQ(CAMERASYSTEM().GetMaster(), 1234u);
    // The side camera alone: the master file is gone and the broken one is refused as before.
    EXPECT_EQ(CAMERASYSTEM().GetCameraCount(), 1u);
}
} // namespace
