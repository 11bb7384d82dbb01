#pragma once
// The engine's lock: a critical section that records its owner thread and recursion depth.
// The node-pool lock, the stream lock and the other engine-wide locks are of this kind.
#include "platform/win32/CriticalSection.h"

#include <atomic>
#include <cstdint>

class EngineCriticalSection
{
public:
    EngineCriticalSection() = default;
    EngineCriticalSection(const EngineCriticalSection&) = delete;
    EngineCriticalSection& operator=(const EngineCriticalSection&) = delete;

    void Lock()
    {
        m_section.Enter();
        m_owner = platform::GetCurrentThreadId();
        ++m_depth;
    }
    void Unlock()
    {
        if (--m_depth == 0)
            m_owner = 0;
        m_section.Leave();
    }
    // Owner thread (0 for none) and depth; meaningful to the owner.
    platform::ThreadId GetOwningThreadID() const { return m_owner.load(); }
    uint32_t GetCurrentLockCount() const { return m_depth; }

private:
    platform::CriticalSection m_section;
    std::atomic<platform::ThreadId> m_owner{0};
    uint32_t m_depth = 0;
};

class EngineLockGuard
{
public:
    explicit EngineLockGuard(EngineCriticalSection& cs) : m_cs(cs) { m_cs.Lock(); }
    ~EngineLockGuard() { m_cs.Unlock(); }
    EngineLockGuard(const EngineLockGuard&) = delete;
    EngineLockGuard& operator=(const EngineLockGuard&) = delete;

private:
    EngineCriticalSection& m_cs;
};
