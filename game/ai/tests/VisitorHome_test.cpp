// Arrivals at an entrance: the target from the visitors present, their satisfaction and a
// campaign's bonus wearing off, protesters while the animals are unhappy, the level's maximum,
// money by income bracket, the entrance fee, the texture variant, and the entrances that let
// nobody in.
#include "game/ai/tests/NavigationTestSupport.h"

#include "game/ai/AIMarketingSystemImpl.h"
#include "game/ai/AISystemImpl.h"
#include "game/ai/GlobalDateImpl.h"
#include "game/ai/VisitorHomeController.h"
#include "game/construction/BuildSystemImpl.h"
#include "game/construction/LinkedObjects.h"
#include "game/economy/EcoSimImpl.h"
#include "game/economy/StatisticImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
using ObjectPtr = std::shared_ptr<GameObject>;

// With months of 30 days the campaign's two months come to 2 x 30 x 175 = 10500 ticks, the span on
// which the bonus figures below are worked out.
constexpr int64_t kVisitorHomeTicksPerDay = 175;

// Drops the found flag, so a missing variable is not reported as such; the caller sees just the
// value the lookup returns.
int64_t VisitorHomeInt64(const GameObject& object, int32_t id)
{
    bool found = false;
    return object.FindInt64Variable(id, found);
}

// Gives the tests an open entrance (id 2) and a running campaign, both kept as members so that a
// test can change one condition and then call Update. The entrance works from the counts held by
// the statistics, so objects made by a test have no influence until Populate or Recount has
// counted them.
class VisitorHomeTest : public aitest::NavigationWorldTest
{
protected:
    void SetUp() override
    {
        NavigationWorldTest::SetUp();
        MakeWorld();
        // Campaigns, statistics, money and the preview object live in global systems that outlast
        // a test. They are cleared before the values below are set, so that nothing set here is
        // reset again.
        Clear();
        GLOBALDATE().SetTicksPerDay(kVisitorHomeTicksPerDay);
        STATISTIC().SetMaxVisitors(100);
        m_Home = new VisitorHomeController;
        AISYSTEM().RegisterController("visitorhome", m_Home);
        m_Home->ReadBaseSettings();
        m_Home->LoadSettings(); // base money 20, scale 1.2, interval 25
        m_Entrance = aitest::MakeObject(2);
        m_Entrance->AddBoolVariable("open", true);
        m_Entrance->AddBoolVariable("gate", true);
        // Exactly a fifth of the 300 that a visitor of bracket 3 brings, so this entrance sits on
        // the edge of what is still admitted.
        m_Entrance->AddLongVariable("fee", 60);
        m_Entrance->AddLongVariable("income", 0);
        m_Entrance->AddVec3Variable("translation", NiPoint3(1000.0f, 1200.0f, 0.0f));
        m_Entrance->AddVec3Variable("rotation", NiPoint3(0.0f, 0.0f, 2.0f));
        AIMARKETINGSYSTEM().StartMarketing("tourists"); // range 10, bracket 3
        // Shares the object in the marketing system's list, so a change a test makes through this
        // pointer is what the entrance's update reads.
        m_Campaign = AIMARKETINGSYSTEM().GetCampaigns().front();
        // Lasts two months from tick 0.
        m_Campaign->AddULongVariable("marketingduration", 2);
        *m_Campaign->FindInt64Variable(CREATIONTIME) = 0;
    }
    void TearDown() override
    {
        Clear();
        NavigationWorldTest::TearDown();
    }
    static void Clear()
    {
        AIMARKETINGSYSTEM().Clear();
        STATISTIC().Reset();
        ECOSIM().Reset();
        BUILDSYSTEM().SetPreviewObject(0);
    }

    // Visitors (and animals) present with the satisfaction, counted by the statistics; ids from
    // 100 on.
    void Populate(uint32_t visitors, float satisfaction, uint32_t animals = 0,
                  float animalSatisfaction = 1.0f)
    {
        // Visitors and animals share one run of ids, visitors first: one visitor and one animal
        // become 100 and 101. Tests that destroy them again rely on this numbering.
        for (uint32_t i = 0; i < visitors + animals; ++i)
        {
            ObjectPtr object = aitest::MakeObject(100 + i);
            object->AddBoolVariable(i < visitors ? "visitor" : "animal", true);
            object->AddFloatVariable("satisfaction",
                                     i < visitors ? satisfaction : animalSatisfaction);
            if (i >= visitors)
                object->AddLongVariable("aistate", 0); // alive
        }
        // Must come last: the entrance compares its target with the counted visitors, and the
        // objects made above are not in that count before this call.
        STATISTIC().Recount();
    }

    // One update of the entrance at the tick; the visitors it created.
    std::vector<ObjectPtr> Update(int64_t tick)
    {
        // New objects get ids above the current maximum, so whatever the update creates lies
        // between this value and the maximum afterwards.
        const uint32_t before = GameObjectManager::GetMaxId();
        // Set before the update, because the tick decides both how much of the bonus is left and
        // which campaign and visitor kind have their turn.
        AISYSTEM().SetTickCount(tick);
        m_Home->UpdateObject(m_Entrance);
        std::vector<ObjectPtr> created;
        for (uint32_t id = before + 1; id <= GameObjectManager::GetMaxId(); ++id)
        {
            ObjectPtr object;
            // Ids without an object and objects that are not visitors are passed over, so the
            // result holds arrivals alone.
            if (GAMEOBJECTMANAGER().GetObjectPtr(id, object) && object->GetBoolVariable(VISITOR))
                created.push_back(object);
        }
        return created;
    }

    NiPointer<VisitorHomeController> m_Home;
    ObjectPtr m_Entrance, m_Campaign;
};

TEST_F(VisitorHomeTest, SettingsAreReadAndMissingOnesTakeDefaultsWithALogEntry)
{
    EXPECT_EQ(m_Home->GetVisitorBaseMoney(), 20u);
    EXPECT_FLOAT_EQ(m_Home->GetVisitorAttractionScale(), 1.2f);
    EXPECT_EQ(m_Home->GetInterval(), 25);

    // Registered under a name for which the two values are not set: base money falls back to 0 and
    // the scale to 1, and loading still reports success.
    NiPointer<VisitorHomeController> bare = new VisitorHomeController;
    AISYSTEM().RegisterController("visitorhomeunset", bare);
    bare->ReadBaseSettings();
    EXPECT_TRUE(bare->LoadSettings());
    EXPECT_EQ(bare->GetVisitorBaseMoney(), 0u);
    EXPECT_EQ(bare->GetVisitorAttractionScale(), 1.0f);
    const std::string log = aitest::ConsoleLog();
    EXPECT_NE(log.find("visitorbasemoney = 0"), std::string::npos);
    EXPECT_NE(log.find("visitorattractionscale = 1"), std::string::npos);
}

// The target is visitors x scale x satisfaction plus the part of the range not yet worn off. Half
// way through, that is 36 + 10 x (1 - 5250 / 10500) = 41. The elapsed share stays between 0 and 1:
// a campaign created in the future gives the full 46, never more, and one long over gives 36,
// never less.
TEST_F(VisitorHomeTest, TheCampaignBonusWearsOffOverItsDuration)
{
    struct Case
    {
        const char* what;
        uint32_t months;
        int64_t created, tick;
        uint32_t target;
    };
    // 40 visitors x 1.2 x 0.75 = 36, range 10, two months = 10500 ticks.
    const Case cases[] = {
        {"half worn off", 2, 0, 5250, 41},
        {"at the end", 2, 0, 10500, 36},
        {"long after", 2, 0, 21000, 36},
        {"from its creation time", 2, 5250, 10500, 41},
        {"before its creation time", 2, 6000, 10, 46},
        {"duration 0 never wears off", 0, 0, 1000000, 46},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A loose object is enough, since ArrivalTarget takes all it needs as arguments and no
        // entrance is updated here.
        GameObject campaign;
        campaign.AddULongVariable("marketingrange", 10);
        campaign.AddInt64Variable("creationtime", c.created);
        campaign.AddULongVariable("marketingduration", c.months);
        EXPECT_EQ(
            VisitorHomeController::ArrivalTarget(40, 1.2f, 0.75f, campaign, c.tick, kVisitorHomeTicksPerDay),
            c.target);
    }
    GameObject plain; // no range, no duration
    EXPECT_EQ(VisitorHomeController::ArrivalTarget(40, 1.2f, 0.75f, plain, 5250, kVisitorHomeTicksPerDay),
              36u);
}

TEST_F(VisitorHomeTest, AVisitorArrivesPaysTheFeeAndIsLinkedToTheEntrance)
{
    // At tick 5250 the target is 36 + 5 = 41 against 40 present, so one is missing and one
    // arrives. At tick 21000 the target is down to 36 and nobody is.
    Populate(40, 0.75f);
    const int64_t balance = ECOSIM().GetMoneyAccount();
    const int64_t entryMoney = ECOSIM().GetAccount(EcoSimImpl::EntryMoney);
    const std::vector<ObjectPtr> arrived = Update(5250); // k = 1050: "tourist"
    ASSERT_EQ(arrived.size(), 1u);
    const ObjectPtr visitor = arrived.front();
    EXPECT_EQ(visitor->GetName(), "tourist");
    EXPECT_EQ(visitor->GetFolder(), "visitor");
    bool found = false;
    EXPECT_EQ(visitor->FindULongVariable(BRACKET, found), 3u);
    EXPECT_EQ(VisitorHomeInt64(*visitor, MAXMONEY), 300); // 3 x 20 x 5
    EXPECT_EQ(VisitorHomeInt64(*visitor, MONEY), 240);    // less the fee of 60
    EXPECT_EQ(ECOSIM().GetMoneyAccount(), balance + 60);
    EXPECT_EQ(ECOSIM().GetAccount(EcoSimImpl::EntryMoney), entryMoney + 60);
    EXPECT_EQ(m_Entrance->FindLongVariable(INCOME, found), 60);
    EXPECT_TRUE(visitor->GetBoolVariable(INDOOR));
    EXPECT_EQ(visitor->FindULongVariable(INTERACTORID, found), 2u);
    // The link has to exist from both sides, each holding the other in its first place.
    EXPECT_EQ(LinkedObjects::GetAt(m_Entrance, 0), visitor->GetId());
    EXPECT_EQ(LinkedObjects::GetAt(visitor, 0), 2u);
    // The total counts arrivals: the 40 made by Populate are present but were never let in by an
    // entrance, so they do not appear in it.
    EXPECT_EQ(STATISTIC().GetTotalVisitors(), 1); // counted once
    // At the entrance, facing a quarter turn right of it.
    const NiPoint3& at = visitor->FindVec3Variable(TRANSLATION, found);
    EXPECT_FLOAT_EQ(at.x, 1000.0f);
    EXPECT_FLOAT_EQ(at.y, 1200.0f);
    EXPECT_NEAR(visitor->FindVec3Variable(ROTATION, found).z, 2.0f - 1.5707964f, 1e-5f);

    // Once the bonus has worn off the 40 present attract only 36.
    EXPECT_TRUE(Update(21000).empty());
}

// The limit itself is still admitted: 300 / 5 = 60 passes, while 61 would need 305.
TEST_F(VisitorHomeTest, TheEntranceFeeMustBeAtMostAFifthOfTheVisitorsMoney)
{
    // With nobody present the target is the bonus alone, 10 x 0.5 = 5 at tick 5250. The count
    // stays 0 through both cases because nothing recounts after the first arrival.
    Populate(0, 0.0f); // an empty zoo still lets one in
    for (auto [fee, admitted] : {std::pair{60, true}, std::pair{61, false}})
    {
        SCOPED_TRACE(fee);
        *m_Entrance->FindLongVariable(FEE) = fee;
        EXPECT_EQ(Update(5250).size(), admitted ? 1u : 0u);
    }
    // Without base money only a free entrance admits anyone.
    NiPointer<VisitorHomeController> poor = new VisitorHomeController;
    AISYSTEM().RegisterController("visitorhomepoor", poor);
    poor->LoadSettings();
    *m_Entrance->FindLongVariable(FEE) = 1;
    AISYSTEM().SetTickCount(5250);
    // Update is bound to m_Home, so arrivals of this second controller are told by the highest id:
    // unchanged means refused, one higher means exactly one object was created.
    const uint32_t before = GameObjectManager::GetMaxId();
    poor->UpdateObject(m_Entrance);
    EXPECT_EQ(GameObjectManager::GetMaxId(), before);
    *m_Entrance->FindLongVariable(FEE) = 0;
    poor->UpdateObject(m_Entrance);
    EXPECT_EQ(GameObjectManager::GetMaxId(), before + 1);
}

TEST_F(VisitorHomeTest, UnhappyAnimalsBringOneProtesterPerUpdateUpToTheMaximum)
{
    *m_Campaign->FindULongVariable(MARKETINGRANGE) = 0;
    STATISTIC().SetMaxVisitors(3);
    // The visitor's satisfaction of 0 and the range of 0 bring the target to 0, so no ordinary
    // visitor is due and whoever arrives must be a protester. The animal's 0.29 lies just under
    // the 0.3 that still counts as content.
    Populate(1, 0.0f, 1, 0.29f);
    const int64_t balance = ECOSIM().GetMoneyAccount();
    for (int64_t tick : {25, 50})
    {
        const std::vector<ObjectPtr> arrived = Update(tick);
        ASSERT_EQ(arrived.size(), 1u);
        EXPECT_EQ(arrived[0]->GetName(), "demonstrator");
        bool found = false;
        EXPECT_EQ(arrived[0]->FindULongVariable(BRACKET, found), 0u);
        EXPECT_EQ(VisitorHomeInt64(*arrived[0], MONEY), 0);
        // Brings the new protester into the count, which goes 1, 2, 3 over the two updates and so
        // reaches the maximum of 3 for the last check.
        STATISTIC().Recount();
    }
    EXPECT_EQ(ECOSIM().GetMoneyAccount(), balance); // protesters pay nothing
    // Three present: the zoo is full.
    EXPECT_TRUE(Update(75).empty());
}

TEST_F(VisitorHomeTest, ContentOrAbsentAnimalsBringNoProtesters)
{
    *m_Campaign->FindULongVariable(MARKETINGRANGE) = 0;
    // The second pair sits on the threshold: animals at exactly 0.3 are not unhappy yet.
    for (auto [animals, satisfaction] : {std::pair{0u, 0.0f}, std::pair{2u, 0.3f}})
    {
        SCOPED_TRACE(animals);
        Populate(4, 0.5f, animals, satisfaction); // 4 x 1.2 x 0.5 = 2.4: nobody is missing
        EXPECT_TRUE(Update(5).empty());
        // Frees the ids, since the next Populate starts at 100 again.
        for (uint32_t id = 100; id < 100 + 4 + animals; ++id)
            GAMEOBJECTMANAGER().DestroyObject(id);
    }
}

TEST_F(VisitorHomeTest, AFullZooLetsNobodyIn)
{
    // Both reasons to let someone in are present, a target of 100 x 1.2 + 5 = 125 and an animal at
    // 0, so the maximum of 100 alone must hold them back.
    Populate(100, 1.0f, 1, 0.0f);
    EXPECT_TRUE(Update(5250).empty()); // neither visitors nor protesters
}

// Campaign and kind are picked by the same counter, both modulo 2. Odd turns, which would pick the
// second kind of "tourists", fall to "poster" instead, so "striped" does not appear while two
// campaigns run.
TEST_F(VisitorHomeTest, SuccessiveUpdatesWalkThroughTheCampaignsAndTheirVisitorKinds)
{
    AIMARKETINGSYSTEM().StartMarketing("poster"); // no MARKETINGTARGET: nobody comes
    Populate(0, 0.0f);
    // k = tick / 25: campaign k mod 2, kind k mod 2 of "tourists".
    const std::pair<int64_t, const char*> expected[] = {
        {0, "tourist"}, {25, nullptr}, {50, "tourist"}, {75, nullptr}, {100, "tourist"}};
    for (auto [tick, kind] : expected)
    {
        SCOPED_TRACE(tick);
        std::vector<std::string> names;
        for (const ObjectPtr& visitor : Update(tick)) // the count stays 0: no recount
            names.push_back(visitor->GetName());
        EXPECT_EQ(names, kind ? std::vector<std::string>{kind} : std::vector<std::string>{});
    }
}

// Each obstacle is lifted or replaced before the next is tried, and the last step admits a
// visitor, which shows that the refusals came from the obstacles and not from the setup.
TEST_F(VisitorHomeTest, ClosedHeldOrCampaignlessEntrancesLetNobodyIn)
{
    Populate(0, 0.0f);
    BUILDSYSTEM().SetPreviewObject(m_Entrance->GetId());
    EXPECT_TRUE(Update(0).empty());
    BUILDSYSTEM().SetPreviewObject(0);

    *m_Entrance->FindBoolVariable(OPEN) = false;
    EXPECT_TRUE(Update(0).empty());
    m_Entrance->RemoveBoolVariable("open");
    EXPECT_TRUE(Update(0).empty());
    // Carries nothing but "open", without fee, gate or position, and is still enough for an
    // entrance to admit someone at the end.
    m_Entrance = aitest::MakeObject(3);
    m_Entrance->AddBoolVariable("open", true);

    AIMARKETINGSYSTEM().Clear();
    EXPECT_TRUE(Update(0).empty());
    AIMARKETINGSYSTEM().StartMarketing("tourists");
    EXPECT_EQ(Update(0).size(), 1u); // the same entrance, open, with a campaign
}

TEST_F(VisitorHomeTest, TheVisitorsIdPicksItsTextureVariant)
{
    Populate(0, 0.0f);
    // "striped" (three variants) is the kind of k = 1; ids 8 and 10.
    for (auto [id, index] : {std::pair{8u, -1}, std::pair{10u, 1}})
    {
        SCOPED_TRACE(id);
        // The next object created gets the id after the maximum, so this makes the arrival's id 8
        // or 10.
        GameObjectManager::SetMaxId(id - 1);
        const std::vector<ObjectPtr> arrived = Update(25);
        ASSERT_EQ(arrived.size(), 1u);
        EXPECT_EQ(arrived[0]->GetName(), "striped");
        bool found = false;
        EXPECT_EQ(arrived[0]->FindLongVariable(TEXTUREINDEX, found), index);
        // An index of -1 is a stored value, not a sign that the variable is missing, hence the
        // separate check.
        EXPECT_TRUE(found);
    }
}
} // namespace
