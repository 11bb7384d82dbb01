/*
 * Scores waste and waste containers for a garbageman and carries out the job that belongs to the
 * animation being played. Both kinds of target are judged by DECAY, but in opposite directions.
 */
#include "game/ai/NavigationVariables.h"
#include "game/behaviour/StaffTrades.h"
#include "game/construction/BuildTools.h"
#include "game/world/GameObject.h"
#include "game/world/ParameterKeys.h"

namespace
{
// A waste container's DECAY is the part of it still free: below this it wants emptying.
constexpr float kContainerNearlyFull = 0.2f;
} // namespace

AnimCode GarbagemanAIController::GetObjectAction(const ObjectPtr&, const ObjectPtr& target,
                                                 NeedCode, float& score)
{
    score = 0.0f;
    if (!target)
        return ANIM_NONE;
    const GameObject& t = *target;
    const float decay = navvar::GetFloat(t, DECAY);
    if (t.GetBoolVariable(WASTE))
    {
        // For loose waste a higher DECAY means more urgent work. A container at 0.1 scores 0.9,
        // while one at 0.5 still gets the emptying animation but scores 0.
        score = decay;
        return AnimCode(kPickUpAnimation);
    }
    if (t.GetBoolVariable(WASTECONTAINER))
    {
        if (decay < kContainerNearlyFull)
            score = 1.0f - decay;
        return AnimCode(kEmptyAnimation);
    }
    return ANIM_NONE;
}

bool GarbagemanAIController::DoWork(const ObjectPtr& staff, const ObjectPtr& target)
{
    if (!staff || !target)
        return false;
    switch (static_cast<int32_t>(stafftrades::WorkAnimation(*staff)))
    {
    case kEmptyAnimation:
        // A DECAY of 1 marks the container as entirely free again.
        if (navvar::GetFloat(*target, DECAY) < 1.0f)
            navvar::SetFloat(*target, DECAY, 1.0f);
        break;
    case kPickUpAnimation:
        BuildTools::DeleteObject(target->GetId(), false);
        break;
    default:
        break;
    }
    // Either job is finished in one step, so no further work is ever asked for.
    return false;
}
