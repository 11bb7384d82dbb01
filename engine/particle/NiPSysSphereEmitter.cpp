/*
 * Picks start points for new particles inside a sphere and carries the sphere's radius through
 * cloning, streaming and comparison. SamplePointInVolume draws a point in the emitter's own space
 * and hands it to the inherited ToSystem, which takes the point and the velocity into the particle
 * system's space. The base class's PlaceNewParticle starts this and supplies the frame. The
 * streaming and comparison methods run the base class's step first and then deal with the radius.
 */
#include "engine/particle/NiPSysSphereEmitter.h"

#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"
#include "engine/main/SpatialTransform.h"
#include "engine/particle/ParticleRandom.h"

#include <cmath>

NiImplementRTTI(NiPSysSphereEmitter, NiPSysVolumeEmitter);
NiImplementCreateObject(NiPSysSphereEmitter)

    namespace
{
    // Single-precision pi as 4 atan(1), and a full turn.
    const float kTwoPi = 2.0f * (4.0f * std::atan(1.0f));
} // namespace

NiPSysSphereEmitter::NiPSysSphereEmitter() = default;

NiPSysSphereEmitter::NiPSysSphereEmitter(const char* pcName, NiAVObject* pkEmitterObj,
                                         float fRadius, float fSpeed, float fSpeedVar,
                                         float fDeclination, float fDeclinationVar,
                                         float fPlanarAngle, float fPlanarAngleVar,
                                         const NiColorA& kInitialColor, float fInitialRadius,
                                         float fLifeSpan, float fLifeSpanVar)
    : NiPSysVolumeEmitter(pcName, pkEmitterObj, fSpeed, fSpeedVar, fDeclination, fDeclinationVar,
                          fPlanarAngle, fPlanarAngleVar, kInitialColor, fInitialRadius, fLifeSpan,
                          fLifeSpanVar),
      m_fEmitterRadius(fRadius)
{
}

NiPSysSphereEmitter::~NiPSysSphereEmitter() = default;

// rkVelocity must already hold the velocity in emitter space, because ToSystem rotates it in
// place. The random draws run in the order distance, phi, theta; reordering them changes the
// points that a given random sequence yields.
void NiPSysSphereEmitter::SamplePointInVolume(const SpatialTransform& kEmitterToSystem,
                                              NiPoint3& rkPosition, NiPoint3& rkVelocity)
{
    const float fDistance = ParticleRandom::Unit() * m_fEmitterRadius;
    const float fPhi = ParticleRandom::Unit() * kTwoPi;
    const float fTheta = ParticleRandom::Unit() * kTwoPi;
    const float fSinTheta = std::sin(fTheta);
    // Unit direction from the two angles: phi 0 with theta a quarter turn gives (1, 0, 0), which
    // at distance 3 becomes (3, 0, 0) before the frame is applied.
    const NiPoint3 kPoint(fSinTheta * std::cos(fPhi), fSinTheta * std::sin(fPhi), std::cos(fTheta));
    ToSystem(kEmitterToSystem, kPoint * fDistance, rkPosition, rkVelocity);
}

NiObject* NiPSysSphereEmitter::CreateClone(CloningProcess& kCloning)
{
    NiPSysSphereEmitter* pkClone = new NiPSysSphereEmitter;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiPSysSphereEmitter::CopyMembers(NiPSysSphereEmitter* pkDest, CloningProcess& kCloning)
{
    NiPSysVolumeEmitter::CopyMembers(pkDest, kCloning);
    pkDest->m_fEmitterRadius = m_fEmitterRadius;
}

void NiPSysSphereEmitter::LoadBinary(NifStream& kStream)
{
    NiPSysVolumeEmitter::LoadBinary(kStream);
    // The radius follows the base fields, in the order SaveBinary writes them; changing one side
    // alone would misread whatever comes next.
    kStream.ReadValue(m_fEmitterRadius);
}

void NiPSysSphereEmitter::LinkObject(NifStream& kStream)
{
    NiPSysVolumeEmitter::LinkObject(kStream);
}

bool NiPSysSphereEmitter::RegisterStreamables(NifStream& kStream)
{
    return NiPSysVolumeEmitter::RegisterStreamables(kStream);
}

void NiPSysSphereEmitter::SaveBinary(NifStream& kStream)
{
    NiPSysVolumeEmitter::SaveBinary(kStream);
    kStream.WriteValue(m_fEmitterRadius);
}

bool NiPSysSphereEmitter::IsEqual(NiObject* pkObject)
{
    if (!NiPSysVolumeEmitter::IsEqual(pkObject))
        return false;
    // static_cast checks nothing, so the base comparison has to accept the object first.
    const NiPSysSphereEmitter* pkOther = static_cast<NiPSysSphereEmitter*>(pkObject);
    return m_fEmitterRadius == pkOther->m_fEmitterRadius;
}

void NiPSysSphereEmitter::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiPSysVolumeEmitter::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiPSysSphereEmitter::ms_RTTI.GetName()));
    pkStrings->Add(FormatViewerFloat("Radius", m_fEmitterRadius));
}
