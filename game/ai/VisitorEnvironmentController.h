#pragma once
// "visitorenvironment": what a visitor sees around it and how content it is. Each update
// measures the animals, the decoration, the plants and the dirt within the configured ranges
// into ANIMALWORLD, SATDECORATION, SATPLANTS and CLEANNESS (the animals and plants impress a
// visitor less the longer it has been in the zoo: by 1/2 from its 30th day, 1/3 from its 60th
// and 1/4 from its 90th), then computes SATISFACTION from its needs, its surroundings, the
// weather, its health and injury (a protester's follows the animals' average satisfaction
// instead of what it sees) and appends it to the history LISTSATISFACTION. Nothing is
// written to a variable the visitor lacks.
#include "game/ai/AIController.h"

class VisitorEnvironmentController : public AIController
{
public:
    // Used for a setting missing from the settings item.
    static constexpr float kDefaultWeight = 1.0f;
    static constexpr float kDefaultRange = 1000.0f;

    // Reads the weights and ranges; each missing key takes its default with a console entry.
    // Always true.
    bool LoadSettings() override;
    void OnStop() override {}
    bool OnObjectAdded(const ObjectPtr&) override { return true; }
    bool OnObjectRemoved(const ObjectPtr&) override { return true; }
    void UpdateObject(const ObjectPtr& object) override;

    void UpdateSurroundings(const ObjectPtr& visitor) const;
    void UpdateSatisfaction(const ObjectPtr& visitor) const;

    float GetWeightAnimalWorld() const { return m_WeightAnimalWorld; }
    float GetWeightDecoration() const { return m_WeightDecoration; }
    float GetWeightPlants() const { return m_WeightPlants; }
    float GetWeightCleanness() const { return m_WeightCleanness; }
    float GetRangeAnimalWorld() const { return m_RangeAnimalWorld; }
    float GetRangeDecoration() const { return m_RangeDecoration; }
    float GetRangePlants() const { return m_RangePlants; }
    float GetRangeCleanness() const { return m_RangeCleanness; }

private:
    // The factor by which the visitor's time in the zoo dulls what it sees: 1, 1/2, 1/3, 1/4.
    static float Habituation(const GameObject& visitor);

    float m_WeightAnimalWorld = kDefaultWeight;
    float m_WeightDecoration = kDefaultWeight;
    float m_WeightPlants = kDefaultWeight;
    float m_WeightCleanness = kDefaultWeight;
    float m_RangeAnimalWorld = kDefaultRange;
    float m_RangeDecoration = kDefaultRange;
    float m_RangePlants = kDefaultRange;
    float m_RangeCleanness = kDefaultRange;
};
