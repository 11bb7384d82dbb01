/*
 * Creates index buffers on one device and settles who holds them. CreateIndexBuffer is the one
 * place that asks the device, and the other methods add reuse on top: AllocateIndexBuffer cycles
 * through ring slots, PackBuffer reuses the caller's buffer, and the two Resize methods share
 * LockTempBuffer to reuse or replace a buffer kept in a member. Buffers from the rings and the
 * Resize methods stay owned by the manager, while those from CreateIndexBuffer and PackBuffer
 * belong to the caller. ReleaseDefaultPoolBuffers must run before a device reset.
 */
#include "engine/dx9/NiDX9IndexBufferManager.h"

#include "engine/dx9/D3DResultName.h"
#include "engine/dx9/NiDX9Trace.h"
#include "platform/d3d9/D3D9.h"

#include <cstring>

// Holds a reference so the device stays alive for the manager's lifetime. A null device is
// accepted; the creating methods then return null.
NiDX9IndexBufferManager::NiDX9IndexBufferManager(platform::IDirect3DDevice9* pkDevice)
    : m_pkDevice(pkDevice)
{
    if (m_pkDevice)
        m_pkDevice->AddRef();
}

NiDX9IndexBufferManager::~NiDX9IndexBufferManager()
{
    m_kRings.ReleaseAll();
    // Unbinds first, since the device may still have one of the temporary buffers set as its
    // current index buffer.
    if (m_pkDevice)
        m_pkDevice->SetIndices(nullptr);
    if (m_pkTempPointIB)
        m_pkTempPointIB->Release();
    if (m_pkTempLineIB)
        m_pkTempLineIB->Release();
    if (m_pkDevice)
        m_pkDevice->Release();
}

// The reference from the device passes to the caller. A success code with a null buffer counts as
// failure too, and pkDesc is written only on success.
platform::IDirect3DIndexBuffer9*
NiDX9IndexBufferManager::CreateIndexBuffer(uint32_t uiLength, uint32_t uiUsage,
                                           platform::D3DFORMAT eFormat, platform::D3DPOOL ePool,
                                           platform::D3DINDEXBUFFER_DESC* pkDesc)
{
    if (!m_pkDevice)
        return nullptr;
    platform::IDirect3DIndexBuffer9* pkIB = nullptr;
    const platform::HRESULT hr =
        m_pkDevice->CreateIndexBuffer(uiLength, uiUsage, eFormat, ePool, &pkIB);
    if (hr != platform::D3D_OK || !pkIB)
    {
        NiDX9Trace("NiDX9IndexBufferManager::CreateIndexBuffer FAILED\n    %s", D3DResultName(hr));
        return nullptr;
    }
    if (pkDesc)
        pkIB->GetDesc(pkDesc);
    return pkIB;
}

// The ring is chosen by pool, format and usage, so a slot's buffer can only differ in length. A
// 600-byte buffer in the next slot serves a request for 400 bytes, while a request for 800
// releases it and puts a new one in its place. A pointer handed out earlier may therefore lose the
// ring's reference once its slot comes round again.
platform::IDirect3DIndexBuffer9*
NiDX9IndexBufferManager::AllocateIndexBuffer(uint32_t uiLength, uint32_t uiUsage,
                                             platform::D3DFORMAT eFormat, platform::D3DPOOL ePool)
{
    if (!m_pkDevice)
        return nullptr;
    NiDX9BufferRing* pkRing =
        m_kRings.GetRing(ePool, NiDX9BufferRingMaps::MakeKey(eFormat, uiUsage));
    if (!pkRing)
        return nullptr;
    // A reference to the array entry, so a slot made below is stored in the ring at once.
    NiDX9BufferSlot*& rpkSlot = pkRing->m_apkSlots[pkRing->m_uiNext];
    if (!rpkSlot)
    {
        rpkSlot = new NiDX9BufferSlot;
        rpkSlot->m_ePool = ePool;
        rpkSlot->m_uiUsage = uiUsage;
        rpkSlot->m_uiLength = uiLength;
        rpkSlot->m_uiFormat = eFormat;
    }
    else if (rpkSlot->m_pkBuffer && rpkSlot->m_uiLength >= uiLength)
    {
        pkRing->m_uiNext = (pkRing->m_uiNext + 1) % NiDX9BufferRing::SLOT_COUNT;
        return static_cast<platform::IDirect3DIndexBuffer9*>(rpkSlot->m_pkBuffer);
    }
    else if (rpkSlot->m_pkBuffer)
    {
        rpkSlot->m_pkBuffer->Release();
        // Cleared before creation is tried: if that fails, the slot stays empty instead of naming
        // a released buffer. m_uiNext has not moved either, so the next call tries the same slot
        // again.
        rpkSlot->m_pkBuffer = nullptr;
    }

    platform::IDirect3DIndexBuffer9* pkIB =
        CreateIndexBuffer(uiLength, uiUsage, eFormat, ePool, &rpkSlot->m_kDesc);
    if (!pkIB)
        return nullptr;
    rpkSlot->m_pkBuffer = pkIB;
    rpkSlot->m_uiLength = uiLength;
    rpkSlot->m_uiFormat = eFormat;
    pkRing->m_uiNext = (pkRing->m_uiNext + 1) % NiDX9BufferRing::SLOT_COUNT;
    return pkIB;
}

// pkCurrent is never released here. When a different buffer comes back, the caller still holds the
// old one and has to release it; ruiSize is written only when a new buffer was made.
platform::IDirect3DIndexBuffer9*
NiDX9IndexBufferManager::PackBuffer(const uint16_t* pusIndices, uint32_t uiIndexCount,
                                    uint32_t uiCapacity, platform::IDirect3DIndexBuffer9* pkCurrent,
                                    uint32_t& ruiSize, platform::D3DPOOL ePool, uint32_t uiUsage)
{
    if (!m_pkDevice || !pusIndices)
        return nullptr;
    // Never write more indices than the buffer is made for.
    if (uiIndexCount > uiCapacity)
        uiCapacity = uiIndexCount;
    // Two bytes per index: 36 indices with a capacity of 30 raise the capacity to 36 and need 72
    // bytes.
    const uint32_t uiNeeded = uiCapacity * 2;
    platform::IDirect3DIndexBuffer9* pkIB = nullptr;
    if (pkCurrent)
    {
        platform::D3DINDEXBUFFER_DESC kDesc{};
        if (pkCurrent->GetDesc(&kDesc) == platform::D3D_OK &&
            kDesc.Format == platform::D3DFMT_INDEX16 &&
            kDesc.Type == platform::D3DRTYPE_INDEXBUFFER && kDesc.Usage == uiUsage &&
            kDesc.Pool == ePool && kDesc.Size >= uiNeeded)
            pkIB = pkCurrent;
    }
    if (!pkIB)
    {
        pkIB = CreateIndexBuffer(uiNeeded, uiUsage, platform::D3DFMT_INDEX16, ePool, nullptr);
        if (!pkIB)
        {
            NiDX9Trace("NiDX9IndexBufferManager::PackBuffer> Failed to create index buffer\n");
            return nullptr;
        }
        ruiSize = uiNeeded;
    }
    // Nothing to copy, and a lock size of 0 would mean the whole buffer to Direct3D 9.
    if (uiIndexCount == 0)
        return pkIB;

    void* pvData = nullptr;
    if (pkIB->Lock(0, uiIndexCount * 2, &pvData, 0) != platform::D3D_OK || !pvData)
    {
        NiDX9Trace("NiDX9IndexBufferManager::PackBuffer> Failed to lock index buffer\n");
        pkIB->Unlock();
        // The caller still holds the current buffer: only a buffer made here is released.
        if (pkIB != pkCurrent)
            pkIB->Release();
        return nullptr;
    }
    std::memcpy(pvData, pusIndices, uiIndexCount * 2);
    pkIB->Unlock();
    return pkIB;
}

// Reads the buffer's own description, not the remembered size, so a change of usage or pool also
// forces a new buffer. A larger buffer than asked for still matches.
bool NiDX9IndexBufferManager::Matches(platform::IDirect3DIndexBuffer9* pkIB, uint32_t uiBytes,
                                      uint32_t uiUsage, platform::D3DPOOL ePool) const
{
    if (!pkIB)
        return false;
    platform::D3DINDEXBUFFER_DESC kDesc{};
    return pkIB->GetDesc(&kDesc) == platform::D3D_OK && kDesc.Format == platform::D3DFMT_INDEX16 &&
           kDesc.Type == platform::D3DRTYPE_INDEXBUFFER && kDesc.Usage == uiUsage &&
           kDesc.Pool == ePool && kDesc.Size >= uiBytes;
}

// A new buffer is not stored in rpkKept here: the caller stores it after filling and unlocking it.
// Until then the returned pointer carries its only reference.
platform::IDirect3DIndexBuffer9*
NiDX9IndexBufferManager::LockTempBuffer(platform::IDirect3DIndexBuffer9*& rpkKept,
                                        uint32_t& ruiKeptSize, uint32_t uiBytes, uint32_t uiUsage,
                                        platform::D3DPOOL ePool, bool bRefill,
                                        const char* pcCreateFailed, uint16_t*& rpusIndices)
{
    rpusIndices = nullptr;
    platform::IDirect3DIndexBuffer9* pkIB = nullptr;
    if (Matches(rpkKept, uiBytes, uiUsage, ePool))
    {
        // rpusIndices is still null here, which tells the caller that there is nothing to fill or
        // unlock.
        if (!bRefill)
            return rpkKept;
        pkIB = rpkKept;
    }
    else
    {
        // The old buffer goes before the new one is made, so a failed creation leaves the member
        // null and its size 0.
        if (rpkKept)
            rpkKept->Release();
        rpkKept = nullptr;
        ruiKeptSize = 0;
        pkIB = CreateIndexBuffer(uiBytes, uiUsage, platform::D3DFMT_INDEX16, ePool, nullptr);
        if (!pkIB)
        {
            NiDX9Trace("%s", pcCreateFailed);
            return nullptr;
        }
    }

    void* pvData = nullptr;
    if (pkIB->Lock(0, uiBytes, &pvData, 0) != platform::D3D_OK || !pvData)
    {
        NiDX9Trace("NiDX9IndexBufferManager::PackBuffer> Failed to lock index buffer\n");
        pkIB->Unlock();
        // Drops the single reference, whether the buffer was the kept one or new, so the member
        // has to be cleared with it.
        pkIB->Release();
        rpkKept = nullptr;
        ruiKeptSize = 0;
        return nullptr;
    }
    rpusIndices = static_cast<uint16_t*>(pvData);
    return pkIB;
}

// The index pattern depends only on the point number, so a kept buffer made for more points is
// also right for fewer, and bRefill false can return it untouched.
platform::IDirect3DIndexBuffer9*
NiDX9IndexBufferManager::ResizeTempPointConnectivity(uint32_t uiPoints, bool bRefill,
                                                     uint32_t uiUsage, platform::D3DPOOL ePool)
{
    if (!m_pkDevice || uiPoints == 0)
        return nullptr;
    // Indices are 16-bit: four vertices per point must stay addressable.
    if (uiPoints > 0x10000 / 4)
        return nullptr;
    // Six indices of two bytes per point. At the limit of 16384 points the last quad uses vertices
    // 65532 to 65535.
    const uint32_t uiBytes = uiPoints * 12;
    uint16_t* pusIndex = nullptr;
    platform::IDirect3DIndexBuffer9* pkIB = LockTempBuffer(
        m_pkTempPointIB, m_uiTempPointSize, uiBytes, uiUsage, ePool, bRefill,
        "NiDX9IndexBufferManager::ResizeTempPointConnectivity> Failed to create index buffer\n",
        pusIndex);
    if (!pkIB || !pusIndex)
        return pkIB;
    for (uint32_t i = 0; i < uiPoints; ++i)
    {
        // Each quad is two triangles sharing the edge from its first to its third corner: point 1
        // gives 4, 5, 6 and 4, 6, 7.
        const uint16_t usBase = static_cast<uint16_t>(4 * i);
        *pusIndex++ = usBase;
        *pusIndex++ = static_cast<uint16_t>(usBase + 1);
        *pusIndex++ = static_cast<uint16_t>(usBase + 2);
        *pusIndex++ = usBase;
        *pusIndex++ = static_cast<uint16_t>(usBase + 2);
        *pusIndex++ = static_cast<uint16_t>(usBase + 3);
    }
    pkIB->Unlock();
    m_pkTempPointIB = pkIB;
    m_uiTempPointSize = uiBytes;
    return pkIB;
}

// Refills on every call, because the flags can differ while the vertex count stays the same. Four
// vertices flagged 1, 1, 0, 1 give the segments (0, 1), (1, 2) and (3, 0), so ruiIndexCount
// becomes 6. On failure ruiIndexCount is left as it was.
platform::IDirect3DIndexBuffer9*
NiDX9IndexBufferManager::ResizeTempLineConnectivity(uint32_t uiVertices, const uint8_t* pucFlags,
                                                    uint32_t& ruiIndexCount, uint32_t uiUsage,
                                                    platform::D3DPOOL ePool)
{
    if (!m_pkDevice || uiVertices == 0 || !pucFlags)
        return nullptr;
    if (uiVertices > 0x10000)
        return nullptr;
    // Room for one segment of two 2-byte indices per vertex, the most the flags can ask for, plus
    // four bytes.
    const uint32_t uiBytes = uiVertices * 4 + 4;
    uint16_t* pusIndex = nullptr;
    platform::IDirect3DIndexBuffer9* pkIB = LockTempBuffer(
        m_pkTempLineIB, m_uiTempLineSize, uiBytes, uiUsage, ePool, true,
        "NiDX9IndexBufferManager::ResizeTempLineConnectivity> Failed to create index buffer\n",
        pusIndex);
    if (!pkIB)
        return nullptr;
    uint32_t uiCount = 0;
    for (uint32_t i = 0; i + 1 < uiVertices; ++i)
    {
        if (!pucFlags[i])
            continue;
        pusIndex[uiCount++] = static_cast<uint16_t>(i);
        pusIndex[uiCount++] = static_cast<uint16_t>(i + 1);
    }
    // The last vertex has no successor, so its segment closes the line back to vertex 0.
    if (pucFlags[uiVertices - 1])
    {
        pusIndex[uiCount++] = static_cast<uint16_t>(uiVertices - 1);
        pusIndex[uiCount++] = 0;
    }
    pkIB->Unlock();
    ruiIndexCount = uiCount;
    m_pkTempLineIB = pkIB;
    m_uiTempLineSize = uiBytes;
    return pkIB;
}

// The temporary buffers go whatever pool they were made in. Their pointers are nulled, so the next
// Resize call makes new ones.
void NiDX9IndexBufferManager::ReleaseDefaultPoolBuffers()
{
    m_kRings.ReleasePool(platform::D3DPOOL_DEFAULT);
    if (m_pkTempPointIB)
        m_pkTempPointIB->Release();
    m_pkTempPointIB = nullptr;
    m_uiTempPointSize = 0;
    if (m_pkTempLineIB)
        m_pkTempLineIB->Release();
    m_pkTempLineIB = nullptr;
    m_uiTempLineSize = 0;
}
