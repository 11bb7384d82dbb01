/*
 * Keeps lists of ground cells that could serve an actor's needs and re-rates a few entries per
 * update. UpdateObject first has FileNewCells drain the newly found cells into the lists, then
 * calls RefreshCellList on the entry under a list's cursor, which either drops the entry or stores
 * a fresh value discounted by path length. Entries, values and cursors live in the actor's
 * variables, so the next update carries on where this one stopped. The collision system's call
 * limit and path query flag are shared state that bounds the searching.
 */
#include "game/ai/CellListController.h"

#include "game/ai/NavigationServices.h"
#include "game/ai/NeedTables.h"
#include "game/behaviour/NeedActionInterface.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/ParameterKeys.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{
using Kind = CellListController::CellListKind;
using Collision = CollisionSystemImpl;

// The need lists in the order new cells are filed (the way sides come third).
const Kind kRockside{
    2, Collision::ENV_ROCKSIDE, {LISTROCKSIDE, LISTROCKSIDEVALUE, LISTROCKSIDEPOS}};
const Kind kWaterside{
    16, Collision::ENV_WATERSIDE, {LISTWATERSIDE, LISTWATERSIDEVALUE, LISTWATERSIDEPOS}};
const Kind kWayside{0, Collision::ENV_WAYSIDE, {LISTWAYSIDE, LISTWAYSIDEVALUE, LISTWAYSIDEPOS}};
const Kind kSwimWater{
    6, Collision::ENV_WATER, {LISTSWIMWATER, LISTSWIMWATERVALUE, LISTSWIMWATERPOS}};
const Kind kMud{14, Collision::ENV_MUD, {LISTMUD, LISTMUDVALUE, LISTMUDPOS}};
const Kind kLawn{17, Collision::ENV_LAWN, {LISTLAWN, LISTLAWNVALUE, LISTLAWNPOS}};
// The way sides are left out because their need is 0, so FindCellList gives null for 0 and they
// are reached through GetWaysideList or kWayside.
const Kind* const kNeedKinds[] = {&kRockside, &kWaterside, &kSwimWater, &kMud, &kLawn};

// The square of 1000 units, compared with squared distances so that no root is needed.
constexpr double kNearSquared = 1000000.0;

float FloatOf(const GameObject& object, int32_t id)
{
    bool found = false;
    return object.FindFloatVariable(id, found);
}

int32_t IntOf(const GameObject& object, int32_t id)
{
    bool found = false;
    return object.FindIntVariable(id, found);
}

bool HasCellList(const GameObject& actor, const CandidateList& list)
{
    return actor.HasCellListVariable(list.entries);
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
    // Restoring in the destructor covers every early return of RefreshCellList, so a raised or
    // lowered limit cannot leak into other users of the shared collision system.
    ~SearchEffortScope() { m_Collision.SetCallLimit(m_Previous); }
    SearchEffortScope(const SearchEffortScope&) = delete;
    SearchEffortScope& operator=(const SearchEffortScope&) = delete;

private:
    CollisionSystemImpl& m_Collision;
    int32_t m_Previous;
};
} // namespace

bool CellListController::LoadSettings()
{
    // The default is put back first, so loading again without the setting does not keep an older
    // range. The square has to be derived after the read.
    m_MaxRange = 100.0f;
    ReadSetting("maxrange", m_MaxRange);
    m_MaxRangeSquared = m_MaxRange * m_MaxRange;
    return true;
}

const CellListController::CellListKind* CellListController::FindCellList(int32_t need)
{
    for (const Kind* kind : kNeedKinds)
        if (kind->need == need)
            return kind;
    return nullptr;
}

const CellListController::CellListKind& CellListController::GetWaysideList()
{
    return kWayside;
}

// The value only decides whether the cursor moves; it is not stored. A cell already listed changes
// nothing, not even the cursor.
void CellListController::AddCellCandidate(const ObjectPtr& actor, const CandidateList& list,
                                          int32_t cell, float value)
{
    if (!actor || !list.IsValid())
        return;
    std::vector<int32_t>* cells = actor->FindCellListVariable(list.entries);
    if (!cells || std::find(cells->begin(), cells->end(), cell) != cells->end())
        return;
    cells->push_back(cell);
    // Entries and values are parallel lists, so each new cell needs a value at the same index. It
    // stays 0 until RefreshCellList rates the entry.
    if (std::vector<float>* values = actor->FindFloatVectorVariable(list.values))
        values->push_back(0.0f);
    if (!(value > 0.0f))
        return;
    CollisionSystemImpl& collision = COLLISIONSYSTEM();
    const cPosition p = collision.GetGridPosition(cell);
    const cPosition q = collision.GetGridPosition(IntOf(*actor, CELL));
    if (p.cell == -1 || q.cell == -1)
        return;
    // Converting before subtracting keeps the difference and its square from overflowing an
    // integer. Offsets of 600 and 700 give 850000 and count as near; 600 and 800 give exactly
    // 1000000 and do not.
    const double dx = static_cast<double>(p.x) - q.x;
    const double dy = static_cast<double>(p.y) - q.y;
    if (dx * dx + dy * dy < kNearSquared)
        if (uint32_t* cursor = actor->FindULongVariable(list.cursor))
            *cursor = static_cast<uint32_t>(cells->size() - 1);
}

float CellListController::RateCell(const ObjectPtr& actor, const ObjectPtr& cellObject,
                                   int32_t need)
{
    if (need == 0)
        return 1.0f;
    NeedActionInterface* machine = actor ? NeedActionInterface::ForActor(*actor) : nullptr;
    if (!machine || !NeedTables::IsValidNeedCode(need))
        return 0.0f;
    // Stays 0, which callers treat as unusable, unless the machine supplies a score.
    float score = 0.0f;
    machine->GetObjectAction(actor, cellObject, NeedCode(need), score);
    return score;
}

bool CellListController::FindPathLengthToCell(const ObjectPtr& actor, const ObjectPtr& cellObject,
                                              float& length)
{
    length = 0.0f;
    if (!actor || !cellObject)
        return false;
    float least = -1.0f, greatest = -1.0f;
    GetWaterDepthLimits(actor, least, greatest);
    // An actor's own minimum depth is dropped for a water cell; the greatest depth still applies.
    if (cellObject->GetBoolVariable(CELLWATER))
        least = -1.0f;
    bool found = false;
    const std::string kind = actor->FindStringVariable(COLLISIONTYPE, found);
    return COLLISIONSYSTEM().FindReachableSide(length, actor, cellObject, kind.c_str(), least,
                                               greatest);
}

// Takes cells from the back until the list is empty. One cell may be filed in several lists, or in
// none, and is gone from NEWCELLLIST either way.
void CellListController::FileNewCells(const ObjectPtr& actor)
{
    CollisionSystemImpl& collision = COLLISIONSYSTEM();
    const bool visitor = actor->GetBoolVariable(VISITOR);
    const Kind* const order[] = {&kRockside, &kWaterside, &kWayside, &kSwimWater, &kMud, &kLawn};
    for (;;)
    {
        std::vector<int32_t>* found = actor->FindCellListVariable(NEWCELLLIST);
        if (!found || found->empty())
            return;
        const int32_t cell = found->back();
        // Removed before it is filed, so the loop ends even when no list takes the cell.
        found->pop_back();
        for (const Kind* kind : order)
        {
            if (!HasCellList(*actor, kind->list))
                continue;
            if (kind->need == 0)
            {
                // Way sides are filed without a rating. The value 0 also leaves the cursor where
                // it is.
                if (visitor && collision.GetCellObjects(cell, kind->cellKind))
                    AddCellCandidate(actor, kind->list, cell, 0.0f);
                continue;
            }
            // An actor without the need's variable does not have that need, so the cell is not
            // rated for it.
            if (!actor->HasFloatVariable(NeedCodes::GetNeedVariable(kind->need)))
                continue;
            ObjectPtr object = collision.GetCellObjects(cell, kind->cellKind);
            if (!object)
                continue;
            const float value = RateCell(actor, object, kind->need);
            if (value > 0.0f)
                AddCellCandidate(actor, kind->list, cell, value);
        }
    }
}

// Handles exactly one entry per call. An entry is removed when its object is gone, out of range or
// rated 0, but one that is merely out of reach or without a path stays listed with value 0 and can
// recover on a later round.
void CellListController::RefreshCellList(const ObjectPtr& actor, const CellListKind& kind,
                                         int32_t effort)
{
    const CandidateList& list = kind.list;
    if (!actor || !list.IsValid())
        return;
    const std::vector<int32_t>* cells = actor->FindCellListVariable(list.entries);
    if (!cells || cells->empty())
        return;
    uint32_t* cursor = actor->FindULongVariable(list.cursor);
    uint32_t index = cursor ? *cursor : 0;
    // The cursor may stand one past the end after the last entry, or further after removals: with
    // 3 entries a cursor of 3 starts again at 0.
    if (index >= cells->size())
        index = 0;
    if (cursor)
        *cursor = index;

    SearchEffortScope scope(effort);
    const int32_t entry = static_cast<int32_t>(index);
    ObjectPtr object = COLLISIONSYSTEM().GetCellObjects((*cells)[index], kind.cellKind);
    // This test comes before the effort check, so passes with effort 0 still drop entries that are
    // gone or too far away.
    if (!object || !candidates::IsWithinRange(*actor, *object, m_MaxRangeSquared))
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
        // Cleared at once, so the area is set at most once per update however many entries are
        // rated.
        m_AreaPending = false;
        InteractorListController::SetSearchArea(actor);
    }
    float value = RateCell(actor, object, kind.need);
    if (!(value > 0.0f))
    {
        candidates::RemoveEntry(*actor, list, entry);
        return;
    }
    NeedActionInterface* machine = NeedActionInterface::ForActor(*actor);
    bool found = false;
    if (!machine || !machine->IsInReach(actor, object->FindCellVariable(POSITION, found)))
        value = 0.0f;
    // The path search is skipped for an entry already judged out of reach.
    if (value > 0.0f)
    {
        float length = 0.0f;
        value = FindPathLengthToCell(actor, object, length)
                    ? candidates::DiscountByPath(value, length)
                    : 0.0f;
    }
    // Storing the value may move the entry, so the cursor continues from the returned index and
    // not from the old one.
    const int32_t before = candidates::StoreValueAndMove(*actor, list, entry, value);
    if (uint32_t* after = actor->FindULongVariable(list.cursor))
        *after = static_cast<uint32_t>(before + 1);
}

void CellListController::UpdateObject(const ObjectPtr& actor)
{
    // A colliding actor is skipped entirely; its new cells wait in NEWCELLLIST for a later update.
    if (!actor || actor->GetBoolVariable(COLLIDING))
        return;
    FileNewCells(actor);
    // The search area matters only to the path searches of the ratings: it is set before the
    // first rating that may search (RefreshCellList), and not at all when no list has one.
    // Until then the update changes nothing that the area is made of.
    m_AreaPending = true;

    CollisionSystemImpl& collision = COLLISIONSYSTEM();
    const candidates::NeedListCopy needs(*actor);
    // The effort becomes the collision system's call limit during a refresh, so staff get longer
    // searches than others.
    const int32_t fullEffort = actor->GetBoolVariable(STAFF) ? 8 : 3;
    const int32_t fullRepeat = GetGravityMode(actor) ? 1 : 2;
    for (size_t i = 0; i < needs.size(); ++i)
    {
        const int32_t need = needs[i];
        if (need == 0 || !NeedTables::IsValidNeedCode(need) || !NeedCodes::HasObjectList(need))
            continue;
        const Kind* kind = FindCellList(need);
        if (!kind)
            continue;
        // An empty list has nothing to refresh: its rounds only clear the query flag, and the
        // need's satisfaction is not read.
        const std::vector<int32_t>* cells =
            kind->list.IsValid() ? actor->FindCellListVariable(kind->list.entries) : nullptr;
        if (!cells || cells->empty())
        {
            collision.m_PathQueryFlag = false;
            continue;
        }
        int32_t effort = fullEffort;
        int32_t repeat = fullRepeat;
        // Only the first two needs in the list, and only while their satisfaction is at most 0.6,
        // get rated with path searches. The others just step the cursor and drop stale entries.
        if (i >= 2 || FloatOf(*actor, NeedTables::GetSatisfactionVariable(need)) > 0.6f)
        {
            effort = 0;
            repeat = 1;
        }
        // A round stops as soon as the path query flag is raised, otherwise after its tries. With
        // two rounds that is at most 6 entries per update, or 2 for need 2.
        const int32_t tries = need == 2 ? 1 : 3;
        for (int32_t k = 0; k < repeat; ++k)
        {
            collision.m_PathQueryFlag = false;
            for (int32_t t = 0; t < tries && !collision.m_PathQueryFlag; ++t)
                RefreshCellList(actor, *kind, effort);
        }
    }

    // A visitor standing off the way looks through up to five way sides with the smallest
    // searching effort, ending early once the path query flag is raised.
    if (actor->GetBoolVariable(VISITOR) && !collision.IsWayCell(IntOf(*actor, CELL)))
    {
        collision.m_PathQueryFlag = false;
        for (int32_t t = 0; t < 5 && !collision.m_PathQueryFlag; ++t)
            RefreshCellList(actor, kWayside, 1);
    }
    // Left set, the mark would make a RefreshCellList call outside an update set a search area
    // that nothing here resets afterwards.
    m_AreaPending = false;
    collision.SetUpdateParameters(0.0f, cPosition{});
}
