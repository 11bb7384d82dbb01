#pragma once
// The object-scan controller ("objectscan"): tells every scanning actor which usable objects
// and which interesting ground cells lie around it, and tells those objects who is near. It
// only appends object ids to the actor's NEWINTERACTORLIST and cell indexes to its
// NEWCELLLIST; the interactor and cell list controllers file them into ranked lists.
//
// Scans walk the partition cells in square rings around the actor's CELL, out to 15 rings.
// The first update (and every one after OBJECTSCANCENTER was reset to -1) scans them all;
// after that only the cells that came into range as the actor moved. The AI system's object
// notifications end in the entry points below, so that actors near a placed, moved or removed
// object learn of it.
#include "game/ai/AIController.h"

#include <cstdint>

class ObjectScanController : public AIController
{
public:
    static constexpr int32_t kRings = 15;

    bool LoadSettings() override { return true; }
    void OnStop() override {}
    bool OnObjectAdded(const ObjectPtr&) override { return true; }
    bool OnObjectRemoved(const ObjectPtr&) override { return true; }
    void UpdateObject(const ObjectPtr& actor) override;
    // Nothing a scan does changes an object's interactor flags or moves an object between
    // cells, so during one update walk each object's IsUsable is asked once, and each cell's
    // having occupants, a usable one among them and ground to report are learnt once, for the
    // scans that follow.
    void BeginUpdate() override;
    void EndUpdate() override;

    // A usable or ground-cell object without a NEWINTERACTORLIST of its own makes a full scan
    // around it, so that the actors near it learn of it.
    virtual void AnnounceObject(const ObjectPtr& object);
    // The announcement for ground-cell objects only.
    virtual void AnnounceCellObject(const ObjectPtr& object);
    // The objects in the partition cells around the object's CELL make a full scan on their
    // next update.
    virtual void ResetScansAround(const ObjectPtr& object);
    // The cell-change and object-created notifications end here: no effect.
    virtual void OnCellChange(const ObjectPtr& object);
    virtual void OnObjectCreated(const ObjectPtr& object);
    // The object makes a full scan on its next update (when it has OBJECTSCANCENTER).
    static void ResetScan(const ObjectPtr& object);

    // One of the four interactor-side flags is set.
    static bool IsUsable(const GameObject& object);
    // One of the six ground flags is set and the object's CELL has no occupant.
    static bool IsGroundCellObject(const GameObject& object);
    // Not occupied, and holds ground of a kind from rock side to lawn (frontiers are not).
    static bool IsScannableCell(int32_t cell);
    // Visits the cell for the scanner: the cell into its NEWCELLLIST, the usable objects
    // standing there into its NEWINTERACTORLIST and the scanner into theirs.
    static void VisitCell(const ObjectPtr& scanner, int32_t cell);
    // Rings 15 down to 0 around the scanner's CELL.
    static void FullScan(const ObjectPtr& scanner);
    // Rings 15 down to 0 around the scanner's CELL, visiting only the cells farther than 15
    // cells from the cell `previous`, until a ring visits none.
    static void IncrementalScan(const ObjectPtr& scanner, int32_t previous);

private:
    struct ScanState;
    // False for a cell of a ring whose visit is known to do nothing for the scan.
    class RingFilter;
    static void Visit(ScanState& scan, int32_t cell);
};
