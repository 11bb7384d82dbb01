/*
 * Picks random start points in an upright cylinder centred on the emitter's origin and hands them
 * to the volume emitter's ToSystem for conversion. Just the radius and height belong to this
 * class; speed, angles, colour and life span go to the base constructor. Cloning, streaming and
 * comparison each run the base step first and then handle these two values.
 */
#include "engine/particle/NiPSysCylinderEmitter.h"

#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"
#include "engine/main/SpatialTransform.h"
#include "engine/particle/ParticleRandom.h"

#include <cmath>

NiImplementRTTI(NiPSysCylinderEmitter, NiPSysVolumeEmitter);
NiImplementCreateObject(NiPSysCylinderEmitter)

    namespace
{
    // Single-precision pi as 4 atan(1), and a full turn.
    const float kTwoPi = 2.0f * (4.0f * std::atan(1.0f));
} // namespace

NiPSysCylinderEmitter::NiPSysCylinderEmitter() = default;

NiPSysCylinderEmitter::NiPSysCylinderEmitter(const char* pcName, NiAVObject* pkEmitterObj,
                                             float fRadius, float fHeight, float fSpeed,
                                             float fSpeedVar, float fDeclination,
                                             float fDeclinationVar, float fPlanarAngle,
                                             float fPlanarAngleVar, const NiColorA& kInitialColor,
                                             float fInitialRadius, float fLifeSpan,
                                             float fLifeSpanVar)
    : NiPSysVolumeEmitter(pcName, pkEmitterObj, fSpeed, fSpeedVar, fDeclination, fDeclinationVar,
                          fPlanarAngle, fPlanarAngleVar, kInitialColor, fInitialRadius, fLifeSpan,
                          fLifeSpanVar),
      m_fEmitterRadius(fRadius), m_fEmitterHeight(fHeight)
{
}

NiPSysCylinderEmitter::~NiPSysCylinderEmitter() = default;

// Draws distance, angle and height in separate statements, which fixes the order in which random
// numbers are used up. Draws of 0.5, 0.25 and 0.75 with radius 2 and height 4 give distance 1, a
// quarter turn and z = 1, so the point is (0, 1, 1).
void NiPSysCylinderEmitter::SamplePointInVolume(const SpatialTransform& kEmitterToSystem,
                                                NiPoint3& rkPosition, NiPoint3& rkVelocity)
{
    // Taking the distance directly from the draw crowds particles towards the axis: the inner half
    // of the radius gets about half of them on a quarter of the area. An even spread would need
    // the square root of the draw.
    const float fDistance = ParticleRandom::Unit() * m_fEmitterRadius;
    const float fAngle = ParticleRandom::Unit() * kTwoPi;
    // Subtracting 0.5 centres the cylinder on the origin, so it reaches half the height up and
    // half down.
    const float fZ = (ParticleRandom::Unit() - 0.5f) * m_fEmitterHeight;
    const NiPoint3 kPoint(std::cos(fAngle) * fDistance, std::sin(fAngle) * fDistance, fZ);
    // The velocity is not touched before this point; it passes through to be converted together
    // with the position.
    ToSystem(kEmitterToSystem, kPoint, rkPosition, rkVelocity);
}

// Starts from a default emitter and relies on CopyMembers for every setting, so a field forgotten
// there would keep its default in the clone.
NiObject* NiPSysCylinderEmitter::CreateClone(CloningProcess& kCloning)
{
    NiPSysCylinderEmitter* pkClone = new NiPSysCylinderEmitter;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiPSysCylinderEmitter::CopyMembers(NiPSysCylinderEmitter* pkDest, CloningProcess& kCloning)
{
    NiPSysVolumeEmitter::CopyMembers(pkDest, kCloning);
    pkDest->m_fEmitterRadius = m_fEmitterRadius;
    pkDest->m_fEmitterHeight = m_fEmitterHeight;
}

void NiPSysCylinderEmitter::LoadBinary(NifStream& kStream)
{
    NiPSysVolumeEmitter::LoadBinary(kStream);
    // Radius before height, matching SaveBinary; changing the order in one place alone would swap
    // the two on loading.
    kStream.ReadValue(m_fEmitterRadius);
    kStream.ReadValue(m_fEmitterHeight);
}

// This class has no links of its own, so linking and registration are left to the base.
void NiPSysCylinderEmitter::LinkObject(NifStream& kStream)
{
    NiPSysVolumeEmitter::LinkObject(kStream);
}

bool NiPSysCylinderEmitter::RegisterStreamables(NifStream& kStream)
{
    return NiPSysVolumeEmitter::RegisterStreamables(kStream);
}

void NiPSysCylinderEmitter::SaveBinary(NifStream& kStream)
{
    NiPSysVolumeEmitter::SaveBinary(kStream);
    kStream.WriteValue(m_fEmitterRadius);
    kStream.WriteValue(m_fEmitterHeight);
}

bool NiPSysCylinderEmitter::IsEqual(NiObject* pkObject)
{
    if (!NiPSysVolumeEmitter::IsEqual(pkObject))
        return false;
    const NiPSysCylinderEmitter* pkOther = static_cast<NiPSysCylinderEmitter*>(pkObject);
    // Exact float comparison, so values that differ by rounding count as different.
    return m_fEmitterRadius == pkOther->m_fEmitterRadius &&
           m_fEmitterHeight == pkOther->m_fEmitterHeight;
}

void NiPSysCylinderEmitter::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiPSysVolumeEmitter::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiPSysCylinderEmitter::ms_RTTI.GetName()));
    pkStrings->Add(FormatViewerFloat("Radius", m_fEmitterRadius));
    pkStrings->Add(FormatViewerFloat("Height", m_fEmitterHeight));
}
