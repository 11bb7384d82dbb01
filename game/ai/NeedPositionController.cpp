#include "game/ai/NeedPositionController.h"

#include "game/ai/AISystemImpl.h"
#include "game/ai/InfluenceArea.h"
#include "game/ai/InteractorListController.h"
#include "game/ai/NavigationServices.h"
#include "game/ai/NeedCodes.h"
#include "game/ai/NeedController.h"
#include "game/ai/NeedTables.h"
#include "game/behaviour/NeedActionInterface.h"
#include "game/behaviour/StaffAIController.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/ParameterKeys.h"

#include <array>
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
    NeedActionInterface::GetPlaceDepthLimits(actor, least, greatest);
    bool found = false;
    const std::string& kind = actor->FindStringVariable(COLLISIONTYPE, found);
    float length = 0.0f;
    return COLLISIONSYSTEM().TestPathTo(
        length, actor, position, kind.empty() ? nullptr : kind.c_str(), false, least, greatest);
}

void NeedPositionController::UpdateObject(const ObjectPtr& object)
{
    // The variables the machine's look-up and the places read lie apart in memory, each read a
    // cache miss of its own: they are started together here so that the misses overlap
    // instead of coming one after another, and read through the pointers found (nothing in
    // this update adds or removes a variable of the actor before the place tests, and those
    // read no flag).
    GameObject& o = *object;
    const NeedActionInterface::KindFlags kinds{o.FindBoolVariable(ANIMAL),
                                               o.FindBoolVariable(VISITOR),
                                               o.FindBoolVariable(STAFF), o.FindBoolVariable(BOAT)};
    const bool* colliding = o.FindBoolVariable(COLLIDING);
    const cPosition* position = o.FindPositionVariable(POSITION);
    for (const void* value : std::initializer_list<const void*>{
             kinds.animal, kinds.visitor, kinds.staff, kinds.boat, colliding, position})
        __builtin_prefetch(value);
    // The place needs of the list, copied in list order: the machine's answers may change the
    // list. A list holds each need once, so that the copy fits the array; a longer (damaged)
    // list is copied to the heap.
    const std::vector<NeedCode>* list = o.FindNeedListVariable(NEEDLIST);
    if (!list)
        return;
    constexpr size_t kKept = NeedController::kNeedTableSize;
    std::array<NeedCode, kKept> kept;
    std::vector<NeedCode> heap;
    NeedCode* needs = kept.data();
    if (list->size() > kKept)
    {
        heap.resize(list->size());
        needs = heap.data();
    }
    size_t count = 0;
    for (const NeedCode need : *list)
        if (need != NEED_NONE && NeedTables::IsValidNeedCode(need) &&
            !NeedCodes::HasObjectList(need))
            needs[count++] = need;
    if (count == 0)
        return;
    // The place tests below change neither the actor's flags, kind and position nor the
    // collision system's search area, the ground or the water: the flag, the machine, the
    // search centre, the actor's position and the water depth there are found once for all
    // the place needs, and the search area is set once around them.
    if (colliding && *colliding)
        return;
    const NeedActionInterface::SpotDepthScope spotDepth;
    NeedActionInterface* machine = NeedActionInterface::ForActor(o, kinds);
    // The centre of the place searches: the work area of staff and boats, none for others.
    cPosition centre;
    if (kinds.staff && *kinds.staff)
        centre = StaffAIController::GetInfluenceCentre(object);
    else if (kinds.boat && *kinds.boat)
        centre = InfluenceArea::GetInfluencePosition(object);
    CollisionSystemImpl& collision = COLLISIONSYSTEM();
    collision.SetUpdateParameters(kSearchRadius, centre);
    const cPosition here = position ? *position : cPosition{};
    for (size_t i = 0; i < count; ++i)
        UpdatePlace(object, machine, needs[i], here);
    collision.SetUpdateParameters(0.0f, cPosition{});
}

void NeedPositionController::UpdatePlace(const ObjectPtr& actor, NeedActionInterface* machine,
                                         int32_t need, const cPosition& here)
{
    const int32_t placeId = NeedTables::GetPositionVariable(need);
    if (Suits(machine, actor, here, need))
    {
        if (cPosition* place = actor->FindPositionVariable(placeId))
            *place = here;
        return;
    }
    cPosition* place = actor->FindPositionVariable(placeId);
    if (!place || place->cell == -1)
        return;
    const cPosition remembered = *place;
    const bool keep = Suits(machine, actor, remembered, need) &&
                      InReach(machine, actor, remembered) && CanGetTo(actor, remembered);
    if (!keep)
        if (cPosition* again = actor->FindPositionVariable(placeId))
            again->cell = -1;
}
