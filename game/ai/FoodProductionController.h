#pragma once
// "foodproduction": the farms, fish ponds, wells and the like that make the goods the keepers
// feed. Each update of an open building adds a thirtieth of the monthly output of every product
// the player started and did not pause to the zoo's stock of that good, charges its cost to the
// zoo's money and the product's running-cost total, and marks the building as producing
// (condition code 8). Closing the building switches every product off; only the player
// switches them on again.
#include "game/ai/AIController.h"

class FoodProductionController : public AIController
{
public:
    // The building's condition code while it produces; never reset here.
    static constexpr int32_t kProducing = 8;
    // The share of the monthly output made per update, as the single-precision constant the
    // stocks have always been fed with.
    static constexpr float kShareOfMonth = 0.033333335f;

    bool LoadSettings() override { return true; }
    void OnStop() override {}
    bool OnObjectAdded(const ObjectPtr&) override { return true; }
    bool OnObjectRemoved(const ObjectPtr&) override { return true; }
    void UpdateObject(const ObjectPtr& building) override;
};
