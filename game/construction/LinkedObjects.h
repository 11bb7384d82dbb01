#pragma once
// The undirected link lists of built objects (a fence post and its segments, a gate and its
// fence, a door and its jamb): each object's id list LINKEDOBJECTS, created by name
// ("linkedobjects") the first time something is linked to it. The service holds no data.
//
// Readers resolve every id through the game-object manager and pass over ids that no longer
// resolve; an id of 0 means "no object". A flag variable is the id of a boolean variable
// (FENCE, GATE, DOOR ...): a linked object matches when it has it and it is true. No operation
// fails: a null object, an id that does not resolve or a missing list give the empty result.
// Every operation is static: the name LINKEDOBJECTS is the variable key's, so the service has
// no accessor of that name.
#include <cstdint>
#include <memory>

class GameObject;

class LinkedObjects
{
public:
    using ObjectPtr = std::shared_ptr<GameObject>;

    static int32_t Size(const ObjectPtr& object);
    static int32_t SizeById(uint32_t id);
    // The id at the index; 0 when the index is not below the size.
    static uint32_t GetAt(const ObjectPtr& object, int32_t index);
    static uint32_t GetAtById(uint32_t id, int32_t index);
    // The id of the n-th (from 0, in list order) linked object matching the flag; 0 when fewer
    // match.
    static uint32_t FindFirst(const ObjectPtr& object, int32_t flagVariable, int32_t n);
    static uint32_t FindFirstById(uint32_t id, int32_t flagVariable, int32_t n);
    static int32_t Count(const ObjectPtr& object, int32_t flagVariable);
    // Appends b to a's list unless present (one way); nothing when an id is 0 or a does not
    // resolve.
    static void Link(uint32_t a, uint32_t b);
    static void LinkBothById(uint32_t a, uint32_t b);
    // Appends b's id to a's list unless present (one way).
    static void AddLink(const ObjectPtr& a, const ObjectPtr& b);
    // Links the two objects both ways.
    static void ForEach(const ObjectPtr& a, const ObjectPtr& b);
    // Removes the first occurrence of the object's id from each partner's list; the object's
    // own list stays.
    static void RemoveFromPartners(const ObjectPtr& object);
    // Moves every link of from to to: to's list gains from's entries it lacks, each partner
    // names to in place of from, and from's list ends empty.
    static void TransferLinks(const ObjectPtr& from, const ObjectPtr& to);
    static void TransferLinksById(uint32_t from, uint32_t to);
    // Which ends of two rail pieces touch (their FRONTTRANSLATION and BACKTRANSLATION less than
    // 1 apart in x and in y): 2 front to front, 1 A's front to B's back, 3 A's back to B's
    // front, 4 back to back, tried in that order; 0 when none or a piece does not resolve.
    static int32_t EndContact(uint32_t a, uint32_t b);
};
