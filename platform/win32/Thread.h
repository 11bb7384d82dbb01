#pragma once
// A thread that may be created suspended and started later, with an exit code, as the game's
// worker threads expect. Linux cannot suspend another thread safely: workers that must pause
// do so themselves (a flag and a condition variable) at points of their own choosing.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace platform
{
class Thread
{
public:
    enum class Priority
    {
        Lowest,
        BelowNormal,
        Normal,
        AboveNormal,
        Highest
    };

    using Procedure = std::function<uint32_t()>;

    // The procedure runs once Resume has been called (or at once when startSuspended is false).
    explicit Thread(Procedure procedure, bool startSuspended = true);
    ~Thread(); // waits for the procedure to end
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    void Resume();
    void SetPriority(Priority p) { m_priority = p; } // advisory on Linux
    Priority GetPriority() const { return m_priority; }
    // Waits up to timeoutMs (UINT32_MAX: for ever); true when the thread has ended.
    bool Wait(uint32_t timeoutMs = UINT32_MAX);
    bool IsRunning() const;
    // The procedure's result once it has ended; kStillActive before.
    uint32_t ExitCode() const;
    static constexpr uint32_t kStillActive = 259;

private:
    void Run();

    Procedure m_procedure;
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_started = false;
    bool m_finished = false;
    uint32_t m_exitCode = kStillActive;
    Priority m_priority = Priority::Normal;
    std::thread m_thread;
};
} // namespace platform
