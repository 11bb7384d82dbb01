#pragma once
// The scripted actors' machine ("actor"): actors without needs of their own. They idle in the
// states a script or another system puts them in (2, 3 and 4), follow an interaction while
// its partner stays in place (16), and when they fall under gravity outside the protected
// states they die (18), decay and are removed.
#include "game/behaviour/StateMachine.h"

#include <cstdint>

class ActorController : public StateMachine
{
public:
    bool ProcessState(const ObjectPtr& object, StateEvent event, AIMessage* message,
                      int32_t state) override;
};
