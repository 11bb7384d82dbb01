#include "game/ai/AIController.h"

#include "game/ai/AILog.h"
#include "game/ai/AISystemImpl.h"
#include "game/shell/EventSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"
#include "game/world/World.h"

#include "platform/win32/Clock.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <stdexcept>

namespace
{
constexpr char16_t kSourceFile[] = u".\\Source\\AIController";
constexpr char kSettingsFolder[] = "controller";

std::string ToLower(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

std::u16string ToWide(std::string_view text)
{
    std::u16string wide;
    for (char c : text)
        wide += static_cast<char16_t>(static_cast<unsigned char>(c));
    return wide;
}

// Asks memory for the head of the object of the id, without waiting for it: its first lines,
// where its id, its path-finding state and the places of its first-numbered values lie (and
// the reference count that comes with the object), so that finding its first value later
// does not wait. The object's address is read from the manager's table.
void RequestHead(const GameObjectManager& manager, uint32_t id)
{
    const char* head = reinterpret_cast<const char*>(manager.PeekObject(id));
    if (!head)
        return;
    for (int line = 0; line < 4; ++line)
        __builtin_prefetch(head + line * 64);
}

// Asks memory for the first value that the object's update reads (its machine's state),
// without waiting for it, so that it is at hand when the update starts. Finding the value
// reads the object's head only.
void RequestFirstValue(const GameObjectManager& manager, uint32_t id)
{
    GameObject* object = manager.PeekObject(id);
    if (!object)
        return;
    __builtin_prefetch(object->FindLongVariable(AISTATE));
}

// The event system keeps a handler's interval in 16 bits; 0 and 1 both mean every tick.
uint16_t ClampEventInterval(const std::string& name, int32_t interval)
{
    if (interval >= 1 && interval <= std::numeric_limits<uint16_t>::max())
        return static_cast<uint16_t>(interval);
    ai::LogConsole(kSourceFile, 190, u"AIController: event interval out of range for #, clamped",
                   ToWide(name));
    return interval < 1 ? 1 : std::numeric_limits<uint16_t>::max();
}

// The update times measure the machine's speed: real time, also on the frame clock.
double Seconds(int64_t counts)
{
    const int64_t frequency = platform::GetMeasuringClock().Frequency();
    return frequency > 0 ? static_cast<double>(counts) / static_cast<double>(frequency) : 0.0;
}
} // namespace

AIController::AIController() = default;

AIController::~AIController()
{
    if (m_Subscriptions.empty())
        return;
    try
    {
        Unsubscribe();
    }
    catch (const std::logic_error&)
    {
        // The event system is gone already (process exit): nothing is left to unregister.
    }
}

void AIController::EndWalk()
{
    if (--m_WalkDepth == 0 && m_Cleared != 0)
    {
        std::erase(m_Front, 0u);
        std::erase(m_Back, 0u);
        m_Cleared = 0;
    }
}

template <class Visit> void AIController::WalkObjects(Visit visit)
{
    // The head part from its end down, then the tail part: entries attached at the head during
    // the walk are never reached, those attached at the tail are, unless they came while the
    // last entry of the walk was visited.
    const size_t front = m_Front.size();
    for (size_t k = front; k-- > 0;)
    {
        const bool last = k == 0 && m_Back.empty();
        visit(m_Front[k]);
        if (last)
            return;
    }
    for (size_t i = 0; i < m_Back.size(); ++i)
    {
        const bool last = i + 1 == m_Back.size();
        visit(m_Back[i]);
        if (last)
            return;
    }
}

void AIController::AddObject(uint32_t objectId)
{
    ObjectPtr object;
    if (objectId == 0 || !GAMEOBJECTMANAGER().GetObjectPtr(objectId, object) || !object)
    {
        ai::LogConsole(kSourceFile, 78, u"AIController: Failed to add invalid game object id");
        return;
    }
    if (object->GetBoolVariable(VEHICLE))
        m_Front.push_back(objectId);
    else
        m_Back.push_back(objectId);
    OnObjectAdded(object);
}

bool AIController::RemoveObject(uint32_t objectId)
{
    if (objectId == 0)
        return false;
    uint32_t* entry = nullptr;
    const auto head = std::find(m_Front.rbegin(), m_Front.rend(), objectId);
    if (head != m_Front.rend())
        entry = &*head;
    else if (const auto tail = std::find(m_Back.begin(), m_Back.end(), objectId);
             tail != m_Back.end())
        entry = &*tail;
    if (!entry)
        return false;
    // The entry is cleared before the hook runs, so that the hook sees the object detached
    // and a walk under way keeps a valid position.
    BeginWalk();
    *entry = 0;
    ++m_Cleared;
    ObjectPtr object;
    if (GAMEOBJECTMANAGER().GetObjectPtr(objectId, object) && object)
        OnObjectRemoved(object);
    EndWalk();
    return true;
}

void AIController::RemoveAllObjects()
{
    BeginWalk();
    GameObjectManager& manager = GAMEOBJECTMANAGER();
    // Every entry there is, those attached at the tail by the hooks included (they are
    // detached in turn); the entries are read by index, since a hook may attach objects.
    const auto detach = [&](std::vector<uint32_t>& part, size_t i)
    {
        const uint32_t id = part[i];
        if (id == 0)
            return;
        part[i] = 0;
        ++m_Cleared;
        ObjectPtr object;
        if (manager.GetObjectPtr(id, object) && object)
            OnObjectRemoved(object);
    };
    for (size_t k = m_Front.size(); k-- > 0;)
        detach(m_Front, k);
    for (size_t i = 0; i < m_Back.size(); ++i)
        detach(m_Back, i);
    EndWalk();
}

std::vector<uint32_t> AIController::GetObjectIds() const
{
    std::vector<uint32_t> ids;
    ids.reserve(m_Front.size() + m_Back.size());
    for (auto it = m_Front.rbegin(); it != m_Front.rend(); ++it)
        if (*it != 0)
            ids.push_back(*it);
    for (uint32_t id : m_Back)
        if (id != 0)
            ids.push_back(id);
    return ids;
}

uint32_t AIController::GetObjectCount() const
{
    return static_cast<uint32_t>(m_Front.size() + m_Back.size()) - m_Cleared;
}

void AIController::Update()
{
    if (!m_Enabled)
        return;
    const int64_t start = platform::GetMeasuringClock().Counter();

    // The slot is the tick count modulo the interval, taken over the whole 64-bit count and
    // never negative, so that every object keeps its turn at any tick count.
    const int64_t interval = m_Interval >= 1 ? m_Interval : 1;
    int64_t slot = AISYSTEM().GetTickCount() % interval;
    if (slot < 0)
        slot += interval;
    const uint32_t multiplicator = static_cast<uint32_t>(m_Multiplicator);

    GameObjectManager& manager = GAMEOBJECTMANAGER();
    // Every object is due at an interval of 1: no division is needed to tell.
    const bool everyTick = interval == 1;
    const auto due = [&](uint32_t id)
    {
        return id != 0 &&
               (everyTick || static_cast<int64_t>((id * multiplicator) %
                                                  static_cast<uint32_t>(interval)) == slot);
    };

    // The walk of WalkObjects, by position: first the head part from its end down (as long as
    // it was at the start), then the tail part. Each position is asked whether it is due once:
    // the walk finds the due ones ahead of the one it updates, so that memory can be asked for
    // what their updates read while the one before is updated. What is found ahead stays
    // right: during the walk an entry can only be cleared to 0 (asked again when its turn
    // comes) or added after the others, and nothing is swept out.
    constexpr size_t kNone = std::numeric_limits<size_t>::max();
    const size_t front = m_Front.size();
    const auto entryAt = [&](size_t position)
    { return position < front ? m_Front[front - 1 - position] : m_Back[position - front]; };
    const auto length = [&] { return front + m_Back.size(); };
    size_t scanned = 0; // positions before it were asked
    // The next due position from `scanned` on, each part read straight from its array.
    const auto findDue = [&]() __attribute__((always_inline))
    {
        for (; scanned < front; ++scanned)
            if (due(m_Front[front - 1 - scanned]))
                return scanned++;
        const uint32_t* back = m_Back.data();
        for (const size_t end = length(); scanned < end; ++scanned)
            if (due(back[scanned - front]))
                return scanned++;
        return kNone;
    };

    BeginWalk();
    BeginUpdate();
    // The position updated now, and the next two due found after it (kNone once the part of
    // the list that was there when they were looked for was all asked).
    size_t current = findDue();
    size_t next = kNone;
    size_t afterNext = kNone;
    while (current != kNone)
    {
        if (next == kNone)
            next = findDue();
        if (next != kNone && afterNext == kNone)
            afterNext = findDue();
        const size_t before = length();
        const uint32_t id = entryAt(current);
        // The object's own reference keeps it while its update (or a callee) may destroy it.
        // Taken before the read-aheads: the count's locked increment would wait for them.
        // (An entry found due stays due unless it was cleared.)
        const ObjectPtr object = id != 0 ? manager.FindObject(id) : nullptr;
        // The head of the object after next (its address is in the manager's table), the
        // first value of the next one (found through its head, asked for one update ago).
        if (afterNext != kNone)
            RequestHead(manager, entryAt(afterNext));
        if (next != kNone)
            RequestFirstValue(manager, entryAt(next));
        if (object)
            UpdateObject(object);
        // An entry that was the last one when its turn came ends the walk, even when its
        // update added entries at the tail.
        if (current + 1 >= before)
            break;
        if (next == kNone)
        {
            current = findDue();
            continue;
        }
        current = next;
        next = afterNext;
        afterNext = kNone;
    }
    EndUpdate();
    EndWalk();

    const int64_t end = platform::GetMeasuringClock().Counter();
    const float duration = static_cast<float>(Seconds(end - start));
    ++m_TimedUpdates;
    m_LongestTime = std::max(m_LongestTime, duration);
    m_TotalTime += duration;
}

bool AIController::DispatchEvent(const EventData& event)
{
    if (!m_Enabled)
        return false;
    bool consumed = false;
    GameObjectManager& manager = GAMEOBJECTMANAGER();
    BeginWalk();
    WalkObjects(
        [&](const uint32_t& entry)
        {
            const uint32_t id = entry;
            ObjectPtr object;
            if (id != 0 && manager.GetObjectPtr(id, object) && object)
                consumed = OnEvent(object, event) || consumed;
        });
    EndWalk();
    return consumed;
}

bool AIController::SubscribeTicks(int32_t interval)
{
    AIController* self = this;
    const bool ok = EVENTSYSTEM().RegisterHandler(
        m_Name, [self](EventData event) { return self->DispatchEvent(event); }, evtTimer, 0, 0,
        ClampEventInterval(m_Name, interval), m_EventLevel);
    if (ok)
        m_Subscriptions.emplace_back(m_Name, evtTimer);
    return ok;
}

bool AIController::Subscribe(int32_t kind, int32_t filter1, int32_t filter2)
{
    AIController* self = this;
    const bool ok = EVENTSYSTEM().RegisterHandler(
        m_Name, [self](EventData event) { return self->DispatchEvent(event); }, kind, filter1,
        filter2, 0, m_EventLevel);
    if (ok)
        m_Subscriptions.emplace_back(m_Name, kind);
    return ok;
}

void AIController::Unsubscribe()
{
    if (m_Subscriptions.empty())
        return;
    EventSystemImpl& events = EVENTSYSTEM();
    // Taken out first: a subscription is ended once even if the event system throws.
    const std::vector<std::pair<std::string, int32_t>> subscriptions = std::move(m_Subscriptions);
    m_Subscriptions.clear();
    for (const auto& [name, kind] : subscriptions)
        events.UnregisterHandler(name, kind);
}

bool AIController::ReadBaseSettings()
{
    if (!ConfigObject::ItemExists(m_Name, kSettingsFolder))
        return true;
    m_Settings.Open(m_Name, kSettingsFolder);
    m_Interval = 1;
    ReadPositiveSetting("INTERVAL", m_Interval);
    m_Multiplicator = 1;
    ReadSetting("MULTIPLICATOR", m_Multiplicator);
    return true;
}

void AIController::Stop()
{
    OnStop();
    Unsubscribe();
}

NiPoint3 AIController::GetGroundPosition(float x, float y, float z)
{
    float height = z;
    WORLD().GetHeightAt(x, y, height);
    return NiPoint3(x, y, height);
}

float AIController::GetAverageTime() const
{
    return m_TimedUpdates ? m_TotalTime / static_cast<float>(m_TimedUpdates) : m_TotalTime;
}

void AIController::ResetTimes()
{
    m_TimedUpdates = 0;
    m_LongestTime = 0.0f;
    m_TotalTime = 0.0f;
}

void AIController::ResetCounters()
{
    ResetTimes();
    m_FurtherCount = 0;
}

bool AIController::OnObjectAdded(const ObjectPtr&)
{
    return true;
}

bool AIController::OnObjectRemoved(const ObjectPtr&)
{
    return true;
}

bool AIController::OnEvent(const ObjectPtr&, const EventData&)
{
    return false;
}

void AIController::UpdateObject(const ObjectPtr&) {}

template <class T> bool AIController::ReadTypedSetting(std::string_view key, T& member)
{
    const GameObject* settings = m_Settings.GetObject();
    if (!settings)
        return false;
    const std::string lower = ToLower(key);
    if (!settings->HasVariableByName(lower))
        return false;
    member = m_Settings.GetValue<T>(lower, m_SettingFound, member);
    return true;
}

bool AIController::ReadSetting(std::string_view key, int32_t& member)
{
    return ReadTypedSetting(key, member);
}

bool AIController::ReadSetting(std::string_view key, uint32_t& member)
{
    return ReadTypedSetting(key, member);
}

bool AIController::ReadSetting(std::string_view key, float& member)
{
    return ReadTypedSetting(key, member);
}

bool AIController::ReadSetting(std::string_view key, bool& member)
{
    return ReadTypedSetting(key, member);
}

bool AIController::ReadSetting(std::string_view key, std::string& member)
{
    return ReadTypedSetting(key, member);
}

bool AIController::ReadPositiveSetting(std::string_view key, int32_t& member)
{
    if (!ReadSetting(key, member))
        return false;
    if (member < 1)
    {
        ai::LogConsole(kSourceFile, 120, u"AIController: # must be at least 1, taken as 1",
                       ToWide(m_Name + "." + ToLower(key)));
        member = 1;
    }
    return true;
}
