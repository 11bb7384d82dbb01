/*
 * Replans an actor's approach when the object it follows has moved or turned too far from the
 * recorded place. UpdateObject filters out actors that need no new plan, finds the machine for the
 * actor's kind, and lets PlanApproach hand the work to it. The three-way result decides what
 * follows: a plan is kept, a missing machine changes nothing, and a failed plan frees the actor.
 * The collision system's update parameters are shared state, set just before planning and reset
 * right after it.
 */
#include "game/ai/PursuanceController.h"

#include "game/ai/AISystemImpl.h"
#include "game/ai/AnimTables.h"
#include "game/ai/NavigationRequests.h"
#include "game/ai/NavigationServices.h"
#include "game/ai/NavigationVariables.h"
#include "game/behaviour/AnimalAIController.h"
#include "game/behaviour/StaffAIController.h"
#include "game/behaviour/StateMachine.h"
#include "game/behaviour/VisitorBehaviour.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/ParameterKeys.h"

#include <string>

namespace
{
constexpr float kTurnTolerance = 0.3927f; // 22.5 degrees
constexpr AnimCode kFight = AnimCode(117);
constexpr int32_t kNoCell = -1;

enum class ActorKind
{
    None,
    Animal,
    Visitor,
    Staff,
};

// The flags are tested in a fixed order and the first one set wins, so an actor carrying both
// ANIMAL and STAFF is handled as an animal.
ActorKind KindOf(const GameObject& actor)
{
    if (navvar::GetBool(actor, ANIMAL))
        return ActorKind::Animal;
    if (navvar::GetBool(actor, VISITOR))
        return ActorKind::Visitor;
    if (navvar::GetBool(actor, STAFF))
        return ActorKind::Staff;
    return ActorKind::None;
}

// The name the actor's own machine is registered under.
std::string MachineName(ActorKind kind, const GameObject& actor)
{
    switch (kind)
    {
    case ActorKind::Animal:
        return "animalai";
    case ActorKind::Visitor:
        return "visitorai";
    case ActorKind::Staff:
        return actor.GetName() + "ai"; // "keeperai", "gardenerai", ...
    case ActorKind::None:
        break;
    }
    return std::string();
}

// NoMachine is kept apart from NoWay because only NoWay makes the actor give up.
enum class Approach
{
    NoMachine, // the actor's machine is not registered
    NoWay,
    Planned,
};

// The approach through the actor's own machine.
Approach PlanApproach(ActorKind kind, AIController* machine,
                      const std::shared_ptr<GameObject>& actor,
                      const std::shared_ptr<GameObject>& target, AnimCode animation)
{
    const auto result = [](bool planned) { return planned ? Approach::Planned : Approach::NoWay; };
    switch (kind)
    {
    case ActorKind::Animal:
        // The cast gives null both for a null machine and for one of another type, so either case
        // falls through to NoMachine.
        if (auto* animals = dynamic_cast<AnimalAIController*>(machine))
            return result(animals->GoToObject(actor, target, animation));
        break;
    case ActorKind::Visitor:
        // Visitors are planned by a free function, so the machine serves only as proof that it is
        // registered.
        if (machine)
            return result(visitorai::GoToObject(actor, target, animation));
        break;
    case ActorKind::Staff:
        if (auto* staff = dynamic_cast<StaffAIController*>(machine))
            return result(staff->StartJobAt(actor, target, animation));
        break;
    case ActorKind::None:
        break;
    }
    return Approach::NoMachine;
}
} // namespace

bool HasPursuitTargetMoved(const GameObject& target, const GameObject& actor)
{
    const cPosition p = navvar::GetPos(target, POSITION);
    const float h = navvar::GetVec3(target, ROTATION).z;
    const cPosition q = navvar::GetPos(actor, INTERACTORPOS);
    const float d = navvar::GetFloat(actor, INTERACTORDIR);
    const int32_t m = navvar::GetLong(actor, INTERACTORDIFF);
    // An exact match is settled first, so that a tolerance of 0 can treat whatever remains as a
    // change. Only x, y and heading are compared, not the cell.
    if (p.x == q.x && p.y == q.y && h == d)
        return false;
    if (m == 0)
        return true;
    // In double: the differences of far-apart map positions overflow 32 bits when squared.
    const double dx = static_cast<double>(p.x) - q.x;
    const double dy = static_cast<double>(p.y) - q.y;
    // This is the square of half the tolerance, which spares a square root. For a tolerance of 200
    // it is 10000, so a target 100 away has not moved and one 101 away has.
    const double half = static_cast<double>(m) * m * 0.25;
    if (dx * dx + dy * dy > half)
        return true;
    const float turn = h - d;
    return turn > kTurnTolerance || turn < -kTurnTolerance;
}

void PursuanceController::UpdateObject(const ObjectPtr& actor)
{
    GameObject& a = *actor;
    if (GetAIState(a) != AIStates::Follow)
        return;
    const ObjectPtr target = GetInteractor(actor);
    if (!target || !HasPursuitTargetMoved(*target, a))
        return;
    const cPosition goal = navvar::GetPos(a, TARGETPOS);
    // Without a goal cell there is no earlier approach to renew.
    if (goal.cell == kNoCell)
        return;
    const AnimCode animation = navvar::GetAnim(a, TARGETANIM);
    if (animation == AnimTables::kStand)
        return;
    const ActorKind kind = KindOf(a);
    AIController* machine = AISYSTEM().GetController(MachineName(kind, a));
    if (kind == ActorKind::None || !machine)
        return;

    CollisionSystemImpl& collision = COLLISIONSYSTEM();
    // The actor's influence radius is applied around the goal recorded so far, not around the
    // target's new place.
    collision.SetUpdateParameters(navvar::GetFloat(a, INFLUENCERADIUS), goal.x, goal.y, kNoCell);
    const Approach approach = PlanApproach(kind, machine, actor, target, animation);
    // The reset comes before the result is examined, so no return below can leave this actor's
    // radius in force for others.
    collision.SetUpdateParameters(0.0f, collision.GetSearchCentre());

    // The actor stays in Follow, so its next update tries again.
    if (approach == Approach::NoMachine)
        return;
    if (approach == Approach::NoWay)
    {
        StopMoving(actor);
        SetRunMode(actor, false);
        SetDiveMode(actor, false);
        SetFlyMode(actor, false);
        // Leaving Follow also makes later updates return at the state test, so the failed search
        // is not repeated.
        ChangeAIState(a, AIStates::Free);
        return;
    }
    // The fight may end facing any way.
    if (animation == kFight && HasNavigationPath(a))
        navvar::SetFloat(a, TARGETDIR, -1.0f);
}
