#pragma once
// The animals' state machine, registered as "animalai": an animal picks its most pressing need
// and walks to what serves it, follows and meets other animals, goes in and out of buildings and
// up and down their stairs, mounts mountable objects, flees, seeks shelter, rests, drops dung,
// breaks out when unhappy, follows its herd or wanders, gets injured, dies, decays and gives
// birth. The controller keeps no data: everything lives in the animal's variables, and movement
// is the navigation controller's (the machine sets navigation orders and reads their answers).
//
// The operations are spread over several source files by theme: the states here, the valuation,
// action choice and free movement, the reflexes, the life cycle and the condition labels each in
// a file of their own.
#include "game/behaviour/NeedActionInterface.h"
#include "game/behaviour/StateMachine.h"

#include "platform/pathengine/Position.h"

#include <cstdint>
#include <memory>

class GameObject;

// The values of AISTATE for an animal (12 and 13 are not used).
namespace AnimalState
{
inline constexpr int32_t Global = 0;
inline constexpr int32_t Start = 1;
inline constexpr int32_t Roam = 2;
inline constexpr int32_t Inside = 3;
inline constexpr int32_t Upstairs = 4;
inline constexpr int32_t WalkToTarget = 5;
inline constexpr int32_t FollowTarget = 6;
inline constexpr int32_t FreeMove = 7;
inline constexpr int32_t WalkToDoor = 8;
inline constexpr int32_t PassDoor = 9;
inline constexpr int32_t ClimbUp = 10;
inline constexpr int32_t ClimbDown = 11;
inline constexpr int32_t WalkToMount = 14;
inline constexpr int32_t PerformNeed = 15;
inline constexpr int32_t Interact = 16;
inline constexpr int32_t Injured = 17;
inline constexpr int32_t Dead = 18;
inline constexpr int32_t GiveBirth = 19;
inline constexpr int32_t Mounted = 20;
inline constexpr int32_t Dismount = 21;
inline constexpr int32_t Held = 22;
} // namespace AnimalState

class AnimalAIController : public StateMachine, public NeedActionInterface
{
public:
    // States 1 to 11 and 14 to 22 handle only Tick and answer true for it; the global state
    // answers a message with code 3 and every tick. Other events and unknown states: false.
    bool ProcessState(const ObjectPtr& animal, StateEvent event, AIMessage* message,
                      int32_t state) override;

    // --- Valuation (AnimalValuation.cpp) ---
    AnimCode GetObjectAction(const ObjectPtr& animal, const ObjectPtr& object, NeedCode need,
                             float& score) override;
    AnimCode FindObjectAction(const ObjectPtr& animal, const ObjectPtr& object,
                              float& score) override;
    AnimCode GetPlaceAction(const ObjectPtr& animal, const cPosition& position, NeedCode need,
                            float& score) override;
    AnimCode FindPlaceAction(const ObjectPtr& animal, const cPosition& position,
                             float& score) override;
    bool IsInReach(const ObjectPtr& animal, const cPosition& position) override;

    // --- Action choice (AnimalActionChoice.cpp) ---
    // True when a walk to serve a pressing need was started; need is the need chosen, moving is
    // set when the target is a living animal or a visitor, door when the walk passes a door.
    bool ChooseNeedAction(const ObjectPtr& animal, NeedCode& need, bool& moving, bool& door);
    // Starts the walk to act with the object using the animation: through a door when the
    // object is a building or a door, else to a free place beside it.
    bool GoToObject(const ObjectPtr& animal, const ObjectPtr& object, AnimCode animation,
                    bool& moving, bool& door);
    // The same without the flags.
    bool GoToObject(const ObjectPtr& animal, const ObjectPtr& object, AnimCode animation);
    // Starts the walk to a position to serve a place need there.
    bool GoToPlaceAction(const ObjectPtr& animal, const cPosition& position, NeedCode need);

    // --- Reflexes (AnimalReflexes.cpp) ---
    bool TryFlee(const ObjectPtr& animal);
    bool TrySeekShelter(const ObjectPtr& animal);
    bool TryWaterEscape(const ObjectPtr& animal);
    bool TryRest(const ObjectPtr& animal);
    bool TryDropDung(const ObjectPtr& animal);
    // Pure tests, no navigation.
    bool IsInBadWeatherOutdoors(const ObjectPtr& animal);
    bool HasRoofedShelterNearby(const ObjectPtr& animal);

    // --- Free movement (AnimalFreeMove.cpp) ---
    // Swimming, breaking out, following the herd or wandering; true when a movement started.
    bool ChooseFreeMove(const ObjectPtr& animal);

    // --- Inside buildings (AnimalAIController.cpp) ---
    // Each answers true when a walk was started.
    bool TryClimbUp(const ObjectPtr& animal, const ObjectPtr& building);
    bool ClimbDown(const ObjectPtr& animal, const ObjectPtr& building);
    bool UseIndoorInteractor(const ObjectPtr& animal, const ObjectPtr& building);
    bool TryRestIndoors(const ObjectPtr& animal, const ObjectPtr& building);

    // --- Life cycle (AnimalLifeCycle.cpp) ---
    // True when the animal dies now; the news is then posted and the dead animation started.
    bool CheckDeath(const ObjectPtr& animal);
    void TryConceive(const ObjectPtr& animal);
    void GiveBirth(const ObjectPtr& mother);

    // --- Condition labels (AnimalConditionLabels.cpp) ---
    // With maxLabels 0 it sets the animal's condition code; above 0 it rebuilds the animal's
    // condition labels in the message system, at most maxLabels of them.
    static void GetAnimalConditionLabels(const ObjectPtr& animal, int32_t maxLabels);

private:
    // --- States (AnimalAIController.cpp) ---
    bool GlobalTick(const ObjectPtr& animal);
    void StateTick(const ObjectPtr& animal, int32_t state);
    void RoamTick(const ObjectPtr& animal);
    void InsideTick(const ObjectPtr& animal);
    void WalkToTargetTick(const ObjectPtr& animal);
    void FollowTargetTick(const ObjectPtr& animal);
    void WalkToDoorTick(const ObjectPtr& animal);
    void PassDoorTick(const ObjectPtr& animal);
    void WalkToMountTick(const ObjectPtr& animal);
    void PerformNeedTick(const ObjectPtr& animal);
    void MountedTick(const ObjectPtr& animal);

    // --- Private helpers of the valuation, action choice and free movement ---
    // One candidate of a need: valued, in reach, then walked to. stop is set when the walk
    // failed after a path search, so that the rest of the list waits for the next update.
    bool TryCandidate(const ObjectPtr& animal, const ObjectPtr& candidate, NeedCode need,
                      bool& moving, bool& door, bool& stop);
    // The candidate list of a need served by objects, drinking on the spot, the special list.
    bool TryObjectNeed(const ObjectPtr& animal, NeedCode need, bool& moving, bool& door);
    // Rest in a building behind one of the doors the animal knows.
    bool TryRestInBuilding(const ObjectPtr& animal, bool& moving, bool& door);
    // The four free movements, in the order they are tried.
    bool SwimFreely(const ObjectPtr& animal);
    bool BreakOut(const ObjectPtr& animal, float least, float greatest);
    bool FollowHerd(const ObjectPtr& animal, float least);
    bool Wander(const ObjectPtr& animal);

    // --- End of the valuation, action choice and free movement helpers ---

    // --- Private helpers of the reflexes, life cycle and condition labels ---
    // Starts the walk into the first reachable building, linked to a door of LISTDOOR, that has
    // the flag; searched is set when the loop stopped at a failed walk that searched a path.
    bool WalkIntoShelter(const ObjectPtr& animal, int32_t flag, bool& searched);
    // The news label of the animal's cause of death; null while it lives on.
    static const char16_t* DeathCause(const ObjectPtr& animal);
    // NEEDLIST holds a nutrition need other than water and mineral, and every such need's
    // satisfaction is at most limit (with below: under limit).
    static bool IsStarving(const GameObject& animal, float limit, bool below);

    // --- End of the reflexes, life cycle and condition label helpers ---
};
