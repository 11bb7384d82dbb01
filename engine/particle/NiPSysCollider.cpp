/*
 * Holds what the collider shapes share: a chain walked by recursion, the response to a hit, and
 * the cloning and streaming of the links. Resolve reads the stored collision point and time, so it
 * has to run for the same slot as the test that found the hit, before another test replaces them.
 * The next link is counted and keeps the rest of the chain alive, while the spawn modifier and
 * manager are plain pointers. Cloning and loading therefore work in two passes: first the values,
 * then the links between objects.
 */
#include "engine/particle/NiPSysCollider.h"

#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"
#include "engine/particle/NiPSysColliderManager.h"
#include "engine/particle/NiPSysData.h"
#include "engine/particle/NiPSysSpawnModifier.h"
#include "engine/particle/ParticleLinks.h"

NiImplementRTTI(NiPSysCollider, NiObject);

NiPSysCollider::NiPSysCollider() = default;

// Leaves the manager and the next link null; NiPSysColliderManager::AddCollider fills them in.
NiPSysCollider::NiPSysCollider(float fBounce, bool bSpawnOnCollide, bool bDieOnCollide,
                               NiPSysSpawnModifier* pkSpawnModifier)
    : m_fBounce(fBounce), m_bSpawnOnCollide(bSpawnOnCollide), m_bDieOnCollide(bDieOnCollide),
      m_pkSpawnModifier(pkSpawnModifier)
{
}

NiPSysCollider::~NiPSysCollider() = default;

NiPSysCollider* NiPSysCollider::GetNext() const
{
    return m_spNext;
}

void NiPSysCollider::SetNext(NiPSysCollider* pkNext)
{
    m_spNext = pkNext;
}

// A later collider is asked even after a hit here, because it may be reached sooner. It sees the
// rfEndTime this collider has already lowered: after a hit here at 0.4, one at 0.3 further down
// wins, while one at 0.6 is no longer inside the window and this collider is returned.
NiPSysCollider* NiPSysCollider::TestNext(float fStartTime, float& rfEndTime, NiPSysData* pkData,
                                         uint16_t usSlot, bool bHit)
{
    if (m_spNext)
    {
        if (NiPSysCollider* pkHit = m_spNext->Test(fStartTime, rfEndTime, pkData, usSlot))
            return pkHit;
    }
    return bHit ? this : nullptr;
}

// The order matters. The particle is moved first, so that a spawn starting from this slot finds it
// at the hit point, and the kill comes last because removal can put another particle into the
// slot.
void NiPSysCollider::Resolve(float fTime, NiPSysData* pkData, uint16_t usSlot)
{
    if (pkData->GetVertices())
        pkData->GetVertices()[usSlot] = m_kCollisionPoint;
    if (m_bSpawnOnCollide && m_pkSpawnModifier)
        m_pkSpawnModifier->SpawnFrom(fTime, m_fCollisionTime, usSlot,
                                     m_pkManager ? m_pkManager->GetSystemPointer() : nullptr);
    if (m_bDieOnCollide)
        pkData->RemoveParticleAt(usSlot);
}

// The rest of the chain is cloned through the next collider's CreateClone, one link at a time. The
// spawn modifier and manager are left out, as their clones may not exist yet; ProcessClone sets
// them.
void NiPSysCollider::CopyMembers(NiPSysCollider* pkDest, CloningProcess& kCloning)
{
    NiObject::CopyMembers(pkDest, kCloning);
    pkDest->m_fBounce = m_fBounce;
    pkDest->m_bSpawnOnCollide = m_bSpawnOnCollide;
    pkDest->m_bDieOnCollide = m_bDieOnCollide;
    if (m_spNext)
        pkDest->m_spNext = static_cast<NiPSysCollider*>(m_spNext->CreateClone(kCloning));
}

void NiPSysCollider::ProcessClone(CloningProcess& kCloning)
{
    NiObject::ProcessClone(kCloning);
    // Second cloning pass: the clone's two uncounted links are set from the originals through the
    // clone map, so that a copied chain can point at the copied system's modifiers.
    if (NiPSysCollider* pkClone = ParticleLinks::CloneOf<NiPSysCollider>(kCloning, this))
    {
        pkClone->m_pkSpawnModifier = ParticleLinks::ClonedOrSame(kCloning, m_pkSpawnModifier);
        pkClone->m_pkManager = ParticleLinks::ClonedOrSame(kCloning, m_pkManager);
    }
    if (m_spNext)
        m_spNext->ProcessClone(kCloning);
}

// The three link IDs are read in the order SaveBinary writes them, and LinkObject has to resolve
// them in that same order.
void NiPSysCollider::LoadBinary(NifStream& kStream)
{
    NiObject::LoadBinary(kStream);
    kStream.ReadValue(m_fBounce);
    kStream.ReadBool(m_bSpawnOnCollide);
    kStream.ReadBool(m_bDieOnCollide);
    kStream.ReadLinkID(); // spawn modifier
    kStream.ReadLinkID(); // manager
    kStream.ReadLinkID(); // next collider
}

void NiPSysCollider::LinkObject(NifStream& kStream)
{
    NiObject::LinkObject(kStream);
    m_pkSpawnModifier =
        static_cast<NiPSysSpawnModifier*>(kStream.ResolveNextLink(&NiPSysSpawnModifier::ms_RTTI));
    m_pkManager = static_cast<NiPSysColliderManager*>(
        kStream.ResolveNextLink(&NiPSysColliderManager::ms_RTTI));
    // Example: A names B as next and B names A. A links first and finds B's chain still empty, so
    // it is accepted. When B links, the walk goes from A to B, meets this collider and stops,
    // leaving B's next link null. A closed ring of counted pointers would also keep itself alive.
    NiPSysCollider* pkNext =
        static_cast<NiPSysCollider*>(kStream.ResolveNextLink(&NiPSysCollider::ms_RTTI));
    // A chain that leads back to this collider would never end.
    for (NiPSysCollider* pk = pkNext; pk; pk = pk->m_spNext)
    {
        if (pk == this)
        {
            kStream.ReportBadData("a particle collider chain runs in a circle");
            return;
        }
    }
    m_spNext = pkNext;
}

// A false from the base ends the walk here. Just the counted next link is followed; the spawn
// modifier and manager are written as link IDs alone.
bool NiPSysCollider::RegisterStreamables(NifStream& kStream)
{
    if (!NiObject::RegisterStreamables(kStream))
        return false;
    if (m_spNext)
        m_spNext->RegisterStreamables(kStream);
    return true;
}

void NiPSysCollider::SaveBinary(NifStream& kStream)
{
    NiObject::SaveBinary(kStream);
    kStream.WriteValue(m_fBounce);
    kStream.WriteBool(m_bSpawnOnCollide);
    kStream.WriteBool(m_bDieOnCollide);
    kStream.SaveLinkID(m_pkSpawnModifier);
    kStream.SaveLinkID(m_pkManager);
    kStream.SaveLinkID(m_spNext);
}

bool NiPSysCollider::IsEqual(NiObject* pkObject)
{
    if (!NiObject::IsEqual(pkObject))
        return false;
    NiPSysCollider* pkOther = static_cast<NiPSysCollider*>(pkObject);
    // The manager is compared for presence alone. Its own IsEqual compares the collider chain, so
    // following it from here could lead straight back.
    return m_fBounce == pkOther->m_fBounce && m_bSpawnOnCollide == pkOther->m_bSpawnOnCollide &&
           m_bDieOnCollide == pkOther->m_bDieOnCollide &&
           ParticleLinks::LinksEqual(m_pkSpawnModifier, pkOther->m_pkSpawnModifier) &&
           (m_pkManager == nullptr) == (pkOther->m_pkManager == nullptr) &&
           ParticleLinks::LinksEqual(m_spNext, pkOther->m_spNext);
}

void NiPSysCollider::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiObject::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiPSysCollider::ms_RTTI.GetName()));
    pkStrings->Add(FormatViewerFloat("Bounce", m_fBounce));
    pkStrings->Add(FormatViewerBool("Spawn on Collide", m_bSpawnOnCollide));
    pkStrings->Add(FormatViewerBool("Die on Collide", m_bDieOnCollide));
    pkStrings->Add(FormatViewerString(
        "Spawn Modifier",
        m_pkSpawnModifier && m_pkSpawnModifier->GetName() ? m_pkSpawnModifier->GetName() : "None"));
    pkStrings->Add(FormatViewerPointer("Manager", m_pkManager));
    // Each collider prints its successor, so a caller starts the listing at the head alone.
    if (m_spNext)
        m_spNext->GetViewerStrings(pkStrings);
}
