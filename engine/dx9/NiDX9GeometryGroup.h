#pragma once
// A geometry group decides where the vertex streams of the geometry buffer data it makes live.
// Three kinds exist: shared (many geometries packed into large managed buffers per vertex
// format), unshared (one managed buffer per stream) and dynamic (write-only dynamic buffers
// refilled every frame). The geometry group manager makes the groups and forwards to them.
//
// A group counts the buffer data it made (interlocked). Buffer data creation and stream
// allocation rely on the renderer's precache lock; the groups take no lock of their own.
#include "engine/main/NiSkinPartition.h"

#include <atomic>
#include <cstdint>

class NiGeometryBufferData;
class NiGeometryData;
class NiScreenGeometryData;
class NiScreenPolygon;
class NiScreenTexture;
class NiSkinInstance;
class NiDX9VertexRange;
namespace platform
{
class IDirect3DDevice9;
}

class NiDX9GeometryGroup
{
public:
    using Partition = NiSkinPartition::SkinPartitionRecord;

    // Group kinds of the manager's CreateGroup.
    enum : uint32_t
    {
        SHARED = 0,
        UNSHARED = 1,
        DYNAMIC = 2,
    };

    // Device lost or group empty: drop the Direct3D buffers the group keeps for itself.
    virtual void ReleaseAllBuffers() = 0;
    // The owner's buffer data (made on first request).
    virtual NiGeometryBufferData* CreateScreenTextureData(NiScreenTexture* pkScreenTexture,
                                                          uint32_t uiPackValue);
    virtual NiGeometryBufferData* CreateScreenGeometryData(NiScreenGeometryData* pkData,
                                                           uint32_t uiPackValue);
    // For a partition: the partition's buffer data; else the model data's.
    virtual NiGeometryBufferData* CreateBufferData(NiGeometryData* pkData, NiSkinInstance* pkSkin,
                                                   Partition* pkPartition, uint32_t uiPackValue);
    // Buffer data of a screen polygon: one stream drawn as a triangle fan.
    NiGeometryBufferData* CreateScreenPolygonData(NiScreenPolygon* pkPolygon,
                                                  uint32_t uiPackValue);
    virtual void DeleteBufferData(NiScreenTexture* pkScreenTexture);
    void DeleteBufferData(NiScreenPolygon* pkPolygon);
    virtual void DeleteBufferData(NiScreenGeometryData* pkData);
    virtual void DeleteBufferData(Partition* pkPartition);
    virtual void DeleteBufferData(NiGeometryData* pkData);
    // A range for stream uiStream of the buffer data, sized stride x maximum vertex count of
    // that stream; null when no buffer could be made. The caller stores it in the buffer data.
    virtual NiDX9VertexRange* AllocateStreams(NiGeometryBufferData* pkBuffData,
                                              uint32_t uiStream) = 0;
    // Gives the stream's range back and clears it in the buffer data.
    virtual void ReleaseStream(NiGeometryBufferData* pkBuffData, uint32_t uiStream) = 0;
    virtual bool IsDynamic() const = 0;
    virtual ~NiDX9GeometryGroup();

    // Buffer data made by this group and not yet deleted.
    uint32_t GetRefCount() const { return m_uiRefCount.load(); }
    uint32_t GetGroupBits() const { return m_uiGroupBits; }
    void SetGroupBits(uint32_t uiBits) { m_uiGroupBits = uiBits; }
    platform::IDirect3DDevice9* GetDevice() const { return m_pkDevice; }
    // Counted.
    void SetDevice(platform::IDirect3DDevice9* pkDevice);

    // Managers holding the group: the process-wide unshared and dynamic groups can be held by
    // the managers of two renderers at once and are deleted with the last of them.
    uint32_t AddManager() { return ++m_uiManagerCount; }
    uint32_t RemoveManager() { return m_uiManagerCount ? --m_uiManagerCount : 0; }

    // The stream's pool key: the fixed-function format when the buffer data has one (stream 0),
    // else the stride with bit 31 set.
    static uint32_t GetStreamKey(const NiGeometryBufferData* pkBuffData, uint32_t uiStream);

protected:
    NiDX9GeometryGroup() = default;
    NiDX9GeometryGroup(const NiDX9GeometryGroup&) = delete;
    NiDX9GeometryGroup& operator=(const NiDX9GeometryGroup&) = delete;

    // A new buffer data of this group (count raised), primitive type and flags word set.
    NiGeometryBufferData* MakeBufferData(uint32_t uiPackValue);
    // Count lowered, streams released, buffer data deleted.
    void DestroyBufferData(NiGeometryBufferData* pkBuffData);

    std::atomic<uint32_t> m_uiRefCount{0};
    uint32_t m_uiGroupBits = 0;
    platform::IDirect3DDevice9* m_pkDevice = nullptr; // counted
    uint32_t m_uiManagerCount = 0;
};
