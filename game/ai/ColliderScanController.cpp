#include "game/ai/ColliderScanController.h"

#include "game/navigation/CCellPartitionSystemImpl.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"
#include "game/world/World.h"

#include <algorithm>
#include <vector>

namespace
{
// Squared distance of two map positions; in 64 bits, since map coordinates of far-apart
// actors square beyond 32 bits.
int64_t SquaredDistance(int32_t ax, int32_t ay, int32_t bx, int32_t by)
{
    const int64_t dx = static_cast<int64_t>(bx) - ax;
    const int64_t dy = static_cast<int64_t>(by) - ay;
    return dx * dx + dy * dy;
}

// The int variable, or 0 when the object lacks it.
int32_t IntOf(const GameObject& object, int32_t id)
{
    bool found = false;
    return object.FindIntVariable(id, found);
}

// An actor in a crowd gathers a few dozen colliders one by one: its list starts with room for
// that many instead of growing through every smaller size.
void PushCollider(std::vector<uint32_t>& list, uint32_t id)
{
    if (list.capacity() == 0)
        list.reserve(32);
    list.push_back(id);
}

bool IsPairable(const GameObject& object)
{
    return object.GetBoolVariable(ACTOR) && !object.GetBoolVariable(ENVIRONMENTANIMAL);
}

// What the updates of one walk of the controller read of the objects around the actors, by
// object id: nothing an update does moves an object, changes its flags or destroys it, so the
// POSITION and whether an object can be paired are read once per walk however many actors
// list it (in a crowd each actor has dozens of colliders, and each read is a look-up in the
// collider's own tables). Outside a walk nothing is remembered; each walk starts a new round,
// so that the answers of an earlier one are never read.
class WalkAnswers
{
public:
    static void Begin()
    {
        if (++s_Round >= kMaxRound)
        {
            for (Entry& entry : s_Entries)
                entry.positionRound = entry.pairableRound = 0;
            s_Round = 1;
        }
        s_Active = true;
    }
    static void End() { s_Active = false; }

    // The object's POSITION (found false when it has none).
    static const cPosition& PositionOf(const GameObject& object, uint32_t id, bool& found)
    {
        Entry* entry = At(id);
        if (!entry)
            return object.FindCellVariable(POSITION, found);
        if (entry->positionRound != s_Round)
        {
            bool has = false;
            entry->position = object.FindCellVariable(POSITION, has);
            entry->hasPosition = has;
            entry->positionRound = s_Round;
        }
        found = entry->hasPosition;
        return entry->position;
    }

    // Asks memory for the id's entry without waiting for it.
    static void Request(uint32_t id)
    {
        if (s_Active && id < s_Entries.size())
            __builtin_prefetch(&s_Entries[id]);
    }

    static bool Pairable(const GameObject& object, uint32_t id)
    {
        Entry* entry = At(id);
        if (!entry)
            return IsPairable(object);
        if (entry->pairableRound != s_Round)
        {
            entry->pairable = IsPairable(object);
            entry->pairableRound = s_Round;
        }
        return entry->pairable;
    }

private:
    struct Entry
    {
        uint32_t positionRound = 0;
        uint32_t pairableRound = 0;
        cPosition position{};
        bool hasPosition = false;
        bool pairable = false;
    };

    static Entry* At(uint32_t id)
    {
        if (!s_Active || id >= kMaxId)
            return nullptr;
        if (id >= s_Entries.size())
            s_Entries.resize(std::max<size_t>(id + 1, s_Entries.size() * 2));
        return &s_Entries[id];
    }

    // Ids from here on are read every time (the table stays small).
    static constexpr uint32_t kMaxId = 1u << 22;
    static constexpr uint32_t kMaxRound = 1u << 31;
    static inline std::vector<Entry> s_Entries;
    static inline uint32_t s_Round = 0;
    static inline bool s_Active = false;
};

// Walks the square ring of radius r (in cells) around the map position `centre`, side by side
// counter-clockwise from the corner of lowest x and y, calling visit(x, y) for each of its 8r
// positions.
template <class Visit> void WalkRing(const cPosition& centre, int32_t r, Visit visit)
{
    const int32_t s = COLLISIONSYSTEM().GetCellSize();
    int32_t x = centre.x - s * r;
    int32_t y = centre.y - s * r;
    static const int32_t kStep[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    for (const auto& step : kStep)
        for (int32_t i = 0; i < 2 * r; ++i)
        {
            visit(x, y);
            x += step[0] * s;
            y += step[1] * s;
        }
}
} // namespace

bool HasAgent(const std::shared_ptr<GameObject>& object)
{
    return object && object->GetAgentHandle() != nullptr;
}

bool ColliderScanController::LoadSettings()
{
    m_MaxRange = 100.0f;
    ReadSetting("maxrange", m_MaxRange);
    m_MaxRangeSquared = m_MaxRange * m_MaxRange;
    return true;
}

void ColliderScanController::BeginUpdate()
{
    WalkAnswers::Begin();
}

void ColliderScanController::EndUpdate()
{
    WalkAnswers::End();
}

void ColliderScanController::UpdateObject(const ObjectPtr& actor)
{
    if (!actor)
        return;
    // Most updates find no colliders to prune and the actor in the cell of its last scan: that
    // is learnt from its variables first, and whether it has an agent (a line of the object
    // that nothing else here reads) only when there is something to do. Pruning changes
    // neither variable.
    GameObject& a = *actor;
    int32_t* centre = a.FindIntVariable(COLLIDERSCANCENTER);
    const int32_t c0 = centre ? *centre : 0;
    const int32_t c = IntOf(a, CELL);
    const std::vector<uint32_t>* colliders = a.FindIdListVariable(COLLIDERLIST);
    if ((!colliders || colliders->empty()) && c0 != -1 && c == c0)
        return;
    if (!HasAgent(actor))
        return;
    PruneColliders(actor, m_MaxRangeSquared);
    if (c0 == -1)
    {
        if (centre)
            *centre = c;
        FullScan(actor);
    }
    else if (c != c0)
    {
        IncrementalScan(actor);
        if (centre)
            *centre = c;
    }
}

void ColliderScanController::PruneColliders(const ObjectPtr& actor, float limit)
{
    std::vector<uint32_t>* list = actor->FindIdListVariable(COLLIDERLIST);
    if (!list || list->empty())
        return; // nothing to prune: the actor's position is not read
    bool found = false;
    const cPosition p = actor->FindCellVariable(POSITION, found);
    const bool placed = found && p.cell != -1;
    GameObjectManager& objects = GAMEOBJECTMANAGER();
    // The colliders' answers lie scattered by id: they are asked for all at once.
    for (const uint32_t id : *list)
        WalkAnswers::Request(id);
    for (size_t i = 0; i < list->size();)
    {
        const uint32_t id = (*list)[i];
        // Most colliders stay: they are looked at without taking a reference.
        const GameObject* near = objects.PeekObject(id);
        if (!near)
        {
            list->erase(list->begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        bool colliderFound = false;
        const cPosition q = WalkAnswers::PositionOf(*near, id, colliderFound);
        if (placed && colliderFound && q.cell != -1 &&
            static_cast<double>(SquaredDistance(p.x, p.y, q.x, q.y)) < static_cast<double>(limit))
        {
            ++i;
            continue;
        }
        ObjectPtr collider;
        objects.GetObjectPtr(id, collider);
        if (collider != actor)
            if (std::vector<uint32_t>* theirs = collider->FindIdListVariable(COLLIDERLIST))
            {
                auto it = std::find(theirs->begin(), theirs->end(), actor->GetId());
                if (it != theirs->end())
                    theirs->erase(it);
            }
        list->erase(list->begin() + static_cast<std::ptrdiff_t>(i));
        COLLISIONSYSTEM().UnlinkObjectContexts(actor, collider);
    }
}

void ColliderScanController::AddColliderPair(const ObjectPtr& a, const ObjectPtr& b)
{
    if (!HasAgent(a) || !HasAgent(b) || a == b)
        return;
    CollisionSystemImpl& collision = COLLISIONSYSTEM();
    if (collision.IsInObjectContext(a, b))
        return;
    if (std::vector<uint32_t>* list = a->FindIdListVariable(COLLIDERLIST))
        PushCollider(*list, b->GetId());
    if (std::vector<uint32_t>* list = b->FindIdListVariable(COLLIDERLIST))
        PushCollider(*list, a->GetId());
    collision.LinkObjectContexts(a, b);
}

void ColliderScanController::ScanCell(const ObjectPtr& actor, int32_t cell)
{
    if (!WalkAnswers::Pairable(*actor, actor->GetId()))
        return;
    const CCellPartitionSystemImpl::PartitionCell* record = CELLPARTITIONSYSTEM().GetCell(cell);
    if (!record)
        return;
    // Pairing changes no partition cell, but a copy keeps the walk safe all the same; the copy
    // goes into a buffer that is kept from scan to scan (a pairing starts no other scan).
    static std::vector<uint32_t> ids;
    ids.assign(record->occupants.begin(), record->occupants.end());
    GameObjectManager& objects = GAMEOBJECTMANAGER();
    for (uint32_t id : ids)
    {
        if (id == actor->GetId())
            continue;
        // Only the pairable ones are taken a reference of.
        const GameObject* seen = objects.PeekObject(id);
        if (!seen || !WalkAnswers::Pairable(*seen, id))
            continue;
        ObjectPtr other;
        if (objects.GetObjectPtr(id, other) && other)
            AddColliderPair(actor, other);
    }
}

void ColliderScanController::ScanRing(const ObjectPtr& actor, int32_t r)
{
    const int32_t c = IntOf(*actor, CELL);
    if (r == 0)
    {
        ScanCell(actor, c);
        return;
    }
    const cPosition p = COLLISIONSYSTEM().GetGridPosition(c);
    if (p.cell == -1)
        return; // no map position to put the ring around
    const World& world = WORLD();
    WalkRing(p, r,
             [&](int32_t x, int32_t y)
             {
                 const int32_t i = world.GetCellIndexOfGridPos(x, y);
                 if (i >= 0)
                     ScanCell(actor, i);
             });
}

void ColliderScanController::FullScan(const ObjectPtr& actor)
{
    for (int32_t r = 3; r >= 0; --r)
        ScanRing(actor, r);
}

bool ColliderScanController::ScanNewRingCells(const ObjectPtr& actor, int32_t r)
{
    const int32_t c0 = IntOf(*actor, COLLIDERSCANCENTER);
    if (c0 < 0)
        return false;
    const int32_t c = IntOf(*actor, CELL);
    CollisionSystemImpl& collision = COLLISIONSYSTEM();
    const cPosition p0 = collision.GetGridPosition(c0);
    const cPosition p1 = collision.GetGridPosition(c);
    if (p0.cell == -1 || p1.cell == -1)
        return false;
    const int64_t s = collision.GetCellSize();
    const int64_t limit = 9 * s * s;
    if (r == 0)
    {
        if (SquaredDistance(p1.x, p1.y, p0.x, p0.y) <= limit)
            return false;
        ScanCell(actor, c);
        return true;
    }
    const World& world = WORLD();
    bool scanned = false;
    WalkRing(p1, r,
             [&](int32_t x, int32_t y)
             {
                 if (SquaredDistance(x, y, p0.x, p0.y) <= limit)
                     return;
                 const int32_t i = world.GetCellIndexOfGridPos(x, y);
                 if (i < 0)
                     return;
                 ScanCell(actor, i);
                 scanned = true;
             });
    return scanned;
}

void ColliderScanController::IncrementalScan(const ObjectPtr& actor)
{
    for (int32_t r = 3; r >= 0; --r)
        if (!ScanNewRingCells(actor, r))
            return;
}
