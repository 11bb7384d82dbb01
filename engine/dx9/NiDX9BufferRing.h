#pragma once
// Rings of five reusable buffers per (format | usage << 16), one map per Direct3D pool, as the
// vertex and index buffer managers keep them.
#include "platform/d3d9/D3D9Types.h"

#include <cstdint>
#include <unordered_map>

namespace platform
{
class IUnknown;
}

struct NiDX9BufferSlot
{
    platform::D3DPOOL m_ePool = platform::D3DPOOL_DEFAULT;
    uint32_t m_uiUsage = 0;
    uint32_t m_uiLength = 0;
    uint32_t m_uiFormat = 0;
    uint32_t m_uiReserved = 0;
    platform::IUnknown* m_pkBuffer = nullptr; // counted
    platform::D3DINDEXBUFFER_DESC m_kDesc{};
};

struct NiDX9BufferRing
{
    static constexpr uint32_t SLOT_COUNT = 5;
    NiDX9BufferSlot* m_apkSlots[SLOT_COUNT] = {};
    uint32_t m_uiNext = 0;
};

class NiDX9BufferRingMaps
{
public:
    static constexpr uint32_t POOL_COUNT = 3; // DEFAULT, MANAGED, SYSTEMMEM

    NiDX9BufferRingMaps() = default;
    ~NiDX9BufferRingMaps() { ReleaseAll(); }
    NiDX9BufferRingMaps(const NiDX9BufferRingMaps&) = delete;
    NiDX9BufferRingMaps& operator=(const NiDX9BufferRingMaps&) = delete;

    static uint32_t MakeKey(uint32_t uiFormat, uint32_t uiUsage)
    {
        return uiFormat | (uiUsage << 16);
    }
    // The ring of the key in the pool's map, made when absent; null for an unknown pool.
    NiDX9BufferRing* GetRing(platform::D3DPOOL ePool, uint32_t uiKey);
    // Frees every ring of the pool (each slot's buffer released) and empties its map.
    void ReleasePool(platform::D3DPOOL ePool);
    void ReleaseAll();
    uint32_t GetRingCount(platform::D3DPOOL ePool) const;

private:
    static int PoolIndex(platform::D3DPOOL ePool);
    static void FreeRing(NiDX9BufferRing* pkRing);
    std::unordered_map<uint32_t, NiDX9BufferRing*> m_akMaps[POOL_COUNT];
};
