// How a staff member finds its next job and sets off to it: the search over its needs and the
// candidate lists the need controllers keep on it, the walk to a job object (through doors and
// onto catwalks), the jobs inside a building, the passages, and the staff side of the
// need-action interface.
#include "game/behaviour/StaffAIController.h"

#include "game/ai/InteractionPlacement.h"
#include "game/ai/InteractorListController.h"
#include "game/ai/NavigationRequests.h"
#include "game/ai/NavigationServices.h"
#include "game/ai/NavigationVariables.h"
#include "game/ai/NeedCodes.h"
#include "game/ai/NeedTables.h"
#include "game/behaviour/ActorWalk.h"
#include "game/behaviour/VisitorAIController.h"
#include "game/construction/LinkedObjects.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

using namespace navvar;

namespace
{
using ObjectPtr = AIController::ObjectPtr;

constexpr int32_t kOpenDoor = 167;
constexpr NeedCode kNeedRest = NeedCode(10);
constexpr NeedCode kNeedWork = NeedCode(53);
constexpr float kHalfPi = 1.5707964f;
// Only the first entries of a candidate list are tried in one search.
constexpr size_t kCandidatesTried = 10;
// How far a walker keeps from a moving target.
constexpr int32_t kMovingTargetDistance = 50;
// The deepest water in which a staff member rests.
constexpr float kRestDepth = 2.0f;

bool Flag(const ObjectPtr& object, int32_t id)
{
    return object && object->GetBoolVariable(id);
}

float Satisfaction(const GameObject& staff, int32_t need)
{
    return GetFloat(staff, NeedTables::GetSatisfactionVariable(need));
}

// The first candidates of a list, copied (a try may change the lists) onto the stack.
struct FirstIds
{
    std::array<uint32_t, kCandidatesTried> ids{};
    size_t count = 0;
};
FirstIds ReadFirstIds(const GameObject& object, int32_t id)
{
    FirstIds first;
    if (id == NeedTables::kNoVariable)
        return first;
    bool found = false;
    const std::vector<uint32_t>& ids = object.FindIdListVariable(id, found);
    first.count = std::min(ids.size(), first.ids.size());
    std::copy_n(ids.begin(), first.count, first.ids.begin());
    return first;
}

// The walk to the door of a building on a catwalk's feeder: from outside, whatever side the
// staff member is on.
bool GoToFeederDoor(const ObjectPtr& staff, const ObjectPtr& feeder, bool& door)
{
    const ObjectPtr fence =
        GAMEOBJECTMANAGER().FindObject(LinkedObjects::FindFirst(feeder, FENCE, 0));
    if (!Flag(fence, CATWALK))
        return false;
    const ObjectPtr building =
        GAMEOBJECTMANAGER().FindObject(LinkedObjects::FindFirst(fence, BUILDING, 0));
    const ObjectPtr doorObject =
        building ? GAMEOBJECTMANAGER().FindObject(LinkedObjects::FindFirst(building, DOOR, 0))
                 : nullptr;
    if (!doorObject)
        return false;
    cPosition position;
    float heading = -1.0f;
    if (!FindDoorPassPosition(staff, doorObject, position, heading, true) ||
        !GoTo(staff, position, heading, kOpenDoor, doorObject, 0, true))
        return false;
    door = true;
    return true;
}
} // namespace

bool StaffAIController::FindJob(const ObjectPtr& staff, NeedCode& need, bool& run, bool& door)
{
    run = false;
    door = false;
    if (!staff)
        return false;
    const GameObject& s = *staff;
    // Copied, since a try may change the staff member's lists.
    const candidates::NeedListCopy needs(s);
    CollisionSystemImpl& collision = COLLISIONSYSTEM();
    for (const bool listed : {true, false})
        for (size_t k = 0; k < needs.size(); ++k)
        {
            const NeedCode n = needs[k];
            if (n == NEED_NONE || !NeedTables::IsValidNeedCode(n) ||
                NeedTables::IsListedInPanels(n) != listed)
                continue;
            need = n;
            if (Satisfaction(s, n) > NeedTables::GetSatisfactionThreshold(n))
                continue;
            if (!NeedCodes::HasObjectList(n))
            {
                // A need served at a place ends the search, whether the walk starts or not.
                const cPosition position = GetPos(s, NeedTables::GetPositionVariable(n));
                float score = 0.0f;
                if (GetPlaceAction(staff, position, n, score) != ANIM_NONE && score > 0.0f)
                    return TryPlaceAction(staff, position, n, score);
                continue;
            }
            const int32_t lists[] = {NeedTables::GetObjectListVariable(n), LISTWORKACTOR};
            const size_t listCount = n == kNeedWork ? 2 : 1;
            for (size_t l = 0; l < listCount; ++l)
            {
                const FirstIds first = ReadFirstIds(s, lists[l]);
                for (size_t i = 0; i < first.count; ++i)
                {
                    const ObjectPtr candidate = GAMEOBJECTMANAGER().FindObject(first.ids[i]);
                    if (!candidate)
                        continue;
                    float score = 0.0f;
                    const AnimCode animation = GetObjectAction(staff, candidate, n, score);
                    if (animation == ANIM_NONE || !(score > 0.0f) ||
                        !IsInReach(staff, GetPos(*candidate, POSITION)))
                        continue;
                    collision.m_PathQueryFlag = false;
                    if (StartJobAt(staff, candidate, animation, run, door))
                        return true;
                    // One failed attempt that searched a path ends the search for this tick.
                    if (collision.m_PathQueryFlag)
                        return false;
                }
            }
        }
    return false;
}

bool StaffAIController::StartJobAt(const ObjectPtr& staff, const ObjectPtr& target,
                                   AnimCode animation, bool& run, bool& door)
{
    run = false;
    door = false;
    if (!staff || !target)
        return false;
    if (Flag(target, FEEDER) && Flag(target, CATWALK))
        return GoToFeederDoor(staff, target, door);
    if (Flag(target, CATWALK))
    {
        // A catwalk is reached only from inside its building.
        if (!GetBool(*staff, INDOOR))
            return false;
        return actorwalk::GoThroughDoor(
            staff, GAMEOBJECTMANAGER().FindObject(LinkedObjects::FindFirst(target, DOOR, 0)), door);
    }
    if (Flag(target, BUILDING) || Flag(target, DOOR))
        return actorwalk::GoThroughDoor(staff, actorwalk::DoorOf(target), door);

    float least = -1.0f;
    float greatest = -1.0f;
    GetWaterDepthLimits(staff, least, greatest);
    bool found = false;
    const std::string kind = staff->FindStringVariable(COLLISIONTYPE, found);
    cPosition place;
    float heading = 0.0f;
    float length = 0.0f;
    if (!COLLISIONSYSTEM().FindPlaceForObject(place, heading, length, staff, target, kind.c_str(),
                                              1, least, greatest))
        return false;
    int32_t tolerance = 0;
    if (Flag(target, ANIMAL) || Flag(target, VISITOR))
    {
        run = true;
        tolerance = kMovingTargetDistance;
    }
    return GoTo(staff, place, heading, animation, target, tolerance, true);
}

bool StaffAIController::StartJobAt(const ObjectPtr& staff, const ObjectPtr& target,
                                   AnimCode animation)
{
    bool run = false;
    bool door = false;
    return StartJobAt(staff, target, animation, run, door);
}

bool StaffAIController::TryPlaceAction(const ObjectPtr& staff, const cPosition& position,
                                       NeedCode need, float& score)
{
    const AnimCode animation = GetPlaceAction(staff, position, need, score);
    if (animation == ANIM_NONE)
        return false;
    return GoTo(staff, position, -1.0f, animation, nullptr, 0, true);
}

bool StaffAIController::StartIndoorJob(const ObjectPtr& staff, const ObjectPtr& building)
{
    if (!staff || !building)
        return false;
    float score = 0.0f;
    const AnimCode animation = FindObjectAction(staff, building, score);
    if (animation == ANIM_NONE || !(score > 0.0f))
        return false;
    const NeedCode need = NeedTables::GetAnimationNeed(animation);
    if (Satisfaction(*staff, need) > NeedTables::GetSatisfactionThreshold(need))
        return false;
    const GameObject& b = *building;
    const cPosition position = GetPos(GetBool(b, INTERACTINDOORCENTER) ? b : *staff, POSITION);
    const float turn = GetVec3(b, ROTATION).z;
    float heading = turn;
    if (GetBool(b, INTERACTINDOORREVERSE))
        heading = -1.0f;
    else if (GetBool(b, INTERACTINDOORLEFT))
        heading = turn + 3.0f * kHalfPi;
    else if (GetBool(b, INTERACTINDOORRIGHT))
        heading = turn + kHalfPi;
    // The job counts as chosen even when the staff member cannot be placed: the indoor state
    // then looks again on its next tick.
    GoTo(staff, position, heading, animation, building, 0, true);
    return true;
}

// The walk through a passage is the same for every walker.
bool StaffAIController::EnterPassage(const ObjectPtr& staff, const ObjectPtr& building)
{
    return VisitorAIController::EnterPassage(staff, building);
}

bool StaffAIController::ContinuePassage(const ObjectPtr& staff, const ObjectPtr& passage,
                                        bool& more)
{
    return VisitorAIController::ContinuePassage(staff, passage, more);
}

AnimCode StaffAIController::FindObjectAction(const ObjectPtr& staff, const ObjectPtr& target,
                                             float& score)
{
    return NeedActionInterface::FindObjectAction(staff, target, score);
}

AnimCode StaffAIController::FindPlaceAction(const ObjectPtr& staff, const cPosition& position,
                                            float& score)
{
    return NeedActionInterface::FindPlaceAction(staff, position, score);
}

AnimCode StaffAIController::GetPlaceAction(const ObjectPtr& staff, const cPosition& position,
                                           NeedCode need, float& score)
{
    score = 0.0f;
    if (!staff || position.cell == -1 || !NeedTables::IsValidNeedCode(need) ||
        NeedCodes::HasObjectList(need))
        return ANIM_NONE;
    float least = -1.0f;
    float greatest = -1.0f;
    NeedActionInterface::GetPlaceDepthLimits(staff, least, greatest);
    if (need == kNeedRest)
        greatest = kRestDepth;
    if (!NeedActionInterface::IsWaterDepthInRange(position, least, greatest))
        return ANIM_NONE;
    score = 1.0f;
    return NeedTables::GetNeedAnimation(need);
}

bool StaffAIController::IsInReach(const ObjectPtr& staff, const cPosition& position)
{
    const cPosition centre = GetInfluenceCentre(staff);
    if (centre.cell == -1)
        return false;
    const double radius = GetInfluenceRadius(staff);
    return actorwalk::SquaredDistance(position, centre) <= radius * radius;
}
