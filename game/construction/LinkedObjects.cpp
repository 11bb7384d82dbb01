/*
 * Keeps links between game objects as lists of ids, one list in each object's LINKEDOBJECTS
 * variable. Reading goes through ListOf, which treats a missing object or list as empty; adding
 * goes through Append, which creates the list on demand. A link has a direction, so a mutual one
 * needs an entry on both sides. An entry may name an object that no longer resolves, so the
 * searches resolve each id as they reach it.
 */
#include "game/construction/LinkedObjects.h"

#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
using LinkedObjectPtr = LinkedObjects::ObjectPtr;

// The pointer leads into the object's own variable, so the object must outlive its use. Null keeps
// a missing list apart from an empty one.
const std::vector<uint32_t>* ListOf(const GameObject* object)
{
    if (!object)
        return nullptr;
    bool found = false;
    const std::vector<uint32_t>& list = object->FindIdListVariable(LINKEDOBJECTS, found);
    return found ? &list : nullptr;
}

// The object's list, created by name when it has none.
std::vector<uint32_t>* WritableList(GameObject& object)
{
    if (std::vector<uint32_t>* list = object.FindIdListVariable(LINKEDOBJECTS))
        return list;
    bool created = false;
    object.CreateULongVectorVariable("linkedobjects", created);
    return object.FindIdListVariable(LINKEDOBJECTS);
}

LinkedObjectPtr LinkedResolve(uint32_t id)
{
    LinkedObjectPtr object;
    if (id != 0 && GAMEOBJECTMANAGER().GetObjectPtr(id, object))
        return object;
    return nullptr;
}

// Does nothing if the id is already listed. New ids go to the end, which keeps the numbering
// FindFirst gives to earlier matches.
void Append(GameObject& object, uint32_t id)
{
    std::vector<uint32_t>* list = WritableList(object);
    if (list && std::find(list->begin(), list->end(), id) == list->end())
        list->push_back(id);
}
} // namespace

// Counts raw entries, including ids that no longer resolve; Count leaves those out.
int32_t LinkedObjects::Size(const LinkedObjectPtr& object)
{
    const std::vector<uint32_t>* list = ListOf(object.get());
    return list ? static_cast<int32_t>(list->size()) : 0;
}

int32_t LinkedObjects::SizeById(uint32_t id)
{
    return Size(LinkedResolve(id));
}

uint32_t LinkedObjects::GetAt(const LinkedObjectPtr& object, int32_t index)
{
    const std::vector<uint32_t>* list = ListOf(object.get());
    if (!list || index < 0 || static_cast<size_t>(index) >= list->size())
        return 0;
    return (*list)[static_cast<size_t>(index)];
}

uint32_t LinkedObjects::GetAtById(uint32_t id, int32_t index)
{
    return GetAt(LinkedResolve(id), index);
}

// n starts at 0 and counts matches, not list positions. If the list is 7, 9, 12 and only 7 and 12
// carry the flag, n = 1 gives 12 and n = 2 gives 0.
uint32_t LinkedObjects::FindFirst(const LinkedObjectPtr& object, int32_t flagVariable, int32_t n)
{
    const int32_t size = Size(object);
    int32_t matches = 0;
    for (int32_t i = 0; i < size; ++i)
    {
        const uint32_t id = GetAt(object, i);
        const LinkedObjectPtr other = LinkedResolve(id);
        if (!other || !other->GetBoolVariable(flagVariable))
            continue;
        if (matches == n)
            return id;
        ++matches;
    }
    return 0;
}

uint32_t LinkedObjects::FindFirstById(uint32_t id, int32_t flagVariable, int32_t n)
{
    return FindFirst(LinkedResolve(id), flagVariable, n);
}

// Applies the same test as FindFirst, so n from 0 to the result minus 1 finds an object there.
int32_t LinkedObjects::Count(const LinkedObjectPtr& object, int32_t flagVariable)
{
    const int32_t size = Size(object);
    int32_t matches = 0;
    for (int32_t i = 0; i < size; ++i)
    {
        const LinkedObjectPtr other = LinkedResolve(GetAt(object, i));
        if (other && other->GetBoolVariable(flagVariable))
            ++matches;
    }
    return matches;
}

// Only a has to resolve; b is stored without a lookup.
void LinkedObjects::Link(uint32_t a, uint32_t b)
{
    if (a == 0 || b == 0)
        return;
    if (const LinkedObjectPtr object = LinkedResolve(a))
        Append(*object, b);
}

void LinkedObjects::LinkBothById(uint32_t a, uint32_t b)
{
    Link(a, b);
    Link(b, a);
}

void LinkedObjects::AddLink(const LinkedObjectPtr& a, const LinkedObjectPtr& b)
{
    if (a && b)
        Append(*a, b->GetId());
}

// Links the pair both ways. If either pointer is null neither list changes, whereas LinkBothById
// can still fill one side when the other id does not resolve.
void LinkedObjects::ForEach(const LinkedObjectPtr& a, const LinkedObjectPtr& b)
{
    AddLink(a, b);
    AddLink(b, a);
}

// Edits the partners' lists; the object's own list keeps its entries unless it is linked to
// itself.
void LinkedObjects::RemoveFromPartners(const LinkedObjectPtr& object)
{
    const std::vector<uint32_t>* list = ListOf(object.get());
    if (!list)
        return;
    const uint32_t self = object->GetId();
    // A copy: an object linked to itself edits its own list on the way.
    const std::vector<uint32_t> partners = *list;
    for (uint32_t id : partners)
    {
        const LinkedObjectPtr partner = LinkedResolve(id);
        std::vector<uint32_t>* theirs = partner ? partner->FindIdListVariable(LINKEDOBJECTS) : nullptr;
        if (!theirs)
            continue;
        auto it = std::find(theirs->begin(), theirs->end(), self);
        if (it != theirs->end())
            theirs->erase(it);
    }
}

void LinkedObjects::TransferLinks(const LinkedObjectPtr& from, const LinkedObjectPtr& to)
{
    if (!from || !to)
        return;
    // Called for its effect: the receiver has a list afterwards even when there is nothing to take
    // over.
    WritableList(*to);
    std::vector<uint32_t>* source = from->FindIdListVariable(LINKEDOBJECTS);
    if (!source)
        return;
    const uint32_t fromId = from->GetId();
    const uint32_t toId = to->GetId();
    const std::vector<uint32_t> entries = *source;
    for (uint32_t id : entries)
    {
        Append(*to, id);
        const LinkedObjectPtr partner = LinkedResolve(id);
        std::vector<uint32_t>* theirs = partner ? partner->FindIdListVariable(LINKEDOBJECTS) : nullptr;
        // Replacing in place keeps the position in the partner's list. Moving object 5 with links
        // 8 and 9 to object 6 adds 8 and 9 to 6, and in their lists 5 becomes 6.
        if (theirs)
            std::replace(theirs->begin(), theirs->end(), fromId, toId);
    }
    if (std::vector<uint32_t>* emptied = from->FindIdListVariable(LINKEDOBJECTS))
        emptied->clear();
}

void LinkedObjects::TransferLinksById(uint32_t from, uint32_t to)
{
    const LinkedObjectPtr a = LinkedResolve(from);
    const LinkedObjectPtr b = LinkedResolve(to);
    if (a && b)
        TransferLinks(a, b);
}

// Tells which ends meet: 1 front of a to back of b, 2 front to front, 3 back to front, 4 back to
// back, 0 for no contact or an unresolved id. If several pairs touch, the first one tested wins.
int32_t LinkedObjects::EndContact(uint32_t a, uint32_t b)
{
    const LinkedObjectPtr pa = LinkedResolve(a), pb = LinkedResolve(b);
    if (!pa || !pb)
        return 0;
    bool found = false;
    const NiPoint3 aFront = pa->FindVec3Variable(FRONTTRANSLATION, found);
    const NiPoint3 aBack = pa->FindVec3Variable(BACKTRANSLATION, found);
    const NiPoint3 bFront = pb->FindVec3Variable(FRONTTRANSLATION, found);
    const NiPoint3 bBack = pb->FindVec3Variable(BACKTRANSLATION, found);
    // Height is ignored and each axis must differ by less than 1: (10, 5) touches (10.6, 4.3), but
    // not (11, 5).
    auto touch = [](const NiPoint3& p, const NiPoint3& q)
    { return std::fabs(p.x - q.x) < 1.0f && std::fabs(p.y - q.y) < 1.0f; };
    if (touch(aFront, bFront))
        return 2;
    if (touch(aFront, bBack))
        return 1;
    if (touch(aBack, bFront))
        return 3;
    if (touch(aBack, bBack))
        return 4;
    return 0;
}
