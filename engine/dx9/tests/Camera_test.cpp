/*
 * Checks the matrices and viewport that the renderer derives from a camera, a model transform or a
 * skinned skeleton, both in its own getters and in what reaches the recording device. Matrices
 * follow the row-vector convention, with the translation in the fourth row, except where bone
 * matrices are transposed for shader constants. Camera tests go through ApplyCamera and compare
 * against values worked out by hand. Bone tests build a small skeleton, calculate its matrices and
 * read them from the skin's cache; because that cache is filled once a frame, they call
 * PresentFrame before expecting new results.
 */
#include "engine/dx9/NiDX9BoneMatrixCache.h"
#include "engine/dx9/tests/BufferTestSupport.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiSkinData.h"
#include "engine/main/NiSkinInstance.h"
#include "engine/main/SpatialTransform.h"
#include "engine/main/ViewFrustum.h"
#include "platform/d3dx9/D3DXMath.h"

#include <cmath>

using namespace dx9test;
using namespace platform;

namespace
{
class Camera : public BufferTest
{
protected:
    // The camera sits at the origin and looks down +x, with +y up and +z to the right. Only the
    // frustum, the port and the optional clip plane vary.
    bool Apply(const ViewFrustum& kFrustum, const NiRect<float>& kPort,
               const float* pfPlane = nullptr)
    {
        return renderer->ApplyCamera(NiPoint3(0, 0, 0), NiPoint3(1, 0, 0), NiPoint3(0, 1, 0),
                                     NiPoint3(0, 0, 1), kFrustum, kPort, pfPlane);
    }
    // The arguments are left, right, top, bottom, near and far. The port below uses left, right,
    // top, bottom too, with 1 at the top, so y grows upwards.
    static ViewFrustum Initial() { return ViewFrustum(-1.0f, 1.0f, 1.0f, -1.0f, 0.1f, 1.0f); }
    static NiRect<float> Whole() { return NiRect<float>(0.0f, 1.0f, 1.0f, 0.0f); }

    // Taking the array by reference keeps its 4 x 4 size in the type, so a braced list can be
    // passed directly. The tolerance is absolute and suits entries near 1.
    static void ExpectMatrix(const D3DMATRIX& kActual, const float (&afExpected)[4][4])
    {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(kActual.m[r][c], afExpected[r][c], 1e-5f) << r << "," << c;
    }
};
} // namespace

TEST_F(Camera, InitialCameraViewAndPerspective)
{
    // Device initialisation applied the initial camera already.
    const D3DMATRIX& kView = renderer->GetD3DView();
    // The columns are the camera's right, up and direction vectors, so world +x (1, 0, 0) becomes
    // view +z (0, 0, 1).
    ExpectMatrix(kView, {{0, 0, 1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 1}});
    // With near 0.1 and far 1, the depth entries are far / (far - near) = 1 / 0.9 and -near * far
    // / (far - near) = -0.1 / 0.9.
    ExpectMatrix(renderer->GetD3DProj(),
                 {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1 / 0.9f, 1}, {0, 0, -0.1f / 0.9f, 0}});
    ASSERT_TRUE(Device()->Transform(D3DTS_PROJECTION).has_value());
    EXPECT_FLOAT_EQ(Device()->Transform(D3DTS_PROJECTION)->m[2][2], 1.0f / 0.9f);
    EXPECT_FLOAT_EQ(renderer->GetNearPlane(), 0.1f);
    EXPECT_FLOAT_EQ(renderer->GetDepthRange(), 0.9f);
    EXPECT_FLOAT_EQ(renderer->GetScreenSpaceProj().m[2][2], 1.0f / 0.9f);
    EXPECT_FLOAT_EQ(renderer->GetScreenSpaceProj().m[0][0], 2.0f);
    EXPECT_FLOAT_EQ(renderer->GetScreenSpaceProj().m[3][3], 0.0f);
    EXPECT_EQ(renderer->GetScreenSpaceView().m[1][1], 1.0f);

    // A camera elsewhere: view times inverse view is the identity.
    const NiPoint3 kLoc(3.0f, -2.0f, 5.0f);
    ASSERT_TRUE(renderer->ApplyCamera(kLoc, NiPoint3(0, 0, -1), NiPoint3(0, 1, 0),
                                      NiPoint3(1, 0, 0), Initial(), Whole()));
    D3DMATRIX kProduct;
    D3DXMatrixMultiply(&kProduct, &renderer->GetInvView(), &renderer->GetD3DView());
    ExpectMatrix(kProduct, {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}});
    // The direction is (0, 0, -1) and the location (3, -2, 5), so D.L is -5 and the entry is 5.
    EXPECT_FLOAT_EQ(renderer->GetD3DView().m[3][2], 5.0f) << "-D.L";
}

TEST_F(Camera, LeftRightSwapAndOrthographicProjection)
{
    const ViewFrustum kOffCentre(-1.0f, 3.0f, 2.0f, -1.0f, 1.0f, 11.0f);
    ASSERT_TRUE(Apply(kOffCentre, Whole()));
    // The width is 3 - (-1) = 4, which gives 2 / 4 = 0.5. The offsets are -(3 - 1) / 4 = -0.5
    // across and -(2 - 1) / 3 upwards. Near does not scale them, as the frustum sides are given at
    // unit distance.
    EXPECT_FLOAT_EQ(renderer->GetD3DProj().m[0][0], 0.5f);
    EXPECT_FLOAT_EQ(renderer->GetD3DProj().m[2][0], -0.5f);
    EXPECT_FLOAT_EQ(renderer->GetD3DProj().m[2][1], -1.0f / 3.0f);
    renderer->SetLeftRightSwap(true);
    ASSERT_TRUE(Apply(kOffCentre, Whole()));
    // The swap negates the whole x column, so the off-centre term changes sign together with the
    // scale.
    EXPECT_FLOAT_EQ(renderer->GetD3DProj().m[0][0], -0.5f);
    EXPECT_FLOAT_EQ(renderer->GetD3DProj().m[2][0], 0.5f);

    ViewFrustum kOrtho = kOffCentre;
    kOrtho.SetOrthographic(true);
    // The swap is still on, so the x entries stay negated. Depth now maps linearly: 1 / (11 - 1) =
    // 0.1, with offset -1 * 0.1. The off-centre terms move from the third row to the fourth, as
    // there is no divide by depth.
    ASSERT_TRUE(Apply(kOrtho, Whole()));
    ExpectMatrix(renderer->GetD3DProj(), {{-0.5f, 0, 0, 0},
                                          {0, 2.0f / 3.0f, 0, 0},
                                          {0, 0, 0.1f, 0},
                                          {0.5f, -1.0f / 3.0f, -0.1f, 1}});
    // This is -near * far / (far - near) = -1.1, the perspective form, so the screen-space
    // projection does not turn orthographic with the camera.
    EXPECT_FLOAT_EQ(renderer->GetScreenSpaceProj().m[3][2], -0.1f * 11.0f);
}

TEST_F(Camera, ViewportAndPixelMatrixFollowTheTarget)
{
    // The client size is set before the renderer is created again, because the target's dimensions
    // are expected to follow it.
    driver.SetWindowClientSize(window, 800, 600);
    ASSERT_NE(Create(Windowed()), nullptr);
    ASSERT_TRUE(Apply(Initial(), NiRect<float>(0.25f, 0.75f, 1.0f, 0.0f)));
    const D3DVIEWPORT9 kViewport = Device()->Viewport();
    // The port's 0.25 to 0.75 across 800 pixels gives a start of 200 and a width of 400. Its top
    // is 1, which is row 0 of the target.
    EXPECT_EQ(kViewport.X, 200u);
    EXPECT_EQ(kViewport.Y, 0u);
    EXPECT_EQ(kViewport.Width, 400u);
    EXPECT_EQ(kViewport.Height, 600u);
    EXPECT_EQ(kViewport.MaxZ, 1.0f);
    const D3DMATRIX& kPixel = renderer->GetPixelMatrix();
    // Maps pixels to a 0 to 1 range with y flipped and a shift of half a pixel: pixel (0, 0) goes
    // to (-0.5 / 800, 1 + 0.5 / 600).
    EXPECT_FLOAT_EQ(kPixel.m[0][0], 1.0f / 800.0f);
    EXPECT_FLOAT_EQ(kPixel.m[1][1], -1.0f / 600.0f);
    EXPECT_FLOAT_EQ(kPixel.m[3][0], -0.5f / 800.0f);
    EXPECT_FLOAT_EQ(kPixel.m[3][1], 1.0f + 0.5f / 600.0f);

    ASSERT_TRUE(Apply(Initial(), NiRect<float>(0.0f, 0.5f, 0.5f, 0.0f)));
    // Device rows count downwards from the top, so a port top of 0.5 starts at (1 - 0.5) * 600 =
    // 300.
    EXPECT_EQ(Device()->Viewport().Y, 300u);
    EXPECT_EQ(Device()->Viewport().Height, 300u);

    // A viewport reaching past the target's left edge starts at pixel 0.
    ASSERT_TRUE(Apply(Initial(), NiRect<float>(-0.25f, 0.5f, 1.0f, 0.0f)));
    EXPECT_EQ(Device()->Viewport().X, 0u);
    // Only the start is clamped. The width still comes from the full port, (0.5 + 0.25) * 800 =
    // 600.
    EXPECT_EQ(Device()->Viewport().Width, 600u);
    EXPECT_EQ(renderer->GetViewport().X, 0u);
}

TEST_F(Camera, ALostDeviceChangesNothing)
{
    // A copy, not a reference, as the comparison below needs the values from before the call.
    const D3DMATRIX kView = renderer->GetD3DView();
    Device()->SetCooperativeLevel(D3DERR_DEVICELOST);
    driver.ClearLog();
    EXPECT_FALSE(renderer->ApplyCamera(NiPoint3(5, 5, 5), NiPoint3(0, 0, 1), NiPoint3(0, 1, 0),
                                       NiPoint3(1, 0, 0), Initial(), Whole()));
    EXPECT_EQ(driver.CallCount("SetTransform"), 0u);
    EXPECT_EQ(driver.CallCount("SetViewport"), 0u);
    EXPECT_EQ(std::memcmp(&kView, &renderer->GetD3DView(), sizeof(kView)), 0);
    // Restored so that the fixture's teardown meets a working device.
    Device()->SetCooperativeLevel(D3D_OK);
}

TEST_F(Camera, ObliqueClipPlaneMapsThePlaneToTheNearPlane)
{
    // The plane x = 0.5, its positive side away from the camera that looks down +x.
    const float afPlane[4] = {1.0f, 0.0f, 0.0f, -0.5f};
    ASSERT_TRUE(Apply(Initial(), Whole(), afPlane));
    D3DMATRIX kViewProj;
    D3DXMatrixMultiply(&kViewProj, &renderer->GetD3DView(), &renderer->GetD3DProj());
    // The points differ in y, so a projection that gave zero depth only on the camera's axis would
    // fail. Each lies 0.5 in front of the camera, which makes w positive.
    for (const float fY : {-0.2f, 0.0f, 0.3f})
    {
        D3DXVECTOR4 kClip;
        const D3DVECTOR kPoint{0.5f, fY, 0.1f};
        D3DXVec3Transform(&kClip, &kPoint, &kViewProj);
        EXPECT_NEAR(kClip.z, 0.0f, 1e-5f) << "a point of the plane lies on the near plane";
        EXPECT_GT(kClip.w, 0.0f);
    }
    // A plane through the camera (clip-space d = 0) leaves the projection as it is.
    const float afThrough[4] = {0.0f, 1.0f, 0.0f, 0.0f};
    ASSERT_TRUE(Apply(Initial(), Whole(), afThrough));
    EXPECT_FLOAT_EQ(renderer->GetD3DProj().m[2][2], 1.0f / 0.9f);
    // A plane written into the projection would change the third column, and this plane's normal
    // is +y, so an unwanted change would show here.
    EXPECT_FLOAT_EQ(renderer->GetD3DProj().m[1][2], 0.0f);
}

TEST_F(Camera, ModelTransformSetsWorldMatrixAndModelSpaceVectors)
{
    // Rotation of 90 degrees about z, scale 2, translation (1, 2, 3).
    const SpatialTransform kT(Matrix33(0, -1, 0, 1, 0, 0, 0, 0, 1), NiPoint3(1, 2, 3), 2.0f);
    renderer->SetModelTransform(kT, true);
    // Each row is a column of the rotation times the scale: the first column (0, 1, 0) becomes (0,
    // 2, 0).
    ExpectMatrix(renderer->GetD3DWorld(),
                 {{0, 2, 0, 0}, {-2, 0, 0, 0}, {0, 0, 2, 0}, {1, 2, 3, 1}});
    ASSERT_TRUE(Device()->Transform(D3DTS_WORLD).has_value());
    EXPECT_FLOAT_EQ(Device()->Transform(D3DTS_WORLD)->m[1][0], -2.0f);
    // A model point p maps to p * world: (1, 0, 0) -> R (1, 0, 0) * 2 + t.
    const NiPoint3 kModel = kT * NiPoint3(1, 0, 0);
    // (1, 0, 0) rotates to (0, 1, 0), doubles to (0, 2, 0) and moves to (1, 4, 3).
    EXPECT_FLOAT_EQ(kModel.y, 2.0f + 2.0f);
    // Camera right (0, 0, 1), up (0, 1, 0): model space M^T v.
    EXPECT_FLOAT_EQ(renderer->GetModelCameraRight().z, 2.0f);
    // The transpose takes up (0, 1, 0) to the rotation's second row (1, 0, 0), doubled to (2, 0,
    // 0).
    EXPECT_FLOAT_EQ(renderer->GetModelCameraUp().x, 2.0f);
    EXPECT_FLOAT_EQ(renderer->GetModelCameraUp().y, 0.0f);
    // The render-state manager normalises normals for the scale.
    EXPECT_EQ(Device()->RenderState(D3DRS_NORMALIZENORMALS), std::optional<uint32_t>(1));

    driver.ClearLog();
    // With false, the renderer's own world matrix changes but nothing is sent to the device.
    renderer->SetModelTransform(SpatialTransform(), false);
    EXPECT_EQ(driver.CallCount("SetTransform"), 0u);
    EXPECT_FLOAT_EQ(renderer->GetD3DWorld().m[0][0], 1.0f);
}

namespace
{
// Two bones under a root; the skin's overall transform is the identity.
struct Skeleton
{
    // After the update the bones stand at world x 10 and 11, the root's 10 plus their own offsets.
    // Bone 1 also has a skin-to-bone shift of 1 in z, so the tests can tell the two bones apart.
    // The scale applies to both.
    explicit Skeleton(float fBoneScale)
    {
        auto* pkBones = new NiSkinData::SkinBoneData[2];
        pkBones[1].m_kSkinToBone.m_Translate = NiPoint3(0.0f, 0.0f, 1.0f);
        spSkinData = new NiSkinData(2, pkBones, SpatialTransform(), nullptr);
        spRoot = new NiNode;
        spRoot->SetTranslate(NiPoint3(10.0f, 0.0f, 0.0f));
        for (int i = 0; i < 2; ++i)
        {
            aspBones[i] = new NiNode;
            aspBones[i]->SetTranslate(NiPoint3(float(i), 0.0f, 0.0f));
            aspBones[i]->SetScale(fBoneScale);
            spRoot->AttachChild(aspBones[i]);
        }
        // Must follow the attachments, or the bones' world transforms would lack the root's
        // translation.
        spRoot->Update(0.0f);
        spSkin = new NiSkinInstance;
        spSkin->SetSkinData(spSkinData);
        spSkin->SetRootParent(spRoot);
        spSkin->SetBone(0, aspBones[0]);
        spSkin->SetBone(1, aspBones[1]);
    }
    NiPointer<NiSkinData> spSkinData;
    NiNodePtr spRoot;
    NiNodePtr aspBones[2];
    NiPointer<NiSkinInstance> spSkin;
};
} // namespace

TEST_F(Camera, BoneMatricesInEachLayout)
{
    Skeleton kSkeleton(1.0f);
    const SpatialTransform kWorld(Matrix33::IDENTITY, NiPoint3(0, 5, 0), 1.0f);
    NiSkinInstance* pkSkin = kSkeleton.spSkin;

    // Transposed 4 x 4 in world space: rows (R s | t), fourth row preset.
    renderer->CalculateBoneMatrices(pkSkin, kWorld, 4);
    // The pointer is kept across the later calculations, so the cache object must stay the same
    // one until the purge. GetBone is called again after each layout change.
    const NiDX9BoneMatrixCache* pkCache = NiDX9BoneMatrixCache::Get(pkSkin);
    ASSERT_NE(pkCache, nullptr);
    const float* pf = pkCache->GetBone(1);
    ASSERT_NE(pf, nullptr);
    EXPECT_FLOAT_EQ(pf[3], 11.0f); // bone 1's world x (root 10 + 1)
    EXPECT_FLOAT_EQ(pf[11], 1.0f); // skin-to-bone z
    EXPECT_FLOAT_EQ(pf[15], 1.0f);
    ASSERT_NE(pkCache->m_spWorld, nullptr);
    // World matrix of the base: world (0, 5, 0) after the root's inverse (-10, 0, 0).
    EXPECT_FLOAT_EQ(pkCache->m_spWorld->m[3][0], -10.0f);
    EXPECT_FLOAT_EQ(pkCache->m_spWorld->m[3][1], 5.0f);

    // Untransposed 4 x 4 in model space: B = base o bone, translation in the fourth row.
    renderer->PresentFrame();
    renderer->CalculateBoneMatrices(pkSkin, kWorld, false, 4, false);
    pf = pkCache->GetBone(1);
    EXPECT_FLOAT_EQ(pf[12], 1.0f); // 11 - 10
    EXPECT_FLOAT_EQ(pf[13], 5.0f);
    EXPECT_FLOAT_EQ(pf[14], 1.0f);
    EXPECT_FLOAT_EQ(pf[3], 0.0f);
    EXPECT_FLOAT_EQ(pf[15], 1.0f);

    // 3 x 4: three rows of four.
    renderer->PresentFrame();
    renderer->CalculateBoneMatrices(pkSkin, kWorld, false, 3, true);
    // 3 rows * 4 floats = 12, so the preset fourth row of the larger layout is gone.
    EXPECT_EQ(pkCache->GetFloatsPerBone(), 12u);
    EXPECT_FLOAT_EQ(pkCache->GetBone(1)[3], 11.0f);
    EXPECT_FLOAT_EQ(pkCache->GetBone(1)[0], 1.0f);

    // The cache goes with the skin instance's purge.
    renderer->PurgeSkinInstanceData(pkSkin);
    // The purge ends the life of the cache, so pkCache must not be used from here on.
    EXPECT_EQ(NiDX9BoneMatrixCache::Get(pkSkin), nullptr);
}

TEST_F(Camera, BoneMatricesAreComputedOnceAFrame)
{
    Skeleton kSkeleton(1.0f);
    NiSkinInstance* pkSkin = kSkeleton.spSkin;
    renderer->CalculateBoneMatrices(pkSkin, SpatialTransform(), 4);
    // Stored by value, since the later calculation overwrites the cache.
    const float fBefore = NiDX9BoneMatrixCache::Get(pkSkin)->GetBone(0)[3];
    kSkeleton.aspBones[0]->SetTranslate(NiPoint3(7.0f, 0.0f, 0.0f));
    kSkeleton.spRoot->Update(0.0f);
    renderer->CalculateBoneMatrices(pkSkin, SpatialTransform(), 4);
    // Exact equality is meant: the bone has moved, yet the second call in the same frame must
    // leave the old value untouched.
    EXPECT_EQ(NiDX9BoneMatrixCache::Get(pkSkin)->GetBone(0)[3], fBefore);
    renderer->PresentFrame();
    renderer->CalculateBoneMatrices(pkSkin, SpatialTransform(), 4);
    // The new frame picks up the moved bone: root 10 + 7 = 17.
    EXPECT_FLOAT_EQ(NiDX9BoneMatrixCache::Get(pkSkin)->GetBone(0)[3], 17.0f);
    renderer->PurgeBoneMatrices(pkSkin);
}

TEST_F(Camera, ScaledBonesAskForNormalisedNormals)
{
    struct Case
    {
        float fScale;
        bool bNormalize;
    };
    // A scale of 1.005 counts as unscaled, while 1.5 and 0.5 do not. Placing the false case
    // between two true ones shows that the flag is cleared as well as set.
    for (const Case& k : {Case{1.5f, true}, Case{1.005f, false}, Case{0.5f, true}})
    {
        Skeleton kSkeleton(k.fScale);
        renderer->PresentFrame();
        renderer->CalculateBoneMatrices(kSkeleton.spSkin, SpatialTransform(), 4);
        EXPECT_EQ(renderer->GetRenderStateManager()->GetSkinNeedsNormalize(), k.bNormalize)
            << k.fScale;
        renderer->PurgeBoneMatrices(kSkeleton.spSkin);
    }
}

TEST_F(Camera, FixedFunctionBoneWorldMatrices)
{
    Skeleton kSkeleton(1.0f);
    NiSkinInstance* pkSkin = kSkeleton.spSkin;
    renderer->CalculateBoneMatrices(pkSkin, SpatialTransform(), false, 4, false);
    // The bone list {1, 0} reverses the skin's order, so partition slot 0 must receive bone 1. An
    // identity mapping could not show that the list is used.
    auto* pkPartition = MakePartition({0}, 1, {1.0f}, {}, {1, 0});
    driver.ClearLog();
    EXPECT_TRUE(renderer->SetBoneWorldMatrices(pkSkin, pkPartition, SpatialTransform()));
    EXPECT_EQ(driver.CallCount("SetTransform"), 2u) << "one world matrix per partition bone";
    ASSERT_TRUE(Device()->Transform(D3DTS_WORLDMATRIX(0)).has_value());
    // Bone 1 is known by its skin-to-bone z of 1. Slot 1 holds bone 0, whose x is 10 less the
    // root's 10.
    EXPECT_FLOAT_EQ(Device()->Transform(D3DTS_WORLDMATRIX(0))->m[3][2], 1.0f) << "bone 1 first";
    EXPECT_FLOAT_EQ(Device()->Transform(D3DTS_WORLDMATRIX(1))->m[3][0], 0.0f);
    // Transposed matrices cannot be used by fixed-function blending.
    renderer->PresentFrame();
    // The short overload produces transposed matrices, and the new frame makes sure they replace
    // the untransposed ones.
    renderer->CalculateBoneMatrices(pkSkin, SpatialTransform(), 4);
    EXPECT_FALSE(renderer->SetBoneWorldMatrices(pkSkin, pkPartition, SpatialTransform()));
    delete pkPartition;
    renderer->PurgeBoneMatrices(pkSkin);
}

TEST_F(Camera, SkinToWorldComposesTheOverallTransformWithTheRootsInverse)
{
    Skeleton kSkeleton(1.0f);
    kSkeleton.spSkinData->SetRootParentToSkin(
        SpatialTransform(Matrix33::IDENTITY, NiPoint3(0, 0, 4), 2.0f));
    SpatialTransform kOut;
    NiDX9Renderer::GetSkinToWorldTransform(kSkeleton.spSkin, kOut);
    EXPECT_FLOAT_EQ(kOut.m_fScale, 2.0f);
    // The root's inverse applies first and the overall transform second: -10 is doubled to -20,
    // then (0, 0, 4) is added. The opposite order would leave x at -10.
    EXPECT_FLOAT_EQ(kOut.m_Translate.x, -20.0f);
    EXPECT_FLOAT_EQ(kOut.m_Translate.z, 4.0f);
}
