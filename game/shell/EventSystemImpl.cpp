/*
 * Queues input events, adds timer ticks and key repeats from its own clock, and delivers them to
 * handlers kept in one list per event kind. Update drives everything: it advances the clock,
 * generates ticks, drains the queue through the filter, then generates key repeats and drains
 * again. The filter also maintains the list of pressed keys, on which repeats and modifier checks
 * depend. An open replay file takes the place of the queue, and an open record file receives what
 * passes the filter. Removed handlers are only flagged and leave their lists once no dispatch is
 * running.
 */
#include "game/shell/EventSystemImpl.h"

#include "game/shell/FormattedLog.h"

#include "platform/win32/CodePage.h"
#include "platform/win32/Paths.h"

#include <algorithm>
#include <bit>
#include <sstream>

static_assert(std::endian::native == std::endian::little,
              "event files are written as little-endian records");

TAMBER_DEFINE_SYSTEM(EVENTSYSTEM, EventSystemImpl)

namespace
{
constexpr size_t kReplayBufferSize = 32768;
// Signed, because it is negated to step back one record in the replay file.
constexpr long kRecordSize = static_cast<long>(sizeof(EventData));
} // namespace

EventSystemImpl::EventSystemImpl() = default;

EventSystemImpl::~EventSystemImpl() { Clear(); }

bool EventSystemImpl::Initialize()
{
    Clear();
    return true;
}

// Closes both files and forgets queue, handlers and pressed keys; the clock, the intervals and the
// running state stay as they are.
void EventSystemImpl::Clear()
{
    CloseRecordFile();
    CloseReplayFile();
    m_queue.clear();
    if (m_dispatchDepth > 0)
    {
        // A handler clears the system while a list is being walked: the records are flagged
        // and leave their lists when the walk is over.
        for (HandlerList& list : m_handlers)
            for (EventHandlerDataPtr& handler : list)
                handler->m_removed = true;
        m_needsCompaction = true;
    }
    else
    {
        for (HandlerList& list : m_handlers)
            list.clear();
    }
    m_pressedKeys.clear();
}

void EventSystemImpl::SetTickInterval(float seconds)
{
    // Zero, negative and NaN values fail this comparison and leave the old interval in place.
    if (seconds > 0.0f)
        m_tickInterval = seconds;
}

void EventSystemImpl::SetKeyRepeatInterval(float seconds)
{
    // 0 would repeat for ever within one frame; negative and NaN values mean nothing.
    if (seconds > 0.0f)
        m_keyRepeatInterval = seconds;
}

// The first tick and the first repeat fall one interval after the given time, which has to be on
// the same clock as m_now. A call while already running does not move them.
bool EventSystemImpl::Start(float time)
{
    if (m_running)
        return true;
    m_running = true;
    m_nextTick = time + m_tickInterval;
    m_nextKeyRepeat = time + m_keyRepeatInterval;
    return true;
}

// Handlers, queued events and pressed keys survive a stop. Update still drains the queue
// afterwards, but without calling handlers.
bool EventSystemImpl::Stop()
{
    m_running = false;
    CloseReplayFile();
    return true;
}

void EventSystemImpl::Update(float frameTime)
{
    // A long frame advances the clock by one tick interval at most: with an interval of 0.05, a
    // frame of 0.2 adds 0.05. After a stall the clock falls behind instead of releasing a burst of
    // ticks.
    if (frameTime > m_tickInterval)
        frameTime = m_tickInterval;
    m_now += frameTime;

    // A recording contains its own ticks and repeats, so generating them during a replay would
    // deliver them twice.
    if (!m_replayFile)
        GenerateTicks(m_now);
    DispatchQueuedEvents();
    // Tested again because the dispatch above may have reached the end of the replay and closed
    // the file. Repeats come after that dispatch so that they follow the presses and releases of
    // this frame.
    if (!m_replayFile)
    {
        GenerateKeyRepeats(m_now);
        DispatchQueuedEvents();
    }

    // Records leave their lists only when no walk over a list is under way (a handler may
    // run a nested Update, as the GUI's modal loop does).
    if (m_needsCompaction && m_dispatchDepth == 0)
    {
        for (HandlerList& list : m_handlers)
            Compact(list);
        m_needsCompaction = false;
    }
}

void EventSystemImpl::QueueEvent(const EventData& event) { m_queue.push_back(event); }

// Gives the seconds until Update has work again: 0 for waiting events or a replay, -1 when nothing
// is scheduled. With the clock at 1.0, a tick due at 1.5 and a repeat due at 1.25 for a held key,
// the result is 0.25.
float EventSystemImpl::GetTimeToNextEvent() const
{
    if (!m_queue.empty() || m_replayFile)
        return 0.0f;
    float earliest = -1.0f;
    auto consider = [&earliest](float left)
    {
        // An overdue time counts as 0, since a negative one would be mistaken for the "nothing
        // yet" mark.
        left = left > 0.0f ? left : 0.0f;
        if (earliest < 0.0f || left < earliest)
            earliest = left;
    };
    if (m_tickInterval > 0.0f)
        consider(m_nextTick - m_now);
    if (!m_pressedKeys.empty() && m_keyRepeatInterval > 0.0f)
        consider(m_nextKeyRepeat - m_now);
    return earliest;
}

void EventSystemImpl::GenerateTicks(float time)
{
    if (!(m_tickInterval > 0.0f))
        return;
    // Adds one tick for each interval that has passed. Stepping from the previous due time, not
    // from the current time, keeps the rhythm free of drift.
    while (time >= m_nextTick)
    {
        const float next = m_nextTick + m_tickInterval;
        if (next == m_nextTick)
            break; // the clock has grown past the precision of the interval
        EventData tick;
        tick.type = evtTimer;
        QueueEvent(tick);
        m_nextTick = next;
    }
}

void EventSystemImpl::GenerateKeyRepeats(float time)
{
    if (!(m_keyRepeatInterval > 0.0f))
        return;
    // Each interval passed queues one repeat for every key held. The due time also advances while
    // no key is down, so the first repeat after a press can come sooner than a full interval.
    while (time >= m_nextKeyRepeat)
    {
        const float next = m_nextKeyRepeat + m_keyRepeatInterval;
        if (next == m_nextKeyRepeat)
            break;
        m_nextKeyRepeat = next;
        for (int32_t key : m_pressedKeys)
        {
            EventData repeat;
            repeat.type = evtKeyRepeat;
            repeat.key = key;
            QueueEvent(repeat);
        }
    }
}

void EventSystemImpl::DispatchQueuedEvents()
{
    EventData event;
    // Events that a handler queues are taken up by this same loop, not left for the next frame.
    while (TakeNextEvent(event))
    {
        // A record of an unknown kind (a damaged replay file) is dropped.
        if (!IsValidKind(event.type))
            continue;
        // Counted before the dispatch, because the handler intervals are tested against the new
        // m_timerCount.
        if (event.type == evtTimer)
        {
            if (++m_timerCount >= kTimerCountWrap)
                m_timerCount = 0;
        }
        else
            ++m_inputCount;
        // Dropped events were already counted above, but they are neither recorded nor dispatched.
        if (!Filter(event))
            continue;
        // The stamp has to be set before the record is written: a replay compares it with the
        // clock to decide when the event is due.
        event.time = m_now;
        if (m_recordFile)
        {
            std::fwrite(&event, sizeof(EventData), 1, m_recordFile);
            // Flushed for each event, so that a run that ends abruptly does not lose records in
            // the stream's buffer.
            std::fflush(m_recordFile);
        }
        // While stopped, events are still taken, filtered and recorded, so the list of pressed
        // keys stays current.
        if (m_running)
            Dispatch(event);
    }
}

bool EventSystemImpl::TakeNextEvent(EventData& event)
{
    // While a replay is open the queue is not read; events queued meanwhile wait until the file is
    // closed.
    if (m_replayFile)
        return ReadReplayRecord(event);
    if (m_queue.empty())
        return false;
    event = m_queue.front();
    m_queue.pop_front();
    return true;
}

bool EventSystemImpl::ReadReplayRecord(EventData& event)
{
    EventData record;
    const size_t got = std::fread(&record, 1, sizeof(EventData), m_replayFile);
    if (got == 0)
    {
        CloseReplayFile(); // the replay has ended
        return false;
    }
    if (got < sizeof(EventData))
        return false; // a truncated last record; the next read finds the end
    if (record.time > m_now)
    {
        // The record is put back by moving one record length towards the start, and the next call
        // reads it again. A record stamped 2.0 waits this way while the clock shows 1.9.
        std::fseek(m_replayFile, -kRecordSize, SEEK_CUR); // not yet due
        return false;
    }
    event = record;
    return true;
}

// Drops events that change nothing and updates the mouse position and the pressed keys for the
// rest. It must see each event once, before the dispatch: a second pass would reject the same
// press as a duplicate.
bool EventSystemImpl::Filter(EventData& event)
{
    switch (event.type)
    {
    case evtMouseMove:
    {
        const int32_t x = event.MouseX();
        const int32_t y = event.MouseY();
        if (x == m_lastMouseX && y == m_lastMouseY)
            return false;
        m_lastMouseX = x;
        m_lastMouseY = y;
        return true;
    }
    case evtKeyPress:
        // Further presses of a held key are dropped; repeats come from GenerateKeyRepeats instead.
        if (IsKeyDown(event.key))
            return false;
        m_pressedKeys.push_back(event.key);
        return true;
    case evtKeyRelease:
    {
        // A release without a known press is dropped, for example after Clear. Otherwise the last
        // key takes the place of the released one, so the order of the list is not kept.
        auto it = std::find(m_pressedKeys.begin(), m_pressedKeys.end(), event.key);
        if (it == m_pressedKeys.end())
            return false;
        *it = m_pressedKeys.back();
        m_pressedKeys.pop_back();
        return true;
    }
    default:
        return true;
    }
}

// Offers the event to the handlers of its kind in the order of registration until one consumes it.
// The kind is used as an index and must have passed IsValidKind.
void EventSystemImpl::Dispatch(const EventData& event)
{
    HandlerList& list = m_handlers[static_cast<size_t>(event.type)];
    if (list.empty())
        return;
    const bool ticked = event.type == evtTimer || event.type == evtKeyRepeat;
    // A depth and not a flag, because a handler may start a nested Update; the lists may be
    // compacted only when the outermost walk has ended.
    ++m_dispatchDepth;
    for (auto it = list.begin(); it != list.end();)
    {
        // The next node is read before the call: a handler appended by the last handler of
        // the list is not reached in this dispatch.
        const auto next = std::next(it);
        EventHandlerDataPtr handler = *it;
        // A handler unregistered during this walk is still in the list and must not be called any
        // more.
        bool skip = handler->m_removed;
        if (!skip && ticked)
        {
            // Level and interval limit only ticks and key repeats. With an interval of 4 the
            // handler runs when m_timerCount is 8 but not when it is 9; 0 and 1 both mean every
            // time.
            const uint32_t interval = static_cast<uint16_t>(handler->m_filter.spare2);
            skip = handler->m_level < m_minimumLevel ||
                   (interval > 1 && m_timerCount % interval != 0);
        }
        if (!skip && CallHandler(*handler, event))
            break;
        it = next;
    }
    --m_dispatchDepth;
}

// Checks the modifier and the key before it calls the handler. A refusal returns false, just like
// a handler that does not consume, so the dispatch goes on to the next one.
bool EventSystemImpl::CallHandler(EventHandlerData& handler, const EventData& event)
{
    // With a modifier set, the handler needs that key held. Without one, presses and repeats are
    // refused while Shift or Control is down, so a handler for plain S does not react to
    // Control+S. Releases are not held back.
    const int32_t modifier = handler.m_filter.spare1;
    if (modifier != 0)
    {
        if (!IsKeyDown(modifier))
            return false;
    }
    else if ((event.type == evtKeyPress || event.type == evtKeyRepeat) &&
             (IsKeyDown(KEY_SHIFT) || IsKeyDown(KEY_CONTROL)))
        return false;
    // Kinds from evtKeyPress upwards compare the key. The mouse axis kinds are among them, and
    // their events carry key 0, so their handlers must be registered with key 0.
    if (event.type >= evtKeyPress && handler.m_filter.key != event.key)
        return false;
    if (!handler.m_callback)
        return false;
    const bool consumed = handler.m_callback(event);
    // The dispatch reads no clock: the measured duration is 0 and only the count grows.
    const float duration = 0.0f;
    ++handler.m_callCount;
    handler.m_maxTime = std::max(handler.m_maxTime, duration);
    handler.m_totalTime += duration;
    return consumed;
}

void EventSystemImpl::Compact(HandlerList& list)
{
    list.remove_if([](const EventHandlerDataPtr& h) { return h->m_removed; });
}

// Appends the handler to the list of its kind, so earlier registrations are called first. Names
// need not be unique. An empty callback or an unknown kind is refused.
bool EventSystemImpl::RegisterHandler(const std::string& name, const EventCallback& callback,
                                      int32_t kind, int32_t key, int32_t modifier,
                                      uint16_t interval, uint16_t level)
{
    if (!callback || !IsValidKind(kind))
        return false;
    EventHandlerDataPtr handler = new EventHandlerData;
    handler->m_name = name;
    handler->m_callback = callback;
    handler->m_filter.type = kind;
    handler->m_filter.key = key;
    handler->m_filter.spare1 = modifier;
    handler->m_filter.spare2 = interval;
    handler->m_level = level;
    handler->m_serial = ++m_handlerSerial;
    m_handlers[static_cast<size_t>(kind)].push_back(handler);
    return true;
}

// Flags every handler of this name within the one kind; the same name under other kinds stays
// registered. Flagging instead of erasing lets a handler unregister itself while its list is being
// walked.
bool EventSystemImpl::UnregisterHandler(const std::string& name, int32_t kind)
{
    if (!IsValidKind(kind))
        return false;
    bool flagged = false;
    for (EventHandlerDataPtr& handler : m_handlers[static_cast<size_t>(kind)])
    {
        if (handler->m_name == name)
        {
            handler->m_removed = true;
            flagged = true;
        }
    }
    if (flagged)
        m_needsCompaction = true;
    return flagged;
}

bool EventSystemImpl::IsKeyDown(int32_t key) const
{
    return std::find(m_pressedKeys.begin(), m_pressedKeys.end(), key) != m_pressedKeys.end();
}

void EventSystemImpl::ResetStatistics()
{
    for (HandlerList& list : m_handlers)
        for (EventHandlerDataPtr& handler : list)
        {
            handler->m_maxTime = 0.0f;
            handler->m_totalTime = 0.0f;
            handler->m_callCount = 0;
        }
}

// Lists the handlers of one kind grouped by levels 0 to 3; a handler with a higher level does not
// appear. An unknown kind gives the headings alone.
std::string EventSystemImpl::GetCallbackTimeLog(int32_t kind) const
{
    std::ostringstream out;
    for (uint16_t level = 0; level <= 3; ++level)
    {
        out << "\nLevel " << level << ":\n"
            << "-------\n";
        if (!IsValidKind(kind))
            continue;
        for (const EventHandlerDataPtr& handler : m_handlers[static_cast<size_t>(kind)])
        {
            if (handler->m_level != level)
                continue;
            out << handler->m_name << ":\n\t\t\t\t";
            if (kind == evtTimer || kind == evtKeyRepeat)
                out << "(interval = " << static_cast<uint16_t>(handler->m_filter.spare2)
                    << " ticks)";
            // A handler that was never called has a count of 0, so the division is skipped.
            const float average = handler->m_callCount
                                      ? handler->m_totalTime / handler->m_callCount
                                      : handler->m_totalTime;
            out << "\t\t max/avg " << handler->m_maxTime * 1000.0f << " / " << average * 1000.0f
                << " ms\n";
        }
    }
    return out.str();
}

bool EventSystemImpl::OpenRecordFile(const std::string& name)
{
    // A recording in progress is finished first; "wb" then empties a file that already exists
    // under the new name.
    CloseRecordFile();
    // The media folder is empty in this program, so the name is relative to the working folder.
    m_recordFile = platform::OpenFile(name, "wb");
    if (!m_recordFile)
        shell::WriteConsoleFormatted(false, u"eventsystem: unable to open event record file (#)",
                                     platform::Cp1252ToUtf16(name));
    return true;
}

bool EventSystemImpl::OpenReplayFile(const std::string& name)
{
    CloseReplayFile();
    m_replayFile = platform::OpenFile(name, "rb");
    // The buffer has to be set before the first read from the stream.
    if (m_replayFile)
        std::setvbuf(m_replayFile, nullptr, _IOFBF, kReplayBufferSize);
    else
        shell::WriteConsoleFormatted(false, u"eventsystem: unable to open event replay file (#)",
                                     platform::Cp1252ToUtf16(name));
    return true;
}

void EventSystemImpl::CloseRecordFile()
{
    if (m_recordFile)
    {
        std::fclose(m_recordFile);
        // Clearing the pointer makes a repeated close harmless and tells the dispatch to stop
        // recording.
        m_recordFile = nullptr;
    }
}

void EventSystemImpl::CloseReplayFile()
{
    if (m_replayFile)
    {
        std::fclose(m_replayFile);
        // From here on Update generates ticks and repeats itself and the queue is read again.
        m_replayFile = nullptr;
    }
}

// Handlers that are flagged but not yet compacted are still counted; an unknown kind gives 0.
size_t EventSystemImpl::GetHandlerCount(int32_t kind) const
{
    return IsValidKind(kind) ? m_handlers[static_cast<size_t>(kind)].size() : 0;
}
