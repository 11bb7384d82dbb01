#pragma once
// The scheduler of the game: every per-frame task and every input reaction is a handler
// registered under a "Class::Method" name for one kind of event. Once per frame Update
// advances the event clock, generates timer ticks and key repeats, takes the queued input
// events (or the records of a replay file), filters them, stamps them with the clock, writes
// them to an open record file and hands each to the handlers of its kind until one consumes it.
#include "game/shell/EventData.h"
#include "game/shell/Singleton.h"

#include "engine/main/NiPointer.h"
#include "engine/main/NiRefObject.h"

#include <array>
#include <cstdio>
#include <deque>
#include <list>
#include <string>
#include <vector>

class EventHandlerData : public NiRefObject
{
public:
    std::string m_name;
    EventCallback m_callback;
    int32_t m_serial = 0;
    // The registration values: kind, key code, modifier key (spare1) and interval (spare2).
    EventData m_filter;
    uint16_t m_level = 0;
    bool m_removed = false;
    float m_maxTime = 0.0f;
    float m_totalTime = 0.0f;
    uint32_t m_callCount = 0;
};
typedef NiPointer<EventHandlerData> EventHandlerDataPtr;

class EventSystemImpl
{
public:
    // The timer count wraps here (9! x 1000), not at the 32-bit limit.
    static constexpr uint32_t kTimerCountWrap = 362880000u;

    EventSystemImpl();
    virtual ~EventSystemImpl();

    bool Initialize();
    void Clear();
    void SetTickInterval(float seconds);
    void SetKeyRepeatInterval(float seconds);
    bool Start(float time);
    bool Stop();
    void Update(float frameTime);
    void QueueEvent(const EventData& event);

    bool RegisterHandler(const std::string& name, const EventCallback& callback, int32_t kind,
                         int32_t key = 0, int32_t modifier = 0, uint16_t interval = 0,
                         uint16_t level = 0);
    bool UnregisterHandler(const std::string& name, int32_t kind);
    bool IsKeyDown(int32_t key) const;
    // The keys held down, in the order they were pressed, except that a released key's place
    // is taken by the last one of the list.
    const std::vector<int32_t>& GetHeldKeys() const { return m_pressedKeys; }

    uint32_t GetTimerCount() const { return m_timerCount; }
    void SetTimerCount(uint32_t count) { m_timerCount = count; }
    uint16_t GetMinimumLevel() const { return m_minimumLevel; }
    void SetMinimumLevel(uint16_t level) { m_minimumLevel = level; }
    int32_t GetLastMouseX() const { return m_lastMouseX; }
    int32_t GetLastMouseY() const { return m_lastMouseY; }
    float GetTime() const { return m_now; }
    // Events other than timer ticks handed out so far (input, also from a replay).
    uint64_t GetInputCount() const { return m_inputCount; }
    // Event-clock seconds until Update has something to hand out: 0 while events are queued
    // or a replay runs, else until the next tick (or key repeat while a key is held).
    float GetTimeToNextEvent() const;
    bool IsRunning() const { return m_running; }

    void ResetStatistics();
    std::string GetCallbackTimeLog(int32_t kind) const;

    // Event record and replay files: bare sequences of 24-byte EventData records.
    bool OpenRecordFile(const std::string& name);
    bool OpenReplayFile(const std::string& name);
    bool IsRecording() const { return m_recordFile != nullptr; }
    bool IsReplaying() const { return m_replayFile != nullptr; }

    // Records in a kind's list, removed ones included until the next compaction.
    size_t GetHandlerCount(int32_t kind) const;

private:
    using HandlerList = std::list<EventHandlerDataPtr>;

    void GenerateTicks(float time);
    void GenerateKeyRepeats(float time);
    void DispatchQueuedEvents();
    bool TakeNextEvent(EventData& event);
    bool ReadReplayRecord(EventData& event);
    bool Filter(EventData& event);
    void Dispatch(const EventData& event);
    bool CallHandler(EventHandlerData& handler, const EventData& event);
    void Compact(HandlerList& list);
    void CloseRecordFile();
    void CloseReplayFile();
    static bool IsValidKind(int32_t kind) { return kind >= 0 && kind < kEventKindCount; }

    bool m_running = false;
    uint16_t m_minimumLevel = 0;
    bool m_needsCompaction = false;
    float m_now = 0.0f;
    float m_tickInterval = 0.04f;
    float m_nextTick = 0.0f;
    float m_keyRepeatInterval = 0.04f;
    float m_nextKeyRepeat = 0.0f;
    uint32_t m_timerCount = 0;
    std::array<HandlerList, kEventKindCount> m_handlers;
    int32_t m_handlerSerial = 0;
    std::deque<EventData> m_queue;
    int32_t m_lastMouseX = 0;
    int32_t m_lastMouseY = 0;
    std::vector<int32_t> m_pressedKeys; // see GetHeldKeys; searched linearly
    FILE* m_recordFile = nullptr;
    FILE* m_replayFile = nullptr;
    int m_dispatchDepth = 0; // walks over a handler list under way
    uint64_t m_inputCount = 0;
};

TAMBER_DECLARE_SYSTEM(EVENTSYSTEM, EventSystemImpl)
