#pragma once
// A collider sphere placed by a scene object: particles entering it from outside or leaving it
// from inside within a step bounce off its surface.
#include "engine/main/SpatialTransform.h"
#include "engine/particle/NiPSysCollider.h"

class NiAVObject;

class NiPSysSphericalCollider : public NiPSysCollider
{
    NiDeclareRTTI NiDeclareStream

        public : NiPSysSphericalCollider();
    // A negative radius is not taken (the default stays).
    NiPSysSphericalCollider(float fBounce, bool bSpawnOnCollide, bool bDieOnCollide,
                            NiPSysSpawnModifier* pkSpawnModifier, NiAVObject* pkColliderObj,
                            float fRadius);
    ~NiPSysSphericalCollider() override;

    NiAVObject* GetColliderObj() const { return m_pkColliderObj; }
    void SetColliderObj(NiAVObject* pk) { m_pkColliderObj = pk; }
    float GetRadius() const { return m_fRadius; }
    // Ignores negative values.
    void SetRadius(float fRadius);

    NiPSysCollider* Test(float fStartTime, float& rfEndTime, NiPSysData* pkData,
                         uint16_t usSlot) override;
    void Resolve(float fTime, NiPSysData* pkData, uint16_t usSlot) override;
    void Prepare() override;

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void ProcessClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    NiAVObject* m_pkColliderObj = nullptr; // not counted
    float m_fRadius = 1.0f;
    float m_fScaledRadius = 1.0f;
    float m_fRadiusSq = 1.0f;
    NiPoint3 m_kPosition = NiPoint3(0.0f, 0.0f, 0.0f);
    // Unset transforms, so that the first Prepare computes.
    SpatialTransform m_kLastColliderTransform =
        SpatialTransform(Matrix33::IDENTITY,
                         NiPoint3(-3.4028235e38f, -3.4028235e38f, -3.4028235e38f), -3.4028235e38f);
    SpatialTransform m_kLastSystemTransform = m_kLastColliderTransform;
};

typedef NiPointer<NiPSysSphericalCollider> NiPSysSphericalColliderPtr;
