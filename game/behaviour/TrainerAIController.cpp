#include "game/ai/NavigationVariables.h"
#include "game/ai/NeedTables.h"
#include "game/behaviour/StaffTrades.h"
#include "game/construction/LinkedObjects.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"

#include <memory>

namespace
{
constexpr int32_t kNeedPerform = 9;
// What one training step takes off the animal's wish to perform.
constexpr float kTrainingStep = 0.5f;

// The animal's partner (its INTERACTORID) is a trick device: a FEAT object itself or one with
// FEAT objects linked to it.
bool AtTrickDevice(const GameObject& animal)
{
    const std::shared_ptr<GameObject> partner = GAMEOBJECTMANAGER().FindObject(
        static_cast<uint32_t>(navvar::GetObjectId(animal, INTERACTORID)));
    return partner && (partner->GetBoolVariable(FEAT) || LinkedObjects::Count(partner, FEAT) > 0);
}
} // namespace

AnimCode TrainerAIController::GetObjectAction(const ObjectPtr&, const ObjectPtr& target, NeedCode,
                                              float& score)
{
    score = 0.0f;
    if (!target || !target->GetBoolVariable(ANIMAL) || !target->HasFloatVariable(SATPERFORM))
        return ANIM_NONE;
    const GameObject& animal = *target;
    // Only a content animal is trained.
    if (navvar::GetFloat(animal, SATISFACTION) < 1.0f)
        return AnimCode(kTrainAnimation);
    const float perform = navvar::GetFloat(animal, SATPERFORM);
    if (AtTrickDevice(animal))
        score = 1.0f - perform;
    else if (perform > NeedTables::GetSatisfactionThreshold(kNeedPerform))
        score = 2.0f * perform;
    if (animal.GetBoolVariable(INDOOR))
        score = 0.0f;
    return AnimCode(kTrainAnimation);
}

bool TrainerAIController::DoWork(const ObjectPtr& staff, const ObjectPtr& target)
{
    if (!staff || !target || stafftrades::WorkAnimation(*staff) != kTrainAnimation ||
        AtTrickDevice(*target))
        return false;
    float* perform = target->FindFloatVariable(SATPERFORM);
    if (!perform)
        return false;
    *perform -= kTrainingStep;
    if (*perform > 0.0f)
        return true;
    *perform = 0.0f;
    return false;
}
