/*
 * Adds the elapsed time to each particle's age and removes those that have outlived their life
 * span, first letting an optional spawn modifier create new particles from the dying one. The
 * spawn modifier is a plain pointer without a reference, so cloning and streaming treat it as a
 * link to be resolved in a later pass.
 */
#include "engine/particle/NiPSysAgeDeathModifier.h"

#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"
#include "engine/particle/NiPSysData.h"
#include "engine/particle/NiPSysSpawnModifier.h"
#include "engine/particle/ParticleLinks.h"

NiImplementRTTI(NiPSysAgeDeathModifier, NiPSysModifier);
NiImplementCreateObject(NiPSysAgeDeathModifier)

    NiPSysAgeDeathModifier::NiPSysAgeDeathModifier() = default;

NiPSysAgeDeathModifier::NiPSysAgeDeathModifier(const char* pcName, bool bSpawnOnDeath,
                                               NiPSysSpawnModifier* pkSpawnModifier)
    : NiPSysModifier(pcName, ORDER_KILLOLDPARTICLES), m_bSpawnOnDeath(bSpawnOnDeath),
      m_pkSpawnModifier(pkSpawnModifier)
{
}

NiPSysAgeDeathModifier::~NiPSysAgeDeathModifier() = default;

void NiPSysAgeDeathModifier::Update(float fTime, NiPSysData* pkData)
{
    NiPSysParticleRecord* pkRecords = pkData->GetParticleRecords();
    if (!pkRecords)
        return;
    // The particle a removal moves into slot i is not aged until the next update.
    for (uint16_t i = 0; i < pkData->GetActiveVertexCount(); ++i)
    {
        NiPSysParticleRecord& kRecord = pkRecords[i];
        // The step is counted from the particle's own last update, so one born between two updates
        // ages by its own share. The time stamp is read here but not advanced.
        kRecord.m_fAge += fTime - kRecord.m_fLastUpdate;
        // The test is strict: a particle whose age equals its life span lives on until a later
        // update.
        if (kRecord.m_fAge > kRecord.m_fLifeSpan)
        {
            // Spawning must precede the removal, which may put another particle into slot i. The
            // second argument is the moment of expiry: at time 10 with life span 2 and age 2.3 it
            // is 9.7.
            if (m_bSpawnOnDeath && m_pkSpawnModifier)
                m_pkSpawnModifier->SpawnFrom(fTime, fTime + kRecord.m_fLifeSpan - kRecord.m_fAge, i,
                                             m_pkTarget);
            pkData->RemoveParticleAt(i);
        }
    }
}

NiObject* NiPSysAgeDeathModifier::CreateClone(CloningProcess& kCloning)
{
    NiPSysAgeDeathModifier* pkClone = new NiPSysAgeDeathModifier;
    CopyMembers(pkClone, kCloning);
    pkClone->m_bSpawnOnDeath = m_bSpawnOnDeath;
    // The clone points at the source's spawn modifier for now; ProcessClone replaces the link once
    // the clones exist.
    pkClone->m_pkSpawnModifier = m_pkSpawnModifier;
    return pkClone;
}

void NiPSysAgeDeathModifier::ProcessClone(CloningProcess& kCloning)
{
    NiPSysModifier::ProcessClone(kCloning);
    if (auto* pkClone = ParticleLinks::CloneOf<NiPSysAgeDeathModifier>(kCloning, this))
        pkClone->m_pkSpawnModifier = ParticleLinks::ClonedOrSame(kCloning, m_pkSpawnModifier);
}

void NiPSysAgeDeathModifier::LoadBinary(NifStream& kStream)
{
    NiPSysModifier::LoadBinary(kStream);
    kStream.ReadBool(m_bSpawnOnDeath);
    // The link is only noted here. LinkObject resolves links in the order they were read, so the
    // base class must come first in both methods, and SaveBinary must write in the same order.
    kStream.ReadLinkID();
}

void NiPSysAgeDeathModifier::LinkObject(NifStream& kStream)
{
    NiPSysModifier::LinkObject(kStream);
    m_pkSpawnModifier =
        static_cast<NiPSysSpawnModifier*>(kStream.ResolveNextLink(&NiPSysSpawnModifier::ms_RTTI));
}

bool NiPSysAgeDeathModifier::RegisterStreamables(NifStream& kStream)
{
    return NiPSysModifier::RegisterStreamables(kStream);
}

void NiPSysAgeDeathModifier::SaveBinary(NifStream& kStream)
{
    NiPSysModifier::SaveBinary(kStream);
    kStream.WriteBool(m_bSpawnOnDeath);
    kStream.SaveLinkID(m_pkSpawnModifier);
}

bool NiPSysAgeDeathModifier::IsEqual(NiObject* pkObject)
{
    if (!NiPSysModifier::IsEqual(pkObject))
        return false;
    NiPSysAgeDeathModifier* pkOther = static_cast<NiPSysAgeDeathModifier*>(pkObject);
    return m_bSpawnOnDeath == pkOther->m_bSpawnOnDeath &&
           ParticleLinks::LinksEqual(m_pkSpawnModifier, pkOther->m_pkSpawnModifier);
}

void NiPSysAgeDeathModifier::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiPSysModifier::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiPSysAgeDeathModifier::ms_RTTI.GetName()));
    pkStrings->Add(FormatViewerBool("Spawn on Death", m_bSpawnOnDeath));
    // A missing modifier and one without a name both show as "None".
    pkStrings->Add(FormatViewerString(
        "Spawn Modifier",
        m_pkSpawnModifier && m_pkSpawnModifier->GetName() ? m_pkSpawnModifier->GetName() : "None"));
}
