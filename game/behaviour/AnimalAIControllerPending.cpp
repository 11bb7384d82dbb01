// Placeholder bodies of the animal machine's decisions that are not written yet: each answers
// that it did nothing. Delete a body here when its real one is written in its own file.
#include "game/behaviour/AnimalAIController.h"

AnimCode AnimalAIController::GetObjectAction(const ObjectPtr&, const ObjectPtr&, NeedCode,
                                             float& score)
{
    score = 0.0f;
    return ANIM_NONE;
}

AnimCode AnimalAIController::FindObjectAction(const ObjectPtr& animal, const ObjectPtr& object,
                                              float& score)
{
    return NeedActionInterface::FindObjectAction(animal, object, score);
}

AnimCode AnimalAIController::GetPlaceAction(const ObjectPtr&, const cPosition&, NeedCode,
                                            float& score)
{
    score = 0.0f;
    return ANIM_NONE;
}

AnimCode AnimalAIController::FindPlaceAction(const ObjectPtr& animal, const cPosition& position,
                                             float& score)
{
    return NeedActionInterface::FindPlaceAction(animal, position, score);
}

bool AnimalAIController::IsInReach(const ObjectPtr&, const cPosition&)
{
    return false;
}

bool AnimalAIController::ChooseNeedAction(const ObjectPtr&, NeedCode& need, bool& moving,
                                          bool& door)
{
    need = NEED_NONE;
    moving = false;
    door = false;
    return false;
}

bool AnimalAIController::GoToObject(const ObjectPtr&, const ObjectPtr&, AnimCode, bool& moving,
                                    bool& door)
{
    moving = false;
    door = false;
    return false;
}

bool AnimalAIController::GoToPlaceAction(const ObjectPtr&, const cPosition&, NeedCode)
{
    return false;
}

bool AnimalAIController::ChooseFreeMove(const ObjectPtr&)
{
    return false;
}
