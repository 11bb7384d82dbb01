#pragma once
// The staff members' state machine, shared by the seven trades; each trade derives from it and
// is registered under its own name, the class itself never. A staff member finds a job, walks or
// runs to it (through doors and over passages where needed), performs it step by step, idles
// near its home when there is nothing to do, is put out of action by injuries and decays away
// when dead. What a trade can do with an object (GetObjectAction) and what one working step
// achieves (DoWork) are the trade's own.
//
// The machine keeps no data: everything lives in the staff member's variables. The home is the
// first linked object: its POSITION and INFLUENCEOFFSET give the centre of the work area, its
// INFLUENCERADIUS the radius and its MAXINFLUENCERADIUS the radius of idle walks.
//
// The operations are spread over several source files by theme: the states here, the job search
// and approach (StaffJobSearch.cpp) and the condition labels (StaffConditionLabels.cpp).
#include "game/behaviour/NeedActionInterface.h"
#include "game/behaviour/StateMachine.h"

#include "platform/pathengine/Position.h"

#include <cstdint>
#include <memory>

class GameObject;

// The values of AISTATE for a staff member (10, 11, 14 and 19 to 22 are not used).
namespace StaffState
{
inline constexpr int32_t Global = 0;
inline constexpr int32_t Start = 1;
inline constexpr int32_t FreeOutdoors = 2;
inline constexpr int32_t FreeIndoors = 3;
inline constexpr int32_t OffBridge = 4; // reached after a bridge passage
inline constexpr int32_t WalkToJob = 5;
inline constexpr int32_t RunToJob = 6; // the job target moves (an animal or a visitor)
inline constexpr int32_t WalkIdle = 7;
inline constexpr int32_t DoorIn = 8;
inline constexpr int32_t DoorOut = 9;
inline constexpr int32_t PassageEntry = 12;
inline constexpr int32_t PassageWalk = 13;
inline constexpr int32_t Work = 15;
inline constexpr int32_t Held = 16; // a held interaction, entered only on request of others
inline constexpr int32_t Injured = 17;
inline constexpr int32_t Dead = 18;
} // namespace StaffState

class StaffAIController : public StateMachine, public NeedActionInterface
{
public:
    // States 1 to 18 handle only Tick; state 0 answers a message of code 3 and every tick.
    // Other events and unknown states: false.
    bool ProcessState(const ObjectPtr& staff, StateEvent event, AIMessage* message,
                      int32_t state) override;
    // True.
    bool OnMachineStart() override;
    // Nothing.
    void OnMachineStop() override;
    // True; the staff member gets no Leave.
    bool OnObjectRemoved(const ObjectPtr& staff) override;

    // --- The trade's two operations ---
    // One working step on the job partner; true while the job goes on. The base: false.
    virtual bool DoWork(const ObjectPtr& staff, const ObjectPtr& target);
    // What the trade would do with the object for the need. The base: 0 with score 0.
    AnimCode GetObjectAction(const ObjectPtr& staff, const ObjectPtr& target, NeedCode need,
                             float& score) override;

    // --- Need-action interface (StaffJobSearch.cpp) ---
    AnimCode FindObjectAction(const ObjectPtr& staff, const ObjectPtr& target,
                              float& score) override;
    AnimCode FindPlaceAction(const ObjectPtr& staff, const cPosition& position,
                             float& score) override;
    // The need's animation with score 1 when the need is served at a place and the water depth
    // there suits the staff member; 0 otherwise.
    AnimCode GetPlaceAction(const ObjectPtr& staff, const cPosition& position, NeedCode need,
                            float& score) override;
    // Whether the position's x and y lie within the home's INFLUENCERADIUS of its influence
    // centre; false without a home.
    bool IsInReach(const ObjectPtr& staff, const cPosition& position) override;

    // --- Job search and approach (StaffJobSearch.cpp) ---
    // The job search over NEEDLIST and the candidate lists; need is the need served, run is set
    // when the target moves, door when the walk goes to a door first.
    bool FindJob(const ObjectPtr& staff, NeedCode& need, bool& run, bool& door);
    // Starts the walk to a job object: to its door (door set) for buildings, doors and catwalks,
    // else to a free place beside it (run set for an animal or a visitor).
    bool StartJobAt(const ObjectPtr& staff, const ObjectPtr& target, AnimCode animation, bool& run,
                    bool& door);
    // The same without the flags.
    bool StartJobAt(const ObjectPtr& staff, const ObjectPtr& target, AnimCode animation);
    // GetPlaceAction, then the walk to the position with its animation.
    bool TryPlaceAction(const ObjectPtr& staff, const cPosition& position, NeedCode need,
                        float& score);
    // A job inside the building the staff member is in; true once one was chosen.
    bool StartIndoorJob(const ObjectPtr& staff, const ObjectPtr& building);
    // Walks onto the first linked stretch of a passage building (tunnel, bridge or catwalk).
    static bool EnterPassage(const ObjectPtr& staff, const ObjectPtr& building);
    // Walks on to the next stretch through the jamb on the staff member's side (more set);
    // without one the jamb becomes the partner. False when the staff member stands on neither
    // jamb's side of a stretch with two.
    static bool ContinuePassage(const ObjectPtr& staff, const ObjectPtr& passage, bool& more);

    // --- Work area ---
    // The influence centre of the staff member's home on the path-finding mesh; cell -1
    // without a home or off the mesh.
    static cPosition GetInfluenceCentre(const std::shared_ptr<GameObject>& staff);
    // The home's INFLUENCERADIUS; 0 without a home.
    static float GetInfluenceRadius(const std::shared_ptr<GameObject>& staff);
    // The home's MAXINFLUENCERADIUS; 0 without a home.
    static float GetMaxInfluenceRadius(const std::shared_ptr<GameObject>& staff);

    // --- Condition labels (StaffConditionLabels.cpp) ---
    // With maxLabels 0 it sets the staff member's condition code; above 0 it rebuilds the
    // staff member's condition labels in the message system, at most maxLabels of them.
    static void GetStaffConditionLabels(const ObjectPtr& staff, int32_t maxLabels);

    // --- Idle walks (StaffAIController.cpp) ---
    // The idle animation chosen by the AI tick count: 441, 440 or stand.
    static AnimCode IdleAnimation(int64_t tickCount);
    // A walk to a free place near the influence centre; false without a home.
    static bool GoIdleAtCentre(const ObjectPtr& staff);
    // A walk to the door of the home; false without one.
    static bool GoToHomeDoor(const ObjectPtr& staff);

private:
    // --- States (StaffAIController.cpp) ---
    bool TickGlobal(const ObjectPtr& staff);
    void TickStart(const ObjectPtr& staff);
    void TickFreeOutdoors(const ObjectPtr& staff);
    void TickFreeIndoors(const ObjectPtr& staff);
    void TickWalkToJob(const ObjectPtr& staff);
    void TickRunToJob(const ObjectPtr& staff);
    void TickWalkIdle(const ObjectPtr& staff);
    void TickDoorIn(const ObjectPtr& staff);
    void TickDoorOut(const ObjectPtr& staff);
    void TickPassageEntry(const ObjectPtr& staff);
    void TickPassageWalk(const ObjectPtr& staff);
    void TickWork(const ObjectPtr& staff);
    void TickHeld(const ObjectPtr& staff);
    void TickInjured(const ObjectPtr& staff);
    // RUNMODE from the job's run flag, then the walking state the job starts in.
    void GoOnWithJob(const ObjectPtr& staff, bool run, bool door);
};
