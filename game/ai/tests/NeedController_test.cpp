/*
 * Runs a need controller one update at a time on hand-built game objects and checks how needs
 * fall, rise and are reordered, and what they do to food, money, training, rivals and ground. A
 * test gives an object its variables, sets the animation being played and the id of its partner,
 * calls UpdateObject and reads the changed variables back by name. The date, messages, weather and
 * object manager are reached through global accessors, so the tests reset what they change and
 * destroy objects whose ids they use again. The expected amounts hold at 175 ticks per day, so
 * that value must be in force whenever UpdateObject runs. The lawn fixture adds a world with a
 * ground grid, because wear from grazing and walking is stored in cells, not in objects.
 */
#include "game/ai/tests/AITestSupport.h"
#include "game/ai/tests/NavigationTestSupport.h"

#include "game/ai/AISystemImpl.h"
#include "game/ai/AnimCodes.h"
#include "game/ai/CAIWeatherSystemImpl.h"
#include "game/ai/GlobalDateImpl.h"
#include "game/ai/NeedCodes.h"
#include "game/ai/NeedController.h"
#include "game/ai/NeedSatisfaction.h"
#include "game/economy/MessageSystemImpl.h"
#include "game/shell/EventData.h"
#include "game/navigation/CCellPartitionSystemImpl.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/GroundGrid.h"
#include "game/world/ParameterKeys.h"
#include "game/world/World.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using aitest::MakeObject;

namespace
{
using ObjectPtr = std::shared_ptr<GameObject>;
using Codes = std::vector<NeedCode>;
// A need rate of 24 empties a full need in one day, so one update takes 24 / 24 / 175 = 1/175. A
// satisfaction speed of 1 raises a served need by the same amount.
constexpr float kStep = 1.0f / 175.0f; // one update of interval 1 at 175 ticks per day

// The found flag is dropped, so a misspelt or removed variable does not fail here. Tests that care
// whether a variable exists ask the Has functions instead.
float Float(const GameObject& o, const std::string& name)
{
    bool found = false;
    return o.FindFloatVariableByName(name, found);
}

Codes NeedList(const GameObject& o)
{
    bool found = false;
    return o.FindNeedListVariable(NEEDLIST, found);
}

// Keeps the order in which the message system returns its messages, and the tests compare whole
// lists, so that order is part of what they check.
std::vector<std::u16string> News()
{
    std::vector<std::u16string> labels;
    for (const NewsMessage& message : MESSAGESYSTEM().GetMessages())
        labels.push_back(message.label);
    return labels;
}

// Fixture for the tests without a world. It starts each one with filled code tables, 175 ticks per
// day, no messages and a fresh controller with its own settings.
class NeedTest : public aitest::AISystemsTest
{
protected:
    void SetUp() override
    {
        aitest::AISystemsTest::SetUp();
        // The name tables may have been emptied by a test before.
        AnimCodes::SetUpTables();
        NeedCodes::SetUpTables();
        GLOBALDATE().SetTicksPerDay(175);
        MESSAGESYSTEM().ClearMessages();
        need = new NeedController;
    }
    void TearDown() override
    {
        // The pointer is cleared before the base class takes the systems down, so the fixture's
        // reference to the controller does not outlive them.
        need = nullptr;
        MESSAGESYSTEM().ClearMessages();
        aitest::AISystemsTest::TearDown();
    }

    // A living adult animal with the needs given (their codes in list order).
    static ObjectPtr Animal(uint32_t id, const Codes& needs)
    {
        // The animal is not passed to OnObjectAdded, so its need list reaches UpdateObject exactly
        // as given, in that order and with damaged codes still in it.
        ObjectPtr animal = MakeObject(id);
        animal->AddBoolVariable("animal", true);
        animal->AddLongVariable("aistate", 2);
        // Old enough for the copulate need when ageability is 2; SpecialNeeds lowers this to 10 to
        // get an animal that is too young.
        animal->AddInt64Variable("lifecount", 1000000);
        // -1 stands for not pregnant. SpecialNeeds sets 5 to get a pregnant animal.
        animal->AddInt64Variable("gestationcount", -1);
        animal->AddAnimCodeVariable("animation", AnimCode(110));
        // Below 1 on purpose: the copulate and donation needs hold still until this overall value
        // reaches 1.
        animal->AddFloatVariable("satisfaction", 0.5f);
        animal->AddWStringVariable("objectname", u"Rosa");
        animal->AddNeedListVariable("needlist", needs);
        return animal;
    }
    // The need's rate, satisfaction and speed.
    static void Need(GameObject& o, const std::string& name, float rate, float sat,
                     float speed = 0.0f)
    {
        o.AddFloatVariable("need" + name, rate);
        o.AddFloatVariable("sat" + name, sat);
        o.AddFloatVariable("speed" + name, speed);
    }
    // The object must already have an animation variable, since the pointer is used unchecked. The
    // interactor id is overwritten if present and added if not, so a test can call this again to
    // turn the same object to another partner, as the fight test does from 2 to 3. Tests pass 0
    // where no partner is involved.
    static void Play(GameObject& o, int32_t animation, uint32_t interactor)
    {
        *o.FindAnimCodeVariable(ANIMATION) = AnimCode(animation);
        if (uint32_t* id = o.FindULongVariable(INTERACTORID))
            *id = interactor;
        else
            o.AddULongVariable("interactorid", interactor);
    }

    NiPointer<NeedController> need;
};

// The need variables decide, not the list: a code stays or is added when its need variable exists.
// Water (16) has no needwater, so its code, its satisfaction and all its list variables go. Fruit
// (18) has needfruit, so it is added and becomes the whole list.
TEST_F(NeedTest, AttachReconcilesTheNeedList)
{
    // Water is listed but not had; fruit is had but not listed; 99 and -3 are damaged entries.
    ObjectPtr animal = Animal(1, {NeedCode(16), NeedCode(0), NeedCode(99), NeedCode(-3)});
    animal->AddFloatVariable("satwater", 0.5f);
    animal->AddULongVectorVariable("listwater", {7});
    animal->AddFloatVectorVariable("listwatervalue", {0.1f});
    animal->AddULongVariable("listwaterpos", 0);
    animal->AddCellListVariable("listwaterside", {3});
    animal->AddFloatVectorVariable("listwatersidevalue", {});
    animal->AddULongVariable("listwatersidepos", 0);
    animal->AddFloatVariable("needfruit", 1.0f);
    // Three ids with one value: the value list is padded with zeros to the length of the id list,
    // giving 0.5, 0, 0.
    animal->AddULongVectorVariable("listfruit", {4, 5, 6});
    animal->AddFloatVectorVariable("listfruitvalue", {0.5f});
    animal->AddULongVectorVariable("listherd", {8});
    animal->AddFloatVectorVariable("listherdvalue", {0.1f, 0.2f, 0.3f}); // longer: kept
    // The victim lists are expected to go although nothing in the need list refers to them.
    animal->AddCellListVariable("listvictim", {1});
    animal->AddFloatVectorVariable("listvictimvalue", {0.0f});
    animal->AddULongVariable("listvictimpos", 0);

    need->OnObjectAdded(animal);

    EXPECT_EQ(NeedList(*animal), Codes{NeedCode(18)});
    for (const char* gone : {"satwater", "listwater", "listwatervalue", "listwaterpos",
                             "listwaterside", "listwatersidevalue", "listwatersidepos",
                             "listvictim", "listvictimvalue", "listvictimpos"})
    {
        // The names in the loop belong to variables of different types and each lookup sees one
        // type, so all five types are tried for every name.
        EXPECT_FALSE(animal->HasFloatVariableByName(gone) ||
                     animal->HasULongVectorVariableByName(gone) ||
                     animal->HasFloatVectorVariableByName(gone) ||
                     animal->HasULongVariableByName(gone) ||
                     animal->HasCellListVariableByName(gone))
            << gone;
    }
    bool found = false;
    EXPECT_EQ(animal->FindFloatVectorVariableByName("listfruitvalue", found),
              (std::vector<float>{0.5f, 0.0f, 0.0f}));
    EXPECT_EQ(animal->FindFloatVectorVariableByName("listherdvalue", found).size(), 3u);
    const std::string log = aitest::ConsoleLog();
    EXPECT_NE(log.find("invalid need code 99 dropped"), std::string::npos);
    EXPECT_NE(log.find("invalid need code -3 dropped"), std::string::npos);
}

TEST_F(NeedTest, SettingsFromTheControllerItem)
{
    // The controller is registered under needsettings first, then the base settings are read and
    // the item's values loaded over them.
    AISYSTEM().RegisterController("needsettings", need);
    need->ReadBaseSettings();
    EXPECT_TRUE(need->LoadSettings());
    const NeedController::Settings& settings = need->GetNeedSettings();
    EXPECT_FLOAT_EQ(settings.needScale, 2.0f);
    EXPECT_FLOAT_EQ(settings.speedScale, 0.5f);
    EXPECT_FLOAT_EQ(settings.trainScale, 1.0f); // not given: the default
    EXPECT_FLOAT_EQ(settings.donationFactor, 0.3f);
    // Need 16 has a scale of its own in the item; need 17 has none and reads as 1.
    EXPECT_FLOAT_EQ(settings.GetScaleNeed(16), 3.0f);
    EXPECT_FLOAT_EQ(settings.GetScaleNeed(17), 1.0f);
    EXPECT_FLOAT_EQ(settings.GetExertion(114), 4.0f);
    // Codes outside the tables read as 1.
    EXPECT_FLOAT_EQ(settings.GetScaleNeed(54), 1.0f);
    EXPECT_FLOAT_EQ(settings.GetExertion(-1), 1.0f);
    EXPECT_FLOAT_EQ(settings.GetExertion(1000), 1.0f);
}

// The fall is rate times needScale times the need's own scale. Dive loses 2 steps (2 x 1), shit
// loses 1 (2 x 0.5), and preen, being served by the animation, loses nothing.
TEST_F(NeedTest, NeedsFallAtTheirScaledRateExceptTheServedOne)
{
    ObjectPtr animal = Animal(1, {NeedCode(7), NeedCode(11), NeedCode(13)});
    Need(*animal, "dive", 24.0f, 0.9f);
    Need(*animal, "preen", 24.0f, 0.9f);
    Need(*animal, "shit", 24.0f, 0.9f);
    need->GetNeedSettings().needScale = 2.0f;
    need->GetNeedSettings().scaleNeed[13] = 0.5f;
    Play(*animal, 206, 0); // preening serves 11
    need->UpdateObject(animal);
    EXPECT_NEAR(Float(*animal, "satdive"), 0.9f - 2.0f * kStep, 1e-6f);
    EXPECT_FLOAT_EQ(Float(*animal, "satpreen"), 0.9f);
    EXPECT_NEAR(Float(*animal, "satshit"), 0.9f - kStep, 1e-6f);

    // A fall below 0 stops at 0.
    *animal->FindFloatVariableByName("satdive") = 0.001f;
    // Two steps are about 0.0114, more than the 0.001 left, so without the limit the value would
    // turn negative.
    need->UpdateObject(animal);
    EXPECT_EQ(Float(*animal, "satdive"), 0.0f);
}

// Both objects have a rate of 24, which would take one step from 0.9, so an unchanged value shows
// that the update passed them over.
TEST_F(NeedTest, NoNeedsForTheDeadOrAnEgg)
{
    ObjectPtr dead = Animal(1, {NeedCode(7)});
    Need(*dead, "dive", 24.0f, 0.9f);
    *dead->FindLongVariable(AISTATE) = 18;
    ObjectPtr egg = Animal(2, {NeedCode(7)});
    Need(*egg, "dive", 24.0f, 0.9f);
    *egg->FindInt64Variable(LIFECOUNT) = 0;
    // An egg is recognised by a life count below its hatching time, here 0 against 1, so both
    // variables are needed.
    egg->AddLongVariable("durationhatch", 1);
    need->UpdateObject(dead);
    need->UpdateObject(egg);
    EXPECT_FLOAT_EQ(Float(*dead, "satdive"), 0.9f);
    EXPECT_FLOAT_EQ(Float(*egg, "satdive"), 0.9f);
}

// Urgency compares satisfaction after taking 1 off for each tier a need belongs to, and tiers
// count below 0.6. The lower result is more urgent, and equal results are not more urgent, so
// equal needs do not swap places.
TEST_F(NeedTest, UrgencyOrder)
{
    // At 0.5: a nutrition need (-1.5) before a panel need (-0.5) before an unlisted one (0.5).
    EXPECT_TRUE(NeedController::IsMoreUrgent(18, 0.5f, 1, 0.5f));
    EXPECT_TRUE(NeedController::IsMoreUrgent(1, 0.5f, 7, 0.5f));
    EXPECT_FALSE(NeedController::IsMoreUrgent(7, 0.5f, 18, 0.5f));
    EXPECT_FALSE(NeedController::IsMoreUrgent(1, 0.5f, 1, 0.5f));
    EXPECT_TRUE(NeedController::IsMoreUrgent(7, 0.6f, 7, 0.7f));
    // At 0.6 need 1 keeps its plain value, and 0.6 is not below the 0.55 of need 7. With its tier
    // it would have been -0.4 and won.
    EXPECT_FALSE(NeedController::IsMoreUrgent(1, 0.6f, 7, 0.55f)); // no tier at 0.6

    // One bubble pass per update: the least urgent sinks to the end at once.
    ObjectPtr animal = Animal(1, {NeedCode(7), NeedCode(11), NeedCode(13)});
    Need(*animal, "dive", 0.0f, 0.9f);
    Need(*animal, "preen", 0.0f, 0.8f);
    Need(*animal, "shit", 0.0f, 0.7f);
    // The rates are 0, so nothing but the order changes. The pass swaps 7 (0.9) with 11 (0.8),
    // then 7 with 13 (0.7), giving 11, 13, 7. Needs 11 and 13 are still the wrong way round and
    // are swapped by the next update.
    need->UpdateObject(animal);
    EXPECT_EQ(NeedList(*animal), (Codes{NeedCode(11), NeedCode(13), NeedCode(7)}));
    need->UpdateObject(animal);
    EXPECT_EQ(NeedList(*animal), (Codes{NeedCode(13), NeedCode(11), NeedCode(7)}));

    // Below 0.6 the tiers count in the update's pass too: water at 0.58 (two tiers) passes
    // dive at 0.55 (none).
    ObjectPtr thirsty = Animal(2, {NeedCode(7), NeedCode(16)});
    Need(*thirsty, "dive", 0.0f, 0.55f);
    Need(*thirsty, "water", 0.0f, 0.58f);
    // Water counts as 0.58 - 2 = -1.42 and dive as 0.55, so water moves ahead although its plain
    // satisfaction is higher.
    need->UpdateObject(thirsty);
    EXPECT_EQ(NeedList(*thirsty), (Codes{NeedCode(16), NeedCode(7)}));
}

// News is sent in the update in which a need passes 0.25, not while it stays below. Starting half
// a step above puts the crossing in the first update.
TEST_F(NeedTest, RiskNewsOncePerCrossing)
{
    const float fall = kStep; // rate 24: one step a day
    ObjectPtr animal = Animal(1, {NeedCode(16), NeedCode(18), NeedCode(19), NeedCode(10)});
    Need(*animal, "water", 24.0f, 0.25f + fall / 2);
    Need(*animal, "fruit", 24.0f, 0.25f + fall / 2);
    Need(*animal, "vegetable", 0.0f, 0.3f); // keeps the animal from starving
    Need(*animal, "rest", 24.0f, 0.25f + fall / 2);
    need->UpdateObject(animal);
    // Fruit crosses too but brings no news, because vegetable at 0.3 still feeds the animal. Rest
    // gives the debility message and water the thirst message.
    EXPECT_EQ(News(), (std::vector<std::u16string>{u"riskdieofdebility", u"riskdieofthirst"}));
    need->UpdateObject(animal);
    EXPECT_EQ(News().size(), 2u);

    // Starvation once every other nutrition need but water and mineral is at 0.25 or below.
    *animal->FindFloatVariableByName("satvegetable") = 0.25f;
    *animal->FindFloatVariableByName("satfruit") = 0.25f + fall / 2;
    MESSAGESYSTEM().ClearMessages();
    // Vegetable rests at exactly 0.25, which counts as low, and fruit crosses again, so starvation
    // is reported. Water and rest were already below and send nothing more.
    need->UpdateObject(animal);
    EXPECT_EQ(News(), std::vector<std::u16string>{u"riskdieofstarvation"});

    // Neither an animal of the environment nor a visitor gets the news.
    for (const char* kind : {"environmentanimal", "visitor"})
    {
        MESSAGESYSTEM().ClearMessages();
        ObjectPtr other = Animal(2, {NeedCode(16)});
        if (std::string(kind) == "visitor")
            *other->FindBoolVariable(ANIMAL) = false;
        other->AddBoolVariable(kind, true);
        Need(*other, "water", 24.0f, 0.25f + fall / 2);
        need->UpdateObject(other);
        EXPECT_TRUE(News().empty()) << kind;
        // Shows that the need did cross the limit, so the missing news comes from the kind of
        // object and not from a need that stood still.
        EXPECT_LT(Float(*other, "satwater"), 0.25f);
        // The next round makes another object with id 2, so this one has to go first.
        GAMEOBJECTMANAGER().DestroyObject(2);
    }
}

TEST_F(NeedTest, SpecialNeeds)
{
    ObjectPtr animal = Animal(1, {NeedCode(34), NeedCode(52), NeedCode(43), NeedCode(44)});
    Need(*animal, "copulate", 24.0f, 0.5f);
    Need(*animal, "donation", 24.0f, 0.5f);
    Need(*animal, "money", 24.0f, 0.5f);
    Need(*animal, "feedforage", 24.0f, 0.5f);
    animal->AddLongVariable("ageability", 2);
    // With 100 the money need holds; with 9 it falls.
    animal->AddInt64Variable("money", 100);
    need->UpdateObject(animal); // SATISFACTION below 1: copulate and donation hold
    EXPECT_FLOAT_EQ(Float(*animal, "satcopulate"), 0.5f);
    EXPECT_FLOAT_EQ(Float(*animal, "satdonation"), 0.5f);
    EXPECT_FLOAT_EQ(Float(*animal, "satmoney"), 0.5f);
    EXPECT_FLOAT_EQ(Float(*animal, "satfeedforage"), 0.5f);

    *animal->FindFloatVariable(SATISFACTION) = 1.0f;
    *animal->FindInt64Variable(MONEY) = 9;
    need->UpdateObject(animal);
    EXPECT_LT(Float(*animal, "satcopulate"), 0.5f);
    EXPECT_LT(Float(*animal, "satdonation"), 0.5f);
    EXPECT_LT(Float(*animal, "satmoney"), 0.5f);

    // Pregnant, or too young: the copulate need is full.
    *animal->FindInt64Variable(GESTATIONCOUNT) = 5;
    // Pregnancy fills the need outright to 1 rather than just stopping its fall.
    need->UpdateObject(animal);
    EXPECT_EQ(Float(*animal, "satcopulate"), 1.0f);
    *animal->FindFloatVariableByName("satcopulate") = 0.5f;
    *animal->FindInt64Variable(GESTATIONCOUNT) = -1;
    *animal->FindInt64Variable(LIFECOUNT) = 10;
    // The need was put back to 0.5 and the pregnancy ended, so the value of 1 now comes from the
    // low life count alone.
    need->UpdateObject(animal);
    EXPECT_EQ(Float(*animal, "satcopulate"), 1.0f);
}

// Animation 130 is the one in the water, where the need falls whatever the weather or roof. With
// 110 it falls only in the case with rain and no roof.
TEST_F(NeedTest, TheDryNeedFallsInTheWaterOrOutdoorsInTheRain)
{
    struct Case
    {
        bool rain, indoor;
        int32_t animation;
        bool falls;
    };
    const Case cases[] = {
        {false, false, 110, false}, {true, false, 110, true}, {true, true, 110, false},
        {false, true, 130, true},   {true, true, 130, true},
    };
    uint32_t id = 1;
    for (const Case& c : cases)
    {
        // The weather held at 0.9 or 0 with one update of a day.
        CAIWeatherSystemImpl& weather = AIWEATHERSYSTEM();
        // At one tick per day a single weather update covers a whole day, and equal minimum and
        // maximum leave the weather no other value to take.
        GLOBALDATE().SetTicksPerDay(1);
        weather.GetSetting("minweather") = c.rain ? 0.9f : 0.0f;
        weather.GetSetting("maxweather") = c.rain ? 0.9f : 0.0f;
        weather.UpdateWeather(EventData{});
        // Restored before the need update: at one tick per day the fall would be a whole day's,
        // and 0.5 would drop to 0.
        GLOBALDATE().SetTicksPerDay(175);
        // Stops the test if the weather did not take the wanted state, since the needs would then
        // be judged against the wrong case.
        ASSERT_EQ(weather.GetRain() > 0.0f, c.rain);

        // The animals of earlier cases are not destroyed, so every case takes a new id.
        ObjectPtr animal = Animal(id++, {NeedCode(15)});
        Need(*animal, "dry", 24.0f, 0.5f);
        animal->AddBoolVariable("indoor", c.indoor);
        Play(*animal, c.animation, 0);
        need->UpdateObject(animal);
        if (c.falls)
            EXPECT_NEAR(Float(*animal, "satdry"), 0.5f - kStep, 1e-6f)
                << c.rain << c.indoor << c.animation;
        else
            EXPECT_FLOAT_EQ(Float(*animal, "satdry"), 0.5f) << c.rain << c.indoor << c.animation;
    }
    // Brings the weather back to dry in the same way, with a one-tick day for the update, and then
    // returns to 175 ticks.
    AIWEATHERSYSTEM().GetSetting("minweather") = 0.0f;
    AIWEATHERSYSTEM().GetSetting("maxweather") = 0.0f;
    GLOBALDATE().SetTicksPerDay(1);
    AIWEATHERSYSTEM().UpdateWeather(EventData{});
    GLOBALDATE().SetTicksPerDay(175);
}

// Need codes 4000 and -1 and animation 5000 lie outside the tables. The sound need 7 must still
// fall by its normal step and end up at the front of the list.
TEST_F(NeedTest, DamagedCodesInTheUpdateAreSkipped)
{
    ObjectPtr animal = Animal(1, {NeedCode(7), NeedCode(4000), NeedCode(-1)});
    Need(*animal, "dive", 24.0f, 0.9f);
    Play(*animal, 5000, 0);
    need->UpdateObject(animal);
    EXPECT_NEAR(Float(*animal, "satdive"), 0.9f - kStep, 1e-6f);
    EXPECT_EQ(NeedList(*animal).front(), NeedCode(7));
}

// The need rises by its speed, and the food decays by use divided by offer for the same time: 1 /
// 2 / 175 is half a step.
TEST_F(NeedTest, EatingWearsTheFood)
{
    ObjectPtr animal = Animal(1, {NeedCode(18)});
    Need(*animal, "fruit", 0.0f, 0.5f, 1.0f);
    animal->AddFloatVariable("usefruit", 1.0f);
    ObjectPtr food = MakeObject(2);
    food->AddFloatVariable("offerfruit", 2.0f);
    food->AddFloatVariable("decay", 0.0f);
    Play(*animal, 172, 2);
    need->UpdateObject(animal);
    EXPECT_NEAR(Float(*animal, "satfruit"), 0.5f + kStep, 1e-6f);
    EXPECT_NEAR(Float(*food, "decay"), kStep / 2.0f, 1e-7f);

    // The food's size scales what it offers: 2 x 0.5 = 1, so the same bite now wears a full step,
    // twice as much as before.
    food->AddFloatVariable("morphscale", 0.5f);
    *food->FindFloatVariable(DECAY) = 0.0f;
    need->UpdateObject(animal);
    EXPECT_NEAR(Float(*food, "decay"), kStep, 1e-7f);

    // Satisfied: neither a raise nor any wear.
    *animal->FindFloatVariableByName("satfruit") = 1.0f;
    *food->FindFloatVariable(DECAY) = 0.0f;
    // With the need already at 1 the eater takes nothing, so the food must not wear either, even
    // though the animation still plays.
    need->UpdateObject(animal);
    EXPECT_EQ(Float(*food, "decay"), 0.0f);
}

// The gift is the visitor's money times the donation factor in whole units: 7 x 0.2 = 1.4 gives 1,
// and 1 x 0.2 gives 0. What leaves the visitor must arrive in both income counters.
TEST_F(NeedTest, DonationsMoveMoney)
{
    const struct
    {
        int64_t money;
        float factor;
        int64_t given;
    } cases[] = {{7, 0.2f, 1}, {1, 0.2f, 0}, {7, 1.0f, 7}};
    for (const auto& c : cases)
    {
        // The need list is empty: the donation follows from the animation and its partner, not
        // from a listed need.
        ObjectPtr visitor = Animal(1, {});
        *visitor->FindBoolVariable(ANIMAL) = false;
        visitor->AddInt64Variable("money", c.money);
        ObjectPtr box = MakeObject(2);
        box->AddLongVariable("income", 0);
        // Starts at 10 so that adding to the total can be told apart from overwriting it.
        box->AddInt64Variable("incometotal", 10);
        need->GetNeedSettings().donationFactor = c.factor;
        Play(*visitor, 416, 2);
        need->UpdateObject(visitor);
        bool found = false;
        EXPECT_EQ(visitor->FindInt64Variable(MONEY, found), c.money - c.given) << c.money;
        EXPECT_EQ(box->FindLongVariable(INCOME, found), c.given);
        EXPECT_EQ(box->FindInt64Variable(INCOMETOTAL, found), 10 + c.given);
        // Both ids are used again by the next case.
        GAMEOBJECTMANAGER().DestroyObject(1);
        GAMEOBJECTMANAGER().DestroyObject(2);
    }
}

// The trainer's maxtrainlevel caps the animal's level. From 0.99 the first update ends at exactly
// 1.0 and sends the news; the second finds the level at the cap and sends none. The perform need
// still rises by its normal step.
TEST_F(NeedTest, TrainingStopsAtTheTrainersLevel)
{
    ObjectPtr animal = Animal(1, {NeedCode(9)});
    Need(*animal, "perform", 0.0f, 0.2f, 1.0f);
    animal->AddFloatVariable("trainlevel", 0.99f);
    ObjectPtr trainer = MakeObject(2);
    trainer->AddBoolVariable("feat", true);
    trainer->AddFloatVariable("maxtrainlevel", 1.0f);
    trainer->AddFloatVariable("trainspeed", 10.0f);
    Play(*animal, 250, 2);
    need->UpdateObject(animal);
    EXPECT_FLOAT_EQ(Float(*animal, "trainlevel"), 1.0f);
    EXPECT_EQ(News(), std::vector<std::u16string>{u"newtrainlevel"});
    EXPECT_NEAR(Float(*animal, "satperform"), 0.2f + kStep, 1e-6f);
    need->UpdateObject(animal);
    EXPECT_FLOAT_EQ(Float(*animal, "trainlevel"), 1.0f);
    EXPECT_EQ(News().size(), 1u);
}

// A hit on a rival adds the fighter's strength times 1 minus the rival's: 0.5 x (1 - 0.6) = 0.2,
// so the injury goes from 0.1 to 0.3.
TEST_F(NeedTest, FightsInjureAndDamage)
{
    ObjectPtr fighter = Animal(1, {});
    fighter->AddFloatVariable("strength", 0.5f);
    ObjectPtr rival = Animal(2, {});
    rival->AddFloatVariable("injury", 0.1f);
    rival->AddFloatVariable("strength", 0.6f);
    Play(*fighter, 117, 2);
    need->UpdateObject(fighter);
    EXPECT_NEAR(Float(*rival, "injury"), 0.1f + 0.4f * 0.5f, 1e-6f);

    // An unhatched egg is injured fully at once.
    *rival->FindInt64Variable(LIFECOUNT) = 0;
    // Together with the life count of 0 this makes the rival an egg, and the hit then ignores its
    // strength.
    rival->AddLongVariable("durationhatch", 1);
    need->UpdateObject(fighter);
    EXPECT_EQ(Float(*rival, "injury"), 1.0f);

    ObjectPtr wall = MakeObject(3);
    wall->AddFloatVariable("stability", 0.8f);
    wall->AddFloatVariable("decay", 0.0f);
    wall->AddFloatVariable("maxdecay", 0.015f);
    Play(*fighter, 228, 3);
    need->UpdateObject(fighter);
    EXPECT_NEAR(Float(*wall, "decay"), 0.01f, 1e-6f);
    need->UpdateObject(fighter);
    // The first hit added 0.01, so a second would reach 0.02; maxdecay stops it at 0.015.
    EXPECT_FLOAT_EQ(Float(*wall, "decay"), 0.015f);
}

// Fixture with a world, for wear that is kept in the ground grid. As in the other fixture, the
// controller is released before the base class is torn down.
class LawnTest : public aitest::NavigationWorldTest
{
protected:
    static constexpr int32_t kLawn = 7;

    void SetUp() override
    {
        aitest::NavigationWorldTest::SetUp();
        GLOBALDATE().SetTicksPerDay(175);
        MakeWorld();
        need = new NeedController;
    }
    void TearDown() override
    {
        need = nullptr;
        aitest::NavigationWorldTest::TearDown();
    }
    // Returns a reference into the grid, so tests can set a cell's decay as well as read it.
    static GroundCell& Ground(int32_t cell) { return WORLD().m_GroundGrid.GetCells()[cell]; }

    NiPointer<NeedController> need;
};

TEST_F(LawnTest, GrazingAndWalkingWearTheLawnBare)
{
    // Lawn in a block of cells; its surface object offers forage.
    CellSet lawn;
    // The grid has 33 cells in a row, so a cell's index is row * 33 + column. The block covers
    // rows and columns 4 to 6, nine cells with 5, 5 in the middle.
    for (int32_t row = 4; row <= 6; ++row)
        for (int32_t column = 4; column <= 6; ++column)
            lawn.insert(row * 33 + column);
    WORLD().SetCellsSurface(lawn, kLawn);
    // The environment is refreshed after the surfaces change, and the check below makes sure the
    // cell then has its surface object; without one there would be nothing to graze on.
    COLLISIONSYSTEM().RefreshEnvironment();
    const int32_t cell = 5 * 33 + 5;
    ASSERT_TRUE(CELLPARTITIONSYSTEM().GetCellObject(cell));

    ObjectPtr grazer = MakeObject(1);
    grazer->AddBoolVariable("animal", true);
    grazer->AddLongVariable("aistate", 2);
    grazer->AddAnimCodeVariable("animation", AnimCode(170)); // grazing serves 17
    grazer->AddNeedListVariable("needlist", {NeedCode(17)});
    grazer->AddFloatVariable("satforage", 0.2f);
    grazer->AddFloatVariable("speedforage", 1.0f);
    // 87.5 / 175 = 0.5 decay per update.
    grazer->AddFloatVariable("useforage", 87.5f); // half the cell per update
    // Ground is named as a partner by the negative of its surface number, here kLawn, stored in an
    // unsigned id. The id tells the kind of surface and not the cell, so interactorpos is needed
    // to find the cell.
    grazer->AddULongVariable("interactorid", static_cast<uint32_t>(-7));
    grazer->AddPositionVariable("interactorpos", At(5 * 200.0f, 5 * 200.0f));
    Ground(cell).decay = 0.25f;
    need->UpdateObject(grazer);
    EXPECT_NEAR(Ground(cell).decay, 0.75f, 1e-5f);
    EXPECT_EQ(Ground(cell).surface, kLawn);
    // 0.75 + 0.5 passes 1, so the cell turns bare and its decay starts again at 0 instead of
    // keeping the excess.
    need->UpdateObject(grazer);
    EXPECT_EQ(Ground(cell).surface, NeedSatisfaction::kBareSurface);
    EXPECT_EQ(Ground(cell).decay, 0.0f);

    // Walking wears a little per update, but only where the ground offers forage.
    ObjectPtr walker = MakeObject(2);
    walker->AddAnimCodeVariable("animation", AnimCode(114));
    walker->AddIntVariable("cell", 4 * 33 + 4);
    // Chosen backwards from the result: 43750 x 0.0004 / 175 = 0.1.
    walker->AddFloatVariable("offerflesh", 0.1f * 175.0f / 0.0004f); // 0.1 per update
    need->UpdateObject(walker);
    EXPECT_NEAR(Ground(4 * 33 + 4).decay, 0.1f, 1e-5f);
    *walker->FindIntVariable(CELL) = 0;
    // Cell 0 lies outside the lawn block, so the same walk leaves no wear there.
    need->UpdateObject(walker);
    EXPECT_EQ(Ground(0).decay, 0.0f);
}
} // namespace
