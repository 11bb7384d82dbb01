// What is wrong with an animal: its condition code, which the graphics show over it, and the
// condition labels of the panels. A dead animal is described by its cause of death, a living
// one by its risks or, when it runs none, by its complaints; one without any is "happy".
#include "game/behaviour/AnimalAIController.h"

#include "game/ai/AnimalAgeController.h"
#include "game/ai/EnvironmentRange.h"
#include "game/ai/GlobalDateImpl.h"
#include "game/ai/NavigationVariables.h"
#include "game/ai/NeedController.h"
#include "game/ai/NeedTables.h"
#include "game/behaviour/WeatherTests.h"
#include "game/data/Conversions.h"
#include "game/economy/MessageSystemImpl.h"
#include "game/editor/LeveleditorImpl.h"
#include "game/world/GameObject.h"
#include "game/world/ParameterKeys.h"

#include <string>
#include <string_view>
#include <vector>

namespace
{
// Condition codes.
constexpr int32_t kNoCode = -1; // the row sets no code
constexpr int32_t kComplaint = 2;
constexpr int32_t kRisk = 3;
constexpr int32_t kDead = 4;
constexpr int32_t kIll = 5;

constexpr NeedCode kNeedPerform = NeedCode(9);
constexpr NeedCode kNeedWater = NeedCode(16);
constexpr NeedCode kNeedMineral = NeedCode(24);
constexpr NeedCode kNeedCopulate = NeedCode(34);
constexpr float kRiskLevel = 0.25f;
constexpr float kComplaintLevel = 0.5f;
constexpr int64_t kDaysPerYear = 360;
constexpr int64_t kSenilityWarningDays = 30;

// The partial satisfaction is present and below 1.
bool Lacks(const GameObject& object, int32_t id)
{
    bool found = false;
    const float value = object.FindFloatVariable(id, found);
    return found && value < 1.0f;
}

float NeedSatisfactionOf(const GameObject& object, int32_t need, bool& found)
{
    found = false;
    const int32_t id = NeedTables::GetSatisfactionVariable(need);
    return id == NeedTables::kNoVariable ? 0.0f : object.FindFloatVariable(id, found);
}

// Within 30 days of the life expectancy (AGEDEAD years).
bool IsNearAgeDead(const GameObject& animal)
{
    bool found = false;
    int64_t years = animal.FindLongVariable(AGEDEAD, found);
    if (!found)
        years = animal.FindIntVariable(AGEDEAD, found);
    const int64_t ticksPerDay = GLOBALDATE().GetTicksPerDay();
    const int64_t life = animal.FindInt64Variable(LIFECOUNT, found);
    return life >= (years * kDaysPerYear - kSenilityWarningDays) * ticksPerDay;
}

// The labels of one evaluation: with maxLabels 0 the first reported row's code is set and the
// evaluation ends; otherwise each reported label is added until maxLabels are there.
class Report
{
public:
    Report(GameObject& animal, int32_t maxLabels)
        : m_Animal(animal), m_Messages(MESSAGESYSTEM()), m_Max(maxLabels)
    {
    }

    // True when the evaluation ends here.
    bool Add(std::u16string_view label, int32_t code)
    {
        if (m_Max == 0)
        {
            if (code != kNoCode)
                m_Animal.SetConditionCode(code);
            return true;
        }
        m_Messages.AddObjectMessage(std::u16string(label), m_Animal.GetId());
        return ++m_Count == m_Max;
    }
    // The need's name as the label: the text is made only when it is listed.
    bool AddNeed(NeedCode need, int32_t code)
    {
        if (m_Max == 0)
            return Add(std::u16string_view(), code);
        return Add(NarrowToWide(NeedCodes::GetName(need)), code);
    }
    // The senility warning, with the number 0 and the animal's name; it sets no code.
    bool AddSenility()
    {
        if (m_Max == 0)
            return true;
        bool found = false;
        m_Messages.AddObjectMessage2(u"riskdeadofsenility", m_Animal.GetId(), 0,
                                     m_Animal.FindWStringVariable(OBJECTNAME, found));
        return ++m_Count == m_Max;
    }
    int32_t Count() const { return m_Count; }

private:
    GameObject& m_Animal;
    MessageSystemImpl& m_Messages;
    int32_t m_Max;
    int32_t m_Count = 0;
};
} // namespace

void AnimalAIController::GetAnimalConditionLabels(const ObjectPtr& animal, int32_t maxLabels)
{
    if (!animal)
        return;
    GameObject& a = *animal;
    if (maxLabels == 0)
        a.SetConditionCode(0);
    else
        MESSAGESYSTEM().RemoveObject(a.GetId());
    if (a.GetBoolVariable(ENVIRONMENTANIMAL) && !LEVELEDITOR().IsActive())
        return;

    Report report(a, maxLabels);
    const float injury = navvar::GetFloat(a, INJURY);
    const float health = navvar::GetFloat(a, HEALTH);
    const float heat = navvar::GetFloat(a, HEAT);
    bool hasWater = false;
    const float water = NeedSatisfactionOf(a, kNeedWater, hasWater);

    if (GetAIState(a) == AnimalState::Dead)
    {
        const char16_t* cause = nullptr;
        if (injury >= 1.0f)
            cause = u"deadofinjury";
        else if (health <= 0.0f)
            cause = u"deadofillness";
        else if (heat >= 1.0f)
            cause = u"deadofsunstroke";
        else if (heat <= -1.0f)
            cause = u"deadoffreeze";
        else if (navvar::GetFloat(a, SATREST) <= 0.0f)
            cause = u"deadofdebility";
        else if (AnimalAgeController::IsOlderThanAgeDead(animal))
            cause = u"deadofsenility";
        else if (hasWater && water == 0.0f)
            cause = u"deadofthirst";
        else if (IsStarving(a, 0.0f, false))
            cause = u"deadofstarvation";
        if (cause)
            report.Add(cause, kDead);
        return;
    }

    // Risks.
    struct Row
    {
        bool holds;
        const char16_t* label;
        int32_t code;
    };
    const bool trapped = a.GetBoolVariable(WATERNAVIGATOR) && !a.GetBoolVariable(INDOOR) &&
                         environment::GroundWaterDepthAt(a) <= 0.0f;
    const Row risks[] = {
        {hasWater && water < kRiskLevel, u"riskdeadofthirst", kRisk},
        {IsStarving(a, kRiskLevel, true), u"riskdeadofstarvation", kRisk},
        {trapped, u"trapped", kRisk},
        {injury > 0.0f, u"injury", kIll},
        {health < 1.0f, u"health", kIll},
        {heat > 0.5f, u"highheat", kRisk},
        {heat < -0.5f, u"lowheat", kRisk}, // never together with "highheat"
    };
    for (const Row& row : risks)
        if (row.holds && report.Add(row.label, row.code))
            return;
    if (report.Count() > 0)
        return;

    // Complaints.
    if (IsNearAgeDead(a) && report.AddSenility())
        return;
    bool found = false;
    const std::vector<NeedCode>& needs = a.FindNeedListVariable(NEEDLIST, found);
    for (const NeedCode need : needs)
    {
        if (!NeedTables::IsListedInPanels(need))
            continue;
        const float sat = NeedSatisfactionOf(a, need, found);
        if (!(sat < kComplaintLevel))
            continue;
        int32_t code = kComplaint;
        if (need == kNeedCopulate || need == kNeedPerform)
            code = kNoCode;
        else if (sat < kRiskLevel && NeedController::IsNutritionNeed(need) && need != kNeedMineral)
            code = kRisk;
        if (report.AddNeed(need, code))
            return;
    }
    const Row complaints[] = {
        {Lacks(a, SATHERDSIZE), u"lowherdsize", kComplaint},
        {Lacks(a, CLEANNESS), u"cleanness", kComplaint},
        {Lacks(a, SATGROUND), a.GetBoolVariable(SOFTGROUND) ? u"softground" : u"hardground",
         kComplaint},
        {Lacks(a, SATTEMPERATURE),
         a.GetBoolVariable(LOWTEMPERATURE) ? u"lowtemperature" : u"hightemperature", kComplaint},
        {Lacks(a, SATHILLYNESS),
         a.GetBoolVariable(LOWHILLYNESS) ? u"lowhillyness" : u"highhillyness", kComplaint},
        {Lacks(a, SATFREESPACE), u"lowfreespace", kComplaint},
    };
    for (const Row& row : complaints)
        if (row.holds && report.Add(row.label, row.code))
            return;
    if (::IsInBadWeatherOutdoors(a) && !::HasRoofedShelterNearby(a) &&
        report.Add(u"badweather", kComplaint))
        return;
    if (report.Count() == 0 && maxLabels > 0)
        report.Add(u"happy", kNoCode);
}
