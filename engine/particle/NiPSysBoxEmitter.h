/*
 * Adds three box dimensions to the volume emitter and overrides the sampling step that turns them
 * into a start position and velocity. The emitter-to-system transform arrives with each sample, so
 * the sizes can stay in the emitter object's own space.
 */
#pragma once
// A volume emitter that starts particles in a box of width (x), height (y) and depth (z) centred on
// the emitter object.
#include "engine/particle/NiPSysVolumeEmitter.h"

class NiPSysBoxEmitter : public NiPSysVolumeEmitter
{
    NiDeclareRTTI NiDeclareStream

        public : NiPSysBoxEmitter();
    NiPSysBoxEmitter(const char* pcName, NiAVObject* pkEmitterObj, float fWidth, float fHeight,
                     float fDepth, float fSpeed, float fSpeedVar, float fDeclination,
                     float fDeclinationVar, float fPlanarAngle, float fPlanarAngleVar,
                     const NiColorA& kInitialColor, float fInitialRadius, float fLifeSpan,
                     float fLifeSpanVar);
    ~NiPSysBoxEmitter() override;

    float GetWidth() const { return m_fEmitterWidth; }
    // The setters store the value as given, without a range check.
    void SetWidth(float f) { m_fEmitterWidth = f; }
    float GetHeight() const { return m_fEmitterHeight; }
    void SetHeight(float f) { m_fEmitterHeight = f; }
    float GetDepth() const { return m_fEmitterDepth; }
    void SetDepth(float f) { m_fEmitterDepth = f; }

    void SamplePointInVolume(const SpatialTransform& kEmitterToSystem, NiPoint3& rkPosition,
                             NiPoint3& rkVelocity) override;

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    // Takes the concrete emitter type, so it hides the base class's version instead of overriding
    // it. A size field added to this class has to be copied here as well.
    void CopyMembers(NiPSysBoxEmitter* pkDest, CloningProcess& kCloning);

    // Full edge lengths, not half extents. At the default of 0 the box shrinks to a single point.
    float m_fEmitterWidth = 0.0f;
    float m_fEmitterHeight = 0.0f;
    float m_fEmitterDepth = 0.0f;
};

typedef NiPointer<NiPSysBoxEmitter> NiPSysBoxEmitterPtr;
