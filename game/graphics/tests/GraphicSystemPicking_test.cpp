// Picking by colour on the recording device: the colour numbering, the shifted frustum, the
// test hook that writes the colour of the object under the centre, the owner chain through
// PARENTID and every path that finds nothing.
#include "game/graphics/ColorPicker.h"
#include "game/graphics/GraphicSystemImpl.h"
#include "game/graphics/tests/GraphicObjectFixture.h"

#include "engine/dx9/NiDX9OnscreenTarget.h"
#include "engine/main/NiCamera.h"
#include "engine/main/NiIntegerExtraData.h"
#include "engine/main/NiTriShape.h"
#include "game/data/ObjectDefinitionStore.h"
#include "game/environment/GroundViewerImpl.h"
#include "game/graphics/CameraSystemImpl.h"
#include "game/graphics/tests/GroundCastFolder.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/World.h"

#include <cstring>
#include <filesystem>
#include <memory>

namespace
{
using namespace graphicstest;

// The number is read as 0xRRGGBB and each byte is divided by 255. 800 is 0x000320, so red is 0,
// green 3 and blue 32.
TEST(ColorPickerNumbers, NumbersAreOpaqueColoursOfTheirLow24Bits)
{
    struct Case
    {
        uint32_t number;
        float r, g, b;
    } cases[] = {
        {4, 0.0f, 0.0f, 4.0f / 255.0f},
        {800, 0.0f, 3.0f / 255.0f, 32.0f / 255.0f}, // the 200th object of a pick
        {0x123456, 0x12 / 255.0f, 0x34 / 255.0f, 0x56 / 255.0f},
    };
    for (const Case& c : cases)
    {
        const NiColorA color = ColorPicker::ColorOfNumber(c.number);
        EXPECT_FLOAT_EQ(color.r, c.r) << c.number;
        EXPECT_FLOAT_EQ(color.g, c.g) << c.number;
        EXPECT_FLOAT_EQ(color.b, c.b) << c.number;
        EXPECT_FLOAT_EQ(color.a, 1.0f) << c.number;
    }
}

// Each test builds its own system and device, but the game object manager, the camera system and
// the hook of the picker are global. SetUp therefore starts from emptied managers and TearDown
// empties them again.
class Picking : public GraphicObjectTest
{
protected:
    void SetUp() override
    {
        GraphicObjectTest::SetUp();
        ASSERT_NE(device.renderer, nullptr);
        NiNodePtr root = new NiNode;
        // The model has to be saved before Scan() so that the crates added later can find it and
        // get a root node, which is what the picker numbers.
        root->AttachChild(TexturedShape("crate.dds"));
        ASSERT_TRUE(SaveScene("cast/props/crate.nif", {root}));
        Scan();
        GAMEOBJECTMANAGER().Reset();
        CAMERASYSTEM().RemoveAllCameras();
        // The master camera is found through a game object: it must be registered under id 1 and
        // added to the camera system before SetMaster(1) can name it.
        auto camera = std::make_shared<GameObject>("master", "camera", false);
        camera->SetId(1);
        camera->AddBoolVariable("camera", true);
        GAMEOBJECTMANAGER().AddObject(camera);
        ASSERT_TRUE(CAMERASYSTEM().AddCamera(camera));
        CAMERASYSTEM().SetMaster(1);
        ASSERT_NE(CAMERASYSTEM().GetMasterCamera(), nullptr);
    }
    void TearDown() override
    {
        // The hook is static and its lambdas capture the fixture or locals of a test, so it must
        // be cleared before they go out of scope.
        ColorPicker::SetDrawnHook(nullptr);
        system.RemoveAllObjects();
        system.ReleaseCaptures();
        CAMERASYSTEM().RemoveAllCameras();
        CAMERASYSTEM().SetMaster(0);
        GAMEOBJECTMANAGER().Reset();
        GraphicObjectTest::TearDown();
    }

    // A crate with a graphic, known to the manager and the table, in front of the camera.
    std::shared_ptr<GameObject> Crate(uint32_t id, uint32_t parent = 0)
    {
        // A parent of 0 means that the crate has no owner. Registering it with the manager matters
        // as much as giving it a graphic, because a pick ends at a registered object and the owner
        // chain is followed through the ids.
        auto object = std::make_shared<GameObject>("crate", "props", false);
        object->SetId(id);
        object->AddBoolVariable("graphic", true);
        *object->FindULongVariableByName("parentid") = parent;
        GAMEOBJECTMANAGER().AddObject(object);
        system.AddObject(object);
        GraphicObject* graphic = system.GetGraphicObject(id);
        EXPECT_NE(graphic, nullptr);
        if (graphic && graphic->GetRoot())
        {
            // All crates share this spot on the camera's axis. Update() carries the new
            // translation into the world data, without which the crate would still count as
            // standing at the origin.
            graphic->GetRoot()->SetTranslate(NiPoint3(500.0f, 0.0f, 0.0f));
            graphic->GetRoot()->Update(0.0f);
        }
        return object;
    }

    // The hook "draws" the object's colour (or black for 0) at the centre pixel.
    void DrawAtCentre(uint32_t id)
    {
        // The hook runs inside PickObject, once the numbers are given out and before the target is
        // read back. It looks the number up afresh at each pick, since numbers belong to a pick
        // and not to an object.
        ColorPicker::SetDrawnHook(
            [this, id](ColorPicker& picker)
            {
                GraphicObject* graphic = id ? system.GetGraphicObject(id) : nullptr;
                const uint32_t number = graphic ? picker.FindNumber(graphic->GetRoot()) : 0;
                auto* texture =
                    dynamic_cast<platform::RecordingTexture*>(picker.GetTargetTexture());
                // This assertion leaves only the lambda. The pick then goes on with whatever the
                // target holds, and the test is marked as failed.
                ASSERT_NE(texture, nullptr);
                platform::RecordingSurface* level = texture->Level(0);
                const uint32_t pixel = number ? 0xFF000000u | number : 0u;
                // The target shows a window of 32 by 32 pixels, so the position picked lies at row
                // 16, column 16. With four bytes a pixel that is 16 rows of Pitch() bytes plus 64.
                // Number 4 is written as 0xFF000004.
                std::memcpy(level->Bytes().data() + 16 * level->Pitch() + 16 * 4, &pixel, 4);
                // Copied here because the shifted frustum is on the camera only while the pick
                // lasts.
                drawnFrustum = picker.GetCamera()->GetViewFrustum();
            });
    }

    // A pick at the screen's centre, where the crates stand.
    uint32_t PickAtCentre()
    {
        // Without a picker the position falls back to (0, 0) and PickObject is still called, so
        // the helper can also be used where no picker exists.
        const ColorPicker* picker = system.GetColorPicker();
        const uint32_t x = picker ? picker->GetScreenWidth() / 2 : 0;
        const uint32_t y = picker ? picker->GetScreenHeight() / 2 : 0;
        return system.PickObject(x, y);
    }

    RecordingRenderer device;
    GraphicSystemImpl system;
    ViewFrustum drawnFrustum;
};

TEST_F(Picking, TheObjectUnderTheCentreIsReportedAsItsOutermostOwner)
{
    ASSERT_TRUE(system.CreateColorPicker());
    ASSERT_TRUE(system.GetColorPicker()->HasTargets());
    Crate(10);
    Crate(11, 10);  // a part of 10
    Crate(12, 11);  // a part of 11, so of 10
    Crate(13, 999); // its owner is gone
    Crate(14, 15);  // 14 and 15 own each other
    Crate(15, 14);
    struct Case
    {
        // Drawing 12 climbs over 11 to 10. For 13 the owner 999 is not found, so 13 itself is the
        // answer. From 14 the climb reaches 15, whose owner is the start again, and stops there;
        // from 15 it stops at 14. Drawing 0 leaves the pixel black and picks nothing.
        uint32_t drawn, picked;
    } cases[] = {{10, 10}, {11, 10}, {12, 10}, {13, 13}, {14, 15}, {15, 14}, {0, 0}};
    for (const Case& c : cases)
    {
        DrawAtCentre(c.drawn);
        EXPECT_EQ(PickAtCentre(), c.picked) << c.drawn;
    }
}

TEST_F(Picking, ThePickFrustumCentresTheWindowOnThePositionAndIsGivenBack)
{
    ASSERT_TRUE(system.CreateColorPicker());
    Crate(10);
    NiCamera* camera = CAMERASYSTEM().GetMasterCamera();
    const ViewFrustum before = camera->GetViewFrustum();
    // In the top left corner of the view.
    NiPoint3 origin, direction;
    // The crate is put 500 units along the ray through the corner. On the axis it would be outside
    // the narrow pick frustum and get no number, leaving the hook nothing to draw.
    camera->FrustumToRay(before.m_fLeft, before.m_fTop, origin, direction);
    system.GetGraphicObject(10)->GetRoot()->SetTranslate(origin + direction * 500.0f);
    system.GetGraphicObject(10)->GetRoot()->Update(0.0f);
    const ColorPicker& picker = *system.GetColorPicker();
    // The size of one screen pixel in frustum units. With a view from -1 to 1 over 800 pixels it
    // would be 0.0025, and the window at x = 0 would reach from -1.04 to -0.96.
    const float pw = (before.m_fRight - before.m_fLeft) / float(picker.GetScreenWidth());
    const float ph = (before.m_fTop - before.m_fBottom) / float(picker.GetScreenHeight());
    DrawAtCentre(10);
    // At the very corner the window reaches beyond the camera's own view.
    EXPECT_EQ(system.PickObject(0, 0), 10u);
    EXPECT_FLOAT_EQ(drawnFrustum.m_fLeft, before.m_fLeft - 16.0f * pw);
    EXPECT_FLOAT_EQ(drawnFrustum.m_fRight, before.m_fLeft + 16.0f * pw);
    EXPECT_FLOAT_EQ(drawnFrustum.m_fTop, before.m_fTop + 16.0f * ph);
    EXPECT_FLOAT_EQ(drawnFrustum.m_fBottom, before.m_fTop - 16.0f * ph);
    EXPECT_FALSE(drawnFrustum.m_bOrtho);
    const ViewFrustum after = camera->GetViewFrustum();
    // Compared exactly, unlike the shifted values above: the camera must get its saved frustum
    // back, not one recomputed with rounding errors.
    EXPECT_EQ(after.m_fLeft, before.m_fLeft);
    EXPECT_EQ(after.m_fRight, before.m_fRight);
    EXPECT_EQ(after.m_fTop, before.m_fTop);
    EXPECT_EQ(after.m_fBottom, before.m_fBottom);
    EXPECT_EQ(after.m_fNear, before.m_fNear);
    EXPECT_EQ(after.m_fFar, before.m_fFar);
    // Back on the back buffer, with the scene closed.
    EXPECT_EQ(device.renderer->GetCurrentRenderTarget(), device.renderer->GetBackBufferTarget());
    EXPECT_FALSE(device.renderer->IsFrameOpen());
}

TEST_F(Picking, ObjectsOutsideTheSidePlanesGetNoNumber)
{
    ASSERT_TRUE(system.CreateColorPicker());
    Crate(10);
    Crate(11);
    // Far to the side of a pick at the centre.
    system.GetGraphicObject(11)->GetRoot()->SetTranslate(NiPoint3(500.0f, 5000.0f, 0.0f));
    system.GetGraphicObject(11)->GetRoot()->Update(0.0f);
    // Both start at 0, which is also the answer for an object without a number. The value of 4
    // expected for the crate inside proves that the hook ran, so the 0 of the other one is a real
    // answer.
    uint32_t inside = 0, outside = 0;
    ColorPicker::SetDrawnHook(
        [&](ColorPicker& picker)
        {
            inside = picker.FindNumber(system.GetGraphicObject(10)->GetRoot());
            outside = picker.FindNumber(system.GetGraphicObject(11)->GetRoot());
        });
    // This hook only reads numbers and writes no pixel, so the pick finds nothing although crate
    // 10 was numbered.
    EXPECT_EQ(PickAtCentre(), 0u);
    EXPECT_EQ(inside, 4u);
    EXPECT_EQ(outside, 0u);
}

TEST_F(Picking, TheTerrainTakesAColourAndNamesNoObject)
{
    ASSERT_TRUE(system.CreateColorPicker());
    Crate(10);
    // The steps build on each other: object definitions first, then the ground textures, then a
    // world of 9 by 9 points, and only then the terrain node that the picker is to number.
    DATA() =
        ObjectDefinitionStore(std::string(TAMBER_SOURCE_DIR) + "/game/navigation/tests/fixtures");
    DATA().AddObjectDirectory("init");
    DATA().AddDataTypeDirectory("init");
    ASSERT_TRUE(DATA().Init());
    gametest::UseGroundCastFolder(std::filesystem::path(WorkFolder()),
                                  {"grass", "rocksoutheast", "rockeast", "rocknortheast",
                                   "rocknorth", "snow", "sand", "lawn", "path", "earth", "water",
                                   "mud"});
    ASSERT_TRUE(WORLD().Initialize(1, 9, 200.0f));
    GroundViewerImpl& ground = GROUNDVIEWER();
    ASSERT_TRUE(ground.Build());
    NiPointer<NiNode> terrain = ground.GetRoot();
    ASSERT_NE(terrain, nullptr);

    // The terrain covers the centre: in front of the crate, it hides it.
    uint32_t terrainNumber = 0, crateNumber = 0;
    ColorPicker::SetDrawnHook(
        [&](ColorPicker& picker)
        {
            terrainNumber = picker.FindNumber(terrain);
            crateNumber = picker.FindNumber(system.GetGraphicObject(10)->GetRoot());
            auto* texture = dynamic_cast<platform::RecordingTexture*>(picker.GetTargetTexture());
            ASSERT_NE(texture, nullptr);
            platform::RecordingSurface* level = texture->Level(0);
            // Writing the terrain's number at the centre plays the part of the depth test: the
            // nearer terrain wins over the crate, which has a number of its own.
            const uint32_t pixel = 0xFF000000u | terrainNumber;
            std::memcpy(level->Bytes().data() + 16 * level->Pitch() + 16 * 4, &pixel, 4);
        });
    // A number that belongs to the terrain leads to no game object, so the answer is 0, the same
    // as for an empty pixel.
    EXPECT_EQ(PickAtCentre(), 0u);
    EXPECT_NE(terrainNumber, 0u);
    EXPECT_NE(crateNumber, 0u);
    EXPECT_NE(terrainNumber, crateNumber);
    // The ground viewer is global and would otherwise keep its nodes beyond the life of this
    // test's device.
    ground.Clear();
}

TEST_F(Picking, EveryFailureFindsNothing)
{
    Crate(10);
    // The hook stays set for the whole test, so a pick of 0 comes from the failure being tried and
    // not from an object that was left undrawn. Successful picks in between show that each state
    // was put right again.
    DrawAtCentre(10);
    // No picker yet.
    EXPECT_EQ(system.PickObject(0, 0), 0u);
    ASSERT_TRUE(system.CreateColorPicker());
    EXPECT_EQ(PickAtCentre(), 10u);
    // A picked node whose "ID" names no registered object.
    auto* datum = NiDynamicCast(NiIntegerExtraData,
                                system.GetGraphicObject(10)->GetRoot()->GetExtraData("ID"));
    ASSERT_NE(datum, nullptr);
    // The hook finds the number by the root node, so the colour drawn stays the same. Only the
    // step from the node's "ID" to a registered object fails.
    datum->SetValue(77);
    EXPECT_EQ(PickAtCentre(), 0u);
    datum->SetValue(10);
    // No master camera.
    CAMERASYSTEM().SetMaster(0);
    EXPECT_EQ(PickAtCentre(), 0u);
    CAMERASYSTEM().SetMaster(1);
    EXPECT_EQ(PickAtCentre(), 10u);
    // A picker whose textures could not be made.
    system.ReleaseCaptures();
    // Creating the picker still succeeds when its textures fail, so a caller has to ask
    // HasTargets() to tell the two apart. The old picker is released first so that a new one is
    // made while the failure is in force.
    device.driver.FailCall("CreateTexture", platform::D3DERR_OUTOFVIDEOMEMORY);
    ASSERT_TRUE(system.CreateColorPicker());
    device.driver.ClearFailures();
    EXPECT_FALSE(system.GetColorPicker()->HasTargets());
    EXPECT_EQ(PickAtCentre(), 0u);
}
} // namespace
