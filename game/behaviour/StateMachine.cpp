/*
 * Runs a game object through numbered states by handing events to ProcessState and carrying out
 * the state changes requested meanwhile. HandleEvent settles a pending change, calls the handlers
 * and settles changes again. ChangeAIState only notes a request in the object's variables, so a
 * handler finishes its work in the old state before the loop moves on.
 */
#include "game/behaviour/StateMachine.h"

#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"

namespace
{
bool IsChangePending(const GameObject& object)
{
    return object.GetBoolVariable(AISTATECHANGE);
}

int32_t GetTargetState(const GameObject& object)
{
    bool found = false;
    return object.FindLongVariable(AISTATETARGET, found);
}
} // namespace

void ChangeAIState(GameObject& object, int32_t state)
{
    if (int32_t* target = object.FindLongVariable(AISTATETARGET))
        *target = state;
    if (bool* change = object.FindBoolVariable(AISTATECHANGE))
        *change = true;
}

int32_t GetAIState(const GameObject& object)
{
    bool found = false;
    return object.FindLongVariable(AISTATE, found);
}

bool StateMachine::LoadSettings()
{
    OnMachineStart();
    return true;
}

void StateMachine::OnStop()
{
    OnMachineStop();
}

bool StateMachine::OnObjectAdded(const ObjectPtr& object)
{
    HandleEvent(object, StateEvent::Enter, nullptr);
    return true;
}

bool StateMachine::OnObjectRemoved(const ObjectPtr&)
{
    return true;
}

void StateMachine::UpdateObject(const ObjectPtr& object)
{
    HandleEvent(object, StateEvent::Tick, nullptr);
    DispatchDueMessages();
}

bool StateMachine::HandleEvent(const ObjectPtr& object, StateEvent event, AIMessage* message)
{
    if (!object)
        return false;
    RunTransitions(object);
    // The id is read now because a handler may destroy the object; afterwards the manager is asked
    // by id whether it still exists.
    const uint32_t id = object->GetId();
    const int32_t state = GetAIState(*object);
    // A tag of 0 or less passes in every state, so a self message sent from state 0 is not
    // filtered.
    if (message && message->stateTag > 0 && message->stateTag != state)
        return false;
    if (!ProcessState(object, event, message, state))
        ProcessState(object, event, message, AIStates::Global);
    else if (event == StateEvent::Tick)
        ProcessState(object, StateEvent::Tick, nullptr, AIStates::Global);
    if (GAMEOBJECTMANAGER().HasObject(id))
        RunTransitions(object);
    return true;
}

void StateMachine::RunTransitions(const ObjectPtr& object)
{
    if (!object || !IsChangePending(*object))
        return;
    const uint32_t id = object->GetId();
    GameObjectManager& manager = GAMEOBJECTMANAGER();
    // The variables are looked up again after every handler: a handler may change the object.
    for (int32_t pass = 0; pass < kMaxTransitions; ++pass)
    {
        // Cleared before Leave, so that a request made by the Leave or Enter handler sets it again
        // and is seen below.
        if (bool* change = object->FindBoolVariable(AISTATECHANGE))
            *change = false;
        ProcessState(object, StateEvent::Leave, nullptr, GetAIState(*object));
        if (!manager.HasObject(id))
            return;
        // Read only after Leave, whose handler may redirect the change: with 5 requested and Leave
        // asking for 2, state 2 is entered.
        const int32_t target = GetTargetState(*object);
        if (int32_t* state = object->FindLongVariable(AISTATE))
            *state = target;
        ProcessState(object, StateEvent::Enter, nullptr, GetAIState(*object));
        if (!manager.HasObject(id))
            return;
        if (!IsChangePending(*object))
            return;
    }
}

void StateMachine::SendSelfMessage(const ObjectPtr& object, int32_t code, int64_t delay)
{
    if (!object)
        return;
    PostMessage(object, code, object->GetId(), delay, GetAIState(*object));
}
