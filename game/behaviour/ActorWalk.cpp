#include "game/behaviour/ActorWalk.h"

#include "game/ai/InteractionPlacement.h"
#include "game/ai/NavigationRequests.h"
#include "game/ai/NavigationVariables.h"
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
    COLLISIONSYSTEM().SetUpdateParameters(0.0f, cPosition{});
}

Progress CheckWalk(const std::shared_ptr<GameObject>& actor)
{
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
    door = true;
    return true;
}
} // namespace actorwalk
