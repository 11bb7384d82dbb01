#pragma once
// The base of every machine that lets an actor choose what to do by itself. The state lives in
// the game object: AISTATE (the current state, 0 when absent), AISTATETARGET (a requested next
// state) and AISTATECHANGE (a change was requested). One prototype serves all its objects and
// keeps no per-object state, so behaviour survives saving and loading through the variables.
//
// A change requested with ChangeAIState is carried out by the transition loop at the start and
// at the end of the object's next event: Leave of the old state, then Enter of the new one,
// once per change, at most 50 changes per loop.
#include "game/behaviour/MessageController.h"

#include <cstdint>

class GameObject;

// The state numbers, one numbering shared by every machine; each machine handles only those
// it needs, and other parts of the system request some of them.
namespace AIStates
{
inline constexpr int32_t Global = 0;     // sees what the current state leaves, and every tick
inline constexpr int32_t Start = 1;      // a new object sets itself up
inline constexpr int32_t Free = 2;       // free outdoors: chooses what to do next
inline constexpr int32_t AtPartner = 3;  // at its partner, passage end or station
inline constexpr int32_t UpperLevel = 4; // on a bridge or upper level, about to go down
inline constexpr int32_t GoTo = 5;       // walking or driving to a target
inline constexpr int32_t Follow = 6;     // following a moving target
inline constexpr int32_t MoveFreely = 7;
inline constexpr int32_t ToDoor = 8; // to a door, or driving into a building
inline constexpr int32_t PassDoor = 9;
inline constexpr int32_t StairsUp = 10;
inline constexpr int32_t StairsDown = 11;
inline constexpr int32_t ToStretch = 12; // heading for the next stretch of a passage or track
inline constexpr int32_t AlongStretch = 13;
inline constexpr int32_t ToMount = 14;
inline constexpr int32_t Perform = 15;     // need animation, working step, refuelling
inline constexpr int32_t Interaction = 16; // placed in an interaction by another part
inline constexpr int32_t Injured = 17;
inline constexpr int32_t Dead = 18;
inline constexpr int32_t Birth = 19;
inline constexpr int32_t Mounted = 20;
inline constexpr int32_t Dismount = 21;
inline constexpr int32_t Held = 22; // held by another part of the system

// The states in which the global state starts none of its interrupts.
constexpr bool IsProtected(int32_t state)
{
    return state == UpperLevel || state == StairsUp || state == StairsDown || state == Injured ||
           state == Dead;
}
} // namespace AIStates

// Requests a state change: AISTATETARGET := state and AISTATECHANGE := true, each only when the
// object has the variable. A later request before the change is carried out wins.
void ChangeAIState(GameObject& object, int32_t state);
// The object's AISTATE; 0 when it has none.
int32_t GetAIState(const GameObject& object);

class StateMachine : public MessageController
{
public:
    static constexpr int32_t kMaxTransitions = 50;

    // Settings hook: OnMachineStart; true.
    bool LoadSettings() override;
    // Stop hook: OnMachineStop.
    void OnStop() override;
    // The object's saved state receives Enter; true.
    bool OnObjectAdded(const ObjectPtr& object) override;
    // No event: the object gets no Leave; true.
    bool OnObjectRemoved(const ObjectPtr& object) override;
    // A Tick through HandleEvent, then the due messages.
    void UpdateObject(const ObjectPtr& object) override;

    // Transitions, the event to the current state (to state 0 when not handled; a handled
    // Tick also goes to state 0), transitions again unless the object was destroyed. A
    // message tagged with another state answers false without any handler running.
    bool HandleEvent(const ObjectPtr& object, StateEvent event, AIMessage* message) override;
    // The transition loop.
    void RunTransitions(const ObjectPtr& object);
    // A message from the object to itself that is dropped when the object has left its
    // current state by the time it falls due.
    void SendSelfMessage(const ObjectPtr& object, int32_t code, int64_t delay);

    // The machine's handler: true when the event was handled.
    virtual bool ProcessState(const ObjectPtr& object, StateEvent event, AIMessage* message,
                              int32_t state) = 0;
    virtual bool OnMachineStart() { return true; }
    virtual void OnMachineStop() {}
};
