/*
 * Adds velocity to particles along one direction, which turns with the field object. SetDirection
 * keeps the direction as given plus a unit copy; the given one is saved and compared, the unit one
 * is used in Update. Each update turns the unit direction into the system's space, then scales the
 * push for each particle by its own time step, the magnitude and, if set, the falloff with
 * distance. Positions are only read here.
 */
#include "engine/particle/NiPSysGravityFieldModifier.h"

#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"
#include "engine/particle/NiPSysData.h"
#include "engine/particle/NiPSysParticleRecord.h"

#include <algorithm>
#include <cmath>

NiImplementRTTI(NiPSysGravityFieldModifier, NiPSysFieldModifier);
NiImplementCreateObject(NiPSysGravityFieldModifier)

    NiPSysGravityFieldModifier::NiPSysGravityFieldModifier() = default;

NiPSysGravityFieldModifier::NiPSysGravityFieldModifier(const char* pcName, NiAVObject* pkFieldObj,
                                                       float fMagnitude, float fAttenuation,
                                                       bool bUseMaxDistance, float fMaxDistance,
                                                       const NiPoint3& kDirection)
    : NiPSysFieldModifier(pcName, pkFieldObj, fMagnitude, fAttenuation, bUseMaxDistance,
                          fMaxDistance)
{
    // Replaces the default of both direction members at once.
    SetDirection(kDirection);
}

NiPSysGravityFieldModifier::~NiPSysGravityFieldModifier() = default;

void NiPSysGravityFieldModifier::SetDirection(const NiPoint3& kDirection)
{
    m_kDirection = kDirection;
    m_kUnitDirection = kDirection;
    m_kUnitDirection.Normalize();
}

void NiPSysGravityFieldModifier::Update(float fTime, NiPSysData* pkData)
{
    const uint16_t usCount = pkData->GetActiveVertexCount();
    NiPSysParticleRecord* pkRecords = pkData->GetParticleRecords();
    const NiPoint3* pkPositions = pkData->GetVertices();
    // The field object is tested here because FieldFrame uses it without a check.
    if (m_fMagnitude == 0.0f || usCount == 0 || !pkRecords || !pkPositions || !m_pkFieldObj)
        return;
    const SpatialTransform kFrame = FieldFrame();
    const NiPoint3& kCenter = kFrame.m_Translate;
    // Only the rotation is applied, since a direction must not be shifted by the field object's
    // position.
    const NiPoint3 kAxis = kFrame.m_Rotate * m_kUnitDirection;
    // With neither limit nor falloff the distance has no effect, so the loop can skip working it
    // out.
    const bool bPlain = !m_bUseMaxDistance && m_fAttenuation == 0.0f;
    // The loop has the squared distance, and raising that to half the attenuation equals raising
    // the distance to the full attenuation. This saves a square root.
    const float fHalfAttenuation = m_fAttenuation * 0.5f;

    for (uint16_t i = 0; i < usCount; ++i)
    {
        NiPSysParticleRecord& kRecord = pkRecords[i];
        // Each particle has its own last update time, so the step can differ between particles.
        // That time is not advanced here.
        const float fStep = fTime - kRecord.m_fLastUpdate;
        if (fStep == 0.0f)
            continue;
        float fScale = fStep;
        if (!bPlain)
        {
            const float fDistanceSqr = (pkPositions[i] - kCenter).SquaredLength();
            // Compares squares, so a particle exactly at the maximum distance is still pushed.
            if (m_bUseMaxDistance && fDistanceSqr > m_fMaxDistanceSqr)
                continue;
            if (m_fAttenuation != 0.0f && fDistanceSqr != 0.0f)
                fScale = fStep / std::max(1.0f, std::pow(fDistanceSqr, fHalfAttenuation));
        }
        kRecord.m_kVelocity += kAxis * (fScale * m_fMagnitude);
    }
}

NiObject* NiPSysGravityFieldModifier::CreateClone(CloningProcess& kCloning)
{
    NiPSysGravityFieldModifier* pkClone = new NiPSysGravityFieldModifier;
    CopyMembers(pkClone, kCloning);
    // CopyMembers is the base's and does not know these two fields, so they are copied by hand.
    pkClone->m_kDirection = m_kDirection;
    pkClone->m_kUnitDirection = m_kUnitDirection;
    return pkClone;
}

void NiPSysGravityFieldModifier::LoadBinary(NifStream& kStream)
{
    NiPSysFieldModifier::LoadBinary(kStream);
    NiPoint3 kDirection;
    kStream.ReadPoint3(kDirection);
    // The unit direction is not in the stream and has to be derived again after loading.
    SetDirection(kDirection);
}

void NiPSysGravityFieldModifier::LinkObject(NifStream& kStream)
{
    NiPSysFieldModifier::LinkObject(kStream);
}

bool NiPSysGravityFieldModifier::RegisterStreamables(NifStream& kStream)
{
    return NiPSysFieldModifier::RegisterStreamables(kStream);
}

void NiPSysGravityFieldModifier::SaveBinary(NifStream& kStream)
{
    NiPSysFieldModifier::SaveBinary(kStream);
    kStream.WritePoint3(m_kDirection);
}

bool NiPSysGravityFieldModifier::IsEqual(NiObject* pkObject)
{
    if (!NiPSysFieldModifier::IsEqual(pkObject))
        return false;
    const NiPSysGravityFieldModifier* pkOther = static_cast<NiPSysGravityFieldModifier*>(pkObject);
    // Compares directions as given, so (0, -2, 0) and (0, -1, 0) differ although they push alike.
    return m_kDirection == pkOther->m_kDirection;
}

void NiPSysGravityFieldModifier::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiPSysFieldModifier::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiPSysGravityFieldModifier::ms_RTTI.GetName()));
    pkStrings->Add(m_kDirection.FormatViewerString("Direction"));
}
