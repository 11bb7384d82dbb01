#include "game/ai/FoodProductionController.h"

#include "game/ai/NavigationVariables.h"
#include "game/construction/BuildSystemImpl.h"
#include "game/economy/EcoSimImpl.h"
#include "game/economy/EconomyHelpers.h"
#include "game/hud/FrontEndImpl.h"
#include "game/world/GameObject.h"
#include "game/world/ParameterKeys.h"

namespace
{
// A product: the building's variables for it and the good it feeds.
struct Product
{
    int32_t prod;     // float; present when the building can make it
    int32_t fee;      // signed 16 bits; cost per unit, also required
    int32_t start;    // bool; the player started it
    int32_t pause;    // bool; the player paused it
    int32_t perMonth; // float; units a month
    int32_t feeTotal; // int64; the running cost so far
    EcoSimImpl::Good good;
};

// The nine products in the order they are handled.
#define TAMBER_FOOD_PRODUCT(S, G)                                                                  \
    {                                                                                              \
        PROD##S, FEE##S, PROD##S##START, PROD##S##PAUSE, PROD##S##PERMONTH, FEE##S##TOTAL,         \
            EcoSimImpl::Good##G                                                                    \
    }
constexpr Product kProducts[] = {
    TAMBER_FOOD_PRODUCT(FISH, Fish),           TAMBER_FOOD_PRODUCT(FORAGE, Forage),
    TAMBER_FOOD_PRODUCT(FRUIT, Fruit),         TAMBER_FOOD_PRODUCT(GRAIN, Grain),
    TAMBER_FOOD_PRODUCT(VEGETABLE, Vegetable), TAMBER_FOOD_PRODUCT(FLESH, Flesh),
    TAMBER_FOOD_PRODUCT(BAMBOO, Bamboo),       TAMBER_FOOD_PRODUCT(EUCALYPTUS, Eucalyptus),
    TAMBER_FOOD_PRODUCT(WATER, Water),
};
#undef TAMBER_FOOD_PRODUCT
} // namespace

void FoodProductionController::UpdateObject(const ObjectPtr& building)
{
    if (!building || BUILDSYSTEM().IsHeldForPlacement(building->GetId()))
        return;
    GameObject& o = *building;
    // A building without the OPEN flag counts as closed.
    if (!o.GetBoolVariable(OPEN))
    {
        // A closed building stops everything; the player starts the products again.
        for (const Product& product : kProducts)
            if (o.GetBoolVariable(product.start))
                navvar::SetBool(o, product.start, false);
        return;
    }

    EcoSimImpl& eco = ECOSIM();
    bool producing = false;
    for (const Product& product : kProducts)
    {
        const int16_t* fee = o.FindShortVariable(product.fee);
        if (!o.HasFloatVariable(product.prod) || !fee || !o.GetBoolVariable(product.start) ||
            o.GetBoolVariable(product.pause))
            continue;
        const float amount = navvar::GetFloat(o, product.perMonth) * kShareOfMonth;
        eco.Add(product.good, amount);
        const int64_t cost =
            economy::TruncateToInt32(static_cast<double>(static_cast<float>(*fee) * amount));
        eco.ChargeFoodProduction(cost);
        if (int64_t* total = o.FindInt64Variable(product.feeTotal))
            *total += cost;
        producing = true;
    }
    FRONTEND().RefreshBuildPanels();
    if (producing)
        o.SetConditionCode(kProducing);
}
