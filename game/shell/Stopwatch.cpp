#include "game/shell/Stopwatch.h"

#include "platform/win32/Clock.h"

// Stopwatches time the program's own work: they run on the measuring clock, real time also
// while a replay runs on the frame clock.
Stopwatch::Stopwatch(bool highResolution)
{
    platform::ClockSource& clock = platform::GetMeasuringClock();
    m_frequency = clock.Frequency();
    if (highResolution && m_frequency > 0)
    {
        m_highResolution = true;
        m_secondsPerCount = 1.0f / static_cast<float>(m_frequency);
        m_start = clock.Counter();
    }
    else
    {
        m_secondsPerCount = 0.001f;
        m_start = clock.Milliseconds();
    }
}

int64_t Stopwatch::Read() const
{
    platform::ClockSource& clock = platform::GetMeasuringClock();
    if (m_highResolution)
        return clock.Counter();
    return clock.Milliseconds();
}

void Stopwatch::Restart()
{
    m_previous = Read();
    m_lastLapCounts = 0;
}

float Stopwatch::Lap()
{
    m_current = Read();
    m_lastLapCounts = m_current - m_previous;
    m_previous = m_current;
    m_lastLapSeconds = static_cast<float>(m_lastLapCounts) * m_secondsPerCount;
    return m_lastLapSeconds;
}
