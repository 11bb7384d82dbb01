#pragma once
// One injectable clock for the whole program: the high-resolution counter and the millisecond
// time of the system. Tests install a manual clock and drive time themselves.
#include <cstdint>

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

// A clock that moves only when told to.
class ManualClock : public ClockSource
{
public:
    explicit ManualClock(int64_t frequency = 1000000) : m_frequency(frequency) {}
    int64_t Counter() override { return m_counter; }
    int64_t Frequency() override { return m_frequency; }
    uint32_t Milliseconds() override
    {
        return static_cast<uint32_t>(m_counter * 1000 / m_frequency + m_msOffset);
    }
    void AdvanceSeconds(double s) { m_counter += static_cast<int64_t>(s * m_frequency); }
    void AdvanceCounts(int64_t c) { m_counter += c; }
    void SetCounter(int64_t c) { m_counter = c; }
    void SetMillisecondOffset(int64_t ms) { m_msOffset = ms; }

private:
    int64_t m_frequency;
    int64_t m_counter = 0;
    int64_t m_msOffset = 0;
};

// Installs a clock (null: back to the system clock). The caller keeps ownership.
void SetClockSource(ClockSource* clock);
ClockSource& GetClockSource();

bool QueryPerformanceCounter(int64_t* count);
bool QueryPerformanceFrequency(int64_t* frequency);
uint32_t TimeGetTime();
// Sleeps on the real clock; a manual clock is advanced instead, so tests never wait.
void Sleep(uint32_t milliseconds);
} // namespace platform
