// Whether a due frame has to be drawn: see FrameChangeMonitor.h.
#include "game/shell/FrameChangeMonitor.h"

bool FrameChangeMonitor::NeedsFrame(const FrameSignature& now, float time)
{
    const bool changed = !m_drawn || now.every || !(now == m_last);
    if (changed)
        m_changedAt = time;
    // A clock that went back (a restarted application clock) counts as a change.
    const bool settling = time < m_changedAt || time - m_changedAt < kSettleSeconds;
    if (!changed && !settling)
    {
        ++m_skippedFrames;
        return false;
    }
    if (time < m_changedAt)
        m_changedAt = time;
    m_last = now;
    m_drawn = true;
    ++m_drawnFrames;
    return true;
}

uint64_t HashBytes(uint64_t hash, const void* data, size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i)
    {
        hash ^= bytes[i];
        hash *= 0x100000001b3ull;
    }
    return hash;
}
