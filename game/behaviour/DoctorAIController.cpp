/*
 * Rates how badly a target needs a doctor and heals it in fixed steps. GetObjectAction scores a
 * patient by the greater of its missing health and its injury. DoWork applies one step while the
 * staff member plays the treating animation and returns true as long as another step is needed.
 */
#include "game/ai/NavigationVariables.h"
#include "game/behaviour/StaffTrades.h"
#include "game/behaviour/StateMachine.h"
#include "game/world/GameObject.h"
#include "game/world/ParameterKeys.h"

#include <algorithm>

namespace
{
// What one treatment step heals and cures.
constexpr float kTreatment = 0.2f;

// A target without AISTATE counts as alive, whatever value the lookup hands back.
bool IsDead(const GameObject& patient)
{
    bool found = false;
    return patient.FindLongVariable(AISTATE, found) == AIStates::Dead && found;
}
} // namespace

AnimCode DoctorAIController::GetObjectAction(const ObjectPtr&, const ObjectPtr& target, NeedCode,
                                             float& score)
{
    score = 0.0f;
    if (!target)
        return ANIM_NONE;
    const GameObject& t = *target;
    const bool hasHealth = t.HasFloatVariable(HEALTH);
    const bool hasInjury = t.HasFloatVariable(INJURY);
    if (t.GetBoolVariable(ENVIRONMENTANIMAL) || (!hasHealth && !hasInjury) || IsDead(t))
        return ANIM_NONE;
    const float health = navvar::GetFloat(t, HEALTH, 1.0f);
    const float injury = navvar::GetFloat(t, INJURY);
    // The two values are not added: HEALTH 0.7 and INJURY 0.5 first give 0.3 and then 0.5.
    if (health < 1.0f)
        score = 1.0f - health;
    if (injury > 0.0f && injury > score)
        score = injury;
    if (t.GetBoolVariable(INDOOR))
        score = 0.0f;
    return AnimCode(kTreatAnimation);
}

bool DoctorAIController::DoWork(const ObjectPtr& staff, const ObjectPtr& target)
{
    if (!staff || !target || stafftrades::WorkAnimation(*staff) != kTreatAnimation ||
        IsDead(*target))
        return false;
    GameObject& t = *target;
    float health = navvar::GetFloat(t, HEALTH, 1.0f);
    float injury = navvar::GetFloat(t, INJURY);
    if (health < 1.0f || injury > 0.0f)
    {
        // Both values are clamped to their healthy ends. HEALTH 0.9 and INJURY 0.3 become 1.0 and
        // 0.1, which asks for one more step.
        health = std::min(health + kTreatment, 1.0f);
        injury = std::max(injury - kTreatment, 0.0f);
        navvar::SetFloat(t, HEALTH, health);
        navvar::SetFloat(t, INJURY, injury);
    }
    return health < 1.0f || injury > 0.0f;
}
