#include "game/ai/NavigationVariables.h"
#include "game/behaviour/StaffTrades.h"
#include "game/construction/LinkedObjects.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"

#include <memory>

namespace
{
// Fences less decayed than this are not worth a visit.
constexpr float kWorthRepair = 0.1f;
// The decay one repair step takes off.
constexpr float kRepairStep = 0.5f;
} // namespace

AnimCode WorkmanAIController::GetObjectAction(const ObjectPtr&, const ObjectPtr& target, NeedCode,
                                              float& score)
{
    score = 0.0f;
    if (!target || !target->GetBoolVariable(FENCE) || !target->HasFloatVariable(DECAY))
        return ANIM_NONE;
    const float decay = navvar::GetFloat(*target, DECAY);
    if (decay >= kWorthRepair)
        score = decay;
    return AnimCode(kRepairAnimation);
}

bool WorkmanAIController::DoWork(const ObjectPtr& staff, const ObjectPtr& target)
{
    if (!staff || !target || stafftrades::WorkAnimation(*staff) != kRepairAnimation)
        return false;
    float* decay = target->FindFloatVariable(DECAY);
    if (!decay || *decay <= 0.0f)
        return false;
    *decay -= kRepairStep;
    if (*decay > 0.0f)
        return true;
    *decay = 0.0f;
    // The posts at both ends of the segment are mended with it.
    for (int32_t n = 0; n < 2; ++n)
        if (const std::shared_ptr<GameObject> jamb =
                GAMEOBJECTMANAGER().FindObject(LinkedObjects::FindFirst(target, JAMB, n)))
            navvar::SetFloat(*jamb, DECAY, 0.0f);
    return false;
}
