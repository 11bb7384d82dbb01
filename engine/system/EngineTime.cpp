/*
 * Measures seconds from a counter reading taken by the first call. That call stores the start and
 * the frequency under the mutex and then clears the flag; ResetElapsedSeconds only sets the flag
 * again, so the next call takes both afresh.
 */
#include "engine/system/EngineTime.h"

#include "platform/win32/Clock.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace
{
std::mutex g_clockMutex; // constant-initialised: usable from static initialisation
std::atomic<bool> g_firstCallPending{true};
int64_t g_frequency = 0;
int64_t g_start = 0;
} // namespace

double GetElapsedSeconds()
{
    if (g_firstCallPending.load(std::memory_order_acquire))
    {
        std::lock_guard<std::mutex> lock(g_clockMutex);
        // Tested again under the mutex: a thread that waited here while another set the start must
        // not move it.
        if (g_firstCallPending.load(std::memory_order_relaxed))
        {
            platform::QueryPerformanceFrequency(&g_frequency);
            platform::QueryPerformanceCounter(&g_start);
            // Stored last with release order, so a thread whose acquire load sees false also sees
            // the start and frequency.
            g_firstCallPending.store(false, std::memory_order_release);
        }
    }
    int64_t now = 0;
    platform::QueryPerformanceCounter(&now);
    if (g_frequency <= 0)
        return 0.0;
    return static_cast<double>(now - g_start) / static_cast<double>(g_frequency);
}

void ResetElapsedSeconds()
{
    std::lock_guard<std::mutex> lock(g_clockMutex);
    g_firstCallPending.store(true, std::memory_order_release);
}
