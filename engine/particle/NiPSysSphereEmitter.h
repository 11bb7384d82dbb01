#pragma once
// A volume emitter that starts particles in a sphere around the emitter object (distance and both
// angles uniform, so points gather towards the centre and the poles).
#include "engine/particle/NiPSysVolumeEmitter.h"

class NiPSysSphereEmitter : public NiPSysVolumeEmitter
{
    NiDeclareRTTI NiDeclareStream

        public : NiPSysSphereEmitter();
    NiPSysSphereEmitter(const char* pcName, NiAVObject* pkEmitterObj, float fRadius, float fSpeed,
                        float fSpeedVar, float fDeclination, float fDeclinationVar,
                        float fPlanarAngle, float fPlanarAngleVar, const NiColorA& kInitialColor,
                        float fInitialRadius, float fLifeSpan, float fLifeSpanVar);
    ~NiPSysSphereEmitter() override;

    float GetRadius() const { return m_fEmitterRadius; }
    void SetRadius(float f) { m_fEmitterRadius = f; }

    void SamplePointInVolume(const SpatialTransform& kEmitterToSystem, NiPoint3& rkPosition,
                             NiPoint3& rkVelocity) override;

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    void CopyMembers(NiPSysSphereEmitter* pkDest, CloningProcess& kCloning);

    float m_fEmitterRadius = 0.0f;
};

typedef NiPointer<NiPSysSphereEmitter> NiPSysSphereEmitterPtr;
