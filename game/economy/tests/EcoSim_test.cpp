/*
 * Checks the economy singleton ECOSIM() with exact figures for bookings, sell values, visitor
 * fees, stocks of goods, settings, and saving and loading. Each test begins with the state the
 * shared fixture has just reset, so expected balances are absolute and count from 100000. Small
 * helpers file objects with the object manager and give them only the variables a case needs,
 * because a missing variable is often the case under test. Steps inside a test build on each
 * other, so their order matters; table-driven tests use a reset, a new object or a new economy for
 * each row.
 */
#include "game/economy/tests/EconomyTestSupport.h"

#include "game/ai/NeedCodes.h"
#include "game/ai/NeedTables.h"
#include "game/behaviour/StateMachine.h"
#include "game/data/ObjectDefinitionStore.h"
#include "game/data/XmlDocument.h"
#include "game/economy/EcoSimImpl.h"
#include "game/editor/LeveleditorImpl.h"
#include "game/world/GameObject.h"
#include "game/world/LoadSaveImpl.h"
#include "game/world/ParameterKeys.h"
#include "game/world/SymbolTable.h"

#include <gtest/gtest.h>

#include <string>

using ecotest::MakeObject;

namespace
{
class EcoSimTest : public ecotest::EconomyTest
{
};

// A priced object; animals are alive unless told otherwise.
std::shared_ptr<GameObject> Priced(uint32_t id, int32_t price, bool animal = false)
{
    auto object = MakeObject(id);
    object->AddLongVariable("price", price);
    if (animal)
    {
        // An animal needs both variables: one without "aistate" has a sell value of 0, as the
        // stateless object in SellValues shows.
        object->AddBoolVariable("animal", true);
        object->AddLongVariable("aistate", AIStates::Free);
    }
    return object;
}

// A visitor is marked by the "visitor" variable; the economy charges and judges nobody else. The
// satisfaction scales the fee the visitor accepts, and the money has to cover that fee.
std::shared_ptr<GameObject> Visitor(uint32_t id, float satisfaction, int64_t money)
{
    auto visitor = MakeObject(id);
    visitor->AddBoolVariable("visitor", true);
    visitor->AddFloatVariable("satisfaction", satisfaction);
    visitor->AddInt64Variable("money", money);
    return visitor;
}

// The highest fee a visitor accepts is maxFee times the satisfaction: with maxFee 50, a visitor at
// 0.5 accepts up to 25. Without a "gate" variable the fee counts as conversion money, not entry
// money.
std::shared_ptr<GameObject> Attraction(uint32_t id, int32_t fee, int32_t maxFee)
{
    auto object = MakeObject(id);
    object->AddLongVariable("fee", fee);
    object->AddLongVariable("maxfee", maxFee);
    return object;
}

// Serves both as a reading of four balances and, in the booking table, as the changes expected in
// them. Both are filled by position, so the order of the fields must match the table rows and
// Read.
struct Accounts
{
    int64_t account, money, surplus, maintenance;
};

// For Surplus and MaintenanceCosts the first figure repeats one of the later ones, because the
// chosen account is then also one of the fixed three.
Accounts Read(const EcoSimImpl& e, EcoSimImpl::Account a)
{
    return {e.GetAccount(a), e.GetMoneyAccount(), e.GetSurplusAccount(),
            e.GetMaintenanceCostsAccount()};
}
} // namespace

TEST_F(EcoSimTest, StartValuesAndMonthlyReset)
{
    EcoSimImpl& e = ECOSIM();
    EXPECT_EQ(e.GetMoneyAccount(), 100000);
    EXPECT_EQ(e.GetForageAccount(), 100000.0);
    EXPECT_EQ(e.GetEucalyptusAccount(), 100000.0);
    EXPECT_EQ(e.GetGeneAccount(), 0.0);
    EXPECT_EQ(e.GetFlopLevel(), -1);
    EXPECT_FALSE(e.GetSandboxMode());

    e.BookDonations(700);
    e.BookMarketing(200);
    e.ConsumeFish(30.0f);
    e.AddGene(5.0f);
    // The reset clears the month's figures but carries the balance and the stocks over: 100000 +
    // 700 - 200 = 100500, fish 100000 - 30 = 99970, and the 5 genes stay.
    e.ResetMonthlyAccounts();
    EXPECT_EQ(e.GetMoneyAccount(), 100500);
    EXPECT_EQ(e.GetFishAccount(), 99970.0);
    EXPECT_EQ(e.GetGeneAccount(), 5.0);
    // Starts at BuildCosts, the account after the money account, because the balance survives the
    // reset.
    for (int32_t a = EcoSimImpl::BuildCosts; a < EcoSimImpl::AccountCount; ++a)
        EXPECT_EQ(e.GetAccount(static_cast<EcoSimImpl::Account>(a)), 0) << a;
    EXPECT_EQ(e.GetMonthlyFish(), 0.0);
}

TEST_F(EcoSimTest, BookingsMoveTheirAccountsBalanceAndSurplus)
{
    // Effect of booking 100 on the account, the balance, the surplus and maintenance.
    const struct
    {
        EcoSimImpl::Account account;
        // Income raises the balance and the surplus, costs lower both, while the booked account
        // itself grows either way. Two rows stand out: ForageAcquisition is also added to
        // maintenance, and BackRefunding moves nothing but itself.
        Accounts delta;
    } cases[] = {
        {EcoSimImpl::EntryMoney, {100, 100, 100, 0}},
        {EcoSimImpl::Conversion, {100, 100, 100, 0}},
        {EcoSimImpl::Donations, {100, 100, 100, 0}},
        {EcoSimImpl::AnimalSell, {100, 100, 100, 0}},
        {EcoSimImpl::AnimalCosts, {100, -100, -100, 0}},
        {EcoSimImpl::WaterCosts, {100, -100, -100, 0}},
        {EcoSimImpl::GarbageCosts, {100, -100, -100, 0}},
        {EcoSimImpl::MaintenanceCosts, {100, -100, -100, 100}},
        {EcoSimImpl::LandAcquisition, {100, -100, -100, 0}},
        {EcoSimImpl::Marketing, {100, -100, -100, 0}},
        {EcoSimImpl::ForageAcquisition, {100, -100, -100, 100}},
        {EcoSimImpl::BackRefunding, {100, 0, 0, 0}},
        {EcoSimImpl::Surplus, {100, 0, 100, 0}},
    };
    EcoSimImpl& e = ECOSIM();
    for (const auto& c : cases)
    {
        // Each row starts from the start values, so the checks can use absolute figures and a
        // wrong row does not spoil the next.
        e.Reset();
        e.Book(c.account, 100);
        const Accounts after = Read(e, c.account);
        EXPECT_EQ(after.account, c.delta.account) << EcoSimImpl::AccountKey(c.account);
        EXPECT_EQ(after.money, 100000 + c.delta.money) << EcoSimImpl::AccountKey(c.account);
        EXPECT_EQ(after.surplus, c.account == EcoSimImpl::Surplus ? 100 : c.delta.surplus)
            << EcoSimImpl::AccountKey(c.account);
        EXPECT_EQ(after.maintenance, c.delta.maintenance) << EcoSimImpl::AccountKey(c.account);
        // Unbooking takes it all back.
        e.Unbook(c.account, 100);
        // Unbook has to reverse the side effects too. For ForageAcquisition that means four
        // figures: the account, the balance, the surplus and maintenance.
        const Accounts back = Read(e, c.account);
        EXPECT_EQ(back.account, 0);
        EXPECT_EQ(back.money, 100000);
        EXPECT_EQ(back.surplus, 0);
        EXPECT_EQ(back.maintenance, 0);
    }
    // The named forms reach the same bookings; the water, garbage and land accounts are moved
    // only by their own bookings.
    e.Reset();
    e.PayMarketing(50);
    e.AddDonation(20);
    e.ChargeFoodProduction(10);
    EXPECT_EQ(e.GetMarketingAccount(), 50);
    EXPECT_EQ(e.GetDonationsAccount(), 20);
    EXPECT_EQ(e.GetForageAcquisitionAccount(), 10);
    EXPECT_EQ(e.GetMoneyAccount(), 100000 - 50 + 20 - 10);
    EXPECT_EQ(e.GetWaterCostsAccount() + e.GetGarbageCostsAccount() + e.GetLandAcquisitionAccount(),
              0);
}

TEST_F(EcoSimTest, BuildBookings)
{
    EcoSimImpl& e = ECOSIM();
    // The third argument tells a purchase from a sale, the fourth marks the taking back of an
    // earlier booking. Price times factor is rounded to the nearest whole amount, so 499.5 costs
    // 500.
    ASSERT_TRUE(e.BookBuild(999, 0.5f, true, false)); // 499.5 + 0.5
    EXPECT_EQ(e.GetBuildCostsAccount(), 500);
    EXPECT_EQ(e.GetMoneyAccount(), 99500);
    EXPECT_EQ(e.GetSurplusAccount(), -500);

    // Taking back a purchase lowers the build costs, 500 - 300 = 200, instead of filling the
    // refund account as a plain sale does.
    e.BookBuild(300, 1.0f, false, true); // a sale taking back a purchase
    EXPECT_EQ(e.GetBuildCostsAccount(), 200);
    EXPECT_EQ(e.GetBackRefundingAccount(), 0);
    e.BookBuild(300, 1.0f, false, false); // a plain sale
    EXPECT_EQ(e.GetBuildCostsAccount(), 200);
    EXPECT_EQ(e.GetBackRefundingAccount(), 300);
    // Both kinds of sale return money: 99500 + 300 + 300 = 100100.
    EXPECT_EQ(e.GetMoneyAccount(), 100100);

    // While the level editor is active a booking reports success but moves no money, for plain
    // amounts and for objects alike.
    LEVELEDITOR().SetActive(true);
    EXPECT_TRUE(e.BookBuild(1000, 1.0f, true, false));
    EXPECT_TRUE(e.BookObject(Priced(1, 1000), 1.0f, true, false));
    EXPECT_EQ(e.GetMoneyAccount(), 100100);
    LEVELEDITOR().SetActive(false);
}

TEST_F(EcoSimTest, ObjectBookings)
{
    EcoSimImpl& e = ECOSIM();
    auto bench = Priced(1, 400);
    // Decay replaces the usual half price: 400 x (1 - 0.25) = 300.
    bench->AddFloatVariable("decay", 0.25f); // sells for 300
    auto lion = Priced(2, 1000, true);
    lion->AddShortVariable("mutation", 1); // sells for 2 x 500

    EXPECT_TRUE(e.BookObject(bench, 0.5f, true, false)); // price x factor
    EXPECT_EQ(e.GetBuildCostsAccount(), 200);
    EXPECT_TRUE(e.BookObject(bench, 1.0f, false, false)); // sell value
    EXPECT_EQ(e.GetBackRefundingAccount(), 300);
    // The purchase is taken back at the full price of 400, not at the sell value of 300, so the
    // build costs go from 200 to -200. An account may be negative.
    EXPECT_TRUE(e.BookObject(bench, 1.0f, false, true)); // taking back a purchase: the price
    EXPECT_EQ(e.GetBuildCostsAccount(), -200);

    // Animals never go through the build costs, and no factor applies.
    EXPECT_TRUE(e.BookObject(lion, 0.5f, true, false));
    // The full 1000 is booked although the factor passed is 0.5.
    EXPECT_EQ(e.GetAnimalCostsAccount(), 1000);
    EXPECT_TRUE(e.BookObject(lion, 0.5f, false, false));
    EXPECT_EQ(e.GetAnimalSellAccount(), 1000);
    // Taking back an animal's sale is booked as a new animal cost, 1000 + 1000 = 2000, rather than
    // as a reduction of the sales account.
    EXPECT_TRUE(e.BookObject(lion, 0.5f, true, true)); // taking back a sale: the sell value
    EXPECT_EQ(e.GetAnimalCostsAccount(), 2000);
    EXPECT_EQ(e.GetBuildCostsAccount(), -200);

    // An object without a price cannot be booked, and the caller learns it from the result.
    EXPECT_FALSE(e.BookObject(MakeObject(3), 1.0f, true, false)); // no PRICE
}

TEST_F(EcoSimTest, SellValues)
{
    const struct
    {
        const char* what;
        int32_t price;
        // A negative number leaves the variable out, which keeps "absent" apart from 0. The rows
        // with mutation 0 and training level 0 show that a present zero adds nothing to the value.
        float satisfaction, decay, trainLevel; // < 0: variable absent
        int16_t mutation;                      // < 0: absent
        // Satisfaction, if present, sets the share of the price and wins over decay: 1000 x 0.25 =
        // 250 even with decay 0.9. Otherwise decay gives 1000 x (1 - 0.9) = 100, and with neither
        // the share is one half, 999 x 0.5 = 499.5, rounded to 500.
        int32_t value;
    } cases[] = {
        {"half the price", 999, -1, -1, -1, -1, 500},
        {"by satisfaction", 1000, 0.25f, 0.9f, -1, -1, 250},
        {"by decay", 1000, -1, 0.9f, -1, -1, 100},
        {"mutant", 1000, -1, -1, -1, 1, 1000},
        {"mutation 0", 1000, -1, -1, -1, 0, 500},
        {"trained", 1000, -1, -1, 2.5f, -1, 1000},
        {"untrained", 1000, -1, -1, 0.0f, -1, 500},
        {"all together", 1000, 0.5f, -1, 5.0f, 2, 3000},
    };
    // The objects are filed with the manager under their ids, so each row takes a new one.
    uint32_t id = 1;
    for (const auto& c : cases)
    {
        auto object = Priced(id++, c.price);
        if (c.satisfaction >= 0)
            object->AddFloatVariable("satisfaction", c.satisfaction);
        if (c.decay >= 0)
            object->AddFloatVariable("decay", c.decay);
        if (c.trainLevel >= 0)
            object->AddFloatVariable("trainlevel", c.trainLevel);
        if (c.mutation >= 0)
            object->AddShortVariable("mutation", c.mutation);
        EXPECT_EQ(GetSellValue(object), c.value) << c.what;
    }
    // Without a price there is nothing to sell, and the value is 0 rather than an error.
    EXPECT_EQ(GetSellValue(MakeObject(id++)), 0);
    // The same animal is valued alive and then dead, so the change from 500 to 0 comes from its
    // state alone.
    auto living = Priced(id++, 1000, true);
    EXPECT_EQ(GetSellValue(living), 500);
    *living->FindLongVariable(AISTATE) = AIStates::Dead;
    EXPECT_EQ(GetSellValue(living), 0);
    auto stateless = Priced(id++, 1000);
    stateless->AddBoolVariable("animal", true);
    // An animal whose state is unknown is worth nothing, just like a dead one.
    EXPECT_EQ(GetSellValue(stateless), 0);
    EXPECT_EQ(GetSellValue(nullptr), 0);
}

TEST_F(EcoSimTest, FeesGoToEntryMoneyAtGatesAndConversionElsewhere)
{
    EcoSimImpl& e = ECOSIM();
    auto visitor = Visitor(1, 1.0f, 100);
    auto gate = Attraction(2, 30, 50);
    gate->AddBoolVariable("gate", true);
    // Only the gate keeps its own takings. The kiosk has neither income variable, and charging for
    // it must still work.
    gate->AddLongVariable("income", 5);
    gate->AddInt64Variable("incometotal", 1000);
    auto kiosk = Attraction(3, 12, 50);

    // The two calls differ in name only as far as the accounts go: the "gate" variable of the
    // object decides whether the fee is entry or conversion money.
    e.PayFee(visitor, gate);
    e.ChargeEntranceFee(visitor, kiosk);
    // 100 - 30 - 12 = 58. The gate's own counters rise by its fee alone, from 5 to 35 and from
    // 1000 to 1030.
    EXPECT_EQ(*visitor->FindInt64Variable(MONEY), 58);
    EXPECT_EQ(*gate->FindLongVariable(INCOME), 35);
    EXPECT_EQ(*gate->FindInt64Variable(INCOMETOTAL), 1030);
    EXPECT_EQ(e.GetEntryMoneyAccount(), 30);
    EXPECT_EQ(e.GetConversionAccount(), 12);
    EXPECT_EQ(e.GetMoneyAccount(), 100042);
    EXPECT_EQ(e.GetSurplusAccount(), 42);

    // Only visitors pay, and only for objects with a fee.
    e.PayFee(MakeObject(4), gate);
    e.PayFee(visitor, MakeObject(5));
    // The balance still holds just the two fees paid above, 30 + 12.
    EXPECT_EQ(e.GetMoneyAccount(), 100042);
}

TEST_F(EcoSimTest, WhatAVisitorAcceptsAndCanPay)
{
    EcoSimImpl& e = ECOSIM();
    const struct
    {
        const char* what;
        int32_t fee, maxFee;
        float satisfaction;
        int64_t money;
        // Sandbox mode silences only the overpriced answer. With fee 26 against 50 x 0.5 = 25,
        // IsOverpriced is false there, yet CanVisitorPay still refuses.
        bool sandbox, overpriced, canPay;
    } cases[] = {
        {"cheap", 10, 50, 1.0f, 100, false, false, true},
        {"fee equal to what is accepted", 25, 50, 0.5f, 100, false, false, true},
        {"above what is accepted", 26, 50, 0.5f, 100, false, true, false},
        {"sandbox: never overpriced, still refused", 26, 50, 0.5f, 100, true, false, false},
        {"not enough money", 30, 50, 1.0f, 29, false, false, false},
        {"just enough money", 30, 50, 1.0f, 30, false, false, true},
    };
    uint32_t id = 1;
    for (const auto& c : cases)
    {
        // Set before either question is asked, since the mode changes the answer of IsOverpriced.
        e.SetSandboxMode(c.sandbox);
        auto visitor = Visitor(id++, c.satisfaction, c.money);
        auto object = Attraction(id++, c.fee, c.maxFee);
        EXPECT_EQ(e.IsOverpriced(visitor, object), c.overpriced) << c.what;
        EXPECT_EQ(e.CanVisitorPay(visitor, object), c.canPay) << c.what;
        // CanAfford must agree with CanVisitorPay in each row.
        EXPECT_EQ(e.CanAfford(visitor, object), c.canPay) << c.what;
    }
    // The checks below expect the normal mode, whatever the last row used.
    e.SetSandboxMode(false);

    // No fee, or not a visitor: nothing to refuse.
    auto poor = Visitor(100, 1.0f, 0);
    EXPECT_TRUE(e.CanVisitorPay(poor, MakeObject(101)));
    EXPECT_TRUE(e.CanVisitorPay(MakeObject(102), Attraction(103, 10, 50)));
    // A fee of 100 against a maximum of 1 would be far too high for a visitor, but the one asking
    // is not a visitor.
    EXPECT_FALSE(e.IsOverpriced(MakeObject(104), Attraction(105, 100, 1)));

    // An object that hands out money may be used without money.
    auto bank = Attraction(106, 10, 50);
    // The tables give the offer as a symbol while objects take variable names, so it is translated
    // back through the symbol table. The need tables must be set up before this, which the test
    // environment does.
    const int32_t offer = NeedTables::GetOfferVariable(43);
    ASSERT_NE(offer, NeedTables::kNoVariable);
    bank->AddFloatVariable(SYMBOLTABLE().GetName(offer), 1.0f);
    EXPECT_TRUE(e.CanVisitorPay(poor, bank));
    // Same fee and same empty purse, but no offer variable: this shows that the offer alone lets
    // the visitor in above.
    EXPECT_FALSE(e.CanVisitorPay(poor, Attraction(107, 10, 50)));
}

TEST_F(EcoSimTest, ADoorIsJudgedByItsBuilding)
{
    EcoSimImpl& e = ECOSIM();
    auto visitor = Visitor(1, 0.5f, 1000);
    // The visitor accepts 50 x 0.5 = 25 and has 1000 to spend, so a refusal can only come from the
    // price.
    auto building = Attraction(2, 100, 50); // overpriced
    building->AddBoolVariable("building", true);
    auto door = MakeObject(3);
    door->AddBoolVariable("door", true);
    // The door holds only the id of its building, so the building has to be filed with the object
    // manager under 2.
    door->AddULongVectorVariable("linkedobjects", {2});
    EXPECT_TRUE(e.IsOverpriced(visitor, door));
    EXPECT_FALSE(e.CanVisitorPay(visitor, door));

    // A door without a building is judged itself: it has no fee.
    auto loneDoor = MakeObject(4);
    loneDoor->AddBoolVariable("door", true);
    EXPECT_FALSE(e.IsOverpriced(visitor, loneDoor));
    EXPECT_TRUE(e.CanVisitorPay(visitor, loneDoor));
}

TEST_F(EcoSimTest, ConsumingGoods)
{
    EcoSimImpl& e = ECOSIM();
    // Takes 99980 of the 100000 fish so that 20 are left, fewer than the next request.
    e.ConsumeFish(static_cast<float>(e.GetFishAccount()) - 20.0f);
    // Forgets the 99980 just eaten, so the monthly figure counts from here, while the stock of 20
    // stays.
    e.ResetMonthlyAccounts();
    // Outside sandbox mode a request is cut to what is in stock, and the return value is the
    // amount really taken.
    EXPECT_EQ(e.ConsumeFish(30.0f), 20.0f);
    EXPECT_EQ(e.GetFishAccount(), 0.0);
    EXPECT_EQ(e.GetMonthlyFish(), 20.0);

    e.AddFish(20.0f);
    e.SetSandboxMode(true);
    // In sandbox mode the whole request is met and the stock may go below zero: 20 - 30 = -10. The
    // month counts it in full, 20 + 30 = 50.
    EXPECT_EQ(e.ConsumeFish(30.0f), 30.0f);
    EXPECT_EQ(e.GetFishAccount(), -10.0);
    EXPECT_EQ(e.GetMonthlyFish(), 50.0);

    // Each good has its own stock.
    e.AddBamboo(1.5f);
    EXPECT_EQ(e.GetBambooAccount(), 100001.5);
    EXPECT_EQ(e.ConsumeGene(2.0f), 2.0f); // sandbox: the gene stock goes negative
    EXPECT_EQ(e.GetGeneAccount(), -2.0);
    EXPECT_EQ(e.GetMonthlyGene(), 2.0);
}

TEST_F(EcoSimTest, SettingsFromTheEcosimItem)
{
    EcoSimImpl& e = ECOSIM();
    // The thresholds fall from stage to stage, so a lower balance means a higher flop level.
    const int32_t thresholds[] = {10000, 5000, 0, -5000, -10000};
    for (int32_t stage = 0; stage < 5; ++stage)
        EXPECT_EQ(e.GetFlopThreshold(stage), thresholds[stage]);
    EXPECT_EQ(EggSellFactor(), 0.5f);

    // Without the item the start-up step fails.
    ObjectDefinitionStore saved = std::move(DATA());
    // Points the shared store at a folder without the item. The store belongs to the whole
    // process, so the saved one is moved back at the end for the tests that follow.
    DATA() = ObjectDefinitionStore(std::string(TAMBER_TEST_DIR) + "/fixtures/missing");
    DATA().Init();
    // A separate economy is initialized here, which leaves the settings of the singleton alone.
    // EXPECT rather than ASSERT lets the store be restored even when this check fails.
    EXPECT_FALSE(EcoSimImpl().Init());
    DATA() = std::move(saved);
}

TEST_F(EcoSimTest, SaveAndLoadByVersion)
{
    EcoSimImpl& e = ECOSIM();
    ecotest::NewSaveDocument();
    // Each account gets its own value, so a mixed-up key shows on loading: surplus is 1013 and
    // marketing 1014.
    for (int32_t a = 0; a < EcoSimImpl::AccountCount; ++a)
        e.SetAccount(static_cast<EcoSimImpl::Account>(a), 1000 + a);
    for (int32_t g = 0; g < EcoSimImpl::GoodCount; ++g)
    {
        // Each stock ends at its start value plus its index less 0.5, and each month's consumption
        // at 0.5. The added amounts differ so that swapped goods are noticed.
        e.Add(static_cast<EcoSimImpl::Good>(g), static_cast<float>(g));
        e.Consume(static_cast<EcoSimImpl::Good>(g), 0.5f);
    }
    // Replaces the 1000 from the loop. -20000 is below the last threshold, -10000, and so gives
    // the highest level.
    e.SetMoneyAccount(-20000); // flop level 4
    e.UpdateFlopLevel();
    e.SetSandboxMode(true);
    ASSERT_TRUE(e.Save());
    EXPECT_EQ(XMLDOCUMENT().GetStackDepth(), 0u);
    // The refusal must leave the first section usable, since the loads below read it.
    EXPECT_FALSE(e.Save()); // the section exists already

    // What each version keeps of the saved values.
    const struct
    {
        // The pairs 7 and 8, 21 and 22, 30 and 31, 39 and 40 stand on either side of a change in
        // what is read.
        int32_t version;
        // Each flag covers a group of values; flop also stands for the sandbox mode, which is read
        // from the same version on.
        bool accounts, marketing, stocks, monthly, flop, eucalyptus;
    } cases[] = {
        {7, false, false, false, false, false, false},
        {8, true, false, false, false, false, false},
        {21, true, false, false, false, false, false},
        {22, true, false, true, false, false, false},
        {26, true, false, true, true, false, false},
        {30, true, false, true, true, false, false},
        {31, true, false, true, true, true, false},
        {39, true, false, true, true, true, false},
        {40, true, true, true, true, true, false},
        {45, true, true, true, true, true, true},
        {LoadSaveImpl::kVersion, true, true, true, true, true, true},
    };
    for (const auto& c : cases)
    {
        // Every row reads the same document, so reading has to start over each time.
        ecotest::StartReading();
        // A new economy has the start values, so whatever a version does not read shows up as
        // 100000, 0 or -1.
        EcoSimImpl loaded;
        ASSERT_TRUE(loaded.Load(c.version));
        EXPECT_EQ(XMLDOCUMENT().GetStackDepth(), 0u);
        EXPECT_EQ(loaded.GetMoneyAccount(), c.accounts ? -20000 : 100000) << c.version;
        EXPECT_EQ(loaded.GetSurplusAccount(), c.accounts ? 1013 : 0) << c.version;
        EXPECT_EQ(loaded.GetMarketingAccount(), c.marketing ? 1014 : 0) << c.version;
        EXPECT_EQ(loaded.GetFleshAccount(), c.stocks ? e.GetFleshAccount() : 100000.0) << c.version;
        EXPECT_EQ(loaded.GetGeneAccount(), c.stocks ? e.GetGeneAccount() : 0.0) << c.version;
        EXPECT_EQ(loaded.GetMonthlyBamboo(), c.monthly ? 0.5 : 0.0) << c.version;
        EXPECT_EQ(loaded.GetFlopLevel(), c.flop ? 4 : -1) << c.version;
        EXPECT_EQ(loaded.GetSandboxMode(), c.flop) << c.version;
        EXPECT_EQ(loaded.GetEucalyptusAccount(), c.eucalyptus ? e.GetEucalyptusAccount() : 100000.0)
            << c.version;
        EXPECT_EQ(loaded.GetMonthlyEucalyptus(), c.eucalyptus ? 0.5 : 0.0) << c.version;
    }

    // Without the section a load keeps the start values and succeeds.
    ecotest::NewSaveDocument();
    ecotest::StartReading();
    // The singleton still holds -20000 and level 4 here, so Load itself must return to the start
    // values before it looks for the section.
    EXPECT_TRUE(e.Load(LoadSaveImpl::kVersion));
    EXPECT_EQ(e.GetMoneyAccount(), 100000);
    EXPECT_EQ(e.GetFlopLevel(), -1);
}

TEST_F(EcoSimTest, ADamagedFlopLevelIsNotLoaded)
{
    XmlDocument& document = ecotest::NewSaveDocument();
    // The section is built by hand with two values only; the load must cope with the absence of
    // the others.
    XmlNode* section = document.AddChild("ecosim");
    ASSERT_NE(section, nullptr);
    // The thresholds cover stages 0 to 4, so 7 is out of range.
    ASSERT_NE(document.AddValue("floplevel", int32_t{7}, section), nullptr);
    ASSERT_NE(document.AddValue("moneyaccount", int64_t{5}, section), nullptr);
    ecotest::StartReading();
    EcoSimImpl& e = ECOSIM();
    // One bad value does not fail the load: the balance beside it is still read, the level stays
    // at -1, and the log names the rejected number.
    EXPECT_TRUE(e.Load(LoadSaveImpl::kVersion));
    EXPECT_EQ(e.GetMoneyAccount(), 5);
    EXPECT_EQ(e.GetFlopLevel(), -1);
    EXPECT_NE(ecotest::LogText("console.log").find("invalid flop level 7"), std::string::npos);
}

TEST_F(EcoSimTest, AmountsFromDamagedDataWrapOrClampInsteadOfOverflowing)
{
    EcoSimImpl& e = ECOSIM();
    e.SetMoneyAccount(INT64_MAX);
    // Balances wrap around in 64 bits: one more than the largest value is the smallest.
    e.BookDonations(1);
    EXPECT_EQ(e.GetMoneyAccount(), INT64_MIN);
    // The donations account holds 1 from the booking above, and 1 - INT64_MIN wraps to INT64_MIN +
    // 1.
    e.Unbook(EcoSimImpl::Donations, INT64_MIN);
    EXPECT_EQ(e.GetDonationsAccount(), INT64_MIN + 1);

    auto costly = Priced(1, INT32_MAX);
    costly->AddShortVariable("mutation", 1);
    costly->AddFloatVariable("trainlevel", 10.0f);
    // Single amounts are clamped instead of wrapped: half the price doubled by the mutation is
    // already about INT32_MAX, and the training takes it past the limit.
    EXPECT_EQ(GetSellValue(costly), INT32_MAX);
    auto cheap = Priced(2, INT32_MIN);
    // A negative price is halved like any other, and the result fits without clamping.
    EXPECT_EQ(GetSellValue(cheap), INT32_MIN / 2);
    EXPECT_TRUE(e.BookBuild(INT32_MAX, 4.0f, true, false));
    // Four times INT32_MAX is clamped before it is booked, so the account receives exactly
    // INT32_MAX.
    EXPECT_EQ(e.GetBuildCostsAccount(), INT32_MAX);
}
