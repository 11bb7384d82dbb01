/*
 * Picks random points inside a box centred on the emitter's origin. SamplePointInVolume draws the
 * point in the emitter's own space and hands it to ToSystem, which receives the position and
 * velocity to fill in. Width, height and depth are the only data added here, so copying, streaming
 * and comparing each call the base version first and then handle these three.
 */
#include "engine/particle/NiPSysBoxEmitter.h"

#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"
#include "engine/main/SpatialTransform.h"
#include "engine/particle/ParticleRandom.h"

#include <cmath>

NiImplementRTTI(NiPSysBoxEmitter, NiPSysVolumeEmitter);
NiImplementCreateObject(NiPSysBoxEmitter)

    NiPSysBoxEmitter::NiPSysBoxEmitter() = default;

NiPSysBoxEmitter::NiPSysBoxEmitter(const char* pcName, NiAVObject* pkEmitterObj, float fWidth,
                                   float fHeight, float fDepth, float fSpeed, float fSpeedVar,
                                   float fDeclination, float fDeclinationVar, float fPlanarAngle,
                                   float fPlanarAngleVar, const NiColorA& kInitialColor,
                                   float fInitialRadius, float fLifeSpan, float fLifeSpanVar)
    : NiPSysVolumeEmitter(pcName, pkEmitterObj, fSpeed, fSpeedVar, fDeclination, fDeclinationVar,
                          fPlanarAngle, fPlanarAngleVar, kInitialColor, fInitialRadius, fLifeSpan,
                          fLifeSpanVar),
      m_fEmitterWidth(fWidth), m_fEmitterHeight(fHeight), m_fEmitterDepth(fDepth)
{
}

NiPSysBoxEmitter::~NiPSysBoxEmitter() = default;

void NiPSysBoxEmitter::SamplePointInVolume(const SpatialTransform& kEmitterToSystem,
                                           NiPoint3& rkPosition, NiPoint3& rkVelocity)
{
    // Drawn into named values one by one because C++ does not fix the order in which such
    // constructor arguments are evaluated. r1 serves the height and r2 the width, so swapping them
    // would change the points that a given random sequence yields.
    const float r1 = ParticleRandom::Unit();
    const float r2 = ParticleRandom::Unit();
    const float r3 = ParticleRandom::Unit();
    // Subtracting 0.5 centres the box: with a width of 4, r2 = 0.75 gives x = 1 and r2 = 0 gives x
    // = -2.
    const NiPoint3 kPoint((r2 - 0.5f) * m_fEmitterWidth, (r1 - 0.5f) * m_fEmitterHeight,
                          (r3 - 0.5f) * m_fEmitterDepth);
    ToSystem(kEmitterToSystem, kPoint, rkPosition, rkVelocity);
}

NiObject* NiPSysBoxEmitter::CreateClone(CloningProcess& kCloning)
{
    NiPSysBoxEmitter* pkClone = new NiPSysBoxEmitter;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiPSysBoxEmitter::CopyMembers(NiPSysBoxEmitter* pkDest, CloningProcess& kCloning)
{
    // Copies the inherited settings, so a derived class needs only this call before its own
    // fields.
    NiPSysVolumeEmitter::CopyMembers(pkDest, kCloning);
    pkDest->m_fEmitterWidth = m_fEmitterWidth;
    pkDest->m_fEmitterHeight = m_fEmitterHeight;
    pkDest->m_fEmitterDepth = m_fEmitterDepth;
}

void NiPSysBoxEmitter::LoadBinary(NifStream& kStream)
{
    NiPSysVolumeEmitter::LoadBinary(kStream);
    // Must keep the order used in SaveBinary, or one dimension would be loaded as another.
    kStream.ReadValue(m_fEmitterWidth);
    kStream.ReadValue(m_fEmitterHeight);
    kStream.ReadValue(m_fEmitterDepth);
}

void NiPSysBoxEmitter::LinkObject(NifStream& kStream)
{
    NiPSysVolumeEmitter::LinkObject(kStream);
}

bool NiPSysBoxEmitter::RegisterStreamables(NifStream& kStream)
{
    return NiPSysVolumeEmitter::RegisterStreamables(kStream);
}

void NiPSysBoxEmitter::SaveBinary(NifStream& kStream)
{
    NiPSysVolumeEmitter::SaveBinary(kStream);
    kStream.WriteValue(m_fEmitterWidth);
    kStream.WriteValue(m_fEmitterHeight);
    kStream.WriteValue(m_fEmitterDepth);
}

bool NiPSysBoxEmitter::IsEqual(NiObject* pkObject)
{
    if (!NiPSysVolumeEmitter::IsEqual(pkObject))
        return false;
    const NiPSysBoxEmitter* pkOther = static_cast<NiPSysBoxEmitter*>(pkObject);
    // The comparison is exact, so sizes that differ only by rounding count as different.
    return m_fEmitterWidth == pkOther->m_fEmitterWidth &&
           m_fEmitterHeight == pkOther->m_fEmitterHeight &&
           m_fEmitterDepth == pkOther->m_fEmitterDepth;
}

void NiPSysBoxEmitter::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiPSysVolumeEmitter::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiPSysBoxEmitter::ms_RTTI.GetName()));
    pkStrings->Add(FormatViewerFloat("Width", m_fEmitterWidth));
    pkStrings->Add(FormatViewerFloat("Height", m_fEmitterHeight));
    pkStrings->Add(FormatViewerFloat("Depth", m_fEmitterDepth));
}
