/*
 * Places new particles in a volume tied to a scene object, leaving the volume's shape to derived
 * classes. PlaceNewParticle finds the transform from the emitter object to the particle system and
 * passes it to SamplePointInVolume, which a class such as NiPSysSphereEmitter overrides. The
 * override picks a point and calls ToSystem to convert it. The link to the emitter object is
 * restored in two steps, both when streaming and when cloning.
 */
#include "engine/particle/NiPSysVolumeEmitter.h"

#include "engine/main/NiAVObject.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"
#include "engine/particle/NiPSysParticleRecord.h"
#include "engine/particle/ParticleLinks.h"

NiImplementRTTI(NiPSysVolumeEmitter, NiPSysEmitter);

NiPSysVolumeEmitter::NiPSysVolumeEmitter() = default;

NiPSysVolumeEmitter::NiPSysVolumeEmitter(const char* pcName, NiAVObject* pkEmitterObj, float fSpeed,
                                         float fSpeedVar, float fDeclination, float fDeclinationVar,
                                         float fPlanarAngle, float fPlanarAngleVar,
                                         const NiColorA& kInitialColor, float fInitialRadius,
                                         float fLifeSpan, float fLifeSpanVar)
    : NiPSysEmitter(pcName, ORDER_EMITTER, fSpeed, fSpeedVar, fDeclination, fDeclinationVar,
                    fPlanarAngle, fPlanarAngleVar, kInitialColor, fInitialRadius, fLifeSpan,
                    fLifeSpanVar),
      m_pkEmitterObj(pkEmitterObj)
{
}

NiPSysVolumeEmitter::~NiPSysVolumeEmitter() = default;

// The record's velocity goes in by reference and comes back converted, so it must be set, in
// emitter space, before this call.
void NiPSysVolumeEmitter::PlaceNewParticle(NiPoint3& rkPosition, NiPSysParticleRecord& rkRecord)
{
    const SpatialTransform kFrame = ParticleLinks::ObjectToSystem(m_pkTarget, m_pkEmitterObj);
    SamplePointInVolume(kFrame, rkPosition, rkRecord.m_kVelocity);
}

void NiPSysVolumeEmitter::ToSystem(const SpatialTransform& kEmitterToSystem, const NiPoint3& kPoint,
                                   NiPoint3& rkPosition, NiPoint3& rkVelocity)
{
    // Rotates, scales, then moves the point. With a quarter turn taking x to y, scale 2 and
    // translation (0, 0, 5), the point (1, 0, 0) lands at (0, 2, 5).
    rkPosition = kEmitterToSystem.m_Rotate * kPoint * kEmitterToSystem.m_fScale +
                 kEmitterToSystem.m_Translate;
    // A velocity is only turned, so the emitter's scale doesn't change the speed. It is read and
    // overwritten, so a second call for the same particle would rotate it twice.
    rkVelocity = kEmitterToSystem.m_Rotate * rkVelocity;
}

void NiPSysVolumeEmitter::ProcessClone(CloningProcess& kCloning)
{
    NiPSysEmitter::ProcessClone(kCloning);
    if (NiPSysVolumeEmitter* pkClone = ParticleLinks::CloneOf<NiPSysVolumeEmitter>(kCloning, this))
        pkClone->m_pkEmitterObj = ParticleLinks::ClonedOrSame(kCloning, m_pkEmitterObj);
}

void NiPSysVolumeEmitter::LoadBinary(NifStream& kStream)
{
    NiPSysEmitter::LoadBinary(kStream);
    // Takes the link's place in the stream; LinkObject turns it into a pointer later. Links are
    // resolved in sequence, so both methods must let the base class go first.
    kStream.ReadLinkID();
}

void NiPSysVolumeEmitter::LinkObject(NifStream& kStream)
{
    NiPSysEmitter::LinkObject(kStream);
    m_pkEmitterObj = static_cast<NiAVObject*>(kStream.ResolveNextLink(&NiAVObject::ms_RTTI));
}

bool NiPSysVolumeEmitter::RegisterStreamables(NifStream& kStream)
{
    return NiPSysEmitter::RegisterStreamables(kStream);
}

void NiPSysVolumeEmitter::SaveBinary(NifStream& kStream)
{
    NiPSysEmitter::SaveBinary(kStream);
    kStream.SaveLinkID(m_pkEmitterObj);
}

bool NiPSysVolumeEmitter::IsEqual(NiObject* pkObject)
{
    if (!NiPSysEmitter::IsEqual(pkObject))
        return false;
    const NiPSysVolumeEmitter* pkOther = static_cast<NiPSysVolumeEmitter*>(pkObject);
    // Compares just whether both have an emitter object, not which one, so emitters tied to
    // different objects can be equal.
    return (m_pkEmitterObj == nullptr) == (pkOther->m_pkEmitterObj == nullptr);
}

void NiPSysVolumeEmitter::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiPSysEmitter::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiPSysVolumeEmitter::ms_RTTI.GetName()));
    if (m_pkEmitterObj)
        pkStrings->Add(FormatViewerString("Emitter Object", m_pkEmitterObj->GetName()));
}
