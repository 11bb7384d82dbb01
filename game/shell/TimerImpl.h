#pragma once
// Real time from the high-resolution counter, a game time and a real time in seconds, and
// timed callbacks that fire once or repeatedly after their interval. Advanced once per frame
// (and by the GUI's modal loops, so that timed callbacks go on while a box is open).
#include "game/shell/Singleton.h"

#include <cstdint>
#include <functional>
#include <map>

class TimerImpl
{
public:
    // Called with the entry's interval, the game time and the real time.
    using Callback = std::function<void(float interval, float gameTime, float realTime)>;

    TimerImpl();
    virtual ~TimerImpl();

    float Tick();
    uint32_t AddTimer(float interval, const Callback& callback, bool repeat);
    uint32_t RemoveTimer(uint32_t id);

    float GetGameTime() const { return m_gameTime; }
    float GetRealTime() const { return m_realTime; }
    float GetTimeScale() const { return m_timeScale; }
    size_t GetTimerCount() const { return m_entries.size(); }
    // Real seconds until the first entry falls due (0 when one is due already); negative when
    // no entry can fall due (none, or the game time stands still).
    float GetTimeToNextDue() const;

private:
    struct Entry
    {
        float start = 0.0f;
        float interval = 0.0f;
        bool repeat = false;
        Callback callback;
    };

    void RunDueEntries();

    float m_secondsPerCount = 0.0f;
    int64_t m_count = 0;
    int64_t m_previousCount = 0;
    float m_timeScale = 1.0f;
    float m_gameTime = 0.0f;
    float m_realTime = 0.0f;
    std::map<uint32_t, Entry> m_entries;
};

TAMBER_DECLARE_SYSTEM(TIMER, TimerImpl)
