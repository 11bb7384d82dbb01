#include "game/behaviour/StaffTrades.h"
#include "game/world/GameObject.h"
#include "game/world/ParameterKeys.h"
#include "game/world/World.h"

#include <vector>

namespace
{
// Plants up to this irrigation of their ground cell are watered.
constexpr float kDryIrrigation = 0.2f;
// The water one full watering of a dry cell takes, and the irrigation one unit of it gives.
constexpr float kWaterPerCell = 10.0f;
constexpr float kIrrigationPerWater = 1.0f / kWaterPerCell;

// The ground record of the plant's CELL; null when it has none or it lies off the grid.
GroundCell* PlantGround(const GameObject& plant)
{
    bool found = false;
    const int32_t cell = plant.FindIntVariable(CELL, found);
    std::vector<GroundCell>& records = WORLD().m_GroundGrid.GetCells();
    if (!found || cell < 0 || static_cast<size_t>(cell) >= records.size())
        return nullptr;
    return &records[static_cast<size_t>(cell)];
}
} // namespace

AnimCode GardenerAIController::GetObjectAction(const ObjectPtr&, const ObjectPtr& target, NeedCode,
                                               float& score)
{
    score = 0.0f;
    if (!target || !target->GetBoolVariable(PLANT))
        return ANIM_NONE;
    // A plant off the ground grid has nothing to water: it stays a plant of score 0.
    if (const GroundCell* ground = PlantGround(*target))
    {
        if (ground->irrigation < kDryIrrigation)
            score = 1.0f - ground->irrigation;
        if (ECOSIM().GetWaterAccount() == 0.0)
            score = 0.0f;
    }
    return AnimCode(kWaterAnimation);
}

bool GardenerAIController::DoWork(const ObjectPtr& staff, const ObjectPtr& target)
{
    if (!staff || !target || stafftrades::WorkAnimation(*staff) != kWaterAnimation)
        return false;
    GroundCell* ground = PlantGround(*target);
    if (!ground || ground->irrigation >= 1.0f)
        return false;
    const float amount = (1.0f - ground->irrigation) * kWaterPerCell;
    const float taken = ECOSIM().ConsumeWater(amount);
    if (taken < amount)
    {
        ground->irrigation += taken * kIrrigationPerWater;
        stafftrades::PostNews(*target, u"lowwater");
    }
    else
        ground->irrigation = 1.0f;
    return false;
}
