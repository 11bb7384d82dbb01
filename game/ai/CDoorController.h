#pragma once
// "door": opens doors and gates for those they are meant for. On each update of a door it looks
// for an object near the door (the ground cells of the door's rectangle widened by 50 across
// and 100 along y) with one of the boolean variables the door's "openfor" list names, and moves
// the animation TIME of the door, and of the building the door belongs to, one update's worth
// of game time toward MAXTIME (open) or toward 0 (closed). An object whose PLAY is set, or that
// has no MAXTIME, plays by itself and is left alone. A door with MAINTENANCE opens only while
// its OPEN is set. A door without an "openfor" list, or whose rectangle has no cells, stays as
// it is.
#include "game/ai/AIController.h"

#include <cstdint>
#include <vector>

class CDoorController : public AIController
{
public:
    void UpdateObject(const ObjectPtr& door) override;

private:
    // The cells of the door being updated: a working list emptied by each update.
    std::vector<int32_t> m_Cells;
};
