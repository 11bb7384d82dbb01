#include "game/ai/NeedPositionController.h"

#include "game/ai/AISystemImpl.h"
#include "game/ai/InfluenceArea.h"
#include "game/ai/InteractorListController.h"
#include "game/ai/NavigationServices.h"
#include "game/ai/NeedCodes.h"
#include "game/ai/NeedTables.h"
#include "game/behaviour/NeedActionInterface.h"
#include "game/behaviour/StaffAIController.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/ParameterKeys.h"

#include <boost/container/small_vector.hpp>

#include <initializer_list>
#include <string>
#include <vector>

namespace
{
bool Suits(NeedActionInterface* machine, const std::shared_ptr<GameObject>& actor,
           const cPosition& position, int32_t need)
{
    if (!machine)
        return false;
    float score = 0.0f;
    return machine->GetPlaceAction(actor, position, NeedCode(need), score) != ANIM_NONE;
}

// The place needs of an actor's list: on the stack for lists of the usual length.
using PlaceNeeds = boost::container::small_vector<NeedCode, 16>;

bool InReach(NeedActionInterface* machine, const std::shared_ptr<GameObject>& actor,
             const cPosition& position)
{
    return machine && machine->IsInReach(actor, position);
}
} // namespace

bool NeedPositionController::CanGetTo(const ObjectPtr& actor, const cPosition& position)
{
    float least = -1.0f;
    float greatest = -1.0f;
    GetWaterDepthLimits(actor, least, greatest);
    bool found = false;
    const std::string& kind = actor->FindStringVariable(COLLISIONTYPE, found);
    float length = 0.0f;
    return COLLISIONSYSTEM().TestPathTo(
        length, actor, position, kind.empty() ? nullptr : kind.c_str(), false, least, greatest);
}

void NeedPositionController::UpdateObject(const ObjectPtr& object)
{
    // The variables the machine's look-up and the places read lie in different tables of the
    // object, each look-up a cache miss of its own: they are started together here so that
    // the misses overlap instead of coming one after another.
    GameObject& o = *object;
    for (const int32_t flag : {ANIMAL, VISITOR, STAFF, BOAT, COLLIDING})
        __builtin_prefetch(o.FindBoolVariable(flag));
    __builtin_prefetch(o.FindPositionVariable(POSITION));
    // The place needs of the list, copied in list order: the machine's answers may change the
    // list.
    PlaceNeeds needs;
    {
        bool found = false;
        for (const NeedCode need : o.FindNeedListVariable(NEEDLIST, found))
            if (need != NEED_NONE && NeedTables::IsValidNeedCode(need) &&
                !NeedCodes::HasObjectList(need))
                needs.push_back(need);
    }
    if (needs.empty())
        return;
    // The place needs are tried one after another at the actor's position: its water depth is
    // looked up once. Nothing below changes the ground or the water.
    const NeedActionInterface::SpotDepthScope spotDepth;
    NeedActionInterface* machine = NeedActionInterface::ForActor(*object);
    SearchCentre centre;
    for (const NeedCode need : needs)
        UpdatePlace(object, machine, need, centre);
}

void NeedPositionController::UpdatePlace(const ObjectPtr& actor, NeedActionInterface* machine,
                                         int32_t need, SearchCentre& centre)
{
    if (actor->GetBoolVariable(COLLIDING))
        return;
    // The centre is the same for every place need of the update: it is found for the first.
    if (!centre.known)
    {
        if (actor->GetBoolVariable(STAFF))
            centre.position = StaffAIController::GetInfluenceCentre(actor);
        else if (actor->GetBoolVariable(BOAT))
            centre.position = InfluenceArea::GetInfluencePosition(actor);
        centre.known = true;
    }
    CollisionSystemImpl& collision = COLLISIONSYSTEM();
    collision.SetUpdateParameters(kSearchRadius, centre.position);

    bool found = false;
    const cPosition here = actor->FindPositionVariable(POSITION, found);
    const int32_t placeId = NeedTables::GetPositionVariable(need);
    if (Suits(machine, actor, here, need))
    {
        if (cPosition* place = actor->FindPositionVariable(placeId))
            *place = here;
    }
    else if (actor->FindPositionVariable(placeId, found).cell != -1 && found)
    {
        const cPosition remembered = actor->FindPositionVariable(placeId, found);
        const bool keep = Suits(machine, actor, remembered, need) &&
                          InReach(machine, actor, remembered) && CanGetTo(actor, remembered);
        if (cPosition* place = actor->FindPositionVariable(placeId); place && !keep)
            place->cell = -1;
    }
    collision.SetUpdateParameters(0.0f, cPosition{});
}
