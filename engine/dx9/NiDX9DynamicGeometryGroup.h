#pragma once
// Kind 2 (one process-wide instance): volatile geometry written into dynamic buffers every frame.
// Single-stream buffer data share one dynamic buffer per stream key; buffer data with several
// streams take consecutive buffers of a ring, each refilled with a discarding lock.
#include "engine/dx9/NiDX9GeometryGroup.h"

#include <unordered_map>
#include <vector>

class NiDX9DynamicVertexBuffer;

class NiDX9DynamicGeometryGroup : public NiDX9GeometryGroup
{
public:
    static NiDX9DynamicGeometryGroup* Create(uint32_t uiGroupBits);
    static NiDX9DynamicGeometryGroup* GetInstance() { return ms_pkInstance; }
    ~NiDX9DynamicGeometryGroup() override;

    // Also marks what it handles as volatile.
    NiGeometryBufferData* CreateScreenTextureData(NiScreenTexture* pkScreenTexture,
                                                  uint32_t uiPackValue) override;
    NiGeometryBufferData* CreateScreenGeometryData(NiScreenGeometryData* pkData,
                                                   uint32_t uiPackValue) override;
    NiGeometryBufferData* CreateBufferData(NiGeometryData* pkData, NiSkinInstance* pkSkin,
                                           Partition* pkPartition, uint32_t uiPackValue) override;
    void DeleteBufferData(NiScreenTexture* pkScreenTexture) override;
    void DeleteBufferData(NiScreenGeometryData* pkData) override;
    void DeleteBufferData(Partition* pkPartition) override;
    void DeleteBufferData(NiGeometryData* pkData) override;

    // Device lost: every dynamic buffer drops its vertex buffer and the rings forget their
    // ranges.
    void ReleaseAllBuffers() override;
    NiDX9VertexRange* AllocateStreams(NiGeometryBufferData* pkBuffData, uint32_t uiStream) override;
    // Only clears the buffer data's stream entry: the ranges belong to the group.
    void ReleaseStream(NiGeometryBufferData* pkBuffData, uint32_t uiStream) override;
    bool IsDynamic() const override { return true; }

    NiDX9DynamicVertexBuffer* GetKeyBuffer(uint32_t uiKey) const;
    uint32_t GetRingSize() const { return static_cast<uint32_t>(m_kRingBuffers.size()); }
    uint32_t GetRingPosition() const { return m_uiRingPosition; }
    NiDX9DynamicVertexBuffer* GetRingBuffer(uint32_t uiIndex) const;

private:
    NiDX9DynamicGeometryGroup() = default;
    void ZeroStreams(NiGeometryBufferData* pkBuffData);

    std::unordered_map<uint32_t, NiDX9DynamicVertexBuffer*> m_kKeyBuffers;
    std::unordered_map<uint32_t, NiDX9VertexRange*> m_kKeyRanges;
    std::vector<NiDX9DynamicVertexBuffer*> m_kRingBuffers;
    std::vector<NiDX9VertexRange*> m_kRingRanges;
    uint32_t m_uiRingPosition = 0;
    static NiDX9DynamicGeometryGroup* ms_pkInstance;
};
