#include "game/ai/InteractorListController.h"

#include "game/ai/AISystemImpl.h"
#include "game/ai/InfluenceArea.h"
#include "game/ai/InteractionPlacement.h"
#include "game/ai/NavigationServices.h"
#include "game/ai/NeedTables.h"
#include "game/behaviour/NeedActionInterface.h"
#include "game/behaviour/StaffAIController.h"
#include "game/construction/LinkedObjects.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Needs whose candidates are other actors, in the order new finds are filed.
struct ActorListEntry
{
    int32_t need;
    CandidateList list;
};
const ActorListEntry kActorLists[] = {
    {53, {LISTWORKACTOR, LISTWORKACTORVALUE, LISTWORKACTORPOS}},
    {41, {LISTSTROKEACTOR, LISTSTROKEACTORVALUE, LISTSTROKEACTORPOS}},
    {39, {LISTRIDEACTOR, LISTRIDEACTORVALUE, LISTRIDEACTORPOS}},
    {44, {LISTFEEDFORAGEACTOR, LISTFEEDFORAGEACTORVALUE, LISTFEEDFORAGEACTORPOS}},
    {21, {LISTFLESHACTOR, LISTFLESHACTORVALUE, LISTFLESHACTORPOS}},
    {22, {LISTFISHACTOR, LISTFISHACTORVALUE, LISTFISHACTORPOS}},
    {25, {LISTINSECTACTOR, LISTINSECTACTORVALUE, LISTINSECTACTORPOS}},
};

constexpr int32_t kFleshNeed = 21;
constexpr int32_t kDeadState = 18;
// New entries this close to the actor (squared) are rated on the next refresh.
constexpr double kNearSquared = 1000000.0;

InteractorListController::ObjectPtr FindObject(uint32_t id)
{
    InteractorListController::ObjectPtr object;
    if (id == 0 || !GAMEOBJECTMANAGER().GetObjectPtr(id, object))
        return nullptr;
    return object;
}

float FloatOf(const GameObject& object, int32_t id)
{
    bool found = false;
    return object.FindFloatVariable(id, found);
}

bool IsNear(const GameObject& a, const GameObject& b)
{
    bool foundA = false, foundB = false;
    const cPosition& p = a.FindCellVariable(POSITION, foundA);
    const cPosition& q = b.FindCellVariable(POSITION, foundB);
    if (!foundA || !foundB)
        return false;
    const double dx = static_cast<double>(q.x) - p.x;
    const double dy = static_cast<double>(q.y) - p.y;
    return dx * dx + dy * dy < kNearSquared;
}

// Sets the path-search effort for the lifetime of the scope and puts the previous one back.
class SearchEffortScope
{
public:
    explicit SearchEffortScope(int32_t effort)
        : m_Collision(COLLISIONSYSTEM()), m_Previous(m_Collision.GetCallLimit())
    {
        m_Collision.SetCallLimit(effort);
    }
    ~SearchEffortScope() { m_Collision.SetCallLimit(m_Previous); }
    SearchEffortScope(const SearchEffortScope&) = delete;
    SearchEffortScope& operator=(const SearchEffortScope&) = delete;

private:
    CollisionSystemImpl& m_Collision;
    int32_t m_Previous;
};

// The actor's collision kind, read in place: nothing a path search does changes or removes
// the variable.
const std::string& CollisionKindOf(const GameObject& actor)
{
    bool found = false;
    return actor.FindStringVariable(COLLISIONTYPE, found);
}

// Appends the value; a full list grows to at least kListRoom entries at once instead of one,
// two and four, so that an actor's lists mostly allocate once.
constexpr size_t kListRoom = 8;
template <class T> void AppendGrowingAhead(std::vector<T>& list, T value)
{
    if (list.size() == list.capacity())
        list.reserve(std::max(kListRoom, list.size() * 2));
    list.push_back(value);
}

// The point the range test measures from: the actor's POSITION, for staff and boats the
// POSITION of their first linked building (their own without one).
cPosition RangeReference(const GameObject& actor)
{
    bool found = false;
    cPosition reference = actor.FindCellVariable(POSITION, found);
    if (actor.GetBoolVariable(STAFF) || actor.GetBoolVariable(BOAT))
    {
        const uint32_t homeId = LinkedObjects::FindFirstById(actor.GetId(), BUILDING, 0);
        if (const GameObject* home = homeId != 0 ? GAMEOBJECTMANAGER().PeekObject(homeId) : nullptr)
            reference = home->FindCellVariable(POSITION, found);
    }
    return reference;
}

bool IsWithinRangeOf(const cPosition& reference, int32_t x, int32_t y, float rangeSquared)
{
    const double dx = static_cast<double>(x) - reference.x;
    const double dy = static_cast<double>(y) - reference.y;
    return dx * dx + dy * dy <= static_cast<double>(rangeSquared);
}

// The actor's NEEDLIST for the walk of one update: read in place until the first rating that
// may run the actor's machine or a path search (Keep), which may reorder the list; a copy is
// taken then and read from there on. Until then the update only reads the actor and drops
// entries and moves cursors of its candidate lists, which leaves NEEDLIST and its place as they
// were, so the copy equals the one a copy taken at the start would be. Most updates rate
// nothing and copy nothing.
class NeedListWalk
{
public:
    explicit NeedListWalk(GameObject& actor)
    {
        if (const std::vector<NeedCode>* live = actor.FindNeedListVariable(NEEDLIST))
        {
            m_Data = live->data();
            m_Size = live->size();
        }
    }
    NeedListWalk(const NeedListWalk&) = delete;
    NeedListWalk& operator=(const NeedListWalk&) = delete;
    size_t size() const { return m_Size; }
    NeedCode operator[](size_t i) const { return m_Data[i]; }
    void Keep()
    {
        if (m_Kept)
            return;
        m_Copy.assign(m_Data, m_Data + m_Size);
        m_Data = m_Copy.data();
        m_Kept = true;
    }

private:
    const NeedCode* m_Data = nullptr;
    size_t m_Size = 0;
    bool m_Kept = false;
    boost::container::small_vector<NeedCode, 64> m_Copy;
};

// The entries of the actor's list with the entries variable `entries` (-1: the list is not
// valid) when the actor has the list and the list holds one, else null. Found through the
// actor's head, as every other variable of the update: the kind's table itself lies elsewhere
// in the object and is not read.
inline const std::vector<uint32_t>* EntriesById(const GameObject& actor, int32_t entries)
{
    if (entries < 0)
        return nullptr;
    const std::vector<uint32_t>* ids =
        const_cast<GameObject&>(actor).FindULongVectorVariable(entries);
    return ids && !ids->empty() ? ids : nullptr;
}
// The same for a list.
inline const std::vector<uint32_t>* EntriesOf(const GameObject& actor, const CandidateList& list)
{
    return EntriesById(actor, list.IsValid() ? list.entries : -1);
}
} // namespace

namespace candidates
{
NeedListCopy::NeedListCopy(const GameObject& actor)
{
    bool found = false;
    const std::vector<NeedCode>& list = actor.FindNeedListVariable(NEEDLIST, found);
    m_Needs.assign(list.begin(), list.end());
}

float DiscountByPath(float value, float length)
{
    const float d = std::min(std::max(length, 0.0f), 3000.0f);
    return (1.0f - d / 3000.0f) * value;
}

bool IsWithinRange(const GameObject& actor, int32_t x, int32_t y, float rangeSquared)
{
    return IsWithinRangeOf(RangeReference(actor), x, y, rangeSquared);
}

bool IsWithinRange(const GameObject& actor, const GameObject& object, float rangeSquared)
{
    bool found = false;
    const cPosition& p = object.FindCellVariable(POSITION, found);
    return IsWithinRange(actor, p.x, p.y, rangeSquared);
}

void RemoveEntry(GameObject& actor, const CandidateList& list, int32_t index)
{
    std::vector<float>* values = actor.FindFloatVectorVariable(list.values);
    if (!values || index < 0 || static_cast<size_t>(index) >= values->size())
        return;
    const size_t i = static_cast<size_t>(index);
    if (std::vector<uint32_t>* ids = actor.FindULongVectorVariable(list.entries))
    {
        if (i >= ids->size())
            return;
        ids->erase(ids->begin() + index);
    }
    else if (std::vector<int32_t>* cells = actor.FindCellListVariable(list.entries))
    {
        if (i >= cells->size())
            return;
        cells->erase(cells->begin() + index);
    }
    else
        return;
    values->erase(values->begin() + index);
}

int32_t StoreValueAndMove(GameObject& actor, const CandidateList& list, int32_t index, float value)
{
    std::vector<float>* values = actor.FindFloatVectorVariable(list.values);
    if (!values || index < 0 || static_cast<size_t>(index) >= values->size())
        return index;
    (*values)[static_cast<size_t>(index)] = value;
    std::vector<uint32_t>* ids = actor.FindULongVectorVariable(list.entries);
    std::vector<int32_t>* cells = ids ? nullptr : actor.FindCellListVariable(list.entries);
    const size_t length = ids ? ids->size() : cells ? cells->size() : 0;
    size_t j = static_cast<size_t>(index);
    while (j > 0 && j < length && value >= (*values)[j - 1])
    {
        std::swap((*values)[j], (*values)[j - 1]);
        if (ids)
            std::swap((*ids)[j], (*ids)[j - 1]);
        else
            std::swap((*cells)[j], (*cells)[j - 1]);
        --j;
    }
    return index;
}
} // namespace candidates

bool InteractorListController::LoadSettings()
{
    m_MaxRange = 100.0f;
    ReadSetting("maxrange", m_MaxRange);
    m_MaxRangeSquared = m_MaxRange * m_MaxRange;
    return true;
}

CandidateList InteractorListController::GetNeedList(int32_t need)
{
    if (!NeedTables::IsValidNeedCode(need) || need == 0 || !NeedCodes::HasObjectList(need))
        return {};
    return {NeedTables::GetObjectListVariable(need), NeedTables::GetObjectListValueVariable(need),
            NeedTables::GetObjectListPositionVariable(need)};
}

CandidateList InteractorListController::GetActorList(int32_t need)
{
    for (const ActorListEntry& entry : kActorLists)
        if (entry.need == need)
            return entry.list;
    return {};
}

CandidateList InteractorListController::GetEscapeList()
{
    return {LISTESCAPE, LISTESCAPEVALUE, LISTESCAPEPOS};
}

CandidateList InteractorListController::GetHerdList()
{
    return {LISTHERD, LISTHERDVALUE, LISTHERDPOS};
}

CandidateList InteractorListController::GetDoorList()
{
    return {LISTDOOR, LISTDOORVALUE, LISTDOORPOS};
}

CandidateList InteractorListController::GetFenceList()
{
    return {LISTFENCE, LISTFENCEVALUE, LISTFENCEPOS};
}

bool InteractorListController::HasList(const GameObject& actor, const CandidateList& list)
{
    return list.IsValid() &&
           (actor.HasULongVectorVariable(list.entries) || actor.HasCellListVariable(list.entries));
}

void InteractorListController::AddCandidate(const ObjectPtr& actor, const CandidateList& list,
                                            uint32_t id, float value)
{
    if (!actor || !list.IsValid())
        return;
    std::vector<uint32_t>* ids = actor->FindULongVectorVariable(list.entries);
    if (!ids || std::find(ids->begin(), ids->end(), id) != ids->end())
        return;
    AppendGrowingAhead(*ids, id);
    if (std::vector<float>* values = actor->FindFloatVectorVariable(list.values))
        AppendGrowingAhead(*values, 0.0f);
    if (value > 0.0f)
        if (ObjectPtr object = FindObject(id); object && IsNear(*actor, *object))
            if (uint32_t* cursor = actor->FindULongVariable(list.cursor))
                *cursor = static_cast<uint32_t>(ids->size() - 1);
}

bool InteractorListController::FindPathLength(const ObjectPtr& actor, const ObjectPtr& object,
                                              float& length)
{
    length = 0.0f;
    if (!actor || !object)
        return false;
    float least = -1.0f, greatest = -1.0f;
    GetWaterDepthLimits(actor, least, greatest);
    const std::string& kind = CollisionKindOf(*actor);
    CollisionSystemImpl& collision = COLLISIONSYSTEM();
    if (object->GetBoolVariable(FEEDER) && object->GetBoolVariable(CATWALK))
    {
        // A feeder on a catwalk is reached through the catwalk's building.
        ObjectPtr catwalk;
        for (int32_t n = 0;; ++n)
        {
            const uint32_t id = LinkedObjects::FindFirst(object, FENCE, n);
            if (id == 0)
                break;
            ObjectPtr fence = FindObject(id);
            if (fence && fence->GetBoolVariable(CATWALK))
            {
                catwalk = fence;
                break;
            }
        }
        ObjectPtr building =
            catwalk ? FindObject(LinkedObjects::FindFirst(catwalk, BUILDING, 0)) : nullptr;
        if (!building)
            return false;
        return collision.FindReachableDoor(length, actor, building, kind.c_str(), least, greatest);
    }
    if (object->GetBoolVariable(BUILDING))
        return collision.FindReachableDoor(length, actor, object, kind.c_str(), least, greatest);
    return collision.FindReachableSide(length, actor, object, kind.c_str(), least, greatest);
}

void InteractorListController::FileNewFinds(const ObjectPtr& actor)
{
    FileNewFinds(actor, NeedActionInterface::ForActor(*actor));
}

void InteractorListController::FileNewFinds(const ObjectPtr& actor, NeedActionInterface* machine)
{
    for (;;)
    {
        std::vector<uint32_t>* found = actor->FindULongVectorVariable(NEWINTERACTORLIST);
        if (!found || found->empty())
            return;
        const uint32_t id = found->back();
        found->pop_back();
        if (id == actor->GetId())
            continue;
        ObjectPtr x = FindObject(id);
        if (!x)
            continue;

        if (x->GetBoolVariable(ACTOR))
        {
            for (const ActorListEntry& entry : kActorLists)
            {
                if (!HasList(*actor, entry.list) || !machine)
                    continue;
                float score = 0.0f;
                if (machine->GetObjectAction(actor, x, NeedCode(entry.need), score) != ANIM_NONE)
                    AddCandidate(actor, entry.list, id, score);
            }
            const CandidateList escape = GetEscapeList();
            if (HasList(*actor, escape))
            {
                bool found = false;
                const int32_t state = x->FindLongVariable(AISTATE, found);
                const float strength = FloatOf(*x, STRENGTH);
                const bool carnivore = x->HasFloatVariable(NeedCodes::GetNeedVariable(kFleshNeed));
                if (strength > FloatOf(*actor, STRENGTH) &&
                    (found ? state : kDeadState) != kDeadState && (carnivore || strength > 0.7f))
                    AddCandidate(actor, escape, id, 1.0f);
            }
            const CandidateList herd = GetHerdList();
            if (HasList(*actor, herd) && x->GetName() == actor->GetName())
                AddCandidate(actor, herd, id, 1.0f);
            continue;
        }

        if (x->GetBoolVariable(BUILDING))
        {
            const CandidateList doors = GetDoorList();
            if (HasList(*actor, doors))
            {
                const uint32_t doorId = LinkedObjects::FindFirst(x, DOOR, 0);
                ObjectPtr door = FindObject(doorId);
                bool found = false;
                const NiPoint3 own = actor->FindVec3Variable(DIMENSION, found);
                cPosition position;
                float heading = -1.0f;
                if (door)
                {
                    const NiPoint3 size = door->FindVec3Variable(DIMENSION, found);
                    if (size.y >= own.y && size.z >= own.z &&
                        FindDoorPassPosition(actor, door, position, heading, true))
                        AddCandidate(actor, doors, doorId, 0.0f);
                }
            }
        }
        else if (x->GetBoolVariable(FENCE) && x->HasFloatVariable(STABILITY))
        {
            const CandidateList fences = GetFenceList();
            bool found = false;
            if (HasList(*actor, fences) && x->FindVec3Variable(DIMENSION, found).x >
                                               actor->FindVec3Variable(DIMENSION, found).y)
                AddCandidate(actor, fences, id, 0.0f);
        }

        if (!machine)
            continue;
        float score = 0.0f;
        const AnimCode animation = machine->FindObjectAction(actor, x, score);
        if (animation == ANIM_NONE)
            continue;
        const int32_t need = NeedTables::GetAnimationNeed(animation);
        const CandidateList list = GetNeedList(need);
        if (need != 0 && HasList(*actor, list))
            AddCandidate(actor, list, id, score);
    }
}

void InteractorListController::RefreshList(const ObjectPtr& actor, const CandidateList& list,
                                           int32_t need, int32_t effort)
{
    if (!actor)
        return;
    m_ReferenceKnown = false;
    RefreshListed(actor, list, need, effort, nullptr);
    m_ReferenceKnown = false;
}

bool InteractorListController::IsInRange(const GameObject& actor, const GameObject& object)
{
    if (!m_ReferenceKnown)
    {
        m_Reference = RangeReference(actor);
        m_ReferenceKnown = true;
    }
    bool found = false;
    const cPosition& p = object.FindCellVariable(POSITION, found);
    return IsWithinRangeOf(m_Reference, p.x, p.y, m_MaxRangeSquared);
}

// Inline: most lists it is asked about are empty, and the call would cost more than the look.
inline void InteractorListController::RefreshListed(const ObjectPtr& actor,
                                                    const CandidateList& list, int32_t need,
                                                    int32_t effort, NeedActionInterface* machine)
{
    if (const std::vector<uint32_t>* ids = EntriesOf(*actor, list))
        RefreshEntries(actor, list, *ids, need, effort, machine);
}

void InteractorListController::RefreshEntries(const ObjectPtr& actor, const CandidateList& list,
                                              const std::vector<uint32_t>& ids, int32_t need,
                                              int32_t effort, NeedActionInterface* machine)
{
    uint32_t* cursor = actor->FindULongVariable(list.cursor);
    uint32_t index = cursor ? *cursor : 0;
    if (index >= ids.size())
        index = 0;
    if (cursor)
        *cursor = index;

    const int32_t entry = static_cast<int32_t>(index);
    const uint32_t id = ids[index];
    // The range test and the plain step on need no reference to the object and no search
    // effort: most refreshes end there.
    const GameObject* seen = id != 0 ? GAMEOBJECTMANAGER().PeekObject(id) : nullptr;
    if (!seen || !IsInRange(*actor, *seen))
    {
        candidates::RemoveEntry(*actor, list, entry);
        return;
    }
    if (effort == 0)
    {
        if (cursor)
            *cursor = index + 1;
        return;
    }
    // The update's search area is set before the first rating that may search.
    if (m_AreaPending)
    {
        m_AreaPending = false;
        SetSearchArea(actor);
    }
    // The machine and the path search below may change the actor: the range test's reference
    // is looked up afresh after them.
    m_ReferenceKnown = false;
    const SearchEffortScope scope(effort);
    // The values are written only after the rating below, which takes long enough for their
    // look-up to arrive meanwhile.
    __builtin_prefetch(actor->FindFloatVectorVariable(list.values));
    const ObjectPtr object = FindObject(id);
    if (!machine)
        machine = NeedActionInterface::ForActor(*actor);
    float value = 1.0f;
    if (need != 0)
    {
        float score = 0.0f;
        if (!machine || machine->GetObjectAction(actor, object, NeedCode(need), score) == ANIM_NONE)
        {
            candidates::RemoveEntry(*actor, list, entry);
            return;
        }
        value = score;
    }
    bool found = false;
    if (!machine || !machine->IsInReach(actor, object->FindCellVariable(POSITION, found)))
        value = 0.0f;
    if (value > 0.0f)
    {
        float length = 0.0f;
        value = FindPathLength(actor, object, length) ? candidates::DiscountByPath(value, length)
                                                      : 0.0f;
    }
    const int32_t before = candidates::StoreValueAndMove(*actor, list, entry, value);
    if (uint32_t* after = actor->FindULongVariable(list.cursor))
        *after = static_cast<uint32_t>(before + 1);
}

void InteractorListController::SetSearchArea(const ObjectPtr& actor)
{
    cPosition centre;
    float radius = 0.0f;
    if (actor->GetBoolVariable(STAFF))
    {
        centre = StaffAIController::GetInfluenceCentre(actor);
        radius = StaffAIController::GetInfluenceRadius(actor);
    }
    else if (actor->GetBoolVariable(BOAT))
    {
        centre = InfluenceArea::GetInfluencePosition(actor);
        radius = InfluenceArea::GetInfluenceRadius(actor);
    }
    else
        radius = FloatOf(*actor, INFLUENCERADIUS);
    COLLISIONSYSTEM().SetUpdateParameters(radius, centre);
}

void InteractorListController::BuildPlans()
{
    for (int32_t need = 0; need < NeedCodes::kCount; ++need)
    {
        NeedPlan& plan = m_Plans[static_cast<size_t>(need)];
        plan.served = need != 0 && NeedCodes::HasObjectList(need);
        plan.own = GetNeedList(need);
        plan.actors = GetActorList(need);
        plan.ownEntries = plan.own.IsValid() ? plan.own.entries : -1;
        plan.actorEntries = plan.actors.IsValid() ? plan.actors.entries : -1;
        plan.satisfaction = NeedTables::GetSatisfactionVariable(need);
        plan.herd = need == 33 || need == 8 || need == 34;
    }
}

void InteractorListController::BeginUpdate()
{
    BuildPlans();
    m_PlansReady = true;
}

void InteractorListController::EndUpdate()
{
    m_PlansReady = false;
}

void InteractorListController::UpdateObject(const ObjectPtr& actor)
{
    if (!actor)
        return;
    if (!m_PlansReady)
        BuildPlans(); // outside an update walk
    // The flags, the new finds and the lists of the two most urgent needs that the update reads
    // first lie apart in memory, each read a cache miss of its own: they are started together
    // here so that the misses overlap.
    GameObject& a = *actor;
    for (const int32_t flag : {COLLIDING, ANIMAL, VISITOR, STAFF, BOAT, GRAVITYMODE})
        __builtin_prefetch(a.FindBoolVariable(flag));
    __builtin_prefetch(a.FindULongVectorVariable(NEWINTERACTORLIST));
    const CandidateList herdList = GetHerdList();
    const CandidateList doorList = GetDoorList();
    const CandidateList escapeList = GetEscapeList();
    // The lists the update looks at last are mostly empty, and each lies on a line of its own:
    // asked for now, their misses overlap with the ones of the needs' lists below.
    for (const CandidateList* list : {&herdList, &doorList, &escapeList})
        __builtin_prefetch(a.FindULongVectorVariable(list->entries));
    if (const std::vector<NeedCode>* needs = a.FindNeedListVariable(NEEDLIST))
        for (size_t i = 0; i < needs->size() && i < 2; ++i)
        {
            const int32_t need = (*needs)[i];
            if (NeedTables::IsValidNeedCode(need) && m_Plans[static_cast<size_t>(need)].served)
                __builtin_prefetch(a.FindULongVectorVariable(
                    m_Plans[static_cast<size_t>(need)].own.entries));
        }
    if (a.GetBoolVariable(COLLIDING))
        return;
    // The actor's machine, looked up once for the new finds and all the lists below (filing
    // the finds neither changes the actor's kind nor the machines).
    NeedActionInterface* machine = NeedActionInterface::ForActor(a);
    FileNewFinds(actor, machine);
    // The search area matters only to the path searches of the ratings: it is set before the
    // first rating that may search (RefreshEntries), and not at all when no list has one. Until
    // then the update changes nothing that the area is made of.
    m_AreaPending = true;
    m_ReferenceKnown = false;

    NeedListWalk needs(a);
    const bool staff = a.GetBoolVariable(STAFF);
    const int32_t fullEffort = staff ? 8 : 3;
    const int32_t fullRepeat = GetGravityMode(actor) ? 1 : 2;
    for (size_t i = 0; i < needs.size(); ++i)
    {
        const int32_t need = needs[i];
        if (!NeedTables::IsValidNeedCode(need))
            continue;
        const NeedPlan& plan = m_Plans[static_cast<size_t>(need)];
        if (!plan.served)
            continue;
        // A need whose lists are all empty has nothing to refresh, however urgent it is: its
        // satisfaction is not read.
        const std::vector<uint32_t>* own = EntriesById(a, plan.ownEntries);
        if (!own && !EntriesById(a, plan.actorEntries) && !(plan.herd && EntriesById(a, LISTHERD)))
            continue;
        int32_t effort = fullEffort;
        int32_t repeat = fullRepeat;
        // Past the first two needs the satisfaction is not asked (it decides nothing there).
        if (i >= 2 || FloatOf(a, plan.satisfaction) > 0.65f)
        {
            effort = 0;
            repeat = 1;
        }
        else
            needs.Keep(); // the ratings below may run the machine and path searches
        for (int32_t k = 0; k < repeat; ++k)
        {
            if (k == 0)
            {
                if (own)
                    RefreshEntries(actor, plan.own, *own, need, effort, machine);
            }
            else
                RefreshListed(actor, plan.own, need, effort, machine);
            RefreshListed(actor, plan.actors, need, effort, machine);
            if (plan.herd)
                RefreshListed(actor, herdList, need, effort, machine);
        }
    }

    RefreshListed(actor, herdList, 0, 1, machine);
    RefreshListed(actor, doorList, 0, 1, machine);
    RefreshListed(actor, escapeList, 0, 1, machine);

    CollisionSystemImpl& collision = COLLISIONSYSTEM();
    if (a.HasFloatVariable(SATISFACTION))
    {
        collision.m_PathQueryFlag = false;
        // The satisfaction decides the fences' search effort: read only when there are fences.
        const CandidateList fences = GetFenceList();
        if (const std::vector<uint32_t>* first = EntriesOf(a, fences))
        {
            const int32_t effort = FloatOf(a, SATISFACTION) < 0.5f ? 1 : 0;
            const std::vector<uint32_t>* ids = first;
            for (int32_t k = 0; k < 3 && !collision.m_PathQueryFlag; ++k)
            {
                if (k > 0 && !(ids = EntriesOf(a, fences)))
                    break; // nothing to refresh, now or in the rounds left
                RefreshEntries(actor, fences, *ids, 0, effort, machine);
            }
        }
    }
    m_AreaPending = false;
    collision.SetUpdateParameters(0.0f, cPosition{});
    m_ReferenceKnown = false;
}
