/*
 * Hands out fixed-size nodes carved from larger blocks, going to the heap only when the free list
 * is empty. Free pushes a node to the front of that list, so it is the next one handed out. Both
 * lists are read and changed under the pool's lock.
 */
#include "engine/main/NiTPointerAllocator.h"

#include <new>

NiTNodePool::NiTNodePool(uint32_t uiNodesPerBlock)
    : m_uiNodesPerBlock(uiNodesPerBlock < 2 ? 2 : uiNodesPerBlock)
{
}

NiTNodePool::~NiTNodePool()
{
    Shutdown();
}

void* NiTNodePool::Allocate()
{
    EngineLockGuard kGuard(m_kLock);
    if (!m_pkFreeList)
    {
        const uint32_t n = m_uiNodesPerBlock;
        NiTPoolNode* pkBlock = new NiTPoolNode[n];
        pkBlock[0].m_pkNext = m_pkBlockList;
        pkBlock[0].m_pvPrev = nullptr;
        pkBlock[0].m_pvElement = nullptr;
        m_pkBlockList = pkBlock;
        // With n = 4 the chain is 1, 2, 3, null, and node 0 stays out of it. With n = 2 the loop
        // does not run and node 1 is the whole list.
        for (uint32_t i = 1; i + 1 < n; ++i)
            pkBlock[i].m_pkNext = &pkBlock[i + 1];
        pkBlock[n - 1].m_pkNext = nullptr;
        m_pkFreeList = &pkBlock[1];
    }
    NiTPoolNode* pkNode = m_pkFreeList;
    m_pkFreeList = pkNode->m_pkNext;
    pkNode->m_pkNext = nullptr;
    pkNode->m_pvPrev = nullptr;
    pkNode->m_pvElement = nullptr;
    return pkNode;
}

void NiTNodePool::Free(void* pvNode)
{
    if (!pvNode)
        return;
    NiTPoolNode* pkNode = static_cast<NiTPoolNode*>(pvNode);
    EngineLockGuard kGuard(m_kLock);
    pkNode->m_pvPrev = nullptr;
    pkNode->m_pkNext = m_pkFreeList;
    m_pkFreeList = pkNode;
}

void NiTNodePool::Shutdown()
{
    EngineLockGuard kGuard(m_kLock);
    while (m_pkBlockList)
    {
        NiTPoolNode* pkBlock = m_pkBlockList;
        // The link lies inside the block, so it is read before the block is deleted.
        m_pkBlockList = pkBlock->m_pkNext;
        delete[] pkBlock;
    }
    // The free nodes lay in the deleted blocks; with both lists empty, a later Allocate starts a
    // new block.
    m_pkFreeList = nullptr;
}

void NiTNodePool::SetNodesPerBlock(uint32_t uiNodesPerBlock)
{
    EngineLockGuard kGuard(m_kLock);
    m_uiNodesPerBlock = uiNodesPerBlock < 2 ? 2 : uiNodesPerBlock;
}

uint32_t NiTNodePool::GetBlockCount()
{
    EngineLockGuard kGuard(m_kLock);
    uint32_t n = 0;
    for (NiTPoolNode* p = m_pkBlockList; p; p = p->m_pkNext)
        ++n;
    return n;
}

uint32_t NiTNodePool::GetFreeNodeCount()
{
    EngineLockGuard kGuard(m_kLock);
    uint32_t n = 0;
    for (NiTPoolNode* p = m_pkFreeList; p; p = p->m_pkNext)
        ++n;
    return n;
}

NiTNodePool& NiTPointerAllocator::GetSharedPool()
{
    // Built on first use and never destroyed: see the header.
    alignas(NiTNodePool) static unsigned char s_acStorage[sizeof(NiTNodePool)];
    // The language runs this initialisation once, even when several threads make the first call
    // together.
    static NiTNodePool* s_pkPool = new (s_acStorage) NiTNodePool();
    return *s_pkPool;
}
