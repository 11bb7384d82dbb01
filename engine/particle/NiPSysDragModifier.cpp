/*
 * Removes part of each live particle's velocity along one axis of a drag object and leaves the
 * motion across that axis alone. Update brings the object's centre and axis into the particle
 * system's space, weakens the drag by distance and scales it by the time since the particle's last
 * update. The drag object is a plain pointer, so it needs extra steps elsewhere: cloning copies it
 * first and exchanges it in ProcessClone, and loading reads a link that LinkObject later resolves.
 */
#include "engine/particle/NiPSysDragModifier.h"

#include "engine/main/NiAVObject.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"
#include "engine/particle/NiPSysData.h"
#include "engine/particle/ParticleLinks.h"

NiImplementRTTI(NiPSysDragModifier, NiPSysModifier);
NiImplementCreateObject(NiPSysDragModifier)

    namespace
{
    // Drag per second: the fraction is scaled by 30 per second of the step.
    constexpr float kDragRate = 30.000029f;
} // namespace

NiPSysDragModifier::NiPSysDragModifier() = default;

NiPSysDragModifier::NiPSysDragModifier(const char* pcName, NiAVObject* pkDragObj,
                                       const NiPoint3& kDragAxis, float fPercentage, float fRange,
                                       float fRangeFalloff)
    : NiPSysModifier(pcName, ORDER_FORCE), m_pkDragObj(pkDragObj), m_kDragAxis(kDragAxis),
      m_fPercentage(fPercentage), m_fRange(fRange), m_fRangeFalloff(fRangeFalloff)
{
}

NiPSysDragModifier::~NiPSysDragModifier() = default;

void NiPSysDragModifier::Update(float fTime, NiPSysData* pkData)
{
    NiPSysParticleRecord* pkRecords = pkData->GetParticleRecords();
    const NiPoint3* pkPositions = pkData->GetVertices();
    // Written as a negated comparison so that a NaN percentage also stops here, along with zero
    // and negative ones.
    if (!(m_fPercentage > 0.0f) || pkData->GetActiveVertexCount() == 0 || !m_pkDragObj ||
        !pkRecords || !pkPositions)
        return;
    // The frame is expressed in the system's space because the particle positions are held there.
    const SpatialTransform kFrame = ParticleLinks::ObjectToSystem(m_pkTarget, m_pkDragObj);
    const NiPoint3& kCenter = kFrame.m_Translate;
    NiPoint3 kAxis = kFrame.m_Rotate * m_kDragAxis;
    kAxis.Normalize();
    const float fAxisLengthSquared = kAxis.Dot(kAxis);
    // An axis without length gives no direction to damp, and the projection in the loop divides by
    // this value.
    if (fAxisLengthSquared == 0.0f)
        return;

    for (uint16_t i = 0; i < pkData->GetActiveVertexCount(); ++i)
    {
        NiPSysParticleRecord& kRecord = pkRecords[i];
        const float fDistance = (pkPositions[i] - kCenter).Length();
        float fStrength = m_fPercentage;
        if (fDistance > m_fRange)
        {
            // Past this test the distance lies strictly between range and falloff, so the falloff
            // is larger than the range and the division below cannot be by zero.
            if (fDistance >= m_fRangeFalloff)
                continue;
            // Linear fade: with range 10 and falloff 20, a particle at distance 15 keeps half of
            // the percentage.
            fStrength *= 1.0f - (fDistance - m_fRange) / (m_fRangeFalloff - m_fRange);
        }
        // A step of 1/30 second gives about 1, so the percentage is the share removed per
        // thirtieth of a second. At 0.05 and a step of 1/60 second, about 0.025 of the axis
        // component goes.
        const float fK = (fTime - kRecord.m_fLastUpdate) * kDragRate;
        const float fAlong = kRecord.m_kVelocity.Dot(kAxis) / fAxisLengthSquared;
        // Long steps are capped at removing the whole axis component. A larger share would push
        // the particle backwards along the axis.
        if (fK * fStrength > 1.0f)
            kRecord.m_kVelocity -= kAxis * fAlong;
        else
            kRecord.m_kVelocity -= kAxis * (fStrength * fK * fAlong);
    }
}

NiObject* NiPSysDragModifier::CreateClone(CloningProcess& kCloning)
{
    NiPSysDragModifier* pkClone = new NiPSysDragModifier;
    CopyMembers(pkClone, kCloning);
    // The clone points at the original's drag object for now; ProcessClone exchanges it later.
    pkClone->m_pkDragObj = m_pkDragObj;
    pkClone->m_kDragAxis = m_kDragAxis;
    pkClone->m_fPercentage = m_fPercentage;
    pkClone->m_fRange = m_fRange;
    pkClone->m_fRangeFalloff = m_fRangeFalloff;
    return pkClone;
}

void NiPSysDragModifier::ProcessClone(CloningProcess& kCloning)
{
    NiPSysModifier::ProcessClone(kCloning);
    // Runs after the clones have been made, when the drag object may have a clone of its own to
    // point at.
    if (auto* pkClone = ParticleLinks::CloneOf<NiPSysDragModifier>(kCloning, this))
        pkClone->m_pkDragObj = ParticleLinks::ClonedOrSame(kCloning, m_pkDragObj);
}

void NiPSysDragModifier::LoadBinary(NifStream& kStream)
{
    NiPSysModifier::LoadBinary(kStream);
    // Only the link is read here. The pointer is set in LinkObject, and the read keeps the values
    // below in step with SaveBinary.
    kStream.ReadLinkID();
    kStream.ReadPoint3(m_kDragAxis);
    kStream.ReadValue(m_fPercentage);
    kStream.ReadValue(m_fRange);
    kStream.ReadValue(m_fRangeFalloff);
}

void NiPSysDragModifier::LinkObject(NifStream& kStream)
{
    // The base class goes first because ResolveNextLink hands out links in sequence, so the base's
    // links must be taken before the drag object's.
    NiPSysModifier::LinkObject(kStream);
    m_pkDragObj = static_cast<NiAVObject*>(kStream.ResolveNextLink(&NiAVObject::ms_RTTI));
}

bool NiPSysDragModifier::RegisterStreamables(NifStream& kStream)
{
    return NiPSysModifier::RegisterStreamables(kStream);
}

void NiPSysDragModifier::SaveBinary(NifStream& kStream)
{
    NiPSysModifier::SaveBinary(kStream);
    kStream.SaveLinkID(m_pkDragObj);
    kStream.WritePoint3(m_kDragAxis);
    kStream.WriteValue(m_fPercentage);
    kStream.WriteValue(m_fRange);
    kStream.WriteValue(m_fRangeFalloff);
}

bool NiPSysDragModifier::IsEqual(NiObject* pkObject)
{
    if (!NiPSysModifier::IsEqual(pkObject))
        return false;
    // The cast relies on the base comparison having turned away objects of another class.
    NiPSysDragModifier* pkOther = static_cast<NiPSysDragModifier*>(pkObject);
    return ParticleLinks::LinksEqual(m_pkDragObj, pkOther->m_pkDragObj) &&
           m_kDragAxis == pkOther->m_kDragAxis && m_fPercentage == pkOther->m_fPercentage &&
           m_fRange == pkOther->m_fRange && m_fRangeFalloff == pkOther->m_fRangeFalloff;
}

void NiPSysDragModifier::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiPSysModifier::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiPSysDragModifier::ms_RTTI.GetName()));
    pkStrings->Add(FormatViewerString("Drag Object", ParticleLinks::NameOrNone(m_pkDragObj)));
    pkStrings->Add(m_kDragAxis.FormatViewerString("Drag Axis"));
    pkStrings->Add(FormatViewerFloat("Percentage", m_fPercentage));
    pkStrings->Add(FormatViewerFloat("Range", m_fRange));
    pkStrings->Add(FormatViewerFloat("RangeFalloff", m_fRangeFalloff));
}
