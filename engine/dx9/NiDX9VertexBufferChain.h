#pragma once
// The shared geometry group's pool of vertex buffers for one key: blocks of at least the block
// size, each handing out ranges from its high-water mark, kept in a list ordered by the free
// space at their end. Ranges and blocks are recycled through process-wide free lists.
#include "platform/d3d9/D3D9Types.h"

#include <cstdint>
#include <vector>

class NiDX9VertexBufferBlock;
namespace platform
{
class IDirect3DDevice9;
class IDirect3DVertexBuffer9;
} // namespace platform

// A byte range of a vertex buffer handed to one stream.
class NiDX9VertexRange
{
public:
    uint32_t GetIndex() const { return m_uiIndex; }
    NiDX9VertexBufferBlock* GetBlock() const { return m_pkBlock; }
    platform::IDirect3DVertexBuffer9* GetVB() const { return m_pkVB; }
    uint32_t GetOffset() const { return m_uiOffset; }
    uint32_t GetLockFlags() const { return m_uiLockFlags; }
    uint32_t GetSize() const { return m_uiSize; }

    void SetIndex(uint32_t uiIndex) { m_uiIndex = uiIndex; }
    void SetBlock(NiDX9VertexBufferBlock* pkBlock) { m_pkBlock = pkBlock; }
    void SetVB(platform::IDirect3DVertexBuffer9* pkVB) { m_pkVB = pkVB; }
    void SetOffset(uint32_t uiOffset) { m_uiOffset = uiOffset; }
    void SetLockFlags(uint32_t uiFlags) { m_uiLockFlags = uiFlags; }
    void SetSize(uint32_t uiSize) { m_uiSize = uiSize; }

    // From the process-wide free list (refilled 32 at a time); every field zero.
    static NiDX9VertexRange* Create();
    static void Free(NiDX9VertexRange* pkRange);
    // Library shut-down; also counts what the list holds.
    static void EmptyFreeList();
    static uint32_t GetFreeListSize();

private:
    uint32_t m_uiIndex = 0;
    NiDX9VertexBufferBlock* m_pkBlock = nullptr;
    platform::IDirect3DVertexBuffer9* m_pkVB = nullptr; // not counted (the block's or group's)
    uint32_t m_uiOffset = 0;
    uint32_t m_uiLockFlags = 0;
    uint32_t m_uiSize = 0;
    NiDX9VertexRange* m_pkNext = nullptr;
    NiDX9VertexRange* m_pkPrev = nullptr;
    friend class NiDX9VertexRangePool;
};

class NiDX9VertexBufferChain;

class NiDX9VertexBufferBlock
{
public:
    NiDX9VertexBufferChain* GetChain() const { return m_pkChain; }
    uint32_t GetIndex() const { return m_uiIndex; }
    platform::IDirect3DVertexBuffer9* GetVB() const { return m_pkVB; }
    uint32_t GetSize() const { return m_uiSize; }
    uint32_t GetHighWaterMark() const { return m_uiHighWaterMark; }
    uint32_t GetFreeAtEnd() const { return m_uiFreeAtEnd; }
    uint32_t GetTotalFree() const { return m_uiTotalFree; }
    // Ranges handed out (slots of released ranges are null).
    const std::vector<NiDX9VertexRange*>& GetRanges() const { return m_kRanges; }

    static NiDX9VertexBufferBlock* Create();
    static void Free(NiDX9VertexBufferBlock* pkBlock);
    static void EmptyFreeList();
    static uint32_t GetFreeListSize();

private:
    void Reset();

    NiDX9VertexBufferChain* m_pkChain = nullptr;
    uint32_t m_uiIndex = 0;
    platform::IDirect3DVertexBuffer9* m_pkVB = nullptr; // counted
    uint32_t m_uiSize = 0;
    uint32_t m_uiKey = 0;
    uint32_t m_uiUsage = 0;
    platform::D3DPOOL m_ePool = platform::D3DPOOL_MANAGED;
    uint32_t m_uiHighWaterMark = 0;
    uint32_t m_uiFreeAtEnd = 0;
    uint32_t m_uiTotalFree = 0;
    std::vector<NiDX9VertexRange*> m_kRanges;
    NiDX9VertexBufferBlock* m_pkNext = nullptr;
    NiDX9VertexBufferBlock* m_pkPrev = nullptr;
    bool m_bLinked = false; // in the chain's ordered list
    friend class NiDX9VertexBufferChain;
};

class NiDX9VertexBufferChain
{
public:
    // Flags.
    static constexpr uint32_t SOFTWARE_PROCESSING = 0x80000000;
    static constexpr uint32_t EXACT_SIZE = 0x10000000;
    static constexpr uint32_t RESORT_THRESHOLD = 128;

    NiDX9VertexBufferChain(uint32_t uiCreator, uint32_t uiKey, uint32_t uiFlags,
                           uint32_t uiBlockSize, platform::IDirect3DDevice9* pkDevice);
    // Releases every block's buffer; blocks and ranges go back to their free lists.
    ~NiDX9VertexBufferChain();
    NiDX9VertexBufferChain(const NiDX9VertexBufferChain&) = delete;
    NiDX9VertexBufferChain& operator=(const NiDX9VertexBufferChain&) = delete;

    // A range of uiSize bytes: from the first block of the ordered list with room at its end
    // unless forced, else from a new block. Null when the buffer cannot be made.
    NiDX9VertexRange* AllocateRange(uint32_t uiSize, bool bForceNewBlock);
    // Gives the range back to its block; an emptied block is released.
    void ReleaseRange(NiDX9VertexRange* pkRange);

    uint32_t GetKey() const { return m_uiKey; }
    uint32_t GetUsage() const { return m_uiUsage; }
    uint32_t GetBlockSize() const { return m_uiBlockSize; }
    // Blocks by index (released blocks leave null slots).
    const std::vector<NiDX9VertexBufferBlock*>& GetBlocks() const { return m_kBlocks; }
    uint32_t GetBlockCount() const;
    // The ordered list, head first.
    NiDX9VertexBufferBlock* GetFirstOrderedBlock() const { return m_pkOrderedHead; }
    static NiDX9VertexBufferBlock* GetNextOrderedBlock(const NiDX9VertexBufferBlock* pkBlock)
    {
        return pkBlock->m_pkNext;
    }

private:
    NiDX9VertexBufferBlock* CreateBlock(uint32_t uiSize);
    void Unlink(NiDX9VertexBufferBlock* pkBlock);
    void InsertOrdered(NiDX9VertexBufferBlock* pkBlock);
    void DestroyBlock(NiDX9VertexBufferBlock* pkBlock);
    static bool IsLinked(const NiDX9VertexBufferBlock* pkBlock);

    uint32_t m_uiCreator;
    uint32_t m_uiKey;
    uint32_t m_uiFlags;
    uint32_t m_uiBlockSize;
    platform::IDirect3DDevice9* m_pkDevice; // counted
    uint32_t m_uiUsage;
    platform::D3DPOOL m_ePool = platform::D3DPOOL_MANAGED;
    std::vector<NiDX9VertexBufferBlock*> m_kBlocks;
    NiDX9VertexBufferBlock* m_pkOrderedHead = nullptr;
    NiDX9VertexBufferBlock* m_pkOrderedTail = nullptr;
};
