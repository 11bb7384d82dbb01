/*
 * Keeps a scene object for each mesh particle as a child of one NiNode, where the child index is
 * the particle slot, and holds spare objects in pools indexed by generation. FillPool stocks a
 * pool with clones, TakeFromPool hands one out, and SetParticleMesh puts an object into a slot.
 * When a particle is removed, its object goes back to the pool of its generation and the child
 * slots are closed up along with the base class arrays. Loading reads the pool capacities and a
 * link to the node, which is resolved and then checked for loops in later steps.
 */
#include "engine/particle/NiMeshPSysData.h"

#include "engine/main/CloningProcess.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"
#include "engine/particle/ParticleLinks.h"

#include <algorithm>

NiImplementRTTI(NiMeshPSysData, NiPSysData);
NiImplementCreateObject(NiMeshPSysData)

    NiMeshPSysData::NiMeshPSysData() = default;

// SetPoolCount runs in the body because new pools take their capacity from m_uiDefaultPoolSize,
// for which DEFAULT_POOL_SIZE_CAPACITY means the particle capacity.
NiMeshPSysData::NiMeshPSysData(uint16_t usCapacity, NiPoint3* pkPositions, NiColorA* pkColors,
                               Quaternion* pkRotations, NiPSysParticleRecord* pkRecords,
                               uint32_t uiPoolCount, uint32_t uiDefaultPoolSize,
                               bool bFillPoolsOnLoad)
    : NiPSysData(usCapacity, pkPositions, pkColors, pkRotations, pkRecords),
      m_spParticleMeshes(new NiNode(usCapacity)), m_bFillPoolsOnLoad(bFillPoolsOnLoad),
      m_uiDefaultPoolSize(uiDefaultPoolSize == DEFAULT_POOL_SIZE_CAPACITY ? usCapacity
                                                                          : uiDefaultPoolSize)
{
    SetPoolCount(uiPoolCount);
}

NiMeshPSysData::~NiMeshPSysData() = default;

NiNode* NiMeshPSysData::GetParticleMeshes() const
{
    return m_spParticleMeshes;
}

// Shrinks from the end, freeing the pools with their spare objects, or adds empty pools of the
// default capacity. Going from 3 to 1 drops generations 2 and 1 and keeps generation 0 with its
// contents.
void NiMeshPSysData::SetPoolCount(uint32_t uiCount)
{
    while (m_kPools.size() > uiCount)
        m_kPools.pop_back();
    while (m_kPools.size() < uiCount)
    {
        std::unique_ptr<Pool> spPool(new Pool);
        spPool->m_uiCapacity = m_uiDefaultPoolSize;
        m_kPools.push_back(std::move(spPool));
    }
}

uint32_t NiMeshPSysData::GetPoolCapacity(uint32_t uiGeneration) const
{
    return uiGeneration < m_kPools.size() && m_kPools[uiGeneration]
               ? m_kPools[uiGeneration]->m_uiCapacity
               : 0;
}

uint32_t NiMeshPSysData::GetPoolFill(uint32_t uiGeneration) const
{
    return uiGeneration < m_kPools.size() && m_kPools[uiGeneration]
               ? static_cast<uint32_t>(m_kPools[uiGeneration]->m_kObjects.size())
               : 0;
}

// Removes the last object and gives it to the caller. Null means that there is no such pool or
// that it is empty; nothing is refilled here.
NiPointer<NiAVObject> NiMeshPSysData::TakeFromPool(uint32_t uiGeneration)
{
    if (uiGeneration >= m_kPools.size() || !m_kPools[uiGeneration] ||
        m_kPools[uiGeneration]->m_kObjects.empty())
        return nullptr;
    std::vector<NiPointer<NiAVObject>>& kObjects = m_kPools[uiGeneration]->m_kObjects;
    NiPointer<NiAVObject> spObject = kObjects.back();
    kObjects.pop_back();
    return spObject;
}

// Replaces the contents with as many clones of pkObject as the capacity says; pkObject itself does
// not go in. It must be held by something other than this pool, since clear() drops the references
// kept here.
void NiMeshPSysData::FillPool(uint32_t uiGeneration, NiAVObject* pkObject)
{
    if (!pkObject || uiGeneration >= m_kPools.size() || !m_kPools[uiGeneration])
        return;
    Pool& kPool = *m_kPools[uiGeneration];
    kPool.m_kObjects.clear();
    for (uint32_t i = 0; i < kPool.m_uiCapacity; ++i)
        kPool.m_kObjects.push_back(static_cast<NiAVObject*>(pkObject->Clone()));
}

// A full pool does not take the object, which then lives on only if someone else holds a
// reference.
void NiMeshPSysData::ReturnToPool(uint32_t uiGeneration, NiAVObject* pkObject)
{
    if (!pkObject || uiGeneration >= m_kPools.size() || !m_kPools[uiGeneration])
        return;
    Pool& kPool = *m_kPools[uiGeneration];
    if (kPool.m_kObjects.size() < kPool.m_uiCapacity)
        kPool.m_kObjects.push_back(pkObject);
}

// Null can also mean a slot within range that has no object at the moment.
NiAVObject* NiMeshPSysData::GetParticleMesh(uint16_t usSlot) const
{
    if (!m_spParticleMeshes || usSlot >= m_spParticleMeshes->GetChildCount())
        return nullptr;
    return m_spParticleMeshes->GetChildAt(usSlot);
}

// The object that was in the slot before is not returned to a pool.
void NiMeshPSysData::SetParticleMesh(uint16_t usSlot, NiAVObject* pkObject)
{
    if (m_spParticleMeshes)
        m_spParticleMeshes->SetAt(usSlot, pkObject);
}

void NiMeshPSysData::SetActiveVertexCount(uint16_t usActive)
{
    if (m_spParticleMeshes)
    {
        // This runs before the base call, while m_usActive still has the old count: going from 5
        // to 3 empties slots 3 and 4. The detached objects do not go into a pool.
        for (uint32_t i = usActive; i < m_usActive; ++i)
            m_spParticleMeshes->DetachChildAt(i);
    }
    NiPSysData::SetActiveVertexCount(usActive);
}

// Fills the gap with the last particle's object so that the active slots stay contiguous. With
// five active particles, removing slot 1 moves child 4 there and returns the old child 1 to its
// pool; removing slot 4 just detaches it. An inactive slot is ignored.
void NiMeshPSysData::RemoveParticleAt(uint16_t usSlot)
{
    if (usSlot >= m_usActive)
        return;
    // Generation and last index are read before the base call so that they describe the state
    // before the removal. Without records the generation counts as 0.
    const uint16_t usGeneration = m_pkRecords ? m_pkRecords[usSlot].m_usGeneration : 0;
    const uint16_t usLast = static_cast<uint16_t>(m_usActive - 1);
    NiPSysData::RemoveParticleAt(usSlot);
    if (!m_spParticleMeshes)
        return;
    NiAVObjectPtr spRemoved;
    if (usSlot == usLast)
    {
        spRemoved = m_spParticleMeshes->DetachChildAt(usSlot);
    }
    else
    {
        NiAVObjectPtr spLast = m_spParticleMeshes->DetachChildAt(usLast);
        spRemoved = m_spParticleMeshes->SetAt(usSlot, spLast);
    }
    ReturnToPool(usGeneration, spRemoved);
}

void NiMeshPSysData::CommitAddedParticles()
{
    // The 32-bit counter can reach 65536, where a 16-bit one would wrap to 0 and never end the
    // loop if the added range included slot 65535.
    for (uint32_t i = m_usAddedBase; i < static_cast<uint32_t>(m_usAddedBase) + m_usAddedCount; ++i)
    {
        if (NiAVObject* pkObject = GetParticleMesh(static_cast<uint16_t>(i)))
            pkObject->SetAppCulled(false);
    }
    NiPSysData::CommitAddedParticles();
}

NiObject* NiMeshPSysData::CreateClone(CloningProcess& kCloning)
{
    NiMeshPSysData* pkClone = new NiMeshPSysData;
    NiPSysData::CopyMembers(pkClone, kCloning);
    if (m_spParticleMeshes)
        pkClone->m_spParticleMeshes =
            static_cast<NiNode*>(m_spParticleMeshes->CreateClone(kCloning));
    pkClone->m_bFillPoolsOnLoad = m_bFillPoolsOnLoad;
    return pkClone;
}

void NiMeshPSysData::ProcessClone(CloningProcess& kCloning)
{
    NiPSysData::ProcessClone(kCloning);
    if (m_spParticleMeshes)
        m_spParticleMeshes->ProcessClone(kCloning);
}

void NiMeshPSysData::LoadBinary(NifStream& kStream)
{
    NiPSysData::LoadBinary(kStream);
    m_kPools.clear();
    if (kStream.GetFileVersion() > NifStream::MakeVersion(10, 1, 0, 0))
    {
        kStream.ReadValue(m_uiDefaultPoolSize);
        kStream.ReadBool(m_bFillPoolsOnLoad);
        if (m_uiDefaultPoolSize > MAX_POOL_SIZE)
            kStream.ReportBadData("mesh particle pool size beyond the particle limit");
        uint32_t uiPools = 0;
        kStream.ReadCount(uiPools, 4);
        for (uint32_t i = 0; i < uiPools && !kStream.HasLoadFailed(); ++i)
        {
            uint32_t uiCapacity = 0;
            kStream.ReadValue(uiCapacity);
            if (uiCapacity > MAX_POOL_SIZE)
            {
                kStream.ReportBadData("mesh particle pool size beyond the particle limit");
                break;
            }
            // A capacity of 0 is kept as a null pool, so the pools after it keep their generation
            // index. SaveBinary writes such a pool as 0 again.
            std::unique_ptr<Pool> spPool;
            if (uiCapacity)
            {
                spPool.reset(new Pool);
                spPool->m_uiCapacity = uiCapacity;
            }
            m_kPools.push_back(std::move(spPool));
        }
    }
    else
    {
        m_uiDefaultPoolSize = m_usVertices;
        SetPoolCount(1);
    }
    kStream.ReadLinkID();
}

void NiMeshPSysData::LinkObject(NifStream& kStream)
{
    NiPSysData::LinkObject(kStream);
    // Links are resolved one after the other, so the base class has to take its own before this
    // one.
    m_spParticleMeshes = static_cast<NiNode*>(kStream.ResolveNextLink(&NiNode::ms_RTTI));
}

void NiMeshPSysData::PostLinkObject(NifStream& kStream)
{
    NiPSysData::PostLinkObject(kStream);
    // The test needs the node pointer that LinkObject has set, so it cannot be made while the
    // record is being read.
    if (!ParticleLinks::Reaches(m_spParticleMeshes, this))
        return;
    m_spParticleMeshes = nullptr; // breaks the loop so that the refused objects can be freed
    kStream.ReportBadData("a mesh particle node leads back to its own data");
}

bool NiMeshPSysData::RegisterStreamables(NifStream& kStream)
{
    if (!NiPSysData::RegisterStreamables(kStream))
        return false;
    if (m_spParticleMeshes)
        m_spParticleMeshes->RegisterStreamables(kStream);
    return true;
}

// The order of the fields must match LoadBinary. Just the capacities of the pools are saved, not
// their objects, so a loaded pool starts empty.
void NiMeshPSysData::SaveBinary(NifStream& kStream)
{
    NiPSysData::SaveBinary(kStream);
    kStream.WriteValue(m_uiDefaultPoolSize);
    kStream.WriteBool(m_bFillPoolsOnLoad);
    kStream.WriteValue(static_cast<uint32_t>(m_kPools.size()));
    for (const std::unique_ptr<Pool>& spPool : m_kPools)
        kStream.WriteValue(spPool ? spPool->m_uiCapacity : 0u);
    kStream.SaveLinkID(m_spParticleMeshes);
}

// Compares the base class part and the mesh nodes; the pool settings do not count. Two missing
// nodes are equal, while one missing node makes the result false.
bool NiMeshPSysData::IsEqual(NiObject* pkObject)
{
    if (!NiPSysData::IsEqual(pkObject))
        return false;
    NiNode* pkA = m_spParticleMeshes;
    NiNode* pkB = static_cast<NiMeshPSysData*>(pkObject)->m_spParticleMeshes;
    if (!pkA || !pkB)
        return pkA == pkB;
    return pkA->IsEqual(pkB);
}

void NiMeshPSysData::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiPSysData::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiMeshPSysData::ms_RTTI.GetName()));
}
