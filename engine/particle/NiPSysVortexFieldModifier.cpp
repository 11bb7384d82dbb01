/*
 * Adds a swirling push to particle velocities around an axis fixed to a scene object. Each Update
 * pass takes the object's frame, turns the stored direction into an axis there, and for each live
 * particle adds a velocity along the tangent around that axis, scaled by time step, magnitude and
 * optional distance falloff. Positions are only read here. The direction is the one value this
 * class adds to its base, so cloning, streaming and comparison run the base part first and then
 * handle that vector.
 */
#include "engine/particle/NiPSysVortexFieldModifier.h"

#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"
#include "engine/particle/NiPSysData.h"
#include "engine/particle/NiPSysParticleRecord.h"

#include <cmath>

NiImplementRTTI(NiPSysVortexFieldModifier, NiPSysFieldModifier);
NiImplementCreateObject(NiPSysVortexFieldModifier)

    NiPSysVortexFieldModifier::NiPSysVortexFieldModifier() = default;

NiPSysVortexFieldModifier::NiPSysVortexFieldModifier(const char* pcName, NiAVObject* pkFieldObj,
                                                     float fMagnitude, float fAttenuation,
                                                     bool bUseMaxDistance, float fMaxDistance,
                                                     const NiPoint3& kDirection)
    : NiPSysFieldModifier(pcName, pkFieldObj, fMagnitude, fAttenuation, bUseMaxDistance,
                          fMaxDistance),
      m_kDirection(kDirection)
{
}

NiPSysVortexFieldModifier::~NiPSysVortexFieldModifier() = default;

void NiPSysVortexFieldModifier::Update(float fTime, NiPSysData* pkData)
{
    // Nothing is touched when the force would be zero or has no axis: no magnitude, no particles,
    // no arrays, a zero direction (which cannot be normalised) or no field object to supply the
    // frame.
    const uint16_t usCount = pkData->GetActiveVertexCount();
    NiPSysParticleRecord* pkRecords = pkData->GetParticleRecords();
    const NiPoint3* pkPositions = pkData->GetVertices();
    if (m_fMagnitude == 0.0f || usCount == 0 || !pkRecords || !pkPositions ||
        m_kDirection == NiPoint3(0.0f, 0.0f, 0.0f) || !m_pkFieldObj)
        return;
    const SpatialTransform kFrame = FieldFrame();
    const NiPoint3& kCenter = kFrame.m_Translate;
    // The axis must have unit length for the projection below; a direction of (0,0,3) therefore
    // acts the same as (0,0,1).
    NiPoint3 kAxis = kFrame.m_Rotate * m_kDirection;
    kAxis.Normalize();
    const bool bDistanceTest = m_fAttenuation != 0.0f || m_bUseMaxDistance;

    for (uint16_t i = 0; i < usCount; ++i)
    {
        NiPSysParticleRecord& kRecord = pkRecords[i];
        // The step is measured per particle. The record's time is read but not advanced here, so
        // this modifier leaves the step unchanged for whatever runs after it.
        const float fStep = fTime - kRecord.m_fLastUpdate;
        if (fStep == 0.0f)
            continue;
        const NiPoint3 kOffset = pkPositions[i] - kCenter;
        const float fDistance = kOffset.Length();
        // A particle exactly at the centre is skipped here because the falloff would divide by
        // zero.
        if (bDistanceTest &&
            (fDistance == 0.0f || (m_bUseMaxDistance && fDistance > m_fMaxDistance)))
            continue;
        // Removing the part along the axis leaves the arm from axis to particle. With axis (0,0,1)
        // and offset (2,0,5) the arm is (2,0,0) and the tangent (0,1,0). On the axis itself there
        // is no arm, so no push.
        const NiPoint3 kRadial = kOffset - kAxis * kOffset.Dot(kAxis);
        const NiPoint3 kTangent = kRadial == NiPoint3(0.0f, 0.0f, 0.0f) ? NiPoint3(0.0f, 0.0f, 0.0f)
                                                                        : kAxis.UnitCross(kRadial);
        float fScale = fStep * m_fMagnitude;
        // Falloff uses the full distance to the centre, not to the axis: step 0.1, magnitude 8,
        // attenuation 2 and distance 2 give 0.1 / 4 * 8 = 0.2.
        if (m_fAttenuation != 0.0f)
            fScale = fStep / std::pow(fDistance, m_fAttenuation) * m_fMagnitude;
        kRecord.m_kVelocity += kTangent * fScale;
    }
}

NiObject* NiPSysVortexFieldModifier::CreateClone(CloningProcess& kCloning)
{
    NiPSysVortexFieldModifier* pkClone = new NiPSysVortexFieldModifier;
    CopyMembers(pkClone, kCloning);
    // CopyMembers is inherited and knows nothing of the direction, so it is copied separately.
    pkClone->m_kDirection = m_kDirection;
    return pkClone;
}

void NiPSysVortexFieldModifier::LoadBinary(NifStream& kStream)
{
    NiPSysFieldModifier::LoadBinary(kStream);
    // Must stay in step with SaveBinary: base data first, then the direction.
    kStream.ReadPoint3(m_kDirection);
}

void NiPSysVortexFieldModifier::LinkObject(NifStream& kStream)
{
    NiPSysFieldModifier::LinkObject(kStream);
}

bool NiPSysVortexFieldModifier::RegisterStreamables(NifStream& kStream)
{
    return NiPSysFieldModifier::RegisterStreamables(kStream);
}

void NiPSysVortexFieldModifier::SaveBinary(NifStream& kStream)
{
    NiPSysFieldModifier::SaveBinary(kStream);
    kStream.WritePoint3(m_kDirection);
}

bool NiPSysVortexFieldModifier::IsEqual(NiObject* pkObject)
{
    // The base comparison comes first, and the cast is reached only when it succeeds.
    return NiPSysFieldModifier::IsEqual(pkObject) &&
           m_kDirection == static_cast<NiPSysVortexFieldModifier*>(pkObject)->m_kDirection;
}

void NiPSysVortexFieldModifier::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiPSysFieldModifier::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiPSysVortexFieldModifier::ms_RTTI.GetName()));
    pkStrings->Add(m_kDirection.FormatViewerString("Direction"));
}
