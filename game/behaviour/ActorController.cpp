/*
 * Runs one state of the machine per call. The global state watches for a fall: once gravity has
 * hold of an actor in an unprotected state, it is stopped, its movement modes are cleared and it
 * goes to Dead, where its body decays. The other cases lead from Start to Free, or from a broken
 * interaction back to Free. The return value says whether the event was handled.
 */
#include "game/behaviour/ActorController.h"

#include "game/ai/NavigationRequests.h"
#include "game/ai/NavigationServices.h"
#include "game/ai/NavigationVariables.h"
#include "game/behaviour/ActorWalk.h"
#include "game/world/GameObject.h"
#include "game/world/ParameterKeys.h"

namespace
{
constexpr int32_t kDeadAnim = 200;
// The message code every machine's global state takes without acting on it.
constexpr int32_t kIgnoredMessage = 3;

// The states in which a falling actor does not die: the protected states and the one in which
// another part of the system holds it.
bool StaysAliveIn(int32_t state)
{
    return AIStates::IsProtected(state) || state == AIStates::Held;
}
} // namespace

bool ActorController::ProcessState(const ObjectPtr& object, StateEvent event, AIMessage* message,
                                   int32_t state)
{
    GameObject& o = *object;
    switch (state)
    {
    case AIStates::Global:
        // A null message counts as not handled.
        if (event == StateEvent::Message)
            return message && message->code == kIgnoredMessage;
        if (event != StateEvent::Tick)
            return false;
        if (!StaysAliveIn(GetAIState(o)) && GetGravityMode(object))
        {
            StopAt(object, kDeadAnim, nullptr, 0);
            SetRunMode(object, false);
            SetDiveMode(object, false);
            SetFlyMode(object, false);
            SetAvoidMode(object, false);
            ChangeAIState(o, AIStates::Dead);
        }
        return true;
    case AIStates::Start:
        if (event != StateEvent::Tick)
            return false;
        ChangeAIState(o, AIStates::Free);
        return true;
    case AIStates::Free:
    case AIStates::AtPartner:
    case AIStates::UpperLevel:
        // Nothing is done here, so the actor stays until something outside these cases changes its
        // state.
        return event == StateEvent::Tick;
    case AIStates::Interaction:
        if (event != StateEvent::Tick)
            return false;
        // An interactor id of 0 ends the interaction just as a partner out of place does.
        if (navvar::GetObjectId(o, INTERACTORID) == 0 || !IsInteractorInPlace(object))
        {
            StopMoving(object);
            ChangeAIState(o, AIStates::Free);
        }
        return true;
    case AIStates::Dead:
        if (event != StateEvent::Tick)
            return false;
        actorwalk::Decay(object, GetInterval(), actorwalk::WithoutDecay::Stay);
        return true;
    default:
        return false;
    }
}
