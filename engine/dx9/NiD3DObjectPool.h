#pragma once
// A pool of ready-made objects of one kind. The shader runtime makes and drops state groups,
// their entries, stage-state sets, texture stages and passes all the time; the pool hands them
// out and takes them back instead of freeing them. When it runs dry it allocates a chunk of
// objects, and every chunk is twice as large as the one before. Objects are freed only when
// the pool itself goes (library shut-down).
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

template <class T> class NiD3DObjectPool
{
public:
    explicit NiD3DObjectPool(uint32_t uiInitialRefill)
        : m_uiNextRefill(uiInitialRefill ? uiInitialRefill : 1), m_uiInitialRefill(m_uiNextRefill)
    {
    }
    ~NiD3DObjectPool()
    {
        m_uiFreeCount = 0;
        m_kChunks.clear(); // destroys every object the pool made
        delete[] m_ppkFree;
    }
    NiD3DObjectPool(const NiD3DObjectPool&) = delete;
    NiD3DObjectPool& operator=(const NiD3DObjectPool&) = delete;

    // Slot 0 of the free array goes out; the last free object takes its place.
    T* Acquire()
    {
        if (m_uiFreeCount == 0)
            Refill();
        T* pkObject = m_ppkFree[0];
        m_ppkFree[0] = m_ppkFree[m_uiFreeCount - 1];
        --m_uiFreeCount;
        return pkObject;
    }

    // An object already in the free array is not entered twice.
    void Return(T* pkObject)
    {
        if (!pkObject)
            return;
        for (uint32_t i = 0; i < m_uiFreeCount; ++i)
            if (m_ppkFree[i] == pkObject)
                return;
        if (m_uiFreeCount == m_uiFreeCapacity)
            Grow(m_uiFreeCapacity ? m_uiFreeCapacity * 2 : 1);
        m_ppkFree[m_uiFreeCount++] = pkObject;
    }

    uint32_t GetFreeCount() const { return m_uiFreeCount; }
    uint32_t GetNextRefillSize() const { return m_uiNextRefill; }
    uint32_t GetInitialRefillSize() const { return m_uiInitialRefill; }
    uint32_t GetChunkCount() const { return static_cast<uint32_t>(m_kChunks.size()); }
    uint32_t GetAllocatedCount() const { return m_uiAllocated; }

private:
    void Refill()
    {
        const uint32_t uiCount = m_uiNextRefill;
        m_kChunks.emplace_back(new T[uiCount]);
        T* pkChunk = m_kChunks.back().get();
        m_uiAllocated += uiCount;
        if (m_uiFreeCapacity < m_uiFreeCount + uiCount)
            Grow(m_uiFreeCount + uiCount);
        for (uint32_t i = 0; i < uiCount; ++i)
            m_ppkFree[m_uiFreeCount++] = &pkChunk[i];
        m_uiNextRefill *= 2;
    }

    void Grow(uint32_t uiCapacity)
    {
        T** ppkNew = new T*[uiCapacity];
        if (m_uiFreeCount)
            std::memcpy(ppkNew, m_ppkFree, m_uiFreeCount * sizeof(T*));
        delete[] m_ppkFree;
        m_ppkFree = ppkNew;
        m_uiFreeCapacity = uiCapacity;
    }

    T** m_ppkFree = nullptr;
    uint32_t m_uiFreeCapacity = 0;
    uint32_t m_uiFreeCount = 0;
    uint32_t m_uiNextRefill;
    uint32_t m_uiInitialRefill;
    uint32_t m_uiAllocated = 0;
    std::vector<std::unique_ptr<T[]>> m_kChunks;
};
