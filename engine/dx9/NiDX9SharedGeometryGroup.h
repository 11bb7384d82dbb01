#pragma once
// Kind 0: packs the streams of many geometries into 64 KB managed blocks, one chain of blocks
// per stream key (software-processed buffer data get their own chains).
#include "engine/dx9/NiDX9GeometryGroup.h"

#include <unordered_map>

class NiDX9VertexBufferChain;

class NiDX9SharedGeometryGroup : public NiDX9GeometryGroup
{
public:
    static constexpr uint32_t BLOCK_SIZE = 65536;
    static constexpr uint32_t SOFTWARE_KEY_BIT = 0x40000000;

    NiDX9SharedGeometryGroup();
    ~NiDX9SharedGeometryGroup() override;

    void ReleaseAllBuffers() override;
    NiDX9VertexRange* AllocateStreams(NiGeometryBufferData* pkBuffData, uint32_t uiStream) override;
    void ReleaseStream(NiGeometryBufferData* pkBuffData, uint32_t uiStream) override;
    bool IsDynamic() const override { return false; }

    // The chain of a key, or null.
    NiDX9VertexBufferChain* GetChain(uint32_t uiKey) const;
    uint32_t GetChainCount() const { return static_cast<uint32_t>(m_kChains.size()); }

private:
    std::unordered_map<uint32_t, NiDX9VertexBufferChain*> m_kChains;
};
