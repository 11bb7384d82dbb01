/*
 * Places vertex streams in shared buffer blocks, with one chain of blocks for each stream key.
 * AllocateStreams finds or creates the chain and takes a range from it; ReleaseStream gives the
 * range back through its block's chain. The group owns its chains and deletes them in
 * ReleaseAllBuffers.
 */
#include "engine/dx9/NiDX9SharedGeometryGroup.h"

#include "engine/dx9/NiDX9VertexBufferChain.h"
#include "engine/dx9/NiGeometryBufferData.h"

NiDX9SharedGeometryGroup::NiDX9SharedGeometryGroup() = default;

NiDX9SharedGeometryGroup::~NiDX9SharedGeometryGroup()
{
    ReleaseAllBuffers();
}

void NiDX9SharedGeometryGroup::ReleaseAllBuffers()
{
    for (auto& kEntry : m_kChains)
        delete kEntry.second;
    m_kChains.clear();
}

NiDX9VertexBufferChain* NiDX9SharedGeometryGroup::GetChain(uint32_t uiKey) const
{
    auto kIt = m_kChains.find(uiKey);
    return kIt == m_kChains.end() ? nullptr : kIt->second;
}

NiDX9VertexRange* NiDX9SharedGeometryGroup::AllocateStreams(NiGeometryBufferData* pkBuffData,
                                                            uint32_t uiStream)
{
    if (!pkBuffData || uiStream >= pkBuffData->GetStreamCount())
        return nullptr;
    const bool bSoftware = pkBuffData->GetSoftwareVP();
    uint32_t uiKey = GetStreamKey(pkBuffData, uiStream);
    // The extra bit keeps software-processed data out of the hardware chains even when the stream
    // layout is the same.
    if (bSoftware)
        uiKey |= SOFTWARE_KEY_BIT;

    NiDX9VertexBufferChain* pkChain = GetChain(uiKey);
    if (!pkChain)
    {
        pkChain = new NiDX9VertexBufferChain(
            0, uiKey, bSoftware ? NiDX9VertexBufferChain::SOFTWARE_PROCESSING : 0, BLOCK_SIZE,
            m_pkDevice);
        m_kChains.emplace(uiKey, pkChain);
    }

    const uint32_t uiStride = pkBuffData->GetVertexStride(uiStream);
    const uint32_t uiSize = uiStride * pkBuffData->GetMaxVertCount();
    NiDX9VertexRange* pkRange = pkChain->AllocateRange(uiSize, pkBuffData->GetStreamCount() > 1);
    // The range's byte offset becomes a vertex index: offset 6400 with a stride of 32 gives base
    // vertex 200. A zero stride would divide by zero.
    if (pkRange && uiStride)
        pkBuffData->SetBaseVertexIndex(pkRange->GetOffset() / uiStride);
    return pkRange;
}

void NiDX9SharedGeometryGroup::ReleaseStream(NiGeometryBufferData* pkBuffData, uint32_t uiStream)
{
    if (!pkBuffData)
        return;
    NiDX9VertexRange* pkRange = pkBuffData->GetVBChip(uiStream);
    if (!pkRange)
        return;
    NiDX9VertexBufferBlock* pkBlock = pkRange->GetBlock();
    // A range without a block or chain has nowhere to return to and is freed directly.
    if (pkBlock && pkBlock->GetChain())
        pkBlock->GetChain()->ReleaseRange(pkRange);
    else
        NiDX9VertexRange::Free(pkRange);
    pkBuffData->SetVBChip(uiStream, nullptr);
}
