#include "game/ai/ObjectScanController.h"

#include "game/construction/LinkedObjects.h"
#include "game/navigation/CCellPartitionSystemImpl.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"
#include "game/world/World.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{
using ObjectPtr = ObjectScanController::ObjectPtr;

int32_t IntOf(const GameObject& object, int32_t id, int32_t otherwise)
{
    bool found = false;
    const int32_t value = object.FindIntVariable(id, found);
    return found ? value : otherwise;
}

void AppendIdOnce(GameObject& object, uint32_t id)
{
    if (std::vector<uint32_t>* list = object.FindULongVectorVariable(NEWINTERACTORLIST))
        if (std::find(list->begin(), list->end(), id) == list->end())
            list->push_back(id);
}

// Calls visit(cell index) for the cells of ring r around the cell `centre` that lie on the
// map: the centre itself for ring 0, else the 8r cells at Chebyshev distance r, side by side
// from the corner of lowest x and y.
template <class Visit> void WalkRing(int32_t centre, int32_t r, Visit visit)
{
    CollisionSystemImpl& collision = COLLISIONSYSTEM();
    const cPosition p = collision.GetGridPosition(centre);
    if (p.cell == -1)
        return;
    if (r == 0)
    {
        visit(centre, p.x, p.y);
        return;
    }
    const World& world = WORLD();
    const int32_t s = collision.GetCellSize();
    int32_t x = p.x - s * r;
    int32_t y = p.y - s * r;
    static const int32_t kStep[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    for (const auto& step : kStep)
        for (int32_t i = 0; i < 2 * r; ++i)
        {
            const int32_t cell = world.GetCellIndexOfGridPos(x, y);
            if (cell >= 0)
                visit(cell, x, y);
            x += step[0] * s;
            y += step[1] * s;
        }
}
} // namespace

bool ObjectScanController::IsUsable(const GameObject& object)
{
    return object.GetBoolVariable(INTERACTORFRONT) || object.GetBoolVariable(INTERACTORBACK) ||
           object.GetBoolVariable(INTERACTORLEFT) || object.GetBoolVariable(INTERACTORRIGHT);
}

bool ObjectScanController::IsGroundCellObject(const GameObject& object)
{
    static const int32_t kGroundFlags[] = {CELLWATERSIDE, CELLWATER, CELLWAYSIDE,
                                           CELLROCKSIDE,  CELLMUD,   CELLLAWN};
    const bool ground = std::any_of(std::begin(kGroundFlags), std::end(kGroundFlags),
                                    [&](int32_t flag) { return object.GetBoolVariable(flag); });
    return ground && !CELLPARTITIONSYSTEM().IsCellOccupied(IntOf(object, CELL, -1));
}

bool ObjectScanController::IsScannableCell(int32_t cell)
{
    if (CELLPARTITIONSYSTEM().IsCellOccupied(cell))
        return false;
    const CollisionSystemImpl& collision = COLLISIONSYSTEM();
    for (int32_t kind = CollisionSystemImpl::ENV_ROCKSIDE; kind <= CollisionSystemImpl::ENV_LAWN;
         ++kind)
        if (collision.HasEnvironment(cell, kind))
            return true;
    return false;
}

void ObjectScanController::VisitCell(const ObjectPtr& scanner, int32_t cell)
{
    GameObject& q = *scanner;
    if (std::vector<int32_t>* cells = q.FindCellListVariable(NEWCELLLIST))
        if (std::find(cells->begin(), cells->end(), cell) == cells->end() && IsScannableCell(cell))
            cells->push_back(cell);

    const CCellPartitionSystemImpl::PartitionCell* record = CELLPARTITIONSYSTEM().GetCell(cell);
    if (!record || record->occupants.empty())
        return;
    const bool groundCell = IsGroundCellObject(q);
    const int32_t ownCell = IntOf(q, CELL, -1);
    GameObjectManager& objects = GAMEOBJECTMANAGER();
    // Walked in place: nothing below moves an object between cells or files a new one.
    for (const uint32_t id : record->occupants)
    {
        if (id == q.GetId())
            continue;
        ObjectPtr found;
        if (!objects.GetObjectPtr(id, found) || !found || !IsUsable(*found))
            continue;
        AppendIdOnce(q, id);
        if (groundCell)
        {
            if (std::vector<int32_t>* cells = found->FindCellListVariable(NEWCELLLIST))
                cells->push_back(ownCell);
        }
        else if (found->HasULongVectorVariable(NEWINTERACTORLIST))
            AppendIdOnce(*found, q.GetId());
        else if (found->GetBoolVariable(BUILDING))
        {
            // A building without a list of its own passes the news to its staff member.
            ObjectPtr staff;
            const uint32_t staffId = LinkedObjects::FindFirst(found, STAFF, 0);
            if (staffId != 0 && objects.GetObjectPtr(staffId, staff) && staff && staff != scanner)
                AppendIdOnce(*staff, q.GetId());
        }
    }
}

void ObjectScanController::FullScan(const ObjectPtr& scanner)
{
    const int32_t centre = IntOf(*scanner, CELL, -1);
    for (int32_t r = kRings; r >= 0; --r)
        WalkRing(centre, r, [&](int32_t cell, int32_t, int32_t) { VisitCell(scanner, cell); });
}

void ObjectScanController::IncrementalScan(const ObjectPtr& scanner, int32_t previous)
{
    if (previous < 0)
        return;
    CollisionSystemImpl& collision = COLLISIONSYSTEM();
    const cPosition old = collision.GetGridPosition(previous);
    if (old.cell == -1)
        return;
    const int64_t s = collision.GetCellSize();
    const int64_t limit = static_cast<int64_t>(kRings) * kRings * s * s;
    const int32_t centre = IntOf(*scanner, CELL, -1);
    for (int32_t r = kRings; r >= 0; --r)
    {
        bool visited = false;
        WalkRing(centre, r,
                 [&](int32_t cell, int32_t x, int32_t y)
                 {
                     const int64_t dx = static_cast<int64_t>(x) - old.x;
                     const int64_t dy = static_cast<int64_t>(y) - old.y;
                     if (dx * dx + dy * dy <= limit)
                         return;
                     visited = true;
                     VisitCell(scanner, cell);
                 });
        if (!visited)
            return;
    }
}

void ObjectScanController::UpdateObject(const ObjectPtr& actor)
{
    if (!actor)
        return;
    GameObject& a = *actor;
    int32_t* centre = a.FindIntVariable(OBJECTSCANCENTER);
    if (bool* colliding = a.FindBoolVariable(COLLIDING); colliding && *colliding)
    {
        // Free again: everything around is scanned afresh.
        bool found = false;
        const std::string kind = a.FindStringVariable(COLLISIONTYPE, found);
        if (!COLLISIONSYSTEM().TestCollisionAtCurrentPosition(actor, kind.c_str(), false))
        {
            *colliding = false;
            if (centre)
                *centre = -1;
        }
    }
    if (!centre)
        return; // an actor without a scan centre is left unscanned
    const int32_t cell = IntOf(a, CELL, -1);
    if (*centre == -1)
    {
        *centre = cell;
        FullScan(actor);
    }
    else if (*centre != cell)
    {
        IncrementalScan(actor, *centre);
        if (int32_t* again = a.FindIntVariable(OBJECTSCANCENTER))
            *again = cell;
    }
}

void ObjectScanController::AnnounceObject(const ObjectPtr& object)
{
    if (!object || object->HasULongVectorVariable(NEWINTERACTORLIST))
        return;
    if (IsUsable(*object) || IsGroundCellObject(*object))
        FullScan(object);
}

void ObjectScanController::AnnounceCellObject(const ObjectPtr& object)
{
    if (!object || object->HasULongVectorVariable(NEWINTERACTORLIST))
        return;
    if (IsGroundCellObject(*object))
        FullScan(object);
}

void ObjectScanController::ResetScansAround(const ObjectPtr& object)
{
    if (!object)
        return;
    const CCellPartitionSystemImpl& partition = CELLPARTITIONSYSTEM();
    GameObjectManager& objects = GAMEOBJECTMANAGER();
    const int32_t centre = IntOf(*object, CELL, -1);
    for (int32_t r = kRings; r >= 0; --r)
        WalkRing(centre, r,
                 [&](int32_t cell, int32_t, int32_t)
                 {
                     const CCellPartitionSystemImpl::PartitionCell* record =
                         partition.GetCell(cell);
                     if (!record)
                         return;
                     for (uint32_t id : record->occupants)
                     {
                         ObjectPtr found;
                         if (objects.GetObjectPtr(id, found) && found)
                             ResetScan(found);
                     }
                 });
}

void ObjectScanController::ResetScan(const ObjectPtr& object)
{
    if (object)
        if (int32_t* centre = object->FindIntVariable(OBJECTSCANCENTER))
            *centre = -1;
}

void ObjectScanController::OnCellChange(const ObjectPtr&) {}

void ObjectScanController::OnObjectCreated(const ObjectPtr&) {}
