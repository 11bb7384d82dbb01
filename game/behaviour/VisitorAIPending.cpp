// Placeholder bodies of the visitors' need choice, strolling and condition labels: each
// answers "nothing done" until its real body replaces it here.
// TODO: the need-action interface, the need choice, strolling, the interrupts, riots and the
// condition labels of the visitors; delete each body below as it is built in its own file.
#include "game/behaviour/VisitorAIController.h"
#include "game/behaviour/VisitorBehaviour.h"

// Gives the visitors' decision calls bodies that start no walk of their own. The two Find methods
// hand over to NeedActionInterface, while the Get methods answer ANIM_NONE with score 0, so they
// offer nothing for an object or a place. The functions of visitorai that answer a bool give
// false, which tells the caller that no navigation request was started, and those with
// out-parameters write them first.
AnimCode VisitorAIController::FindObjectAction(const std::shared_ptr<GameObject>& actor,
                                               const std::shared_ptr<GameObject>& object,
                                               float& score)
{
    return NeedActionInterface::FindObjectAction(actor, object, score);
}

AnimCode VisitorAIController::GetObjectAction(const std::shared_ptr<GameObject>&,
                                              const std::shared_ptr<GameObject>&, NeedCode,
                                              float& score)
{
    // Written although nothing is offered, so that a caller comparing scores does not read an
    // unset value.
    score = 0.0f;
    return ANIM_NONE;
}

AnimCode VisitorAIController::FindPlaceAction(const std::shared_ptr<GameObject>& actor,
                                              const cPosition& position, float& score)
{
    return NeedActionInterface::FindPlaceAction(actor, position, score);
}

AnimCode VisitorAIController::GetPlaceAction(const std::shared_ptr<GameObject>&, const cPosition&,
                                             NeedCode, float& score)
{
    score = 0.0f;
    return ANIM_NONE;
}

bool VisitorAIController::IsInReach(const std::shared_ptr<GameObject>&, const cPosition&)
{
    // With no position in reach, a caller that filters by distance drops them all.
    return false;
}

namespace visitorai
{
bool ChooseNeedAction(const ObjectPtr&, NeedCode& need, bool& moving, bool& door)
{
    // All three outputs are set before the false answer, so the caller's variables hold no
    // leftovers from an earlier call.
    need = NEED_NONE;
    moving = false;
    door = false;
    return false;
}

bool GoToObject(const ObjectPtr&, const ObjectPtr&, AnimCode, bool& moving, bool& door)
{
    moving = false;
    door = false;
    return false;
}

bool GoToObject(const ObjectPtr& visitor, const ObjectPtr& object, AnimCode animation)
{
    // The flags exist only to satisfy the longer overload; their values are dropped here.
    bool moving = false;
    bool door = false;
    return GoToObject(visitor, object, animation, moving, door);
}

bool GoToPlaceAction(const ObjectPtr&, const cPosition&, NeedCode)
{
    return false;
}

bool UseIndoorInteractor(const ObjectPtr&, const ObjectPtr&)
{
    return false;
}

bool TryRest(const ObjectPtr&)
{
    return false;
}

bool StartStroll(const ObjectPtr&)
{
    return false;
}

bool ChooseWayDirection(const ObjectPtr&)
{
    return false;
}

bool TryGoToWayside(const ObjectPtr&)
{
    return false;
}

bool WanderRandomly(const ObjectPtr&)
{
    return false;
}

bool TryFlee(const ObjectPtr&)
{
    return false;
}

bool TrySeekShelter(const ObjectPtr&)
{
    return false;
}

bool TryRelieveOutdoors(const ObjectPtr&)
{
    return false;
}

bool TryDropLitter(const ObjectPtr&)
{
    return false;
}

bool IsInBadWeatherOutdoors(const ObjectPtr&)
{
    return false;
}

bool TryRiot(const ObjectPtr&)
{
    return false;
}

// Leaves the condition code and the messages as they were, for a limit of 0 as for one above.
void GetVisitorConditionLabels(const ObjectPtr&, int32_t) {}

std::vector<uint32_t> CollectOverpricedObjects(const ObjectPtr&)
{
    // An empty list makes a loop over the result run zero times.
    return {};
}

bool HasRoofedShelterNearby(const ObjectPtr&)
{
    return false;
}
} // namespace visitorai
