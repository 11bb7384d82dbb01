/*
 * Exercises NiCamera together with the renderer, the accumulators that sort draws, and the saving
 * and loading of graphs that contain cameras. Frames run against a RecordingRenderer, whose lists
 * of calls and draws show what happened and in what order. Rendering culls the scene, draws opaque
 * shapes as it meets them and leaves blended ones to an installed sorter, which draws them when
 * the pass ends. Property states come from UpdateProperties, so it has to run before a blended
 * shape can be sorted. The load tests compare counts of live objects, because a camera and its
 * scene can hold each other.
 */
#include "RecordingRenderer.h"
#include "SceneTestSupport.h"

#include "engine/main/NiAlphaAccumulator.h"
#include "engine/main/NiAlphaProperty.h"
#include "engine/main/NiBackToFrontAccumulator.h"
#include "engine/main/NiCamera.h"
#include "engine/main/NiMaterialProperty.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiPointLight.h"
#include "engine/main/NiScreenPolygon.h"
#include "engine/main/NiScreenSpaceCamera.h"
#include "engine/main/NiScreenTexture.h"
#include "engine/main/NiZBufferProperty.h"
#include "engine/main/RenderPropertyState.h"

#include "platform/win32/Random.h"

#include "engine/main/NiTexture.h"
#include "engine/main/NiTexturingProperty.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <memory>
#include <string>

using scenetest::TestShape;

namespace
{
constexpr float kEps = 1e-5f;

void ExpectPoint(const NiPoint3& kActual, const NiPoint3& kExpected, float fEps = kEps)
{
    EXPECT_NEAR(kActual.x, kExpected.x, fEps);
    EXPECT_NEAR(kActual.y, kExpected.y, fEps);
    EXPECT_NEAR(kActual.z, kExpected.z, fEps);
}

void ExpectPlane(const Plane& kPlane, const NiPoint3& kNormal, float fConstant)
{
    ExpectPoint(kPlane.m_Normal, kNormal);
    EXPECT_NEAR(kPlane.m_fConstant, fConstant, kEps);
}

// Records the camera's plane mask when it is found visible.
class VisibilityProbe : public NiNode
{
public:
    // Sets the world bound directly, so a probe can be culled without an Update first.
    VisibilityProbe(const NiPoint3& kCenter, float fRadius)
    {
        SetWorldBound(BoundingSphere(kCenter, fRadius));
    }
    // Does not call the base method, so a visit goes no further than the probe. The mask has to be
    // read during the visit, because Cull puts the old value back afterwards.
    void OnVisible(NiCamera& kCamera) override
    {
        ++m_uiVisits;
        m_uiMaskSeen = kCamera.GetActivePlaneMask();
    }
    uint32_t m_uiVisits = 0;
    // All bits set marks a probe that was not visited; a visit can record 0.
    uint32_t m_uiMaskSeen = 0xFFFFFFFFu;
};

class CameraTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        scenetest::EnsureSceneClasses();
        // These limits are static and shared by all cameras. They are saved here and put back in
        // TearDown, so a test may change them freely.
        m_fMinNear = NiCamera::GetMinNearPlaneDist();
        m_fMaxRatio = NiCamera::GetMaxFarNearRatio();
        m_spRenderer = new RecordingRenderer(640, 480);
        m_spCamera = new NiCamera;
        m_spCamera->SetRenderer(m_spRenderer);
    }
    void TearDown() override
    {
        NiCamera::SetMinNearPlaneDist(m_fMinNear);
        NiCamera::SetMaxFarNearRatio(m_fMaxRatio);
    }

    // A shape with an alpha property (blending on or off) under the root.
    TestShape* AddShape(NiNode* pkParent, const char* pcName, const NiPoint3& kCenter,
                        bool bBlended, float fRadius = 0.1f)
    {
        // Only attaches the shape and its property: the caller still has to run Update and
        // UpdateProperties on the root. The plain pointer returned is for use while the parent is
        // alive.
        TestShape* pkShape = new TestShape(pcName, kCenter, fRadius);
        NiAlphaProperty* pkAlpha = new NiAlphaProperty;
        pkAlpha->SetAlphaBlending(bBlended);
        pkShape->AddProperty(pkAlpha);
        pkParent->AttachChild(pkShape);
        return pkShape;
    }

    float m_fMinNear = 0.0f;
    float m_fMaxRatio = 0.0f;
    NiPointer<RecordingRenderer> m_spRenderer;
    NiCameraPtr m_spCamera;
};

// ---- frustum, planes, projection -----------------------------------------------------------

TEST_F(CameraTest, NearPlaneRulesOfAssignFrustum)
{
    EXPECT_FLOAT_EQ(m_spCamera->GetViewFrustum().m_fNear, 1.0f);
    EXPECT_FLOAT_EQ(m_spCamera->GetViewFrustum().m_fFar, 2.0f);

    m_spCamera->AssignFrustum(ViewFrustum(-0.5f, 0.5f, 0.5f, -0.5f, 0.001f, 50000.0f));
    // The expected near distance is the largest of the requested one, the minimum distance and far
    // divided by the highest ratio. Here 50000 / 10000 = 5 wins; with far 100 the ratio gives 0.01
    // and the minimum 0.1 wins; a requested 3 is above both and is kept.
    EXPECT_FLOAT_EQ(m_spCamera->GetViewFrustum().m_fNear, 5.0f);
    m_spCamera->AssignFrustum(ViewFrustum(-0.5f, 0.5f, 0.5f, -0.5f, 0.001f, 100.0f));
    EXPECT_FLOAT_EQ(m_spCamera->GetViewFrustum().m_fNear, 0.1f);
    m_spCamera->AssignFrustum(ViewFrustum(-0.5f, 0.5f, 0.5f, -0.5f, 3.0f, 100.0f));
    EXPECT_FLOAT_EQ(m_spCamera->GetViewFrustum().m_fNear, 3.0f);

    // The game's settings.
    NiCamera::SetMinNearPlaneDist(1.0f);
    NiCamera::SetMaxFarNearRatio(100000.0f);
    m_spCamera->AssignFrustum(ViewFrustum(-0.5f, 0.5f, 0.5f, -0.5f, 0.001f, 50000.0f));
    // With the new limits the ratio gives 50000 / 100000 = 0.5, so the minimum 1 decides.
    EXPECT_FLOAT_EQ(m_spCamera->GetViewFrustum().m_fNear, 1.0f);
}

TEST_F(CameraTest, PerspectivePlanesOfTheDefaultCamera)
{
    // Looking along +x with up +y and right +z.
    ExpectPoint(m_spCamera->GetWorldDirection(), NiPoint3(1.0f, 0.0f, 0.0f));
    ExpectPoint(m_spCamera->GetWorldUpVector(), NiPoint3(0.0f, 1.0f, 0.0f));
    ExpectPoint(m_spCamera->GetWorldRightVector(), NiPoint3(0.0f, 0.0f, 1.0f));

    // The left plane's normal is (0.5, 0, 1) divided by its length sqrt(1.25): the half width 0.5
    // at distance 1 becomes the x part. The four side planes pass through the camera at the
    // origin, so their constants are 0.
    const float a = 1.0f / std::sqrt(1.25f); // 0.894..
    const float b = 0.5f * a;                // 0.447..
    ExpectPlane(m_spCamera->GetWorldPlane(NiCamera::NEAR_PLANE), NiPoint3(1.0f, 0.0f, 0.0f), 1.0f);
    ExpectPlane(m_spCamera->GetWorldPlane(NiCamera::FAR_PLANE), NiPoint3(-1.0f, 0.0f, 0.0f), -2.0f);
    ExpectPlane(m_spCamera->GetWorldPlane(NiCamera::LEFT_PLANE), NiPoint3(b, 0.0f, a), 0.0f);
    ExpectPlane(m_spCamera->GetWorldPlane(NiCamera::RIGHT_PLANE), NiPoint3(b, 0.0f, -a), 0.0f);
    ExpectPlane(m_spCamera->GetWorldPlane(NiCamera::TOP_PLANE), NiPoint3(b, -a, 0.0f), 0.0f);
    ExpectPlane(m_spCamera->GetWorldPlane(NiCamera::BOTTOM_PLANE), NiPoint3(b, a, 0.0f), 0.0f);
    // One bit for each of the six planes, all active at the start.
    EXPECT_EQ(m_spCamera->GetActivePlaneMask(), 0x3Fu);
    EXPECT_FLOAT_EQ(m_spCamera->GetHorizontalScale(), 2.0f);
    EXPECT_FLOAT_EQ(m_spCamera->GetVerticalScale(), 2.0f);
}

TEST_F(CameraTest, PlanesFollowAMovedAndTurnedCamera)
{
    // Turned so that it looks along +z from (0, 0, -10).
    Matrix33 kRotate;
    // The columns are the camera's direction, up and right vectors in that order, as an unturned
    // camera looks along +x with up +y and right +z. The third is the cross product of the first
    // two, which keeps this a pure rotation.
    kRotate.FromColumns(NiPoint3(0.0f, 0.0f, 1.0f), NiPoint3(0.0f, 1.0f, 0.0f),
                        NiPoint3(-1.0f, 0.0f, 0.0f));
    m_spCamera->SetRotate(kRotate);
    m_spCamera->SetTranslate(NiPoint3(0.0f, 0.0f, -10.0f));
    // Carries the local rotation and translation into the world vectors, planes and bound checked
    // below.
    m_spCamera->Update(0.0f);
    ExpectPoint(m_spCamera->GetWorldDirection(), NiPoint3(0.0f, 0.0f, 1.0f));
    // From z = -10 the near plane, at distance 1, lies at z = -9 and the far plane, at distance 2,
    // at z = -8. The far normal points back along -z, so its constant is (-1) * (-8) = 8.
    ExpectPlane(m_spCamera->GetWorldPlane(NiCamera::NEAR_PLANE), NiPoint3(0.0f, 0.0f, 1.0f), -9.0f);
    ExpectPlane(m_spCamera->GetWorldPlane(NiCamera::FAR_PLANE), NiPoint3(0.0f, 0.0f, -1.0f), 8.0f);
    EXPECT_EQ(m_spCamera->GetWorldBound().m_Center, NiPoint3(0.0f, 0.0f, -10.0f));
}

TEST_F(CameraTest, OrthographicPlanes)
{
    m_spCamera->AssignFrustum(ViewFrustum(-2.0f, 2.0f, 1.0f, -1.0f, 1.0f, 10.0f, true));
    m_spCamera->Update(0.0f);
    // Left: unit(D x U) = (0, 0, 1) through P + L R = (0, 0, -2).
    ExpectPlane(m_spCamera->GetWorldPlane(NiCamera::LEFT_PLANE), NiPoint3(0.0f, 0.0f, 1.0f), -2.0f);
    // The right plane passes through (0,0,2) with normal (0,0,-1), so its constant is also -2.
    // Together with the left plane it keeps z between -2 and 2 at any depth.
    ExpectPlane(m_spCamera->GetWorldPlane(NiCamera::RIGHT_PLANE), NiPoint3(0.0f, 0.0f, -1.0f),
                -2.0f);
    // Top: unit(D x R) = (0, -1, 0) through (0, 1, 0).
    ExpectPlane(m_spCamera->GetWorldPlane(NiCamera::TOP_PLANE), NiPoint3(0.0f, -1.0f, 0.0f), -1.0f);
    ExpectPlane(m_spCamera->GetWorldPlane(NiCamera::BOTTOM_PLANE), NiPoint3(0.0f, 1.0f, 0.0f),
                -1.0f);
}

TEST_F(CameraTest, WorldToScreen)
{
    float fX = -7.0f;
    float fY = -7.0f;
    EXPECT_FALSE(m_spCamera->WorldToScreen(NiPoint3::ZERO, fX, fY)) << "w = 0 at the camera";
    // The marker value survives: with w = 0 there is nothing to divide by, and the outputs are
    // left alone.
    EXPECT_FLOAT_EQ(fX, -7.0f);
    EXPECT_FALSE(m_spCamera->WorldToScreen(NiPoint3(-3.0f, 0.0f, 0.0f), fX, fY)) << "behind";

    ASSERT_TRUE(m_spCamera->WorldToScreen(NiPoint3(1.5f, 0.0f, 0.0f), fX, fY));
    EXPECT_NEAR(fX, 0.5f, kEps);
    EXPECT_NEAR(fY, 0.5f, kEps);
    // r = 0.6, u = 0.3, d = 1.5: normalised (0.8, 0.4), y upwards.
    ASSERT_TRUE(m_spCamera->WorldToScreen(NiPoint3(1.5f, 0.3f, 0.6f), fX, fY));
    // At depth 1.5 the half width is 0.75, so 0.6 / 0.75 = 0.8. The full port maps -1..1 to 0..1,
    // giving (0.8 + 1) / 2 = 0.9 and (0.4 + 1) / 2 = 0.7.
    EXPECT_NEAR(fX, 0.9f, kEps);
    EXPECT_NEAR(fY, 0.7f, kEps);

    // Outside the normalised range: false with the normalised values.
    EXPECT_FALSE(m_spCamera->WorldToScreen(NiPoint3(1.0f, 0.0f, 1.0f), fX, fY));
    // The half width at depth 1 is 0.5, so the normalised x is 1 / 0.5 = 2. It is returned before
    // the mapping to the port, which would have made it 1.5.
    EXPECT_NEAR(fX, 2.0f, kEps);

    // A port on the left half of the target.
    m_spCamera->SetViewPort(NiRect<float>(0.0f, 0.5f, 1.0f, 0.0f));
    ASSERT_TRUE(m_spCamera->WorldToScreen(NiPoint3(1.5f, 0.3f, 0.6f), fX, fY));
    // The port covers 0 to 0.5 in x, so 0.9 of its width is 0.45; its height is still full and y
    // does not change.
    EXPECT_NEAR(fX, 0.45f, kEps);
    EXPECT_NEAR(fY, 0.7f, kEps);

    // Depth runs from 0 at the near plane to 1 at the far plane.
    const float(&M)[4][4] = m_spCamera->GetWorldToCameraMatrix();
    for (float fDepth : {1.0f, 2.0f})
    {
        // The test points are (fDepth, 0, 0), so only columns 0 and 3 contribute. The depth after
        // division is 0 at distance 1 and 1 at distance 2.
        const float fZ = M[2][0] * fDepth + M[2][3];
        const float fW = M[3][0] * fDepth + M[3][3];
        EXPECT_NEAR(fZ / fW, fDepth - 1.0f, kEps);
    }
}

TEST_F(CameraTest, OrthographicWorldToScreenAndRays)
{
    m_spCamera->AssignFrustum(ViewFrustum(-2.0f, 2.0f, 1.0f, -1.0f, 1.0f, 10.0f, true));
    m_spCamera->Update(0.0f);
    float fX = 0.0f;
    float fY = 0.0f;
    ASSERT_TRUE(m_spCamera->WorldToScreen(NiPoint3(5.0f, 0.5f, 1.0f), fX, fY));
    // Without perspective the distance 5 has no effect: z = 1 within -2..2 gives (1 + 2) / 4 =
    // 0.75, and y = 0.5 within -1..1 gives 0.75 too.
    EXPECT_NEAR(fX, 0.75f, kEps);
    EXPECT_NEAR(fY, 0.75f, kEps);

    NiPoint3 kOrigin;
    NiPoint3 kDirection;
    m_spCamera->FrustumToRay(1.0f, 0.5f, kOrigin, kDirection);
    // In an orthographic view the frustum point moves the ray's origin sideways and the direction
    // stays the same. In a perspective view the origin is the camera and the direction varies, as
    // the next test shows.
    ExpectPoint(kOrigin, NiPoint3(0.0f, 0.5f, 1.0f));
    ExpectPoint(kDirection, NiPoint3(1.0f, 0.0f, 0.0f));
}

TEST_F(CameraTest, PickingRays)
{
    NiPoint3 kOrigin;
    NiPoint3 kDirection;
    // Pixel (320, 240) is the middle of the 640 x 480 target, so the ray runs straight along the
    // view direction.
    ASSERT_TRUE(m_spCamera->WindowPointToRay(320, 240, kOrigin, kDirection));
    ExpectPoint(kOrigin, NiPoint3::ZERO);
    ExpectPoint(kDirection, NiPoint3(1.0f, 0.0f, 0.0f));

    // The top-left pixel: frustum (-0.5, 0.5), direction D - 0.5 R + 0.5 U normalised.
    ASSERT_TRUE(m_spCamera->WindowPointToRay(0, 0, kOrigin, kDirection));
    // The unscaled direction (1, 0.5, -0.5) has length sqrt(1 + 0.25 + 0.25).
    const float s = 1.0f / std::sqrt(1.5f);
    ExpectPoint(kDirection, NiPoint3(s, 0.5f * s, -0.5f * s));

    // Outside a half-width port.
    m_spCamera->SetViewPort(NiRect<float>(0.0f, 0.5f, 1.0f, 0.0f));
    // Column 600 of 640 is 0.94 of the width, beyond the port's right edge at 0.5.
    EXPECT_FALSE(m_spCamera->WindowPointToRay(600, 240, kOrigin, kDirection));

    // A target without width has no pixel to map, so the call must fail instead of dividing by it.
    m_spRenderer->m_uiWidth = 0;
    EXPECT_FALSE(m_spCamera->WindowPointToRay(0, 0, kOrigin, kDirection));
    NiCameraPtr spAlone = new NiCamera;
    EXPECT_FALSE(spAlone->WindowPointToRay(0, 0, kOrigin, kDirection)) << "no renderer";

    float fFrustumX = 0.0f;
    float fFrustumY = 0.0f;
    EXPECT_FALSE(spAlone->ViewPortToFrustum(1.5f, 0.5f, fFrustumX, fFrustumY));
    // The frustum spans -0.5 to 0.5, so 1.5 of its width gives -0.5 + 1.5 * 1 = 1. A caller has to
    // check the return value, since the outputs change on failure as well.
    EXPECT_FLOAT_EQ(fFrustumX, 1.0f) << "written even outside the port";
}

TEST_F(CameraTest, FitNearAndFar)
{
    // The sphere spans -12 to -8 along the view direction, wholly behind the camera. The call
    // fails and leaves the frustum as it was.
    EXPECT_FALSE(m_spCamera->FitNearAndFar(NiPoint3(-10.0f, 0.0f, 0.0f), 2.0f));
    EXPECT_FLOAT_EQ(m_spCamera->GetViewFrustum().m_fNear, 1.0f);
    EXPECT_FLOAT_EQ(m_spCamera->GetViewFrustum().m_fFar, 2.0f);

    ASSERT_TRUE(m_spCamera->FitNearAndFar(NiPoint3(50.0f, 3.0f, 0.0f), 10.0f));
    // Only the depth along the view direction counts: 50 - 10 = 40 and 50 + 10 = 60, and the
    // sideways offset of 3 has no effect. The far plane checked below shows that the planes are
    // recomputed without an Update.
    EXPECT_FLOAT_EQ(m_spCamera->GetViewFrustum().m_fNear, 40.0f);
    EXPECT_FLOAT_EQ(m_spCamera->GetViewFrustum().m_fFar, 60.0f);
    ExpectPlane(m_spCamera->GetWorldPlane(NiCamera::FAR_PLANE), NiPoint3(-1.0f, 0.0f, 0.0f),
                -60.0f);

    // Inside the sphere the near plane falls back to the minimum rules.
    ASSERT_TRUE(m_spCamera->FitNearAndFar(NiPoint3(1.0f, 0.0f, 0.0f), 10.0f));
    // The near side of the sphere is at 1 - 10 = -9, behind the camera. The far distance 11 gives
    // only 0.0011 by the ratio, so the minimum 0.1 applies.
    EXPECT_FLOAT_EQ(m_spCamera->GetViewFrustum().m_fNear, 0.1f);
}

TEST_F(CameraTest, ScreenSpaceBoundSize)
{
    float fWidth = 0.0f;
    float fHeight = 0.0f;
    m_spCamera->ScreenSpaceBoundSize(BoundingSphere(NiPoint3(10.0f, 0.0f, 0.0f), 1.0f), fWidth,
                                     fHeight);
    // The size is radius times scale over depth: 1 * 2 / 10 = 0.2, with the scale 2 of the default
    // frustum.
    EXPECT_NEAR(fWidth, 0.2f, kEps);
    EXPECT_NEAR(fHeight, 0.2f, kEps);
    m_spCamera->ScreenSpaceBoundSize(BoundingSphere(NiPoint3(-10.0f, 0.0f, 0.0f), 1.0f), fWidth,
                                     fHeight);
    EXPECT_NEAR(fWidth, 0.2f, kEps) << "behind counts as in front";
    m_spCamera->ScreenSpaceBoundSize(BoundingSphere(NiPoint3(0.0f, 5.0f, 0.0f), 1.0f), fWidth,
                                     fHeight);
    // The centre lies beside the camera at depth 0, where the division has no finite result, so
    // both sizes become the largest float.
    EXPECT_EQ(fWidth, FLT_MAX);
    EXPECT_EQ(fHeight, FLT_MAX);
}

TEST_F(CameraTest, LookAtWorldPoint)
{
    m_spCamera->SetTranslate(NiPoint3(0.0f, 0.0f, 10.0f));
    m_spCamera->Update(0.0f);
    // The target lies straight down -z from the camera. The given up vector is already at right
    // angles to that line and comes back unchanged.
    ASSERT_TRUE(m_spCamera->LookAtWorldPoint(NiPoint3::ZERO, NiPoint3(0.0f, 1.0f, 0.0f)));
    ExpectPoint(m_spCamera->GetWorldDirection(), NiPoint3(0.0f, 0.0f, -1.0f));
    ExpectPoint(m_spCamera->GetWorldUpVector(), NiPoint3(0.0f, 1.0f, 0.0f));
    ExpectPoint(m_spCamera->GetWorldRightVector(), NiPoint3(1.0f, 0.0f, 0.0f));

    // The target is the camera's own position, which gives no direction to look in.
    EXPECT_FALSE(m_spCamera->LookAtWorldPoint(NiPoint3(0.0f, 0.0f, 10.0f), NiPoint3(0, 1, 0)));
    EXPECT_FALSE(m_spCamera->LookAtWorldPoint(NiPoint3::ZERO, NiPoint3(0.0f, 0.0f, 1.0f)))
        << "up along the line of sight";

    // Under a turned parent the local rotation makes up for the parent's.
    NiNodePtr spParent = new NiNode;
    Matrix33 kTurn;
    kTurn.MakeYRotation(0.7f);
    spParent->SetRotate(kTurn);
    spParent->AttachChild(m_spCamera);
    spParent->Update(0.0f);
    ASSERT_TRUE(m_spCamera->LookAtWorldPoint(NiPoint3(0.0f, 0.0f, 20.0f), NiPoint3(0, 1, 0)));
    // The turned parent also moves the camera in the world, so the expected direction starts from
    // its actual world position and not from (0,0,10). The wider tolerance covers the rounding of
    // going through the parent's rotation and back.
    NiPoint3 kToTarget = NiPoint3(0.0f, 0.0f, 20.0f) - m_spCamera->GetWorldTranslate();
    kToTarget.Normalize();
    ExpectPoint(m_spCamera->GetWorldDirection(), kToTarget, 1e-4f);
}

// ---- culling -------------------------------------------------------------------------------

TEST_F(CameraTest, CullTestsEachPlaneAndRestoresTheMask)
{
    // Exactly on the negative side of the near plane (s = -r): culled.
    NiPointer<VisibilityProbe> spOnNear = new VisibilityProbe(NiPoint3(0.5f, 0.0f, 0.0f), 0.5f);
    spOnNear->Cull(*m_spCamera);
    EXPECT_EQ(spOnNear->m_uiVisits, 0u);

    // s = +r for near and far, and inside the side planes: every bit cleared for the subtree.
    NiPointer<VisibilityProbe> spInside = new VisibilityProbe(NiPoint3(1.5f, 0.0f, 0.0f), 0.5f);
    spInside->Cull(*m_spCamera);
    EXPECT_EQ(spInside->m_uiVisits, 1u);
    // The side planes are 1.5 * 0.447 = 0.67 from the centre, more than the radius 0.5. With all
    // six planes passed, objects further down need no plane tests.
    EXPECT_EQ(spInside->m_uiMaskSeen, 0u);
    // The cleared bits hold only for the visited subtree; the full mask must be back for whatever
    // is culled next.
    EXPECT_EQ(m_spCamera->GetActivePlaneMask(), 0x3Fu);

    // Straddling the near plane: its bit stays.
    NiPointer<VisibilityProbe> spStraddling = new VisibilityProbe(NiPoint3(1.0f, 0.0f, 0.0f), 0.2f);
    spStraddling->Cull(*m_spCamera);
    // The centre lies on the near plane, so s = 0. The far plane is 1 away and the side planes
    // 0.447, both more than the radius 0.2, so their bits are cleared.
    EXPECT_EQ(spStraddling->m_uiMaskSeen, 1u << NiCamera::NEAR_PLANE);

    // App-culled: nothing, even with no planes left to test.
    m_spCamera->SetActivePlaneMask(0);
    spInside->SetAppCulled(true);
    spInside->Cull(*m_spCamera);
    EXPECT_EQ(spInside->m_uiVisits, 1u);
    spOnNear->Cull(*m_spCamera);
    EXPECT_EQ(spOnNear->m_uiVisits, 1u) << "mask 0: visible without a test";
}

TEST_F(CameraTest, NodeWithoutBoundVisitsNoChildren)
{
    NiNodePtr spRoot = new NiNode;
    NiPointer<VisibilityProbe> spChild = new VisibilityProbe(NiPoint3(1.5f, 0.0f, 0.0f), 0.5f);
    spRoot->AttachChild(spChild);
    // Radius 0 stands for a node without a bound. It is set by hand after attaching the child, as
    // no Update runs here.
    spRoot->SetWorldBound(BoundingSphere(NiPoint3(1.5f, 0.0f, 0.0f), 0.0f));
    // With no planes to test, a plane cannot be what stops the visit; the missing bound has to be
    // the reason.
    m_spCamera->SetActivePlaneMask(0);
    spRoot->Cull(*m_spCamera);
    EXPECT_EQ(spChild->m_uiVisits, 0u);
}

// ---- the frame: camera, renderer, sorter ---------------------------------------------------

TEST_F(CameraTest, RenderDrawsVisibleOpaqueAtOnceAndBlendedBackToFront)
{
    NiNodePtr spScene = new NiNode;
    AddShape(spScene, "opaque", NiPoint3(1.5f, 0.0f, 0.0f), false);
    AddShape(spScene, "glass near", NiPoint3(1.2f, 0.0f, 0.0f), true);
    AddShape(spScene, "glass far", NiPoint3(1.8f, 0.0f, 0.0f), true);
    AddShape(spScene, "behind", NiPoint3(-5.0f, 0.0f, 0.0f), false);
    spScene->Update(0.0f);
    // Builds the property states from which the sorter learns that a shape is blended.
    spScene->UpdateProperties();
    m_spCamera->SetScene(spScene);
    m_spRenderer->SetSorter(new NiAlphaAccumulator);

    m_spCamera->ClearViewport(NiRenderer::CLEAR_ALL);
    m_spCamera->Render();
    m_spCamera->FinishFrame();

    // ClearViewport gives the first entry, Render those up to EndFrame, and FinishFrame the last.
    // The opaque shape is drawn when it is met; the two blended ones wait for the end of the pass,
    // and the one at 1.8 comes before the one at 1.2 although it was attached later. "behind" is
    // culled and leaves no entry.
    const std::vector<std::string> kExpected = {"ClearBuffer", "SetCameraData",  "BeginFrame",
                                                "Draw opaque", "Draw glass far", "Draw glass near",
                                                "EndFrame",    "DisplayFrame"};
    EXPECT_EQ(m_spRenderer->m_kCalls, kExpected);
    EXPECT_EQ(m_spRenderer->m_uiLastClearFlags, NiRenderer::CLEAR_ALL);
    EXPECT_EQ(m_spRenderer->m_uiFramesDisplayed, 1u);
    EXPECT_EQ(m_spRenderer->m_uiIgnoredDraws, 0u);
    ASSERT_NE(m_spRenderer->GetSorter(), nullptr) << "the sorter stays installed";
    EXPECT_EQ(m_spRenderer->GetSorter()->GetCamera(), nullptr) << "and idle";

    // The hand-off: each draw saw its own state and the planes it still intersected.
    const RecordingRenderer::Draw& kOpaque = m_spRenderer->m_kDraws[0];
    TestShape* pkOpaque = static_cast<TestShape*>(spScene->GetChildAt(0));
    EXPECT_EQ(kOpaque.m_pkState, pkOpaque->GetPropertyState());
    // The shape lies inside all six planes with its radius of 0.1, so the mask at its draw is
    // empty.
    EXPECT_EQ(kOpaque.m_uiPlaneMask, 0u);
}

TEST_F(CameraTest, RenderWithoutSorterOrWithABusySorterDrawsAtOnce)
{
    NiNodePtr spScene = new NiNode;
    AddShape(spScene, "far", NiPoint3(1.8f, 0.0f, 0.0f), true);
    AddShape(spScene, "near", NiPoint3(1.2f, 0.0f, 0.0f), true);
    spScene->Update(0.0f);
    spScene->UpdateProperties();
    m_spCamera->SetScene(spScene);

    m_spCamera->Render();
    // Without a sorter, blended shapes are drawn as they are met, in the order of the children.
    EXPECT_EQ(m_spRenderer->DrawnNames(), (std::vector<std::string>{"far", "near"}));

    // A sorter already collecting for another camera refuses; the pass draws at once and
    // the sorter is put back.
    NiAlphaAccumulatorPtr spBusy = new NiAlphaAccumulator;
    NiCameraPtr spOther = new NiCamera;
    // Starting a pass for another camera and not finishing it is what makes this sorter busy.
    ASSERT_TRUE(spBusy->StartAccumulating(spOther));
    m_spRenderer->SetSorter(spBusy);
    m_spRenderer->Clear();
    m_spCamera->Render();
    EXPECT_EQ(m_spRenderer->DrawnNames(), (std::vector<std::string>{"far", "near"}));
    EXPECT_EQ(m_spRenderer->GetSorter(), spBusy);
    // The refused pass must not leave any of its shapes in the other camera's collection.
    EXPECT_EQ(spBusy->GetItemCount(), 0u);
}

TEST_F(CameraTest, RenderWithoutRendererOrEmptySceneDrawsNothing)
{
    NiCameraPtr spAlone = new NiCamera;
    // These three calls have no renderer to work with and must simply return.
    spAlone->Render();
    spAlone->ClearViewport(NiRenderer::CLEAR_ALL);
    spAlone->FinishFrame();

    NiNodePtr spScene = new NiNode; // radius 0
    m_spCamera->SetScene(spScene);
    m_spCamera->Render();
    // An empty scene still sends the camera data and opens and closes the frame, but causes no
    // draws.
    EXPECT_EQ(m_spRenderer->m_kCalls,
              (std::vector<std::string>{"SetCameraData", "BeginFrame", "EndFrame"}));
}

TEST_F(CameraTest, ScreenOverlaysAreDrawnAfterTheSceneSkippingEmptySlots)
{
    NiScreenPolygonPtr spFirst = new NiScreenPolygon;
    NiScreenPolygonPtr spSecond = new NiScreenPolygon;
    NiScreenTexturePtr spText = new NiScreenTexture;
    m_spCamera->AttachScreenPolygon(spFirst);
    m_spCamera->AttachScreenPolygon(spSecond);
    m_spCamera->AttachScreenTexture(spText);
    // Detaching empties slot 0 without moving the later entries, so the count stays 2 and the
    // second polygon keeps its index.
    m_spCamera->DetachScreenPolygon(spFirst);
    EXPECT_EQ(m_spCamera->GetScreenPolygonCount(), 2u);
    EXPECT_EQ(m_spCamera->GetScreenPolygonAt(0), nullptr);

    NiNodePtr spScene = new NiNode;
    AddShape(spScene, "shape", NiPoint3(1.5f, 0.0f, 0.0f), false);
    spScene->Update(0.0f);
    m_spCamera->SetScene(spScene);
    m_spCamera->Render();
    // The empty slot gives no entry, so "ScreenPolygon" appears once. Overlays come after the
    // scene's draws but still inside the frame.
    const std::vector<std::string> kExpected = {"SetCameraData", "BeginFrame",    "Draw shape",
                                                "ScreenPolygon", "ScreenTexture", "EndFrame"};
    EXPECT_EQ(m_spRenderer->m_kCalls, kExpected);
    // The last polygon drawn leaves its property state as the current one, with no effect state
    // beside it.
    EXPECT_EQ(m_spRenderer->GetCurrentPropertyState(), spSecond->GetPropertyState());
    EXPECT_EQ(m_spRenderer->GetCurrentEffectState(), nullptr);

    // A frustum change flags the polygons for rebuilding.
    spSecond->SetRevisionID(0);
    // The revision was reset to 0 just before, so a flag found afterwards must come from this
    // change.
    m_spCamera->AssignFrustum(ViewFrustum(-1.0f, 1.0f, 1.0f, -1.0f, 1.0f, 10.0f));
    EXPECT_EQ(spSecond->GetRevisionID() & NiScreenPolygon::REVISION_CHANGED, 1);
}

TEST_F(CameraTest, ScreenSpaceCameraAxesAndItsOwnSorter)
{
    NiPointer<NiScreenSpaceCamera> spCamera = new NiScreenSpaceCamera;
    spCamera->SetRenderer(m_spRenderer);
    ExpectPoint(spCamera->GetWorldRightVector(), NiPoint3(1.0f, 0.0f, 0.0f));
    // Up is -y, so y grows downwards on the screen, and the view runs along +z.
    ExpectPoint(spCamera->GetWorldUpVector(), NiPoint3(0.0f, -1.0f, 0.0f));
    ExpectPoint(spCamera->GetWorldDirection(), NiPoint3(0.0f, 0.0f, 1.0f));
    EXPECT_TRUE(spCamera->GetViewFrustum().m_bOrtho);

    spCamera->FitToRenderTarget();
    const ViewFrustum& kFrustum = spCamera->GetViewFrustum();
    // For the 640 x 480 target, the right edge lies half a pixel past 640 and the top half a pixel
    // short of 480.
    EXPECT_FLOAT_EQ(kFrustum.m_fRight, 640.5f);
    EXPECT_FLOAT_EQ(kFrustum.m_fTop, 479.5f);
    EXPECT_FLOAT_EQ(kFrustum.m_fFar, NiCamera::GetMaxFarNearRatio());
    EXPECT_EQ(spCamera->GetRoot()->GetTranslate(), NiPoint3(0.0f, -480.0f, 1.0f));

    // An attached object takes the root's depth property at once.
    NiPointer<TestShape> spFar = new TestShape("far", NiPoint3(100.0f, 100.0f, 5.0f), 1.0f);
    NiPointer<TestShape> spNear = new TestShape("near", NiPoint3(100.0f, 100.0f, 2.0f), 1.0f);
    // The nearer object is attached first, so the order "far", "near" found below has to come from
    // sorting and not from the order of attachment.
    spCamera->AttachScreenObject(spNear);
    spCamera->AttachScreenObject(spFar);
    // The state is already there although no UpdateProperties was called; attaching the object has
    // built it.
    NiZBufferProperty* pkDepth = static_cast<NiZBufferProperty*>(
        spNear->GetPropertyState()->GetProperty(NiProperty::ZBUFFER));
    EXPECT_FALSE(pkDepth->GetZBufferTest());
    EXPECT_FALSE(pkDepth->GetZBufferWrite());

    // Drawn back to front through its own accumulator; the renderer's sorter is put back.
    NiAlphaAccumulatorPtr spGameSorter = new NiAlphaAccumulator;
    m_spRenderer->SetSorter(spGameSorter);
    spCamera->GetRoot()->Update(0.0f);
    spCamera->Render();
    EXPECT_EQ(m_spRenderer->DrawnNames(), (std::vector<std::string>{"far", "near"}));
    EXPECT_EQ(m_spRenderer->GetSorter(), spGameSorter);

    spCamera->DetachScreenObject(spNear);
    EXPECT_EQ(spNear->GetParent(), nullptr);
}

// ---- accumulators --------------------------------------------------------------------------

class AccumulatorTest : public CameraTest
{
protected:
    // Runs one sorting pass by hand, without culling. Registering only collects the shapes; they
    // are drawn in FinishAccumulating, which is why that call sits between BeginFrame and
    // EndFrame. A failed ASSERT leaves this helper but not the test that called it.
    void Draw(NiAccumulator* pkSorter, std::initializer_list<TestShape*> kShapes)
    {
        m_spRenderer->BeginFrame();
        ASSERT_TRUE(pkSorter->StartAccumulating(m_spCamera));
        for (TestShape* pkShape : kShapes)
            pkSorter->RegisterObject(pkShape);
        pkSorter->FinishAccumulating();
        m_spRenderer->EndFrame();
    }
    NiPointer<TestShape> Shape(const char* pcName, float fX, float fRadius = 0.1f)
    {
        NiPointer<TestShape> spShape = new TestShape(pcName, NiPoint3(fX, 0.0f, 0.0f), fRadius);
        // There is no UpdateProperties here, so the shape has no property state; the test of the
        // alpha sorter relies on that.
        spShape->Update(0.0f);
        return spShape;
    }
};

TEST_F(AccumulatorTest, BackToFrontDrawsEverythingFarthestFirst)
{
    NiBackToFrontAccumulatorPtr spSorter = new NiBackToFrontAccumulator;
    auto spA = Shape("a", 3.0f);
    auto spB = Shape("b", 9.0f);
    auto spC = Shape("c", 5.0f);
    auto spD = Shape("d", 5.0f);
    Draw(spSorter, {spA, spB, spC, spD, spA});
    const std::vector<std::string> kNames = m_spRenderer->DrawnNames();
    ASSERT_EQ(kNames.size(), 5u) << "equal keys and repeats are all drawn";
    EXPECT_EQ(kNames[0], "b");
    // "c" and "d" have the same depth, and the sorter promises no order between equal keys.
    EXPECT_TRUE((kNames[1] == "c" && kNames[2] == "d") || (kNames[1] == "d" && kNames[2] == "c"));
    EXPECT_EQ(kNames[3], "a");
    EXPECT_EQ(kNames[4], "a");
    EXPECT_EQ(spSorter->GetItemCount(), 0u);
    // Finishing empties the sorter and lets go of the camera, which makes it ready for another
    // pass.
    EXPECT_EQ(spSorter->GetCamera(), nullptr);
}

TEST_F(AccumulatorTest, ManyItemsComeOutSorted)
{
    NiBackToFrontAccumulatorPtr spSorter = new NiBackToFrontAccumulator;
    std::vector<NiPointer<TestShape>> kShapes;
    // A fixed seed gives the same depths on each run.
    platform::CrtRandom kRandom(7);
    ASSERT_TRUE(spSorter->StartAccumulating(m_spCamera));
    for (int i = 0; i < 200; ++i)
    {
        // Only 50 depths are possible for 200 shapes, so there are many equal keys. The depth is
        // also the name, which lets the draw order be checked as numbers.
        const float fDepth = static_cast<float>(kRandom.Next() % 50);
        kShapes.push_back(Shape(std::to_string(static_cast<int>(fDepth)).c_str(), fDepth));
        spSorter->RegisterObject(kShapes.back());
    }
    // The frame can begin after the registrations, because they draw nothing.
    m_spRenderer->BeginFrame();
    spSorter->FinishAccumulating();
    m_spRenderer->EndFrame();
    const std::vector<std::string> kNames = m_spRenderer->DrawnNames();
    ASSERT_EQ(kNames.size(), 200u);
    // Neighbours may be equal because of the repeated depths, so the test asks for "not smaller".
    for (size_t i = 1; i < kNames.size(); ++i)
        EXPECT_GE(std::stoi(kNames[i - 1]), std::stoi(kNames[i]));
}

TEST_F(AccumulatorTest, FinishWithoutStartKeepsTheItems)
{
    NiBackToFrontAccumulatorPtr spSorter = new NiBackToFrontAccumulator;
    auto spA = Shape("a", 3.0f);
    EXPECT_TRUE(spSorter->RegisterObject(spA));
    // Shapes may be registered before a pass starts, but without a camera this call can draw
    // nothing; it leaves the item in place for a later pass.
    spSorter->FinishAccumulating();
    EXPECT_TRUE(m_spRenderer->DrawnNames().empty());
    EXPECT_EQ(spSorter->GetItemCount(), 1u);

    ASSERT_TRUE(spSorter->StartAccumulating(m_spCamera));
    EXPECT_FALSE(spSorter->StartAccumulating(m_spCamera)) << "one pass at a time";
}

TEST_F(AccumulatorTest, AlphaSorterTakesOnlyBlendedGeometry)
{
    NiAlphaAccumulatorPtr spSorter = new NiAlphaAccumulator;
    NiNodePtr spRoot = new NiNode;
    TestShape* pkOpaque = AddShape(spRoot, "opaque", NiPoint3(2.0f, 0.0f, 0.0f), false);
    TestShape* pkGlass = AddShape(spRoot, "glass", NiPoint3(2.0f, 0.0f, 0.0f), true);
    TestShape* pkUnsorted = AddShape(spRoot, "unsorted", NiPoint3(2.0f, 0.0f, 0.0f), true);
    // Sets the property's hint to stay out of sorting, so a blended shape can be refused too.
    static_cast<NiAlphaProperty*>(pkUnsorted->FindPropertyOfType(NiProperty::ALPHA))
        ->SetNoSorter(true);
    NiPointer<TestShape> spBare = Shape("no state yet", 2.0f);
    spRoot->UpdateProperties();

    EXPECT_FALSE(spSorter->RegisterObject(pkOpaque));
    EXPECT_TRUE(spSorter->RegisterObject(pkGlass));
    EXPECT_FALSE(spSorter->RegisterObject(pkUnsorted));
    // Without a property state there is no blending to find, so the shape is refused and left for
    // the caller to draw.
    EXPECT_FALSE(spSorter->RegisterObject(spBare));
    spSorter->SetObserveNoSortHint(false);
    EXPECT_TRUE(spSorter->RegisterObject(pkUnsorted));
    // "glass", and "unsorted" once the hint was ignored; refused shapes leave nothing behind.
    EXPECT_EQ(spSorter->GetItemCount(), 2u);
}

TEST_F(AccumulatorTest, SortByClosestPoint)
{
    NiAlphaAccumulatorPtr spSorter = new NiAlphaAccumulator;
    NiNodePtr spRoot = new NiNode;
    // The big object's centre is farther, but its bound reaches nearer than the small one.
    TestShape* pkBig = AddShape(spRoot, "big", NiPoint3(10.0f, 0.0f, 0.0f), true, 8.0f);
    TestShape* pkSmall = AddShape(spRoot, "small", NiPoint3(5.0f, 0.0f, 0.0f), true, 0.5f);
    spRoot->Update(0.0f);
    spRoot->UpdateProperties();

    Draw(spSorter, {pkBig, pkSmall});
    // By centres the depths are 10 and 5, so the big shape is farther and comes first.
    EXPECT_EQ(m_spRenderer->DrawnNames(), (std::vector<std::string>{"big", "small"}));
    m_spRenderer->Clear();
    spSorter->SetSortByClosestPoint(true);
    Draw(spSorter, {pkBig, pkSmall});
    // By closest points the depths are 10 - 8 = 2 and 5 - 0.5 = 4.5, so the small shape is now the
    // farther one.
    EXPECT_EQ(m_spRenderer->DrawnNames(), (std::vector<std::string>{"small", "big"}));

    NiObjectPtr spClone = spSorter->Clone();
    // The conversion operator is named because static_cast does not combine a smart pointer's
    // conversion with a downcast.
    EXPECT_TRUE(
        static_cast<NiAlphaAccumulator*>(spClone.operator NiObject*())->GetSortByClosestPoint());
}

// ---- the renderer interface ----------------------------------------------------------------

TEST_F(CameraTest, CurrentRendererAndAnnouncements)
{
    EXPECT_EQ(NiRenderer::GetRenderer(), m_spRenderer);
    {
        NiPointer<RecordingRenderer> spSecond = new RecordingRenderer;
        // The most recently created renderer becomes the current one.
        EXPECT_EQ(NiRenderer::GetRenderer(), spSecond);
    }
    // The pointer does not fall back to the first renderer, although that one is still alive.
    EXPECT_EQ(NiRenderer::GetRenderer(), nullptr) << "destroying either clears it";

    // Without a renderer every announcement is a no-op.
    {
        // All three are destroyed at the end of this block, while no renderer is set to be told
        // about it.
        NiMaterialPropertyPtr spMaterial = new NiMaterialProperty;
        NiPointLightPtr spLight = new NiPointLight;
        NiScreenPolygonPtr spPolygon = new NiScreenPolygon;
    }
    NiRenderer::RemoveGeometryData(nullptr);
    NiRenderer::RemoveSkinInstance(nullptr);

    // With one, dying lights and overlays are announced.
    NiPointer<RecordingRenderer> spRenderer = new RecordingRenderer;
    NiPointLight* pkLight = new NiPointLight;
    NiPointLightPtr spLight = pkLight;
    spLight = nullptr;
    ASSERT_EQ(spRenderer->m_kPurged.size(), 1u);
    // The light is gone by now, so its pointer serves only as an address to compare and must not
    // be followed.
    EXPECT_EQ(spRenderer->m_kPurged[0], pkLight);
}

TEST_F(CameraTest, RendererBaseOperationsAndPixelToViewport)
{
    float fX = -1.0f;
    float fY = -1.0f;
    ASSERT_TRUE(m_spRenderer->PixelToViewport(0, 0, fX, fY));
    // Pixel rows count downwards and viewport y upwards: row 0 maps to 1, and row 120 of 480 to 1
    // - 0.25 = 0.75.
    EXPECT_FLOAT_EQ(fX, 0.0f);
    EXPECT_FLOAT_EQ(fY, 1.0f);
    ASSERT_TRUE(m_spRenderer->PixelToViewport(320, 120, fX, fY));
    EXPECT_FLOAT_EQ(fX, 0.5f);
    EXPECT_FLOAT_EQ(fY, 0.75f);
    m_spRenderer->m_uiWidth = 0;
    EXPECT_FALSE(m_spRenderer->PixelToViewport(0, 0, fX, fY));

    EXPECT_FALSE(m_spRenderer->GetRenderStateFlag());
    EXPECT_FALSE(m_spRenderer->SetRenderStateFlag(true));
    EXPECT_TRUE(m_spRenderer->SetGatedRenderStateFlag(false));
    EXPECT_FALSE(m_spRenderer->SetGatedRenderStateFlag(true));
    EXPECT_FLOAT_EQ(m_spRenderer->GetStateValue(), 1.0f);
    // Starts at a value other than 0, to show that the query writes its result.
    uint32_t uiValue = 9;
    m_spRenderer->QueryValue(1, uiValue);
    EXPECT_EQ(uiValue, 0u);
    EXPECT_TRUE(m_spRenderer->IsOptionSupported(3));
    EXPECT_FALSE(m_spRenderer->QueryOption(1, 2));
    EXPECT_EQ(m_spRenderer->GetOptionValue(), 0);
    // Without a texturing property all eight coordinate sets stay in the mask.
    EXPECT_EQ(m_spRenderer->UnwrappedTextureSetMask(nullptr), 0xFF);
    {
        // A clamped map and a transformed map take their coordinate sets out of the mask; a
        // wrapped map without transform and sets past 7 leave it as it is.
        NiTexturingPropertyPtr spTexturing = new NiTexturingProperty;
        EXPECT_EQ(m_spRenderer->UnwrappedTextureSetMask(spTexturing), 0xFF);
        auto* pkClamped = new NiTexturingProperty::Map;
        pkClamped->SetClampMode(0);
        // 33 modulo 32 is 1, so this map takes out bit 1, the value 0x02.
        pkClamped->SetTextureIndex(33); // set 1, modulo 32
        spTexturing->SetDecalMap(0, pkClamped);
        auto* pkTransformed = new NiTexturingProperty::Map;
        pkTransformed->SetTextureIndex(3);
        pkTransformed->SetTextureTransform(new NiTexturingProperty::TextureTransform);
        spTexturing->SetDecalMap(1, pkTransformed);
        auto* pkWrapped = new NiTexturingProperty::Map;
        pkWrapped->SetTextureIndex(5);
        spTexturing->SetDecalMap(2, pkWrapped);
        auto* pkHigh = new NiTexturingProperty::Map;
        pkHigh->SetClampMode(0);
        // Set 12 has no bit in the eight-bit mask, so a clamped map that uses it changes nothing.
        pkHigh->SetTextureIndex(12);
        spTexturing->SetDecalMap(3, pkHigh);
        // Sets 1 and 3 are taken out, 0xFF - 0x02 - 0x08 = 0xF5. Set 5 stays, because its map
        // wraps and has no transform.
        EXPECT_EQ(m_spRenderer->UnwrappedTextureSetMask(spTexturing), 0xFF & ~0x02 & ~0x08);
    }

    RenderPropertyStatePtr spState = new RenderPropertyState;
    m_spRenderer->BeginBatch(spState, nullptr);
    EXPECT_TRUE(m_spRenderer->IsBatching());
    EXPECT_EQ(m_spRenderer->GetCurrentPropertyState(), spState);
    m_spRenderer->EndBatch();
    EXPECT_FALSE(m_spRenderer->IsBatching());
}

TEST_F(CameraTest, PurgeAllRendererDataWalksTheScene)
{
    NiNodePtr spScene = new NiNode;
    NiMaterialProperty* pkMaterial = new NiMaterialProperty;
    spScene->AddProperty(pkMaterial);
    NiPointLight* pkLight = new NiPointLight;
    spScene->AttachEffect(pkLight);
    // The light is now both an effect and a child of the node, yet the expected list holds a
    // single "PurgeEffect".
    spScene->AttachChild(pkLight);
    TestShape* pkShape = new TestShape("shape", NiPoint3::ZERO, 1.0f);
    spScene->AttachChild(pkShape);
    m_spCamera->AttachScreenPolygon(new NiScreenPolygon);
    // The overlay polygon hangs on the camera, so the walk reaches it only with the camera in the
    // scene.
    spScene->AttachChild(m_spCamera);

    m_spRenderer->PurgeAllRendererData(spScene);
    const std::vector<std::string> kExpected = {"PurgeAllTextures", "PurgeMaterial", "PurgeEffect",
                                                "PurgeGeometryData", "PurgeScreenPolygon"};
    EXPECT_EQ(m_spRenderer->m_kCalls, kExpected);
    // The purged objects are listed in the order of the calls; purging all textures names no
    // object and adds no entry, so the material comes first.
    EXPECT_EQ(m_spRenderer->m_kPurged[0], pkMaterial);
    EXPECT_EQ(m_spRenderer->m_kPurged[1], pkLight);
    EXPECT_EQ(m_spRenderer->m_kPurged[2], pkShape->GetModelData());
}
} // namespace

TEST_F(CameraTest, AFileWhoseCameraIsItsOwnSceneIsRefusedAndFreed)
{
    std::unique_ptr<uint8_t[]> spBuffer;
    uint32_t uiSize = 0;
    {
        NiPointer<NiCamera> spCamera = new NiCamera;
        // The camera now holds a reference to itself and could not be freed; the link is removed
        // again once the bytes are saved.
        spCamera->SetScene(spCamera);
        NifStream kOut;
        kOut.InsertObject(spCamera);
        ASSERT_TRUE(kOut.SaveToMemory(spBuffer, uiSize));
        spCamera->SetScene(nullptr);
    }
    // Taken after the writing side is gone, so the count covers only what the refused load leaves
    // behind.
    const int32_t iLive = NiRefObject::GetTotalObjectCount();
    {
        NifStream kIn;
        EXPECT_FALSE(kIn.LoadFromMemory(spBuffer.get(), uiSize));
        EXPECT_EQ(kIn.GetLastError(), NifStream::kErrorBadData);
        EXPECT_NE(kIn.GetLastErrorMessage().find("a camera is its own scene"), std::string::npos);
    }
    EXPECT_EQ(NiRefObject::GetTotalObjectCount(), iLive);
}

TEST_F(CameraTest, ACameraInsideTheSceneItShowsIsFreedOnceItsSceneIsDetached)
{
    // The camera (object 0) shows the node "root", which holds it as a child: the two hold
    // each other, so the owner detaches the scene before letting the graph go.
    const int32_t iLive = NiRefObject::GetTotalObjectCount();
    {
        NifStream kIn;
        ASSERT_TRUE(kIn.LoadFile(std::string(TAMBER_TEST_DIR) + "/fixtures/camera_in_own_scene.nif"));
        ASSERT_EQ(kIn.GetObjectCount(), 1u);
        NiCamera* pkCamera = NiDynamicCast(NiCamera, kIn.GetObjectAt(0));
        ASSERT_NE(pkCamera, nullptr);
        NiNode* pkScene = NiDynamicCast(NiNode, pkCamera->GetScene());
        ASSERT_NE(pkScene, nullptr);
        bool bHeld = false;
        // Confirms that the file really contains the cycle; otherwise the count at the end would
        // prove nothing about it.
        for (uint32_t ui = 0; ui < pkScene->GetChildCount(); ++ui)
            bHeld = bHeld || pkScene->GetChildAt(ui) == pkCamera;
        EXPECT_TRUE(bHeld);
        // Breaks the cycle while the camera can still be reached. Once the stream is gone, the two
        // would keep each other alive.
        pkCamera->SetScene(nullptr);
    }
    EXPECT_EQ(NiRefObject::GetTotalObjectCount(), iLive);
}

TEST_F(CameraTest, AGoodLoadFreesACameraAndItsSceneThatNoTopLevelObjectReaches)
{
    // The camera shows "root", which holds it; the file names no top-level object, so nobody
    // could detach the pair after the load.
    const int32_t iLive = NiRefObject::GetTotalObjectCount();
    {
        NifStream kIn;
        ASSERT_TRUE(kIn.LoadFile(std::string(TAMBER_TEST_DIR) +
                                 "/fixtures/camera_cycle_outside_top_objects.nif"));
        // The load counts as good even though it hands out no objects; the unreachable pair has to
        // be freed by the stream itself.
        EXPECT_EQ(kIn.GetObjectCount(), 0u);
    }
    EXPECT_EQ(NiRefObject::GetTotalObjectCount(), iLive);
}

TEST_F(CameraTest, AGoodLoadKeepsTheSceneOfACameraThatATopLevelObjectReaches)
{
    // The camera is a child of its own scene, which is the top-level object.
    NiPointer<NiNode> spRoot = new NiNode;
    spRoot->SetName("root");
    NiPointer<NiCamera> spCamera = new NiCamera;
    spCamera->SetScene(spRoot);
    spRoot->AttachChild(spCamera);
    NifStream kOut;
    kOut.InsertObject(spRoot);
    std::unique_ptr<uint8_t[]> spBuffer;
    uint32_t uiSize = 0;
    ASSERT_TRUE(kOut.SaveToMemory(spBuffer, uiSize));
    // The graph that was written holds the same cycle as the one to be read, so it is broken here
    // to let both objects go.
    spCamera->SetScene(nullptr);

    NifStream kIn;
    ASSERT_TRUE(kIn.LoadFromMemory(spBuffer.get(), uiSize));
    NiNode* pkRoot = NiDynamicCast(NiNode, kIn.GetObjectAt(0));
    ASSERT_NE(pkRoot, nullptr);
    ASSERT_EQ(pkRoot->GetChildCount(), 1u);
    NiCamera* pkCamera = NiDynamicCast(NiCamera, pkRoot->GetChildAt(0));
    ASSERT_NE(pkCamera, nullptr);
    // The link must survive the load: the pair refers to itself, but the top-level root reaches
    // it, so it is not to be cleaned up.
    EXPECT_EQ(pkCamera->GetScene(), pkRoot);
    // The loaded copy has a cycle of its own, separate from the one in the source graph, and needs
    // the same detaching.
    pkCamera->SetScene(nullptr);
}

TEST_F(CameraTest, AFailedLoadFreesACameraInsideTheSceneItShows)
{
    // The same graph, with an extra-data link of a later object naming the camera.
    const int32_t iLive = NiRefObject::GetTotalObjectCount();
    {
        NifStream kIn;
        EXPECT_FALSE(kIn.LoadFile(std::string(TAMBER_TEST_DIR) +
                                  "/fixtures/camera_in_own_scene_damaged.nif"));
        EXPECT_EQ(kIn.GetLastError(), NifStream::kErrorBadData);
        // A failed load hands out nothing, so the caller has no camera to detach the scene from,
        // and the stream has to break the cycle.
        EXPECT_EQ(kIn.GetObjectCount(), 0u);
    }
    EXPECT_EQ(NiRefObject::GetTotalObjectCount(), iLive);
}
