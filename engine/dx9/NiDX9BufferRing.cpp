/*
 * Keeps rings of device buffers in one hash map per pool and frees them together with their
 * buffers. PoolIndex picks the map for the other methods, and a pool it does not know leads to a
 * null ring, a count of 0 or no action.
 */
#include "engine/dx9/NiDX9BufferRing.h"

#include "platform/d3d9/D3D9.h"

int NiDX9BufferRingMaps::PoolIndex(platform::D3DPOOL ePool)
{
    switch (ePool)
    {
    case platform::D3DPOOL_DEFAULT:
        return 0;
    case platform::D3DPOOL_MANAGED:
        return 1;
    case platform::D3DPOOL_SYSTEMMEM:
        return 2;
    // The scratch pool ends up here too, as it has no map.
    default:
        return -1;
    }
}

NiDX9BufferRing* NiDX9BufferRingMaps::GetRing(platform::D3DPOOL ePool, uint32_t uiKey)
{
    const int iPool = PoolIndex(ePool);
    if (iPool < 0)
        return nullptr;
    // The lookup inserts a null entry for a new key, and the reference lets the new ring be stored
    // without a second lookup.
    NiDX9BufferRing*& rpkRing = m_akMaps[iPool][uiKey];
    if (!rpkRing)
        rpkRing = new NiDX9BufferRing;
    return rpkRing;
}

// Slots may be empty, and a slot may have no buffer. The caller must drop its own pointer to the
// ring afterwards, as ReleasePool does by clearing the map.
void NiDX9BufferRingMaps::FreeRing(NiDX9BufferRing* pkRing)
{
    for (NiDX9BufferSlot*& rpkSlot : pkRing->m_apkSlots)
    {
        if (!rpkSlot)
            continue;
        if (rpkSlot->m_pkBuffer)
            rpkSlot->m_pkBuffer->Release();
        delete rpkSlot;
        rpkSlot = nullptr;
    }
    delete pkRing;
}

void NiDX9BufferRingMaps::ReleasePool(platform::D3DPOOL ePool)
{
    const int iPool = PoolIndex(ePool);
    if (iPool < 0)
        return;
    for (auto& kEntry : m_akMaps[iPool])
        FreeRing(kEntry.second);
    m_akMaps[iPool].clear();
}

void NiDX9BufferRingMaps::ReleaseAll()
{
    ReleasePool(platform::D3DPOOL_DEFAULT);
    ReleasePool(platform::D3DPOOL_MANAGED);
    ReleasePool(platform::D3DPOOL_SYSTEMMEM);
}

uint32_t NiDX9BufferRingMaps::GetRingCount(platform::D3DPOOL ePool) const
{
    const int iPool = PoolIndex(ePool);
    return iPool < 0 ? 0 : static_cast<uint32_t>(m_akMaps[iPool].size());
}
