/*
 * Keeps one record per particle slot in step with the base class's arrays and adds new particles
 * in two stages. ReserveParticleSlot hands out slots behind the live ones without making them
 * live, and CommitAddedParticles later joins them to the live range. Removal fills the gap from
 * the end of the live range, so slot numbers do not stay with a particle. Pending slots lie from
 * m_usAddedBase for m_usAddedCount entries, and every array is sized by the capacity m_usVertices,
 * not by the live count.
 */
#include "engine/particle/NiPSysData.h"

#include "engine/main/NiColor.h"
#include "engine/main/NiPoint2.h"
#include "engine/main/NiPoint3.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"
#include "engine/main/Quaternion.h"

#include <algorithm>

NiImplementRTTI(NiPSysData, NiParticlesData);
NiImplementCreateObject(NiPSysData)

    NiPSysData::NiPSysData() = default;

// Takes ownership of the record array, which must come from new[] and hold usCapacity entries.
NiPSysData::NiPSysData(uint16_t usCapacity, NiPoint3* pkPositions, NiColorA* pkColors,
                       Quaternion* pkRotations, NiPSysParticleRecord* pkRecords)
    : NiParticlesData(usCapacity, pkPositions, nullptr, pkColors, pkRotations),
      m_pkRecords(pkRecords)
{
}

NiPSysData::~NiPSysData()
{
    delete[] m_pkRecords;
}

void NiPSysData::SetParticleRecords(NiPSysParticleRecord* pkRecords)
{
    // Setting the array already held must not free it. Otherwise the old array is deleted and the
    // new one is owned from here on.
    if (m_pkRecords != pkRecords)
        delete[] m_pkRecords;
    m_pkRecords = pkRecords;
}

// The first reservation of a batch fixes the base at the current live count, and later ones count
// on from there even if live particles are removed meanwhile. With 5 live and a capacity of 8 the
// calls return 5, 6, 7 and then INVALID_PARTICLE. A failed call changes no count, so the batch so
// far stays intact.
uint16_t NiPSysData::ReserveParticleSlot()
{
    if (m_usAddedCount == 0)
    {
        m_usAddedBase = m_usActive;
        if (m_usAddedBase >= m_usVertices)
            return INVALID_PARTICLE;
        m_usAddedCount = 1;
        return m_usAddedBase;
    }
    // Summed in 32 bits so that a base near 65535 cannot wrap round and pass the capacity check.
    const uint32_t uiNext = static_cast<uint32_t>(m_usAddedBase) + m_usAddedCount;
    if (uiNext >= m_usVertices)
        return INVALID_PARTICLE;
    ++m_usAddedCount;
    return static_cast<uint16_t>(uiNext);
}

void NiPSysData::RemoveParticle(uint16_t usIndex)
{
    RemoveParticleAt(usIndex);
}

void NiPSysData::RemoveParticleAt(uint16_t usSlot)
{
    // Ignores slots that are not live, pending ones included. It also covers an empty system,
    // where m_usActive - 1 below would wrap.
    if (usSlot >= m_usActive)
        return;
    // Taken before the base call, which lowers the live count.
    const uint16_t usLast = static_cast<uint16_t>(m_usActive - 1);
    NiParticlesData::RemoveParticle(usSlot);
    // The record has to follow the particle that moved from the last slot, or its velocity and age
    // would belong to another particle.
    if (m_pkRecords && usSlot != usLast)
        m_pkRecords[usSlot] = m_pkRecords[usLast];
}

void NiPSysData::CommitAddedParticles()
{
    // No gap: the pending slots follow directly on the live ones, so raising the count is enough.
    if (m_usActive >= m_usAddedBase)
    {
        m_usActive = static_cast<uint16_t>(
            std::min<uint32_t>(static_cast<uint32_t>(m_usActive) + m_usAddedCount, m_usVertices));
    }
    else
    {
        // Removals after the additions left dead slots between the live and the new particles:
        // fill them from the end.
        const uint16_t usOldActive = m_usActive;
        // The range is first stretched over the gap and the new particles, because
        // RemoveParticleAt works on live slots alone. With 5 live, base 8 and 2 added, it becomes
        // 10.
        m_usActive = static_cast<uint16_t>(std::min<uint32_t>(
            static_cast<uint32_t>(m_usAddedBase) + m_usAddedCount, m_usVertices));
        uint16_t i = usOldActive;
        // Each removal of a dead slot pulls the last new particle into it. In that example slot 5
        // gets the one from 9 and slot 6 the one from 8. The count is then 8 with slot 7 still
        // dead, so the line after the loop cuts it to 7, which is 5 + 2. With 3 or more added, the
        // gap fills completely and no cut is needed.
        while (i < m_usAddedBase && m_usActive > m_usAddedBase)
        {
            RemoveParticleAt(i);
            ++i;
        }
        if (i < m_usAddedBase)
            m_usActive = i;
    }
    // Closes the batch, so the next reservation starts from the new live count.
    m_usAddedCount = 0;
    m_usAddedBase = m_usActive;
}

// Drops pending reservations together with the live particles, so a later commit cannot bring them
// back.
void NiPSysData::ResetParticles()
{
    SetActiveVertexCount(0); // mesh data lets go of the particles' objects
    m_usAddedCount = 0;
    m_usAddedBase = 0;
}

NiObject* NiPSysData::CreateClone(CloningProcess& kCloning)
{
    NiPSysData* pkClone = new NiPSysData;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

namespace
{
// Returns a new[] array that the receiver must own, or null when there is nothing to copy, so
// absent arrays stay absent in the clone.
template <class T> T* CopyArray(const T* pkSource, uint32_t uiCount)
{
    if (!pkSource || uiCount == 0)
        return nullptr;
    T* pkCopy = new T[uiCount];
    std::copy(pkSource, pkSource + uiCount, pkCopy);
    return pkCopy;
}
} // namespace

void NiPSysData::CopyMembers(NiPSysData* pkDest, CloningProcess& kCloning)
{
    // Calls NiGeometryData directly, past NiParticlesData, since the particle arrays are copied
    // one by one below.
    NiGeometryData::CopyMembers(pkDest, kCloning);
    const uint32_t n = m_usVertices;
    pkDest->ReplaceArrays(m_usVertices, CopyArray(m_pkVertex, n),
                          CopyArray(m_pkNormal, n * GetNormalVectorsPerVertex()),
                          CopyArray(m_pkColor, n), CopyArray(m_pkTexture, n * GetTextureSetCount()),
                          GetTextureSetCount(), GetNormalBinormalTangentMethod());
    pkDest->m_usDataFlags = m_usDataFlags;
    pkDest->m_kBound = m_kBound;
    pkDest->m_usDirtyFlags = m_usDirtyFlags;
    pkDest->m_ucKeepFlags = m_ucKeepFlags;
    pkDest->m_ucCompressFlags = m_ucCompressFlags;
    pkDest->m_bRotating = m_bRotating;
    pkDest->SetRadii(CopyArray(m_pfRadii, n));
    pkDest->SetSizes(CopyArray(m_pfSizes, n));
    pkDest->SetRotations(CopyArray(m_pkRotations, n));
    pkDest->m_usActive = m_usActive;
    // Copies the full capacity and not just the live part, because pending particles have their
    // records beyond the live count.
    pkDest->SetParticleRecords(CopyArray(m_pkRecords, n));
    pkDest->m_usAddedCount = m_usAddedCount;
    pkDest->m_usAddedBase = m_usAddedBase;
}

void NiPSysData::LoadBinary(NifStream& kStream)
{
    NiParticlesData::LoadBinary(kStream);
    // Cleared before anything can fail, so that an early return leaves no pointer to freed
    // records.
    delete[] m_pkRecords;
    m_pkRecords = nullptr;
    if (kStream.HasLoadFailed())
        return;
    const uint32_t n = m_usVertices;
    if (n)
    {
        // Checked before allocating, so a particle count larger than the remaining data is
        // reported instead of reserving memory for it.
        if (!kStream.GetInput()->HasRemaining(n, NiPSysParticleRecord::STREAM_SIZE))
        {
            kStream.ReportBadData("particle records beyond the block");
            return;
        }
        m_pkRecords = new NiPSysParticleRecord[n];
        for (uint32_t i = 0; i < n; ++i)
        {
            NiPSysParticleRecord& kRecord = m_pkRecords[i];
            kStream.ReadPoint3(kRecord.m_kVelocity);
            kStream.ReadPoint3(kRecord.m_kRotationAxis);
            kStream.ReadValue(kRecord.m_fAge);
            kStream.ReadValue(kRecord.m_fLifeSpan);
            kStream.ReadValue(kRecord.m_fLastUpdate);
            kStream.ReadValue(kRecord.m_usGeneration);
            kStream.ReadValue(kRecord.m_usCode);
        }
    }
    kStream.ReadValue(m_usAddedCount);
    kStream.ReadValue(m_usAddedBase);
    // The base is not checked when nothing is pending, as the next reservation overwrites it.
    if (m_usAddedCount && static_cast<uint32_t>(m_usAddedBase) + m_usAddedCount > m_usVertices)
        kStream.ReportBadData("added particles beyond the capacity");
}

void NiPSysData::LinkObject(NifStream& kStream)
{
    NiParticlesData::LinkObject(kStream);
}

bool NiPSysData::RegisterStreamables(NifStream& kStream)
{
    return NiParticlesData::RegisterStreamables(kStream);
}

void NiPSysData::SaveBinary(NifStream& kStream)
{
    NiParticlesData::SaveBinary(kStream);
    const NiPSysParticleRecord kDefault;
    for (uint32_t i = 0; i < m_usVertices; ++i)
    {
        // Loading expects a record for every slot, so default ones are written when the array is
        // absent; skipping them would shift all that follows.
        const NiPSysParticleRecord& kRecord = m_pkRecords ? m_pkRecords[i] : kDefault;
        kStream.WritePoint3(kRecord.m_kVelocity);
        kStream.WritePoint3(kRecord.m_kRotationAxis);
        kStream.WriteValue(kRecord.m_fAge);
        kStream.WriteValue(kRecord.m_fLifeSpan);
        kStream.WriteValue(kRecord.m_fLastUpdate);
        kStream.WriteValue(kRecord.m_usGeneration);
        kStream.WriteValue(kRecord.m_usCode);
    }
    kStream.WriteValue(m_usAddedCount);
    kStream.WriteValue(m_usAddedBase);
}

bool NiPSysData::IsEqual(NiObject* pkObject)
{
    if (!NiParticlesData::IsEqual(pkObject))
        return false;
    NiPSysData* pkOther = static_cast<NiPSysData*>(pkObject);
    if (m_usAddedCount != pkOther->m_usAddedCount || m_usAddedBase != pkOther->m_usAddedBase)
        return false;
    // Missing records matter only when there are live particles: then both sides must lack them to
    // be equal.
    if (!m_pkRecords || !pkOther->m_pkRecords)
        return m_usActive == 0 || (!m_pkRecords && !pkOther->m_pkRecords);
    // Slots past the live count may hold leftovers from removed particles, so they are not
    // compared.
    for (uint32_t i = 0; i < m_usActive; ++i)
    {
        if (m_pkRecords[i] != pkOther->m_pkRecords[i])
            return false;
    }
    return true;
}

void NiPSysData::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiParticlesData::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiPSysData::ms_RTTI.GetName()));
    pkStrings->Add(FormatViewerUShort("NumAddedParticles", m_usAddedCount));
    pkStrings->Add(FormatViewerUShort("AddedParticlesBase", m_usAddedBase));
}
