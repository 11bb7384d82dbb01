#pragma once
// Writes engine geometry into fixed-function vertex buffers. Every buffer is written through one
// shadow copy in system memory: LockVB hands out the shadow and holds the manager's lock until
// UnlockVB copies it into the locked buffer in one block. Also keeps the frame counter that the
// per-frame caches (skin stamps, bone matrices) compare against.
#include "engine/dx9/NiDX9BufferRing.h"
#include "engine/main/NiPointer.h"
#include "engine/main/NiRefObject.h"
#include "engine/main/NiSkinPartition.h"
#include "platform/d3d9/D3D9Types.h"
#include "platform/win32/CriticalSection.h"

#include <cstdint>

class NiColorA;
class NiGeometryBufferData;
class NiGeometryData;
class NiPoint2;
class NiPoint3;
class NiScreenGeometryData;
class NiSkinInstance;
class NiDX9VertexRange;
namespace platform
{
class IDirect3DDevice9;
class IDirect3DVertexBuffer9;
} // namespace platform

class NiDX9VertexBufferManager : public NiRefObject
{
public:
    using Partition = NiSkinPartition::SkinPartitionRecord;

    // Channels of the pack operations (a new buffer always gets everything).
    static constexpr uint32_t PACK_POSITIONS = 0x1;
    static constexpr uint32_t PACK_NORMALS = 0x2;
    static constexpr uint32_t PACK_COLORS = 0x4;
    static constexpr uint32_t PACK_TEXTURES = 0x8;
    static constexpr uint32_t PACK_ALL = 0xFF;

    // Fixed-function layout of a geometry: format, stride and byte offsets (offsets of absent
    // elements are 0).
    struct FVFLayout
    {
        uint32_t m_uiFVF = 0;
        uint32_t m_uiStride = 0;
        uint32_t m_uiPositionOffset = 0;
        uint32_t m_uiWeightOffset = 0;
        uint32_t m_uiNormalOffset = 0;
        uint32_t m_uiColorOffset = 0;
        uint32_t m_uiTextureOffset = 0;
        uint32_t m_uiTextureSets = 0;
        uint32_t m_uiWeights = 0; // blend weights written per vertex
    };

    explicit NiDX9VertexBufferManager(platform::IDirect3DDevice9* pkDevice);
    ~NiDX9VertexBufferManager() override;

    platform::IDirect3DDevice9* GetDevice() const { return m_pkDevice; }

    // Null on failure; with a description place, the buffer's description is written there.
    platform::IDirect3DVertexBuffer9* CreateVertexBuffer(uint32_t uiLength, uint32_t uiUsage,
                                                         uint32_t uiFVF, platform::D3DPOOL ePool,
                                                         platform::D3DVERTEXBUFFER_DESC* pkDesc);

    // Locks the buffer and hands out the shadow copy (null when the lock fails); the manager's
    // lock is held until UnlockVB. Without D3DLOCK_DISCARD or D3DLOCK_NOOVERWRITE the shadow
    // starts as a copy of the locked bytes.
    void* LockVB(platform::IDirect3DVertexBuffer9* pkVB, uint32_t uiOffset, uint32_t uiLength,
                 uint32_t uiFlags);
    bool UnlockVB(platform::IDirect3DVertexBuffer9* pkVB);
    const platform::CriticalSection& GetLock() const { return m_kLock; }

    // The owning group releases stream uiStream and allocates it again; the new range is stored
    // in the buffer data. False when nothing is allocated.
    bool RecreateStream(NiGeometryBufferData* pkBuffData, uint32_t uiStream);

    // Texture sets are limited to the device's texture stage count.
    FVFLayout ComputeFVF(const NiGeometryData* pkData, const Partition* pkPartition) const;

    // Unskinned geometry, or software skinning through the skin instance. With a write pointer
    // the vertices go there (no lock); else the range's buffer is reused when it fits or the
    // stream is made again. Vertex count 0 returns the range as it is; failure null.
    NiDX9VertexRange* PackUntransformedVB(NiGeometryData* pkData, NiSkinInstance* pkSkin,
                                          uint32_t uiFlags, NiDX9VertexRange* pkRange,
                                          void* pvWrite);
    // One partition for hardware skinning: vertices through its vertex map, with blend weights.
    NiDX9VertexRange* PackSkinnedVB(NiGeometryData* pkData, NiSkinInstance* pkSkin,
                                    Partition* pkPartition, uint32_t uiFlags,
                                    NiDX9VertexRange* pkRange, void* pvWrite);
    // Screen-texture quads: pre-transformed positions (x, y, 0, 1); flags 0x1 positions,
    // 0x2 texture coordinates, 0x4 colours.
    NiDX9VertexRange* PackScreenTextureVB(NiGeometryBufferData* pkBuffData, uint32_t uiVertices,
                                          const NiPoint2* pkPositions, const NiColorA* pkColors,
                                          const NiPoint2* pkTextures, uint32_t uiFlags,
                                          NiDX9VertexRange* pkRange, void* pvWrite);
    // Screen geometry: (x w, y w, w) with w = near + depth range x z; flags 0x1 positions,
    // 0x2 colours, 0x4 texture coordinates.
    NiDX9VertexRange* PackScreenGeometryVB(NiScreenGeometryData* pkData, float fNear,
                                           float fDepthRange, uint32_t uiFlags,
                                           NiDX9VertexRange* pkRange, void* pvWrite);

    // A screen polygon's vertices the same way (screen fractions, y up, z 0 in front); colours
    // and texture coordinates may be null.
    NiDX9VertexRange* PackScreenPolygonVB(NiGeometryBufferData* pkBuffData, uint32_t uiVertices,
                                          const NiPoint3* pkVertices, const NiColorA* pkColors,
                                          const NiPoint2* pkTextures, float fNear,
                                          float fDepthRange, uint32_t uiFlags,
                                          NiDX9VertexRange* pkRange, void* pvWrite);

    // Before a device reset: the default pool's rings are freed.
    void ReleaseDefaultPoolBuffers();
    NiDX9BufferRingMaps& GetRings() { return m_kRings; }

    // Raised once per presented frame.
    uint32_t GetFrameID() const { return m_uiFrameID; }
    void IncrementFrameID() { ++m_uiFrameID; }

    // D3DCOLOR (A R G B from high to low byte) of a float colour, channels x 255 rounded.
    static uint32_t ColorToD3D(const NiColorA& kColor);

private:
    // Screen vertices (x w, y w, w), w = near + depth range x z, with colours and texture
    // coordinates as the flags say.
    NiDX9VertexRange* PackScreenVertices(NiGeometryBufferData* pkBuffData, bool bVolatile,
                                         uint32_t uiVertices, const NiPoint3* pkVerts,
                                         const NiColorA* pkColors, const NiPoint2* pkTextures,
                                         float fNear, float fDepthRange, uint32_t uiFlags,
                                         NiDX9VertexRange* pkRange, void* pvWrite);
    // The buffer to write: the range's, reused when allowed, else the stream made again
    // (rruiFlags then all channels); null on failure. Locks it.
    void* PrepareWrite(NiGeometryBufferData* pkBuffData, bool bVolatile, uint32_t uiFVF,
                       uint32_t uiStride, uint32_t uiVertices, NiDX9VertexRange*& rpkRange,
                       uint32_t& ruiFlags);
    // Sets the buffer data's single-stream FVF layout and returns where to write: pvWrite
    // when given, else the buffer from PrepareWrite; null on failure.
    uint8_t* BeginPack(NiGeometryBufferData* pkBuffData, bool bVolatile, uint32_t uiFVF,
                       uint32_t uiStride, uint32_t uiVertices, NiDX9VertexRange*& rpkRange,
                       uint32_t& ruiFlags, void* pvWrite);

    platform::IDirect3DDevice9* m_pkDevice; // counted
    NiDX9BufferRingMaps m_kRings;
    uint32_t m_uiFrameID = 0;
    uint32_t m_uiTextureStages = 8; // the device's texture stage count
    uint8_t* m_pucShadow = nullptr;
    uint32_t m_uiShadowSize = 0;
    void* m_pvLocked = nullptr;
    uint32_t m_uiLockedLength = 0;
    platform::CriticalSection m_kLock;
};

typedef NiPointer<NiDX9VertexBufferManager> NiDX9VertexBufferManagerPtr;
