#include "game/ai/AnimalEnvironmentController.h"

#include "game/actors/ActorServices.h"
#include "game/ai/AILog.h"
#include "game/ai/AnimalAgeController.h"
#include "game/ai/CAIWeatherSystemImpl.h"
#include "game/ai/EnvironmentRange.h"
#include "game/ai/GlobalDateImpl.h"
#include "game/ai/NeedTables.h"
#include "game/behaviour/WeatherTests.h"
#include "game/economy/MessageSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/ParameterKeys.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace
{
constexpr char16_t kSourceFile[] = u".\\Source\\AnimalEnvironmentController";

// Half sides of the squares searched for hilliness and free space.
constexpr float kHillinessRangeWanting = 1000.0f;
constexpr float kHillinessRange = 600.0f;
constexpr float kFreeSpaceRange = 800.0f;
// HEAT beyond which the animal risks freezing (below the negative) or sunstroke.
constexpr float kHeatRisk = 0.5f;

float Floor0(float v)
{
    return v < 0.0f ? 0.0f : v;
}

float ReadFloat(const GameObject& o, int32_t id)
{
    bool found = false;
    return o.FindFloatVariable(id, found);
}

int32_t ReadLong(const GameObject& o, int32_t id)
{
    bool found = false;
    return o.FindLongVariable(id, found);
}

void WriteFloat(GameObject& o, int32_t id, float value)
{
    if (float* v = o.FindFloatVariable(id))
        *v = value;
}

void WriteBool(GameObject& o, int32_t id, bool value)
{
    if (bool* v = o.FindBoolVariable(id))
        *v = value;
}

void PostWarning(const GameObject& animal, const char16_t* label)
{
    bool found = false;
    const std::u16string& name = animal.FindWStringVariable(OBJECTNAME, found);
    MESSAGESYSTEM().AddMessage(label, animal.GetId(), false, name);
}

// The nutrition needs but "mineral", and "rest": a low satisfaction of these weighs heavily.
bool IsVitalNeed(int32_t code)
{
    return (code >= 16 && code <= 32 && code != 24) || code == 10;
}
} // namespace

bool AnimalEnvironmentController::LoadSettings()
{
    m_WeightCleanness = 1.0f;
    m_RangeCleanness = 1.0f;
    for (auto [key, member] : {std::pair{"weightcleanness", &m_WeightCleanness},
                               std::pair{"rangecleanness", &m_RangeCleanness}})
        if (!ReadSetting(key, *member))
            ai::LogConsole(kSourceFile, __LINE__,
                           u"AnimalEnvironmentController: # not set, taken as 1",
                           std::u16string(key, key + std::char_traits<char>::length(key)));
    return true;
}

void AnimalEnvironmentController::UpdateObject(const ObjectPtr& animal)
{
    UpdateCleanness(animal);
    UpdateGround(animal);
    UpdateHerdSize(animal);
    UpdateTemperature(animal);
    UpdateHilliness(animal);
    UpdateHeat(animal);
    UpdateFreeSpace(animal);
    UpdateSatisfaction(animal);
}

void AnimalEnvironmentController::UpdateCleanness(const ObjectPtr& animal)
{
    GameObject& o = *animal;
    if (o.GetBoolVariable(ENVIRONMENTANIMAL))
        return;
    CellRangeQuery query;
    query.wantDirt = true;
    if (!environment::QueryAround(o, m_RangeCleanness, query))
        return;
    const float c = 1.2f - query.dirt * m_WeightCleanness;
    if (c > 1.0f)
    {
        WriteFloat(o, CLEANNESS, 1.0f);
        return;
    }
    const float cleanness = Floor0(c);
    WriteFloat(o, CLEANNESS, cleanness);
    if (c >= 0.2f || AnimalAgeController::IsWithinHatchDuration(animal))
        return;
    if (float* health = o.FindFloatVariable(HEALTH))
        *health = Floor0(*health - (0.5f - cleanness) * 0.01f);
}

void AnimalEnvironmentController::UpdateGround(const ObjectPtr& animal)
{
    GameObject& o = *animal;
    float* sat = o.FindFloatVariable(SATGROUND);
    if (!sat)
        return;
    *sat = 1.0f;
    WriteBool(o, SOFTGROUND, false);
    if (AnimalAgeController::IsWithinHatchDuration(animal) || o.GetBoolVariable(INDOOR) ||
        !o.HasLongVariable(MINGROUNDHARDNESS))
        return;
    bool found = false;
    const NiPoint3& at = o.FindVec3Variable(TRANSLATION, found);
    if (at.z > GetGroundPosition(at).z || environment::GroundWaterDepthAt(o) > 0.0f)
        return;
    const std::shared_ptr<GameObject> ground =
        CELLPARTITIONSYSTEM().GetCellObject(o.FindIntVariable(CELL, found));
    if (!ground)
        return;
    const int32_t h = ReadLong(*ground, HARDNESS);
    const int32_t max = ReadLong(o, MAXGROUNDHARDNESS);
    const int32_t min = ReadLong(o, MINGROUNDHARDNESS);
    if (h > max)
        *sat = Floor0(1.0f - static_cast<float>(h - max) * 0.01f);
    else if (h < min)
    {
        WriteBool(o, SOFTGROUND, true);
        *sat = Floor0(1.0f - static_cast<float>(min - h) * 0.01f);
    }
}

void AnimalEnvironmentController::UpdateHerdSize(const ObjectPtr& animal)
{
    GameObject& o = *animal;
    float* sat = o.FindFloatVariable(SATHERDSIZE);
    if (!sat)
        return;
    *sat = 1.0f;
    bool found = false;
    const int32_t m = o.FindLongVariable(MINHERDSIZE, found);
    if (AnimalAgeController::IsWithinHatchDuration(animal) || !found || m <= 0)
        return;
    const size_t n = o.FindIdListVariable(LISTHERD, found).size() + 1;
    *sat = std::min(1.0f, static_cast<float>(n) / static_cast<float>(m));
}

void AnimalEnvironmentController::UpdateTemperature(const ObjectPtr& animal)
{
    GameObject& o = *animal;
    float* sat = o.FindFloatVariable(SATTEMPERATURE);
    if (!sat)
        return;
    *sat = 1.0f;
    bool low = false;
    WriteBool(o, LOWTEMPERATURE, false);
    bool found = false;
    const float min = o.FindFloatVariable(MINTEMPERATURE, found);
    if (o.GetBoolVariable(INDOOR) || !found)
        return;
    const float max = ReadFloat(o, MAXTEMPERATURE);
    const float t = AIWEATHERSYSTEM().GetTemperature();
    bool settled = false;
    if (t > max)
    {
        if (AnimalAgeController::IsWithinHatchDuration(animal))
            settled = true;
        else
        {
            const float d = environment::WaterDepthAt(o);
            const float height = o.FindVec3Variable(DIMENSION, found).z;
            const float ratio = d > 0.0f && height != 0.0f ? d / (2.0f * height) : 0.0f;
            *sat = ratio >= 0.5f ? 1.0f : Floor0(1.0f - (t - max) * 0.05f);
        }
    }
    else if (t < min)
    {
        low = true;
        *sat = Floor0(1.0f - (min - t) * 0.05f);
    }
    else
    {
        *sat = 1.0f;
        settled = true;
    }
    const int32_t cell = o.FindIntVariable(CELL, found);
    // Cold ground chills a warmth-needing animal even in a mild air.
    const float cover = !low && min > 0.0f ? environment::GetGroundCover(cell) : 0.0f;
    if (cover > 0.0f)
    {
        *sat = Floor0(1.0f - 0.25f * cover);
        low = true;
    }
    else if (settled)
    {
        WriteBool(o, LOWTEMPERATURE, low);
        return;
    }
    // A heat radiator (when too cold) or a cooling unit (too hot) whose square covers the cell
    // makes the animal comfortable.
    if (environment::IsCoveredByClimateSource(cell, low))
    {
        low = false;
        *sat = 1.0f;
    }
    WriteBool(o, LOWTEMPERATURE, low);
}

void AnimalEnvironmentController::UpdateHilliness(const ObjectPtr& animal)
{
    GameObject& o = *animal;
    float* sat = o.FindFloatVariable(SATHILLYNESS);
    if (!sat)
        return;
    *sat = 1.0f;
    WriteBool(o, LOWHILLYNESS, false);
    bool found = false;
    const float min = o.FindFloatVariable(MINHILLYNESS, found);
    if (AnimalAgeController::IsWithinHatchDuration(animal) || !found)
        return;
    const float max = ReadFloat(o, MAXHILLYNESS);
    CellRangeQuery query;
    query.wantHilliness = true;
    if (!environment::QueryAround(o, min > 0.0f ? kHillinessRangeWanting : kHillinessRange, query))
        return;
    const float h = query.hilliness;
    if (h > max)
        *sat = Floor0(1.0f - (h - max));
    else if (h < min)
    {
        WriteBool(o, LOWHILLYNESS, true);
        *sat = Floor0(1.0f - (min - h));
    }
}

void AnimalEnvironmentController::UpdateHeat(const ObjectPtr& animal)
{
    GameObject& o = *animal;
    bool found = false;
    const float s = o.FindFloatVariable(SATTEMPERATURE, found);
    float* heat = o.FindFloatVariable(HEAT);
    if (!found || !heat)
        return;
    if (s >= 1.0f)
    {
        *heat = 0.0f;
        return;
    }
    // Without LOWTEMPERATURE the stress has no direction: frost must not read as heat.
    bool hasLow = false;
    const bool low = o.FindBoolVariable(LOWTEMPERATURE, hasLow);
    if (!hasLow)
        return;
    if (low)
    {
        const bool was = *heat < -kHeatRisk;
        *heat = std::max(-1.0f, *heat - (1.0f - s) * 0.01f);
        if (!was && *heat < -kHeatRisk)
            PostWarning(o, u"riskdieoffreeze");
    }
    else
    {
        const bool was = *heat > kHeatRisk;
        *heat = std::min(1.0f, *heat + (1.0f - s) * 0.01f);
        if (!was && *heat > kHeatRisk)
            PostWarning(o, u"riskdieofsunstroke");
    }
    // Relief: a building ends any heat stress; water cools by its depth against the height.
    const bool indoor = o.GetBoolVariable(INDOOR);
    if (*heat > 0.0f)
    {
        if (indoor)
            *heat = 0.0f;
        const float d = environment::WaterDepthAt(o);
        if (d > 0.0f)
        {
            const float height = o.FindVec3Variable(DIMENSION, found).z;
            // An animal of no height is covered by any water.
            *heat = height > 0.0f ? Floor0(*heat - d / height * 0.3f) : 0.0f;
        }
    }
    else if (*heat < 0.0f && indoor)
        *heat = 0.0f;
}

void AnimalEnvironmentController::UpdateFreeSpace(const ObjectPtr& animal)
{
    GameObject& o = *animal;
    float* sat = o.FindFloatVariable(SATFREESPACE);
    if (!sat)
        return;
    *sat = 1.0f;
    if (AnimalAgeController::IsWithinHatchDuration(animal))
        return;
    CellRangeQuery query;
    query.wantFreeShare = true;
    if (!environment::QueryAround(o, kFreeSpaceRange, query))
        return;
    const float m = ReadFloat(o, MINFREESPACE);
    const float f = query.freeShare;
    if (m <= 0.0f || f >= m)
        return;
    *sat = Floor0(1.0f - (m - f) / m);
}

void AnimalEnvironmentController::UpdateSatisfaction(const ObjectPtr& animal)
{
    GameObject& o = *animal;
    float s = 1.0f;
    const bool indoor = o.GetBoolVariable(INDOOR);
    // A water animal out of water.
    if (o.GetBoolVariable(WATERNAVIGATOR) && !indoor && environment::GroundWaterDepthAt(o) <= 0.0f)
        s = 0.0f;
    if (actors::IsDeadState(o))
        s = 0.0f;
    bool found = false;
    for (const NeedCode code : o.FindNeedListVariable(NEEDLIST, found))
    {
        const int32_t c = static_cast<int32_t>(code);
        if (c == 0 || !NeedTables::IsListedInPanels(c))
            continue;
        const float v = ReadFloat(o, NeedTables::GetSatisfactionVariable(c));
        if (v >= 0.5f)
            continue;
        if (IsVitalNeed(c))
            s *= 2.0f * v;
        else if (c != 9 && c != 34) // "perform" and "copulate" do not count
            s *= 0.9f + 0.2f * v;
    }
    for (const int32_t id : {SATHERDSIZE, SATHILLYNESS, CLEANNESS, SATGROUND, SATFREESPACE})
    {
        const float v = o.FindFloatVariable(id, found);
        if (found)
            s *= 0.9f + 0.1f * v;
    }
    if (IsInBadWeatherOutdoors(o) && !HasRoofedShelterNearby(o))
        s *= 0.95f;
    const float t = o.FindFloatVariable(SATTEMPERATURE, found);
    if (found)
        s *= 0.9f + 0.1f * t;
    // Heat stress beyond the risk of freezing or sunstroke: the worse it gets, the less
    // content the animal, down to 0 at the end of the scale (half at the risk threshold).
    const float h = std::fabs(ReadFloat(o, HEAT));
    if (h > kHeatRisk)
        s *= 1.0f - std::min(h, 1.0f);
    s *= ReadFloat(o, HEALTH);
    s *= 1.0f - ReadFloat(o, INJURY);
    WriteFloat(o, SATISFACTION, s);
}
