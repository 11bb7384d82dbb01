#include "game/behaviour/ActorWalk.h"

#include "game/ai/NavigationRequests.h"
#include "game/ai/NavigationVariables.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/world/GameObject.h"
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
} // namespace actorwalk
