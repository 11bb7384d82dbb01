#pragma once
// "staffenvironment": how well a staff member fares around and at its work. Each update
// computes, in this order, CLEANNESS (with the health lost in dirt) from the dirt around the
// member, SATFREESPACE from the share of free cells around it, and SATISFACTION from its needs,
// the zoo's stocks of the goods its trade depends on, the free space just computed and its
// injury. Nothing is written to a variable the member lacks.
#include "game/ai/AIController.h"
#include "game/ai/NeedCodes.h"

class StaffEnvironmentController : public AIController
{
public:
    static constexpr float kDefaultWeightCleanness = 1.0f;

    // Setting "weightcleanness" (dirt-to-cleanness factor), 1 when the item has no such key.
    // Always true.
    bool LoadSettings() override;
    void OnStop() override {}
    bool OnObjectAdded(const ObjectPtr&) override { return true; }
    bool OnObjectRemoved(const ObjectPtr&) override { return true; }
    void UpdateObject(const ObjectPtr& member) override;

    void UpdateCleanness(const ObjectPtr& member) const;
    void UpdateFreeSpace(const ObjectPtr& member) const;
    void UpdateSatisfaction(const ObjectPtr& member) const;

    // Whether one of the member's workplaces (its "work" object list, in order) offers the
    // good of the need: the workplace itself, or for an emitting workplace (one with
    // EMITTERTARGET) its first linked actor.
    static bool WorkplaceOffersNeed(const std::shared_ptr<GameObject>& member, NeedCode need);

    float GetWeightCleanness() const { return m_WeightCleanness; }

private:
    float m_WeightCleanness = kDefaultWeightCleanness;
};
