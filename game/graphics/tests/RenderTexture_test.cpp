// Render textures on the recording device: creation, objects from their object files and by
// id, the camera that frames them (turning, plants from the main camera's direction), drawing
// into the target, objects without extents and the release of the preview's graphic.
#include "game/graphics/RenderTexture.h"

#include "game/graphics/tests/GraphicObjectFixture.h"

#include "engine/dx9/NiDX9OnscreenTarget.h"
#include "engine/main/NiCamera.h"
#include "engine/main/NiRenderedTexture.h"
#include "engine/main/NiTriShape.h"
#include "game/ai/AISystemImpl.h"
#include "game/data/ObjectDefinitionStore.h"
#include "game/graphics/CameraSystemImpl.h"
#include "game/graphics/GraphicObject.h"
#include "game/graphics/GraphicUtil.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"

#include <cmath>

namespace
{
using graphicstest::WriteFile;

// Sets up one preview on a recording renderer, with small object definitions that differ in just
// the properties the preview reacts to. The definition store, object manager, camera system and
// tick length are shared by the whole process, so TearDown has to put them back for the tests that
// follow.
class RenderTextureTest : public graphicstest::GraphicObjectTest
{
protected:
    void SetUp() override
    {
        GraphicObjectTest::SetUp();
        // All five names get the same mesh. What sets them apart is the definition written below,
        // including the size that the framing is worked out from.
        for (const char* name : {"crate", "fish", "bush", "flat", "slab"})
        {
            NiNodePtr root = new NiNode;
            root->AttachChild(graphicstest::TexturedShape("crate.dds"));
            ASSERT_TRUE(
                graphicstest::SaveScene(std::string("cast/preview/") + name + ".nif", {root}));
        }
        Scan();
        // Declares the type of every key that the definitions below use.
        WriteFile("previewobjects/datatypes.ini",
                  "graphic=bool\nsize=vec3float\nanimal=bool\nwaternavigator=bool\nplay=bool\n"
                  "plant=bool\ncamera=bool\n");
        WriteFile("previewobjects/preview/crate.ini", "graphic = 1\nsize = 20, 40, 60\n");
        WriteFile("previewobjects/preview/fish.ini",
                  "graphic = 1\nsize = 20, 40, 60\nanimal = 1\nwaternavigator = 1\nplay = 1\n");
        WriteFile("previewobjects/preview/bush.ini", "graphic = 1\nsize = 20, 40, 60\nplant = 1\n");
        WriteFile("previewobjects/preview/flat.ini", "graphic = 1\nsize = 0, 0, 0\n");
        WriteFile("previewobjects/preview/slab.ini", "graphic = 1\nsize = 0, 40, 0\n");
        // The definition exists but has no graphic key, which is a different refusal from a name
        // that is not defined at all.
        WriteFile("previewobjects/preview/stone.ini", "size = 20, 40, 60\n");
        WriteFile("previewobjects/camera/master.ini", "camera = 1\n");
        // A fresh store drops the directories and definitions of earlier tests. The directories
        // have to be added before Init, which loads from them.
        DATA() = ObjectDefinitionStore(graphicstest::WorkFolder());
        DATA().AddObjectDirectory("previewobjects");
        DATA().AddDataTypeDirectory("previewobjects");
        ASSERT_TRUE(DATA().Init());
        GAMEOBJECTMANAGER().Reset();
        // The turntable test counts on this step: 0.04 seconds per render.
        AISYSTEM().SetSecondsPerTick(0.04f);
        ASSERT_NE(gpu.renderer, nullptr);
    }
    void TearDown() override
    {
        // The preview is a member and would otherwise live until the fixture is destroyed, after
        // the base class has already torn down. It goes first, while the systems it uses are still
        // there.
        preview.Release();
        CAMERASYSTEM().RemoveAllCameras();
        CAMERASYSTEM().SetMaster(0);
        GAMEOBJECTMANAGER().Reset();
        // The turntable test raises the tick length to 2.5 seconds, which would otherwise carry
        // over into later tests.
        AISYSTEM().SetSecondsPerTick(0.04f);
        DATA() = ObjectDefinitionStore(graphicstest::WorkFolder());
        graphicstest::RemoveTree("previewobjects");
        GraphicObjectTest::TearDown();
    }

    // The count runs on over the whole test, so callers compare it with a value taken before the
    // render.
    uint32_t Draws() const { return gpu.driver.CallCount("DrawIndexedPrimitive"); }
    bool OnBackBuffer() const
    {
        const NiDX9RenderTarget* back = gpu.renderer->GetBackBufferTarget();
        return gpu.renderer->GetCurrentRenderTarget() == back;
    }
    NiPoint3 CameraDirection() const { return preview.GetCamera()->GetWorldDirection(); }

    // Declared before the preview, so that it is destroyed after it.
    graphicstest::RecordingRenderer gpu;
    RenderTexture preview;
};

TEST_F(RenderTextureTest, CreateMakesTheCameraAndTheTargetAndRenderDrawsTheFramedObject)
{
    ASSERT_TRUE(preview.Create(256, 256));
    EXPECT_TRUE(preview.IsCreated());
    EXPECT_FLOAT_EQ(preview.GetCamera()->GetViewFrustum().m_fNear, 10.0f);
    EXPECT_FLOAT_EQ(preview.GetCamera()->GetViewFrustum().m_fFar, 2000.0f);
    ASSERT_NE(preview.GetTarget(), nullptr);
    EXPECT_EQ(preview.GetTarget()->GetWidth(), 256u);
    EXPECT_TRUE(OnBackBuffer());
    EXPECT_FALSE(preview.Render()); // no object yet

    ASSERT_TRUE(preview.SetObject("crate", "preview", 0));
    ASSERT_TRUE(preview.HasGraphicObject());
    EXPECT_EQ(GAMEOBJECTMANAGER().GetObjectCount(), 0u); // the preview is no part of the game
    const uint32_t draws = Draws();
    ASSERT_TRUE(preview.Render());
    EXPECT_GT(Draws(), draws);
    EXPECT_TRUE(OnBackBuffer());

    // Half extents (10, 20, 30) at the origin: offset (70, 17.5, 0) turned by pi; the eye at
    // the object's top, the frustum 1.5 times the largest half extent over the distance.
    const NiCamera& camera = *preview.GetCamera();
    // The eye is level with the point it looks at, so only x and y count: the distance is about
    // 72.16 and the right edge of the frustum 30 / 72.16 * 1.5, about 0.624.
    const float distance = std::sqrt(70.0f * 70.0f + 17.5f * 17.5f);
    EXPECT_NEAR(camera.GetWorldLocation().x, 70.0f, 1e-3f);
    EXPECT_NEAR(camera.GetWorldLocation().y, 17.5f, 1e-3f);
    EXPECT_NEAR(camera.GetWorldLocation().z, 30.0f, 1e-3f);
    // The offset turned by pi is (-70, -17.5), which is the viewing direction. The eye stands on
    // the opposite side, at (70, 17.5).
    EXPECT_NEAR(CameraDirection().x, -70.0f / distance, 1e-5f);
    EXPECT_NEAR(CameraDirection().y, -17.5f / distance, 1e-5f);
    EXPECT_NEAR(CameraDirection().z, 0.0f, 1e-5f);
    EXPECT_NEAR(camera.GetWorldUpVector().z, 1.0f, 1e-5f);
    EXPECT_NEAR(camera.GetViewFrustum().m_fRight, 30.0f / distance * 1.5f, 1e-5f);
    EXPECT_NEAR(camera.GetViewFrustum().m_fBottom, -30.0f / distance * 1.5f, 1e-5f);
    EXPECT_FLOAT_EQ(camera.GetViewFrustum().m_fFar, 2000.0f);
}

TEST_F(RenderTextureTest, ObjectsWithoutExtentToFrameAreNeitherFramedNorDrawn)
{
    ASSERT_TRUE(preview.Create(256, 256));
    for (const char* name : {"flat", "slab"}) // all zero; zero height and length
    {
        // Setting such an object still succeeds; only Render refuses it. The slab shows that a
        // single extent above zero, here 40, is not enough.
        ASSERT_TRUE(preview.SetObject(name, "preview", 0)) << name;
        // This has to be a copy: a reference would follow the camera and the comparison below
        // would check the frustum against itself.
        const ViewFrustum before = preview.GetCamera()->GetViewFrustum();
        const uint32_t draws = Draws();
        EXPECT_FALSE(preview.Render()) << name;
        EXPECT_EQ(Draws(), draws);
        EXPECT_TRUE(OnBackBuffer());
        const ViewFrustum& after = preview.GetCamera()->GetViewFrustum();
        EXPECT_EQ(after.m_fLeft, before.m_fLeft);
        EXPECT_EQ(after.m_fTop, before.m_fTop);
        // A division by a zero extent or distance would show up here as infinity or NaN.
        EXPECT_TRUE(std::isfinite(preview.GetCamera()->GetWorldLocation().x));
    }
}

TEST_F(RenderTextureTest, PreviewObjectsGetTheirAnimationMorphStateAndTurntableStart)
{
    ASSERT_TRUE(preview.Create(1024, 512));
    preview.m_Turntable = true;
    ASSERT_TRUE(preview.SetObject("fish", "preview", 2));
    GameObject& fish = *preview.GetObject();
    bool found = false;
    // The definition chooses the animation code: the fish, an animal that navigates water, gets
    // 134, while the plain crate below gets 114.
    EXPECT_EQ(int32_t(fish.FindAnimCodeVariable(ANIMATION, found)), 134);
    EXPECT_EQ(fish.FindMorphStateVariable(MORPHSTATE, found), MorphState(2));
    // The definition says play = 1, so a false value here shows that the preview switched it off.
    EXPECT_FALSE(fish.GetBoolVariable(PLAY));
    EXPECT_FLOAT_EQ(fish.FindFloatVariable(TIME, found), 0.0f);

    ASSERT_TRUE(preview.SetObject("crate", "preview", 2));
    GameObject& crate = *preview.GetObject();
    EXPECT_EQ(int32_t(crate.FindAnimCodeVariable(ANIMATION, found)), 114);
    // The crate may have a morph state variable or not; what is ruled out is that it took over the
    // requested state 2.
    EXPECT_FALSE(crate.HasMorphStateVariable(MORPHSTATE) &&
                 crate.FindMorphStateVariable(MORPHSTATE, found) == MorphState(2));
}

TEST_F(RenderTextureTest, TheTurntableTurnsByThirtySixDegreesASecondAndWrapsAtAFullTurn)
{
    ASSERT_TRUE(preview.Create(1024, 512));
    preview.m_Turntable = true;
    ASSERT_TRUE(preview.SetObject("fish", "preview", 0));
    ASSERT_TRUE(preview.Render());
    // One tick of 0.04 seconds at 36 degrees a second gives 1.44 degrees.
    EXPECT_NEAR(preview.GetTurnAngle(), 0.04f * 36.0f, 1e-5f);
    bool found = false;
    EXPECT_NEAR(preview.GetObject()->FindFloatVariable(TIME, found), 0.04f, 1e-6f);

    AISYSTEM().SetSecondsPerTick(2.5f);      // a quarter turn per render
    preview.SetObject("fish", "preview", 0); // the angle goes on from where it was
    NiPoint3 directions[4];
    for (NiPoint3& direction : directions)
    {
        ASSERT_TRUE(preview.Render());
        direction = CameraDirection();
    }
    // 1.44 + 4 x 90 wrapped at 360.
    EXPECT_NEAR(preview.GetTurnAngle(), 1.44f, 1e-3f);
    // Four renders of 2.5 seconds make exactly 10. The 0.04 from the first render is gone, because
    // setting the object again restarted its time while the turn angle was kept.
    EXPECT_NEAR(preview.GetObject()->FindFloatVariable(TIME, found), 10.0f, 1e-4f);
    // Each quarter turn turns the view by 90 degrees about z; the last one wrapped.
    EXPECT_NEAR(directions[1].x, -directions[0].y, 1e-4f);
    EXPECT_NEAR(directions[1].y, directions[0].x, 1e-4f);
    // Three quarter turns lie between the first and the last direction, which takes (x, y) to (y,
    // -x). One quarter turn, checked above, takes it to (-y, x).
    EXPECT_NEAR(directions[3].x, directions[0].y, 1e-4f);
    EXPECT_NEAR(directions[3].y, -directions[0].x, 1e-4f);
}

TEST_F(RenderTextureTest, PlantsAreSeenFromTheMainCamerasDirectionWhateverTheTurn)
{
    ASSERT_TRUE(CAMERASYSTEM().Initialize());
    NiCamera* master = CAMERASYSTEM().GetMasterCamera();
    ASSERT_NE(master, nullptr);
    ASSERT_TRUE(preview.Create(1024, 512));
    preview.m_Turntable = true;
    ASSERT_TRUE(preview.SetObject("bush", "preview", 0));
    ASSERT_TRUE(preview.Render());
    const NiPoint3 first = CameraDirection();
    ASSERT_TRUE(preview.Render());
    // The turntable is switched on, yet two renders leave the angle at zero: a plant does not
    // advance it.
    EXPECT_EQ(preview.GetTurnAngle(), 0.0f);
    EXPECT_NEAR(CameraDirection().x, first.x, 1e-6f);
    EXPECT_NEAR(CameraDirection().y, first.y, 1e-6f);
    // The heading comes from the main camera's view: the same for a crate seen without the
    // turntable only when the main view says so, so check it against the helper.
    const NiPoint3& view = master->GetWorldDirection();
    // The helper takes y before x.
    const float h = HeadingAngleFromDirection(view.y, view.x);
    const float c = std::cos(h), s = std::sin(h);
    // This is the crate's offset (70, 17.5) turned by the heading instead of by pi. With a heading
    // of pi the cosine is -1 and the sine 0, which gives the crate's (-70, -17.5) again.
    const NiPoint3 turned(70.0f * c - 17.5f * s, 70.0f * s + 17.5f * c, 0.0f);
    const float length = std::sqrt(turned.x * turned.x + turned.y * turned.y);
    EXPECT_NEAR(first.x, turned.x / length, 1e-4f);
    EXPECT_NEAR(first.y, turned.y / length, 1e-4f);
}

TEST_F(RenderTextureTest, ObjectsByIdAreShownOnceAndMissingObjectsAreRefused)
{
    ASSERT_TRUE(preview.Create(256, 256));
    auto crate = GAMEOBJECTMANAGER().CreateObject("crate", "preview", true, 0);
    ASSERT_TRUE(preview.SetObjectById(crate->GetId()));
    GraphicObject* shown = preview.GetGraphicObject();
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(preview.SetObjectById(crate->GetId()));
    EXPECT_EQ(preview.GetGraphicObject(), shown); // nothing was made again
    EXPECT_TRUE(preview.Render());

    // An id of 0 is refused and also drops the object shown so far, so a failed call does not
    // leave the old preview standing.
    EXPECT_FALSE(preview.SetObjectById(0));
    EXPECT_FALSE(preview.HasGraphicObject());
    // The manager was reset in SetUp and holds one object, so this id belongs to none.
    EXPECT_FALSE(preview.SetObjectById(crate->GetId() + 100));
    EXPECT_EQ(preview.GetObject(), nullptr);

    // Emptied first so that the message found below can only come from the next call.
    graphicstest::ClearLogs();
    EXPECT_FALSE(preview.SetObject("ghost", "preview", 0));
    EXPECT_NE(graphicstest::LogText("debug.log").find("ghost in preview not found"),
              std::string::npos);
    EXPECT_FALSE(preview.SetObject("stone", "preview", 0)); // no GRAPHIC
    EXPECT_EQ(preview.GetObject(), nullptr);
    EXPECT_FALSE(preview.Render());
}

TEST_F(RenderTextureTest, ReleasingThePreviewTakesItsGraphicOutOfTheLightsAndIds)
{
    ASSERT_TRUE(preview.Create(256, 256));
    ASSERT_TRUE(preview.SetObject("crate", "preview", 0));
    // This reference keeps the graphic alive past ReleaseObject, and the next one keeps its root,
    // so the root can still be examined afterwards.
    NiPointer<GraphicObject> graphic = preview.GetGraphicObject();
    NiNodePtr root = graphic->GetRoot();
    ASSERT_NE(root, nullptr);
    // The ID has to be there before the release, or its absence afterwards would prove nothing.
    EXPECT_NE(root->GetExtraData("ID"), nullptr);
    preview.ReleaseObject();
    EXPECT_EQ(root->GetExtraData("ID"), nullptr);
    EXPECT_FALSE(preview.HasGraphicObject());

    preview.Release();
    EXPECT_FALSE(preview.IsCreated());
    // The camera goes with the preview, so code that reads it has to check IsCreated or the
    // pointer after a Release. Render copes by returning false.
    EXPECT_EQ(preview.GetCamera(), nullptr);
    EXPECT_FALSE(preview.Render());
}
} // namespace
