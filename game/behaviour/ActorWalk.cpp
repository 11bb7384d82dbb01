/*
 * Helps actors on the move and after death. Navigation's separate answers are folded into one
 * progress value, doors and jambs are found through linked objects, a door can be made the goal of
 * a walk, and a dead actor's body decays until it is deleted. The collision system holds shared
 * state, an update area that a scope object sets and then resets, so a tick handler has to keep
 * that object alive for as long as it makes queries.
 */
#include "game/behaviour/ActorWalk.h"

#include "game/ai/GlobalDateImpl.h"
#include "game/ai/InteractionPlacement.h"
#include "game/ai/NavigationRequests.h"
#include "game/ai/NavigationVariables.h"
#include "game/construction/BuildTools.h"
#include "game/construction/LinkedObjects.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"

namespace actorwalk
{
CollisionQueryScope::CollisionQueryScope(const GameObject& actor)
{
    COLLISIONSYSTEM().SetUpdateParameters(navvar::GetFloat(actor, INFLUENCERADIUS), cPosition{});
}

CollisionQueryScope::~CollisionQueryScope()
{
    // A radius left in place would carry over to queries made for other actors.
    COLLISIONSYSTEM().SetUpdateParameters(0.0f, cPosition{});
}

Progress CheckWalk(const std::shared_ptr<GameObject>& actor)
{
    // The order matters: a lost task is not replanned, and a missed target is settled before
    // arrival is asked. ReplanPath runs here, so a call can give the actor a new path.
    if (!IsNavigationTaskValid(actor))
        return Progress::Lost;
    if (IsTargetMissed(actor))
        return ReplanPath(actor) ? Progress::Replanned : Progress::NotReplanned;
    return HasArrived(actor) ? Progress::Arrived : Progress::Walking;
}

double SquaredDistance(const cPosition& a, const cPosition& b)
{
    const double dx = static_cast<double>(a.x) - b.x;
    const double dy = static_cast<double>(a.y) - b.y;
    return dx * dx + dy * dy;
}

std::shared_ptr<GameObject> DoorOf(const std::shared_ptr<GameObject>& object)
{
    if (!object)
        return nullptr;
    // Tested before DOOR, so an object with both variables yields its linked door.
    if (object->GetBoolVariable(BUILDING))
        return GAMEOBJECTMANAGER().FindObject(LinkedObjects::FindFirst(object, DOOR, 0));
    if (object->GetBoolVariable(DOOR))
        return object;
    return nullptr;
}

bool GoThroughDoor(const std::shared_ptr<GameObject>& actor,
                   const std::shared_ptr<GameObject>& doorObject, bool& door)
{
    constexpr AnimCode kOpenDoor = AnimCode(167);
    if (!doorObject)
        return false;
    const bool enter = !actor->GetBoolVariable(INDOOR);
    cPosition position;
    float heading = 0.0f;
    if (!FindDoorPassPosition(actor, doorObject, position, heading, enter) ||
        !GoTo(actor, position, heading, kOpenDoor, doorObject, 0, true))
        return false;
    // Set only on success; on failure the caller's value stands.
    door = true;
    return true;
}

bool JambAtActorsEnd(const std::shared_ptr<GameObject>& stretch,
                     const std::shared_ptr<GameObject>& actor, std::shared_ptr<GameObject>& jamb,
                     uint32_t& lastLookup)
{
    GameObjectManager& objects = GAMEOBJECTMANAGER();
    CollisionSystemImpl& collision = COLLISIONSYSTEM();
    const bool side = collision.IsInFront(stretch, actor);
    lastLookup = LinkedObjects::FindFirst(stretch, JAMB, 0);
    jamb = objects.FindObject(lastLookup);
    if (!jamb || collision.IsInFront(stretch, jamb) == side)
        return true;
    lastLookup = LinkedObjects::FindFirst(stretch, JAMB, 1);
    const std::shared_ptr<GameObject> second = objects.FindObject(lastLookup);
    if (!second)
        return true;
    // On this way out jamb still holds the first jamb, so callers must go by the return value.
    if (collision.IsInFront(stretch, second) != side)
        return false;
    jamb = second;
    return true;
}

void LiftOnto(GameObject& actor, const GameObject& stretch)
{
    if (NiPoint3* t = actor.FindVec3Variable(TRANSLATION))
        t->z = navvar::GetVec3(stretch, TRANSLATION).z + navvar::GetFloat(stretch, ENTRANCEHEIGHT);
}

void Decay(const std::shared_ptr<GameObject>& actor, int32_t interval, WithoutDecay without)
{
    GameObject& a = *actor;
    float* decay = a.FindFloatVariable(DECAY);
    if (!decay && without == WithoutDecay::Stay)
        return;
    const float speed = navvar::GetFloat(a, DECAYSPEED);
    const float max = navvar::GetFloat(a, MAXDECAY, 1.0f);
    const float current = decay ? *decay : 0.0f;
    // Returning here keeps the deletion from being requested again.
    if (current >= max)
        return;
    const int64_t ticksPerDay = GLOBALDATE().GetTicksPerDay();
    // With 1000 ticks a day, an interval of 100 and a speed of 0.5, the growth is 0.05. A day
    // length of 0 or less counts as 1, which avoids a division by zero.
    const float days =
        static_cast<float>(interval) / static_cast<float>(ticksPerDay > 0 ? ticksPerDay : 1);
    const float next = current + days * speed;
    if (decay)
        *decay = next;
    if (next >= max)
    {
        if (decay)
            *decay = max;
        BuildTools::DeleteObject(a.GetId(), false);
    }
}
} // namespace actorwalk
