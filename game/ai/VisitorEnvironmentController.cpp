/*
 * Scores a visitor's surroundings and turns them, with its needs and condition, into one
 * satisfaction number. LoadSettings fills a weight and a range for each of the four measurements.
 * An update then runs in two stages linked through the visitor's own variables: the first stores
 * the results of the environment queries, the second reads them back as factors of a product. The
 * controller holds nothing about a visitor between updates, so a measurement that could not be
 * taken leaves the previous value in force.
 */
#include "game/ai/VisitorEnvironmentController.h"

#include "game/ai/AILog.h"
#include "game/ai/AISystemImpl.h"
#include "game/ai/EnvironmentRange.h"
#include "game/ai/GlobalDateImpl.h"
#include "game/ai/NeedTables.h"
#include "game/behaviour/WeatherTests.h"
#include "game/economy/StatisticImpl.h"
#include "game/world/GameObject.h"
#include "game/world/ParameterKeys.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{
constexpr char16_t kSourceFile[] = u".\\Source\\VisitorEnvironmentController";

// Needs that never lower a visitor's satisfaction here: "ride", "stroke", "donation".
bool IsIgnoredNeed(int32_t code)
{
    return code == 39 || code == 41 || code == 52;
}

// Selects one sum per query, which lets each measurement use a range of its own.
enum class Sum
{
    Animals,
    Decoration,
    Plants,
    Dirt
};

// One sum of the environment query around the position; false when no cell is in range.
bool QuerySum(const GameObject& visitor, float range, Sum sum, float& value)
{
    EnvironmentQuery query;
    query.wantAnimals = sum == Sum::Animals;
    query.wantDecoration = sum == Sum::Decoration;
    query.wantPlants = sum == Sum::Plants;
    query.wantDirt = sum == Sum::Dirt;
    // The output stays untouched on failure, so callers must test the result before using the
    // value.
    if (!environment::QueryAround(visitor, range, query))
        return false;
    switch (sum)
    {
    case Sum::Animals:
        value = query.animalValue;
        break;
    case Sum::Decoration:
        value = query.decorationValue;
        break;
    case Sum::Plants:
        value = query.plantValue;
        break;
    case Sum::Dirt:
        value = query.dirt;
        break;
    }
    return true;
}
} // namespace

bool VisitorEnvironmentController::LoadSettings()
{
    struct Setting
    {
        const char* key;
        float* member;
        float fallback;
    };
    const Setting settings[] = {
        {"weightcleanness", &m_WeightCleanness, kDefaultWeight},
        {"weightanimalworld", &m_WeightAnimalWorld, kDefaultWeight},
        {"weightdecoration", &m_WeightDecoration, kDefaultWeight},
        {"weightplants", &m_WeightPlants, kDefaultWeight},
        {"rangecleanness", &m_RangeCleanness, kDefaultRange},
        {"rangeanimalworld", &m_RangeAnimalWorld, kDefaultRange},
        {"rangedecoration", &m_RangeDecoration, kDefaultRange},
        {"rangeplants", &m_RangePlants, kDefaultRange},
    };
    for (const Setting& setting : settings)
    {
        *setting.member = setting.fallback;
        if (ReadSetting(setting.key, *setting.member))
            continue;
        // The printed default is picked by comparing the fallback with kDefaultRange, which works
        // because the weight default differs from it (1 against 1000).
        const std::string text =
            std::string(setting.key) + " = " + (setting.fallback == kDefaultRange ? "1000" : "1");
        ai::LogConsole(kSourceFile, 60,
                       u"VisitorEnvironmentController: setting missing, taken as #",
                       std::u16string(text.begin(), text.end()));
    }
    return true;
}

void VisitorEnvironmentController::UpdateObject(const ObjectPtr& object)
{
    if (!object)
        return;
    // The order matters: the satisfaction reads the four variables that this call has just
    // refreshed.
    UpdateSurroundings(object);
    UpdateSatisfaction(object);
}

float VisitorEnvironmentController::Habituation(const GameObject& visitor)
{
    bool found = false;
    const int64_t created = visitor.FindInt64Variable(CREATIONTIME, found);
    // At least 1, so that the division below cannot be by zero.
    const int64_t ticksPerDay = std::max<int64_t>(1, GLOBALDATE().GetTicksPerDay());
    // Whole days since creation. Day 65 gives 65 / 30 = 2 and a factor of 1/3; from day 90 the cap
    // of 3 holds it at 1/4.
    const int64_t days = (AISYSTEM().GetTickCount() - created) / ticksPerDay;
    // A creation time ahead of the clock counts as a first day.
    const uint32_t months = days > 0 ? static_cast<uint32_t>(std::min<int64_t>(days / 30, 3)) : 0u;
    return 1.0f / static_cast<float>(months + 1);
}

void VisitorEnvironmentController::UpdateSurroundings(const ObjectPtr& object) const
{
    GameObject& visitor = *object;
    const float f = Habituation(visitor);
    float value = 0.0f;
    // A visitor without the variable costs no query, and a failed query keeps the last
    // measurement.
    if (float* animals = visitor.FindFloatVariable(ANIMALWORLD))
        if (QuerySum(visitor, m_RangeAnimalWorld, Sum::Animals, value))
            *animals = std::min(1.0f, value * m_WeightAnimalWorld * f);
    // Decoration takes no habituation factor, so it impresses a long-staying visitor as much as a
    // new one.
    if (float* decoration = visitor.FindFloatVariable(SATDECORATION))
        if (QuerySum(visitor, m_RangeDecoration, Sum::Decoration, value))
            *decoration = std::min(1.0f, value * m_WeightDecoration);
    if (float* plants = visitor.FindFloatVariable(SATPLANTS))
        if (QuerySum(visitor, m_RangePlants, Sum::Plants, value))
            *plants = std::min(1.0f, value * m_WeightPlants * f);
    // Weighted dirt up to 0.2 still counts as fully clean; 0.7 gives 0.5, and from 1.2 on the
    // result is 0.
    if (float* cleanness = visitor.FindFloatVariable(CLEANNESS))
        if (QuerySum(visitor, m_RangeCleanness, Sum::Dirt, value))
            *cleanness = std::clamp(1.2f - value * m_WeightCleanness, 0.0f, 1.0f);
}

void VisitorEnvironmentController::UpdateSatisfaction(const ObjectPtr& object) const
{
    GameObject& visitor = *object;
    // The score starts at full and is multiplied down, so the order of the factors does not matter
    // and several small complaints add up.
    float s = 1.0f;
    const bool rioter = visitor.GetBoolVariable(RIOTER);
    const StatisticImpl& statistic = STATISTIC();
    // Without animals there is no average to follow, and a rioter starts from 1 like the others.
    if (rioter && statistic.GetAnimalCount() > 0)
        s = statistic.GetAnimalSatisfaction();

    bool found = false;
    for (NeedCode code : visitor.FindNeedListVariable(NEEDLIST, found))
    {
        if (code == 0 || !NeedTables::IsListedInPanels(code) || IsIgnoredNeed(code))
            continue;
        const float v = visitor.FindFloatVariable(NeedTables::GetSatisfactionVariable(code), found);
        // The factor reaches exactly 1 at 0.5, so there is no jump at the threshold: 0.2 gives
        // 0.94, and 0 gives 0.9.
        if (v < 0.5f)
            s *= 0.9f + 0.2f * v;
    }

    if (!rioter)
    {
        for (int32_t variable : {ANIMALWORLD, SATDECORATION, SATPLANTS, CLEANNESS})
        {
            const float x = visitor.FindFloatVariable(variable, found);
            // Each of the four can take away a tenth at the most; all of them at 0 leave 0.9^4,
            // about 0.66.
            if (x < 1.0f)
                s *= 0.9f + 0.1f * x;
        }
        if (IsInBadWeatherOutdoors(visitor) && !HasRoofedShelterNearby(visitor))
            s *= 0.95f;
    }

    // Health and injury act in full, unlike the softened factors above: health 0 brings the score
    // to 0, and an injury of 0.25 leaves three quarters.
    s *= visitor.FindFloatVariable(HEALTH, found);
    s *= 1.0f - visitor.FindFloatVariable(INJURY, found);
    if (float* satisfaction = visitor.FindFloatVariable(SATISFACTION))
        *satisfaction = s;
    // Gains one entry per call, also when the visitor has no SATISFACTION variable.
    if (std::vector<float>* history = visitor.FindFloatVectorVariable(LISTSATISFACTION))
        history->push_back(s);
}
