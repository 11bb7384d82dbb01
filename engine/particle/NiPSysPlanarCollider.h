#pragma once
// A collider rectangle (width along the X axis, height along the Y axis) placed by a scene
// object; particles that cross it within a step bounce off it, or slide along it when they hit
// it at the very end of the step moving slowly into it.
#include "engine/main/Matrix33.h"
#include "engine/main/Plane.h"
#include "engine/main/SpatialTransform.h"
#include "engine/particle/NiPSysCollider.h"

class NiAVObject;

class NiPSysPlanarCollider : public NiPSysCollider
{
    NiDeclareRTTI NiDeclareStream

        public : NiPSysPlanarCollider();
    NiPSysPlanarCollider(float fBounce, bool bSpawnOnCollide, bool bDieOnCollide,
                         NiPSysSpawnModifier* pkSpawnModifier, NiAVObject* pkColliderObj,
                         float fWidth, float fHeight, const NiPoint3& kXAxis,
                         const NiPoint3& kYAxis);
    ~NiPSysPlanarCollider() override;

    NiAVObject* GetColliderObj() const { return m_pkColliderObj; }
    void SetColliderObj(NiAVObject* pk) { m_pkColliderObj = pk; }
    float GetWidth() const { return m_fWidth; }
    void SetWidth(float f) { m_fWidth = f; }
    float GetHeight() const { return m_fHeight; }
    void SetHeight(float f) { m_fHeight = f; }
    const NiPoint3& GetXAxis() const { return m_kXAxis; }
    void SetXAxis(const NiPoint3& k) { m_kXAxis = k; }
    const NiPoint3& GetYAxis() const { return m_kYAxis; }
    void SetYAxis(const NiPoint3& k) { m_kYAxis = k; }
    const Plane& GetPlane() const { return m_kPlane; }

    NiPSysCollider* Test(float fStartTime, float& rfEndTime, NiPSysData* pkData,
                         uint16_t usSlot) override;
    void Resolve(float fTime, NiPSysData* pkData, uint16_t usSlot) override;
    void Prepare() override;

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void ProcessClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    bool InsideRectangle(const NiPoint3& kPoint) const;

    NiAVObject* m_pkColliderObj = nullptr; // not counted
    float m_fWidth = 1.0f;
    float m_fHeight = 1.0f;
    NiPoint3 m_kXAxis = NiPoint3(1.0f, 0.0f, 0.0f);
    NiPoint3 m_kYAxis = NiPoint3(0.0f, 1.0f, 0.0f);
    float m_fHalfSqScaledWidth = 0.0f;
    float m_fHalfSqScaledHeight = 0.0f;
    Plane m_kPlane;
    NiPoint3 m_kPosition = NiPoint3(0.0f, 0.0f, 0.0f);
    Matrix33 m_kRotation = Matrix33::IDENTITY;
    SpatialTransform m_kLastColliderTransform;
    SpatialTransform m_kLastSystemTransform;
};

typedef NiPointer<NiPSysPlanarCollider> NiPSysPlanarColliderPtr;
