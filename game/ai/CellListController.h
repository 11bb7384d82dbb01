#pragma once
// "celllist": the ground-cell counterpart of "interactorlist". Files the cell indexes that the
// object scan left in an actor's NEWCELLLIST into the cell lists of the needs served by the
// ground itself (rock sides to jump on, water sides to drink at, water to swim in, mud, lawn)
// and, for visitors, the way sides, then re-rates one entry of each relevant list in turn with
// the cell's object of the list's kind standing in for the cell.
#include "game/ai/AIController.h"
#include "game/ai/InteractorListController.h"

#include <cstdint>

class CellListController : public AIController
{
public:
    // One cell list: the need it serves (0 for the way sides), the kind of ground and the
    // list's variables.
    struct CellListKind
    {
        int32_t need = 0;
        int32_t cellKind = 0;
        CandidateList list;
    };

    // maxrange from "maxrange" (100 without it) and its square.
    bool LoadSettings() override;
    void OnStop() override {}
    bool OnObjectAdded(const ObjectPtr&) override { return true; }
    bool OnObjectRemoved(const ObjectPtr&) override { return true; }
    void UpdateObject(const ObjectPtr& actor) override;

    float GetMaxRange() const { return m_MaxRange; }
    float GetMaxRangeSquared() const { return m_MaxRangeSquared; }

    // The cell list of a need (2 jump, 16 water, 6 swim, 14 wallow, 17 forage); null for
    // every other code.
    static const CellListKind* FindCellList(int32_t need);
    // The way-side list of visitors.
    static const CellListKind& GetWaysideList();

    // Appends the cell with value 0 unless listed; with a value above 0 and the cell within
    // 1000 units of the actor's CELL, the cursor moves to the new entry.
    static void AddCellCandidate(const ObjectPtr& actor, const CandidateList& list, int32_t cell,
                                 float value);
    // 1 for need 0, else the behaviour machine's score for the cell object; 0 for an actor of
    // no known kind.
    static float RateCell(const ObjectPtr& actor, const ObjectPtr& cellObject, int32_t need);
    // The length of the path to a usable side of the cell object; for water no lower depth
    // limit.
    static bool FindPathLengthToCell(const ObjectPtr& actor, const ObjectPtr& cellObject,
                                     float& length);
    // Empties NEWCELLLIST into the lists.
    void FileNewCells(const ObjectPtr& actor);
    // Re-rates the entry under the cursor (effort 0: only the cursor advances).
    void RefreshCellList(const ObjectPtr& actor, const CellListKind& kind, int32_t effort);

private:
    float m_MaxRange = 100.0f;
    float m_MaxRangeSquared = 10000.0f;
    // During an update: the search area is still to be set before the next rating that may
    // search.
    bool m_AreaPending = false;
};
