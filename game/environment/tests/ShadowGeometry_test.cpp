/*
 * Drives a ShadowGeometry along its two paths: with a given texture it only copies receiver
 * triangles, and without one it also draws the caster into a target of its own. Each case sets a
 * caster and receivers built from small meshes, calls Update and reads back the mesh, the camera
 * and the draw count. The last two arguments of Update say whether the caster moved and whether
 * the mesh is to be rebuilt. Only the cases with a target need a renderer, which records the
 * device calls.
 */
#include "game/environment/ShadowGeometry.h"
#include "game/environment/tests/EnvironmentTestSupport.h"
#include "game/environment/tests/SceneTestSupport.h"

#include "engine/main/NiCamera.h"
#include "engine/main/NiPixelData.h"
#include "engine/main/NiPoint2.h"
#include "engine/main/NiRenderedTexture.h"
#include "engine/main/NiSourceTexture.h"
#include "engine/main/NiTexturingProperty.h"
#include "engine/main/NiTriShapeDynamicData.h"
#include "engine/main/PixelFormatDesc.h"

#include <gtest/gtest.h>

#include <cmath>

using scenetest::FlatGrid;
using envtest::RecordingRenderer;
using scenetest::Triangles;

namespace
{
// A caster whose bound is centred at (x, y, z) with radius sqrt(50).
NiPointer<NiNode> Caster(float x, float y, float z)
{
    // The three corners span a box centred on the origin, and the farthest lie sqrt(25 + 25) away,
    // which gives the radius. Update carries the translation into the world bound that the shadow
    // reads.
    NiPointer<NiNode> caster = new NiNode;
    caster->AttachChild(Triangles({{-5, -5, 0}, {5, -5, 0}, {5, 5, 0}}));
    caster->SetTranslate(NiPoint3(x, y, z));
    caster->Update(0.0f);
    return caster;
}

// A null child gives an empty node, a receiver with nothing to hit.
NiPointer<NiNode> Ground(NiAVObject* child)
{
    NiPointer<NiNode> ground = new NiNode;
    if (child)
        ground->AttachChild(child);
    ground->Update(0.0f);
    return ground;
}

// The pixels are not filled in, because the tests only compare which texture is used.
NiPointer<NiTexture> GivenTexture()
{
    return NiSourceTexture::CreateFromPixelData(new NiPixelData(2, 2, PixelFormatDesc::RGBA32()),
                                                TextureFormatPrefs());
}

// Valid only after a successful Initialize, when the shadow has a mesh; its model data is then of
// the dynamic type.
NiTriShapeDynamicData* Data(const ShadowGeometry& shadow)
{
    return static_cast<NiTriShapeDynamicData*>(shadow.GetMesh()->GetModelData());
}
} // namespace

TEST(ShadowGeometry, CameraFramesTheCasterFromAlongTheShadowDirection)
{
    ShadowGeometry shadow;
    // Without a master light the shadow falls straight down.
    EXPECT_EQ(shadow.GetDirection(), NiPoint3(0, 0, -1));
    NiPointer<NiNode> caster = Caster(10, 20, 30);
    shadow.SetCaster(caster);
    shadow.PlaceCamera(0.0f);
    const NiCamera* camera = shadow.GetCamera();
    // The camera stands 5000 units from the centre of the caster's bound, against the shadow
    // direction: 30 + 5000 = 5030.
    EXPECT_EQ(camera->GetWorldLocation(), NiPoint3(10, 20, 5030));
    EXPECT_EQ(camera->GetWorldDirection(), NiPoint3(0, 0, -1));
    EXPECT_EQ(camera->GetWorldUpVector(), NiPoint3(-1, 0, 0));
    EXPECT_EQ(camera->GetWorldRightVector(), NiPoint3(0, 1, 0));
    // The frustum sides are measured at distance 1. Here half is about 0.00134, which at 5000
    // units covers 6.72 to each side, a little inside the bound's radius of 7.07.
    const float half = 0.95f * std::sqrt(50.0f) / 5000.0f;
    const ViewFrustum& frustum = camera->GetViewFrustum();
    EXPECT_NEAR(frustum.m_fLeft, -half, 1e-7f);
    EXPECT_NEAR(frustum.m_fRight, half, 1e-7f);
    EXPECT_NEAR(frustum.m_fTop, half, 1e-7f);
    EXPECT_NEAR(frustum.m_fBottom, -half, 1e-7f);
    EXPECT_FLOAT_EQ(frustum.m_fNear, 100.0f);
    EXPECT_FLOAT_EQ(frustum.m_fFar, 10000.0f);
}

TEST(ShadowGeometry, AGivenTextureCopiesTheReceiverTrianglesUpToTheMaximum)
{
    ShadowGeometry shadow;
    NiPointer<NiTexture> texture = GivenTexture();
    // The second argument is the triangle limit; passing 0 results in the limit of 60 checked
    // below.
    ASSERT_TRUE(shadow.Initialize(6, 0, nullptr, texture));
    EXPECT_FALSE(shadow.IsRenderToTexture());
    EXPECT_EQ(shadow.GetMaxTriangles(), 60);
    EXPECT_STREQ(shadow.GetMesh()->GetName(), "ShadowGeometry");
    auto* texturing = static_cast<NiTexturingProperty*>(
        shadow.GetMesh()->FindPropertyOfType(NiProperty::TEXTURING));
    ASSERT_NE(texturing, nullptr);
    ASSERT_NE(texturing->GetShaderMap(0), nullptr);
    EXPECT_EQ(texturing->GetShaderMap(0)->GetTexture(), texture);

    NiPointer<NiNode> caster = Caster(0, 0, 10);
    shadow.SetCaster(caster);
    // Eight by eight cells of two triangles each, more than twice the limit.
    NiPointer<NiNode> ground = Ground(FlatGrid(-4, -4, 4, 4, 0, 1)); // 128 triangles below
    shadow.SetReceivers(ground);
    ASSERT_TRUE(shadow.Update(0.0f, nullptr, nullptr, nullptr, false, true));
    NiTriShapeDynamicData* data = Data(shadow);
    ASSERT_EQ(data->GetActiveTriangleCount(), 60); // the 61st is dropped
    // Vertices are not shared between triangles: 60 * 3 = 180.
    EXPECT_EQ(data->GetActiveVertexCount(), 180);
    EXPECT_EQ(shadow.GetCasterDrawCount(), 0u); // nothing is rendered for a given texture

    // Coordinates along the camera's right (y) and up (-x) from the ground point, lifted by 4.
    const NiPoint3 g = shadow.GetGroundPoint();
    EXPECT_EQ(g.x, 0.0f);
    EXPECT_EQ(g.y, 0.0f);
    // The scale maps the bound's diameter, 14.14, to the texture's full width, so s is about
    // 0.0707. The corner at -4 gets -4 * 0.0707 + 0.5, about 0.217, in both directions.
    const float s = 1.0f / (2.0f * std::sqrt(50.0f));
    EXPECT_FLOAT_EQ(shadow.GetTextureScale(), s);
    for (uint16_t i = 0; i < 6; ++i)
    {
        const NiPoint3& p = data->GetVertices()[i];
        EXPECT_FLOAT_EQ(p.z, 4.0f);
        EXPECT_NEAR(data->GetTextures()[i].x, (p.y - g.y) * s + 0.5f, 1e-6f);
        EXPECT_NEAR(data->GetTextures()[i].y, (p.x - g.x) * s + 0.5f, 1e-6f);
    }
    EXPECT_EQ(data->GetVertices()[0], NiPoint3(-4, -4, 4));

    // A receiver facing away from the shadow camera is never copied.
    NiPointer<NiNode> downwards = Ground(Triangles({{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}}));
    // Clockwise seen from above, so its front side points down. The update still succeeds and
    // leaves an empty mesh.
    shadow.SetReceivers(downwards);
    ASSERT_TRUE(shadow.Update(0.0f, nullptr, nullptr, nullptr, false, true));
    EXPECT_EQ(Data(shadow)->GetActiveTriangleCount(), 0);

    // Release also drops the caster and its collected geometry, and an update after it fails
    // instead of using them.
    shadow.Release();
    EXPECT_FALSE(shadow.Update(0.0f, nullptr, nullptr, nullptr, false, true));
    EXPECT_EQ(shadow.GetCaster(), nullptr);
    EXPECT_TRUE(shadow.GetCasterGeometry().empty());
}

TEST(ShadowGeometry, ACasterWithoutTrianglesNeitherRendersNorRebuilds)
{
    // Made before the shadow, which needs a renderer to create its target, and therefore destroyed
    // after it.
    RecordingRenderer device;
    ShadowGeometry shadow;
    ASSERT_TRUE(shadow.Initialize(5, 10, nullptr, nullptr));
    // A tree of nodes without any mesh. The update is asked to draw and to rebuild, yet it returns
    // true with no draw and no triangles, even over ground that would otherwise be copied.
    NiPointer<NiNode> empty = new NiNode;
    empty->AttachChild(new NiNode);
    empty->Update(0.0f);
    shadow.SetCaster(empty);
    EXPECT_TRUE(shadow.GetCasterGeometry().empty());
    shadow.SetReceivers(Ground(FlatGrid(-4, -4, 4, 4, 0, 1)));
    EXPECT_TRUE(shadow.Update(0.0f, nullptr, nullptr, nullptr, true, true));
    EXPECT_EQ(shadow.GetCasterDrawCount(), 0u);
    EXPECT_EQ(Data(shadow)->GetActiveTriangleCount(), 0);
}

TEST(ShadowGeometry, RendersTheCasterIntoItsTargetAndPicksTheGroundBelow)
{
    RecordingRenderer device;
    ASSERT_NE(device.renderer, nullptr);
    ShadowGeometry shadow;
    // A size argument of 5 gives a target 2^5 = 32 texels wide. The limit of 256 leaves room for
    // all 128 triangles of the ground used below.
    ASSERT_TRUE(shadow.Initialize(5, 256, nullptr, nullptr));
    ASSERT_TRUE(shadow.IsRenderToTexture());
    ASSERT_NE(NiDynamicCast(NiRenderedTexture, shadow.GetTexture()), nullptr);
    EXPECT_EQ(shadow.GetTexture()->GetWidth(), 32u);
    // A two-texel border stays black.
    const NiRect<float>& port = shadow.GetCamera()->GetViewPort();
    // Two of 32 texels on each side, so the view port runs from 0.0625 to 0.9375; top is the
    // larger value.
    EXPECT_FLOAT_EQ(port.m_left, 2.0f / 32.0f);
    EXPECT_FLOAT_EQ(port.m_right, 30.0f / 32.0f);
    EXPECT_FLOAT_EQ(port.m_top, 30.0f / 32.0f);
    EXPECT_FLOAT_EQ(port.m_bottom, 2.0f / 32.0f);

    NiPointer<NiNode> caster = Caster(0, 0, 10);
    shadow.SetCaster(caster);
    ASSERT_EQ(shadow.GetCasterGeometry().size(), 1u);
    shadow.m_Update = true;

    // Nothing below the caster: the rebuild fails (and is asked for again), but the caster
    // was drawn into the target.
    shadow.SetReceivers(Ground(nullptr));
    // Compared as a difference, because the device may have been cleared before this point.
    const uint32_t clears = device.driver.CallCount("Clear");
    EXPECT_FALSE(shadow.Update(0.0f, device.renderer, nullptr, nullptr, true, true));
    EXPECT_EQ(shadow.GetCasterDrawCount(), 1u);
    EXPECT_GT(device.driver.CallCount("Clear"), clears);
    // After the drawing, the back buffer must be the current target again, or later drawing would
    // go into the shadow texture.
    EXPECT_EQ(static_cast<void*>(device.renderer->GetCurrentRenderTarget()),
              static_cast<void*>(device.renderer->GetBackBufferTarget()));

    // With ground: picked straight down the shadow camera's axis.
    NiPointer<NiNode> ground = Ground(FlatGrid(-4, -4, 4, 4, 2, 1));
    // The grid lies at height 2 and its node is raised by 1. The expected ground point at 3 thus
    // shows that the pick uses world positions, not those stored in the mesh.
    ground->SetTranslate(NiPoint3(0, 0, 1));
    ground->Update(0.0f);
    shadow.SetReceivers(ground);
    ASSERT_TRUE(shadow.Update(0.0f, device.renderer, nullptr, nullptr, false, true));
    EXPECT_EQ(shadow.GetCasterDrawCount(), 2u); // still flagged: the owner's flag forces it
    EXPECT_EQ(shadow.GetGroundPoint(), NiPoint3(0, 0, 3));
    EXPECT_EQ(Data(shadow)->GetActiveTriangleCount(), 128);

    // No rebuild: the owner's flag draws the caster once more and is cleared; after that only
    // a moved caster is drawn again.
    EXPECT_TRUE(shadow.Update(0.0f, device.renderer, nullptr, nullptr, false, false));
    EXPECT_FALSE(shadow.m_Update);
    EXPECT_EQ(shadow.GetCasterDrawCount(), 3u);
    // With the flag cleared, the caster not moved and no rebuild asked for, the count stays at 3.
    EXPECT_TRUE(shadow.Update(0.0f, device.renderer, nullptr, nullptr, false, false));
    EXPECT_EQ(shadow.GetCasterDrawCount(), 3u);
    EXPECT_TRUE(shadow.Update(0.0f, device.renderer, nullptr, nullptr, true, false));
    EXPECT_EQ(shadow.GetCasterDrawCount(), 4u);
}

TEST(ShadowGeometry, WithoutARendererNoTargetCanBeMade)
{
    ShadowGeometry shadow;
    // Without a given texture the shadow must create its own target, which needs a renderer. It
    // stays uninitialised, and Update then returns false.
    EXPECT_FALSE(shadow.Initialize(5, 0, nullptr, nullptr));
    EXPECT_FALSE(shadow.IsInitialized());
    EXPECT_FALSE(shadow.Update(0.0f, nullptr, nullptr, nullptr, true, true));
}
