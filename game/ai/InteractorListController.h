#pragma once
// "interactorlist": files the objects that the object scan left in an actor's
// NEWINTERACTORLIST into ranked candidate lists, and re-rates them one entry at a time.
//
// A candidate list is three variables of the actor: the entries (object ids, or cell indexes
// for the cell lists of CellListController), one float value per entry (higher is better, a
// new entry starts at 0) and a rotating cursor. The lists are "list" + need for every need
// served by objects, the actor lists of seven needs (LISTWORKACTOR ... LISTINSECTACTOR), the
// threats (LISTESCAPE), the herd (LISTHERD), doors (LISTDOOR) and fences (LISTFENCE). Each
// update files the new finds, then re-rates the entry under the cursor of each relevant list:
// the need's score from the actor's behaviour machine, discounted by the path length, moved
// forward past every entry that is not worth more. Entries whose object vanished, went out of
// range or no longer serves the need are dropped when their turn comes. Only the two most
// urgent needs, while their satisfaction is 0.65 or below, get path searches; the search area
// and the collision system's query flag limit them further.
#include "game/ai/AIController.h"
#include "game/ai/NeedCodes.h"

#include <boost/container/small_vector.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class NeedActionInterface;

// The symbol-table ids of the three variables of one candidate list; -1 where there is none.
struct CandidateList
{
    int32_t entries = -1; // ids (ulong list) or cell indexes (int list)
    int32_t values = -1;  // float list, one value per entry
    int32_t cursor = -1;  // ulong

    bool IsValid() const { return entries >= 0 && values >= 0 && cursor >= 0; }
};

class InteractorListController : public AIController
{
public:
    // maxrange from "maxrange" (100 without it) and its square.
    bool LoadSettings() override;
    void OnStop() override {}
    bool OnObjectAdded(const ObjectPtr&) override { return true; }
    bool OnObjectRemoved(const ObjectPtr&) override { return true; }
    void UpdateObject(const ObjectPtr& actor) override;
    // The lists and satisfaction variable of every need code are looked up once per update walk
    // (the need tables do not change during one).
    void BeginUpdate() override;
    void EndUpdate() override;

    float GetMaxRange() const { return m_MaxRange; }
    float GetMaxRangeSquared() const { return m_MaxRangeSquared; }

    // The lists by name ---------------------------------------------------------------------
    // "list" + the need's name with its "value" and "pos" companions; invalid for a code
    // outside the need table or a need that is served at a place.
    static CandidateList GetNeedList(int32_t need);
    // The actor list of need 53, 41, 39, 44, 21, 22 or 25; invalid for every other code.
    static CandidateList GetActorList(int32_t need);
    static CandidateList GetEscapeList();
    static CandidateList GetHerdList();
    static CandidateList GetDoorList();
    static CandidateList GetFenceList();
    // Whether the actor has the list's entries variable.
    static bool HasList(const GameObject& actor, const CandidateList& list);

    // The steps -------------------------------------------------------------------------------
    // Appends the id with value 0 unless listed; with a value above 0 and the object's
    // POSITION within 1000 units of the actor's, the cursor moves to the new entry.
    static void AddCandidate(const ObjectPtr& actor, const CandidateList& list, uint32_t id,
                             float value);
    // The length of the actor's path to the object: to a feeder on a catwalk through the
    // catwalk's building, to a building through its doors, else to a usable side.
    static bool FindPathLength(const ObjectPtr& actor, const ObjectPtr& object, float& length);
    // Empties NEWINTERACTORLIST into the lists.
    void FileNewFinds(const ObjectPtr& actor);
    // The same with the actor's machine (NeedActionInterface::ForActor) already looked up.
    void FileNewFinds(const ObjectPtr& actor, NeedActionInterface* machine);
    // Re-rates the entry under the cursor with the need's score (1 for need 0) and the path
    // search effort given (0: only the cursor advances).
    void RefreshList(const ObjectPtr& actor, const CandidateList& list, int32_t need,
                     int32_t effort);
    // The collision system's search area for the actor: staff around their home's influence
    // centre, boats around their first linked object's, others around themselves with their
    // own INFLUENCERADIUS.
    static void SetSearchArea(const ObjectPtr& actor);

private:
    // What an update needs to know of one need code.
    struct NeedPlan
    {
        CandidateList own;     // GetNeedList
        CandidateList actors;  // GetActorList
        // The entries variables of the two lists, or -1 for a list that is not valid: the
        // update's check of its mostly empty lists asks one number instead of three.
        int32_t ownEntries = -1;
        int32_t actorEntries = -1;
        int32_t satisfaction = -1;
        bool served = false; // a need served by objects: its lists are refreshed
        bool herd = false;   // the herd list is refreshed with the need's own
    };
    void BuildPlans();

    // The range test's reference point of the actor being updated, looked up when first asked
    // and forgotten whenever the actor's machine or a path search has run since.
    bool IsInRange(const GameObject& actor, const GameObject& object);

    // RefreshList with the actor's machine already looked up (null: looked up when needed) and
    // the list's entries found (not empty).
    void RefreshEntries(const ObjectPtr& actor, const CandidateList& list,
                        const std::vector<uint32_t>& ids, int32_t need, int32_t effort,
                        NeedActionInterface* machine);
    // RefreshEntries when the actor has the list and it holds an entry; else nothing (a refresh
    // of a missing or empty list changes nothing).
    void RefreshListed(const ObjectPtr& actor, const CandidateList& list, int32_t need,
                       int32_t effort, NeedActionInterface* machine);

    float m_MaxRange = 100.0f;
    float m_MaxRangeSquared = 10000.0f;
    std::array<NeedPlan, NeedCodes::kCount> m_Plans{};
    bool m_PlansReady = false;
    cPosition m_Reference{};
    bool m_ReferenceKnown = false;
    // During an update: the search area is still to be set before the next rating that may
    // search.
    bool m_AreaPending = false;
};

// Shared by the list controllers ------------------------------------------------------------
namespace candidates
{
// A copy of the actor's NEEDLIST taken before its lists are refreshed, since the actions asked
// for may reorder the actor's list; on the stack for lists of the usual length, so that an
// update allocates nothing.
class NeedListCopy
{
public:
    explicit NeedListCopy(const GameObject& actor);
    NeedListCopy(const NeedListCopy&) = delete;
    NeedListCopy& operator=(const NeedListCopy&) = delete;
    size_t size() const { return m_Needs.size(); }
    NeedCode operator[](size_t i) const { return m_Needs[i]; }

private:
    boost::container::small_vector<NeedCode, 64> m_Needs;
};

// The path discount: a path of length d makes the value (1 - min(d, 3000) / 3000) of itself.
float DiscountByPath(float value, float length);
// Whether (x, y) lies within the range (squared) of the actor's reference point: its POSITION,
// for staff and boats the POSITION of their first linked building (their own without one).
bool IsWithinRange(const GameObject& actor, int32_t x, int32_t y, float rangeSquared);
// The same for an object's POSITION.
bool IsWithinRange(const GameObject& actor, const GameObject& object, float rangeSquared);
// Removes entry i and its value (nothing when either list is missing or i is outside them).
void RemoveEntry(GameObject& actor, const CandidateList& list, int32_t index);
// Writes the value into entry i and moves the entry forward while its value is not below the
// one before it; answers the index the entry had before it moved.
int32_t StoreValueAndMove(GameObject& actor, const CandidateList& list, int32_t index, float value);
} // namespace candidates
