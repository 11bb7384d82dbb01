#pragma once
// One injectable clock for the whole program: the high-resolution counter and the millisecond
// time of the system. Tests install a manual clock and drive time themselves; replays run the
// whole program on a frame clock, a manual clock that the program's own waits move.
#include <atomic>
#include <cstdint>
#include <thread>

namespace platform
{
class ClockSource
{
public:
    virtual ~ClockSource() = default;
    virtual int64_t Counter() = 0;   // performance counter
    virtual int64_t Frequency() = 0; // counts per second
    virtual uint32_t Milliseconds() = 0; // timeGetTime: wraps after 2^32 ms
};

// A clock that moves only when told to; any thread may read and advance it. The thread that
// installs it (SetClockSource) also moves it by waiting: there Sleep and WaitMessage advance
// it by the time they would have waited instead of waiting. The sleeps of every other thread
// take real time and leave it alone.
class ManualClock : public ClockSource
{
public:
    explicit ManualClock(int64_t frequency = 1000000) : m_frequency(frequency) {}
    int64_t Counter() override { return m_counter.load(std::memory_order_acquire); }
    int64_t Frequency() override { return m_frequency; }
    uint32_t Milliseconds() override
    {
        return static_cast<uint32_t>(Counter() * 1000 / m_frequency +
                                     m_msOffset.load(std::memory_order_relaxed));
    }
    void AdvanceSeconds(double s) { AdvanceCounts(static_cast<int64_t>(s * m_frequency)); }
    void AdvanceCounts(int64_t c) { m_counter.fetch_add(c, std::memory_order_acq_rel); }
    void AdvanceMilliseconds(uint32_t ms)
    {
        AdvanceCounts(static_cast<int64_t>(ms) * m_frequency / 1000);
    }
    void SetCounter(int64_t c) { m_counter.store(c, std::memory_order_release); }
    void SetMillisecondOffset(int64_t ms) { m_msOffset.store(ms, std::memory_order_relaxed); }

    // Whether the calling thread's sleeps and waits move the clock (set by SetClockSource).
    bool IsMovedByThisThread() const
    {
        return m_mover.load(std::memory_order_acquire) == std::this_thread::get_id();
    }
    void SetMovingThread(std::thread::id mover) { m_mover.store(mover, std::memory_order_release); }

private:
    const int64_t m_frequency;
    std::atomic<int64_t> m_counter{0};
    std::atomic<int64_t> m_msOffset{0};
    std::atomic<std::thread::id> m_mover{};
};

// Installs a clock (null: back to the system clock). The caller keeps ownership. A manual
// clock is from then on moved by the calling thread's waits.
void SetClockSource(ClockSource* clock);
ClockSource& GetClockSource();

// Installs the frame clock for the rest of the process: a manual clock, moved by the calling
// thread's waits only. The program's time then depends on what it did and waited for, never
// on how fast the machine ran it, and it never waits on real time; the waits of other threads
// (loaders, sound, video) still take real time.
void InstallFrameClock();
// The clock for measuring how fast the program runs (frame-rate meters, profiling): the
// installed clock, but real time under the frame clock.
ClockSource& GetMeasuringClock();

bool QueryPerformanceCounter(int64_t* count);
bool QueryPerformanceFrequency(int64_t* frequency);
uint32_t TimeGetTime();
// Sleeps on the real clock; a manual clock that this thread moves is advanced instead, so
// tests and replays never wait.
void Sleep(uint32_t milliseconds);
} // namespace platform
