#pragma once
// Fills 16-bit index buffers, hands out ring-allocated index buffers and keeps two temporary
// index buffers: point-sprite quads and line lists.
#include "engine/dx9/NiDX9BufferRing.h"
#include "engine/main/NiPointer.h"
#include "engine/main/NiRefObject.h"
#include "platform/d3d9/D3D9Types.h"

#include <cstdint>

namespace platform
{
class IDirect3DDevice9;
class IDirect3DIndexBuffer9;
} // namespace platform

class NiDX9IndexBufferManager : public NiRefObject
{
public:
    explicit NiDX9IndexBufferManager(platform::IDirect3DDevice9* pkDevice);
    // Frees every ring, unbinds the index buffer, releases both temporary buffers.
    ~NiDX9IndexBufferManager() override;

    platform::IDirect3DDevice9* GetDevice() const { return m_pkDevice; }

    platform::IDirect3DIndexBuffer9* CreateIndexBuffer(uint32_t uiLength, uint32_t uiUsage,
                                                       platform::D3DFORMAT eFormat,
                                                       platform::D3DPOOL ePool,
                                                       platform::D3DINDEXBUFFER_DESC* pkDesc);
    // From the ring of (format, usage) in the pool: the next slot's buffer when long enough,
    // else a new one. The ring keeps its reference; the caller gets none.
    platform::IDirect3DIndexBuffer9* AllocateIndexBuffer(uint32_t uiLength, uint32_t uiUsage,
                                                         platform::D3DFORMAT eFormat,
                                                         platform::D3DPOOL ePool);
    // The indices into the current buffer when it fits (INDEX16, same usage and pool, big
    // enough for uiCapacity indices), else into a new buffer (size in bytes through
    // ruiSize). The caller owns the returned buffer's reference (the current one's when reused).
    // Null on failure.
    platform::IDirect3DIndexBuffer9* PackBuffer(const uint16_t* pusIndices, uint32_t uiIndexCount,
                                                uint32_t uiCapacity,
                                                platform::IDirect3DIndexBuffer9* pkCurrent,
                                                uint32_t& ruiSize, platform::D3DPOOL ePool,
                                                uint32_t uiUsage);
    // Six indices per point-sprite quad (held by the manager).
    platform::IDirect3DIndexBuffer9* ResizeTempPointConnectivity(uint32_t uiPoints, bool bRefill,
                                                                 uint32_t uiUsage,
                                                                 platform::D3DPOOL ePool);
    // A segment (i, i + 1) for every flagged vertex below the last, (last, 0) when the last is
    // flagged (held by the manager).
    platform::IDirect3DIndexBuffer9*
    ResizeTempLineConnectivity(uint32_t uiVertices, const uint8_t* pucFlags,
                               uint32_t& ruiIndexCount, uint32_t uiUsage, platform::D3DPOOL ePool);
    // Before a device reset: the default pool's rings and both temporary buffers.
    void ReleaseDefaultPoolBuffers();
    NiDX9BufferRingMaps& GetRings() { return m_kRings; }

private:
    // The temporary buffer when its description matches, else null (released).
    bool Matches(platform::IDirect3DIndexBuffer9* pkIB, uint32_t uiBytes, uint32_t uiUsage,
                 platform::D3DPOOL ePool) const;
    // A temporary buffer of uiBytes locked for filling (rpusIndices): the kept one when it
    // matches, else a new one in its place (the old one released). A matching one is handed
    // back unlocked, rpusIndices null, when bRefill is false. Null on failure, nothing kept.
    platform::IDirect3DIndexBuffer9* LockTempBuffer(platform::IDirect3DIndexBuffer9*& rpkKept,
                                                    uint32_t& ruiKeptSize, uint32_t uiBytes,
                                                    uint32_t uiUsage, platform::D3DPOOL ePool,
                                                    bool bRefill, const char* pcCreateFailed,
                                                    uint16_t*& rpusIndices);

    platform::IDirect3DDevice9* m_pkDevice; // counted
    platform::IDirect3DIndexBuffer9* m_pkTempPointIB = nullptr;
    uint32_t m_uiTempPointSize = 0;
    platform::IDirect3DIndexBuffer9* m_pkTempLineIB = nullptr;
    uint32_t m_uiTempLineSize = 0;
    NiDX9BufferRingMaps m_kRings;
};

typedef NiPointer<NiDX9IndexBufferManager> NiDX9IndexBufferManagerPtr;
