/*
 * Hands out space in one Direct3D 9 vertex buffer, moving m_uiUsed forward with each request and
 * going back to offset 0 when the rest is too small. The Direct3D buffer is made inside Allocate,
 * so one dropped by ReleaseBuffer comes back with the next request. Read GetVB after Allocate,
 * which may have replaced the buffer.
 */
#include "engine/dx9/NiDX9DynamicVertexBuffer.h"

#include "platform/d3d9/D3D9.h"

NiDX9DynamicVertexBuffer::NiDX9DynamicVertexBuffer(uint32_t uiCreator, uint32_t uiFVF,
                                                   uint32_t uiSize,
                                                   platform::IDirect3DDevice9* pkDevice)
    : m_uiCreator(uiCreator), m_uiFVF(uiFVF), m_uiSize(RoundSize(uiSize)), m_pkDevice(pkDevice)
{
    if (m_pkDevice)
        m_pkDevice->AddRef();
}

NiDX9DynamicVertexBuffer::~NiDX9DynamicVertexBuffer()
{
    ReleaseBuffer();
    if (m_pkDevice)
        m_pkDevice->Release();
}

uint32_t NiDX9DynamicVertexBuffer::RoundSize(uint32_t uiSize)
{
    // 100 becomes 96 + 32 = 128, while 2048 stays as it is.
    return (uiSize & 15u) ? (uiSize & ~15u) + 32u : uiSize;
}

void NiDX9DynamicVertexBuffer::ReleaseBuffer()
{
    if (m_pkVB)
    {
        m_pkVB->Release();
        m_pkVB = nullptr;
    }
    m_uiUsed = 0;
}

bool NiDX9DynamicVertexBuffer::Allocate(uint32_t uiSize, bool bDiscard, bool bSoftwareVP,
                                        uint32_t& uiOffset, uint32_t& uiLockFlags)
{
    if (uiSize > m_uiSize)
    {
        // Releasing also resets m_uiUsed; the larger size is kept even if creation fails below.
        ReleaseBuffer();
        m_uiSize = RoundSize(uiSize);
    }
    if (!m_pkVB)
    {
        if (!m_pkDevice)
            return false;
        uint32_t uiUsage = platform::D3DUSAGE_DYNAMIC | platform::D3DUSAGE_WRITEONLY;
        if (bSoftwareVP)
            uiUsage |= platform::D3DUSAGE_SOFTWAREPROCESSING;
        if (m_pkDevice->CreateVertexBuffer(m_uiSize, uiUsage, m_uiFVF, platform::D3DPOOL_DEFAULT,
                                           &m_pkVB) != platform::D3D_OK)
        {
            m_pkVB = nullptr;
            return false;
        }
        m_uiUsed = 0;
    }
    // With 2048 bytes and 1920 used, a request for 200 exceeds the 128 left and restarts at 0; a
    // following 100 gets offset 200 without discarding.
    if (bDiscard || uiSize > m_uiSize - m_uiUsed)
    {
        uiOffset = 0;
        m_uiUsed = uiSize;
    }
    else
    {
        uiOffset = m_uiUsed;
        m_uiUsed += uiSize;
    }
    uiLockFlags = uiOffset == 0 ? platform::D3DLOCK_DISCARD : platform::D3DLOCK_NOOVERWRITE;
    return true;
}
