#include "game/shell/TimerImpl.h"

#include "platform/win32/Clock.h"

#include <utility>

TAMBER_DEFINE_SYSTEM(TIMER, TimerImpl)

namespace
{
uint32_t g_lastTimerId = 0; // ids are never reused
bool g_running = false;     // a run of the due entries is under way
} // namespace

TimerImpl::TimerImpl()
{
    int64_t frequency = 0;
    platform::QueryPerformanceFrequency(&frequency);
    m_secondsPerCount = frequency > 0 ? 1.0f / static_cast<float>(frequency) : 0.0f;
    platform::QueryPerformanceCounter(&m_count);
    m_previousCount = m_count;
}

TimerImpl::~TimerImpl() = default;

float TimerImpl::Tick()
{
    platform::QueryPerformanceCounter(&m_count);
    const float step = static_cast<float>(m_count - m_previousCount) * m_secondsPerCount;
    m_previousCount = m_count;
    m_gameTime += step * m_timeScale;
    m_realTime += step;
    RunDueEntries();
    return step;
}

uint32_t TimerImpl::AddTimer(float interval, const Callback& callback, bool repeat)
{
    const uint32_t id = ++g_lastTimerId;
    m_entries[id] = Entry{m_gameTime, interval, repeat, callback};
    return id;
}

uint32_t TimerImpl::RemoveTimer(uint32_t id) { return static_cast<uint32_t>(m_entries.erase(id)); }

float TimerImpl::GetTimeToNextDue() const
{
    if (m_entries.empty() || !(m_timeScale > 0.0f))
        return -1.0f;
    float earliest = -1.0f;
    for (const auto& [id, entry] : m_entries)
    {
        const float left = (entry.start + entry.interval - m_gameTime) / m_timeScale;
        const float wait = left > 0.0f ? left : 0.0f;
        if (earliest < 0.0f || wait < earliest)
            earliest = wait;
    }
    return earliest;
}

void TimerImpl::RunDueEntries()
{
    if (g_running)
        return;
    struct RunFlag
    {
        RunFlag() { g_running = true; }
        ~RunFlag() { g_running = false; }
    } runFlag;
    // Callbacks may add and remove entries (themselves included): the walk goes by id, finding
    // the next entry after the current id afresh after every call, so nothing it holds can be
    // invalidated. Entries added during the run start at the current game time and are not due.
    uint32_t nextId = 0;
    bool first = true;
    while (true)
    {
        auto it = first ? m_entries.begin() : m_entries.upper_bound(nextId);
        first = false;
        if (it == m_entries.end())
            break;
        nextId = it->first;
        Entry& entry = it->second;
        if (!(entry.start + entry.interval < m_gameTime))
            continue;
        if (entry.callback)
        {
            // A copy: the callback may remove its own entry while it runs.
            Callback callback = entry.callback;
            const float interval = entry.interval;
            callback(interval, m_gameTime, m_realTime);
        }
        auto current = m_entries.find(nextId);
        if (current == m_entries.end())
            continue; // removed by its callback
        if (current->second.repeat)
            current->second.start += current->second.interval;
        else
            m_entries.erase(current);
    }
}
