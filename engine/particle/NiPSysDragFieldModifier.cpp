/*
 * Damps the velocity of the live particles around a field object. Update takes the field frame
 * from the base class and then runs one of two loops: a short one when neither a direction nor
 * attenuation is in use, and a general one that weighs both. Both loops change only the velocity
 * in the particle records and read the last update time without moving it. The remaining methods
 * carry the direction flag and vector through cloning, streaming, comparison and the viewer, each
 * after the base class has done its part.
 */
#include "engine/particle/NiPSysDragFieldModifier.h"

#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"
#include "engine/particle/NiPSysData.h"
#include "engine/particle/NiPSysParticleRecord.h"

NiImplementRTTI(NiPSysDragFieldModifier, NiPSysFieldModifier);
NiImplementCreateObject(NiPSysDragFieldModifier)

    NiPSysDragFieldModifier::NiPSysDragFieldModifier() = default;

NiPSysDragFieldModifier::NiPSysDragFieldModifier(const char* pcName, NiAVObject* pkFieldObj,
                                                 float fMagnitude, float fAttenuation,
                                                 bool bUseMaxDistance, float fMaxDistance,
                                                 bool bUseDirection, const NiPoint3& kDirection)
    : NiPSysFieldModifier(pcName, pkFieldObj, fMagnitude, fAttenuation, bUseMaxDistance,
                          fMaxDistance),
      m_bUseDirection(bUseDirection), m_kDirection(kDirection)
{
}

NiPSysDragFieldModifier::~NiPSysDragFieldModifier() = default;

void NiPSysDragFieldModifier::Update(float fTime, NiPSysData* pkData)
{
    const uint16_t usCount = pkData->GetActiveVertexCount();
    NiPSysParticleRecord* pkRecords = pkData->GetParticleRecords();
    const NiPoint3* pkPositions = pkData->GetVertices();
    // These checks come before FieldFrame, since without a field object there is no frame to
    // measure from.
    if (m_fMagnitude == 0.0f || usCount == 0 || !pkRecords || !pkPositions || !m_pkFieldObj)
        return;
    const SpatialTransform kFrame = FieldFrame();
    const NiPoint3& kCenter = kFrame.m_Translate;
    const NiPoint3 kZero(0.0f, 0.0f, 0.0f);

    // With no direction and no attenuation the drag depends only on step and magnitude. Distance
    // matters just for the cut-off, so it is compared squared and needs no square root.
    if (!m_bUseDirection && m_fAttenuation == 0.0f)
    {
        for (uint16_t i = 0; i < usCount; ++i)
        {
            NiPSysParticleRecord& kRecord = pkRecords[i];
            // The step runs from each record's own last update, so two particles in one pass may
            // be damped by different amounts. A step of 0.1 with magnitude 2 gives 0.2, and 0.8 of
            // the velocity remains.
            const float fDrag = (fTime - kRecord.m_fLastUpdate) * m_fMagnitude;
            if (m_bUseMaxDistance &&
                (fDrag == 0.0f || (pkPositions[i] - kCenter).SquaredLength() > m_fMaxDistanceSqr))
                continue;
            // From a drag of 1 upwards the factor would reach zero or turn negative and reverse
            // the particle, so the velocity is set to zero instead.
            kRecord.m_kVelocity = fDrag < 1.0f ? kRecord.m_kVelocity * (1.0f - fDrag) : kZero;
        }
        return;
    }

    NiPoint3 kAxis = kZero;
    if (m_bUseDirection && m_kDirection != kZero)
    {
        // Only the rotation is applied, because a direction has no position. A zero direction
        // skips this block and leaves the axis at zero, which makes the drag below zero too.
        kAxis = kFrame.m_Rotate * m_kDirection;
        kAxis.Normalize();
    }
    for (uint16_t i = 0; i < usCount; ++i)
    {
        NiPSysParticleRecord& kRecord = pkRecords[i];
        const float fStep = fTime - kRecord.m_fLastUpdate;
        if (fStep == 0.0f)
            continue;
        const float fDistance = (pkPositions[i] - kCenter).Length();
        if (m_bUseMaxDistance && fDistance > m_fMaxDistance)
            continue;
        float fAlong = 1.0f;
        if (m_bUseDirection)
        {
            NiPoint3 kHeading = kRecord.m_kVelocity;
            kHeading.Normalize();
            // The cosine between axis and heading: 1 when moving along the axis, 0 when moving
            // across it. It scales the drag on the whole velocity, not just on the part along the
            // axis.
            fAlong = kAxis.Dot(kHeading);
        }
        // The added 1 keeps the divisor from being zero at the centre. At distance 10 with
        // attenuation 0.1 the divisor is 2, so the drag is halved.
        const float fDrag = fAlong * fStep * m_fMagnitude / (fDistance * m_fAttenuation + 1.0f);
        kRecord.m_kVelocity =
            fDrag < 1.0f ? kRecord.m_kVelocity - kRecord.m_kVelocity * fDrag : kZero;
    }
}

NiObject* NiPSysDragFieldModifier::CreateClone(CloningProcess& kCloning)
{
    NiPSysDragFieldModifier* pkClone = new NiPSysDragFieldModifier;
    // CopyMembers fills the inherited part. A field added to this class must be copied below and
    // also added to LoadBinary, SaveBinary and IsEqual.
    CopyMembers(pkClone, kCloning);
    pkClone->m_bUseDirection = m_bUseDirection;
    pkClone->m_kDirection = m_kDirection;
    return pkClone;
}

void NiPSysDragFieldModifier::LoadBinary(NifStream& kStream)
{
    NiPSysFieldModifier::LoadBinary(kStream);
    // The read order must match SaveBinary: base data, flag, vector.
    kStream.ReadBool(m_bUseDirection);
    kStream.ReadPoint3(m_kDirection);
}

void NiPSysDragFieldModifier::LinkObject(NifStream& kStream)
{
    NiPSysFieldModifier::LinkObject(kStream);
}

bool NiPSysDragFieldModifier::RegisterStreamables(NifStream& kStream)
{
    return NiPSysFieldModifier::RegisterStreamables(kStream);
}

void NiPSysDragFieldModifier::SaveBinary(NifStream& kStream)
{
    NiPSysFieldModifier::SaveBinary(kStream);
    kStream.WriteBool(m_bUseDirection);
    kStream.WritePoint3(m_kDirection);
}

bool NiPSysDragFieldModifier::IsEqual(NiObject* pkObject)
{
    if (!NiPSysFieldModifier::IsEqual(pkObject))
        return false;
    const NiPSysDragFieldModifier* pkOther = static_cast<NiPSysDragFieldModifier*>(pkObject);
    return m_bUseDirection == pkOther->m_bUseDirection && m_kDirection == pkOther->m_kDirection;
}

void NiPSysDragFieldModifier::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiPSysFieldModifier::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiPSysDragFieldModifier::ms_RTTI.GetName()));
    pkStrings->Add(FormatViewerBool("Use Direction", m_bUseDirection));
    pkStrings->Add(m_kDirection.FormatViewerString("Direction"));
}
