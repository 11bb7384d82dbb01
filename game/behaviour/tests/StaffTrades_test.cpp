// The seven staff trades: which objects are their jobs and how urgent, what one working step
// does to the job object, the goods it takes from the stocks and the shortage news it posts.
#include "engine/main/NiPoint3.h"
#include "game/actors/ActorServices.h"
#include "game/ai/AISystemImpl.h"
#include "game/ai/NeedTables.h"
#include "game/ai/tests/NavigationTestSupport.h"
#include "game/behaviour/StaffTrades.h"
#include "game/behaviour/StateMachine.h"
#include "game/behaviour/tests/BehaviourTestSupport.h"
#include "game/construction/LinkedObjects.h"
#include "game/economy/EcoSimImpl.h"
#include "game/economy/MessageSystemImpl.h"
#include "game/shell/AIControllerPrototypes.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"
#include "game/world/World.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
using ObjectPtr = std::shared_ptr<GameObject>;
using behaviourtest::BoolVar;
using behaviourtest::FloatVar;

// Checks staff trades against small hand-made worlds in which objects are nothing but flags and
// variables. The fixture builds a fresh world, resets the economy and the news, and files one
// staff member whose animation variable tells a trade which work it is doing. Job tests ask a
// trade for an animation and a score. Work tests set the animation first, call the trade's working
// step, and then read back the target's variables, the stocks and the news. Economy, messages and
// objects are global state shared by test cases, so tables reset what they measure before each
// row.
constexpr int32_t kNeedWork = 53;
// The need the researcher answers to. Asked with kNeedWork instead, it returns animation 0 even
// for a carcass that has genes.
constexpr int32_t kNeedGene = 32;

class StaffTradesTest : public aitest::NavigationWorldTest
{
protected:
    // The base SetUp and MakeWorld come before Thing, which files the staff member with the object
    // manager. The animation variable has to be created here because Animate writes through the
    // pointer its lookup returns, without a check.
    void SetUp() override
    {
        NavigationWorldTest::SetUp();
        MakeWorld();
        ECOSIM().Reset();
        MESSAGESYSTEM().ClearMessages();
        staff = Thing({});
        bool created = false;
        staff->CreateAnimCodeVariable("animation", created);
    }
    // Undoes the set-up in reverse: news and stocks are cleared first, the base fixture goes last.
    // Without this, used-up stocks or old news would carry over into later tests of the same
    // process.
    void TearDown() override
    {
        MESSAGESYSTEM().ClearMessages();
        ECOSIM().Reset();
        NavigationWorldTest::TearDown();
    }

    // A plain object filed with the manager: the flags set, the float variables given.
    static ObjectPtr Thing(std::initializer_list<const char*> flags,
                           std::initializer_list<std::pair<const char*, float>> floats = {})
    {
        auto o = std::make_shared<GameObject>();
        // The id is set before AddObject, so the object can be found, linked and destroyed by it
        // afterwards.
        o->SetId(GameObjectManager::NewId());
        for (const char* flag : flags)
            BoolVar(*o, flag) = true;
        for (const auto& [name, value] : floats)
            FloatVar(*o, name) = value;
        // The Create calls demand an output flag. Its value is of no interest here, so one
        // variable serves them all.
        bool created = false;
        o->CreateVec3Variable("translation", created) = NiPoint3(1000.0f, 1200.0f, 0.0f);
        o->CreateVec3Variable("rotation", created) = NiPoint3(0.0f, 0.0f, 1.5f);
        // The refill test expects this name again as the parameter of its shortage news.
        o->CreateWStringVariable("objectname", created) = u"Trough";
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and
        // cannot be used in a function that returns one.
        EXPECT_TRUE(GAMEOBJECTMANAGER().AddObject(o));
        return o;
    }
    static void SetULong(GameObject& o, const char* name, uint32_t value)
    {
        bool created = false;
        o.CreateULongVariable(name, created) = value;
    }
    // Chooses the work the next DoWork call will see. The value stays until the next Animate, so
    // several steps in a row can run on one call.
    void Animate(int32_t animation)
    {
        *staff->FindAnimCodeVariable(ANIMATION) = AnimCode(animation);
    }

    // Animation 0 means the object is no job for this trade at all. A real animation with score 0
    // means it is the right kind of object, but there is nothing to do at the moment.
    struct Answer
    {
        int32_t animation;
        float score;
    };
    Answer Ask(StaffAIController& trade, const ObjectPtr& target, int32_t need = kNeedWork)
    {
        // Starts at -1, a value no test expects, so a trade that returns without writing the score
        // fails even where 0 is expected.
        float score = -1.0f;
        const AnimCode animation = trade.GetObjectAction(staff, target, NeedCode(need), score);
        return {animation, score};
    }

    // The labels of the news, newest first.
    static std::vector<std::u16string> News()
    {
        std::vector<std::u16string> labels;
        for (const NewsMessage& m : MESSAGESYSTEM().GetMessages())
            labels.push_back(m.label);
        return labels;
    }
    // The cell is used as an index without a check, so pass only cells of the grid, never the -1
    // of a plant that is off it.
    static float Irrigation(int32_t cell)
    {
        return WORLD().m_GroundGrid.GetCells()[cell].irrigation;
    }
    // Returns a reference into the object, and dereferences the lookup unchecked: the object must
    // have been given a decay variable.
    static float& Decay(const ObjectPtr& o) { return *o->FindFloatVariable(DECAY); }

    ObjectPtr staff;
};

using Labels = std::vector<std::u16string>;

// Keeper ----------------------------------------------------------------------------------------

TEST_F(StaffTradesTest, KeeperFeedersAndDungAreJobsByTheirDecayAndTheStock)
{
    KeeperAIController keeper;
    // For feeders and dung the score is the decay itself. A feeder at 0.15 scores 0 while one at
    // 0.2 scores 0.2, so small losses are not worth a walk. An empty stock also brings a feeder to
    // 0, but the animation stays 300.
    struct Case
    {
        const char* what;
        std::vector<const char*> flags;
        float decay;
        double waterStock;
        Answer expected;
    } cases[] = {
        {"a feeder hardly emptied", {"feeder"}, 0.15f, 100.0, {300, 0.0f}},
        {"a feeder a fifth empty", {"feeder"}, 0.2f, 100.0, {300, 0.2f}},
        {"a feeder with its good out of stock", {"feeder"}, 0.8f, 0.0, {300, 0.0f}},
        {"dung", {"shit"}, 0.4f, 100.0, {301, 0.4f}},
        {"anything else", {"plant"}, 0.9f, 100.0, {0, 0.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ECOSIM().Reset();
        // Reset fills the stock to kStartStock, and consuming the difference leaves exactly the
        // amount the row asks for.
        ECOSIM().Consume(EcoSimImpl::GoodWater,
                         static_cast<float>(EcoSimImpl::kStartStock - c.waterStock));
        // Every target offers water and has a decay, the plant too, so only the flag can be what
        // makes the keeper refuse it.
        const ObjectPtr target = Thing({}, {{"decay", c.decay}, {"offerwater", 10.0f}});
        for (const char* flag : c.flags)
            BoolVar(*target, flag) = true;
        const Answer a = Ask(keeper, target);
        EXPECT_EQ(a.animation, c.expected.animation);
        EXPECT_FLOAT_EQ(a.score, c.expected.score);
    }
}

TEST_F(StaffTradesTest, KeeperRefillTakesTheEmptiedPartFromTheStockAndReportsAShortage)
{
    // A feeder of capacity 10 at decay 0.5 lacks 5 units. With 3 in stock all 3 are used and decay
    // falls by 3 / 10 to 0.2, with news. With exactly 5 it is filled and the stock ends at 0
    // without news: the shortage is the missing part, not the empty stock.
    struct Case
    {
        double stock;
        float decayAfter;
        double stockAfter;
        Labels news;
    } cases[] = {
        {3.0, 0.2f, 0.0, {u"lowwater"}},
        {5.0, 0.0f, 0.0, {}},
        {100.0, 0.0f, 95.0, {}},
    };
    KeeperAIController keeper;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stock);
        ECOSIM().Reset();
        MESSAGESYSTEM().ClearMessages();
        ECOSIM().Consume(EcoSimImpl::GoodWater,
                         static_cast<float>(EcoSimImpl::kStartStock - c.stock));
        // Read after the stock has been lowered, so that the difference taken below holds only
        // what the refill used.
        const double monthly = ECOSIM().GetMonthlyWater();
        const ObjectPtr feeder = Thing({"feeder"}, {{"decay", 0.5f}, {"offerwater", 10.0f}});
        Animate(300);
        // False means no further step is wanted, even when the stock ran out and the feeder is
        // still partly empty.
        EXPECT_FALSE(keeper.DoWork(staff, feeder));
        EXPECT_NEAR(Decay(feeder), c.decayAfter, 1e-6f);
        EXPECT_NEAR(ECOSIM().GetWaterAccount(), c.stockAfter, 1e-6);
        EXPECT_NEAR(ECOSIM().GetMonthlyWater() - monthly, c.stock - c.stockAfter, 1e-6);
        EXPECT_EQ(News(), c.news);
        if (!c.news.empty())
        {
            EXPECT_EQ(MESSAGESYSTEM().GetMessages().front().objectId, feeder->GetId());
            EXPECT_EQ(MESSAGESYSTEM().GetMessages().front().parameters, Labels{u"Trough"});
        }
    }
}

TEST_F(StaffTradesTest, KeeperRefillsFromTheFirstGoodTheFeederOffers)
{
    // Fruit comes after forage in the search order, so the forage stock pays.
    const ObjectPtr both =
        Thing({"feeder"}, {{"decay", 1.0f}, {"offerfruit", 4.0f}, {"offerforage", 6.0f}});
    // Called directly, without staff member or animation. At decay 1 the whole forage capacity of
    // 6 is missing, so 6 units are paid and the fruit account stays untouched.
    KeeperAIController::RefillFeeder(both);
    EXPECT_FLOAT_EQ(Decay(both), 0.0f);
    EXPECT_DOUBLE_EQ(ECOSIM().GetForageAccount(), EcoSimImpl::kStartStock - 6.0);
    EXPECT_DOUBLE_EQ(ECOSIM().GetFruitAccount(), EcoSimImpl::kStartStock);

    // Out of eucalyptus: the feeder stays empty and the news names that good.
    ECOSIM().ConsumeEucalyptus(static_cast<float>(EcoSimImpl::kStartStock));
    const ObjectPtr leaves = Thing({"feeder"}, {{"decay", 1.0f}, {"offereucalyptus", 5.0f}});
    // This entry point is held to the same rules as the keeper's own refill.
    actors::FillFeeder(leaves);
    EXPECT_FLOAT_EQ(Decay(leaves), 1.0f);
    EXPECT_EQ(News(), Labels{u"loweucalyptus"});

    // A feeder of nothing the stocks hold is left alone, without news.
    MESSAGESYSTEM().ClearMessages();
    const ObjectPtr bare = Thing({"feeder"}, {{"decay", 0.7f}});
    actors::FillFeeder(bare);
    EXPECT_FLOAT_EQ(Decay(bare), 0.7f);
    EXPECT_TRUE(News().empty());
}

// A feeder with an emitter target takes two steps: the first hands out the device and returns
// true, the second fills the device and returns false. The feeder's own decay is 0 throughout, so
// the score of 1 at the start can only come from the missing device.
TEST_F(StaffTradesTest, KeeperHandsOutTheFeedersDeviceThenFillsIt)
{
    KeeperAIController keeper;
    const ObjectPtr feeder = Thing({"feeder"}, {{"decay", 0.0f}});
    bool created = false;
    feeder->CreateStringVariable("emittertarget", created) = "bottle";

    EXPECT_EQ(Ask(keeper, feeder).animation, 300);
    EXPECT_FLOAT_EQ(Ask(keeper, feeder).score, 1.0f);

    Animate(300);
    ASSERT_TRUE(keeper.DoWork(staff, feeder));
    const ObjectPtr device =
        GAMEOBJECTMANAGER().FindObject(LinkedObjects::FindFirst(feeder, ACTOR, 0));
    // ASSERT here and on the decay variable, since the lines below dereference both.
    ASSERT_TRUE(device);
    ASSERT_TRUE(device->HasFloatVariable(DECAY));
    EXPECT_EQ(device->GetName(), "bottle");
    // The link has to work in both directions: the feeder finds its device as an actor, the device
    // finds its feeder.
    EXPECT_EQ(LinkedObjects::FindFirst(device, FEEDER, 0), feeder->GetId());
    bool found = false;
    EXPECT_EQ(device->FindULongVariable(INTERACTORID, found), feeder->GetId());
    EXPECT_TRUE(device->GetBoolVariable(GRAVITYMODE));
    // The device is handed out empty, which is why a second step is needed.
    EXPECT_FLOAT_EQ(Decay(device), 1.0f);
    // The test never sets a capacity, so it is read from the new device. As the device is
    // completely empty, filling it must cost exactly this amount.
    const float capacity = device->FindFloatVariableByName("offerwater", found);
    ASSERT_TRUE(found);

    // With its device out, the feeder is a job by its own decay only.
    EXPECT_FLOAT_EQ(Ask(keeper, feeder).score, 0.0f);

    EXPECT_FALSE(keeper.DoWork(staff, feeder));
    EXPECT_FLOAT_EQ(Decay(device), 0.0f);
    EXPECT_DOUBLE_EQ(ECOSIM().GetWaterAccount(), EcoSimImpl::kStartStock - capacity);
    // The second step must fill the device already there, not hand out another.
    EXPECT_EQ(GAMEOBJECTMANAGER().CountObjects("bottle", "animaldevice"), 1);
}

TEST_F(StaffTradesTest, KeeperClearsDungAndDoesNothingOutsideItsAnimations)
{
    KeeperAIController keeper;
    const ObjectPtr dung = Thing({"shit"}, {{"decay", 0.3f}});
    const ObjectPtr feeder = Thing({"feeder"}, {{"decay", 0.6f}, {"offerwater", 10.0f}});

    // 305 is the gardener's animation. The keeper must leave both targets as they are, although
    // each would be a job for it.
    Animate(305);
    EXPECT_FALSE(keeper.DoWork(staff, dung));
    EXPECT_FALSE(keeper.DoWork(staff, feeder));
    EXPECT_TRUE(GAMEOBJECTMANAGER().ObjectExists(dung->GetId()));
    EXPECT_FLOAT_EQ(Decay(feeder), 0.6f);

    Animate(301);
    EXPECT_FALSE(keeper.DoWork(staff, dung));
    EXPECT_FALSE(GAMEOBJECTMANAGER().ObjectExists(dung->GetId()));
}

// Gardener --------------------------------------------------------------------------------------

TEST_F(StaffTradesTest, GardenerWatersDryPlantsFromTheWaterStock)
{
    GardenerAIController gardener;
    constexpr int32_t kCell = 40;
    const ObjectPtr plant = Thing({"plant"});
    bool created = false;
    plant->CreateIntVariable("cell", created) = kCell;
    // A reference into the grid, so the assignments below change the very cell the gardener reads
    // through the plant's cell number.
    float& irrigation = WORLD().m_GroundGrid.GetCells()[kCell].irrigation;

    // The score is the dryness, 1 - irrigation, but only for really dry ground: 0.1 gives 0.9,
    // while 0.2 still gives 0. Without water in stock the same dry plant scores 0.
    struct Case
    {
        float irrigation;
        double stock;
        float score;
    } jobs[] = {{0.95f, 100.0, 0.0f}, {0.2f, 100.0, 0.0f}, {0.1f, 100.0, 0.9f}, {0.1f, 0.0, 0.0f}};
    for (const Case& c : jobs)
    {
        SCOPED_TRACE(c.irrigation);
        ECOSIM().Reset();
        ECOSIM().ConsumeWater(static_cast<float>(EcoSimImpl::kStartStock - c.stock));
        irrigation = c.irrigation;
        const Answer a = Ask(gardener, plant);
        EXPECT_EQ(a.animation, 305);
        EXPECT_FLOAT_EQ(a.score, c.score);
    }
    EXPECT_EQ(Ask(gardener, Thing({"feeder"})).animation, 0);

    // Enough water: the cell is soaked, (1 - 0.4) x 10 units are used.
    ECOSIM().Reset();
    irrigation = 0.4f;
    Animate(305);
    EXPECT_FALSE(gardener.DoWork(staff, plant));
    EXPECT_FLOAT_EQ(Irrigation(kCell), 1.0f);
    EXPECT_NEAR(ECOSIM().GetWaterAccount(), EcoSimImpl::kStartStock - 6.0, 1e-3);

    // Three units left: each gives a tenth of irrigation, and the shortage is news.
    ECOSIM().Reset();
    ECOSIM().ConsumeWater(static_cast<float>(EcoSimImpl::kStartStock - 3.0));
    irrigation = 0.4f;
    EXPECT_FALSE(gardener.DoWork(staff, plant));
    EXPECT_NEAR(Irrigation(kCell), 0.7f, 1e-5f);
    // The news has not been cleared since SetUp, so this list covers the whole test up to here.
    EXPECT_EQ(News(), Labels{u"lowwater"});

    // A plant off the ground grid is no work.
    *plant->FindIntVariable(CELL) = -1;
    // With cell -1 there is no ground to water: the score is 0 and the step returns false.
    EXPECT_FLOAT_EQ(Ask(gardener, plant).score, 0.0f);
    EXPECT_FALSE(gardener.DoWork(staff, plant));
}

// Doctor ----------------------------------------------------------------------------------------

TEST_F(StaffTradesTest, DoctorTreatsTheSickAndInjuredByTheWorseOfBoth)
{
    DoctorAIController doctor;
    // The score is the larger of 1 - health and injury: 0.5 health and 0.3 injury give 0.5, while
    // 0.9 and 0.6 give 0.6. Injury alone is enough to make a patient. Being indoors only brings
    // the score to 0, whereas the dead and environment animals are refused with animation 0.
    struct Case
    {
        const char* what;
        std::vector<std::pair<const char*, float>> floats;
        std::vector<const char*> flags;
        int32_t state;
        Answer expected;
    } cases[] = {
        {"ill", {{"health", 0.5f}, {"injury", 0.3f}}, {}, 3, {302, 0.5f}},
        {"hurt", {{"health", 0.9f}, {"injury", 0.6f}}, {}, 3, {302, 0.6f}},
        {"healthy", {{"health", 1.0f}, {"injury", 0.0f}}, {}, 3, {302, 0.0f}},
        {"injury only", {{"injury", 0.4f}}, {}, 3, {302, 0.4f}},
        {"indoors", {{"health", 0.2f}}, {"indoor"}, 3, {302, 0.0f}},
        {"dead", {{"health", 0.2f}}, {}, AIStates::Dead, {0, 0.0f}},
        {"of the surroundings", {{"health", 0.2f}}, {"environmentanimal"}, 3, {0, 0.0f}},
        {"no patient", {{"decay", 0.2f}}, {}, 3, {0, 0.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const ObjectPtr patient = Thing({});
        for (const auto& [name, value] : c.floats)
            FloatVar(*patient, name) = value;
        for (const char* flag : c.flags)
            BoolVar(*patient, flag) = true;
        patient->AddLongVariable("aistate", c.state);
        const Answer a = Ask(doctor, patient);
        EXPECT_EQ(a.animation, c.expected.animation);
        EXPECT_FLOAT_EQ(a.score, c.expected.score);
    }
}

TEST_F(StaffTradesTest, DoctorTreatsUntilHealedAndNeverTheDead)
{
    DoctorAIController doctor;
    const ObjectPtr patient = Thing({"animal"}, {{"health", 0.5f}, {"injury", 0.3f}});
    patient->AddLongVariable("aistate", 3);
    Animate(302);
    // Each step adds 0.2 to health and takes 0.2 from injury, held within 0 and 1. After the
    // second step the injury is gone but health is 0.9, so the step still asks for more; the third
    // caps health at 1 and ends the treatment.
    const struct
    {
        float health, injury;
        bool more;
    } steps[] = {{0.7f, 0.1f, true}, {0.9f, 0.0f, true}, {1.0f, 0.0f, false}};
    for (const auto& s : steps)
    {
        EXPECT_EQ(doctor.DoWork(staff, patient), s.more);
        EXPECT_NEAR(*patient->FindFloatVariable(HEALTH), s.health, 1e-5f);
        EXPECT_NEAR(*patient->FindFloatVariable(INJURY), s.injury, 1e-5f);
    }

    const ObjectPtr dead = Thing({"animal"}, {{"health", 0.5f}});
    dead->AddLongVariable("aistate", AIStates::Dead);
    // The animation is still 302, so it is the state that stops the treatment here.
    EXPECT_FALSE(doctor.DoWork(staff, dead));
    EXPECT_FLOAT_EQ(*dead->FindFloatVariable(HEALTH), 0.5f);
}

// Workman ---------------------------------------------------------------------------------------

TEST_F(StaffTradesTest, WorkmanRepairsAFenceInHalvesAndItsPostsWithIt)
{
    WorkmanAIController workman;
    const ObjectPtr fence = Thing({"fence"}, {{"decay", 0.8f}});
    EXPECT_EQ(Ask(workman, fence).animation, 307);
    EXPECT_FLOAT_EQ(Ask(workman, fence).score, 0.8f);
    // A decay of 0.05 is too little to be worth a repair, and a fence without the variable is no
    // job at all. Posts are never jobs of their own.
    EXPECT_FLOAT_EQ(Ask(workman, Thing({"fence"}, {{"decay", 0.05f}})).score, 0.0f);
    EXPECT_EQ(Ask(workman, Thing({"fence"})).animation, 0);
    EXPECT_EQ(Ask(workman, Thing({"jamb"}, {{"decay", 0.8f}})).animation, 0);

    const ObjectPtr left = Thing({"jamb"}, {{"decay", 0.9f}});
    const ObjectPtr right = Thing({"jamb"}, {{"decay", 0.7f}});
    LinkedObjects::LinkBothById(fence->GetId(), left->GetId());
    LinkedObjects::LinkBothById(fence->GetId(), right->GetId());

    Animate(307);
    // Each step takes 0.5 off the decay: 0.8 becomes 0.3, then 0 instead of -0.2. The posts keep
    // their decay until the step that finishes the fence, which sets both to 0 whatever they had.
    EXPECT_TRUE(workman.DoWork(staff, fence));
    EXPECT_NEAR(Decay(fence), 0.3f, 1e-6f);
    EXPECT_FLOAT_EQ(Decay(left), 0.9f);
    EXPECT_FALSE(workman.DoWork(staff, fence));
    EXPECT_FLOAT_EQ(Decay(fence), 0.0f);
    EXPECT_FLOAT_EQ(Decay(left), 0.0f);
    EXPECT_FLOAT_EQ(Decay(right), 0.0f);
    EXPECT_FALSE(workman.DoWork(staff, fence));
}

// Garbage man -----------------------------------------------------------------------------------

TEST_F(StaffTradesTest, GarbagemanPicksUpWasteAndEmptiesFullContainers)
{
    GarbagemanAIController garbageman;
    const ObjectPtr waste = Thing({"waste"}, {{"decay", 0.3f}});
    const ObjectPtr full = Thing({"wastecontainer"}, {{"decay", 0.1f}});
    // Waste scores its decay, but a container scores 1 - decay, so its decay runs down as it
    // fills: 0.1 gives 0.9. At 0.5 it is not yet full enough and scores 0. Dung is left to the
    // keeper.
    const struct
    {
        ObjectPtr target;
        Answer expected;
    } cases[] = {
        {waste, {301, 0.3f}},
        {full, {308, 0.9f}},
        {Thing({"wastecontainer"}, {{"decay", 0.5f}}), {308, 0.0f}},
        {Thing({"shit"}, {{"decay", 0.5f}}), {0, 0.0f}},
    };
    for (const auto& c : cases)
    {
        const Answer a = Ask(garbageman, c.target);
        EXPECT_EQ(a.animation, c.expected.animation);
        EXPECT_FLOAT_EQ(a.score, c.expected.score);
    }

    Animate(308);
    EXPECT_FALSE(garbageman.DoWork(staff, full));
    // Emptying sets the decay up to 1, the opposite of a repair or a refill.
    EXPECT_FLOAT_EQ(Decay(full), 1.0f);
    // The animation must match the target: waste is not picked up during the emptying animation
    // 308, only during 301.
    EXPECT_FALSE(garbageman.DoWork(staff, waste));
    EXPECT_TRUE(GAMEOBJECTMANAGER().ObjectExists(waste->GetId()));
    Animate(301);
    EXPECT_FALSE(garbageman.DoWork(staff, waste));
    EXPECT_FALSE(GAMEOBJECTMANAGER().ObjectExists(waste->GetId()));
}

// Trainer ---------------------------------------------------------------------------------------

TEST_F(StaffTradesTest, TrainerTrainsContentAnimalsThatWantToPerform)
{
    TrainerAIController trainer;
    // Taken from the need tables so that the rows stay just above and exactly at the limit if the
    // table changes.
    const float threshold = NeedTables::GetSatisfactionThreshold(9);
    const ObjectPtr trickDevice = Thing({"feat"});
    // An animal must be fully content, as 0.9 already scores 0. Away from a trick device the wish
    // to perform must exceed the threshold, and the score is twice the wish. At a trick device the
    // score is 1 - wish, so 0.3 gives 0.7 whatever the threshold.
    struct Case
    {
        const char* what;
        float satisfaction, perform;
        bool atDevice, indoor;
        Answer expected;
    } cases[] = {
        {"discontent", 0.9f, 0.9f, false, false, {303, 0.0f}},
        {"keen", 1.0f, threshold + 0.1f, false, false, {303, 2.0f * (threshold + 0.1f)}},
        {"not keen enough", 1.0f, threshold, false, false, {303, 0.0f}},
        {"at a trick device", 1.0f, 0.3f, true, false, {303, 0.7f}},
        {"indoors", 1.0f, 0.9f, false, true, {303, 0.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const ObjectPtr animal =
            Thing({"animal"}, {{"satisfaction", c.satisfaction}, {"satperform", c.perform}});
        BoolVar(*animal, "indoor") = c.indoor;
        // Interactor id 0 stands for an animal that is using nothing.
        SetULong(*animal, "interactorid", c.atDevice ? trickDevice->GetId() : 0);
        const Answer a = Ask(trainer, animal);
        EXPECT_EQ(a.animation, c.expected.animation);
        EXPECT_FLOAT_EQ(a.score, c.expected.score);
    }
    EXPECT_EQ(Ask(trainer, Thing({"animal"}, {{"satisfaction", 1.0f}})).animation, 0);
    EXPECT_EQ(Ask(trainer, Thing({}, {{"satisfaction", 1.0f}, {"satperform", 0.9f}})).animation, 0);
}

TEST_F(StaffTradesTest, TrainerWorksOffTheWishToPerformUnlessAtATrickDevice)
{
    TrainerAIController trainer;
    const ObjectPtr animal = Thing({"animal"}, {{"satisfaction", 1.0f}, {"satperform", 0.8f}});
    SetULong(*animal, "interactorid", 0);
    Animate(303);
    // A step takes 0.5 off the wish: 0.8 becomes 0.3 and more work is wanted, then 0.3 stops at 0
    // and the training is over.
    EXPECT_TRUE(trainer.DoWork(staff, animal));
    EXPECT_NEAR(*animal->FindFloatVariable(SATPERFORM), 0.3f, 1e-6f);
    EXPECT_FALSE(trainer.DoWork(staff, animal));
    EXPECT_FLOAT_EQ(*animal->FindFloatVariable(SATPERFORM), 0.0f);

    // A device with tricks linked to it counts as a trick device too.
    const ObjectPtr stage = Thing({});
    LinkedObjects::LinkBothById(stage->GetId(), Thing({"feat"})->GetId());
    *animal->FindFloatVariable(SATPERFORM) = 0.8f;
    *animal->FindULongVariable(INTERACTORID) = stage->GetId();
    // At the trick device the step ends at once and leaves the wish at 0.8.
    EXPECT_FALSE(trainer.DoWork(staff, animal));
    EXPECT_FLOAT_EQ(*animal->FindFloatVariable(SATPERFORM), 0.8f);
}

// Researcher ------------------------------------------------------------------------------------

TEST_F(StaffTradesTest, ResearcherCollectsGenesFromCarcassesOfferingTheNeed)
{
    ResearcherAIController researcher;
    // The score is the target's gene offer. An animal must be dead and have some amount left,
    // while a gene store that is no animal needs no such state.
    struct Case
    {
        const char* what;
        uint32_t amount;
        bool animal;
        int32_t state;
        int32_t need;
        Answer expected;
    } cases[] = {
        {"a carcass", 25, true, AIStates::Dead, kNeedGene, {309, 0.6f}},
        {"a living animal", 25, true, AIStates::Free, kNeedGene, {309, 0.0f}},
        {"a used-up carcass", 0, true, AIStates::Dead, kNeedGene, {309, 0.0f}},
        {"a gene store", 25, false, AIStates::Free, kNeedGene, {309, 0.6f}},
        {"another need", 25, true, AIStates::Dead, kNeedWork, {0, 0.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const ObjectPtr target = Thing({}, {{"offergene", 0.6f}});
        BoolVar(*target, "animal") = c.animal;
        target->AddLongVariable("aistate", c.state);
        SetULong(*target, "amount", c.amount);
        const Answer a = Ask(researcher, target, c.need);
        EXPECT_EQ(a.animation, c.expected.animation);
        EXPECT_FLOAT_EQ(a.score, c.expected.score);
    }
}

TEST_F(StaffTradesTest, ResearcherTakesTenGenesAStepIntoTheStock)
{
    ResearcherAIController researcher;
    Animate(309);
    // A step takes 10 genes or what is left, and decay becomes the used share of the capacity: 25
    // of 50 leaves 15, so 1 - 15 / 50 = 0.7. With only 4 left, 4 are booked and decay is 1.
    struct Case
    {
        uint32_t amount, maxAmount;
        uint32_t amountAfter;
        float decayAfter;
        double genes;
    } cases[] = {
        {25, 50, 15, 0.7f, 10.0},
        {4, 50, 0, 1.0f, 4.0},
        // A job object that declares no capacity counts as used up.
        {25, 0, 15, 1.0f, 10.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.amount);
        ECOSIM().Reset();
        const ObjectPtr carcass = Thing({"animal"}, {{"decay", 0.0f}, {"offergene", 1.0f}});
        SetULong(*carcass, "amount", c.amount);
        SetULong(*carcass, "maxamount", c.maxAmount);
        // False even with 15 genes left: each visit is a single step.
        EXPECT_FALSE(researcher.DoWork(staff, carcass));
        EXPECT_EQ(*carcass->FindULongVariable(AMOUNT), c.amountAfter);
        EXPECT_NEAR(Decay(carcass), c.decayAfter, 1e-6f);
        EXPECT_DOUBLE_EQ(ECOSIM().GetGeneAccount(), c.genes);
    }
}
// Registration ----------------------------------------------------------------------------------

template <class Trade> bool RegisteredAs(const AISystemImpl& ai, const char* name)
{
    // An unknown name that yields a null pointer gives false as well, since dynamic_cast passes
    // null through.
    return dynamic_cast<Trade*>(ai.GetController(name)) != nullptr;
}

// Uses its own AI system instead of the fixture, because looking up prototypes needs neither a
// world nor stocks.
TEST(StaffTradesRegistration, EachTradeAnswersToItsOwnName)
{
    AISystemImpl ai;
    shell::RegisterControllerPrototypes(ai);
    EXPECT_TRUE(RegisteredAs<KeeperAIController>(ai, "keeperai"));
    EXPECT_TRUE(RegisteredAs<GardenerAIController>(ai, "gardenerai"));
    EXPECT_TRUE(RegisteredAs<DoctorAIController>(ai, "doctorai"));
    EXPECT_TRUE(RegisteredAs<WorkmanAIController>(ai, "workmanai"));
    EXPECT_TRUE(RegisteredAs<GarbagemanAIController>(ai, "garbagemanai"));
    EXPECT_TRUE(RegisteredAs<TrainerAIController>(ai, "trainerai"));
    EXPECT_TRUE(RegisteredAs<ResearcherAIController>(ai, "researcherai"));
}
} // namespace
