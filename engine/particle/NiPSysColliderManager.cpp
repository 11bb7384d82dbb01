/*
 * Keeps a chain of colliders and runs it over the live particles once per update. Update prepares
 * the shapes, tests each slot against the head of the chain, lets the collider that was hit
 * respond, and records the time up to which the particle has been moved. The manager holds just
 * the head; the colliders pass cloning, registration and comparison along the chain themselves.
 * Each collider added here gets a plain pointer back to the manager, which is cleared on removal.
 */
#include "engine/particle/NiPSysColliderManager.h"

#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"
#include "engine/particle/NiPSysCollider.h"
#include "engine/particle/NiPSysData.h"
#include "engine/particle/NiParticleSystem.h"
#include "engine/particle/ParticleLinks.h"

NiImplementRTTI(NiPSysColliderManager, NiPSysModifier);
NiImplementCreateObject(NiPSysColliderManager)

    NiPSysColliderManager::NiPSysColliderManager() = default;

NiPSysColliderManager::NiPSysColliderManager(const char* pcName, NiPSysCollider* pkCollider)
    : NiPSysModifier(pcName, ORDER_COLLIDER)
{
    AddCollider(pkCollider);
}

NiPSysColliderManager::~NiPSysColliderManager() = default;

NiPSysCollider* NiPSysColliderManager::GetColliders() const
{
    return m_spColliders;
}

// Walks to the tail, so colliders are tested in the order they were added. The back pointer is set
// before linking because Resolve uses it to find the particle system for spawning.
void NiPSysColliderManager::AddCollider(NiPSysCollider* pkCollider)
{
    if (!pkCollider)
        return;
    pkCollider->SetManager(this);
    if (!m_spColliders)
    {
        m_spColliders = pkCollider;
        return;
    }
    NiPSysCollider* pkLast = m_spColliders;
    while (pkLast->GetNext())
        pkLast = pkLast->GetNext();
    pkLast->SetNext(pkCollider);
}

void NiPSysColliderManager::RemoveCollider(NiPSysCollider* pkCollider)
{
    if (!pkCollider)
        return;
    // The chain may hold the last reference, so this one keeps the collider alive until the
    // function returns.
    NiPSysColliderPtr spKeep = pkCollider;
    if (m_spColliders == pkCollider)
    {
        pkCollider->SetManager(nullptr);
        m_spColliders = pkCollider->GetNext();
        return;
    }
    // Looks for the predecessor, since the chain is linked one way. A collider that is not in the
    // chain is left as it is, its manager pointer included.
    for (NiPSysCollider* pk = m_spColliders; pk; pk = pk->GetNext())
    {
        if (pk->GetNext() == pkCollider)
        {
            pkCollider->SetManager(nullptr);
            pk->SetNext(pkCollider->GetNext());
            return;
        }
    }
}

void NiPSysColliderManager::Update(float fTime, NiPSysData* pkData)
{
    NiPSysParticleRecord* pkRecords = pkData->GetParticleRecords();
    if (!pkRecords)
        return;
    // Once per update and before the first test, because the tests rely on shapes already brought
    // into the system's space. Skipped when there is no live particle to test.
    if (m_spColliders && pkData->GetActiveVertexCount() > 0)
        m_spColliders->Prepare();
    // During the modifier pass the system still holds the previous update's time.
    const float fStart = m_pkTarget ? m_pkTarget->GetLastTime() : fTime;
    // The count is read again on each pass because Resolve can remove a particle.
    for (uint16_t i = 0; i < pkData->GetActiveVertexCount(); ++i)
    {
        // In and out value: it goes in as the end of the step and a hit lowers it to the hit time.
        // With a last time of 1.0, a current time of 1.1 and a hit at 1.04, the record gets 1.04
        // and 0.06 of movement remains. Without a hit it gets 1.0, leaving the full 0.1. An empty
        // chain takes the second path too, so the records are still stamped.
        float fEnd = fTime;
        NiPSysCollider* pkHit =
            m_spColliders ? m_spColliders->Test(fStart, fEnd, pkData, i) : nullptr;
        if (pkHit)
            pkHit->Resolve(fTime, pkData, i);
        else
            fEnd = fStart;
        pkRecords[i].m_fLastUpdate = fEnd;
    }
}

NiObject* NiPSysColliderManager::CreateClone(CloningProcess& kCloning)
{
    NiPSysColliderManager* pkClone = new NiPSysColliderManager;
    CopyMembers(pkClone, kCloning);
    // Cloning the head clones the whole chain. The copies have no manager until ProcessClone runs.
    if (m_spColliders)
        pkClone->m_spColliders = static_cast<NiPSysCollider*>(m_spColliders->CreateClone(kCloning));
    return pkClone;
}

void NiPSysColliderManager::ProcessClone(CloningProcess& kCloning)
{
    NiPSysModifier::ProcessClone(kCloning);
    if (m_spColliders)
        m_spColliders->ProcessClone(kCloning);
}

void NiPSysColliderManager::LoadBinary(NifStream& kStream)
{
    NiPSysModifier::LoadBinary(kStream);
    // One ID, for the head of the chain; every further collider is reached through its
    // predecessor's own link.
    kStream.ReadLinkID();
}

void NiPSysColliderManager::LinkObject(NifStream& kStream)
{
    NiPSysModifier::LinkObject(kStream);
    m_spColliders = static_cast<NiPSysCollider*>(kStream.ResolveNextLink(&NiPSysCollider::ms_RTTI));
}

bool NiPSysColliderManager::RegisterStreamables(NifStream& kStream)
{
    if (!NiPSysModifier::RegisterStreamables(kStream))
        return false;
    if (m_spColliders)
        m_spColliders->RegisterStreamables(kStream);
    return true;
}

void NiPSysColliderManager::SaveBinary(NifStream& kStream)
{
    NiPSysModifier::SaveBinary(kStream);
    kStream.SaveLinkID(m_spColliders);
}

bool NiPSysColliderManager::IsEqual(NiObject* pkObject)
{
    if (!NiPSysModifier::IsEqual(pkObject))
        return false;
    return ParticleLinks::LinksEqual(m_spColliders,
                                     static_cast<NiPSysColliderManager*>(pkObject)->m_spColliders);
}

void NiPSysColliderManager::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiPSysModifier::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiPSysColliderManager::ms_RTTI.GetName()));
    if (m_spColliders)
        m_spColliders->GetViewerStrings(pkStrings);
}
