// The animal's life cycle: death and its cause, conception on the male's copulating ticks, and
// the birth of a litter when a gestation is over. Every event is news for the player, except
// for the wild animals of the surroundings (ENVIRONMENTANIMAL).
#include "game/behaviour/AnimalAIController.h"

#include "engine/main/NiPoint3.h"
#include "game/ai/AILog.h"
#include "game/ai/AnimalAgeController.h"
#include "game/ai/NavigationRequests.h"
#include "game/ai/NavigationVariables.h"
#include "game/ai/NeedController.h"
#include "game/ai/NeedTables.h"
#include "game/construction/BuildTools.h"
#include "game/construction/LinkedObjects.h"
#include "game/economy/MessageSystemImpl.h"
#include "game/economy/StatisticImpl.h"
#include "game/editor/LeveleditorImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"

#include <cmath>
#include <string>
#include <vector>

namespace
{
constexpr AnimCode kAnimDead = AnimCode(200);
constexpr NeedCode kNeedWater = NeedCode(16);
constexpr NeedCode kNeedMineral = NeedCode(24);
constexpr NeedCode kNeedCopulate = NeedCode(34);
constexpr int32_t kHeld = 22;
// 2 pi as the single-precision constant of the birth rules.
constexpr double kTwoPi = static_cast<double>(6.2831855f);
// A litter larger than this comes from a damaged object file; it is cut to this size.
constexpr int64_t kMaxLitter = 64;
constexpr char16_t kSourceFile[] = u"AnimalLifeCycle.cpp";

NiPoint3 TranslationOf(const GameObject& object)
{
    bool found = false;
    return object.FindVec3Variable(TRANSLATION, found);
}

// A news message about the object, unless it is an animal of the surroundings.
void PostNews(const GameObject& object, const char16_t* label)
{
    if (object.GetBoolVariable(ENVIRONMENTANIMAL))
        return;
    bool found = false;
    const std::u16string& name = object.FindWStringVariable(OBJECTNAME, found);
    MESSAGESYSTEM().AddMessage(label, object.GetId(), false, name);
}

// The animal's satisfaction of the need: 0 when it has no such variable.
float Satisfaction(const GameObject& object, int32_t need, bool& found)
{
    found = false;
    const int32_t id = NeedTables::GetSatisfactionVariable(need);
    return id == NeedTables::kNoVariable ? 0.0f : object.FindFloatVariable(id, found);
}

} // namespace

const char16_t* AnimalAIController::DeathCause(const ObjectPtr& animal)
{
    const GameObject& a = *animal;
    if (navvar::GetFloat(a, HEALTH) <= 0.0f)
        return u"dieofillness";
    if (navvar::GetFloat(a, INJURY) >= 1.0f)
        return u"dieofinjury";
    const float heat = navvar::GetFloat(a, HEAT);
    if (heat >= 1.0f)
        return u"dieofsunstroke";
    if (heat <= -1.0f)
        return u"dieoffreeze";
    if (navvar::GetFloat(a, SATREST) <= 0.0f)
        return u"dieofdebility";
    if (AnimalAgeController::IsOlderThanAgeDead(animal))
        return u"dieofsenility";
    bool found = false;
    if (Satisfaction(a, kNeedWater, found) == 0.0f && found)
        return u"dieofthirst";
    if (IsStarving(a, 0.0f, false))
        return u"dieofstarvation";
    return nullptr;
}

bool AnimalAIController::IsStarving(const GameObject& animal, float limit, bool below)
{
    bool found = false;
    const std::vector<NeedCode>& needs = animal.FindNeedListVariable(NEEDLIST, found);
    bool any = false;
    for (const NeedCode need : needs)
    {
        if (!NeedController::IsNutritionNeed(need) || need == kNeedWater || need == kNeedMineral)
            continue;
        any = true;
        const float sat = Satisfaction(animal, need, found);
        if (below ? !(sat < limit) : sat > limit)
            return false;
    }
    return any;
}

bool AnimalAIController::CheckDeath(const ObjectPtr& animal)
{
    if (LEVELEDITOR().IsImmortal())
        return false;
    const char16_t* cause = DeathCause(animal);
    if (!cause)
        return false;
    PostNews(*animal, cause);
    StopAt(animal, kAnimDead, nullptr, 0);
    return true;
}

void AnimalAIController::TryConceive(const ObjectPtr& male)
{
    const ObjectPtr female = GetInteractor(male);
    if (!female || navvar::GetShort(*male, SEX) != 1 || navvar::GetShort(*female, SEX) != 0)
        return;
    const int32_t state = GetAIState(*female);
    if (state == AnimalState::Dead || state == kHeld)
        return;
    bool found = false;
    if (Satisfaction(*female, kNeedCopulate, found) <= 0.0f)
        return;
    // The chance test depends on the male's place only.
    const NiPoint3 at = TranslationOf(*male);
    const double r = std::fabs(std::fmod(static_cast<double>(at.x) * at.y, 100.0) * 0.01);
    if (r >= navvar::GetFloat(*female, CHANCEGESTATION))
        return;
    if (female->GetBoolVariable(STERILE) || male->GetBoolVariable(STERILE))
        return;
    if (AnimalAgeController::IsGestating(female))
        return;
    AnimalAgeController::StartGestation(female);
    PostNews(*female, u"pregnant");
}

void AnimalAIController::GiveBirth(const ObjectPtr& mother)
{
    const GameObject& m = *mother;
    const NiPoint3 t = TranslationOf(m);
    bool found = false;
    double spread = static_cast<double>(m.FindVec3Variable(DIMENSION, found).y) - 20.0;
    if (spread <= 0.0)
        spread = 1.0;
    // One number in [0, 2 pi) from the mother's place chooses size, sexes, places and rotation.
    const double r = std::fabs(std::fmod(static_cast<double>(t.x) * t.y * 0.01, kTwoPi));

    const int64_t minBirth = navvar::GetLong(m, MINBIRTH);
    const int64_t maxBirth = navvar::GetLong(m, MAXBIRTH);
    const int64_t litter =
        minBirth +
        static_cast<int64_t>(r / kTwoPi * static_cast<double>(maxBirth - minBirth) + 0.5);
    int64_t n = litter;
    if (n > maxBirth)
        n = maxBirth;
    if (n < minBirth)
        n = minBirth;
    if (n > kMaxLitter)
    {
        ai::LogConsoleNumber(kSourceFile, __LINE__, u"AnimalAIController: litter of # cut", n);
        n = kMaxLitter;
    }
    if (n <= 0)
        return;

    const bool indoor = m.GetBoolVariable(INDOOR);
    const bool hasMutationChance = m.HasFloatVariable(CHANCEMUTATION);
    const bool mutantMother = navvar::GetShort(m, MUTATION) > 0;
    const double mutationChance = navvar::GetFloat(m, CHANCEMUTATION);
    PostNews(m, u"offspring");
    GameObjectManager& manager = GAMEOBJECTMANAGER();
    StatisticImpl& statistic = STATISTIC();
    const double count = static_cast<double>(litter);
    for (int64_t k = n; k >= 1; --k)
    {
        const double kd = static_cast<double>(k);
        const int16_t sex = std::fmod((kd + 6.0) * r, 1.0) > 0.5 ? 1 : 0;
        bool mutant = false;
        if (hasMutationChance)
            mutant = mutantMother ? std::fmod((kd + 3.0) * r, 0.1) < 0.05
                                  : std::fmod((kd + 1.0) * r, 0.1) < mutationChance * 0.1;

        // The litter spreads into the four quarters around the mother, by place in the litter.
        double sx = -1.0;
        double sy = -1.0;
        if (kd > 0.75 * count)
            sx = sy = 1.0;
        else if (kd > 0.5 * count)
            sx = 1.0;
        else if (kd > 0.25 * count)
            sy = 1.0;
        const double offset = std::fmod(kd * r * 1000.0, spread);
        const double x = t.x + sx * offset;
        const double y = t.y + sy * offset;
        const NiPoint3 place = (x <= 0.0 || y <= 0.0)
                                   ? t
                                   : NiPoint3(static_cast<float>(x), static_cast<float>(y), t.z);

        const uint32_t id = BuildTools::CreateObject(m.GetName(), "animal", place,
                                                     static_cast<float>(r), sex, false, mutant);
        if (id == 0)
            continue;
        BuildTools::FinishPlacement(id, false);
        const ObjectPtr young = manager.FindObject(id);
        if (!young)
            continue;
        if (bool* in = young->FindBoolVariable(INDOOR))
            *in = indoor;
        if (indoor)
            if (uint32_t* building = young->FindObjectIdVariable(INTERACTORID))
                *building = LinkedObjects::FindFirst(young, BUILDING, 0);
        if (young->GetBoolVariable(ENVIRONMENTANIMAL))
            continue;
        if (AnimalAgeController::IsWithinHatchDuration(young))
        {
            PostNews(*young, u"egg");
            continue;
        }
        // The finished placement has counted the young in the running totals already; a
        // second count would make every newborn two.
        statistic.AddBirth(young);
        if (mutant)
            PostNews(*young, u"mutant");
    }
}
