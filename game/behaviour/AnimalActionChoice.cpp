// How an animal with nothing else to do picks a pressing need it can serve now and starts the
// walk there: to an object, a kind of ground, a herd member, a prey, a building's door or its
// remembered place.
#include "game/behaviour/AnimalAIController.h"

#include "game/ai/AnimCodes.h"
#include "game/ai/EnvironmentRange.h"
#include "game/ai/InteractionPlacement.h"
#include "game/ai/NavigationRequests.h"
#include "game/ai/NavigationServices.h"
#include "game/ai/NavigationVariables.h"
#include "game/ai/NeedCodes.h"
#include "game/ai/NeedTables.h"
#include "game/behaviour/ActorWalk.h"
#include "game/construction/LinkedObjects.h"
#include "game/editor/LeveleditorImpl.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"

#include <boost/container/small_vector.hpp>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace
{
using ObjectPtr = std::shared_ptr<GameObject>;

// These codes are compared with NeedCode values and must keep the numbering NeedTables and
// NEEDLIST use, or a need would get another need's special list.
constexpr int32_t kNeedJump = 2;
constexpr int32_t kNeedSwim = 6;
constexpr int32_t kNeedPlay = 8;
constexpr int32_t kNeedRest = 10;
constexpr int32_t kNeedWallow = 14;
constexpr int32_t kNeedWater = 16;
constexpr int32_t kNeedForage = 17;
constexpr int32_t kNeedFlesh = 21;
constexpr int32_t kNeedFish = 22;
constexpr int32_t kNeedInsect = 25;
constexpr int32_t kNeedCleanOther = 33;
constexpr int32_t kNeedCopulate = 34;

constexpr int32_t kAnimSwim = 134;
constexpr int32_t kAnimOpenDoor = 167;
constexpr int32_t kAnimWatering = 204;
constexpr int32_t kAnimPlay = 210;
constexpr int32_t kAnimCopulate = 218;

// Repeats the value of AnimalState::Dead and has to stay equal to it, since GoToObject compares it
// with the target's AISTATE.
constexpr int32_t kDeadState = 18;
// Only the first entries of a candidate list are tried in one update.
constexpr size_t kCandidatesTried = 4;
// A thirsty animal drinks where it stands in water deeper than this (and shallow enough).
constexpr float kDrinkingDepth = 2.0f;
// How far a walker keeps from a moving target.
constexpr int32_t kMovingTargetDistance = 50;

// The found flag is dropped, so a caller cannot tell a variable that is missing from one that is
// set.
cPosition ReadPosition(const GameObject& object, int32_t id)
{
    bool found = false;
    return object.FindPositionVariable(id, found);
}

// The objects a need's special list stands for, in list order: cell objects of one kind for a
// cell list, else the resolving members of object-id lists (running herd members left out).
struct SpecialList
{
    // A value of 0 or more makes TryObjectNeed read this cell list and ignore the id lists; -1
    // sends it to the id lists.
    int32_t cellList = -1;
    int32_t cellKind = 0;
    // Room for two ids. SetIdLists does not check the count, so a need with a third list needs a
    // larger array first.
    std::array<int32_t, 2> idLists{};
    size_t idListCount = 0;
    bool skipRunning = false;

    void SetIdLists(std::initializer_list<int32_t> ids)
    {
        idListCount = 0;
        for (int32_t id : ids)
            idLists[idListCount++] = id;
    }
};

// A need without a case gets the default list, with no cell list and no id lists, so TryObjectNeed
// finds no further candidates for it.
SpecialList FindSpecialList(const GameObject& animal, int32_t need)
{
    SpecialList list;
    switch (need)
    {
    case kNeedJump:
        list.cellList = LISTROCKSIDE;
        list.cellKind = CollisionSystemImpl::ENV_ROCKSIDE;
        break;
    case kNeedWater:
        list.cellList = LISTWATERSIDE;
        list.cellKind = CollisionSystemImpl::ENV_WATERSIDE;
        break;
    case kNeedSwim:
        list.cellList = LISTSWIMWATER;
        list.cellKind = CollisionSystemImpl::ENV_WATER;
        break;
    case kNeedWallow:
        list.cellList = LISTMUD;
        list.cellKind = CollisionSystemImpl::ENV_MUD;
        break;
    case kNeedForage:
        list.cellList = LISTLAWN;
        list.cellKind = CollisionSystemImpl::ENV_LAWN;
        break;
    case kNeedCleanOther:
    case kNeedPlay:
        list.SetIdLists({LISTHERD});
        list.skipRunning = true;
        break;
    case kNeedCopulate:
    {
        // Only males start copulation.
        bool found = false;
        // With any other SEX value the list stays empty, and the need can then be served only from
        // its own object list.
        if (animal.FindShortVariable(SEX, found) == 1)
        {
            list.SetIdLists({LISTHERD});
            list.skipRunning = true;
        }
        break;
    }
    case kNeedFlesh:
    case kNeedFish:
        // While the level editor's immortal setting is on, the list stays empty, so these needs
        // are left with their own object lists. Otherwise both needs read flesh actors first and
        // fish actors second.
        if (!LEVELEDITOR().IsImmortal())
            list.SetIdLists({LISTFLESHACTOR, LISTFISHACTOR});
        break;
    case kNeedInsect:
        list.SetIdLists({LISTINSECTACTOR});
        break;
    default:
        break;
    }
    return list;
}

// The first entries of a list that one update tries, copied: trying a candidate may change
// the list.
template <class T> struct FirstEntries
{
    std::array<T, kCandidatesTried> entries{};
    size_t count = 0;

    void Add(T entry)
    {
        // Once four entries are held, a further one is dropped silently.
        if (count < entries.size())
            entries[count++] = std::move(entry);
    }
    bool Full() const { return count == entries.size(); }
    size_t size() const { return count; }
    const T& operator[](size_t i) const { return entries[i]; }
};

template <class T> FirstEntries<T> ReadFirst(const std::vector<T>& list)
{
    FirstEntries<T> first;
    for (size_t i = 0; i < list.size() && !first.Full(); ++i)
        first.Add(list[i]);
    return first;
}

// The candidates of an object-id special list in list order, as far as one update tries them;
// an id that no longer resolves and a running herd member stand as none, so that they still
// count among the first entries.
FirstEntries<ObjectPtr> ResolveSpecialList(const GameObject& animal, const SpecialList& list)
{
    FirstEntries<ObjectPtr> objects;
    // The limit of four is shared by the lists together, not given to each. With three flesh
    // actors and five fish actors, all three flesh actors and only the first fish are tried; with
    // four flesh actors, no fish is.
    for (size_t l = 0; l < list.idListCount && !objects.Full(); ++l)
    {
        bool found = false;
        const std::vector<uint32_t>& members =
            animal.FindULongVectorVariable(list.idLists[l], found);
        for (size_t i = 0; i < members.size() && !objects.Full(); ++i)
        {
            ObjectPtr object = GAMEOBJECTMANAGER().FindObject(members[i]);
            if (object && list.skipRunning && object->GetBoolVariable(RUNMODE))
                object = nullptr;
            // An empty entry is added too. TryCandidate turns it down with stop left false, so the
            // loop goes on to the next one, but four such entries at the front leave nothing to
            // try in this update.
            objects.Add(std::move(object));
        }
    }
    return objects;
}

// A list copied, since the actions tried may change the animal's lists; on the stack for lists
// of the usual length.
template <class T> boost::container::small_vector<T, 64> ListCopy(const std::vector<T>& list)
{
    // Up to 64 entries stay in the vector's own storage; a longer list is copied to the heap.
    return {list.begin(), list.end()};
}
} // namespace

// Takes a candidate through valuation, reach and walk in that order, so no walk is attempted for
// an object that is worthless or out of reach. Those early refusals leave stop false; only a
// failed walk can set it.
bool AnimalAIController::TryCandidate(const ObjectPtr& animal, const ObjectPtr& candidate,
                                      NeedCode need, bool& moving, bool& door, bool& stop)
{
    stop = false;
    if (!candidate)
        return false;
    float score = 0.0f;
    const AnimCode animation = GetObjectAction(animal, candidate, need, score);
    bool found = false;
    // Written as a negated comparison so that a score that is not a number is refused along with
    // zero and negative ones.
    if (animation == ANIM_NONE || !(score > 0.0f) ||
        !IsInReach(animal, candidate->FindPositionVariable(POSITION, found)))
        return false;
    CollisionSystemImpl& collision = COLLISIONSYSTEM();
    // The flag belongs to the shared collision system and may still be set from an earlier query.
    // Clearing it here makes the reading after GoToObject tell about this walk alone.
    collision.m_PathQueryFlag = false;
    if (GoToObject(animal, candidate, animation, moving, door))
        return true;
    stop = collision.m_PathQueryFlag;
    return false;
}

// The needs are tried in NEEDLIST order, and the first walk that starts ends the search. need is
// overwritten for each entry looked at, so it and the two flags mean something only when the
// answer is true.
bool AnimalAIController::ChooseNeedAction(const ObjectPtr& animal, NeedCode& need, bool& moving,
                                          bool& door)
{
    moving = false;
    door = false;
    if (!animal)
        return false;
    const GameObject& a = *animal;
    bool found = false;
    const auto needs = ListCopy(a.FindNeedListVariable(NEEDLIST, found));
    // Two passes over the same list: needs listed in the panels come first, the others after. If
    // the list holds A (not listed), B and C (both listed), the order tried is B, C, A.
    for (const bool listed : {true, false})
    {
        for (const NeedCode c : needs)
        {
            need = c;
            if (c == NEED_NONE || !NeedTables::IsValidNeedCode(c) ||
                NeedTables::IsListedInPanels(c) != listed)
                continue;
            // Only a satisfaction above the threshold skips the need; one exactly at the threshold
            // still counts as pressing.
            if (navvar::GetFloat(a, NeedTables::GetSatisfactionVariable(c)) >
                NeedTables::GetSatisfactionThreshold(c))
                continue;
            if (NeedCodes::HasObjectList(c))
            {
                if (TryObjectNeed(animal, c, moving, door))
                    return true;
                continue;
            }
            // A place need: rest may be taken in a building; the remembered place is the last
            // word either way.
            if (c == kNeedRest && TryRestInBuilding(animal, moving, door))
                return true;
            const cPosition place = ReadPosition(a, NeedTables::GetPositionVariable(c));
            float score = 0.0f;
            // Once the remembered place is found worthwhile, its walk decides the whole choice: if
            // it does not start, the answer is false and the remaining needs are not tried in this
            // call. An object need that fails lets the loop go on instead.
            if (GetPlaceAction(animal, place, c, score) != ANIM_NONE && score > 0.0f)
                return GoToPlaceAction(animal, place, c);
        }
    }
    return false;
}

// Tries up to four entries of the need's own object list, then, for water, drinking on the spot,
// then up to four entries of the special list. A stop ends only the list it arose in.
bool AnimalAIController::TryObjectNeed(const ObjectPtr& animal, NeedCode need, bool& moving,
                                       bool& door)
{
    const GameObject& a = *animal;
    bool stop = false;
    bool found = false;
    const FirstEntries<uint32_t> list =
        ReadFirst(a.FindULongVectorVariable(NeedTables::GetObjectListVariable(need), found));
    for (size_t i = 0; i < list.size() && !stop; ++i)
        if (TryCandidate(animal, GAMEOBJECTMANAGER().FindObject(list[i]), need, moving, door, stop))
            return true;

    if (need == kNeedWater)
    {
        // Standing in water of a good depth, the animal drinks where it stands.
        const float depth = environment::GroundWaterDepthAt(a);
        // The upper limit is three quarters of the scaled swimming depth. With SWIMDEPTH 4 and
        // MORPHSCALE 1 it is 3, so the animal drinks here at depth 2.5 but not at 2 or 3. If the
        // product is 2, the limit is 1.5 and no depth qualifies.
        if (depth > kDrinkingDepth &&
            depth < 0.75f * navvar::GetFloat(a, SWIMDEPTH) * navvar::GetFloat(a, MORPHSCALE))
        {
            GoTo(animal, ReadPosition(a, POSITION), -1.0f, kAnimWatering, nullptr, 0, true);
            // A candidate tried above may have left a flag set when its walk failed, so both are
            // cleared: this drinking has neither a moving target nor a door.
            moving = false;
            door = false;
            return true;
        }
    }

    const SpecialList special = FindSpecialList(a, need);
    if (special.cellList >= 0)
    {
        const FirstEntries<int32_t> cells =
            ReadFirst(a.FindCellListVariable(special.cellList, found));
        // Reset so that a failed path search in the object list does not keep the cells from being
        // tried.
        stop = false;
        for (size_t i = 0; i < cells.size() && !stop; ++i)
            if (TryCandidate(animal, COLLISIONSYSTEM().GetCellObjects(cells[i], special.cellKind),
                             need, moving, door, stop))
                return true;
        return false;
    }
    stop = false;
    const FirstEntries<ObjectPtr> objects = ResolveSpecialList(a, special);
    for (size_t i = 0; i < objects.size() && !stop; ++i)
        if (TryCandidate(animal, objects[i], need, moving, door, stop))
            return true;
    return false;
}

// Unlike the candidate lists, this goes through every known door until a walk starts or a failed
// walk has searched a path.
bool AnimalAIController::TryRestInBuilding(const ObjectPtr& animal, bool& moving, bool& door)
{
    const int32_t offer = NeedTables::GetOfferVariable(kNeedRest);
    CollisionSystemImpl& collision = COLLISIONSYSTEM();
    bool hasDoors = false;
    for (uint32_t id : ListCopy(animal->FindULongVectorVariable(LISTDOOR, hasDoors)))
    {
        const ObjectPtr building =
            GAMEOBJECTMANAGER().FindObject(LinkedObjects::FindFirstById(id, BUILDING, 0));
        bool found = false;
        // Only the presence of the rest offer variable is tested here, not its value. The check
        // for kNoVariable comes first so that the building is never asked for a variable that does
        // not exist.
        if (!building || offer == NeedTables::kNoVariable || !building->HasFloatVariable(offer) ||
            !IsInReach(animal, building->FindPositionVariable(POSITION, found)))
            continue;
        collision.m_PathQueryFlag = false;
        if (GoToObject(animal, building, AnimCode(kAnimOpenDoor), moving, door))
            return true;
        if (collision.m_PathQueryFlag)
            break;
    }
    return false;
}

// Buildings and doors are handed to the door walk; for anything else a free place within the
// animal's water depth limits is found first, then the walk is started with the animation to play.
bool AnimalAIController::GoToObject(const ObjectPtr& animal, const ObjectPtr& object,
                                    AnimCode animation, bool& moving, bool& door)
{
    moving = false;
    door = false;
    if (!animal || !object)
        return false;
    // This branch does not use the animation and leaves moving false; door is filled in by
    // GoThroughDoor.
    if (object->GetBoolVariable(BUILDING) || object->GetBoolVariable(DOOR))
        return actorwalk::GoThroughDoor(animal, actorwalk::DoorOf(object), door);

    float least = -1.0f;
    float greatest = -1.0f;
    GetWaterDepthLimits(animal, least, greatest);
    if (animation == kAnimSwim)
        greatest = -1.0f; // swimming has no maximum depth
    bool found = false;
    const std::string kind = animal->FindStringVariable(COLLISIONTYPE, found);
    CollisionSystemImpl& collision = COLLISIONSYSTEM();
    cPosition place;
    float heading = 0.0f;
    float length = 0.0f;
    const bool isAnimal = object->GetBoolVariable(ANIMAL);
    bool placed = false;
    // Copulation and play with another animal need a place fitted to that animal's body, and
    // differ only in the last argument. The same animations with a target that is not an animal
    // take the general placement below.
    if (isAnimal && animation == kAnimCopulate)
        placed = collision.FindRidingPlace(place, heading, animal, object, kind.c_str(), 1, least,
                                           greatest, 2);
    else if (isAnimal && animation == kAnimPlay)
        placed = collision.FindRidingPlace(place, heading, animal, object, kind.c_str(), 1, least,
                                           greatest, 0);
    else
        placed = collision.FindPlaceForObject(place, heading, length, animal, object, kind.c_str(),
                                              1, least, greatest);
    if (!placed)
        return false;

    int32_t distance = 0;
    bool state = false;
    // A dead animal no longer moves, so it is approached with distance 0 like a plain object. A
    // visitor gets the distance whatever its state.
    if ((isAnimal && object->FindLongVariable(AISTATE, state) != kDeadState) ||
        object->GetBoolVariable(VISITOR))
    {
        distance = kMovingTargetDistance;
        moving = true;
    }
    // moving may already be true when this walk fails, so callers must go by the answer before
    // they read the flag.
    return GoTo(animal, place, heading, animation, object, distance, true);
}

// Values the place again only to learn the animation. The score is not tested here;
// ChooseNeedAction does that before it calls.
bool AnimalAIController::GoToPlaceAction(const ObjectPtr& animal, const cPosition& position,
                                         NeedCode need)
{
    float score = 0.0f;
    const AnimCode animation = GetPlaceAction(animal, position, need, score);
    if (animation == ANIM_NONE)
        return false;
    return GoTo(animal, position, -1.0f, animation, nullptr, 0, true);
}
