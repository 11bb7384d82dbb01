#pragma once
// Moves an object along its path. Reference-counted: deleted through its virtual destructor
// when the last reference is released.
// TODO: only the reference count so far; the path sampling (SetTime, the sampled position and
// rotation, the path's start and end poses) comes with the game graphics system.
#include <atomic>
#include <cstdint>

class PathInterpolator
{
public:
    PathInterpolator() = default;
    PathInterpolator(const PathInterpolator&) = delete;
    PathInterpolator& operator=(const PathInterpolator&) = delete;

    void IncRefCount() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void DecRefCount()
    {
        if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }
    uint32_t GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }

protected:
    virtual ~PathInterpolator() = default;

private:
    std::atomic<uint32_t> m_RefCount{0};
};
