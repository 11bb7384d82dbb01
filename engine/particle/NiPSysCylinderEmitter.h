/*
 * Declares an emitter that adds a radius and a height to the volume emitter and overrides how a
 * start point is drawn from them. Both sizes are read at each sample, so a change affects the
 * particles emitted afterwards and leaves existing ones alone.
 */
#pragma once
// A volume emitter that starts particles in a cylinder about the emitter object's z axis (the
// radial distance is uniform, not the area).
#include "engine/particle/NiPSysVolumeEmitter.h"

class NiPSysCylinderEmitter : public NiPSysVolumeEmitter
{
    NiDeclareRTTI NiDeclareStream

        public : NiPSysCylinderEmitter();
    NiPSysCylinderEmitter(const char* pcName, NiAVObject* pkEmitterObj, float fRadius,
                          float fHeight, float fSpeed, float fSpeedVar, float fDeclination,
                          float fDeclinationVar, float fPlanarAngle, float fPlanarAngleVar,
                          const NiColorA& kInitialColor, float fInitialRadius, float fLifeSpan,
                          float fLifeSpanVar);
    ~NiPSysCylinderEmitter() override;

    float GetRadius() const { return m_fEmitterRadius; }
    // Stored unchecked; a radius of 0 puts every start point on the axis.
    void SetRadius(float f) { m_fEmitterRadius = f; }
    float GetHeight() const { return m_fEmitterHeight; }
    void SetHeight(float f) { m_fEmitterHeight = f; }

    void SamplePointInVolume(const SpatialTransform& kEmitterToSystem, NiPoint3& rkPosition,
                             NiPoint3& rkVelocity) override;

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    // Hides the base version, as its parameter is the concrete type, and calls that version itself
    // before copying the two sizes.
    void CopyMembers(NiPSysCylinderEmitter* pkDest, CloningProcess& kCloning);

    float m_fEmitterRadius = 0.0f;
    // Full height, half of it on either side of the emitter's origin.
    float m_fEmitterHeight = 0.0f;
};

typedef NiPointer<NiPSysCylinderEmitter> NiPSysCylinderEmitterPtr;
