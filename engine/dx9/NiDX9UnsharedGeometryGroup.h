#pragma once
// Kind 1 (one process-wide instance): a managed, write-only vertex buffer of its own for every
// stream.
#include "engine/dx9/NiDX9GeometryGroup.h"

class NiDX9UnsharedGeometryGroup : public NiDX9GeometryGroup
{
public:
    // The process-wide instance, made with the bits on first request.
    static NiDX9UnsharedGeometryGroup* Create(uint32_t uiGroupBits);
    static NiDX9UnsharedGeometryGroup* GetInstance() { return ms_pkInstance; }
    ~NiDX9UnsharedGeometryGroup() override;

    void ReleaseAllBuffers() override {}
    NiDX9VertexRange* AllocateStreams(NiGeometryBufferData* pkBuffData, uint32_t uiStream) override;
    void ReleaseStream(NiGeometryBufferData* pkBuffData, uint32_t uiStream) override;
    bool IsDynamic() const override { return false; }

private:
    NiDX9UnsharedGeometryGroup() = default;
    static NiDX9UnsharedGeometryGroup* ms_pkInstance;
};
