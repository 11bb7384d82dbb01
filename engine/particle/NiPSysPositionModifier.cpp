/*
 * Moves particles along their velocities up to the update time. It first makes newly added
 * particles active, then steps each active one from its own last update time, so particles born
 * partway through a frame move only for the time they have existed. It also stamps that last
 * update time, which other modifiers use to measure their step.
 */
#include "engine/particle/NiPSysPositionModifier.h"

#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"
#include "engine/particle/NiPSysData.h"

NiImplementRTTI(NiPSysPositionModifier, NiPSysModifier);
NiImplementCreateObject(NiPSysPositionModifier)

    NiPSysPositionModifier::NiPSysPositionModifier() = default;

NiPSysPositionModifier::NiPSysPositionModifier(const char* pcName)
    : NiPSysModifier(pcName, ORDER_POS_UPDATE)
{
}

NiPSysPositionModifier::~NiPSysPositionModifier() = default;

void NiPSysPositionModifier::Update(float fTime, NiPSysData* pkData)
{
    // Has to come before the pointers and the active count are read, so that the loop includes the
    // particles just added.
    pkData->CommitAddedParticles();
    NiPSysParticleRecord* pkRecords = pkData->GetParticleRecords();
    NiPoint3* pkPositions = pkData->GetVertices();
    if (!pkRecords || !pkPositions)
        return;
    for (uint16_t i = 0; i < pkData->GetActiveVertexCount(); ++i)
    {
        NiPSysParticleRecord& kRecord = pkRecords[i];
        // A particle last updated at 2.0 moves by 0.1 of its velocity when fTime is 2.1.
        pkPositions[i] += kRecord.m_kVelocity * (fTime - kRecord.m_fLastUpdate);
        // Modifiers that measure fTime minus this value get a step of zero if they run after this
        // one.
        kRecord.m_fLastUpdate = fTime;
    }
}

NiObject* NiPSysPositionModifier::CreateClone(CloningProcess& kCloning)
{
    NiPSysPositionModifier* pkClone = new NiPSysPositionModifier;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiPSysPositionModifier::LoadBinary(NifStream& kStream)
{
    NiPSysModifier::LoadBinary(kStream);
}

void NiPSysPositionModifier::LinkObject(NifStream& kStream)
{
    NiPSysModifier::LinkObject(kStream);
}

bool NiPSysPositionModifier::RegisterStreamables(NifStream& kStream)
{
    return NiPSysModifier::RegisterStreamables(kStream);
}

void NiPSysPositionModifier::SaveBinary(NifStream& kStream)
{
    NiPSysModifier::SaveBinary(kStream);
}

bool NiPSysPositionModifier::IsEqual(NiObject* pkObject)
{
    return NiPSysModifier::IsEqual(pkObject);
}

void NiPSysPositionModifier::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiPSysModifier::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiPSysPositionModifier::ms_RTTI.GetName()));
}
