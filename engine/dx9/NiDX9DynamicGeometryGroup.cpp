/*
 * Hands out space in shared dynamic vertex buffers to geometry whose vertices are written again
 * and again. AllocateStreams sends geometry with one stream to a buffer chosen by its stream key,
 * and geometry with several streams to a ring of buffers used in turn. In both cases the caller
 * gets a range that the group owns and points at a new place with the next allocation from the
 * same buffer. The creation methods mark their data as changed, and the deletion methods detach
 * the ranges before the base class takes over.
 */
#include "engine/dx9/NiDX9DynamicGeometryGroup.h"

#include "engine/dx9/NiDX9DynamicVertexBuffer.h"
#include "engine/dx9/NiDX9VertexBufferChain.h"
#include "engine/dx9/NiGeometryBufferData.h"
#include "engine/main/NiGeometryData.h"
#include "engine/main/NiScreenGeometryData.h"
#include "engine/main/NiScreenTexture.h"

NiDX9DynamicGeometryGroup* NiDX9DynamicGeometryGroup::ms_pkInstance = nullptr;

namespace
{
// The range (made on first use) set to the allocation just made in the buffer.
NiDX9VertexRange* PointRange(NiDX9VertexRange*& rpkRange, NiDX9DynamicVertexBuffer* pkBuffer,
                             uint32_t uiOffset, uint32_t uiSize, uint32_t uiLockFlags)
{
    // The range object is reused, so an earlier holder of the same pointer sees the new offset and
    // size after this call.
    if (!rpkRange)
        rpkRange = NiDX9VertexRange::Create();
    rpkRange->SetVB(pkBuffer->GetVB());
    rpkRange->SetOffset(uiOffset);
    rpkRange->SetSize(uiSize);
    rpkRange->SetLockFlags(uiLockFlags);
    return rpkRange;
}
} // namespace

// There is one group at a time: a later call returns the existing one and ignores its uiGroupBits.
// After the group is destroyed, the next call makes a new one.
NiDX9DynamicGeometryGroup* NiDX9DynamicGeometryGroup::Create(uint32_t uiGroupBits)
{
    if (!ms_pkInstance)
    {
        ms_pkInstance = new NiDX9DynamicGeometryGroup;
        ms_pkInstance->SetGroupBits(uiGroupBits);
    }
    return ms_pkInstance;
}

NiDX9DynamicGeometryGroup::~NiDX9DynamicGeometryGroup()
{
    for (auto& kEntry : m_kKeyBuffers)
        delete kEntry.second;
    for (auto& kEntry : m_kKeyRanges)
        NiDX9VertexRange::Free(kEntry.second);
    for (NiDX9DynamicVertexBuffer* pkBuffer : m_kRingBuffers)
        delete pkBuffer;
    for (NiDX9VertexRange* pkRange : m_kRingRanges)
        NiDX9VertexRange::Free(pkRange);
    // Clearing the pointer lets Create make a fresh group instead of returning a deleted one.
    if (ms_pkInstance == this)
        ms_pkInstance = nullptr;
}

NiGeometryBufferData*
NiDX9DynamicGeometryGroup::CreateScreenTextureData(NiScreenTexture* pkScreenTexture,
                                                   uint32_t uiPackValue)
{
    NiGeometryBufferData* pkBuffData =
        NiDX9GeometryGroup::CreateScreenTextureData(pkScreenTexture, uiPackValue);
    if (pkScreenTexture)
        pkScreenTexture->SetRevisionMask(0xFFFF);
    return pkBuffData;
}

// The change flags are set after the base class has run, so they are still set when this method
// returns. The same order is used for ordinary geometry in CreateBufferData.
NiGeometryBufferData*
NiDX9DynamicGeometryGroup::CreateScreenGeometryData(NiScreenGeometryData* pkData,
                                                    uint32_t uiPackValue)
{
    NiGeometryBufferData* pkBuffData =
        NiDX9GeometryGroup::CreateScreenGeometryData(pkData, uiPackValue);
    if (pkData)
        pkData->FlagAsChanged(NiGeometryData::DIRTY_MASK);
    return pkBuffData;
}

NiGeometryBufferData* NiDX9DynamicGeometryGroup::CreateBufferData(NiGeometryData* pkData,
                                                                  NiSkinInstance* pkSkin,
                                                                  Partition* pkPartition,
                                                                  uint32_t uiPackValue)
{
    // The data is marked volatile before the base class builds the buffer data, so the base class
    // already sees that setting.
    if (pkData)
        pkData->SetConsistency(NiGeometryData::CONSISTENCY_VOLATILE);
    NiGeometryBufferData* pkBuffData =
        NiDX9GeometryGroup::CreateBufferData(pkData, pkSkin, pkPartition, uiPackValue);
    if (pkData)
        pkData->FlagAsChanged(NiGeometryData::DIRTY_MASK);
    return pkBuffData;
}

// Only the pointers in the streams are cleared. The ranges themselves stay with the group, which
// may have given the same range to other buffer data with the same key.
void NiDX9DynamicGeometryGroup::ZeroStreams(NiGeometryBufferData* pkBuffData)
{
    if (!pkBuffData)
        return;
    for (uint32_t i = 0; i < pkBuffData->GetStreamCount(); ++i)
        pkBuffData->SetVBChip(i, nullptr);
}

// The streams are emptied first so that the base class does not find ranges that belong to this
// group. The three overloads below keep the same order.
void NiDX9DynamicGeometryGroup::DeleteBufferData(NiScreenTexture* pkScreenTexture)
{
    if (pkScreenTexture)
        ZeroStreams(static_cast<NiGeometryBufferData*>(pkScreenTexture->GetRendererData()));
    NiDX9GeometryGroup::DeleteBufferData(pkScreenTexture);
}

void NiDX9DynamicGeometryGroup::DeleteBufferData(NiScreenGeometryData* pkData)
{
    if (pkData)
        ZeroStreams(static_cast<NiGeometryBufferData*>(pkData->GetRendererData()));
    NiDX9GeometryGroup::DeleteBufferData(pkData);
}

void NiDX9DynamicGeometryGroup::DeleteBufferData(Partition* pkPartition)
{
    if (pkPartition)
        ZeroStreams(static_cast<NiGeometryBufferData*>(pkPartition->m_pvRendererData));
    NiDX9GeometryGroup::DeleteBufferData(pkPartition);
}

void NiDX9DynamicGeometryGroup::DeleteBufferData(NiGeometryData* pkData)
{
    if (pkData)
        ZeroStreams(static_cast<NiGeometryBufferData*>(pkData->GetRendererData()));
    NiDX9GeometryGroup::DeleteBufferData(pkData);
}

// Gives up the device buffers but keeps the NiDX9DynamicVertexBuffer objects and their places in
// the map and the ring, so later allocations go through the same objects.
void NiDX9DynamicGeometryGroup::ReleaseAllBuffers()
{
    for (auto& kEntry : m_kKeyBuffers)
        kEntry.second->ReleaseBuffer();
    // The key ranges stay (buffer data point at them) but no longer name a released buffer.
    for (auto& kEntry : m_kKeyRanges)
        kEntry.second->SetVB(nullptr);
    for (NiDX9DynamicVertexBuffer* pkBuffer : m_kRingBuffers)
    {
        // Ring entries are null until their position is first used, since AllocateStreams grows
        // the ring before it makes the buffers.
        if (pkBuffer)
            pkBuffer->ReleaseBuffer();
    }
    for (NiDX9VertexRange*& rpkRange : m_kRingRanges)
    {
        NiDX9VertexRange::Free(rpkRange);
        // A null entry makes PointRange create a new range the next time this position is used.
        rpkRange = nullptr;
    }
}

NiDX9DynamicVertexBuffer* NiDX9DynamicGeometryGroup::GetKeyBuffer(uint32_t uiKey) const
{
    // Uses find because the index operator would insert a null buffer for an unknown key, and
    // ReleaseAllBuffers calls through the entries of this map without a check.
    auto kIt = m_kKeyBuffers.find(uiKey);
    return kIt == m_kKeyBuffers.end() ? nullptr : kIt->second;
}

NiDX9DynamicVertexBuffer* NiDX9DynamicGeometryGroup::GetRingBuffer(uint32_t uiIndex) const
{
    return uiIndex < m_kRingBuffers.size() ? m_kRingBuffers[uiIndex] : nullptr;
}

// Returns the range for one stream, or null for missing buffer data, a stream index out of range
// or a failed allocation. It also sets the base vertex index of the buffer data, but does not
// store the range in the stream itself.
NiDX9VertexRange* NiDX9DynamicGeometryGroup::AllocateStreams(NiGeometryBufferData* pkBuffData,
                                                             uint32_t uiStream)
{
    if (!pkBuffData || uiStream >= pkBuffData->GetStreamCount())
        return nullptr;
    const uint32_t uiStride = pkBuffData->GetVertexStride(uiStream);
    // Room is reserved for the maximum vertex count, not for the vertices in use: 100 vertices
    // with a stride of 32 take 3200 bytes.
    const uint32_t uiSize = uiStride * pkBuffData->GetMaxVertCount();
    const bool bSoftware = pkBuffData->GetSoftwareVP();
    uint32_t uiOffset = 0;
    uint32_t uiLockFlags = 0;

    if (pkBuffData->GetStreamCount() == 1)
    {
        const uint32_t uiKey = GetStreamKey(pkBuffData, uiStream);
        // The reference points into the map, so a new buffer is stored under its key at once and
        // stays there even if the allocation below fails.
        NiDX9DynamicVertexBuffer*& rpkBuffer = m_kKeyBuffers[uiKey];
        if (!rpkBuffer)
            rpkBuffer =
                new NiDX9DynamicVertexBuffer(0, uiStream == 0 ? pkBuffData->GetFVF() : 0,
                                             NiDX9DynamicVertexBuffer::INITIAL_SIZE, m_pkDevice);
        if (!rpkBuffer->Allocate(uiSize, false, bSoftware, uiOffset, uiLockFlags))
            return nullptr;
        NiDX9VertexRange* pkRange =
            PointRange(m_kKeyRanges[uiKey], rpkBuffer, uiOffset, uiSize, uiLockFlags);
        // The byte offset becomes a count of vertices: offset 960 with a stride of 32 gives base
        // vertex 30. A stride of 0 leaves the index as it was and avoids dividing by zero.
        if (uiStride)
            pkBuffData->SetBaseVertexIndex(uiOffset / uiStride);
        return pkRange;
    }

    const uint32_t uiStreams = pkBuffData->GetStreamCount();
    // The ring only grows, up to the largest stream count seen. Both vectors must keep the same
    // length because one position indexes them both. With at least as many buffers as streams,
    // successive successful allocations for one geometry land in different buffers.
    if (m_kRingBuffers.size() < uiStreams)
    {
        m_kRingBuffers.resize(uiStreams, nullptr);
        m_kRingRanges.resize(uiStreams, nullptr);
    }
    // The position is wrapped here and not after the increment. With three buffers, a geometry
    // with two streams takes 0 and 1, and the next one takes 2 and then 0.
    if (m_uiRingPosition >= m_kRingBuffers.size())
        m_uiRingPosition = 0;
    NiDX9DynamicVertexBuffer*& rpkBuffer = m_kRingBuffers[m_uiRingPosition];
    if (!rpkBuffer)
        rpkBuffer =
            new NiDX9DynamicVertexBuffer(0, 0, NiDX9DynamicVertexBuffer::INITIAL_SIZE, m_pkDevice);
    // A failure returns before the position moves on, so the next call tries the same buffer
    // again.
    if (!rpkBuffer->Allocate(uiSize, true, bSoftware, uiOffset, uiLockFlags))
        return nullptr;
    NiDX9VertexRange* pkRange =
        PointRange(m_kRingRanges[m_uiRingPosition], rpkBuffer, uiOffset, uiSize, uiLockFlags);
    // Each stream lies at its own offset in its own buffer, and one base index could not describe
    // them all. The place is therefore given by the range's offset alone.
    pkBuffData->SetBaseVertexIndex(0);
    ++m_uiRingPosition;
    return pkRange;
}

// Detaches the range without freeing it; its space in the buffer is not handed back here.
void NiDX9DynamicGeometryGroup::ReleaseStream(NiGeometryBufferData* pkBuffData, uint32_t uiStream)
{
    if (pkBuffData)
        pkBuffData->SetVBChip(uiStream, nullptr);
}
