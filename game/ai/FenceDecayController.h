#pragma once
// "fencedecay": fence segments wear out. Each update raises a segment's DECAY by DECAYSPEED per
// game day up to MAXDECAY (1 without one), posts the news "decayed" once, on the update that
// reaches the limit, and lets the segment sag between its two end posts (the first two ids of
// LINKEDOBJECTS): its ends are refitted 2 x DIMENSION.z x DECAY below the posts' positions,
// keeping the side it faces. A segment without DECAY is left alone.
#include "game/ai/AIController.h"

class FenceDecayController : public AIController
{
public:
    bool LoadSettings() override { return true; }
    void OnStop() override {}
    bool OnObjectAdded(const ObjectPtr&) override { return true; }
    bool OnObjectRemoved(const ObjectPtr&) override { return true; }
    void UpdateObject(const ObjectPtr& object) override;

private:
    void Sag(const ObjectPtr& segment, float decay) const;
};
