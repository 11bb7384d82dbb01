#pragma once
// The node pool of the engine's pointer lists and pointer maps. Nodes are three pointers wide
// and come from blocks of (nodes per block) nodes; node 0 of each block links the block into
// the block list and nodes 1 to n - 1 go onto the free list in address order. Freed nodes go
// back to the front of the free list; blocks are freed only by Shutdown. The pool is locked,
// so that containers owned by different threads may take nodes at once.
#include "engine/system/EngineCriticalSection.h"

#include <cstdint>

struct NiTPoolNode
{
    NiTPoolNode* m_pkNext;
    void* m_pvPrev;
    void* m_pvElement;
};

class NiTNodePool
{
public:
    static constexpr uint32_t DefaultNodesPerBlock = 2048;

    explicit NiTNodePool(uint32_t uiNodesPerBlock = DefaultNodesPerBlock);
    ~NiTNodePool(); // frees every block
    NiTNodePool(const NiTNodePool&) = delete;
    NiTNodePool& operator=(const NiTNodePool&) = delete;

    // A node with its three fields cleared.
    void* Allocate();
    void Free(void* pvNode);
    // Frees every block and empties both lists; nodes still in use become invalid.
    void Shutdown();

    // Takes effect for the blocks allocated afterwards (at least 2: node 0 links the block).
    void SetNodesPerBlock(uint32_t uiNodesPerBlock);
    uint32_t GetNodesPerBlock() const { return m_uiNodesPerBlock; }

    // Diagnostics.
    uint32_t GetBlockCount();
    uint32_t GetFreeNodeCount();

private:
    EngineCriticalSection m_kLock;
    NiTPoolNode* m_pkFreeList = nullptr;
    NiTPoolNode* m_pkBlockList = nullptr;
    uint32_t m_uiNodesPerBlock;
};

// The allocator object held by a container: allocates and frees nodes of a pool, by default
// the process-wide pool.
class NiTPointerAllocator
{
public:
    explicit NiTPointerAllocator(NiTNodePool& kPool = GetSharedPool()) : m_pkPool(&kPool) {}
    virtual ~NiTPointerAllocator() = default;

    virtual void* Allocate() { return m_pkPool->Allocate(); }
    virtual void Free(void* pvNode) { m_pkPool->Free(pvNode); }

    // The pool of every list and pointer map of the process. It is never destroyed, so
    // containers with static storage may release nodes during process exit.
    static NiTNodePool& GetSharedPool();
    // Core shut-down: frees every block of the shared pool.
    static void Shutdown() { GetSharedPool().Shutdown(); }

private:
    NiTNodePool* m_pkPool;
};
