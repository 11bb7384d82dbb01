#pragma once
// "animalenvironment": judges how well an animal's surroundings suit it. Each update computes
// the partial satisfactions the animal's item declares (CLEANNESS with its health loss in dirt,
// SATGROUND, SATHERDSIZE, SATTEMPERATURE, SATHILLYNESS, SATFREESPACE) from its tolerance
// variables, the cell partition's environment query and the simulated weather; integrates the
// heat stress HEAT (below -0.5 the animal risks freezing, above 0.5 sunstroke, each crossing
// announced once in the news); and multiplies everything with the need satisfactions, health
// and injury into SATISFACTION.
//
// Every step writes only variables the animal has: an absent satisfaction is neither judged
// nor counted, and an absent HEAT is not integrated.
#include "game/ai/AIController.h"

class AnimalEnvironmentController : public AIController
{
public:
    // Settings "weightcleanness" (dirt-to-cleanness factor) and "rangecleanness" (half side of
    // the square searched for dirt), both 1 when the settings item has no such key.
    bool LoadSettings() override;
    void OnStop() override {}
    void UpdateObject(const ObjectPtr& animal) override;

    void UpdateCleanness(const ObjectPtr& animal);
    void UpdateGround(const ObjectPtr& animal);
    void UpdateHerdSize(const ObjectPtr& animal);
    void UpdateTemperature(const ObjectPtr& animal);
    void UpdateHilliness(const ObjectPtr& animal);
    void UpdateHeat(const ObjectPtr& animal);
    void UpdateFreeSpace(const ObjectPtr& animal);
    void UpdateSatisfaction(const ObjectPtr& animal);

    float GetWeightCleanness() const { return m_WeightCleanness; }
    float GetRangeCleanness() const { return m_RangeCleanness; }

private:
    float m_WeightCleanness = 1.0f;
    float m_RangeCleanness = 1.0f;
};
