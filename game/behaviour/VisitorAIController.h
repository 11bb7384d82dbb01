#pragma once
// The visitors' state machine ("visitorai"): a visitor walks the ways, serves its most pressing
// need at an object or a place, passes doors, bridges, tunnels and catwalks, rides vehicles and
// animals, reacts to threats, bad weather, injury and its own body, and leaves the zoo (is
// deleted) when its visit is over. Everything it keeps lives in the visitor's variables; the
// decisions the states call are the free operations of VisitorBehaviour.h.
#include "game/behaviour/NeedActionInterface.h"
#include "game/behaviour/StateMachine.h"

#include <cstdint>
#include <memory>

class GameObject;

// The values of AISTATE for a visitor (19 is not used).
namespace VisitorState
{
inline constexpr int32_t Global = 0;
inline constexpr int32_t Start = 1;
inline constexpr int32_t Roam = 2;
inline constexpr int32_t Inside = 3;
inline constexpr int32_t OnBridge = 4;
inline constexpr int32_t WalkToTarget = 5;
inline constexpr int32_t FollowTarget = 6;
inline constexpr int32_t Stroll = 7;
inline constexpr int32_t WalkToDoor = 8;
inline constexpr int32_t EnterBuilding = 9;
inline constexpr int32_t ClimbStairs = 10;
inline constexpr int32_t DescendStairs = 11;
inline constexpr int32_t PassageStep = 12;
inline constexpr int32_t PassageWalk = 13;
inline constexpr int32_t WalkToMount = 14;
inline constexpr int32_t PerformNeed = 15;
inline constexpr int32_t Interact = 16;
inline constexpr int32_t Injured = 17;
inline constexpr int32_t Dead = 18;
inline constexpr int32_t Ride = 20;
inline constexpr int32_t Dismount = 21;
} // namespace VisitorState

class VisitorAIController : public StateMachine, public NeedActionInterface
{
public:
    // As the state machine's.
    bool OnObjectAdded(const ObjectPtr& object) override;
    bool OnObjectRemoved(const ObjectPtr& object) override;
    // States 1 to 18, 20 and 21 handle only Tick (true, whatever they did); state 0 handles
    // Tick and a message of code 3; any other state or event answers false.
    bool ProcessState(const ObjectPtr& object, StateEvent event, AIMessage* message,
                      int32_t state) override;
    // True.
    bool OnMachineStart() override;
    // Nothing.
    void OnMachineStop() override;

    // The need-action interface: what the visitor can do at an object or a place.
    AnimCode FindObjectAction(const std::shared_ptr<GameObject>& actor,
                              const std::shared_ptr<GameObject>& object, float& score) override;
    AnimCode GetObjectAction(const std::shared_ptr<GameObject>& actor,
                             const std::shared_ptr<GameObject>& object, NeedCode need,
                             float& score) override;
    AnimCode FindPlaceAction(const std::shared_ptr<GameObject>& actor, const cPosition& position,
                             float& score) override;
    AnimCode GetPlaceAction(const std::shared_ptr<GameObject>& actor, const cPosition& position,
                            NeedCode need, float& score) override;
    // (x - px)^2 + (y - py)^2 <= INFLUENCERADIUS^2.
    bool IsInReach(const std::shared_ptr<GameObject>& actor, const cPosition& position) override;

    // Walks onto the first linked stretch of a passage building (of the building's own kind);
    // on a bridge the visitor is lifted to that stretch's height plus its ENTRANCEHEIGHT.
    static bool EnterPassage(const ObjectPtr& visitor, const ObjectPtr& building);
    // Walks on from the stretch to the next one through the jamb on the visitor's side; stepped
    // tells whether a step was started. Without a further stretch the jamb becomes the
    // visitor's INTERACTORID (0 without one) and the answer is true; false when the visitor
    // stands on neither jamb's side of a stretch with two.
    static bool ContinuePassage(const ObjectPtr& visitor, const ObjectPtr& stretch, bool& stepped);

private:
    // The tick handlers, one per state.
    bool TickGlobal(const ObjectPtr& visitor);
    bool TickStart(const ObjectPtr& visitor);
    bool TickRoam(const ObjectPtr& visitor);
    bool TickInside(const ObjectPtr& visitor);
    bool TickOnBridge(const ObjectPtr& visitor);
    bool TickWalkToTarget(const ObjectPtr& visitor);
    bool TickFollowTarget(const ObjectPtr& visitor);
    bool TickStroll(const ObjectPtr& visitor);
    bool TickWalkToDoor(const ObjectPtr& visitor);
    bool TickEnterBuilding(const ObjectPtr& visitor);
    bool TickClimbStairs(const ObjectPtr& visitor);
    bool TickDescendStairs(const ObjectPtr& visitor);
    bool TickPassageStep(const ObjectPtr& visitor);
    bool TickPassageWalk(const ObjectPtr& visitor);
    bool TickWalkToMount(const ObjectPtr& visitor);
    bool TickPerformNeed(const ObjectPtr& visitor);
    bool TickInteract(const ObjectPtr& visitor);
    bool TickInjured(const ObjectPtr& visitor);
    bool TickDead(const ObjectPtr& visitor);
    bool TickRide(const ObjectPtr& visitor);
    bool TickDismount(const ObjectPtr& visitor);

    // ---- Helpers of the need-action interface (VisitorNeedChoice.cpp) -----------------------
    // Declared and owned by the need-choice code; the state machine does not call them.
public:
    // Whether the position lies within the visitor's INFLUENCERADIUS of its POSITION.
    static bool IsWithinInfluence(const GameObject& visitor, const cPosition& position);
    // ---- end of the need-action helpers ------------------------------------------------------
};
