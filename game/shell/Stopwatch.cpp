#include "game/shell/Stopwatch.h"

#include "platform/win32/Clock.h"

Stopwatch::Stopwatch(bool highResolution)
{
    if (highResolution && platform::QueryPerformanceFrequency(&m_frequency) && m_frequency > 0)
    {
        m_highResolution = true;
        m_secondsPerCount = 1.0f / static_cast<float>(m_frequency);
        platform::QueryPerformanceCounter(&m_start);
    }
    else
    {
        m_secondsPerCount = 0.001f;
        m_start = platform::TimeGetTime();
    }
}

int64_t Stopwatch::Read() const
{
    if (m_highResolution)
    {
        int64_t count = 0;
        platform::QueryPerformanceCounter(&count);
        return count;
    }
    return platform::TimeGetTime();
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
