#pragma once
// The AI system: the registry of named controller prototypes, the AI clock (a 64-bit tick count
// that grows by one per AI step, each step worth secondsPerTick of game time) and the per-frame
// task "AISystemImpl::Update" that advances the clock, the calendar, the world simulation and
// every controller. Objects are attached to controllers by the names in their CONTROLLER list.
//
// The registry is a chained hash map of 101 buckets over the names (h = h * 33 + byte); every
// walk over it visits the buckets in order and each chain from its head, the newest entry of a
// bucket first.
#include "game/shell/Singleton.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class AIController;
class GameObject;
class ObjectScanController;
class NiPoint3;
struct cPosition;
struct EventData;

class AISystemImpl
{
public:
    using ObjectPtr = std::shared_ptr<GameObject>;

    AISystemImpl();
    // Stops the system.
    virtual ~AISystemImpl();
    AISystemImpl(const AISystemImpl&) = delete;
    AISystemImpl& operator=(const AISystemImpl&) = delete;

    // Stores the controller under the name (a prototype of that name is replaced and
    // released) and gives it the name. Nothing for a null controller.
    void RegisterController(const std::string& name, AIController* controller);
    // Reads every prototype's settings and registers the per-frame task; false when running.
    bool Initialize();
    // Unregisters the task, stops every prototype and empties the registry. Nothing when the
    // system does not run.
    void Stop();
    // The per-frame task; the event's data is not used and the event is never consumed.
    bool Update(const EventData& event);

    // One step of the clocks as each step of the per-frame task takes it: the tick counts
    // advance by one and the calendar follows (a new day recounts the statistics).
    void AdvanceClock();
    // Sets the tick count, restarts the simulation time at 0 and stamps every object's creation
    // time with the new count: for a game that starts or is loaded, not for each tick.
    void SetTickCount(int64_t ticks);
    int64_t GetTickCount() const { return m_TickCount; }
    int64_t GetSimulationTickCount() const { return m_SimulationTickCount; }
    // simulationTickCount x secondsPerTick.
    float GetSimulationTime() const;
    // AI steps per frame; 0 pauses. A negative speed is taken as 0.
    void SetGameSpeed(int32_t speed) { m_GameSpeed = speed > 0 ? speed : 0; }
    int32_t GetGameSpeed() const { return m_GameSpeed; }
    void SetSecondsPerTick(float seconds) { m_SecondsPerTick = seconds; }
    float GetSecondsPerTick() const { return m_SecondsPerTick; }
    bool IsRunning() const { return m_Running; }

    // The prototype of the name, or null; the caller takes no reference of its own.
    AIController* GetController(const std::string& name) const;
    // A look-up by name that is remembered: the same key answers again without looking the name
    // up while this registry stays unchanged. Registering and emptying change the registry's
    // state, and every system starts with a state of its own, so that a key looks the name up
    // anew after any change and on any other system.
    struct ControllerKey
    {
        std::string name;
        // The registry state that the answer belongs to; 0 before the first look-up.
        uint64_t state = 0;
        AIController* controller = nullptr;
    };
    // The prototype of the key's name, or null, as GetController(name) answers.
    AIController* GetController(ControllerKey& key) const
    {
        if (key.state != m_RegistryState)
        {
            key.controller = GetController(key.name);
            key.state = m_RegistryState;
        }
        return key.controller;
    }
    // The prototypes in walk order.
    std::vector<AIController*> GetControllers() const;
    uint32_t GetControllerCount() const;

    bool AttachController(const std::string& name, const ObjectPtr& object);
    bool DetachController(const std::string& name, uint32_t objectId);
    bool ClearController(const std::string& name);
    // Attaches the object to each controller its CONTROLLER list names, in list order; names
    // without a prototype are passed over.
    void AttachControllers(const ObjectPtr& object);
    // Detaches the object from every prototype; true when one of them held it.
    bool DetachObject(uint32_t objectId);
    // The name the object manager's removal step uses.
    bool RemoveObject(uint32_t objectId) { return DetachObject(objectId); }

    // Notifications for the object-scan controller (the prototype "objectscan"), each handed
    // to its entry point; nothing without that prototype.
    void UpdateInteractors(const ObjectPtr& object);
    void UpdateCellLists(const ObjectPtr& object);
    void UpdateCellInteractors(const ObjectPtr& object);
    void NotifyCellChange(const ObjectPtr& object);
    void OnObjectCreated(const ObjectPtr& object);
    // The names the collision system and the build system use for the object scan: a new
    // object or an environment feature that arises at a grid point (UpdateInteractors), the
    // same again when the water depth of a grid point rises (UpdateCellInteractors), nothing
    // when it falls, and an object that goes (UpdateCellLists: the scans around its cell start
    // afresh).
    void ScanObject(const ObjectPtr& object) { UpdateInteractors(object); }
    void RescanObject(const ObjectPtr& object) { UpdateCellInteractors(object); }
    void UnscanObject(const ObjectPtr&) {}
    void ScanRemovedObject(const ObjectPtr& object) { UpdateCellLists(object); }

    // Developer support.
    void ResetTimings();
    std::string FormatTimeLog() const;
    // Which animation the actor's machine would perform with the target; false when none.
    bool CommandActor(const ObjectPtr& actor, const ObjectPtr& target, int32_t& animation);
    // Sends the actor to the path-finding position under the picked point, to stand there
    // (running while Shift is held); false when there is no position or the order is refused.
    bool MoveActorToPoint(const ObjectPtr& actor, const NiPoint3& picked);
    // Sends the actor to the target: in front of the door of a building (to open it there),
    // else to a free place next to the target; a staff member's search for that place keeps
    // to its home's work area. False when no place is found or the order is refused.
    bool MoveActorTo(const ObjectPtr& actor, const ObjectPtr& target);

private:
    struct Registry;

    // The order of the move commands: GoTo (exact, any direction, no interactor) with the
    // animation, the water mode off for the request and back to the actor's WATERNAVIGATOR
    // afterwards; on success the run mode follows Shift, avoid and way modes go off.
    bool SendActorTo(const ObjectPtr& actor, const cPosition& position, int32_t animation);
    void ForwardToObjectScan(ObjectPtr object,
                             void (ObjectScanController::*entry)(const ObjectPtr&));

    // A new registry state, unique in the process (never 0): set on every change of the registry.
    void MarkRegistryChanged();

    bool m_Running = false;
    uint64_t m_RegistryState = 0;
    int64_t m_TickCount = 0;
    int64_t m_SimulationTickCount = 0;
    int32_t m_GameSpeed = 1;
    float m_SecondsPerTick = 0.04f;
    std::unique_ptr<Registry> m_Controllers;
};

TAMBER_DECLARE_SYSTEM(AISYSTEM, AISystemImpl)
