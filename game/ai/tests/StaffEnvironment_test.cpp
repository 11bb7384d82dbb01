// How a staff member fares: cleanness and health in dirt, the free space around it, and its
// satisfaction from needs, the goods its trade depends on, the free space and injury; and which
// workplaces offer a good.
#include "game/ai/tests/EnvironmentTestWorld.h"

#include "game/ai/NeedCodes.h"
#include "game/ai/NeedTables.h"
#include "game/ai/StaffEnvironmentController.h"
#include "game/construction/LinkedObjects.h"
#include "game/economy/EcoSimImpl.h"
#include "game/navigation/CCellPartitionSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using ObjectPtr = std::shared_ptr<GameObject>;

constexpr NeedCode kStaffEnvironmentForage = NeedCode(17);
constexpr NeedCode kFish = NeedCode(22);

class StaffEnvironmentTest : public aitest::EnvironmentWorldTest
{
protected:
    void SetUp() override
    {
        aitest::EnvironmentWorldTest::SetUp();
        ECOSIM().Reset(); // every good in stock
        m_Controller = new StaffEnvironmentController;
        m_Controller->LoadSettings(); // no settings item: weight 1
    }
    void TearDown() override
    {
        ECOSIM().Reset();
        aitest::EnvironmentWorldTest::TearDown();
    }

    static float Float(const ObjectPtr& object, int32_t id)
    {
        bool found = false;
        return object->FindFloatVariable(id, found);
    }
    // A staff member of the trade in the middle of the map, clean, healthy and content.
    static ObjectPtr Member(uint32_t id, const char* trade)
    {
        auto member = std::make_shared<GameObject>(trade, "staff", false);
        member->SetId(id);
        GAMEOBJECTMANAGER().AddObject(member);
        member->AddBoolVariable("staff", true);
        *member->FindVec3Variable(TRANSLATION) = NiPoint3(400.0f, 400.0f, 0.0f);
        for (const char* name : {"cleanness", "health", "satisfaction"})
            member->AddFloatVariable(name, 1.0f);
        return member;
    }
    // A workplace offering the goods; an emitter when `emitter` is set.
    static ObjectPtr Workplace(uint32_t id, std::initializer_list<NeedCode> offers,
                               bool emitter = false)
    {
        auto place = aitest::MakeObject(id);
        for (NeedCode need : offers)
            place->AddFloatVariable("offer" + NeedCodes::GetName(need), 1.0f);
        if (emitter)
            place->AddStringVariable("emittertarget", "animal");
        return place;
    }
    static void Works(const ObjectPtr& member, std::vector<uint32_t> places)
    {
        member->AddULongVectorVariable("listwork", places);
    }
    static void EmptyStock(EcoSimImpl::Good good)
    {
        EcoSimImpl& eco = ECOSIM();
        eco.Consume(good, static_cast<float>(eco.GetStock(good)));
        ASSERT_EQ(eco.GetStock(good), 0.0);
    }

    NiPointer<StaffEnvironmentController> m_Controller;
};

TEST_F(StaffEnvironmentTest, SettingComesFromTheItemOrIsOne)
{
    EXPECT_EQ(m_Controller->GetWeightCleanness(), 1.0f);
    NiPointer<StaffEnvironmentController> configured = new StaffEnvironmentController;
    configured->SetName("animalenvironment"); // an item with weightcleanness = 2
    configured->ReadBaseSettings();
    EXPECT_TRUE(configured->LoadSettings());
    EXPECT_EQ(configured->GetWeightCleanness(), 2.0f);
}

TEST_F(StaffEnvironmentTest, DirtLowersCleannessAndBelowOneHalfHealth)
{
    const struct
    {
        float dirt, weight, cleanness, healthLoss;
    } cases[] = {
        {0.3f, 1.0f, 0.7f, 0.0f},   {0.8f, 1.0f, 0.2f, 0.003f}, {2.0f, 1.0f, 0.0f, 0.005f},
        {0.3f, 2.0f, 0.4f, 0.001f}, {0.0f, 1.0f, 1.0f, 0.0f},
    };
    uint32_t id = 10;
    for (const auto& k : cases)
    {
        CELLPARTITIONSYSTEM().ReInit(true);
        NiPointer<StaffEnvironmentController> controller = new StaffEnvironmentController;
        controller->SetName(k.weight == 2.0f ? "animalenvironment" : "nosuchitem");
        controller->ReadBaseSettings();
        controller->LoadSettings();
        if (k.dirt > 0.0f)
            File(id++, {}, 300.0f, 400.0f)->AddFloatVariable("offerdung", k.dirt);
        auto keeper = Member(id++, "keeper");
        *keeper->FindFloatVariable(HEALTH) = 0.9f;
        controller->UpdateCleanness(keeper);
        EXPECT_NEAR(Float(keeper, CLEANNESS), k.cleanness, 1e-6f) << k.dirt << " " << k.weight;
        EXPECT_NEAR(Float(keeper, HEALTH), 0.9f - k.healthLoss, 1e-6f) << k.dirt;
    }

    // Clean surroundings cost no health, also to a member that keeps no CLEANNESS.
    auto plain = Member(id++, "keeper");
    plain->RemoveFloatVariable("cleanness");
    m_Controller->UpdateCleanness(plain);
    EXPECT_EQ(Float(plain, HEALTH), 1.0f);

    // Health does not fall below 0, and a member without health gains none.
    File(id++, {}, 300.0f, 400.0f)->AddFloatVariable("offerdung", 5.0f);
    auto sick = Member(id++, "keeper");
    *sick->FindFloatVariable(HEALTH) = 0.001f;
    auto bare = Member(id++, "keeper");
    bare->RemoveFloatVariable("health");
    bare->RemoveFloatVariable("cleanness");
    m_Controller->UpdateCleanness(sick);
    m_Controller->UpdateCleanness(bare);
    EXPECT_EQ(Float(sick, HEALTH), 0.0f);
    EXPECT_FALSE(bare->HasFloatVariable(HEALTH));
    EXPECT_FALSE(bare->HasFloatVariable(CLEANNESS));

    // Off the map no cell answers: nothing changes.
    auto lost = Member(id++, "keeper");
    *lost->FindVec3Variable(TRANSLATION) = NiPoint3(-9000.0f, -9000.0f, 0.0f);
    *lost->FindFloatVariable(CLEANNESS) = 0.1f;
    m_Controller->UpdateCleanness(lost);
    EXPECT_EQ(Float(lost, CLEANNESS), 0.1f);
    EXPECT_EQ(Float(lost, HEALTH), 1.0f);
}

TEST_F(StaffEnvironmentTest, FreeSpaceAgainstTheWantedShare)
{
    // 27 of the 81 cells of the map (all within range 800) are occupied: 2/3 are free.
    uint32_t id = 100;
    for (int32_t row = 0; row < 3; ++row)
        for (int32_t column = 0; column < 9; ++column)
            File(id++, {}, column * 100.0f, row * 100.0f);
    const struct
    {
        float wanted, sat;
    } cases[] = {{1.0f, 2.0f / 3.0f},
                 {0.8f, 1.0f - (0.8f - 2.0f / 3.0f) / 0.8f},
                 {0.6f, 1.0f},
                 {0.0f, 1.0f}};
    for (const auto& k : cases)
    {
        auto member = Member(id++, "workman");
        member->AddFloatVariable("satfreespace", 0.1f);
        member->AddFloatVariable("minfreespace", k.wanted);
        m_Controller->UpdateFreeSpace(member);
        EXPECT_NEAR(Float(member, SATFREESPACE), k.sat, 1e-6f) << k.wanted;
    }

    // Without SATFREESPACE nothing is judged or created; off the map nothing changes.
    auto content = Member(id++, "workman");
    content->AddFloatVariable("minfreespace", 1.0f);
    m_Controller->UpdateFreeSpace(content);
    EXPECT_FALSE(content->HasFloatVariable(SATFREESPACE));
    auto lost = Member(id++, "workman");
    lost->AddFloatVariable("satfreespace", 0.1f);
    *lost->FindVec3Variable(TRANSLATION) = NiPoint3(-9000.0f, -9000.0f, 0.0f);
    m_Controller->UpdateFreeSpace(lost);
    EXPECT_EQ(Float(lost, SATFREESPACE), 0.1f);
}

TEST_F(StaffEnvironmentTest, NeedsCostUpToATenthEachButWorkAndUnlistedNeedsNothing)
{
    ASSERT_TRUE(NeedTables::IsListedInPanels(35) && NeedTables::IsListedInPanels(36));
    ASSERT_FALSE(NeedTables::IsListedInPanels(11));
    auto keeper = Member(10, "keeper");
    keeper->AddNeedListVariable(
        "needlist", {NeedCode(0), NeedCode(35), NeedCode(53), NeedCode(11), NeedCode(36)});
    const std::pair<int32_t, float> sats[] = {{35, 0.2f}, {53, 0.0f}, {11, 0.0f}, {36, 0.8f}};
    for (const auto& [code, value] : sats)
        keeper->AddFloatVariable("sat" + NeedCodes::GetName(code), value);
    m_Controller->UpdateSatisfaction(keeper);
    EXPECT_FLOAT_EQ(Float(keeper, SATISFACTION), 0.94f);

    // A need without its satisfaction variable counts as unmet.
    keeper->RemoveFloatVariable("sat" + NeedCodes::GetName(36));
    m_Controller->UpdateSatisfaction(keeper);
    EXPECT_FLOAT_EQ(Float(keeper, SATISFACTION), 0.94f * 0.9f);
}

TEST_F(StaffEnvironmentTest, AKeeperSuffersOnceFromGoodsHisWorkplacesHandOut)
{
    auto keeper = Member(10, "keeper");
    keeper->AddNeedListVariable("needlist", {NeedCode(35), NeedCode(36)});
    keeper->AddFloatVariable("sat" + NeedCodes::GetName(35), 0.2f);
    keeper->AddFloatVariable("sat" + NeedCodes::GetName(36), 0.8f);
    Workplace(20, {kStaffEnvironmentForage});
    Works(keeper, {20});

    // Fish is missing but no workplace hands it out.
    EmptyStock(EcoSimImpl::GoodFish);
    m_Controller->UpdateSatisfaction(keeper);
    EXPECT_FLOAT_EQ(Float(keeper, SATISFACTION), 0.94f);

    EmptyStock(EcoSimImpl::GoodForage);
    m_Controller->UpdateSatisfaction(keeper);
    EXPECT_FLOAT_EQ(Float(keeper, SATISFACTION), 0.47f);

    // Fish offered and missing too: still one halving.
    Workplace(21, {kFish});
    *keeper->FindIdListVariable(NeedTables::GetObjectListVariable(53)) = {20, 21};
    m_Controller->UpdateSatisfaction(keeper);
    EXPECT_FLOAT_EQ(Float(keeper, SATISFACTION), 0.47f);

    // The same trouble does not touch a doctor; a gardener minds only the water.
    auto doctor = Member(11, "doctor");
    Works(doctor, {20, 21});
    auto gardener = Member(12, "gardener");
    m_Controller->UpdateSatisfaction(doctor);
    m_Controller->UpdateSatisfaction(gardener);
    EXPECT_EQ(Float(doctor, SATISFACTION), 1.0f);
    EXPECT_EQ(Float(gardener, SATISFACTION), 1.0f);
    EmptyStock(EcoSimImpl::GoodWater);
    m_Controller->UpdateSatisfaction(gardener);
    m_Controller->UpdateSatisfaction(doctor);
    EXPECT_EQ(Float(gardener, SATISFACTION), 0.5f);
    EXPECT_EQ(Float(doctor, SATISFACTION), 1.0f);
}

TEST_F(StaffEnvironmentTest, FreeSpaceAndInjuryWeighOnTheSatisfaction)
{
    auto member = Member(10, "trainer");
    member->AddFloatVariable("satfreespace", 0.0f);
    member->AddFloatVariable("injury", 0.5f);
    m_Controller->UpdateSatisfaction(member);
    EXPECT_FLOAT_EQ(Float(member, SATISFACTION), 0.9f * 0.5f);

    // Without SATISFACTION the member gets none.
    member->RemoveFloatVariable("satisfaction");
    m_Controller->UpdateSatisfaction(member);
    EXPECT_FALSE(member->HasFloatVariable(SATISFACTION));
}

TEST_F(StaffEnvironmentTest, WorkplacesOfferAGoodThemselvesOrThroughTheirFirstActor)
{
    auto keeper = Member(10, "keeper");
    EXPECT_FALSE(StaffEnvironmentController::WorkplaceOffersNeed(keeper, kStaffEnvironmentForage)); // no list
    EXPECT_FALSE(StaffEnvironmentController::WorkplaceOffersNeed(nullptr, kStaffEnvironmentForage));

    // An emitter offering nothing itself: its first linked actor decides, not a later one.
    auto emitter = Workplace(20, {}, true);
    auto still = Workplace(21, {kFish});   // linked first, but no actor
    auto first = Workplace(22, {kStaffEnvironmentForage}); // the first actor
    auto second = Workplace(23, {kFish});
    first->AddBoolVariable("actor", true);
    second->AddBoolVariable("actor", true);
    still->AddBoolVariable("actor", false);
    for (const ObjectPtr& linked : {still, first, second})
        LinkedObjects::AddLink(emitter, linked);
    // A plain workplace whose linked objects do not count.
    auto trough = Workplace(24, {});
    LinkedObjects::AddLink(trough, second);
    Works(keeper, {99, 24, 20}); // 99 is gone
    EXPECT_TRUE(StaffEnvironmentController::WorkplaceOffersNeed(keeper, kStaffEnvironmentForage));
    EXPECT_FALSE(StaffEnvironmentController::WorkplaceOffersNeed(keeper, kFish));

    // Offered directly by a workplace later in the list.
    Workplace(25, {kFish});
    keeper->FindIdListVariable(NeedTables::GetObjectListVariable(53))->push_back(25);
    EXPECT_TRUE(StaffEnvironmentController::WorkplaceOffersNeed(keeper, kFish));
    EXPECT_FALSE(StaffEnvironmentController::WorkplaceOffersNeed(keeper, NeedCode(18)));
}

TEST_F(StaffEnvironmentTest, AnUpdateWeighsTheFreeSpaceItJustMeasured)
{
    // A stale free-space value of 0 is replaced before the satisfaction weighs it, and the
    // dirt around lowers the cleanness in the same update.
    File(20, {}, 300.0f, 400.0f)->AddFloatVariable("offerdung", 0.3f);
    auto member = Member(10, "workman");
    member->AddFloatVariable("satfreespace", 0.0f);
    m_Controller->UpdateObject(member);
    EXPECT_EQ(Float(member, SATFREESPACE), 1.0f);
    EXPECT_EQ(Float(member, SATISFACTION), 1.0f);
    EXPECT_NEAR(Float(member, CLEANNESS), 0.7f, 1e-6f);
}
} // namespace
