/*
 * Hands out thread ids, keeps an owner and an entry count beside a mutex, and runs workers that
 * hold their procedure back until resumed. The system thread exists from construction on; Run
 * waits for m_started, and the other Thread methods exchange state with it under one mutex.
 */
#include "platform/win32/CriticalSection.h"
#include "platform/win32/Thread.h"

#include <chrono>

namespace platform
{
ThreadId GetCurrentThreadId()
{
    static std::atomic<ThreadId> next{1};
    // Ids start at 1, which leaves 0 free to mean "no owner" in CriticalSection.
    thread_local ThreadId id = next.fetch_add(1);
    return id;
}

void CriticalSection::Enter()
{
    m_mutex.lock();
    m_owner.store(GetCurrentThreadId(), std::memory_order_release);
    ++m_count;
}

bool CriticalSection::TryEnter()
{
    if (!m_mutex.try_lock())
        return false;
    m_owner.store(GetCurrentThreadId(), std::memory_order_release);
    ++m_count;
    return true;
}

void CriticalSection::Leave()
{
    // Count and owner change while the mutex is still held; clearing the owner after the unlock
    // could wipe the next thread's entry.
    if (--m_count == 0)
        m_owner.store(0, std::memory_order_release);
    m_mutex.unlock();
}

Thread::Thread(Procedure procedure, bool startSuspended)
    : m_procedure(std::move(procedure)), m_started(!startSuspended)
{
    m_thread = std::thread([this] { Run(); });
}

Thread::~Thread()
{
    Resume(); // a thread that never started runs its procedure now and ends
    if (m_thread.joinable())
        m_thread.join();
}

void Thread::Run()
{
    {
        std::unique_lock lock(m_mutex);
        m_cv.wait(lock, [this] { return m_started; });
    }
    // Runs without the lock, so that Wait, IsRunning and ExitCode can get in meanwhile. An empty
    // procedure ends with code 0.
    const uint32_t code = m_procedure ? m_procedure() : 0;
    std::lock_guard lock(m_mutex);
    m_exitCode = code;
    m_finished = true;
    m_cv.notify_all();
}

void Thread::Resume()
{
    std::lock_guard lock(m_mutex);
    m_started = true;
    m_cv.notify_all();
}

bool Thread::Wait(uint32_t timeoutMs)
{
    std::unique_lock lock(m_mutex);
    if (timeoutMs == UINT32_MAX)
    {
        m_cv.wait(lock, [this] { return m_finished; });
        return true;
    }
    return m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_finished; });
}

bool Thread::IsRunning() const
{
    std::lock_guard lock(m_mutex);
    return m_started && !m_finished;
}

uint32_t Thread::ExitCode() const
{
    std::lock_guard lock(m_mutex);
    return m_exitCode;
}
} // namespace platform
