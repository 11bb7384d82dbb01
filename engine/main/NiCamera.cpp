/*
 * Turns a camera's world transform and view frustum into viewing axes, clipping planes and a
 * projection matrix, which then serve point conversions and drawing. UpdateWorldData is the hub:
 * the base class refreshes the transform, the axes come from its rotation, and the planes and
 * matrix come from the axes and the frustum. Render hands the camera data to the renderer, lets
 * the scene cull itself against the camera and then draws the overlays. Loading takes two steps:
 * LoadBinary reads link IDs, and LinkObject resolves them in the same order.
 */
#include "engine/main/NiCamera.h"

#include "engine/main/CloningProcess.h"
#include "engine/main/NiAccumulator.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiRenderer.h"
#include "engine/main/NiScreenPolygon.h"
#include "engine/main/NiScreenTexture.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>

NiImplementRTTI(NiCamera, NiAVObject);
NiImplementCreateObject(NiCamera)

    namespace
{
    // Both limits are shared by all cameras. They are read only when AssignFrustum or
    // FitNearAndFar runs, so changing one leaves the frustums already set as they are.
    float s_fMinNearPlaneDist = 0.1f;
    float s_fMaxFarNearRatio = 10000.0f;

    // File versions at which the camera's stored layout changes. LoadBinary and LinkObject must
    // test the texture-list version alike, or the links would be resolved out of step.
    constexpr uint32_t kVersion4_1_0_4 = NifStream::MakeVersion(4, 1, 0, 4);
    constexpr uint32_t kVersion10_0_1_2 = NifStream::MakeVersion(10, 0, 1, 2);
    constexpr uint32_t kVersion10_0_1_7 = NifStream::MakeVersion(10, 0, 1, 7);
    constexpr uint32_t kVersion10_0_1_15 = NifStream::MakeVersion(10, 0, 1, 15);
    constexpr uint32_t kVersion10_1_0_2 = NifStream::MakeVersion(10, 1, 0, 2);
    constexpr uint32_t kVersion10_1_0_5 = NifStream::MakeVersion(10, 1, 0, 5);

    // The unit normal of a plane (zero for a degenerate input).
    NiPoint3 Unit(NiPoint3 kVector)
    {
        kVector.Normalize();
        return kVector;
    }

    // The constant is the row's fourth element, added unscaled because points are transformed as
    // (x, y, z, 1).
    void SetRow(float(&afRow)[4], const NiPoint3& kVector, float fConstant)
    {
        afRow[0] = kVector.x;
        afRow[1] = kVector.y;
        afRow[2] = kVector.z;
        afRow[3] = fConstant;
    }

    template <class T> void AppendSlot(NiTObjectArray<T> & kArray, T * pkItem)
    {
        kArray.Add(pkItem);
    }

    // Clears only the first match, so an item attached twice needs two detaches. Later entries
    // keep their indices, which is why loops over these arrays have to test for null.
    template <class T> void EmptyFirstSlot(NiTObjectArray<T> & kArray, T * pkItem)
    {
        for (uint32_t i = 0; i < kArray.GetSize(); ++i)
        {
            if (static_cast<T*>(kArray.GetAt(i)) == pkItem)
            {
                kArray.SetAt(i, nullptr);
                return;
            }
        }
    }

    // Compares slot by slot, so order matters and an empty slot matches only another empty slot.
    // Items are compared by content through IsEqual, not by address.
    template <class T> bool EqualArrays(const NiTObjectArray<T>& kA, const NiTObjectArray<T>& kB)
    {
        if (kA.GetSize() != kB.GetSize())
            return false;
        for (uint32_t i = 0; i < kA.GetSize(); ++i)
        {
            T* pkA = kA.GetAt(i);
            T* pkB = kB.GetAt(i);
            if ((pkA == nullptr) != (pkB == nullptr))
                return false;
            if (pkA && !pkA->IsEqual(pkB))
                return false;
        }
        return true;
    }
} // namespace

NiCamera::NiCamera() : m_kScreenPolygons(5, 5), m_kScreenTextures(5, 5)
{
    // Fills the axes, planes and matrix from the default transform and frustum, so they hold
    // usable values before the first scene update.
    NiCamera::UpdateWorldData();
    m_kWorldBound.m_Center = m_kWorld.m_Translate;
}

NiCamera::~NiCamera()
{
    // Left to implicit destruction, the members would go in reverse order of declaration, with the
    // renderer released before the overlays and the scene. Releasing them by hand makes the
    // renderer the last of these to go.
    m_kScreenPolygons.RemoveAll();
    m_kScreenTextures.RemoveAll();
    m_spScene = nullptr;
    m_spRenderer = nullptr;
}

// ---- settings ------------------------------------------------------------------------------

void NiCamera::SetMinNearPlaneDist(float fDistance)
{
    s_fMinNearPlaneDist = fDistance;
}

float NiCamera::GetMinNearPlaneDist()
{
    return s_fMinNearPlaneDist;
}

void NiCamera::SetMaxFarNearRatio(float fRatio)
{
    s_fMaxFarNearRatio = fRatio;
}

float NiCamera::GetMaxFarNearRatio()
{
    return s_fMaxFarNearRatio;
}

// ---- frustum and world data ----------------------------------------------------------------

void NiCamera::AssignFrustum(const ViewFrustum& kFrustum)
{
    m_kViewFrustum.m_fLeft = kFrustum.m_fLeft;
    m_kViewFrustum.m_fRight = kFrustum.m_fRight;
    m_kViewFrustum.m_fTop = kFrustum.m_fTop;
    m_kViewFrustum.m_fBottom = kFrustum.m_fBottom;
    m_kViewFrustum.m_fFar = kFrustum.m_fFar;
    m_kViewFrustum.m_bOrtho = kFrustum.m_bOrtho;
    // The largest candidate wins. With the initial limits, near 1 and far 50000 give 50000 / 10000
    // = 5, so near becomes 5; near 0.01 and far 100 give 0.1, the minimum distance. The planes and
    // the matrix keep their old values until UpdateWorldData runs.
    m_kViewFrustum.m_fNear =
        std::max({kFrustum.m_fNear, kFrustum.m_fFar / s_fMaxFarNearRatio, s_fMinNearPlaneDist});
    FlagScreenPolygonsChanged();
}

bool NiCamera::FitNearAndFar(const NiPoint3& kCenter, float fRadius)
{
    // Depth of the sphere's centre along the viewing direction, not the straight distance to it.
    // It uses the stored axes and position, so the world data must be current on entry.
    const float fDistance = m_kWorldDir.Dot(kCenter - m_kWorld.m_Translate);
    const float fFar = fDistance + fRadius;
    // Even the farthest point of the sphere is level with the camera or behind it, so no positive
    // far distance exists. Returning before the first assignment keeps the old frustum intact.
    if (fFar <= 0.0f)
        return false;
    // A sphere of radius 3 at depth 10 gives near 7 and far 13. With radius 5 at depth 2 the
    // camera is inside the sphere: far is 7, and near would be -3 but is raised to the 0.1
    // minimum.
    m_kViewFrustum.m_fNear =
        std::max({fDistance - fRadius, fFar / s_fMaxFarNearRatio, s_fMinNearPlaneDist});
    m_kViewFrustum.m_fFar = fFar;
    FlagScreenPolygonsChanged();
    UpdateWorldData();
    UpdateWorldBound();
    return true;
}

void NiCamera::UpdateWorldData()
{
    // The order matters: the base call refreshes the world transform, ComputeAxes reads its
    // rotation, and the planes and the matrix are both built from the axes. Moving a step forward
    // would mix old and new data.
    NiAVObject::UpdateWorldData();
    ComputeAxes();
    ComputeWorldPlanes();
    ComputeWorldToCameraMatrix();
}

void NiCamera::UpdateWorldBound()
{
    m_kWorldBound.m_Center = m_kWorld.m_Translate;
}

void NiCamera::ComputeAxes()
{
    m_kWorldDir = m_kWorld.m_Rotate.GetCol(0);
    m_kWorldUp = m_kWorld.m_Rotate.GetCol(1);
    m_kWorldRight = m_kWorld.m_Rotate.GetCol(2);
}

void NiCamera::ComputeWorldPlanes()
{
    const NiPoint3& P = m_kWorld.m_Translate;
    const NiPoint3& D = m_kWorldDir;
    const NiPoint3& U = m_kWorldUp;
    const NiPoint3& R = m_kWorldRight;
    const ViewFrustum& F = m_kViewFrustum;

    // Near and far face each other: the near normal points along the view and the far normal
    // against it, so points between them are on the positive side of both.
    m_akWorldPlanes[NEAR_PLANE] = Plane(D, P + D * F.m_fNear);
    m_akWorldPlanes[FAR_PLANE] = Plane(-D, P + D * F.m_fFar);

    if (F.m_bOrtho)
    {
        // D x U gives the right direction and D x R gives down. These are the inward normals for
        // the left and top sides; the opposite sides use them negated. In an orthographic view the
        // sides are parallel, so each plane is placed by its own offset from the camera.
        const NiPoint3 kLeft = Unit(D.Cross(U));
        const NiPoint3 kTop = Unit(D.Cross(R));
        m_akWorldPlanes[LEFT_PLANE] = Plane(kLeft, P + R * F.m_fLeft);
        m_akWorldPlanes[RIGHT_PLANE] = Plane(-kLeft, P + R * F.m_fRight);
        m_akWorldPlanes[TOP_PLANE] = Plane(kTop, P + U * F.m_fTop);
        m_akWorldPlanes[BOTTOM_PLANE] = Plane(-kTop, P + U * F.m_fBottom);
    }
    else
    {
        // In perspective the side planes all pass through the camera position, and the frustum
        // values are slopes per unit of depth. With D = x, U = y, R = z and left = -0.5, (1, 0,
        // -0.5) x (0, 1, 0) = (0.5, 0, 1), which points right, into the view. The order of the
        // operands is swapped for right and bottom to keep those normals inward too.
        m_akWorldPlanes[LEFT_PLANE] = Plane(Unit((D + R * F.m_fLeft).Cross(U)), P);
        m_akWorldPlanes[RIGHT_PLANE] = Plane(Unit(U.Cross(D + R * F.m_fRight)), P);
        m_akWorldPlanes[TOP_PLANE] = Plane(Unit((D + U * F.m_fTop).Cross(R)), P);
        m_akWorldPlanes[BOTTOM_PLANE] = Plane(Unit(R.Cross(D + U * F.m_fBottom)), P);
    }
}

void NiCamera::ComputeWorldToCameraMatrix()
{
    const NiPoint3& P = m_kWorld.m_Translate;
    const NiPoint3& D = m_kWorldDir;
    const NiPoint3& U = m_kWorldUp;
    const NiPoint3& R = m_kWorldRight;
    const ViewFrustum& F = m_kViewFrustum;

    // The frustum must have right different from left, top from bottom and far from near, since
    // each difference is a divisor here.
    const float fInvWidth = 1.0f / (F.m_fRight - F.m_fLeft);
    const float fInvHeight = 1.0f / (F.m_fTop - F.m_fBottom);
    const float fInvDepth = 1.0f / (F.m_fFar - F.m_fNear);
    // The scales are kept as members because ScreenSpaceBoundSize needs them as well, so its
    // results also depend on an up-to-date matrix pass.
    m_fHorizScale = 2.0f * fInvWidth;
    m_fVertScale = 2.0f * fInvHeight;

    // Rows act on (p, 1); with r, u, d the distances of p - P along R, U and D.
    const float fRightSum = (F.m_fRight + F.m_fLeft) * fInvWidth;
    const float fTopSum = (F.m_fTop + F.m_fBottom) * fInvHeight;
    if (F.m_bOrtho)
    {
        // x = 2r/(R-L) - (R+L)/(R-L), y likewise, z = (d - N)/(F - N), w = 1
        const NiPoint3 kX = R * m_fHorizScale;
        const NiPoint3 kY = U * m_fVertScale;
        const NiPoint3 kZ = D * fInvDepth;
        SetRow(m_aafWorldToCam[0], kX, -kX.Dot(P) - fRightSum);
        SetRow(m_aafWorldToCam[1], kY, -kY.Dot(P) - fTopSum);
        SetRow(m_aafWorldToCam[2], kZ, -kZ.Dot(P) - F.m_fNear * fInvDepth);
        SetRow(m_aafWorldToCam[3], NiPoint3::ZERO, 1.0f);
    }
    else
    {
        // x = 2r/(R-L) - d(R+L)/(R-L), y likewise, z = F d/(F - N) - N F/(F - N), w = d
        const NiPoint3 kX = R * m_fHorizScale - D * fRightSum;
        const NiPoint3 kY = U * m_fVertScale - D * fTopSum;
        // After the divide by w, depth runs from 0 at the near plane to 1 at the far plane. With
        // near 1 and far 2, z = 2d - 2: d = 1 gives 0 / 1 = 0 and d = 2 gives 2 / 2 = 1.
        const NiPoint3 kZ = D * (F.m_fFar * fInvDepth);
        SetRow(m_aafWorldToCam[0], kX, -kX.Dot(P));
        SetRow(m_aafWorldToCam[1], kY, -kY.Dot(P));
        SetRow(m_aafWorldToCam[2], kZ, -kZ.Dot(P) - F.m_fNear * F.m_fFar * fInvDepth);
        SetRow(m_aafWorldToCam[3], D, -D.Dot(P));
    }
}

// ---- scene and renderer --------------------------------------------------------------------

void NiCamera::SetScene(NiAVObject* pkScene)
{
    m_spScene = pkScene;
}

NiRenderer* NiCamera::GetRenderer() const
{
    return m_spRenderer;
}

void NiCamera::SetRenderer(NiRenderer* pkRenderer)
{
    m_spRenderer = pkRenderer;
}

// ---- conversions ---------------------------------------------------------------------------

bool NiCamera::WorldToScreen(const NiPoint3& kPoint, float& fX, float& fY) const
{
    float afClip[4];
    for (int i = 0; i < 4; ++i)
    {
        const float* afRow = m_aafWorldToCam[i];
        afClip[i] = afRow[0] * kPoint.x + afRow[1] * kPoint.y + afRow[2] * kPoint.z + afRow[3];
    }
    // In perspective w is the depth along the viewing direction. Rejecting tiny and negative
    // values avoids a division by zero and keeps points behind the camera from being mirrored into
    // view. The outputs are not written in this case.
    if (afClip[3] <= 1e-5f)
        return false;
    const float fInvW = 1.0f / afClip[3];
    fX = afClip[0] * fInvW;
    fY = afClip[1] * fInvW;
    if (fX < -1.0f || fX > 1.0f || fY < -1.0f || fY > 1.0f)
        return false;
    // Maps -1..1 onto the port. With a port from 0 to 1, a normalised x of 0.5 becomes 1 * 0.5 *
    // 0.5 + 0.5 = 0.75, and a normalised y of -0.5 becomes 0.25.
    fX = (m_kPort.m_right - m_kPort.m_left) * fX * 0.5f + (m_kPort.m_left + m_kPort.m_right) * 0.5f;
    fY = (m_kPort.m_top - m_kPort.m_bottom) * fY * 0.5f + (m_kPort.m_bottom + m_kPort.m_top) * 0.5f;
    return true;
}

bool NiCamera::ViewPortToFrustum(float fPortX, float fPortY, float& fFrustumX,
                                 float& fFrustumY) const
{
    const ViewFrustum& F = m_kViewFrustum;
    // A linear map from the port's edges to the frustum's edges. With a port from 0 to 1 and a
    // frustum from -0.5 to 0.5, 0.75 becomes -0.5 + 0.75 * 1 = 0.25. The port must have a width
    // and height other than zero.
    fFrustumX = F.m_fLeft + (fPortX - m_kPort.m_left) / (m_kPort.m_right - m_kPort.m_left) *
                                (F.m_fRight - F.m_fLeft);
    fFrustumY = F.m_fBottom + (fPortY - m_kPort.m_bottom) / (m_kPort.m_top - m_kPort.m_bottom) *
                                  (F.m_fTop - F.m_fBottom);
    // Points exactly on an edge count as inside.
    return !(fPortX > m_kPort.m_right || fPortX < m_kPort.m_left || fPortY > m_kPort.m_top ||
             fPortY < m_kPort.m_bottom);
}

void NiCamera::FrustumToRay(float fFrustumX, float fFrustumY, NiPoint3& kOrigin,
                            NiPoint3& kDirection) const
{
    if (m_kViewFrustum.m_bOrtho)
    {
        // Frustum coordinates are world distances from the camera along right and up.
        kOrigin = m_kWorld.m_Translate + m_kWorldRight * fFrustumX + m_kWorldUp * fFrustumY;
        kDirection = m_kWorldDir;
    }
    else
    {
        // In perspective the ray starts at the camera itself, not on the near plane. The frustum
        // coordinates are offsets at unit depth, so adding them to the viewing direction gives the
        // ray's slope.
        kOrigin = m_kWorld.m_Translate;
        kDirection = m_kWorldDir + m_kWorldRight * fFrustumX + m_kWorldUp * fFrustumY;
    }
    kDirection.Normalize();
}

bool NiCamera::WindowPointToRay(uint32_t uiX, uint32_t uiY, NiPoint3& kOrigin,
                                NiPoint3& kDirection) const
{
    if (!m_spRenderer)
        return false;
    const uint32_t uiWidth = m_spRenderer->GetBufferWidth();
    const uint32_t uiHeight = m_spRenderer->GetBufferHeight();
    if (uiWidth == 0 || uiHeight == 0)
        return false;
    const float fPortX = static_cast<float>(uiX) / static_cast<float>(uiWidth);
    // Window rows count downwards while port coordinates count upwards, hence the flip. In an 800
    // by 600 target, pixel (400, 150) gives 0.5 across and 1 - 0.25 = 0.75 up.
    const float fPortY = 1.0f - static_cast<float>(uiY) / static_cast<float>(uiHeight);
    float fFrustumX = 0.0f;
    float fFrustumY = 0.0f;
    // A pixel of the target may lie outside this camera's port. The origin and direction are then
    // left untouched, as they are on the earlier failures.
    if (!ViewPortToFrustum(fPortX, fPortY, fFrustumX, fFrustumY))
        return false;
    FrustumToRay(fFrustumX, fFrustumY, kOrigin, kDirection);
    return true;
}

void NiCamera::ScreenSpaceBoundSize(const BoundingSphere& kSphere, float& fWidth,
                                    float& fHeight) const
{
    float fDistance = m_kWorldDir.Dot(kSphere.m_Center - m_kWorld.m_Translate);
    if (fDistance > -1e-5f && fDistance < 1e-5f)
    {
        fWidth = FLT_MAX;
        fHeight = FLT_MAX;
        return;
    }
    // A sphere behind the camera is measured as if it were the same distance in front, so a result
    // does not mean that the sphere is visible.
    if (fDistance < 0.0f)
        fDistance = -fDistance;
    // The result is the projected radius, not the diameter. In perspective, radius 2 at depth 10
    // gives 0.2, and a frustum 1 wide has scale 2, so the width is 0.4 in a range that spans 2. An
    // orthographic size does not shrink with distance.
    const float fSize = m_kViewFrustum.m_bOrtho ? kSphere.m_fRadius : kSphere.m_fRadius / fDistance;
    fWidth = fSize * m_fHorizScale;
    fHeight = fSize * m_fVertScale;
}

bool NiCamera::LookAtWorldPoint(const NiPoint3& kTarget, const NiPoint3& kWorldUp)
{
    NiPoint3 kToCamera = m_kWorld.m_Translate - kTarget;
    // A target closer than about 0.00001 units gives no reliable direction. This and the two
    // checks below come before any change to the rotation, so a failed call leaves the camera as
    // it was.
    if (kToCamera.SquaredLength() < 1e-10f)
        return false;
    kToCamera.Normalize();
    const NiPoint3 kRight = kWorldUp.UnitCross(kToCamera);
    // A proper unit vector has squared length 1, so 0.5 separates it clearly from a collapsed
    // result. That happens when the up vector is zero or parallel to the line of sight.
    if (kRight.SquaredLength() < 0.5f)
        return false;
    const NiPoint3 kUp = kToCamera.UnitCross(kRight);
    if (kUp.SquaredLength() < 0.5f)
        return false;

    Matrix33 kWanted;
    // Column order matches ComputeAxes: viewing direction, up, right. The direction is negated
    // because kToCamera points from the target back to the camera.
    kWanted.FromColumns(-kToCamera, kUp, kRight);
    // World rotation is the parent's rotation times the local one, so multiplying by the parent's
    // transpose, the inverse of a rotation, leaves exactly the wanted world rotation. The parent's
    // world rotation must be current.
    if (m_pkParent)
        m_kLocal.m_Rotate = m_pkParent->GetWorldRotate().TransposeTimes(kWanted);
    else
        m_kLocal.m_Rotate = kWanted;
    UpdateWorldData();
    UpdateWorldBound();
    return true;
}

// ---- drawing -------------------------------------------------------------------------------

void NiCamera::ClearViewport(uint32_t uiFlags)
{
    if (m_spRenderer)
        m_spRenderer->ClearBuffer(&m_kPort, uiFlags);
}

void NiCamera::FinishFrame()
{
    // Render stops at EndFrame and does not display anything itself, so the caller makes this call
    // separately once drawing is done.
    if (m_spRenderer)
        m_spRenderer->DisplayFrame();
}

void NiCamera::Render()
{
    if (!m_spRenderer)
        return;
    // The local counted pointer keeps the renderer alive until EndFrame, whatever happens to the
    // member while the scene is drawn.
    NiRendererPtr spRenderer = m_spRenderer;
    spRenderer->SetCameraData(m_kWorld.m_Translate, m_kWorldDir, m_kWorldUp, m_kWorldRight,
                              m_kViewFrustum, m_kPort, false);
    spRenderer->BeginFrame();
    RenderScene();
    RenderScreenOverlays();
    spRenderer->EndFrame();
}

void NiCamera::RenderScene()
{
    // A scene whose world bound has radius zero is treated as empty. Only the scene pass is
    // skipped; Render still goes on to the overlays.
    if (!m_spScene || m_spScene->GetWorldBound().m_fRadius == 0.0f)
        return;
    NiRenderer* pkRenderer = m_spRenderer;
    // If the sorter refuses to start, it is taken off the renderer for this pass, so the scene is
    // culled without it. The counted pointer keeps it alive while the renderer does not hold it.
    NiAccumulatorPtr spSorter = pkRenderer->GetSorter();
    if (spSorter && !spSorter->StartAccumulating(this))
        pkRenderer->SetSorter(nullptr);

    NiAVObjectPtr spScene = m_spScene;
    spScene->Cull(*this);

    // The renderer is asked again instead of using spSorter, because a sorter that refused to
    // start must not be finished.
    if (NiAccumulator* pkSorter = pkRenderer->GetSorter())
        pkSorter->FinishAccumulating();
    // Puts back the sorter found on entry, so a refusal affects this pass only.
    pkRenderer->SetSorter(spSorter);
}

void NiCamera::RenderScreenOverlays()
{
    // Used without a null test: Render has already returned if there is no renderer, and another
    // caller would have to make the same check.
    NiRenderer* pkRenderer = m_spRenderer;
    for (uint32_t i = 0; i < m_kScreenPolygons.GetSize(); ++i)
    {
        if (NiScreenPolygon* pkPolygon = m_kScreenPolygons.GetAt(i))
            pkPolygon->Draw(pkRenderer);
    }
    for (uint32_t i = 0; i < m_kScreenTextures.GetSize(); ++i)
    {
        if (NiScreenTexture* pkTexture = m_kScreenTextures.GetAt(i))
            pkRenderer->RenderScreenTexture(pkTexture);
    }
}

// ---- screen overlays -----------------------------------------------------------------------

void NiCamera::AttachScreenPolygon(NiScreenPolygon* pkPolygon)
{
    AppendSlot(m_kScreenPolygons, pkPolygon);
}

void NiCamera::DetachScreenPolygon(NiScreenPolygon* pkPolygon)
{
    EmptyFirstSlot(m_kScreenPolygons, pkPolygon);
}

NiScreenPolygon* NiCamera::GetScreenPolygonAt(uint32_t uiIndex) const
{
    return m_kScreenPolygons.GetAt(uiIndex);
}

void NiCamera::AttachScreenTexture(NiScreenTexture* pkTexture)
{
    AppendSlot(m_kScreenTextures, pkTexture);
}

void NiCamera::DetachScreenTexture(NiScreenTexture* pkTexture)
{
    EmptyFirstSlot(m_kScreenTextures, pkTexture);
}

NiScreenTexture* NiCamera::GetScreenTextureAt(uint32_t uiIndex) const
{
    return m_kScreenTextures.GetAt(uiIndex);
}

void NiCamera::FlagScreenPolygonsChanged()
{
    for (uint32_t i = 0; i < m_kScreenPolygons.GetSize(); ++i)
    {
        // The bit is OR-ed in, so the rest of the revision ID survives. AssignFrustum and
        // FitNearAndFar call this because both change the frustum.
        if (NiScreenPolygon* pkPolygon = m_kScreenPolygons.GetAt(i))
            pkPolygon->SetRevisionID(pkPolygon->GetRevisionID() |
                                     NiScreenPolygon::REVISION_CHANGED);
    }
}

void NiCamera::PurgeRendererData(NiRenderer* pkRenderer)
{
    // The base call runs even for a null renderer; only the overlay part needs a real one.
    NiAVObject::PurgeRendererData(pkRenderer);
    if (!pkRenderer)
        return;
    for (uint32_t i = 0; i < m_kScreenPolygons.GetSize(); ++i)
    {
        if (NiScreenPolygon* pkPolygon = m_kScreenPolygons.GetAt(i))
            pkRenderer->PurgeScreenPolygonData(pkPolygon);
    }
    for (uint32_t i = 0; i < m_kScreenTextures.GetSize(); ++i)
    {
        if (NiScreenTexture* pkTexture = m_kScreenTextures.GetAt(i))
            pkRenderer->PurgeScreenTextureData(pkTexture);
    }
}

// ---- streaming -----------------------------------------------------------------------------

void NiCamera::LoadBinary(NifStream& kStream)
{
    NiAVObject::LoadBinary(kStream);
    const uint32_t uiVersion = kStream.GetFileVersion();

    if (uiVersion >= kVersion10_1_0_2)
    {
        kStream.ReadValue(m_usCameraFlags);
    }
    else
    {
        // Older files keep them in bits 6 to 14 of the scene-object flags just read.
        const uint16_t usObjectFlags =
            uiVersion < kVersion10_0_1_2 ? kStream.GetLegacyAVObjectFlags() : m_usFlags;
        m_usCameraFlags = static_cast<uint16_t>((usObjectFlags >> 6) & 0x1FF);
    }

    float afFrustum[6];
    kStream.ReadValues(afFrustum, 6);
    m_kViewFrustum = ViewFrustum(afFrustum[0], afFrustum[1], afFrustum[2], afFrustum[3],
                                 afFrustum[4], afFrustum[5], false);
    // Older files have no projection flag, so the false passed above stands and the camera loads
    // as a perspective one.
    if (uiVersion >= kVersion10_1_0_5)
        kStream.ReadBool(m_kViewFrustum.m_bOrtho);

    float afPort[4];
    kStream.ReadValues(afPort, 4);
    m_kPort = NiRect<float>(afPort[0], afPort[1], afPort[2], afPort[3]);
    kStream.ReadValue(m_fLODAdjust);

    // The links are only collected here. LinkObject must take them in this same order, scene,
    // polygons, textures, and under the same version test.
    kStream.ReadLinkID();     // scene
    kStream.ReadLinkIDList(); // screen polygons
    if (uiVersion >= kVersion4_1_0_4)
        kStream.ReadLinkIDList(); // screen textures

    if (uiVersion >= kVersion10_0_1_7 && uiVersion < kVersion10_0_1_15)
    {
        // A further list of links that these versions carry: read and dropped.
        uint32_t uiCount = 0;
        // These are read as plain values, not as link IDs, so LinkObject has no matching list to
        // resolve. They still have to be consumed to leave the stream at the end of the camera's
        // data.
        kStream.ReadCount(uiCount, sizeof(uint32_t));
        for (uint32_t i = 0; i < uiCount; ++i)
        {
            uint32_t uiDropped = 0;
            kStream.ReadValue(uiDropped);
        }
    }
}

void NiCamera::LinkObject(NifStream& kStream)
{
    NiAVObject::LinkObject(kStream);
    // The link is taken from the stream before the self-reference test, so the overlay lists that
    // follow stay in step even when the scene is rejected.
    NiAVObject* pkScene = static_cast<NiAVObject*>(kStream.ResolveNextLink(&NiAVObject::ms_RTTI));
    // A camera holding itself as its scene would never be freed.
    if (pkScene == this)
        kStream.ReportBadData("a camera is its own scene");
    else
        m_spScene = pkScene;

    uint32_t uiCount = kStream.NextLinkCount();
    for (uint32_t i = 0; i < uiCount; ++i)
    {
        // The result is added even when it is null, so the overlays keep the indices they had when
        // saved.
        m_kScreenPolygons.Add(
            static_cast<NiScreenPolygon*>(kStream.ResolveNextLink(&NiScreenPolygon::ms_RTTI)));
    }
    if (kStream.GetFileVersion() >= kVersion4_1_0_4)
    {
        uiCount = kStream.NextLinkCount();
        for (uint32_t i = 0; i < uiCount; ++i)
        {
            m_kScreenTextures.Add(
                static_cast<NiScreenTexture*>(kStream.ResolveNextLink(&NiScreenTexture::ms_RTTI)));
        }
    }
}

bool NiCamera::RegisterStreamables(NifStream& kStream)
{
    // A false from the base ends the walk before the scene and overlays are visited. The objects
    // registered below are those that SaveBinary refers to by link ID.
    if (!NiAVObject::RegisterStreamables(kStream))
        return false;
    if (m_spScene)
        m_spScene->RegisterStreamables(kStream);
    for (uint32_t i = 0; i < m_kScreenPolygons.GetSize(); ++i)
    {
        if (NiScreenPolygon* pkPolygon = m_kScreenPolygons.GetAt(i))
            pkPolygon->RegisterStreamables(kStream);
    }
    for (uint32_t i = 0; i < m_kScreenTextures.GetSize(); ++i)
    {
        if (NiScreenTexture* pkTexture = m_kScreenTextures.GetAt(i))
            pkTexture->RegisterStreamables(kStream);
    }
    return true;
}

void NiCamera::SaveBinary(NifStream& kStream)
{
    NiAVObject::SaveBinary(kStream);
    // There is no version test when writing: flags, projection flag and texture list are all
    // stored, in the order LoadBinary expects for its newest layout.
    kStream.WriteValue(m_usCameraFlags);
    const float afFrustum[6] = {m_kViewFrustum.m_fLeft, m_kViewFrustum.m_fRight,
                                m_kViewFrustum.m_fTop,  m_kViewFrustum.m_fBottom,
                                m_kViewFrustum.m_fNear, m_kViewFrustum.m_fFar};
    kStream.WriteValues(afFrustum, 6);
    kStream.WriteBool(m_kViewFrustum.m_bOrtho);
    const float afPort[4] = {m_kPort.m_left, m_kPort.m_right, m_kPort.m_top, m_kPort.m_bottom};
    kStream.WriteValues(afPort, 4);
    kStream.WriteValue(m_fLODAdjust);
    kStream.SaveLinkID(m_spScene);
    // The count includes empty slots, and a link is written for each of them too, so count and
    // links agree on loading.
    kStream.WriteValue(m_kScreenPolygons.GetSize());
    for (uint32_t i = 0; i < m_kScreenPolygons.GetSize(); ++i)
        kStream.SaveLinkID(m_kScreenPolygons.GetAt(i));
    kStream.WriteValue(m_kScreenTextures.GetSize());
    for (uint32_t i = 0; i < m_kScreenTextures.GetSize(); ++i)
        kStream.SaveLinkID(m_kScreenTextures.GetAt(i));
}

// ---- cloning, equality, viewer -------------------------------------------------------------

NiObject* NiCamera::CreateClone(CloningProcess& kCloning)
{
    NiCamera* pkClone = new NiCamera;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiCamera::CopyMembers(NiCamera* pkDest, CloningProcess& kCloning)
{
    NiAVObject::CopyMembers(pkDest, kCloning);
    // The derived matrix, scales, axes and planes are copied along with the settings, so the clone
    // matches its source without an update. The scene, renderer and active plane mask are not
    // copied here.
    pkDest->m_usCameraFlags = m_usCameraFlags;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            pkDest->m_aafWorldToCam[i][j] = m_aafWorldToCam[i][j];
    pkDest->m_fHorizScale = m_fHorizScale;
    pkDest->m_fVertScale = m_fVertScale;
    pkDest->m_kWorldDir = m_kWorldDir;
    pkDest->m_kWorldUp = m_kWorldUp;
    pkDest->m_kWorldRight = m_kWorldRight;
    pkDest->m_kViewFrustum = m_kViewFrustum;
    pkDest->m_kPort = m_kPort;
    pkDest->m_fLODAdjust = m_fLODAdjust;
    for (uint32_t i = 0; i < MAX_PLANES; ++i)
        pkDest->m_akWorldPlanes[i] = m_akWorldPlanes[i];

    for (uint32_t i = 0; i < m_kScreenPolygons.GetSize(); ++i)
    {
        // Overlays are cloned rather than shared, so editing one on the clone does not alter the
        // source. Empty slots are copied as null to preserve indices.
        NiScreenPolygon* pkPolygon = m_kScreenPolygons.GetAt(i);
        pkDest->m_kScreenPolygons.Add(
            pkPolygon ? static_cast<NiScreenPolygon*>(pkPolygon->CreateClone(kCloning)) : nullptr);
    }
    for (uint32_t i = 0; i < m_kScreenTextures.GetSize(); ++i)
    {
        NiScreenTexture* pkTexture = m_kScreenTextures.GetAt(i);
        pkDest->m_kScreenTextures.Add(
            pkTexture ? static_cast<NiScreenTexture*>(pkTexture->CreateClone(kCloning)) : nullptr);
    }
}

bool NiCamera::IsEqual(NiObject* pkObject)
{
    if (!NiAVObject::IsEqual(pkObject))
        return false;
    // The cast relies on the base comparison having turned away objects of another class.
    NiCamera* pkOther = static_cast<NiCamera*>(pkObject);
    const ViewFrustum& A = m_kViewFrustum;
    const ViewFrustum& B = pkOther->m_kViewFrustum;
    return A.m_fLeft == B.m_fLeft && A.m_fRight == B.m_fRight && A.m_fTop == B.m_fTop &&
           A.m_fBottom == B.m_fBottom && A.m_fNear == B.m_fNear && A.m_fFar == B.m_fFar &&
           m_kPort == pkOther->m_kPort && m_fLODAdjust == pkOther->m_fLODAdjust &&
           EqualArrays(m_kScreenPolygons, pkOther->m_kScreenPolygons) &&
           EqualArrays(m_kScreenTextures, pkOther->m_kScreenTextures);
}

void NiCamera::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiAVObject::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiCamera::ms_RTTI.GetName()));
    pkStrings->Add(m_kViewFrustum.FormatViewerString("m_kViewFrustum"));
    char acPort[160];
    std::snprintf(acPort, sizeof(acPort), "(L=%g,R=%g,T=%g,B=%g)", m_kPort.m_left, m_kPort.m_right,
                  m_kPort.m_top, m_kPort.m_bottom);
    pkStrings->Add(FormatViewerString("m_kPort", acPort));
    pkStrings->Add(m_kWorldDir.FormatViewerString("m_kWorldDir"));
    pkStrings->Add(m_kWorldUp.FormatViewerString("m_kWorldUp"));
    pkStrings->Add(m_kWorldRight.FormatViewerString("m_kWorldRight"));
}
