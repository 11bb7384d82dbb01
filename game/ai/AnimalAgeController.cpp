/*
 * Ages animals and derives their look from their age. For an animal that is not dead, UpdateObject
 * adds the controller's interval to the life count and to a running gestation; UpdateMorphState
 * then works out state and scale and, on a large enough change, stores them and registers the
 * animal anew with graphics, collision and object scan. Progress is kept in the object's own
 * variables, counted in ticks, while the settings are in months or years and are converted through
 * the calendar's ticks per day. The small queries compare the same counts and change nothing.
 */
#include "game/ai/AnimalAgeController.h"

#include "game/ai/AISystemImpl.h"
#include "game/ai/ColliderScanController.h"
#include "game/ai/GlobalDateImpl.h"
#include "game/ai/NavigationRequests.h"
#include "game/ai/ObjectScanController.h"
#include "game/economy/MessageSystemImpl.h"
#include "game/economy/StatisticImpl.h"
#include "game/graphics/GraphicSystemImpl.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/ParameterKeys.h"

#include <cmath>
#include <string>
#include <vector>

namespace
{
// Twelve of these months make the year below, 12 x 30 = 360, so spans in months and ages in years
// agree.
constexpr int64_t kDaysPerMonth = 30;
constexpr int64_t kDaysPerYear = 360;
constexpr float kMorphTolerance = 0.03f;

int64_t TicksPerDay()
{
    const int64_t ticks = GLOBALDATE().GetTicksPerDay();
    // At least 1, because the days-left functions divide by this value.
    return ticks > 0 ? ticks : 1;
}

// An integer setting of an animal: object files declare them as long; int and short are read
// too.
int64_t ReadInteger(const GameObject& object, int32_t id, bool& found)
{
    // The first type that exists wins; found ends up telling whether one of the three did, and the
    // value is 0 when none did.
    const int32_t value = object.FindLongVariable(id, found);
    if (found)
        return value;
    const int32_t intValue = object.FindIntVariable(id, found);
    if (found)
        return intValue;
    const int16_t shortValue = object.FindShortVariable(id, found);
    return found ? shortValue : 0;
}

int64_t ReadInteger(const GameObject& object, int32_t id)
{
    bool found = false;
    return ReadInteger(object, id, found);
}

int64_t LifeCount(const GameObject& object)
{
    bool found = false;
    return object.FindInt64Variable(LIFECOUNT, found);
}

int64_t GestationCount(const GameObject& object)
{
    bool found = false;
    return object.FindInt64Variable(GESTATIONCOUNT, found);
}

int64_t HatchTicks(const GameObject& object)
{
    bool found = false;
    const int64_t months = ReadInteger(object, DURATIONHATCH, found);
    // 2 months at 100 ticks a day give 2 x 30 x 100 = 6000. Without the setting the length is 0,
    // so a life count from 0 up is never within it.
    return found ? months * kDaysPerMonth * TicksPerDay() : 0;
}

int64_t AbilityTicks(const GameObject& object)
{
    return ReadInteger(object, AGEABILITY) * kDaysPerYear * TicksPerDay();
}

int64_t SenilityThreshold(const GameObject& object)
{
    // One month before the age of death: with 100 ticks a day and AGEDEAD 10, 360000 - 3000 =
    // 357000. A missing AGEDEAD gives a negative threshold, which a life count from 0 up has
    // already passed.
    return ReadInteger(object, AGEDEAD) * kDaysPerYear * TicksPerDay() -
           kDaysPerMonth * TicksPerDay();
}

void PostNews(const GameObject& object, const char16_t* label)
{
    bool found = false;
    const std::u16string& name = object.FindWStringVariable(OBJECTNAME, found);
    MESSAGESYSTEM().AddMessage(label, object.GetId(), false, name);
}

int32_t ReadState(const GameObject& object, int32_t id)
{
    bool found = false;
    return object.FindLongVariable(id, found);
}

void SetAgeFloat(GameObject& object, int32_t id, float value)
{
    if (float* member = object.FindFloatVariable(id))
        *member = value;
}
} // namespace

bool AnimalAgeController::IsDeadState(const ObjectPtr& object)
{
    bool found = false;
    const int32_t state = object->FindLongVariable(AISTATE, found);
    // An object without the state variable counts as dead.
    return !found || state == kDeadState;
}

bool AnimalAgeController::IsGestating(const ObjectPtr& object)
{
    // -1 marks no gestation; 0 is one that has just started.
    return GestationCount(*object) != -1;
}

void AnimalAgeController::StartGestation(const ObjectPtr& object)
{
    if (int64_t* count = object->FindInt64Variable(GESTATIONCOUNT))
        *count = 0;
}

void AnimalAgeController::EndGestation(const ObjectPtr& object)
{
    if (int64_t* count = object->FindInt64Variable(GESTATIONCOUNT))
        *count = -1;
}

void AnimalAgeController::AdvanceGestation(const ObjectPtr& object, int64_t ticks)
{
    if (int64_t* count = object->FindInt64Variable(GESTATIONCOUNT))
        if (*count >= 0)
            *count += ticks;
}

bool AnimalAgeController::IsOlderThanAgeDead(const ObjectPtr& object)
{
    return LifeCount(*object) >= ReadInteger(*object, AGEDEAD) * kDaysPerYear * TicksPerDay();
}

int32_t AnimalAgeController::GetGestationDaysLeft(const ObjectPtr& object)
{
    const int64_t length = ReadInteger(*object, DURATIONGESTATION) * kDaysPerMonth * TicksPerDay();
    const int64_t left = length - GestationCount(*object);
    // An overdue gestation gives 0, and part days are cut off: at 100 ticks a day, 250 ticks left
    // are 2 days.
    return static_cast<int32_t>((left > 0 ? left : 0) / TicksPerDay());
}

int32_t AnimalAgeController::GetHatchDaysLeft(const ObjectPtr& object)
{
    const int64_t hatch = HatchTicks(*object);
    const int64_t life = LifeCount(*object);
    // Cut to whole days, so this is already 0 during the last day, while IsWithinHatchDuration
    // still holds.
    return life < hatch ? static_cast<int32_t>((hatch - life) / TicksPerDay()) : 0;
}

bool AnimalAgeController::IsWithinHatchDuration(const ObjectPtr& object)
{
    return LifeCount(*object) < HatchTicks(*object);
}

bool AnimalAgeController::IsYoungerThanHalfAgeAbility(const ObjectPtr& object)
{
    return LifeCount(*object) < AbilityTicks(*object) / 2;
}

bool AnimalAgeController::IsYoungerThanAgeAbility(const ObjectPtr& object)
{
    return LifeCount(*object) < AbilityTicks(*object);
}

void AnimalAgeController::UpdateObject(const ObjectPtr& object)
{
    if (ReadState(*object, AISTATE) != kDeadState)
    {
        const int64_t threshold = SenilityThreshold(*object);
        // Taken before the count grows, so that the news goes out only in the step that crosses
        // the threshold: with 357000, going from 356990 to 357010 posts it and the next step does
        // not.
        const bool was = LifeCount(*object) >= threshold;
        const int64_t ticks = GetInterval();
        if (int64_t* life = object->FindInt64Variable(LIFECOUNT))
            *life += ticks;
        AdvanceGestation(object, ticks);
        if (!was && LifeCount(*object) >= threshold)
            PostNews(*object, u"riskdieofsenility");
    }
    // Runs for dead animals as well, since decay also changes the look.
    UpdateMorphState(object);
}

void AnimalAgeController::UpdateMorphState(const ObjectPtr& object)
{
    GameObject& o = *object;
    int32_t state = kMorphPlain;
    float scale = 1.0f;
    float timeScale = 1.0f;
    bool found = false;

    const float decay = o.FindFloatVariable(DECAY, found);
    // Decay outranks age and sex: both scales stay at 1 and TIME carries the decay, while the
    // other branch sets TIME to -1.
    if (found && decay > 0.1f)
    {
        state = kMorphDecayed;
        SetAgeFloat(o, TIME, decay);
    }
    else
    {
        const int64_t life = LifeCount(o);
        const int64_t ability = AbilityTicks(o);
        const int64_t hatch = HatchTicks(o);
        // Later assignments to the state win: sex gives the base, mutation or else youth replaces
        // it, and egg replaces them all.
        const int16_t sex = o.FindShortVariable(SEX, found);
        if (sex == 0)
        {
            state = kMorphFemale;
            const float female = o.FindFloatVariable(SCALEFEMALE, found);
            if (found)
                scale = female;
        }
        else if (sex == 1)
        {
            state = kMorphMale;
            const float male = o.FindFloatVariable(SCALEMALE, found);
            if (found)
                scale = male;
        }
        const bool mutant = o.FindShortVariable(MUTATION, found) != 0;
        if (mutant)
            state = kMorphMutant;
        else if (IsYoungerThanHalfAgeAbility(object))
            state = kMorphYoung;

        if (life < hatch)
            state = kMorphEgg;
        else if (life < ability)
        {
            const float baby = o.FindFloatVariable(SCALEBABY, found);
            const float b = found ? baby : 0.5f;
            // Integer division makes growth go in ten steps. With SCALEBABY 0.5 and 37 percent of
            // the ability age lived, step is 3 and the factor 0.5 + 0.5 x 0.3 = 0.65. For a life
            // count from 0 up, the branch condition keeps the divisor above 0.
            const int64_t step = life * 10 / ability;
            scale *= b + (1.0f - b) * static_cast<float>(step) * 0.1f;
        }

        // Half size gives a time scale of 2; a scale of 0 or less has no usable inverse and leaves
        // it at 1.
        if (scale > 0.0f)
            timeScale = 1.0f / scale;
        if (mutant)
        {
            const std::vector<std::string>& textures = o.FindStringListVariable(TEXTURELIST, found);
            if (found && !textures.empty())
                if (int32_t* index = o.FindLongVariable(TEXTUREINDEX))
                    *index = 0;
        }
        SetAgeFloat(o, TIME, -1.0f);
    }

    const int32_t old = o.FindMorphStateVariable(MORPHSTATE, found);
    const float oldScale = o.FindFloatVariable(MORPHSCALE, found);
    const float oldTimeScale = o.FindFloatVariable(MORPHTIMESCALE, found);
    // The comparison is with the stored values, which an early return leaves alone, so small
    // changes add up until they pass the tolerance.
    if (state == old && std::fabs(scale - oldScale) < kMorphTolerance &&
        std::fabs(timeScale - oldTimeScale) < kMorphTolerance)
        return;
    // Indoors only an egg may change. For others nothing is stored, so the change stays pending
    // until an update finds INDOOR cleared.
    if (o.GetBoolVariable(INDOOR) && old != kMorphEgg)
        return;

    if (state != old && old == kMorphEgg && !o.GetBoolVariable(ENVIRONMENTANIMAL))
    {
        // An egg that decays is no birth. Storing the new state below keeps the same hatching from
        // being counted again.
        if (state == kMorphMutant || state == kMorphYoung)
        {
            STATISTIC().AddBirth(object);
            PostNews(o, state == kMorphMutant ? u"mutant" : u"hatch");
        }
    }

    if (MorphState* morph = o.FindMorphStateVariable(MORPHSTATE))
        *morph = MorphState(state);
    SetAgeFloat(o, MORPHSCALE, scale);
    SetAgeFloat(o, MORPHTIMESCALE, timeScale);

    // On false the new state and scales stay stored, but movement, registrations and scan are left
    // alone.
    if (!o.ReadDistanceSettings())
        return;
    StopMoving(object);
    if (HasAgent(object))
    {
        const uint32_t id = o.GetId();
        // The id stays the same, so the old entries go before new ones are made. The object scan
        // hears of the departure once the collision system has dropped the animal, and of the
        // arrival once it is back there.
        GRAPHICSYSTEM().RemoveObject(id);
        COLLISIONSYSTEM().RemoveGameObject(id);
        AISYSTEM().UpdateCellLists(object);
        COLLISIONSYSTEM().AddGameObject(object);
        AISYSTEM().UpdateInteractors(object);
        GRAPHICSYSTEM().AddObject(object);
    }
    // The animal's own object scan starts again at its new size.
    ObjectScanController::ResetScan(object);
}
