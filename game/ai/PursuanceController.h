#pragma once
// The pursuance controller ("pursue") keeps an actor's approach to a moving target up to date.
// While the actor follows its interactor (state 6 of the animal, visitor and staff machines),
// each staggered update checks whether the target has left the place or the heading recorded
// when the approach was planned; if so the actor's own machine plans the approach again. When
// no way is found the actor gives up: its navigation stops, its run, dive and fly modes go off
// and it returns to state 2.
#include "game/ai/AIController.h"

#include <memory>

class GameObject;

class PursuanceController : public AIController
{
public:
    bool LoadSettings() override { return true; }
    void OnStop() override {}
    bool OnObjectAdded(const ObjectPtr&) override { return true; }
    bool OnObjectRemoved(const ObjectPtr&) override { return true; }
    void UpdateObject(const ObjectPtr& actor) override;
};

// Whether the target has left the actor's recorded INTERACTORPOS / INTERACTORDIR by more than
// the actor's INTERACTORDIFF tolerates: farther than half of it, or turned by more than 22.5
// degrees. With a tolerance of 0 any change counts. The headings are compared unwrapped.
bool HasPursuitTargetMoved(const GameObject& target, const GameObject& actor);
