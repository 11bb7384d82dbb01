#pragma once
// "plantdecay": plants drink and wither. On each update a plant takes its daily water
// (NEEDWATER, per game day) from the irrigation of its ground cell, its DECAY rises at
// DECAYSPEED per day while its SATISFACTION is below 1 (up to MAXDECAY, 1 without one) and
// falls by 0.1 while it is satisfied, and its condition code is refreshed.
//
// GetPlantConditionLabels names a plant's problems from the partial satisfactions that the
// plant environment controller writes: with maxLabels 0 only the condition code (2 for a
// problem, else 0); otherwise up to maxLabels conditions go to the plant's message list as
// labels ("softground", "hardground", "lowtemperature", "hightemperature", "lowirrigation",
// "lowwaterdepth", "highwaterdepth"), or "happy" when nothing is wrong. A plant on a locked
// cell is not judged.
#include "game/ai/AIController.h"

#include <cstdint>
#include <memory>

class PlantDecayController : public AIController
{
public:
    // The recovery per update before the settings are read and when "regenerationspeed" is
    // missing from the settings item.
    static constexpr float kDefaultRegenerationSpeed = 0.1f;

    // Reads "regenerationspeed"; a missing key keeps the default with a console entry. True
    // when the key was there.
    bool LoadSettings() override;
    void UpdateObject(const ObjectPtr& object) override;

    float GetRegenerationSpeed() const { return m_RegenerationSpeed; }

private:
    void ConsumeWater(GameObject& plant) const;
    void UpdateDecay(GameObject& plant) const;
    // Game days covered by one update of a plant.
    double DaysPerUpdate() const;

    // Read from the settings; the recovery itself is the fixed 0.1 per update.
    float m_RegenerationSpeed = kDefaultRegenerationSpeed;
};

void GetPlantConditionLabels(const std::shared_ptr<GameObject>& plant, int32_t maxLabels);
