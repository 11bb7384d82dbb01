#pragma once
// Answers of recent path searches, kept per mesh with the change count they were found under,
// so that a search repeated while nothing it reads has changed is answered without searching
// again. Internal.
#include "platform/pathengine/Geometry.h"
#include "platform/pathengine/PathEngine.h"

#include <array>
#include <cstdint>

namespace platform::pathengine
{
struct QueryScope;

// Who asks, as names that are never reused: the query shape, the agent left out, the context.
struct ScopeKey
{
    uint64_t shape = 0, self = 0, context = 0;
    bool operator==(const ScopeKey&) const = default;
};
ScopeKey KeyOf(const QueryScope& scope);

// What a search asked of the caller's call-back: the frequency (when it asked) and how many
// times whether to stop, every answer no but the last, which is yes when the search stopped.
struct CallBackUse
{
    bool askedFrequency = false;
    int32_t frequency = 0;
    uint64_t aborts = 0;
    bool stopped = false;
};

struct PathAnswer
{
    ScopeKey scope;
    bool bounded = false;
    Box bounds;
    cPosition start, goal;
    bool callBack = false;
    uint64_t count = 0; // 0: empty
    CallBackUse use;
    bool found = false;
    // The path found, in place (a longer one is not kept), so that keeping answers allocates
    // nothing.
    static constexpr size_t kMaxPoints = 24;
    uint32_t size = 0;
    std::array<cPosition, kMaxPoints> points;
};

struct QueryMemo
{
    static constexpr size_t kPaths = 1024; // a power of two
    std::array<PathAnswer, kPaths> paths;
};

// Stands between a search and the caller's call-back: answers first with what the caller has
// already said (a frequency, and a number of "no" to abort, then perhaps one last answer), then
// asks the caller, and notes every question the search asked.
class CallBackRecorder final : public iQueryCallBack
{
public:
    explicit CallBackRecorder(iQueryCallBack* caller) : m_caller(caller) {}
    // What the caller said already.
    void GivenFrequency(int32_t frequency)
    {
        m_frequencyGiven = true;
        m_frequency = frequency;
    }
    void GivenAborts(uint64_t noes, bool last)
    {
        m_givenNoes = noes;
        m_givenLast = true;
        m_last = last;
    }

    int32_t desiredCallBackFrequency() override
    {
        if (!m_frequencyGiven)
        {
            m_frequency = m_caller->desiredCallBackFrequency();
            m_frequencyGiven = true;
        }
        m_use.askedFrequency = true;
        m_use.frequency = m_frequency;
        return m_frequency;
    }
    bool abort() override
    {
        bool answer;
        if (m_use.aborts < m_givenNoes)
            answer = false;
        else if (m_use.aborts == m_givenNoes && m_givenLast)
            answer = m_last;
        else
            answer = m_caller->abort();
        ++m_use.aborts;
        m_use.stopped = answer;
        return answer;
    }
    const CallBackUse& use() const { return m_use; }

private:
    iQueryCallBack* m_caller;
    bool m_frequencyGiven = false;
    int32_t m_frequency = 0;
    uint64_t m_givenNoes = 0;
    bool m_givenLast = false;
    bool m_last = false;
    CallBackUse m_use;
};
} // namespace platform::pathengine
