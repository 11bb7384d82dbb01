// NiDX9Renderer: camera, projection and viewport, the model transform, and the skinning bone
// matrices.
#include "engine/dx9/NiDX9BoneMatrixCache.h"
#include "engine/dx9/NiDX9RenderTarget.h"
#include "engine/dx9/NiDX9Renderer.h"
#include "engine/dx9/NiDX9VertexBufferManager.h"
#include "engine/main/NiAVObject.h"
#include "engine/main/NiSkinData.h"
#include "engine/main/NiSkinInstance.h"
#include "engine/main/SpatialTransform.h"
#include "engine/main/ViewFrustum.h"
#include "platform/d3d9/D3D9.h"
#include "platform/d3dx9/D3DXMath.h"

#include <cstring>

using namespace platform;

namespace
{
// A scale within one percent of 1 counts as unit, which absorbs rounding in composed transforms:
// 0.995 passes, 1.02 does not.
constexpr float kUnitScaleLow = 0.99f;
constexpr float kUnitScaleHigh = 1.01f;

// Truncated to a whole pixel; negative and not-a-number values give 0.
uint32_t ToPixels(float f)
{
    if (!(f > 0.0f))
        return 0;
    // 4294967040 is the largest float below 2 to the 32nd. Values from there up are clamped, since
    // converting an out-of-range float to an integer is undefined.
    return f >= 4294967040.0f ? 0xFFFFFF00u : static_cast<uint32_t>(f);
}

bool IsNonUnitScale(float fScale)
{
    return fScale < kUnitScaleLow || fScale > kUnitScaleHigh;
}

// Rows (m00 s, m10 s, m20 s, 0), (m01 s, m11 s, m21 s, 0), (m02 s, m12 s, m22 s, 0), (t, 1).
void WorldMatrix(const SpatialTransform& kT, float* pf)
{
    // Direct3D multiplies row vectors, so the rotation is transposed on the way: m[1][0] goes to
    // pf[1]. The scale enters the nine rotation terms only, and the translation takes the last
    // row.
    const float s = kT.m_fScale;
    const Matrix33& m = kT.m_Rotate;
    for (int r = 0; r < 3; ++r)
    {
        pf[r * 4 + 0] = m.m[0][r] * s;
        pf[r * 4 + 1] = m.m[1][r] * s;
        pf[r * 4 + 2] = m.m[2][r] * s;
        pf[r * 4 + 3] = 0.0f;
    }
    pf[12] = kT.m_Translate.x;
    pf[13] = kT.m_Translate.y;
    pf[14] = kT.m_Translate.z;
    pf[15] = 1.0f;
}

// Three rows (m_r0 s, m_r1 s, m_r2 s, t_r).
void TransposedRows(const SpatialTransform& kT, float* pf)
{
    // The transpose of what WorldMatrix gives, without its constant last row: twelve floats. A 4x4
    // slot filled from here needs that row set beforehand.
    const float s = kT.m_fScale;
    const Matrix33& m = kT.m_Rotate;
    const float afT[3] = {kT.m_Translate.x, kT.m_Translate.y, kT.m_Translate.z};
    for (int r = 0; r < 3; ++r)
    {
        pf[r * 4 + 0] = m.m[r][0] * s;
        pf[r * 4 + 1] = m.m[r][1] * s;
        pf[r * 4 + 2] = m.m[r][2] * s;
        pf[r * 4 + 3] = afT[r];
    }
}

// Composes the skin data's root-parent-to-skin transform with the inverse of the root parent's
// world transform. When the skin data or the root parent is absent, a default transform stands in
// for that part.
SpatialTransform SkinToWorld(const NiSkinInstance* pkSkin)
{
    const NiSkinData* pkData = pkSkin->GetSkinData();
    const SpatialTransform kOverall = pkData ? pkData->GetRootParentToSkin() : SpatialTransform();
    const NiAVObject* pkRoot = pkSkin->GetRootParent();
    const SpatialTransform kRootInverse =
        pkRoot ? pkRoot->GetWorldTransform().Invert() : SpatialTransform();
    return SpatialTransform::Compose(kOverall, kRootInverse);
}
} // namespace

// ---- bone matrix cache -----------------------------------------------------------------------

NiDX9BoneMatrixCache* NiDX9BoneMatrixCache::Get(const NiSkinInstance* pkSkin)
{
    // The cache hangs on the skin instance as renderer data slot 0. The cast is unchecked, so that
    // slot must hold nothing of another type.
    return pkSkin ? static_cast<NiDX9BoneMatrixCache*>(pkSkin->GetRendererData(0)) : nullptr;
}

NiDX9BoneMatrixCache* NiDX9BoneMatrixCache::Acquire(NiSkinInstance* pkSkin)
{
    NiDX9BoneMatrixCache* pkCache = Get(pkSkin);
    if (!pkCache && pkSkin)
    {
        pkCache = new NiDX9BoneMatrixCache;
        pkSkin->SetRendererData(0, pkCache);
    }
    return pkCache;
}

void NiDX9BoneMatrixCache::Purge(NiSkinInstance* pkSkin)
{
    NiDX9BoneMatrixCache* pkCache = Get(pkSkin);
    if (!pkCache)
        return;
    // The slot is cleared before the delete so that a later Get finds null and Acquire makes a new
    // cache.
    pkSkin->SetRendererData(0, nullptr);
    delete pkCache;
}

// ---- camera ----------------------------------------------------------------------------------

bool NiDX9Renderer::ApplyCamera(const NiPoint3& kLoc, const NiPoint3& kDir, const NiPoint3& kUp,
                                const NiPoint3& kRight, const ViewFrustum& kFrustum,
                                const NiRect<float>& kPort, const float* pfClipPlane)
{
    if (!m_pkD3DDevice9 || !LostDeviceCheck())
        return false;

    // 1. View and inverse view.
    const NiPoint3& R = kRight;
    const NiPoint3& U = kUp;
    const NiPoint3& D = kDir;
    const NiPoint3& L = kLoc;
    // A row-vector view matrix: the axes form the columns, and the last row holds minus the dot
    // product of each axis with the position. With right (1, 0, 0) and position (5, 0, 0), a point
    // at x = 5 maps to 5 - 5 = 0.
    m_kD3DView =
        D3DMATRIX{{{R.x, U.x, D.x, 0.0f},
                   {R.y, U.y, D.y, 0.0f},
                   {R.z, U.z, D.z, 0.0f},
                   {-(R.x * L.x + R.y * L.y + R.z * L.z), -(U.x * L.x + U.y * L.y + U.z * L.z),
                    -(D.x * L.x + D.y * L.y + D.z * L.z), 1.0f}}};
    m_kInvView = D3DMATRIX{{{R.x, R.y, R.z, 0.0f},
                            {U.x, U.y, U.z, 0.0f},
                            {D.x, D.y, D.z, 0.0f},
                            {L.x, L.y, L.z, 1.0f}}};
    m_pkD3DDevice9->SetTransform(D3DTS_VIEW, &m_kD3DView);
    // Kept in world space for SetModelTransform, which turns them into model space; the camera
    // therefore has to be applied before the models drawn with it.
    m_kCamRight = R;
    m_kCamUp = U;

    // 2. Near, depth range and the projection's terms.
    const float fNear = kFrustum.m_fNear;
    const float fFar = kFrustum.m_fFar;
    m_fNearPlane = fNear;
    m_fDepthRange = fFar - fNear;
    // Width, height and depth are divisors below, so right must differ from left, top from bottom
    // and far from near.
    const float w = kFrustum.m_fRight - kFrustum.m_fLeft;
    const float h = kFrustum.m_fTop - kFrustum.m_fBottom;
    const float q = 1.0f / (fFar - fNear);
    const float fSwap = (m_spRenderState && m_spRenderState->GetLeftRightSwap()) ? -1.0f : 1.0f;

    std::memset(&m_kD3DProj, 0, sizeof(m_kD3DProj));
    if (kFrustum.m_bOrtho)
    {
        // 3. Orthographic.
        m_kD3DProj.m[0][0] = fSwap * 2.0f / w;
        m_kD3DProj.m[1][1] = 2.0f / h;
        m_kD3DProj.m[2][2] = q;
        m_kD3DProj.m[3][0] = fSwap * -(kFrustum.m_fLeft + kFrustum.m_fRight) / w;
        m_kD3DProj.m[3][1] = -(kFrustum.m_fTop + kFrustum.m_fBottom) / h;
        m_kD3DProj.m[3][2] = -q * fNear;
        m_kD3DProj.m[3][3] = 1.0f;
    }
    else
    {
        // 4. Perspective, with the oblique clip plane.
        m_kD3DProj.m[0][0] = fSwap * 2.0f / w;
        m_kD3DProj.m[2][0] = fSwap * -(kFrustum.m_fLeft + kFrustum.m_fRight) / w;
        m_kD3DProj.m[1][1] = 2.0f / h;
        m_kD3DProj.m[2][1] = -(kFrustum.m_fTop + kFrustum.m_fBottom) / h;
        // w takes the view depth through m[2][3], so a depth z becomes q * far * (z - near) / z.
        // With near 1 and far 101, q is 0.01: z = 1 gives 0, and z = 101 gives 1.01 * 100 / 101 =
        // 1.
        m_kD3DProj.m[2][2] = q * fFar;
        m_kD3DProj.m[2][3] = 1.0f;
        m_kD3DProj.m[3][2] = -q * fNear * fFar;
        if (pfClipPlane)
        {
            // The plane arrives in world space. Planes transform by the inverse transpose of the
            // matrix that transforms points, hence the inversion of view times projection. A
            // matrix without an inverse leaves the plain projection in place.
            D3DMATRIX kViewProj;
            D3DXMatrixMultiply(&kViewProj, &m_kD3DView, &m_kD3DProj);
            D3DMATRIX kInverse;
            if (D3DXMatrixInverse(&kInverse, nullptr, &kViewProj))
            {
                D3DMATRIX kInverseTranspose;
                D3DXMatrixTranspose(&kInverseTranspose, &kInverse);
                const D3DXPLANE kWorldPlane{pfClipPlane[0], pfClipPlane[1], pfClipPlane[2],
                                            pfClipPlane[3]};
                D3DXPLANE kClip;
                D3DXPlaneTransform(&kClip, &kWorldPlane, &kInverseTranspose);
                if (kClip.d != 0.0f)
                {
                    D3DXPlaneNormalize(&kClip, &kClip);
                    if (kClip.d > 0.0f)
                    {
                        kClip = D3DXPLANE{-kClip.a, -kClip.b, -kClip.c, -kClip.d};
                        kClip.d += 1.0f;
                        D3DXPlaneNormalize(&kClip, &kClip);
                    }
                    // An identity matrix whose z column is the plane. After the product a vertex
                    // keeps its clip x, y and w, while its clip z becomes its dot product with the
                    // plane, so the device's depth clipping acts on that.
                    D3DMATRIX kClipMatrix;
                    D3DXMatrixIdentity(&kClipMatrix);
                    kClipMatrix.m[0][2] = kClip.a;
                    kClipMatrix.m[1][2] = kClip.b;
                    kClipMatrix.m[2][2] = kClip.c;
                    kClipMatrix.m[3][2] = kClip.d;
                    D3DXMatrixMultiply(&m_kD3DProj, &m_kD3DProj, &kClipMatrix);
                }
            }
        }
    }

    // 5. Projection, and the screen projection's depth terms.
    m_pkD3DDevice9->SetTransform(D3DTS_PROJECTION, &m_kD3DProj);
    // Screen geometry is packed with the current near plane and depth range, so these terms have
    // to follow each camera change.
    m_kScreenSpaceProj.m[2][2] = q * fFar;
    m_kScreenSpaceProj.m[3][2] = -q * fNear * fFar;

    // 6. Viewport of the current render target.
    const float fWidth =
        m_pkCurrentRenderTarget ? float(m_pkCurrentRenderTarget->GetWidth()) : 0.0f;
    const float fHeight =
        m_pkCurrentRenderTarget ? float(m_pkCurrentRenderTarget->GetHeight()) : 0.0f;
    D3DVIEWPORT9 kViewport;
    // The port is in fractions of the target with y pointing up, while pixels count down from the
    // top. On an 800 by 600 target, left 0, right 1, top 1 and bottom 0.5 give X 0, Y 0, width 800
    // and height 300.
    kViewport.X = ToPixels(fWidth * kPort.m_left);
    kViewport.Y = ToPixels((1.0f - kPort.m_top) * fHeight);
    kViewport.Width = ToPixels(fWidth * (kPort.m_right - kPort.m_left));
    kViewport.Height = ToPixels(fHeight * (kPort.m_top - kPort.m_bottom));
    kViewport.MinZ = 0.0f;
    kViewport.MaxZ = 1.0f;
    m_pkD3DDevice9->SetViewport(&kViewport);
    m_kViewport = kViewport;

    // 7. Pixel matrix.
    std::memset(&m_kPixelMatrix, 0, sizeof(m_kPixelMatrix));
    if (fWidth > 0.0f && fHeight > 0.0f)
    {
        // Maps pixels to a unit square whose y points up, with the half-pixel shift of Direct3D 9.
        // At a width of 800, x = 400 gives 400/800 - 0.5/800 = 0.499375; at a height of 600, y = 0
        // gives 1 + 0.5/600.
        m_kPixelMatrix.m[0][0] = 1.0f / fWidth;
        m_kPixelMatrix.m[1][1] = -1.0f / fHeight;
        m_kPixelMatrix.m[3][0] = -0.5f / fWidth;
        m_kPixelMatrix.m[3][1] = 1.0f + 0.5f / fHeight;
    }
    m_kPixelMatrix.m[2][2] = 1.0f;
    m_kPixelMatrix.m[3][3] = 1.0f;

    // 8. The render-state manager learns the new near and far values.
    if (m_spRenderState)
        m_spRenderState->SetCameraNearAndFar(fNear, fFar);
    return true;
}

void NiDX9Renderer::SetCurrentBound(const NiPoint3& kCenter, float fRadius)
{
    m_afCurrentBound[0] = kCenter.x;
    m_afCurrentBound[1] = kCenter.y;
    m_afCurrentBound[2] = kCenter.z;
    m_afCurrentBound[3] = fRadius;
}

// ---- model transform -------------------------------------------------------------------------

void NiDX9Renderer::SetModelTransform(const SpatialTransform& kTransform, bool bPush)
{
    WorldMatrix(kTransform, &m_kD3DWorld.m[0][0]);
    // Without the push only the members and the render-state manager learn the transform, as
    // SetBoneWorldMatrices needs it.
    if (bPush && m_pkD3DDevice9)
        m_pkD3DDevice9->SetTransform(D3DTS_WORLD, &m_kD3DWorld);
    if (m_spRenderState)
        m_spRenderState->SetModelTransform(kTransform);

    // Multiplying by the transposed rotation turns a world direction into model space. The result
    // also carries the factor s, which RenderParticles divides out again.
    const Matrix33& m = kTransform.m_Rotate;
    const float s = kTransform.m_fScale;
    const auto ToModel = [&m, s](const NiPoint3& v)
    {
        return NiPoint3((m.m[0][0] * v.x + m.m[1][0] * v.y + m.m[2][0] * v.z) * s,
                        (m.m[0][1] * v.x + m.m[1][1] * v.y + m.m[2][1] * v.z) * s,
                        (m.m[0][2] * v.x + m.m[1][2] * v.y + m.m[2][2] * v.z) * s);
    };
    m_kModelCamRight = ToModel(m_kCamRight);
    m_kModelCamUp = ToModel(m_kCamUp);
}

// ---- skinning --------------------------------------------------------------------------------

void NiDX9Renderer::GetSkinToWorldTransform(const NiSkinInstance* pkSkin, SpatialTransform& kOut)
{
    if (pkSkin)
        kOut = SkinToWorld(pkSkin);
}

void NiDX9Renderer::PurgeBoneMatrices(NiSkinInstance* pkSkin)
{
    NiDX9BoneMatrixCache::Purge(pkSkin);
}

void NiDX9Renderer::CalculateBoneMatrices(NiSkinInstance* pkSkin, const SpatialTransform& kWorld,
                                          uint32_t uiRegisters)
{
    CalculateBoneMatrices(pkSkin, kWorld, true, uiRegisters, true);
}

void NiDX9Renderer::CalculateBoneMatrices(NiSkinInstance* pkSkin, const SpatialTransform& kWorld,
                                          bool bTransposed, uint32_t uiRegisters, bool bWorldSpace)
{
    if (!pkSkin || !pkSkin->GetSkinData())
        return;
    // 1. At most once a frame.
    const uint32_t uiFrame = m_pkVBManager ? m_pkVBManager->GetFrameID() : 0;
    // The stamp lives on the skin instance, so a second call in the same frame returns here even
    // with another world transform or layout. ChangedChannels tests and sets the same stamp.
    if (pkSkin->GetFrameID() == uiFrame)
        return;
    pkSkin->SetFrameID(uiFrame);

    // 2. The cache, replaced when too small or of another layout.
    const NiSkinData* pkData = pkSkin->GetSkinData();
    const uint32_t n = pkData->GetBoneCount();
    NiDX9BoneMatrixCache* pkCache = NiDX9BoneMatrixCache::Acquire(pkSkin);
    const bool bFourByFour = uiRegisters == 4;
    // Three registers imply transposed rows, as such a slot has no room for a separate translation
    // row. The cache records the transposed flag for 4x4 slots alone, so it is compared for those
    // alone.
    const bool bRowsTransposed = bTransposed || uiRegisters == 3;
    if (pkCache->m_uiCapacity < n || pkCache->m_uiRegisters != uiRegisters ||
        (bFourByFour && pkCache->m_bTransposed != bRowsTransposed) || !pkCache->m_pfMatrices)
    {
        pkCache->m_uiRegisters = uiRegisters;
        pkCache->m_bTransposed = bFourByFour && bRowsTransposed;
        pkCache->m_uiCapacity = n;
        const uint32_t uiFloats = pkCache->GetFloatsPerBone();
        // The trailing parentheses zero the floats, so the slot of a missing bone starts as zeros.
        // A skin without bones still gets storage for one.
        pkCache->m_pfMatrices.reset(new float[(n ? n : 1) * uiFloats]());
        if (bFourByFour)
        {
            // TransposedRows writes twelve of the sixteen floats, so the constant row is laid down
            // here once and survives later frames.
            for (uint32_t i = 0; i < n; ++i)
            {
                float* pf = pkCache->m_pfMatrices.get() + i * 16;
                if (!pkCache->m_bTransposed)
                {
                    pf[3] = pf[7] = pf[11] = 0.0f;
                    pf[15] = 1.0f;
                }
                else
                {
                    pf[12] = pf[13] = pf[14] = 0.0f;
                    pf[15] = 1.0f;
                }
            }
        }
    }

    // 3. The base transform and the scale test of the skin's own transform.
    const SpatialTransform kSkinToWorld = SkinToWorld(pkSkin);
    const SpatialTransform kBase = SpatialTransform::Compose(kWorld, kSkinToWorld);
    bool bNonUnit = IsNonUnitScale(kSkinToWorld.m_fScale);

    // 4. The world matrix in world-space mode.
    if (bWorldSpace)
    {
        // In this mode the bone matrices stay in world space and the base transform is kept as a
        // matrix of its own. Otherwise the loop below composes it into each bone matrix.
        if (!pkCache->m_spWorld)
            pkCache->m_spWorld = std::make_unique<D3DMATRIX>();
        WorldMatrix(kBase, &pkCache->m_spWorld->m[0][0]);
    }

    // 5. One matrix per bone.
    const NiSkinData::SkinBoneData* pkBones = pkData->GetBoneData();
    const uint32_t uiFloats = pkCache->GetFloatsPerBone();
    for (uint32_t i = 0; i < n && pkBones; ++i)
    {
        const NiAVObject* pkBone = pkSkin->GetBone(i);
        // A missing bone keeps what its slot holds: zeros after an allocation, otherwise the
        // matrix of an earlier frame.
        if (!pkBone)
            continue;
        SpatialTransform kB =
            SpatialTransform::Compose(pkBone->GetWorldTransform(), pkBones[i].m_kSkinToBone);
        if (IsNonUnitScale(pkBone->GetWorldScale()))
            bNonUnit = true;
        if (!bWorldSpace)
            kB = SpatialTransform::Compose(kBase, kB);
        float* pf = pkCache->m_pfMatrices.get() + i * uiFloats;
        if (bFourByFour && !pkCache->m_bTransposed)
            WorldMatrix(kB, pf);
        else
            TransposedRows(kB, pf);
    }

    // 6. Normals need normalising for scaled skins.
    if (m_spRenderState)
        m_spRenderState->SetSkinNeedsNormalize(bNonUnit);
}

bool NiDX9Renderer::SetBoneWorldMatrices(NiSkinInstance* pkSkin,
                                         const NiSkinPartition::SkinPartitionRecord* pkPartition,
                                         const SpatialTransform& kWorld)
{
    // Not pushed, because D3DTS_WORLD is the same device state as world matrix 0, which the loop
    // sets from the partition's first bone.
    SetModelTransform(kWorld, false);
    const NiDX9BoneMatrixCache* pkCache = NiDX9BoneMatrixCache::Get(pkSkin);
    // Fixed-function blending takes whole row-vector matrices, so CalculateBoneMatrices has to
    // have filled the cache with four registers, untransposed.
    if (!m_pkD3DDevice9 || !pkPartition || !pkCache || pkCache->m_uiRegisters != 4 ||
        pkCache->m_bTransposed)
        return false;
    bool bResult = true;
    for (uint32_t i = 0; i < 4 && i < pkPartition->m_usBones; ++i)
    {
        const float* pf =
            pkPartition->m_pusBones ? pkCache->GetBone(pkPartition->m_pusBones[i]) : nullptr;
        if (!pf)
            return false;
        D3DMATRIX kMatrix;
        std::memcpy(&kMatrix, pf, sizeof(kMatrix));
        bResult = SUCCEEDED(m_pkD3DDevice9->SetTransform(D3DTS_WORLDMATRIX(i), &kMatrix));
    }
    return bResult;
}
