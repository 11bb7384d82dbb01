#pragma once
// A recursive lock that knows its owner thread and recursion count, as a Windows critical
// section does.
#include <atomic>
#include <cstdint>
#include <mutex>

namespace platform
{
using ThreadId = uint64_t; // 0 is "no thread"
ThreadId GetCurrentThreadId();

class CriticalSection
{
public:
    CriticalSection() = default;
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void Enter();
    bool TryEnter();
    void Leave();

    ThreadId OwningThread() const { return m_owner.load(std::memory_order_acquire); }
    int32_t RecursionCount() const { return m_count; } // meaningful for the owner only

private:
    std::recursive_mutex m_mutex;
    std::atomic<ThreadId> m_owner{0};
    int32_t m_count = 0;
};

class ScopedLock
{
public:
    explicit ScopedLock(CriticalSection& cs) : m_cs(cs) { m_cs.Enter(); }
    ~ScopedLock() { m_cs.Leave(); }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

private:
    CriticalSection& m_cs;
};
} // namespace platform
