#pragma once
// The scene object from which a scene is drawn. It looks along its local +x axis (world
// direction), with +y up and +z to the right. From its world transform and its frustum it
// derives the viewing axes, six world-space clipping planes (near, far, left, right, top,
// bottom; normals point inside) for culling and a world-to-camera projection matrix; it
// converts between world points, screen positions and picking rays; it draws its scene
// through its renderer and the renderer's sorter, then its screen overlays.
#include "engine/main/ClassRegistry.h"
#include "engine/main/NiAVObject.h"
#include "engine/main/NiRect.h"
#include "engine/main/NiTArray.h"
#include "engine/main/Plane.h"
#include "engine/main/ViewFrustum.h"

#include <cstdint>

class NiRenderer;
class NiScreenPolygon;
class NiScreenTexture;

class NiCamera : public NiAVObject
{
    NiDeclareRTTI NiDeclareStream

        public : enum : uint32_t {
            NEAR_PLANE = 0,
            FAR_PLANE = 1,
            LEFT_PLANE = 2,
            RIGHT_PLANE = 3,
            TOP_PLANE = 4,
            BOTTOM_PLANE = 5,
            MAX_PLANES = 6
        };
    static constexpr uint32_t ALL_PLANES_MASK = 0x3F;

    NiCamera();
    ~NiCamera() override;

    // ---- process-wide near-plane settings ------------------------------------------------
    static void SetMinNearPlaneDist(float fDistance);
    static float GetMinNearPlaneDist();
    static void SetMaxFarNearRatio(float fRatio);
    static float GetMaxFarNearRatio();

    // ---- frustum, port, axes -------------------------------------------------------------
    // Copies the frustum with near = max(near, far / max ratio, min near distance).
    void AssignFrustum(const ViewFrustum& kFrustum);
    const ViewFrustum& GetViewFrustum() const { return m_kViewFrustum; }
    // Fits near and far around the sphere; false (nothing changed) when it lies behind.
    bool FitNearAndFar(const NiPoint3& kCenter, float fRadius);
    void SetViewPort(const NiRect<float>& kPort) { m_kPort = kPort; }
    const NiRect<float>& GetViewPort() const { return m_kPort; }
    const NiPoint3& GetWorldDirection() const { return m_kWorldDir; }
    const NiPoint3& GetWorldUpVector() const { return m_kWorldUp; }
    const NiPoint3& GetWorldRightVector() const { return m_kWorldRight; }
    const NiPoint3& GetWorldLocation() const { return m_kWorld.m_Translate; }
    // Row-major, rows 0 to 3, acting on (x, y, z, 1).
    const float (&GetWorldToCameraMatrix() const)[4][4] { return m_aafWorldToCam; }
    float GetHorizontalScale() const { return m_fHorizScale; }
    float GetVerticalScale() const { return m_fVertScale; }
    uint16_t GetCameraFlags() const { return m_usCameraFlags; }
    void SetCameraFlags(uint16_t usFlags) { m_usCameraFlags = usFlags; }
    float GetLODAdjust() const { return m_fLODAdjust; }
    void SetLODAdjust(float fAdjust) { m_fLODAdjust = fAdjust; }

    // ---- culling -------------------------------------------------------------------------
    const Plane& GetWorldPlane(uint32_t uiPlane) const { return m_akWorldPlanes[uiPlane]; }
    uint32_t GetActivePlaneMask() const { return m_uiActivePlanes; }
    void SetActivePlaneMask(uint32_t uiMask) { m_uiActivePlanes = uiMask; }

    // ---- scene and renderer (counted) ----------------------------------------------------
    NiAVObject* GetScene() const { return m_spScene; }
    void SetScene(NiAVObject* pkScene);
    NiRenderer* GetRenderer() const;
    void SetRenderer(NiRenderer* pkRenderer);

    // ---- conversions ---------------------------------------------------------------------
    // World point to target fractions (y upwards); false behind the camera or outside the
    // normalised range (the outputs then hold the normalised values).
    bool WorldToScreen(const NiPoint3& kPoint, float& fX, float& fY) const;
    // Target fractions to frustum coordinates; false outside the port (outputs still written).
    bool ViewPortToFrustum(float fPortX, float fPortY, float& fFrustumX, float& fFrustumY) const;
    // A picking ray through frustum coordinates.
    void FrustumToRay(float fFrustumX, float fFrustumY, NiPoint3& kOrigin,
                      NiPoint3& kDirection) const;
    // A picking ray through a pixel of the renderer's current target.
    bool WindowPointToRay(uint32_t uiX, uint32_t uiY, NiPoint3& kOrigin,
                          NiPoint3& kDirection) const;
    // The sphere's size in normalised device units; the largest f32 when it lies in the
    // camera's plane.
    void ScreenSpaceBoundSize(const BoundingSphere& kSphere, float& fWidth, float& fHeight) const;
    // Turns the camera to the target with the up vector; false for degenerate input.
    bool LookAtWorldPoint(const NiPoint3& kTarget, const NiPoint3& kWorldUp);

    // ---- drawing -------------------------------------------------------------------------
    void ClearViewport(uint32_t uiFlags);
    void FinishFrame();
    // The scene pass with the renderer's sorter, then screen polygons and screen textures,
    // between BeginFrame and EndFrame.
    virtual void Render();

    // ---- screen overlays -----------------------------------------------------------------
    void AttachScreenPolygon(NiScreenPolygon* pkPolygon);
    // Empties the slot of the first equal entry (the slot stays).
    void DetachScreenPolygon(NiScreenPolygon* pkPolygon);
    uint32_t GetScreenPolygonCount() const { return m_kScreenPolygons.GetSize(); }
    NiScreenPolygon* GetScreenPolygonAt(uint32_t uiIndex) const;
    void AttachScreenTexture(NiScreenTexture* pkTexture);
    void DetachScreenTexture(NiScreenTexture* pkTexture);
    uint32_t GetScreenTextureCount() const { return m_kScreenTextures.GetSize(); }
    NiScreenTexture* GetScreenTextureAt(uint32_t uiIndex) const;
    // Sets the change bit of every screen polygon.
    void FlagScreenPolygonsChanged();

    // ---- overrides -----------------------------------------------------------------------
    // The base update, then the axes, the planes and the matrix.
    void UpdateWorldData() override;
    // The bound's centre follows the camera; its radius stays.
    void UpdateWorldBound() override;
    void PurgeRendererData(NiRenderer* pkRenderer) override;
    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    void CopyMembers(NiCamera* pkDest, CloningProcess& kCloning);
    void ComputeAxes();
    void ComputeWorldPlanes();
    void ComputeWorldToCameraMatrix();
    // Culls the scene with the renderer's sorter around it.
    void RenderScene();
    void RenderScreenOverlays();

    uint16_t m_usCameraFlags = 0;
    float m_aafWorldToCam[4][4] = {};
    float m_fHorizScale = 0.0f;
    float m_fVertScale = 0.0f;
    NiPoint3 m_kWorldDir;
    NiPoint3 m_kWorldUp;
    NiPoint3 m_kWorldRight;
    ViewFrustum m_kViewFrustum{-0.5f, 0.5f, 0.5f, -0.5f, 1.0f, 2.0f, false};
    NiRect<float> m_kPort{0.0f, 1.0f, 1.0f, 0.0f};
    NiPointer<NiAVObject> m_spScene;
    NiTObjectArray<NiScreenPolygon> m_kScreenPolygons;
    NiTObjectArray<NiScreenTexture> m_kScreenTextures;
    NiPointer<NiRenderer> m_spRenderer;
    Plane m_akWorldPlanes[MAX_PLANES];
    uint32_t m_uiActivePlanes = ALL_PLANES_MASK;
    float m_fLODAdjust = 1.0f;
};

typedef NiPointer<NiCamera> NiCameraPtr;
