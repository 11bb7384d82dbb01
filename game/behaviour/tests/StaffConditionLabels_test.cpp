// The staff condition labels and code: the injury first, a keeper's goods out of stock that its
// workplace hands out, a gardener's water, the unmet needs and the crowding, "happy" without
// any, and the first shortcoming's code when no labels are asked for.
#include "game/behaviour/tests/StaffAITestSupport.h"

#include "game/economy/EcoSimImpl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using namespace stafftest;

constexpr NeedCode kNeedRun = NeedCode(1);
constexpr NeedCode kNeedDive = NeedCode(7); // not listed in the panels

class StaffLabelsTest : public StaffTest
{
protected:
    void SetUp() override
    {
        StaffTest::SetUp();
        // Every good in stock, a workplace that hands out water and forage.
        for (int32_t good = 0; good <= EcoSimImpl::GoodEucalyptus; ++good)
            ECOSIM().Add(static_cast<EcoSimImpl::Good>(good), 100.0f);
        workplace = Thing({}, 1400.0f, 1000.0f);
        FloatVar(*workplace, "offerwater") = 1.0f;
        FloatVar(*workplace, "offerforage") = 1.0f;
        IdsVar(*staff, "listwork") = {workplace->GetId()};
        NeedsVar(*staff, "needlist") = {kNeedRun, kNeedDive, kNeedWork};
        SetSat(kNeedRun, 1.0f);
        SetSat(kNeedDive, 0.0f); // unlisted needs are never reported
        SetSat(kNeedWork, 0.0f); // nor is the work
    }
    void TearDown() override
    {
        for (int32_t good = 0; good <= EcoSimImpl::GoodEucalyptus; ++good)
            Empty(static_cast<EcoSimImpl::Good>(good));
        StaffTest::TearDown();
    }

    static void Empty(EcoSimImpl::Good good) { ECOSIM().Consume(good, 1e9f); }

    std::vector<std::u16string> Refill(int32_t maxCount)
    {
        StaffAIController::GetStaffConditionLabels(staff, maxCount);
        std::vector<std::u16string> labels;
        for (const ObjectMessage& m : MESSAGESYSTEM().GetObjectMessages(staff->GetId()))
            labels.push_back(m.label);
        return labels;
    }
    int32_t Code()
    {
        staff->SetConditionCode(9);
        StaffAIController::GetStaffConditionLabels(staff, 0);
        return staff->GetConditionCode();
    }

    ObjectPtr workplace;
};

using Labels = std::vector<std::u16string>;

TEST_F(StaffLabelsTest, NothingShortIsHappyWithCodeZero)
{
    EXPECT_EQ(Refill(3), Labels{u"happy"});
    EXPECT_EQ(Code(), 0);
    // A refill replaces the earlier labels.
    EXPECT_EQ(Refill(3), Labels{u"happy"});
}

TEST_F(StaffLabelsTest, AKeeperReportsTheGoodsItsWorkplaceOffersThenItsNeeds)
{
    Empty(EcoSimImpl::GoodWater);
    Empty(EcoSimImpl::GoodForage);
    Empty(EcoSimImpl::GoodFruit); // not offered by the workplace
    SetSat(kNeedRun, 0.4f);
    FloatVar(*staff, "satfreespace") = 0.5f;
    EXPECT_EQ(Refill(3), (Labels{u"lowwater", u"lowforage", u"run"}));
    EXPECT_EQ(Refill(5), (Labels{u"lowwater", u"lowforage", u"run", u"lowfreespace"}));
    EXPECT_EQ(Refill(1), Labels{u"lowwater"});
    EXPECT_EQ(Code(), 3);

    ECOSIM().Add(EcoSimImpl::GoodWater, 1.0f);
    ECOSIM().Add(EcoSimImpl::GoodForage, 1.0f);
    EXPECT_EQ(Code(), 2);
    SetSat(kNeedRun, 0.5f); // only below a half is a need short
    EXPECT_EQ(Refill(3), Labels{u"lowfreespace"});
    EXPECT_EQ(Code(), 2);
}

TEST_F(StaffLabelsTest, AnInjuryComesFirstAndLeavesOnlyTheCrowdingToReport)
{
    FloatVar(*staff, "injury") = 0.1f;
    Empty(EcoSimImpl::GoodWater);
    SetSat(kNeedRun, 0.0f);
    EXPECT_EQ(Code(), 5);
    EXPECT_EQ(Refill(1), Labels{u"injury"});
    EXPECT_EQ(Refill(3), Labels{u"injury"});
    FloatVar(*staff, "satfreespace") = 0.9f;
    EXPECT_EQ(Refill(3), (Labels{u"injury", u"lowfreespace"}));
}

TEST_F(StaffLabelsTest, OnlyKeepersAndGardenersReportGoods)
{
    Empty(EcoSimImpl::GoodWater);
    const ObjectPtr keeper = staff;
    for (const char* trade : {"gardener", "doctor"})
    {
        SCOPED_TRACE(trade);
        staff = std::make_shared<GameObject>(trade, "animals", false);
        staff->SetId(GameObjectManager::NewId());
        ASSERT_TRUE(GAMEOBJECTMANAGER().AddObject(staff));
        IdsVar(*staff, "listwork") = {workplace->GetId()};
        const bool gardener = std::string(trade) == "gardener";
        EXPECT_EQ(Refill(2), gardener ? Labels{u"lowwater"} : Labels{u"happy"});
        EXPECT_EQ(Code(), gardener ? 3 : 0);
    }
    staff = keeper;
}
} // namespace
