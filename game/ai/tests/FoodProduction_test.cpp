// Food production: a thirtieth of the monthly output of each started, unpaused product into
// the zoo's stock of its good, its cost charged to the money and the product's total, and
// closing that switches every product off.
#include "game/ai/tests/AITestSupport.h"

#include "game/ai/FoodProductionController.h"
#include "game/construction/BuildSystemImpl.h"
#include "game/economy/EcoSimImpl.h"
#include "game/world/GameObject.h"
#include "game/world/ParameterKeys.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using ObjectPtr = std::shared_ptr<GameObject>;

// Runs the food production controller on a building made of bare variables and compares stock,
// money and running totals with the economy's start values. A product is known by a stem from
// which its variable names are built, paired with the good it must feed. Product fills in one
// product's variables, UpdateObject does one production step, and Gained and Total read the
// result. The economy is shared between tests, so Clear must run before anything is measured.
struct ProductKeys
{
    const char* stem;
    EcoSimImpl::Good good;
};
// Serves both as the list of products to run and as the list of goods that must stay untouched
// while another one runs.
constexpr ProductKeys kNine[] = {
    {"fish", EcoSimImpl::GoodFish},           {"forage", EcoSimImpl::GoodForage},
    {"fruit", EcoSimImpl::GoodFruit},         {"grain", EcoSimImpl::GoodGrain},
    {"vegetable", EcoSimImpl::GoodVegetable}, {"flesh", EcoSimImpl::GoodFlesh},
    {"bamboo", EcoSimImpl::GoodBamboo},       {"eucalyptus", EcoSimImpl::GoodEucalyptus},
    {"water", EcoSimImpl::GoodWater},
};

class FoodProductionTest : public aitest::AISystemsTest
{
protected:
    void SetUp() override
    {
        AISystemsTest::SetUp();
        // Gained and the money checks compare with start constants, so the economy has to be reset
        // before each test.
        Clear();
        m_Controller = new FoodProductionController;
        m_Farm = aitest::MakeObject(2);
        m_Farm->AddBoolVariable("open", true);
    }
    void TearDown() override
    {
        Clear();
        AISystemsTest::TearDown();
    }
    static void Clear()
    {
        ECOSIM().Reset();
        // A preview left set to a farm's id would keep that farm from producing in a later test.
        BUILDSYSTEM().SetPreviewObject(0);
    }

    // The building can make the product at the fee and output a month; started and unpaused.
    void Product(const std::string& stem, int16_t fee, float perMonth)
    {
        // This variable and the fee together mark the product as one the building can make;
        // without them a started product stays idle.
        m_Farm->AddFloatVariable("prod" + stem, 1.0f);
        m_Farm->AddShortVariable("fee" + stem, fee);
        m_Farm->AddBoolVariable("prod" + stem + "start", true);
        m_Farm->AddBoolVariable("prod" + stem + "pause", false);
        m_Farm->AddFloatVariable("prod" + stem + "permonth", perMonth);
        // The running total starts at zero, so Total returns just what the updates have charged.
        m_Farm->AddInt64Variable("fee" + stem + "total", 0);
    }
    int64_t Total(const std::string& stem) const
    {
        bool found = false;
        return m_Farm->FindInt64VariableByName("fee" + stem + "total", found);
    }
    bool Started(const std::string& stem) const
    {
        return m_Farm->GetBoolVariableByName("prod" + stem + "start");
    }
    static double Gained(EcoSimImpl::Good good)
    {
        // Measured from the start stock, so it is only meaningful after Clear; a good that was not
        // produced gives exactly 0.
        return ECOSIM().GetStock(good) - EcoSimImpl::kStartStock;
    }

    // The smart pointer owns the controller created in SetUp, so TearDown needs no delete.
    NiPointer<FoodProductionController> m_Controller;
    ObjectPtr m_Farm;
};

TEST_F(FoodProductionTest, EachProductFeedsItsOwnGoodAndIsCharged)
{
    // Ids start at 3 because the fixture's own farm already uses 2.
    uint32_t id = 3;
    for (const ProductKeys& product : kNine)
    {
        SCOPED_TRACE(product.stem);
        // Each round starts from fresh accounts and, below, a fresh building; otherwise the
        // previous product would go on running and blur the figures.
        Clear();
        m_Farm = aitest::MakeObject(id++);
        m_Farm->AddBoolVariable("open", true);
        Product(product.stem, 2, 300.0f);
        m_Controller->UpdateObject(m_Farm);
        // The second update shows that stock and charges add up from step to step.
        m_Controller->UpdateObject(m_Farm);
        // 300 x 0.033333335 in single precision is 10.000001, not 10.
        for (const ProductKeys& other : kNine)
            EXPECT_NEAR(Gained(other.good),
                        other.good == product.good ? 2.0 * static_cast<double>(10.000001f) : 0.0,
                        1e-8)
                << other.stem;
        // Each update charges the fee of 2 for about 10 units; the tiny excess over 20 is cut off,
        // so two updates make exactly 40.
        EXPECT_EQ(Total(product.stem), 40);
        EXPECT_EQ(ECOSIM().GetMoneyAccount(), EcoSimImpl::kStartMoney - 40);
        // The cost of every product is booked to this account, not only that of forage, and as a
        // positive amount.
        EXPECT_EQ(ECOSIM().GetForageAcquisitionAccount(), 40);
        EXPECT_EQ(m_Farm->GetConditionCode(), FoodProductionController::kProducing);
    }
}

TEST_F(FoodProductionTest, TheCostIsTruncatedTowardZero)
{
    const struct
    {
        int16_t fee;
        float perMonth;
        // The cost is fee x output / 30 without its fraction: 3 x 10 / 30 gives 1, while 2 x 14 /
        // 30 is about 0.93 and gives 0.
        int64_t cost;
    } cases[] = {{3, 10.0f, 1}, {2, 14.0f, 0}, {-3, 10.0f, -1}, {1, 0.0f, 0}};
    uint32_t id = 3;
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.fee);
        Clear();
        m_Farm = aitest::MakeObject(id++);
        m_Farm->AddBoolVariable("open", true);
        Product("fish", k.fee, k.perMonth);
        m_Controller->UpdateObject(m_Farm);
        EXPECT_EQ(Total("fish"), k.cost);
        // With the negative fee the cost is -1, so the money must end one above its start.
        EXPECT_EQ(ECOSIM().GetMoneyAccount(), EcoSimImpl::kStartMoney - k.cost);
    }
}

// Five products each miss or meet one condition in a single update, so the one running product
// must not carry the idle ones along.
TEST_F(FoodProductionTest, OnlyStartedUnpausedProductsTheBuildingCanMakeRun)
{
    Product("fruit", 2, 300.0f);
    Product("grain", 2, 300.0f);
    Product("flesh", 2, 300.0f);
    Product("fish", 2, 300.0f);
    m_Farm->AddBoolVariable("prodwaterstart", true); // no PROD or FEE for water
    m_Farm->AddFloatVariable("prodwaterpermonth", 300.0f);
    *m_Farm->FindBoolVariableByName("prodgrainpause") = true;
    *m_Farm->FindBoolVariableByName("prodfleshstart") = false;
    // Fish is started and unpaused with an output set, so the missing fee alone keeps it idle.
    m_Farm->RemoveShortVariable("feefish"); // no fee: not made
    m_Controller->UpdateObject(m_Farm);
    EXPECT_NEAR(Gained(EcoSimImpl::GoodFruit), 10.000001f, 1e-6);
    for (EcoSimImpl::Good idle : {EcoSimImpl::GoodGrain, EcoSimImpl::GoodFlesh,
                                  EcoSimImpl::GoodFish, EcoSimImpl::GoodWater})
        EXPECT_EQ(Gained(idle), 0.0) << idle;
    EXPECT_EQ(Total("grain") + Total("flesh") + Total("fish"), 0);
    // Only fruit is charged: 2 x 300 / 30 = 20.
    EXPECT_EQ(ECOSIM().GetMoneyAccount(), EcoSimImpl::kStartMoney - 20);

    // Nothing running: no charge and no producing code.
    *m_Farm->FindBoolVariableByName("prodfruitpause") = true;
    // The first update left the producing code behind; clearing it shows that an idle update does
    // not set it again.
    m_Farm->SetConditionCode(0);
    m_Controller->UpdateObject(m_Farm);
    EXPECT_EQ(m_Farm->GetConditionCode(), 0);
    EXPECT_EQ(ECOSIM().GetMoneyAccount(), EcoSimImpl::kStartMoney - 20);
}

// Closing clears the start flags themselves, so opening again does not resume production.
TEST_F(FoodProductionTest, ClosingSwitchesEveryProductOffForGood)
{
    for (const char* stem : {"forage", "fruit", "water"})
        Product(stem, 2, 300.0f);
    *m_Farm->FindBoolVariableByName("prodfruitpause") = true;
    *m_Farm->FindBoolVariable(OPEN) = false;
    m_Controller->UpdateObject(m_Farm);
    for (const char* stem : {"forage", "fruit", "water"})
        EXPECT_FALSE(Started(stem)) << stem;
    // Closing leaves the pause flag alone; only the start flag is cleared.
    EXPECT_TRUE(m_Farm->GetBoolVariableByName("prodfruitpause"));
    EXPECT_EQ(ECOSIM().GetMoneyAccount(), EcoSimImpl::kStartMoney);

    *m_Farm->FindBoolVariable(OPEN) = true;
    // The building is open again but its start flags are still off, so neither stock nor money may
    // move.
    m_Controller->UpdateObject(m_Farm);
    EXPECT_EQ(Gained(EcoSimImpl::GoodForage), 0.0);
    EXPECT_EQ(ECOSIM().GetMoneyAccount(), EcoSimImpl::kStartMoney);

    // A building without OPEN counts as closed.
    *m_Farm->FindBoolVariableByName("prodforagestart") = true;
    // Forage was switched on again just above, so finding it off afterwards must be the work of
    // this update.
    m_Farm->RemoveBoolVariable("open");
    m_Controller->UpdateObject(m_Farm);
    EXPECT_FALSE(Started("forage"));
}

TEST_F(FoodProductionTest, TheBuildingBeingPlacedProducesNothing)
{
    Product("forage", 2, 300.0f);
    // 2 is the id SetUp gives the farm, which makes it the building being placed.
    BUILDSYSTEM().SetPreviewObject(2);
    m_Controller->UpdateObject(m_Farm);
    EXPECT_EQ(Gained(EcoSimImpl::GoodForage), 0.0);
    EXPECT_EQ(Total("forage"), 0);
    // A new object's code is 0, so the update must have left it without the producing code.
    EXPECT_EQ(m_Farm->GetConditionCode(), 0);
}
} // namespace
