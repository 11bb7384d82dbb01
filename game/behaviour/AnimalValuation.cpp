// What an animal could do at an object or a place and how good it would be: the animal
// machine's answers to the need-action questions. They read variables only.
#include "game/behaviour/AnimalAIController.h"

#include "game/ai/AnimalAgeController.h"
#include "game/ai/NavigationServices.h"
#include "game/ai/NavigationVariables.h"
#include "game/ai/NeedCodes.h"
#include "game/ai/NeedTables.h"
#include "game/behaviour/ActorWalk.h"
#include "game/construction/LinkedObjects.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"

#include <cstdint>

namespace
{
using ObjectPtr = std::shared_ptr<GameObject>;

constexpr int32_t kNeedJump = 2;
constexpr int32_t kNeedSwim = 6;
constexpr int32_t kNeedPerform = 9;
constexpr int32_t kNeedRest = 10;
constexpr int32_t kNeedPreen = 11;
constexpr int32_t kNeedDry = 15;
constexpr int32_t kNeedFlesh = 21;
constexpr int32_t kNeedFish = 22;
constexpr int32_t kNeedInsect = 25;
constexpr int32_t kNeedCopulate = 34;

constexpr int32_t kAnimFight = 117;
constexpr int32_t kAnimRest = 202;
constexpr int32_t kAnimRestInWater = 229;

constexpr int32_t kDeadState = 18;
// Land animals rest, preen and dry only where the water is shallower than this.
constexpr float kLandRestDepth = 2.0f;

// Shared exit for refusals: it clears the score too, so a caller never goes on with a value left
// from an earlier question.
AnimCode Fail(float& score)
{
    score = 0.0f;
    return ANIM_NONE;
}

// These needs can be met by a living target, which the default case of GetObjectAction treats
// differently from plain food.
bool IsLivingPreyNeed(int32_t need)
{
    return need == kNeedFlesh || need == kNeedFish || need == kNeedInsect;
}
} // namespace

// Starts from what the object offers for the need, reduces it by DECAY and lets the need's own
// case adjust or refuse it. An offer of 0.8 with DECAY 0.25 gives 0.6. ANIM_NONE means that the
// action is impossible, while an animation with score 0 means that it exists but is worth nothing
// now, so callers must look at both.
AnimCode AnimalAIController::GetObjectAction(const std::shared_ptr<GameObject>& animal,
                                             const std::shared_ptr<GameObject>& valued,
                                             NeedCode need, float& score)
{
    if (!animal)
        return Fail(score);
    ObjectPtr object = valued;
    // A door stands for the building behind it.
    if (object && object->GetBoolVariable(DOOR))
        object = GAMEOBJECTMANAGER().FindObject(LinkedObjects::FindFirst(object, BUILDING, 0));
    // Also catches a door without a building, since the lookup above has then replaced the object
    // with null.
    if (!object || !NeedTables::IsValidNeedCode(need) || !NeedCodes::HasObjectList(need))
        return Fail(score);
    const int32_t offer = NeedTables::GetOfferVariable(need);
    if (offer == NeedTables::kNoVariable || !object->HasFloatVariable(offer))
        return Fail(score);
    // Objects that charge a fee serve visitors only.
    if (object->HasVariable(FEE))
        return Fail(score);

    const GameObject& o = *object;
    const GameObject& a = *animal;
    score = navvar::GetFloat(o, offer);
    bool hasDecay = false;
    const float decay = o.FindFloatVariable(DECAY, hasDecay);
    if (hasDecay)
        score *= 1.0f - decay;
    if (o.GetBoolVariable(ACTOR) && o.GetBoolVariable(INDOOR))
        score = 0.0f;
    bool hasOpen = false;
    // Only an object that has OPEN and has it false counts as closed. One without the variable
    // keeps its score.
    const bool open = o.FindBoolVariable(OPEN, hasOpen);
    if (hasOpen && !open)
        score = 0.0f;

    AnimCode animation = NeedTables::GetNeedAnimation(need);
    switch (static_cast<int32_t>(need))
    {
    case kNeedSwim:
    {
        // The needed depth grows with the animal: SWIMDEPTH 40 at MORPHSCALE 0.5 asks for 20.
        // Water of depth 50 then multiplies the score by 0.5 and depth 200 by 2, with no upper
        // limit here.
        const float needed = navvar::GetFloat(a, SWIMDEPTH) * navvar::GetFloat(a, MORPHSCALE);
        const float depth = navvar::GetFloat(o, WATERDEPTH);
        if (depth < needed)
            return Fail(score);
        score *= depth * 0.01f;
        break;
    }
    case kNeedPerform:
    {
        // Training pays most between the object's two levels.
        const float level = navvar::GetFloat(a, TRAINLEVEL);
        // With levels 2 and 5, an animal at level 1 scores 0, one at 2 gets ten times the score,
        // and one at 5 keeps the plain score because the upper level is excluded.
        if (level < navvar::GetFloat(o, MINTRAINLEVEL))
            score = 0.0f;
        else if (level < navvar::GetFloat(o, MAXTRAINLEVEL))
            score *= 10.0f;
        break;
    }
    case kNeedJump:
        if (GetJumpHeightOver(animal, object) <= 0.0f)
            return Fail(score);
        break;
    case kNeedCopulate:
    {
        const int32_t satisfaction = NeedTables::GetSatisfactionVariable(kNeedCopulate);
        // The asking animal must have SEX 1 and the target SEX 0, so the action is only ever
        // offered from one side. The target must also be old enough and have a satisfaction no
        // higher than the threshold.
        if (navvar::GetShort(a, SEX) != 1 || navvar::GetShort(o, SEX) != 0 ||
            AnimalAgeController::IsYoungerThanAgeAbility(object) ||
            navvar::GetFloat(o, satisfaction) > NeedTables::GetSatisfactionThreshold(kNeedCopulate))
            return Fail(score);
        break;
    }
    default:
        // A target that is none of these three kinds is ordinary food and keeps its score and the
        // need's animation.
        if (IsLivingPreyNeed(need) &&
            (o.GetBoolVariable(VISITOR) || o.GetBoolVariable(ANIMAL) || o.GetBoolVariable(STAFF)))
        {
            // This test comes before the one for the dead state, so a visitor with full INJURY is
            // refused even when dead.
            if (o.GetBoolVariable(VISITOR) && navvar::GetFloat(o, INJURY) >= 1.0f)
                return Fail(score);
            if (navvar::GetLong(o, AISTATE) == kDeadState)
                break; // the carcass is eaten
            // The hunter must be strictly stronger. At equal STRENGTH the target scores 0, and the
            // animation stays that of the need instead of the fight.
            if (navvar::GetFloat(a, STRENGTH) > navvar::GetFloat(o, STRENGTH))
                animation = static_cast<AnimCode>(kAnimFight);
            else
                score = 0.0f;
        }
        break;
    }
    return animation;
}

AnimCode AnimalAIController::FindObjectAction(const std::shared_ptr<GameObject>& animal,
                                              const std::shared_ptr<GameObject>& object,
                                              float& score)
{
    // The qualified name is required: a plain call would reach this same method again and recurse
    // without end.
    return NeedActionInterface::FindObjectAction(animal, object, score);
}

// Answers only needs without an object list, while GetObjectAction answers only those with one, so
// no need is served by both. A cell of -1 is no place and is refused.
AnimCode AnimalAIController::GetPlaceAction(const std::shared_ptr<GameObject>& animal,
                                            const cPosition& position, NeedCode need, float& score)
{
    if (!animal || position.cell == -1 || !NeedTables::IsValidNeedCode(need) ||
        NeedCodes::HasObjectList(need))
        return Fail(score);
    float least = -1.0f;
    float greatest = -1.0f;
    NeedActionInterface::GetPlaceDepthLimits(animal, least, greatest);
    const bool swimmer = animal->GetBoolVariable(WATERNAVIGATOR);
    // Only the upper limit is replaced for these three needs; the lower one stays as the shared
    // limits gave it.
    if (!swimmer && (need == kNeedRest || need == kNeedDry || need == kNeedPreen))
        greatest = kLandRestDepth;
    if (!NeedActionInterface::IsWaterDepthInRange(position, least, greatest))
        return Fail(score);
    // A place either suits or does not, so suitable places all score the same.
    score = 1.0f;
    AnimCode animation = NeedTables::GetNeedAnimation(need);
    // Swimmers share the need's table entry with land animals, so the rest animation is exchanged
    // here for the one played in water, as TryRest also does.
    if (animation == kAnimRest && swimmer)
        animation = static_cast<AnimCode>(kAnimRestInWater);
    return animation;
}

AnimCode AnimalAIController::FindPlaceAction(const std::shared_ptr<GameObject>& animal,
                                             const cPosition& position, float& score)
{
    return NeedActionInterface::FindPlaceAction(animal, position, score);
}

// Compares squared distances in double, with the border included: an INFLUENCERADIUS of 10 accepts
// a squared distance of up to 100. A null animal reaches nothing.
bool AnimalAIController::IsInReach(const std::shared_ptr<GameObject>& animal,
                                   const cPosition& position)
{
    if (!animal)
        return false;
    bool found = false;
    const cPosition& own = animal->FindPositionVariable(POSITION, found);
    const double radius = navvar::GetFloat(*animal, INFLUENCERADIUS);
    return actorwalk::SquaredDistance(position, own) <= radius * radius;
}
