#pragma once
// The root of every engine object: a reference count that several threads may change, and the
// process-wide count of live engine objects that the program compares at exit for its leak
// report.
#include <atomic>
#include <cstdint>

class NiRefObject
{
public:
    NiRefObject();
    // A copy is a new object: it starts uncounted and is counted as a live object of its own.
    NiRefObject(const NiRefObject&);
    NiRefObject& operator=(const NiRefObject&) { return *this; }
    virtual ~NiRefObject();

    void IncRefCount() { m_uiRefCount.fetch_add(1, std::memory_order_relaxed); }
    // Deletes the object when the last counted reference goes.
    void DecRefCount()
    {
        if (m_uiRefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }
    uint32_t GetRefCount() const { return m_uiRefCount.load(std::memory_order_relaxed); }

    static int32_t GetTotalObjectCount() { return TotalObjectCount.load(); }

private:
    std::atomic<uint32_t> m_uiRefCount{0};

    static std::atomic<int32_t> TotalObjectCount;
};
