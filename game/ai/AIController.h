#pragma once
// The base of every AI controller. One instance of each controller class exists: the prototype
// registered under the controller's name in the AI system. It keeps the ids of the objects
// attached to it and, on each AI step, updates the share of them whose stagger slot matches the
// tick. Its settings come from the item named after it in the object folder "controller".
// Behaviour state lives in the objects' variables, never in the controller.
#include "game/data/ConfigObject.h"

#include "engine/main/NiPoint3.h"
#include "engine/main/NiPointer.h"
#include "engine/main/NiRefObject.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class GameObject;
struct EventData;

class AIController : public NiRefObject
{
public:
    using ObjectPtr = std::shared_ptr<GameObject>;

    AIController();
    // Removes the controller's event subscriptions: the event system never calls a destroyed
    // controller.
    ~AIController() override;
    AIController(const AIController&) = delete;
    AIController& operator=(const AIController&) = delete;

    void SetName(std::string_view name) { m_Name = name; }
    const std::string& GetName() const { return m_Name; }

    // Attaches the object of the id (vehicles at the head of the list, others at the tail); an
    // id the object manager does not know is refused with a console entry. No duplicate check.
    void AddObject(uint32_t objectId);
    // Detaches the first entry of the id; false when none is listed. OnObjectRemoved runs only
    // when the object still exists.
    bool RemoveObject(uint32_t objectId);
    // Detaches every object (OnObjectRemoved for those that still exist).
    void RemoveAllObjects();
    // The attached ids in update order (an id may be listed more than once).
    std::vector<uint32_t> GetObjectIds() const;

    // The stagger update of one AI step.
    void Update();
    // The handler that the event subscriptions register: OnEvent for every attached object
    // that exists; true when any of them consumed the event.
    bool DispatchEvent(const EventData& event);
    // Registers DispatchEvent under the controller's name for the tick event (kind 2), with
    // the event-system interval given and the controller's event level.
    bool SubscribeTicks(int32_t interval);
    // The same for any event kind, with the two event filters and event-system interval 0.
    bool Subscribe(int32_t kind, int32_t filter1, int32_t filter2);
    // Unregisters every subscription made through SubscribeTicks and Subscribe.
    void Unsubscribe();

    // Reads "interval" and "multiplicator" from the settings item, when there is one; an
    // interval of 0 or below is taken as 1 (with a console entry). Always true.
    bool ReadBaseSettings();
    // The AI system's stop: the stop hook, then the end of every event subscription.
    void Stop();

    bool IsEnabled() const { return m_Enabled; }
    void SetEnabled(bool enabled) { m_Enabled = enabled; }
    uint16_t GetEventLevel() const { return m_EventLevel; }
    void SetEventLevel(uint16_t level) { m_EventLevel = level; }
    uint32_t GetObjectCount() const;
    int32_t GetInterval() const { return m_Interval; }
    int32_t GetMultiplicator() const { return m_Multiplicator; }

    // Profiling: each Update is timed.
    uint32_t GetTimedUpdates() const { return m_TimedUpdates; }
    float GetLongestTime() const { return m_LongestTime; }
    float GetTotalTime() const { return m_TotalTime; }
    // Total / timed updates, or the total when no update was timed.
    float GetAverageTime() const;
    int32_t GetFurtherCount() const { return m_FurtherCount; }
    void ResetTimes();
    // ResetTimes and the further counter.
    void ResetCounters();

    // The ground point under (x, y): x and y with the world's ground height there. Where the
    // world cannot give a height (a degenerate ground triangle), z stays as given.
    static NiPoint3 GetGroundPosition(float x, float y, float z);
    static NiPoint3 GetGroundPosition(const NiPoint3& position)
    {
        return GetGroundPosition(position.x, position.y, position.z);
    }

    // Hooks of the concrete controllers.
    // Settings hook, called once after ReadBaseSettings when the AI system starts.
    virtual bool LoadSettings() { return true; }
    // Stop hook, called when the AI system stops.
    virtual void OnStop() {}
    // After an object was attached.
    virtual bool OnObjectAdded(const ObjectPtr& object);
    // Before an attached object is detached, only when it still exists.
    virtual bool OnObjectRemoved(const ObjectPtr& object);
    // From the event dispatch, for each attached object.
    virtual bool OnEvent(const ObjectPtr& object, const EventData& event);
    // The per-object update of a tick.
    virtual void UpdateObject(const ObjectPtr& object);
    // Called by Update before the first and after the last UpdateObject of its walk (not
    // when the controller is disabled), so that a controller can keep what stays true for
    // the length of one walk.
    virtual void BeginUpdate() {}
    virtual void EndUpdate() {}

protected:
    // Reads one controller setting: taken only when the settings item defines a variable of
    // the key (lower-cased); the member's value is the default. True when it was taken.
    bool ReadSetting(std::string_view key, int32_t& member);
    bool ReadSetting(std::string_view key, uint32_t& member);
    bool ReadSetting(std::string_view key, float& member);
    bool ReadSetting(std::string_view key, bool& member);
    bool ReadSetting(std::string_view key, std::string& member);
    // ReadSetting for an interval-like value that must be at least 1: 0 and below are taken
    // as 1 with a console entry.
    bool ReadPositiveSetting(std::string_view key, int32_t& member);

    ConfigObject& GetSettings() { return m_Settings; }
    bool m_SettingFound = false;

private:
    template <class T> bool ReadTypedSetting(std::string_view key, T& member);
    // Entries are set to 0 instead of erased while a walk over the list is under way, and
    // swept out when the outermost walk ends.
    void BeginWalk() { ++m_WalkDepth; }
    void EndWalk();
    // Calls visit(entry) for each entry in update order, as a walk under way sees them.
    template <class Visit> void WalkObjects(Visit visit);

    // The attached ids in update order: first m_Front from its end to its start (the objects
    // attached at the head, the latest first), then m_Back. A walk keeps its place by index in
    // either part: attaching at the head or the tail moves no entry, so an object attached at
    // the head during a walk comes before the walk's place and one at the tail after it.
    std::vector<uint32_t> m_Front;
    std::vector<uint32_t> m_Back;
    ConfigObject m_Settings;
    std::string m_Name;
    bool m_Enabled = true;
    uint16_t m_EventLevel = 0;
    int32_t m_Interval = 1;
    int32_t m_Multiplicator = 1;
    uint32_t m_TimedUpdates = 0;
    float m_LongestTime = 0.0f;
    float m_TotalTime = 0.0f;
    int32_t m_FurtherCount = 0;

    int32_t m_WalkDepth = 0;
    uint32_t m_Cleared = 0; // entries set to 0 during the walks under way
    // (handler name, event kind) of every subscription made.
    std::vector<std::pair<std::string, int32_t>> m_Subscriptions;
};

typedef NiPointer<AIController> AIControllerPtr;
