#pragma once
// The visitor home controller ("visitorhome") lets visitors into the zoo at its entrances. On
// each staggered update of an entrance it decides whether one more visitor arrives there: the
// target number of visitors grows with the visitors present, their average satisfaction, the
// attraction scale and the bonus of one running marketing campaign (the entrance's updates walk
// through the campaigns in turn). While the animals are unhappy a protester ("demonstrator")
// arrives instead. A visitor of the campaign's income bracket carries bracket x base money x 5,
// is turned away when the entrance fee is above a fifth of that, and pays the fee on arrival.
// Nobody arrives at an entrance that is closed or held for placement, nor while the zoo is full.
//
// The controller keeps nothing between updates besides its two settings.
#include "game/ai/AIController.h"

#include <cstdint>

class VisitorHomeController : public AIController
{
public:
    // The defaults taken (with a console entry) when the settings item lacks the key.
    static constexpr uint32_t kDefaultBaseMoney = 0;
    static constexpr float kDefaultAttractionScale = 1.0f;
    // Protesters come while the average animal satisfaction is below this.
    static constexpr float kProtestSatisfaction = 0.3f;

    // Reads "visitorbasemoney" and "visitorattractionscale".
    bool LoadSettings() override;
    void OnStop() override {}
    bool OnObjectAdded(const ObjectPtr&) override { return true; }
    bool OnObjectRemoved(const ObjectPtr&) override { return true; }
    // The arrival step of the entrance: at most one visitor.
    void UpdateObject(const ObjectPtr& entrance) override;

    uint32_t GetVisitorBaseMoney() const { return m_VisitorBaseMoney; }
    float GetVisitorAttractionScale() const { return m_VisitorAttractionScale; }

    // The number of visitors the zoo aims at with the campaign's bonus (before the protest
    // rule and the level's maximum): count x scale x satisfaction, truncated, plus the part of
    // the campaign's MARKETINGRANGE not yet worn off at the tick.
    static uint32_t ArrivalTarget(uint32_t count, float scale, float satisfaction,
                                  const GameObject& campaign, int64_t tick, int64_t ticksPerDay);

private:
    uint32_t m_VisitorBaseMoney = kDefaultBaseMoney;
    float m_VisitorAttractionScale = kDefaultAttractionScale;
};
