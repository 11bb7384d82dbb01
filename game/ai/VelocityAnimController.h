#pragma once
// The velocity animation controller ("velocityanim") runs an object's own animation at the pace
// of its movement: TIME advances only while the object moves forward (the x of its blended
// move), by a tenth of that move per second of game time, once per update whatever the
// interval. MAXTIME and LOOP end or wrap it as for the synchronised animation; without MAXTIME
// it grows without end. Attaching an object loads its sounds and loops its first one; detaching
// leaves that sound playing.
#include "game/ai/AIController.h"

class VelocityAnimController : public AIController
{
public:
    bool LoadSettings() override { return true; }
    void OnStop() override {}
    bool OnObjectAdded(const ObjectPtr& object) override;
    bool OnObjectRemoved(const ObjectPtr&) override { return true; }
    void UpdateObject(const ObjectPtr& object) override;
};
