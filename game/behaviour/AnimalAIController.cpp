#include "game/behaviour/AnimalAIController.h"

bool AnimalAIController::GoToObject(const ObjectPtr& animal, const ObjectPtr& object,
                                    AnimCode animation)
{
    bool moving = false;
    bool door = false;
    return GoToObject(animal, object, animation, moving, door);
}

bool AnimalAIController::ProcessState(const ObjectPtr&, StateEvent, AIMessage*, int32_t)
{
    return false;
}

bool AnimalAIController::TryClimbUp(const ObjectPtr&, const ObjectPtr&)
{
    return false;
}
bool AnimalAIController::ClimbDown(const ObjectPtr&, const ObjectPtr&)
{
    return false;
}
bool AnimalAIController::UseIndoorInteractor(const ObjectPtr&, const ObjectPtr&)
{
    return false;
}
bool AnimalAIController::TryRestIndoors(const ObjectPtr&, const ObjectPtr&)
{
    return false;
}
