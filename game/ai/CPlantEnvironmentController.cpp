/*
 * Rates how well a plant's surroundings suit it, with 1 as fully satisfied, and keeps the results
 * in the plant's own variables. UpdateObject runs four partial judgements (ground, temperature,
 * irrigation, water depth) and then combines them. The combination has to come last, because it
 * reads the partial results back from the plant. Those variables are the only channel between the
 * steps, which keep no state in the controller.
 */
#include "game/ai/CPlantEnvironmentController.h"

#include "game/ai/CAIWeatherSystemImpl.h"
#include "game/ai/EnvironmentRange.h"
#include "game/navigation/CCellPartitionSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/ParameterKeys.h"
#include "game/world/World.h"

#include <algorithm>
#include <vector>

namespace
{
float AtLeastZero(float value)
{
    return value < 0.0f ? 0.0f : value;
}

// The ground record of a valid cell index, else null.
const GroundCell* GroundCellAt(int32_t cell)
{
    const std::vector<GroundCell>& records = WORLD().m_GroundGrid.GetCells();
    // The sign is tested before the cast, since a negative index would turn into a huge unsigned
    // one.
    if (cell < 0 || static_cast<size_t>(cell) >= records.size())
        return nullptr;
    return &records[static_cast<size_t>(cell)];
}
} // namespace

void CPlantEnvironmentController::UpdateObject(const ObjectPtr& object)
{
    if (!object)
        return;
    GameObject& plant = *object;
    UpdateGround(plant);
    UpdateTemperature(plant);
    UpdateIrrigation(plant);
    UpdateWaterDepth(plant);
    UpdateSatisfaction(plant);
}

// Starts from 1 and not soft, so a plant without a minimum hardness, or whose cell has no object,
// keeps full satisfaction. Without SATGROUND nothing is judged and SOFTGROUND stays as it was.
void CPlantEnvironmentController::UpdateGround(GameObject& plant) const
{
    float* sat = plant.FindFloatVariable(SATGROUND);
    if (!sat)
        return;
    *sat = 1.0f;
    bool* soft = plant.FindBoolVariable(SOFTGROUND);
    if (soft)
        *soft = false;
    bool hasMin = false, found = false;
    const int32_t min = plant.FindLongVariable(MINGROUNDHARDNESS, hasMin);
    if (!hasMin)
        return;
    const int32_t max = plant.FindLongVariable(MAXGROUNDHARDNESS, found);
    const auto cellObject = CELLPARTITIONSYSTEM().GetCellObject(plant.FindIntVariable(CELL, found));
    if (!cellObject)
        return;
    const int32_t h = cellObject->FindLongVariable(HARDNESS, found);
    // Each point outside the range costs 0.01: with a maximum of 60 and a hardness of 85 the
    // result is 0.75, and 100 points or more outside give 0. Both limits themselves still count as
    // inside.
    if (h > max)
        *sat = AtLeastZero(1.0f - static_cast<float>(h - max) * 0.01f);
    else if (h < min)
    {
        if (soft)
            *soft = true;
        *sat = AtLeastZero(1.0f - static_cast<float>(min - h) * 0.01f);
    }
}

void CPlantEnvironmentController::UpdateTemperature(GameObject& plant) const
{
    float* sat = plant.FindFloatVariable(SATTEMPERATURE);
    if (!sat)
        return;
    *sat = 1.0f;
    bool* lowFlag = plant.FindBoolVariable(LOWTEMPERATURE);
    // The plant's LOWTEMPERATURE when it has one; the judgement works on this copy.
    bool low = false;
    // Keeps the copy and the plant's flag in step; a plant without the flag is still judged by the
    // copy.
    const auto setLow = [&](bool value)
    {
        low = value;
        if (lowFlag)
            *lowFlag = value;
    };
    setLow(false);
    bool hasMin = false, found = false;
    const float min = plant.FindFloatVariable(MINTEMPERATURE, hasMin);
    if (!hasMin)
        return;
    const float max = plant.FindFloatVariable(MAXTEMPERATURE, found);
    const float t = AIWEATHERSYSTEM().GetTemperature();
    bool settled = false;
    // Each unit outside the range costs 0.05, so 4 units give 0.8 and 20 or more give 0.
    if (t > max)
        *sat = AtLeastZero(1.0f - (t - max) * 0.05f);
    else if (t < min)
    {
        setLow(true);
        *sat = AtLeastZero(1.0f - (min - t) * 0.05f);
    }
    else
        settled = true;

    const int32_t cell = plant.FindIntVariable(CELL, found);
    const float cover = environment::GetGroundCover(cell);
    // Cover replaces the value from the range check instead of adding to it: a cover of 0.4 gives
    // 0.9, and 4 or more gives 0. A plant already too cold keeps its range result.
    if (!low && min > 0.0f && cover > 0.0f)
    {
        *sat = std::max(0.0f, 1.0f - 0.25f * cover);
        // Counting the plant as cold also makes the search below ask for a heat radiator instead
        // of a cooling unit.
        setLow(true);
    }
    else if (settled)
        return;

    // A heat radiator (too cold) or a cooling unit (too hot) covering the plant's cell.
    if (environment::IsCoveredByClimateSource(cell, low))
    {
        setLow(false);
        *sat = 1.0f;
    }
}

void CPlantEnvironmentController::UpdateIrrigation(GameObject& plant) const
{
    float* sat = plant.FindFloatVariable(SATIRRIGATION);
    if (!sat)
        return;
    bool found = false;
    const GroundCell* ground = GroundCellAt(plant.FindIntVariable(CELL, found));
    // Irrigation of 0.004 gives 0.4, and 0.01 or more gives the full 1. A cell without a ground
    // record counts as dry.
    const float irrigation = ground ? ground->irrigation : 0.0f;
    *sat = std::min(1.0f, 100.0f * irrigation);
}

// A plant with neither limit is left untouched, including its SATWATERDEPTH. The two flags are
// kept up to date even when the plant has no SATWATERDEPTH to store the result in.
void CPlantEnvironmentController::UpdateWaterDepth(GameObject& plant) const
{
    bool hasMax = false, hasMin = false;
    const float max = plant.FindFloatVariable(MAXWATERDEPTH, hasMax);
    const float min = plant.FindFloatVariable(MINWATERDEPTH, hasMin);
    if (!hasMax && !hasMin)
        return;
    float* sat = plant.FindFloatVariable(SATWATERDEPTH);
    float value = 1.0f;
    const float d = environment::WaterDepthAt(plant);
    if (hasMax)
    {
        bool* high = plant.FindBoolVariable(HIGHWATERDEPTH);
        if (high)
            *high = false;
        if (d > max)
        {
            if (high)
                *high = true;
            value = AtLeastZero(1.0f - (d - max) * 0.05f);
        }
    }
    // The value is replaced only when the water is too shallow, so a penalty from the maximum
    // survives this check.
    if (hasMin)
    {
        bool* low = plant.FindBoolVariable(LOWWATERDEPTH);
        if (low)
            *low = false;
        if (d < min)
        {
            if (low)
                *low = true;
            value = AtLeastZero(1.0f - (min - d) * 0.05f);
        }
    }
    if (sat)
        *sat = value;
}

// Each factor has a floor, so one bad condition lowers the result without wiping it out: ground at
// 0 with the rest at 1 gives 0.75, and all four at 0 give about 0.38. A plant with no partial
// satisfactions gets 1.
void CPlantEnvironmentController::UpdateSatisfaction(GameObject& plant) const
{
    float* satisfaction = plant.FindFloatVariable(SATISFACTION);
    if (!satisfaction)
        return;
    float s = 1.0f;
    bool found = false;
    const float ground = plant.FindFloatVariable(SATGROUND, found);
    if (found)
        s = 0.75f + 0.25f * ground;
    const float temperature = plant.FindFloatVariable(SATTEMPERATURE, found);
    if (found)
        s *= 0.75f + 0.25f * temperature;
    const float irrigation = plant.FindFloatVariable(SATIRRIGATION, found);
    if (found)
        s *= 0.75f + 0.25f * irrigation;
    const float depth = plant.FindFloatVariable(SATWATERDEPTH, found);
    if (found)
        s *= 0.9f + 0.1f * depth;
    *satisfaction = s;
}
