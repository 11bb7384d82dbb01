/*
 * Runs a plant's water use, decay and problem display from variables stored on the plant, and
 * writes the water taken back to the shared ground grid. UpdateObject goes through ConsumeWater,
 * UpdateDecay and GetPlantConditionLabels in turn. Plants with the same cell index draw on one
 * irrigation value, so each sees what the earlier ones left. The daily rates are scaled by
 * DaysPerUpdate, while recovery is a fixed amount per update whatever the interval.
 */
#include "game/ai/PlantDecayController.h"

#include "game/ai/AILog.h"
#include "game/ai/GlobalDateImpl.h"
#include "game/economy/MessageSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/ParameterKeys.h"
#include "game/world/World.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{
constexpr char16_t kSourceFile[] = u".\\Source\\PlantDecayController";
// Recovery of a satisfied plant per update.
constexpr float kRecovery = 0.1f;

// The ground record of a valid cell index, else null.
GroundCell* GroundCellAt(int32_t cell)
{
    // This refers to the grid's own records, so a write through the returned pointer changes the
    // world. The pointer holds only until the vector is resized.
    std::vector<GroundCell>& records = WORLD().m_GroundGrid.GetCells();
    if (cell < 0 || static_cast<size_t>(cell) >= records.size())
        return nullptr;
    return &records[static_cast<size_t>(cell)];
}
} // namespace

bool PlantDecayController::LoadSettings()
{
    if (ReadSetting("REGENERATIONSPEED", m_RegenerationSpeed))
        return true;
    // Set again here so that a repeated load without the key does not keep the value of an earlier
    // one.
    m_RegenerationSpeed = kDefaultRegenerationSpeed;
    ai::LogConsole(kSourceFile, 40, u"PlantDecayController: setting # missing, taken as 0.1",
                   u"regenerationspeed");
    return false;
}

double PlantDecayController::DaysPerUpdate() const
{
    // Both sides are converted first, since an integer division would give 0 for an interval
    // shorter than a day. An interval of 50 ticks in a day of 1000 gives 0.05.
    return static_cast<double>(GetInterval()) / static_cast<double>(GLOBALDATE().GetTicksPerDay());
}

void PlantDecayController::UpdateObject(const ObjectPtr& object)
{
    if (!object)
        return;
    ConsumeWater(*object);
    UpdateDecay(*object);
    // The limit 0 refreshes the condition code only and leaves the message list alone.
    GetPlantConditionLabels(object, 0);
}

void PlantDecayController::ConsumeWater(GameObject& plant) const
{
    bool found = false;
    const float need = plant.FindFloatVariable(NEEDWATER, found);
    const int32_t cell = plant.FindIntVariable(CELL, found);
    GroundCell* ground = GroundCellAt(cell);
    if (!ground)
        return;
    // With 0.05 days per update and a need of 2 per day, 0.1 is taken. Irrigation stops at 0, so a
    // dry cell builds up no debt.
    const float left = ground->irrigation - static_cast<float>(DaysPerUpdate() * need);
    ground->irrigation = std::max(0.0f, left);
}

void PlantDecayController::UpdateDecay(GameObject& plant) const
{
    float* decay = plant.FindFloatVariable(DECAY);
    if (!decay)
        return;
    bool hasSatisfaction = false;
    const float satisfaction = plant.FindFloatVariable(SATISFACTION, hasSatisfaction);
    // A plant without SATISFACTION counts as satisfied and recovers.
    if (!hasSatisfaction || satisfaction >= 1.0f)
    {
        *decay = std::max(0.0f, *decay - kRecovery);
        return;
    }
    bool hasMax = false;
    const float maxDecay = plant.FindFloatVariable(MAXDECAY, hasMax);
    const float max = hasMax ? maxDecay : 1.0f;
    // This also pulls a decay that lies above the limit back down to it.
    if (*decay >= max)
    {
        *decay = max;
        return;
    }
    bool found = false;
    const float speed = plant.FindFloatVariable(DECAYSPEED, found);
    *decay = std::min(max, *decay + static_cast<float>(DaysPerUpdate() * speed));
}

void GetPlantConditionLabels(const std::shared_ptr<GameObject>& plant, int32_t maxLabels)
{
    if (!plant)
        return;
    GameObject& p = *plant;
    MessageSystemImpl& messages = MESSAGESYSTEM();
    // The old result is cleared before the lock test, so a plant on a locked cell ends with code 0
    // or no messages instead of outdated ones.
    if (maxLabels == 0)
        p.SetConditionCode(0);
    else
        messages.RemoveObject(p.GetId());
    bool found = false;
    if (WORLD().IsCellLocked(p.FindIntVariable(CELL, found)))
        return;

    const auto report = [&](const char16_t* label)
    {
        if (maxLabels == 0)
            p.SetConditionCode(2);
        else
            messages.AddObjectMessage(label, p.GetId());
    };
    // A condition applies when its partial satisfaction is present and below 1.
    const auto applies = [&p](int32_t variable)
    {
        bool present = false;
        const float value = p.FindFloatVariable(variable, present);
        return present && value < 1.0f;
    };

    int32_t count = 0;
    // Counts an applying condition; true when the walk ends there.
    const auto counted = [&]
    {
        // Conditions are counted, not labels: water depth can report two labels and still count
        // once. With a limit of 0 the first condition ends the walk, as one is enough for code 2.
        ++count;
        return count >= maxLabels;
    };
    if (applies(SATGROUND))
    {
        report(p.GetBoolVariable(SOFTGROUND) ? u"softground" : u"hardground");
        if (counted())
            return;
    }
    if (applies(SATTEMPERATURE))
    {
        report(p.GetBoolVariable(LOWTEMPERATURE) ? u"lowtemperature" : u"hightemperature");
        if (counted())
            return;
    }
    if (applies(SATIRRIGATION))
    {
        report(u"lowirrigation");
        if (counted())
            return;
    }
    if (applies(SATWATERDEPTH))
    {
        if (p.GetBoolVariable(LOWWATERDEPTH))
            report(u"lowwaterdepth");
        if (p.GetBoolVariable(HIGHWATERDEPTH))
            report(u"highwaterdepth");
        if (counted())
            return;
    }
    if (count == 0 && maxLabels > 0)
        report(u"happy");
}
