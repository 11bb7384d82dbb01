/*
 * Blows particles along a wind direction by raising their velocity until it reaches the wind's
 * speed in that direction. Update builds the wind from direction, magnitude and a share of the
 * field object's own motion, then treats each particle by range, spread cone and attenuation. A
 * shorter loop handles the plain case without attenuation, inherited motion or spread. The field's
 * position and time are kept between updates to measure its motion, and the setters keep the unit
 * direction and the 0..1 values consistent.
 */
#include "engine/particle/NiPSysAirFieldModifier.h"

#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"
#include "engine/particle/NiPSysData.h"
#include "engine/particle/NiPSysParticleRecord.h"

#include <cmath>
#include <numbers>

NiImplementRTTI(NiPSysAirFieldModifier, NiPSysFieldModifier);
NiImplementCreateObject(NiPSysAirFieldModifier)

    NiPSysAirFieldModifier::NiPSysAirFieldModifier()
{
    // Passes the default direction through the setter so that the unit direction is derived from
    // it.
    SetDirection(m_kDirection);
}

NiPSysAirFieldModifier::NiPSysAirFieldModifier(const char* pcName, NiAVObject* pkFieldObj,
                                               float fMagnitude, float fAttenuation,
                                               bool bUseMaxDistance, float fMaxDistance,
                                               const NiPoint3& kDirection, float fAirFriction,
                                               float fInheritVelocity, bool bInheritRotation,
                                               bool bComponentOnly, bool bEnableSpread,
                                               float fSpread)
    : NiPSysFieldModifier(pcName, pkFieldObj, fMagnitude, fAttenuation, bUseMaxDistance,
                          fMaxDistance),
      m_bInheritRotation(bInheritRotation), m_bComponentOnly(bComponentOnly),
      m_bEnableSpread(bEnableSpread)
{
    // The setters are used instead of initialisers so that the direction is normalised and the
    // three shares are limited.
    SetDirection(kDirection);
    SetAirFriction(fAirFriction);
    SetInheritVelocity(fInheritVelocity);
    SetSpread(fSpread);
}

NiPSysAirFieldModifier::~NiPSysAirFieldModifier() = default;

// Keeps the direction as given, for saving and comparing, beside the unit vector that Update uses.
// A zero direction has no unit vector and falls back to +X, so the wind still has a direction.
void NiPSysAirFieldModifier::SetDirection(const NiPoint3& kDirection)
{
    m_kDirection = kDirection;
    m_kUnitDirection = kDirection;
    m_kUnitDirection.Normalize();
    if (m_kUnitDirection == NiPoint3(0.0f, 0.0f, 0.0f))
        m_kUnitDirection = NiPoint3(1.0f, 0.0f, 0.0f);
}

void NiPSysAirFieldModifier::SetAirFriction(float fValue)
{
    m_fAirFriction = ClampUnit(fValue);
}

void NiPSysAirFieldModifier::SetInheritVelocity(float fValue)
{
    m_fInheritVelocity = ClampUnit(fValue);
}

void NiPSysAirFieldModifier::SetSpread(float fValue)
{
    m_fSpread = ClampUnit(fValue);
}

void NiPSysAirFieldModifier::Update(float fTime, NiPSysData* pkData)
{
    const uint16_t usCount = pkData->GetActiveVertexCount();
    NiPSysParticleRecord* pkRecords = pkData->GetParticleRecords();
    const NiPoint3* pkPositions = pkData->GetVertices();
    // Without a field object there is no centre to measure from, so the particles are left alone.
    if (usCount == 0 || !pkRecords || !pkPositions || !m_pkFieldObj)
        return;
    const SpatialTransform kFrame = FieldFrame();
    const NiPoint3 kCenter = kFrame.m_Translate;
    // With inherited rotation the wind turns with the field object; otherwise the unit direction
    // is used as it stands.
    const NiPoint3 kDirection =
        m_bInheritRotation ? kFrame.m_Rotate * m_kUnitDirection : m_kUnitDirection;

    if (m_fAttenuation == 0.0f && m_fInheritVelocity == 0.0f && !m_bEnableSpread)
    {
        if (m_fMagnitude == 0.0f)
            return;
        // Recorded although this path does not use it, so that inherited velocity switched on
        // later is measured from a recent position.
        m_kLastFieldPosition = kCenter;
        m_fLastUpdateTime = fTime;
        const NiPoint3 kTarget = kDirection * m_fMagnitude;
        for (uint16_t i = 0; i < usCount; ++i)
        {
            NiPSysParticleRecord& kRecord = pkRecords[i];
            const float fStep = fTime - kRecord.m_fLastUpdate;
            if (fStep == 0.0f || (m_bUseMaxDistance &&
                                  (pkPositions[i] - kCenter).SquaredLength() > m_fMaxDistanceSqr))
                continue;
            // The dot product is negative while the speed along the target is below the target's
            // own. With target (10,0,0) and velocity (4,3,0) it is -60, so a step of 0.1 at
            // friction 0.5 adds 0.5 to x. At x = 10 it is 0 and nothing is added, so faster
            // particles are not slowed.
            if ((kRecord.m_kVelocity - kTarget).Dot(kTarget) < 0.0f)
                kRecord.m_kVelocity += kTarget * (fStep * m_fAirFriction);
        }
        return;
    }

    // The field object's own velocity since the last update, when there was one.
    NiPoint3 kFieldVelocity(0.0f, 0.0f, 0.0f);
    // The first update has no earlier sample, and a repeated time would divide by zero; both leave
    // the field velocity at zero. A field that moved 2 units in 0.5 seconds with a share of 0.25
    // contributes a speed of 1.
    if (m_kLastFieldPosition != NiPoint3(UNSET, UNSET, UNSET) && m_fLastUpdateTime != UNSET &&
        fTime != m_fLastUpdateTime)
    {
        kFieldVelocity =
            (kCenter - m_kLastFieldPosition) * m_fInheritVelocity / (fTime - m_fLastUpdateTime);
    }
    // Must follow the velocity calculation, which needs the old sample, and precede the return for
    // zero wind, so that a still field keeps its sample current.
    m_kLastFieldPosition = kCenter;
    m_fLastUpdateTime = fTime;

    const NiPoint3 kWind = kDirection * m_fMagnitude + kFieldVelocity;
    if (kWind.SquaredLength() == 0.0f)
        return;
    NiPoint3 kWindDirection = kWind;
    const float fWindSpeed = kWindDirection.Normalize();
    // The spread scales a half angle of up to 90 degrees: 1 gives a limit of 0, the whole half
    // space ahead, 0.5 gives about 0.707, a 45 degree half angle, and 0 gives 1, just the wind's
    // axis.
    const float fConeLimit =
        m_bEnableSpread ? std::cos(std::numbers::pi_v<float> * 0.5f * m_fSpread) : 0.0f;

    for (uint16_t i = 0; i < usCount; ++i)
    {
        NiPSysParticleRecord& kRecord = pkRecords[i];
        const float fStep = fTime - kRecord.m_fLastUpdate;
        if (fStep == 0.0f)
            continue;
        const NiPoint3 kOffset = pkPositions[i] - kCenter;
        if (m_bUseMaxDistance && kOffset.SquaredLength() > m_fMaxDistanceSqr)
            continue;
        NiPoint3 kTarget = kWind;
        if (m_bEnableSpread)
        {
            NiPoint3 kOutward = kOffset;
            kOutward.Normalize();
            if (kOutward.Dot(kWindDirection) < fConeLimit)
                continue;
            // Inside the cone each particle is pushed straight away from the centre at the wind's
            // speed, not parallel to the wind.
            kTarget = kOutward * fWindSpeed;
        }
        if ((kRecord.m_kVelocity - kTarget).Dot(kTarget) >= 0.0f)
            continue;
        float fScale = fStep;
        // Attenuation needs a maximum distance to fade towards: at distance 5 of 10 with
        // attenuation 2 the step is scaled by 0.25, and at the limit by 0. The range test above
        // keeps the base of the power from going negative, provided m_fMaxDistanceSqr matches
        // m_fMaxDistance.
        if (m_bUseMaxDistance && m_fAttenuation != 0.0f)
            fScale = fStep * std::pow(1.0f - kOffset.Length() / m_fMaxDistance, m_fAttenuation);
        kRecord.m_kVelocity += kTarget * (fScale * m_fAirFriction);
    }
}

NiObject* NiPSysAirFieldModifier::CreateClone(CloningProcess& kCloning)
{
    NiPSysAirFieldModifier* pkClone = new NiPSysAirFieldModifier;
    CopyMembers(pkClone, kCloning);
    // Using the setter rebuilds the clone's unit direction together with the raw one.
    pkClone->SetDirection(m_kDirection);
    pkClone->m_fAirFriction = m_fAirFriction;
    pkClone->m_fInheritVelocity = m_fInheritVelocity;
    pkClone->m_bInheritRotation = m_bInheritRotation;
    pkClone->m_bComponentOnly = m_bComponentOnly;
    pkClone->m_bEnableSpread = m_bEnableSpread;
    pkClone->m_fSpread = m_fSpread;
    return pkClone;
}

void NiPSysAirFieldModifier::LoadBinary(NifStream& kStream)
{
    NiPSysFieldModifier::LoadBinary(kStream);
    NiPoint3 kDirection;
    kStream.ReadPoint3(kDirection);
    // The file holds just the raw direction, so the unit vector is derived again here. The reads
    // must keep the order in which SaveBinary writes.
    SetDirection(kDirection);
    kStream.ReadValue(m_fAirFriction);
    kStream.ReadValue(m_fInheritVelocity);
    kStream.ReadBool(m_bInheritRotation);
    kStream.ReadBool(m_bComponentOnly);
    kStream.ReadBool(m_bEnableSpread);
    kStream.ReadValue(m_fSpread);
}

void NiPSysAirFieldModifier::LinkObject(NifStream& kStream)
{
    NiPSysFieldModifier::LinkObject(kStream);
}

bool NiPSysAirFieldModifier::RegisterStreamables(NifStream& kStream)
{
    return NiPSysFieldModifier::RegisterStreamables(kStream);
}

void NiPSysAirFieldModifier::SaveBinary(NifStream& kStream)
{
    NiPSysFieldModifier::SaveBinary(kStream);
    kStream.WritePoint3(m_kDirection);
    kStream.WriteValue(m_fAirFriction);
    kStream.WriteValue(m_fInheritVelocity);
    kStream.WriteBool(m_bInheritRotation);
    kStream.WriteBool(m_bComponentOnly);
    kStream.WriteBool(m_bEnableSpread);
    kStream.WriteValue(m_fSpread);
}

bool NiPSysAirFieldModifier::IsEqual(NiObject* pkObject)
{
    if (!NiPSysFieldModifier::IsEqual(pkObject))
        return false;
    const NiPSysAirFieldModifier* pkOther = static_cast<NiPSysAirFieldModifier*>(pkObject);
    return m_kDirection == pkOther->m_kDirection;
}

void NiPSysAirFieldModifier::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiPSysFieldModifier::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiPSysAirFieldModifier::ms_RTTI.GetName()));
    pkStrings->Add(m_kDirection.FormatViewerString("Direction"));
    pkStrings->Add(m_kUnitDirection.FormatViewerString("Unit Direction"));
    pkStrings->Add(FormatViewerFloat("AirFriction", m_fAirFriction));
    pkStrings->Add(FormatViewerFloat("Inherit Velocity", m_fInheritVelocity));
    pkStrings->Add(FormatViewerBool("Inherit Rotation", m_bInheritRotation));
    pkStrings->Add(FormatViewerBool("Component Only", m_bComponentOnly));
    pkStrings->Add(FormatViewerBool("Enable Spread", m_bEnableSpread));
    pkStrings->Add(FormatViewerFloat("Spread", m_fSpread));
}
