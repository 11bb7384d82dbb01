/*
 * Spins particles about an axis stored in each particle's record. OnParticleBorn picks the axis
 * and sets the rotation to angle 0; Update then reads the angle back out of the quaternion,
 * advances it and rebuilds the quaternion about the stored axis. The step runs from the particle's
 * last update time, so this modifier has to run before the position modifier stamps that time.
 */
#include "engine/particle/NiPSysRotationModifier.h"

#include "engine/main/NiMath.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"
#include "engine/main/Quaternion.h"
#include "engine/particle/NiPSysData.h"
#include "engine/particle/ParticleRandom.h"

#include <cmath>

NiImplementRTTI(NiPSysRotationModifier, NiPSysModifier);
NiImplementCreateObject(NiPSysRotationModifier)

    namespace
{
    const float kPi = 4.0f * std::atan(1.0f);
    const float kTwoPi = 2.0f * kPi;
    const float kTenPi = 10.0f * kPi; // beyond this the angle starts again at 0
} // namespace

NiPSysRotationModifier::NiPSysRotationModifier() = default;

NiPSysRotationModifier::NiPSysRotationModifier(const char* pcName, float fRotationSpeed,
                                               bool bRandomInitialAxis,
                                               const NiPoint3& kInitialAxis)
    : NiPSysModifier(pcName, ORDER_GENERAL), m_fRotationSpeed(fRotationSpeed),
      m_bRandomInitialAxis(bRandomInitialAxis), m_kInitialAxis(kInitialAxis)
{
}

NiPSysRotationModifier::~NiPSysRotationModifier() = default;

void NiPSysRotationModifier::OnParticleBorn(NiPSysData* pkData, uint16_t usSlot)
{
    // Rotations are optional in the data, and the slot is checked against capacity rather than the
    // active count, as a new particle may not be active yet.
    if (!pkData || !pkData->GetRotations() || !pkData->GetParticleRecords() ||
        usSlot >= pkData->GetCapacity())
        return;
    NiPoint3 kAxis = m_kInitialAxis;
    if (m_bRandomInitialAxis)
    {
        const float z = std::cos(ParticleRandom::Unit() * kPi);
        const float fPhi = ParticleRandom::Unit() * kTwoPi;
        // This radius gives the axis length 1: z of 0.6 leaves 0.8 for the x and y part.
        const float fRadius = NiSqrt(1.0f - z * z);
        kAxis = NiPoint3(std::cos(fPhi) * fRadius, std::sin(fPhi) * fRadius, z);
    }
    // The axis is kept in the record because a quaternion for angle 0 is the same whatever the
    // axis, so it could not be read back from there.
    pkData->GetParticleRecords()[usSlot].m_kRotationAxis = kAxis;
    pkData->GetRotations()[usSlot].FromAngleAxis(0.0f, kAxis);
}

void NiPSysRotationModifier::Update(float fTime, NiPSysData* pkData)
{
    Quaternion* pkRotations = pkData->GetRotations();
    NiPSysParticleRecord* pkRecords = pkData->GetParticleRecords();
    if (!pkRotations || !pkRecords)
        return;
    for (uint16_t i = 0; i < pkData->GetActiveVertexCount(); ++i)
    {
        const NiPSysParticleRecord& kRecord = pkRecords[i];
        float fAngle = 0.0f;
        NiPoint3 kIgnored;
        pkRotations[i].ToAngleAxis(fAngle, kIgnored);
        // The speed is in radians per second, so a step of 0.5 at speed 2 adds 1 radian.
        fAngle += (fTime - kRecord.m_fLastUpdate) * m_fRotationSpeed;
        // Restarting very large angles keeps the loop below short, at about four rounds. An angle
        // of 7 becomes about 0.717 after one round.
        if (fAngle > kTenPi)
            fAngle = 0.0f;
        else
            while (fAngle > kTwoPi)
                fAngle -= kTwoPi;
        pkRotations[i].FromAngleAxis(fAngle, kRecord.m_kRotationAxis);
    }
}

NiObject* NiPSysRotationModifier::CreateClone(CloningProcess& kCloning)
{
    NiPSysRotationModifier* pkClone = new NiPSysRotationModifier;
    CopyMembers(pkClone, kCloning);
    pkClone->m_fRotationSpeed = m_fRotationSpeed;
    pkClone->m_bRandomInitialAxis = m_bRandomInitialAxis;
    pkClone->m_kInitialAxis = m_kInitialAxis;
    return pkClone;
}

void NiPSysRotationModifier::LoadBinary(NifStream& kStream)
{
    // The order of reads has to match the writes in SaveBinary.
    NiPSysModifier::LoadBinary(kStream);
    kStream.ReadValue(m_fRotationSpeed);
    kStream.ReadBool(m_bRandomInitialAxis);
    kStream.ReadPoint3(m_kInitialAxis);
}

void NiPSysRotationModifier::LinkObject(NifStream& kStream)
{
    NiPSysModifier::LinkObject(kStream);
}

bool NiPSysRotationModifier::RegisterStreamables(NifStream& kStream)
{
    return NiPSysModifier::RegisterStreamables(kStream);
}

void NiPSysRotationModifier::SaveBinary(NifStream& kStream)
{
    NiPSysModifier::SaveBinary(kStream);
    kStream.WriteValue(m_fRotationSpeed);
    kStream.WriteBool(m_bRandomInitialAxis);
    kStream.WritePoint3(m_kInitialAxis);
}

bool NiPSysRotationModifier::IsEqual(NiObject* pkObject)
{
    // The cast below relies on the base comparison having passed.
    if (!NiPSysModifier::IsEqual(pkObject))
        return false;
    const NiPSysRotationModifier* pkOther = static_cast<NiPSysRotationModifier*>(pkObject);
    return m_fRotationSpeed == pkOther->m_fRotationSpeed &&
           m_bRandomInitialAxis == pkOther->m_bRandomInitialAxis &&
           m_kInitialAxis == pkOther->m_kInitialAxis;
}

void NiPSysRotationModifier::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiPSysModifier::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiPSysRotationModifier::ms_RTTI.GetName()));
    pkStrings->Add(FormatViewerFloat("Rotation Speed", m_fRotationSpeed));
    pkStrings->Add(FormatViewerBool("Random Initial Axis", m_bRandomInitialAxis));
    pkStrings->Add(m_kInitialAxis.FormatViewerString("Initial Axis"));
}
