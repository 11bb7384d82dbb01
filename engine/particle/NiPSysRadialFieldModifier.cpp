/*
 * Changes particle velocities by a push along the line from the field's centre, growing with
 * distance and optionally weakened by attenuation or cut off at a maximum distance. Positions are
 * only read here; the new velocity takes effect when the particles are next moved. The step is
 * measured from each particle's last update time, so this has to run before that time is brought
 * up to date.
 */
#include "engine/particle/NiPSysRadialFieldModifier.h"

#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"
#include "engine/particle/NiPSysData.h"
#include "engine/particle/NiPSysParticleRecord.h"

#include <algorithm>
#include <cmath>

NiImplementRTTI(NiPSysRadialFieldModifier, NiPSysFieldModifier);
NiImplementCreateObject(NiPSysRadialFieldModifier)

    NiPSysRadialFieldModifier::NiPSysRadialFieldModifier() = default;

NiPSysRadialFieldModifier::NiPSysRadialFieldModifier(const char* pcName, NiAVObject* pkFieldObj,
                                                     float fMagnitude, float fAttenuation,
                                                     bool bUseMaxDistance, float fMaxDistance,
                                                     float fRadialType)
    : NiPSysFieldModifier(pcName, pkFieldObj, fMagnitude, fAttenuation, bUseMaxDistance,
                          fMaxDistance)
{
    SetRadialType(fRadialType);
}

NiPSysRadialFieldModifier::~NiPSysRadialFieldModifier() = default;

void NiPSysRadialFieldModifier::SetRadialType(float fRadialType)
{
    m_fRadialType = ClampUnit(fRadialType);
}

void NiPSysRadialFieldModifier::Update(float fTime, NiPSysData* pkData)
{
    const uint16_t usCount = pkData->GetActiveVertexCount();
    NiPSysParticleRecord* pkRecords = pkData->GetParticleRecords();
    const NiPoint3* pkPositions = pkData->GetVertices();
    if (m_fMagnitude == 0.0f || usCount == 0 || !pkRecords || !pkPositions || !m_pkFieldObj)
        return;
    const NiPoint3 kCenter = FieldFrame().m_Translate;
    // With no distance limit, and with attenuation or radial type at 0, the divisor below would
    // stay at 1, so the distance need not be worked out.
    const bool bPlain = !m_bUseMaxDistance && (m_fAttenuation == 0.0f || m_fRadialType == 0.0f);
    // Raising the squared distance to half the attenuation equals raising the distance to the
    // whole of it, which saves a square root.
    const float fHalfAttenuation = m_fAttenuation * 0.5f;

    for (uint16_t i = 0; i < usCount; ++i)
    {
        NiPSysParticleRecord& kRecord = pkRecords[i];
        const float fStep = fTime - kRecord.m_fLastUpdate;
        if (fStep == 0.0f)
            continue;
        const NiPoint3 kOffset = pkPositions[i] - kCenter;
        float fScale = fStep * m_fMagnitude;
        if (!bPlain)
        {
            const float fDistanceSqr = kOffset.SquaredLength();
            // Compares squares; a particle exactly at the limit is still pushed.
            if (m_bUseMaxDistance && fDistanceSqr > m_fMaxDistanceSqr)
                continue;
            // The floor of 1 means attenuation can weaken the push but not strengthen it. Distance
            // 4, attenuation 1 and type 0.5 give 4 * 0.5 = 2, so the push is halved.
            if (m_fAttenuation != 0.0f && fDistanceSqr != 0.0f)
                fScale /= std::max(1.0f, std::pow(fDistanceSqr, fHalfAttenuation) * m_fRadialType);
        }
        // The offset is not normalized, which makes the push grow with distance; a negative
        // magnitude pulls inwards.
        kRecord.m_kVelocity += kOffset * fScale;
    }
}

NiObject* NiPSysRadialFieldModifier::CreateClone(CloningProcess& kCloning)
{
    // The radial type is not copied: a clone starts with type 0.
    NiPSysRadialFieldModifier* pkClone = new NiPSysRadialFieldModifier;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiPSysRadialFieldModifier::LoadBinary(NifStream& kStream)
{
    // The base fields come first in the stream, as in SaveBinary.
    NiPSysFieldModifier::LoadBinary(kStream);
    kStream.ReadValue(m_fRadialType);
}

void NiPSysRadialFieldModifier::LinkObject(NifStream& kStream)
{
    NiPSysFieldModifier::LinkObject(kStream);
}

bool NiPSysRadialFieldModifier::RegisterStreamables(NifStream& kStream)
{
    return NiPSysFieldModifier::RegisterStreamables(kStream);
}

void NiPSysRadialFieldModifier::SaveBinary(NifStream& kStream)
{
    NiPSysFieldModifier::SaveBinary(kStream);
    kStream.WriteValue(m_fRadialType);
}

bool NiPSysRadialFieldModifier::IsEqual(NiObject* pkObject)
{
    return NiPSysFieldModifier::IsEqual(pkObject);
}

void NiPSysRadialFieldModifier::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiPSysFieldModifier::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiPSysRadialFieldModifier::ms_RTTI.GetName()));
    pkStrings->Add(FormatViewerFloat("RadialType", m_fRadialType));
}
