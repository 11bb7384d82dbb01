/*
 * Adds random velocity to particles near a field object at intervals derived from a frequency.
 * SetFrequency is the one place that turns the frequency into the interval, so construction,
 * cloning and loading all go through it. Update compares the time with the last kick and, when one
 * is due, gives the active particles in range a kick that can weaken with distance from the field
 * object. The interval and the last kick time aren't streamed.
 */
#include "engine/particle/NiPSysTurbulenceFieldModifier.h"

#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"
#include "engine/particle/NiPSysData.h"
#include "engine/particle/NiPSysParticleRecord.h"
#include "engine/particle/ParticleRandom.h"

NiImplementRTTI(NiPSysTurbulenceFieldModifier, NiPSysFieldModifier);
NiImplementCreateObject(NiPSysTurbulenceFieldModifier)

    NiPSysTurbulenceFieldModifier::NiPSysTurbulenceFieldModifier() = default;

NiPSysTurbulenceFieldModifier::NiPSysTurbulenceFieldModifier(const char* pcName,
                                                             NiAVObject* pkFieldObj,
                                                             float fMagnitude, float fAttenuation,
                                                             bool bUseMaxDistance,
                                                             float fMaxDistance, float fFrequency)
    : NiPSysFieldModifier(pcName, pkFieldObj, fMagnitude, fAttenuation, bUseMaxDistance,
                          fMaxDistance)
{
    SetFrequency(fFrequency);
}

NiPSysTurbulenceFieldModifier::~NiPSysTurbulenceFieldModifier() = default;

void NiPSysTurbulenceFieldModifier::SetFrequency(float fFrequency)
{
    m_fFrequency = fFrequency;
    // A frequency of 4 gives an interval of 0.25. Zero, negative and tiny frequencies get 10000,
    // which avoids a division by zero and joins up with 1 / 0.0001.
    m_fKickInterval = fFrequency < 0.0001f ? 10000.0f : 1.0f / fFrequency;
}

void NiPSysTurbulenceFieldModifier::Update(float fTime, NiPSysData* pkData)
{
    // Between two kicks the particles keep their velocity; a time before the last kick kicks.
    if (fTime >= m_fLastKickTime && fTime < m_fLastKickTime + m_fKickInterval)
        return;
    // Set before the checks below, so an interval also starts when there is nothing to kick. It
    // restarts from the current time and missed kicks aren't made up: with interval 0.25, a kick
    // at 1.3 puts the next at 1.55 or later.
    m_fLastKickTime = fTime;

    const uint16_t usCount = pkData->GetActiveVertexCount();
    NiPSysParticleRecord* pkRecords = pkData->GetParticleRecords();
    const NiPoint3* pkPositions = pkData->GetVertices();
    if (m_fMagnitude == 0.0f || usCount == 0 || !pkRecords || !pkPositions || !m_pkFieldObj)
        return;
    // Only the field object's position matters; its rotation doesn't turn the random kicks.
    const NiPoint3 kCenter = FieldFrame().m_Translate;

    for (uint16_t i = 0; i < usCount; ++i)
    {
        const NiPoint3 kOffset = pkPositions[i] - kCenter;
        float fScale = m_fMagnitude;
        if (m_fAttenuation != 0.0f)
        {
            const float fDistance = kOffset.Length();
            if (m_bUseMaxDistance && fDistance > m_fMaxDistance)
                continue;
            // Full strength at the centre, falling with distance: magnitude 6, attenuation 0.5 and
            // distance 4 give 6 / 3 = 2.
            fScale = m_fMagnitude / (fDistance * m_fAttenuation + 1.0f);
        }
        else if (m_bUseMaxDistance && kOffset.SquaredLength() > m_fMaxDistanceSqr)
        {
            // Without attenuation the squared distance is enough, which saves a square root.
            // Skipped particles use up no random numbers.
            continue;
        }
        // Separate variables fix the order of the draws; as constructor arguments the calls could
        // be evaluated in any order.
        const float x = ParticleRandom::Symmetric();
        const float y = ParticleRandom::Symmetric();
        const float z = ParticleRandom::Symmetric();
        pkRecords[i].m_kVelocity += NiPoint3(x, y, z) * fScale;
    }
}

NiObject* NiPSysTurbulenceFieldModifier::CreateClone(CloningProcess& kCloning)
{
    NiPSysTurbulenceFieldModifier* pkClone = new NiPSysTurbulenceFieldModifier;
    CopyMembers(pkClone, kCloning);
    // Sets the clone's interval as well. Its last kick time stays at the default, so the clone
    // kicks on its first update.
    pkClone->SetFrequency(m_fFrequency);
    return pkClone;
}

void NiPSysTurbulenceFieldModifier::LoadBinary(NifStream& kStream)
{
    NiPSysFieldModifier::LoadBinary(kStream);
    float fFrequency = 0.0f;
    kStream.ReadValue(fFrequency);
    SetFrequency(fFrequency);
}

void NiPSysTurbulenceFieldModifier::LinkObject(NifStream& kStream)
{
    NiPSysFieldModifier::LinkObject(kStream);
}

bool NiPSysTurbulenceFieldModifier::RegisterStreamables(NifStream& kStream)
{
    return NiPSysFieldModifier::RegisterStreamables(kStream);
}

void NiPSysTurbulenceFieldModifier::SaveBinary(NifStream& kStream)
{
    NiPSysFieldModifier::SaveBinary(kStream);
    kStream.WriteValue(m_fFrequency);
}

bool NiPSysTurbulenceFieldModifier::IsEqual(NiObject* pkObject)
{
    return NiPSysFieldModifier::IsEqual(pkObject) &&
           m_fFrequency == static_cast<NiPSysTurbulenceFieldModifier*>(pkObject)->m_fFrequency;
}

void NiPSysTurbulenceFieldModifier::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiPSysFieldModifier::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiPSysTurbulenceFieldModifier::ms_RTTI.GetName()));
    pkStrings->Add(FormatViewerFloat("Frequency", m_fFrequency));
}
