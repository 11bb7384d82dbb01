#pragma once
// An emitter that starts particles inside a volume placed by a scene object (the emitter
// object; without one the volume sits at the system's origin in the system's frame).
#include "engine/particle/NiPSysEmitter.h"

class NiAVObject;
class SpatialTransform;

class NiPSysVolumeEmitter : public NiPSysEmitter
{
    NiDeclareRTTI

        public : ~NiPSysVolumeEmitter() override;

    NiAVObject* GetEmitterObject() const { return m_pkEmitterObj; }
    void SetEmitterObject(NiAVObject* pkObject) { m_pkEmitterObj = pkObject; }

    void PlaceNewParticle(NiPoint3& rkPosition, NiPSysParticleRecord& rkRecord) override;
    // Draws a point of the shape in its own frame and maps it (and the velocity's direction)
    // through the emitter object's frame in system space.
    virtual void SamplePointInVolume(const SpatialTransform& kEmitterToSystem, NiPoint3& rkPosition,
                                     NiPoint3& rkVelocity) = 0;

    void LoadBinary(NifStream& kStream) override;
    void LinkObject(NifStream& kStream) override;
    bool RegisterStreamables(NifStream& kStream) override;
    void SaveBinary(NifStream& kStream) override;
    bool IsEqual(NiObject* pkObject) override;
    void ProcessClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    NiPSysVolumeEmitter();
    NiPSysVolumeEmitter(const char* pcName, NiAVObject* pkEmitterObj, float fSpeed, float fSpeedVar,
                        float fDeclination, float fDeclinationVar, float fPlanarAngle,
                        float fPlanarAngleVar, const NiColorA& kInitialColor, float fInitialRadius,
                        float fLifeSpan, float fLifeSpanVar);
    // Places a point q of the shape's frame: rotate(q * scale) + translate, and turns the
    // velocity by the rotation only.
    static void ToSystem(const SpatialTransform& kEmitterToSystem, const NiPoint3& kPoint,
                         NiPoint3& rkPosition, NiPoint3& rkVelocity);

    NiAVObject* m_pkEmitterObj = nullptr; // not counted
};

typedef NiPointer<NiPSysVolumeEmitter> NiPSysVolumeEmitterPtr;
