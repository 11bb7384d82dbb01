#pragma once
// Times start-up and loading steps: Restart, then Lap for the seconds since the last Restart
// or Lap.
#include <cstdint>

class Stopwatch
{
public:
    explicit Stopwatch(bool highResolution = true);

    void Restart();
    float Lap();

    bool IsHighResolution() const { return m_highResolution; }
    float GetLastLap() const { return m_lastLapSeconds; }

private:
    int64_t Read() const;

    int64_t m_frequency = 0;
    float m_secondsPerCount = 0.0f;
    int64_t m_lastLapCounts = 0;
    int64_t m_previous = 0;
    int64_t m_current = 0;
    float m_lastLapSeconds = 0.0f;
    int64_t m_start = 0;
    bool m_highResolution = false;
};
