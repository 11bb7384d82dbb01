/*
 * Lets a researcher collect genes from objects: GetObjectAction scores a target by what it offers
 * for the need, and each DoWork step moves part of the target's AMOUNT into the economy and
 * updates its DECAY.
 */
#include "game/actors/ActorServices.h"
#include "game/ai/NavigationVariables.h"
#include "game/ai/NeedTables.h"
#include "game/behaviour/StaffTrades.h"
#include "game/world/GameObject.h"
#include "game/world/ParameterKeys.h"

AnimCode ResearcherAIController::GetObjectAction(const ObjectPtr&, const ObjectPtr& target,
                                                 NeedCode need, float& score)
{
    score = 0.0f;
    const int32_t offer = NeedTables::GetOfferVariable(need);
    if (!target || offer == NeedTables::kNoVariable)
        return ANIM_NONE;
    const GameObject& t = *target;
    bool found = false;
    const float value = t.FindFloatVariable(offer, found);
    if (!found)
        return ANIM_NONE;
    score = value;
    // Nothing left to collect, or a living animal.
    bool hasAmount = false;
    // Only the score drops to zero; the collect animation is still returned, so a caller has to
    // look at the score as well.
    if (t.FindULongVariable(AMOUNT, hasAmount) == 0 ||
        (t.GetBoolVariable(ANIMAL) && !actors::IsDeadState(t)))
        score = 0.0f;
    return AnimCode(kCollectAnimation);
}

bool ResearcherAIController::DoWork(const ObjectPtr& staff, const ObjectPtr& target)
{
    if (!staff || !target || stafftrades::WorkAnimation(*staff) != kCollectAnimation)
        return false;
    GameObject& t = *target;
    bool found = false;
    uint32_t amount = t.FindULongVariable(AMOUNT, found);
    // The cap keeps the unsigned subtraction below from wrapping when less than a full step is
    // left.
    const uint32_t taken = amount >= kGenesPerStep ? kGenesPerStep : amount;
    amount -= taken;
    if (uint32_t* stored = t.FindULongVariable(AMOUNT))
        *stored = amount;
    ECOSIM().AddGene(static_cast<float>(taken));
    // A job object that never held any genes counts as used up.
    const uint32_t maxAmount = t.FindULongVariable(MAXAMOUNT, found);
    // amount is already reduced by this step: with 30 of 120 left, decay is 1 - 0.25 = 0.75.
    const float decay =
        maxAmount == 0 ? 1.0f : 1.0f - static_cast<float>(amount) / static_cast<float>(maxAmount);
    navvar::SetFloat(t, DECAY, decay);
    // False ends the job after a single step; TickWork then stands the researcher up and frees it.
    return false;
}
