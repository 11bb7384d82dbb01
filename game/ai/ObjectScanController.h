#pragma once
// The object-scan controller ("objectscan"): finds the objects and ground cells around each of
// its actors and announces new objects to the actors near them. The AI system's object-scan
// notifications end in the entry points below.
//
// TODO: the scan itself (the actors' OBJECTSCANCENTER rings, NEWINTERACTORLIST and
// NEWCELLLIST) and the three announcements (AnnounceObject, AnnounceCellObject,
// ResetScansAround) are not built yet; until they are, they change nothing.
#include "game/ai/AIController.h"

class ObjectScanController : public AIController
{
public:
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
};
