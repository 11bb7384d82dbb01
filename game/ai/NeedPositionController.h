#pragma once
// The need position controller ("needposition") remembers, for every need served at a place
// rather than by another object ("rest", "preen", "dry"), a good place: the variable "pos" +
// name. Each update the actor's own state machine is asked whether the actor's position suits
// the need; if it does, that position is remembered; if not, the remembered place is tested
// again and forgotten (its cell set to -1) when it no longer suits, is out of reach or cannot be
// reached.
#include "game/ai/AIController.h"

#include "platform/pathengine/Position.h"

class NeedActionInterface;

class NeedPositionController : public AIController
{
public:
    static constexpr float kSearchRadius = 3000.0f;

    bool LoadSettings() override { return true; }
    void OnStop() override {}
    bool OnObjectAdded(const ObjectPtr&) override { return true; }
    bool OnObjectRemoved(const ObjectPtr&) override { return true; }
    void UpdateObject(const ObjectPtr& object) override;

    // Whether an object of the actor's collision type, within its water-depth limits, can stand
    // at the position and a path leads there.
    static bool CanGetTo(const ObjectPtr& actor, const cPosition& position);

private:
    // The place of one need, tested at the actor's position `here`.
    void UpdatePlace(const ObjectPtr& actor, NeedActionInterface* machine, int32_t need,
                     const cPosition& here);
};
