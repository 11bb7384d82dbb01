#include "game/behaviour/VisitorAIController.h"

#include "game/behaviour/VisitorBehaviour.h"
#include "game/world/GameObject.h"

bool VisitorAIController::OnObjectAdded(const ObjectPtr& object)
{
    return StateMachine::OnObjectAdded(object);
}

bool VisitorAIController::OnObjectRemoved(const ObjectPtr& object)
{
    return StateMachine::OnObjectRemoved(object);
}

bool VisitorAIController::OnMachineStart()
{
    return true;
}

void VisitorAIController::OnMachineStop() {}

bool VisitorAIController::ProcessState(const ObjectPtr&, StateEvent, AIMessage*, int32_t)
{
    return false;
}

bool VisitorAIController::EnterPassage(const ObjectPtr&, const ObjectPtr&)
{
    return false;
}

bool VisitorAIController::ContinuePassage(const ObjectPtr&, const ObjectPtr&, bool& stepped)
{
    stepped = false;
    return false;
}

namespace visitorai
{
bool StairsUp(const ObjectPtr&, const ObjectPtr&)
{
    return false;
}

bool StairsDown(const ObjectPtr&, const ObjectPtr&)
{
    return false;
}

ObjectPtr FindWaitingVehicle(const ObjectPtr&)
{
    return nullptr;
}

bool BoardVehicle(const ObjectPtr&, const ObjectPtr&)
{
    return false;
}
} // namespace visitorai
