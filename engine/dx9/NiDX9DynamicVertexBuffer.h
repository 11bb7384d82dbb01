#pragma once
// A write-only dynamic vertex buffer in the default pool, filled front to back within a frame
// (no-overwrite locks) and started again with a discarding lock when a request does not fit.
#include <cstdint>

namespace platform
{
class IDirect3DDevice9;
class IDirect3DVertexBuffer9;
} // namespace platform

class NiDX9DynamicVertexBuffer
{
public:
    static constexpr uint32_t INITIAL_SIZE = 2048;

    // The size is rounded: a size that is not a multiple of 16 becomes (size & ~15) + 32.
    NiDX9DynamicVertexBuffer(uint32_t uiCreator, uint32_t uiFVF, uint32_t uiSize,
                             platform::IDirect3DDevice9* pkDevice);
    ~NiDX9DynamicVertexBuffer();
    NiDX9DynamicVertexBuffer(const NiDX9DynamicVertexBuffer&) = delete;
    NiDX9DynamicVertexBuffer& operator=(const NiDX9DynamicVertexBuffer&) = delete;

    static uint32_t RoundSize(uint32_t uiSize);

    // Room for uiSize bytes: the offset and the lock flags (D3DLOCK_DISCARD at offset 0, else
    // D3DLOCK_NOOVERWRITE). A larger request replaces the buffer. False when no buffer could be
    // made.
    bool Allocate(uint32_t uiSize, bool bDiscard, bool bSoftwareVP, uint32_t& uiOffset,
                  uint32_t& uiLockFlags);
    // Device lost: the buffer is released (made again by the next allocation).
    void ReleaseBuffer();

    platform::IDirect3DVertexBuffer9* GetVB() const { return m_pkVB; }
    uint32_t GetSize() const { return m_uiSize; }
    uint32_t GetUsed() const { return m_uiUsed; }
    uint32_t GetFVF() const { return m_uiFVF; }

private:
    uint32_t m_uiCreator;
    uint32_t m_uiFVF;
    uint32_t m_uiSize;
    platform::IDirect3DDevice9* m_pkDevice; // counted
    platform::IDirect3DVertexBuffer9* m_pkVB = nullptr;
    uint32_t m_uiUsed = 0;
};
