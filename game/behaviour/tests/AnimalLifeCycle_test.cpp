// Death and its news, conception on the male's copulating ticks, and the birth of a litter.
#include "engine/main/NiPoint3.h"
#include "game/ai/GlobalDateImpl.h"
#include "game/ai/NeedCodes.h"
#include "game/ai/tests/NavigationTestSupport.h"
#include "game/behaviour/AnimalAIController.h"
#include "game/economy/MessageSystemImpl.h"
#include "game/economy/StatisticImpl.h"
#include "game/editor/LeveleditorImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
using ObjectPtr = std::shared_ptr<GameObject>;

// Gives the variable name of a need's satisfaction: "sat" followed by the name that NeedCodes
// holds for the code. Tests can then name a need by its number alone and stay in step with that
// table.
std::string SatName(int32_t need)
{
    return "sat" + NeedCodes::GetName(need);
}

// Overwrites the name in place when the object already carries the variable, and adds it
// otherwise. The lookup goes by key and the adding by text, so both must stand for the same
// variable.
void SetName(GameObject& object, const std::u16string& name)
{
    if (std::u16string* value = object.FindWStringVariable(OBJECTNAME))
        *value = name;
    else
        object.AddWStringVariable("objectname", name);
}

// Works whether or not the object already has the variable: an existing value is changed through
// its pointer, a missing one is added.
void AnimalLifeCycleSetFloat(GameObject& object, const std::string& name, float value)
{
    if (float* member = object.FindFloatVariableByName(name))
        *member = value;
    else
        object.AddFloatVariable(name, value);
}

// NEEDLIST := the needs, each with its satisfaction.
void AnimalLifeCycleSetNeeds(GameObject& object, std::initializer_list<std::pair<int32_t, float>> needs)
{
    // The list is gathered first and then replaces the object's whole list, so needs the object
    // had before do not linger and blur a case.
    std::vector<NeedCode> list;
    for (const auto& [need, sat] : needs)
    {
        list.push_back(NeedCode(need));
        // The satisfaction is written together with the need, so that no listed need is left
        // without a value to judge it by.
        AnimalLifeCycleSetFloat(object, SatName(need), sat);
    }
    if (std::vector<NeedCode>* present = object.FindNeedListVariable(NEEDLIST))
        *present = list;
    else
        object.AddNeedListVariable("needlist", list);
}

// Fixture around state that outlives a single test. The news, the statistic and the immortal flag
// are reached through global accessors, so they are reset before and after each test; otherwise a
// count or a flag would leak into the next one.
class LifeCycleTest : public aitest::NavigationWorldTest
{
protected:
    void SetUp() override
    {
        NavigationWorldTest::SetUp();
        MakeWorld();
        // Cleared after the world is built, so that news posted during the building cannot upset
        // the exact message counts below.
        MESSAGESYSTEM().ClearMessages();
        STATISTIC().Reset();
        LEVELEDITOR().SetImmortal(false);
    }
    void TearDown() override
    {
        // gtest runs TearDown even after a fatal assertion in the test body, so the flag is
        // dropped here as well as in the test that raises it. The base fixture goes last, the
        // reverse of SetUp.
        LEVELEDITOR().SetImmortal(false);
        MESSAGESYSTEM().ClearMessages();
        STATISTIC().Reset();
        NavigationWorldTest::TearDown();
    }

    // A healthy, rested adult animal named "Rex" at (x, y).
    ObjectPtr MakeAnimal(float x = 1000.0f, float y = 1000.0f)
    {
        // The values added here keep an animal clear of the causes of death, so a case can break a
        // single one. HEAT, LIFECOUNT, SEX and AISTATE are not added although cases write through
        // their pointers, so they have to come with the actor.
        ObjectPtr a = MakeActor("walker", x, y);
        EXPECT_TRUE(a);
        a->AddFloatVariable("health", 1.0f);
        a->AddFloatVariable("injury", 0.0f);
        a->AddFloatVariable("satrest", 1.0f);
        // The age limit in years. The death test builds its senile life count from the same 20, so
        // the two must change together.
        a->AddLongVariable("agedead", 20);
        SetName(*a, u"Rex");
        return a;
    }
    // An animal of the item of the folder "animal" at (x, y) with the DIMENSION y.
    ObjectPtr MakeMother(const char* item, float x, float y, float depth = 0.0f)
    {
        // Made from an item, unlike MakeAnimal, because a birth creates further objects of the
        // mother's item. The writes below go through unchecked pointers, so the item has to supply
        // TRANSLATION, DIMENSION and POSITION. Tests that later move TRANSLATION leave POSITION at
        // the place given here.
        ObjectPtr m = GAMEOBJECTMANAGER().CreateObject(item, "animal", true, 0);
        EXPECT_TRUE(m);
        *m->FindVec3Variable(TRANSLATION) = NiPoint3(x, y, 0.0f);
        *m->FindVec3Variable(DIMENSION) = NiPoint3(30.0f, depth, 100.0f);
        *m->FindCellVariable(POSITION) = At(x, y);
        // A name other than "Rex", so that the parameters of a news item show which of the two
        // animals it speaks of.
        SetName(*m, u"Mama");
        return m;
    }
    // The labels of the news in posting order.
    static std::vector<std::u16string> News()
    {
        std::vector<std::u16string> labels;
        // GetMessages holds the newest message first. Inserting each label at the front turns that
        // round, so News().back() and GetMessages().front() both mean the latest news.
        for (const NewsMessage& m : MESSAGESYSTEM().GetMessages())
            labels.insert(labels.begin(), m.label);
        return labels;
    }
    // The objects made from the item, in id order.
    static std::vector<ObjectPtr> Young(const char* item, uint32_t after)
    {
        std::vector<ObjectPtr> young;
        // Looks at the 199 ids that follow "after" and skips those that are unused or belong to
        // another item. Callers draw an id with NewId just before the birth, which leaves the
        // mother out. The window is wide enough for the largest litter tested, 64.
        for (uint32_t id = after + 1; id < after + 200; ++id)
            if (ObjectPtr o = GAMEOBJECTMANAGER().FindObject(id); o && o->GetName() == item)
                young.push_back(o);
        return young;
    }

    // One controller serves all the animals of a test, since the animal is handed over with each
    // call.
    AnimalAIController machine;
};

// Each case takes a fresh healthy animal, changes it and asks CheckDeath once. Limits are tested
// from both sides: injury 1.0 kills and 0.99 does not, heat -1.0 kills and -0.99 does not. The
// case that is both ill and injured shows that one cause is reported, and that illness comes
// before injury.
TEST_F(LifeCycleTest, EachCauseOfDeathIsNewsInTheTablesOrder)
{
    // 20 years of 360 days are 7200 days, times the ticks of a day. A life count of exactly this
    // value is fatal, and one tick less is not.
    const int64_t senile = 20 * 360 * GLOBALDATE().GetTicksPerDay();
    const struct
    {
        const char* what;
        std::function<void(GameObject&)> set;
        const char16_t* label; // null: the animal lives on
    } cases[] = {
        {"healthy", [](GameObject&) {}, nullptr},
        {"ill", [](GameObject& a) { *a.FindFloatVariable(HEALTH) = 0.0f; }, u"dieofillness"},
        {"no health at all", [](GameObject& a) { a.RemoveFloatVariable("health"); },
         u"dieofillness"},
        {"injured", [](GameObject& a) { *a.FindFloatVariable(INJURY) = 1.0f; }, u"dieofinjury"},
        {"badly hurt", [](GameObject& a) { *a.FindFloatVariable(INJURY) = 0.99f; }, nullptr},
        {"ill and injured",
         [](GameObject& a)
         {
             *a.FindFloatVariable(HEALTH) = 0.0f;
             *a.FindFloatVariable(INJURY) = 1.0f;
         },
         u"dieofillness"},
        {"hot", [](GameObject& a) { *a.FindFloatVariable(HEAT) = 1.0f; }, u"dieofsunstroke"},
        {"cold", [](GameObject& a) { *a.FindFloatVariable(HEAT) = -1.0f; }, u"dieoffreeze"},
        {"nearly cold", [](GameObject& a) { *a.FindFloatVariable(HEAT) = -0.99f; }, nullptr},
        {"exhausted", [](GameObject& a) { *a.FindFloatVariable(SATREST) = 0.0f; },
         u"dieofdebility"},
        {"old", [=](GameObject& a) { *a.FindInt64Variable(LIFECOUNT) = senile; }, u"dieofsenility"},
        {"nearly old", [=](GameObject& a) { *a.FindInt64Variable(LIFECOUNT) = senile - 1; },
         nullptr},
        {"thirsty", [](GameObject& a) { a.AddFloatVariable(SatName(16), 0.0f); }, u"dieofthirst"},
        {"nearly thirsty", [](GameObject& a) { a.AddFloatVariable(SatName(16), 0.01f); }, nullptr},
        {"starving",
         [](GameObject& a) {
             // Need 24 is still half satisfied, yet the animal starves: 24 does not count as food,
             // so the empty 17 is its only food.
             AnimalLifeCycleSetNeeds(a, {{24, 0.5f}, {17, 0.0f}});
         },
         u"dieofstarvation"},
        {"one food left",
         [](GameObject& a) {
             // Of two foods 17 is used up and 18 stands at 0.1. Starvation needs all of them
             // empty, so the animal lives.
             AnimalLifeCycleSetNeeds(a, {{17, 0.0f}, {18, 0.1f}});
         },
         nullptr},
        {"only water and minerals",
         [](GameObject& a) {
             // An empty 24 does not kill, and with no food in the list there is nothing to starve
             // of. Need 16 is kept at 0.5 so that thirst does not decide the case.
             AnimalLifeCycleSetNeeds(a, {{16, 0.5f}, {24, 0.0f}});
         },
         nullptr},
    };
    for (const auto& c : cases)
    {
        // The checks below count exactly one message or none, so news of the case before must be
        // gone.
        MESSAGESYSTEM().ClearMessages();
        const ObjectPtr a = MakeAnimal();
        c.set(*a);
        const bool dies = machine.CheckDeath(a);
        EXPECT_EQ(dies, c.label != nullptr) << c.what;
        if (c.label)
        {
            // Fatal on purpose: front() on an empty list would be undefined behaviour.
            ASSERT_EQ(MESSAGESYSTEM().GetMessages().size(), 1u) << c.what;
            const NewsMessage& news = MESSAGESYSTEM().GetMessages().front();
            EXPECT_EQ(news.label, c.label) << c.what;
            EXPECT_EQ(news.objectId, a->GetId());
            EXPECT_FALSE(news.cameraJump);
            EXPECT_EQ(news.parameters, std::vector<std::u16string>{u"Rex"});
            bool found = false;
            // Death is more than the returned answer: CheckDeath also leaves animation 200 as the
            // animal's target.
            EXPECT_EQ(a->FindAnimCodeVariable(TARGETANIM, found), AnimCode(200)) << c.what;
        }
        else
        {
            EXPECT_TRUE(MESSAGESYSTEM().GetMessages().empty()) << c.what;
        }
    }
}

TEST_F(LifeCycleTest, WildAnimalsDieSilentlyAndNothingDiesWhileImmortal)
{
    const ObjectPtr wild = MakeAnimal();
    // The flag silences the news but not the death, so CheckDeath still answers true.
    wild->AddBoolVariable("environmentanimal", true);
    *wild->FindFloatVariable(HEALTH) = 0.0f;
    EXPECT_TRUE(machine.CheckDeath(wild));
    EXPECT_TRUE(News().empty());

    LEVELEDITOR().SetImmortal(true);
    // Illness, injury and heat are all at or past their limits, so the answer false can come from
    // nothing but the immortal flag.
    const ObjectPtr doomed = MakeAnimal();
    *doomed->FindFloatVariable(HEALTH) = 0.0f;
    *doomed->FindFloatVariable(INJURY) = 2.0f;
    *doomed->FindFloatVariable(HEAT) = 5.0f;
    EXPECT_FALSE(machine.CheckDeath(doomed));
    EXPECT_TRUE(News().empty());
    LEVELEDITOR().SetImmortal(false);
    // The same animal with unchanged values dies once the flag is lifted, so the earlier call did
    // not heal it or mark it as handled.
    EXPECT_TRUE(machine.CheckDeath(doomed));
}

// The first three cases trace the formula: 10 x 3 gives 0.30 and conceives, 10 x 5 gives exactly
// 0.50 and does not, 61 x 5 = 305 leaves 5 after whole hundreds and gives 0.05. The others keep
// the lucky 0.30 and spoil one condition.
TEST_F(LifeCycleTest, OnlyTheMalesTicksWithAWillingFemaleAtALuckyPlaceConceive)
{
    // The male's place decides: r = |fmod(x * y, 100)| / 100 must be below CHANCEGESTATION.
    const struct
    {
        const char* what;
        float x, y;                                        // the male's place
        std::function<void(GameObject&, GameObject&)> set; // male, female
        bool pregnant;
    } cases[] = {
        {"r 0.30 below 0.5", 10.0f, 3.0f, [](GameObject&, GameObject&) {}, true},
        {"r 0.50 not below 0.5", 10.0f, 5.0f, [](GameObject&, GameObject&) {}, false},
        {"r 0.05 after whole hundreds", 61.0f, 5.0f, [](GameObject&, GameObject&) {}, true},
        {"the female's ticks", 10.0f, 3.0f,
         [](GameObject& m, GameObject& f)
         {
             *m.FindShortVariable(SEX) = 0;
             *f.FindShortVariable(SEX) = 1;
         },
         false},
        {"two males", 10.0f, 3.0f,
         [](GameObject&, GameObject& f) { *f.FindShortVariable(SEX) = 1; }, false},
        {"dead female", 10.0f, 3.0f,
         [](GameObject&, GameObject& f) { *f.FindLongVariable(AISTATE) = 18; }, false},
        {"held female", 10.0f, 3.0f,
         [](GameObject&, GameObject& f) { *f.FindLongVariable(AISTATE) = 22; }, false},
        {"unwilling female", 10.0f, 3.0f,
         [](GameObject&, GameObject& f) { *f.FindFloatVariableByName(SatName(34)) = 0.0f; }, false},
        {"sterile male", 10.0f, 3.0f,
         [](GameObject& m, GameObject&) { *m.FindBoolVariable(STERILE) = true; }, false},
        {"sterile female", 10.0f, 3.0f,
         [](GameObject&, GameObject& f) { *f.FindBoolVariable(STERILE) = true; }, false},
    };
    for (const auto& c : cases)
    {
        MESSAGESYSTEM().ClearMessages();
        const ObjectPtr male = MakeAnimal(c.x, c.y);
        // The female's own place would give fmod(1200 x 1000, 100) = 0, a lucky value. If her
        // place were used by mistake, the case with r 0.50 would conceive and fail.
        const ObjectPtr female = MakeMother("doe", 1200.0f, 1000.0f);
        *male->FindShortVariable(SEX) = 1;
        *male->FindULongVariable(INTERACTORID) = female->GetId();
        // Any satisfaction of need 34 above zero would not be proven by this one value; 0.2 is
        // simply willing, and the case that sets it to 0 is not.
        female->AddFloatVariable(SatName(34), 0.2f);
        // Applied after the defaults, so that a case can override the sexes and the willingness
        // set above.
        c.set(*male, *female);
        for (int tick = 0; tick < 3; ++tick) // the same place gives the same answer every tick
            machine.TryConceive(male);
        bool found = false;
        // A count of 0 means a pregnancy that has just begun, and -1 means none. Three lucky ticks
        // still leave 0 and a single news item, since the later ticks find her pregnant already.
        EXPECT_EQ(female->FindInt64Variable(GESTATIONCOUNT, found), c.pregnant ? 0 : -1) << c.what;
        EXPECT_EQ(News(), c.pregnant ? std::vector<std::u16string>{u"pregnant"}
                                     : std::vector<std::u16string>{})
            << c.what;
        if (c.pregnant)
        {
            // The news names the female, not the male whose tick caused it.
            EXPECT_EQ(MESSAGESYSTEM().GetMessages().front().parameters,
                      std::vector<std::u16string>{u"Mama"});
        }
    }
}

TEST_F(LifeCycleTest, APregnancyIsNeitherRestartedNorStartedWithoutAPartner)
{
    // The place is the lucky one with r = 0.30, so chance cannot be what prevents the conception
    // in either call.
    const ObjectPtr male = MakeAnimal(10.0f, 3.0f);
    *male->FindShortVariable(SEX) = 1;
    // Without an interactor the call has to do nothing, and the empty news at the end of the test
    // covers this call too.
    machine.TryConceive(male); // no interactor
    const ObjectPtr female = MakeMother("doe", 1200.0f, 1000.0f);
    female->AddFloatVariable(SatName(34), 0.2f);
    *female->FindInt64Variable(GESTATIONCOUNT) = 500;
    *male->FindULongVariable(INTERACTORID) = female->GetId();
    // She is willing and the place is lucky, so only the running count of 500 stands in the way.
    // It must be neither set back to 0 nor announced again.
    machine.TryConceive(male);
    bool found = false;
    EXPECT_EQ(female->FindInt64Variable(GESTATIONCOUNT, found), 500);
    EXPECT_TRUE(News().empty());
}

TEST_F(LifeCycleTest, ALitterIsBornAroundTheMotherAndCounted)
{
    // r = fmod(100 x 200 x 0.01, 2 pi) = 5.2212, r / 2 pi = 0.831: 1 + [0.831 x 2 + 0.5] = 3.
    const ObjectPtr mother = MakeMother("doe", 1000.0f, 2000.0f, 120.0f);
    *mother->FindVec3Variable(TRANSLATION) = NiPoint3(100.0f, 200.0f, 0.0f);
    // Drawing an id marks the point after which the young are numbered, as Young expects.
    const uint32_t last = GameObjectManager::NewId();
    const int32_t before = STATISTIC().GetTotalAnimals();
    machine.GiveBirth(mother);

    const std::vector<ObjectPtr> young = Young("doe", last);
    // Fatal on purpose: the loop below indexes the three rows of signs by the number of the young.
    ASSERT_EQ(young.size(), 3u);
    EXPECT_EQ(STATISTIC().GetBirthCount("doe"), 3);
    EXPECT_EQ(STATISTIC().GetTotalAnimals(), before + 3); // each young counted once
    EXPECT_EQ(News(), std::vector<std::u16string>{u"offspring"});
    EXPECT_EQ(MESSAGESYSTEM().GetMessages().front().objectId, mother->GetId());

    // Born in the order k = 3, 2, 1 of a litter of 3: the quarters (+, +), (+, -), (-, +), each
    // at the same distance along both axes, below DIMENSION y - 20 = 100.
    const float r = std::fmod(200.0f, 6.2831855f);
    // Multiplying an offset by its expected sign makes it positive in the right quarter. A third
    // young at (-d, +d) gives d on both axes, while one in a wrong quarter fails the check against
    // 0.
    const float signs[3][2] = {{1, 1}, {1, -1}, {-1, 1}};
    for (size_t i = 0; i < young.size(); ++i)
    {
        bool found = false;
        const GameObject& y = *young[i];
        EXPECT_EQ(y.GetFolder(), "animal");
        const NiPoint3& t = y.FindVec3Variable(TRANSLATION, found);
        const float dx = (t.x - 100.0f) * signs[i][0];
        const float dy = (t.y - 200.0f) * signs[i][1];
        EXPECT_GE(dx, 0.0f) << i;
        EXPECT_LT(dx, 100.0f) << i;
        EXPECT_NEAR(dx, dy, 1e-3f) << i;
        // All young of the litter share the mother's r as their heading.
        EXPECT_NEAR(y.FindVec3Variable(ROTATION, found).z, r, 1e-4f);
        EXPECT_EQ(y.FindInt64Variable(LIFECOUNT, found), 0);
        EXPECT_FALSE(y.GetBoolVariable(INDOOR));
        EXPECT_TRUE(y.GetBoolVariable(GRAVITYMODE)) << "the placement was finished";
    }
}

// The size is the minimum plus the rounded share of the span between the limits. With equal limits
// the span is 0, so the place no longer matters: 2 and 2 give 2 + [0 + 0.5] = 2.
TEST_F(LifeCycleTest, LitterSizesFollowTheMothersPlaceWithinHerLimits)
{
    const struct
    {
        float x, y;
        int32_t minBirth, maxBirth;
        size_t born;
    } cases[] = {
        {100.0f, 200.0f, 1, 3, 3}, // r / 2 pi = 0.831
        {5.0f, 5.0f, 1, 3, 1},     // r = 0.25: 1 + [0.04 x 2 + 0.5]
        {100.0f, 200.0f, 2, 2, 2},
        {100.0f, 200.0f, 0, 0, 0},
        {100.0f, 200.0f, 3, 1, 3},              // limits the wrong way round: the minimum wins
        {100.0f, 200.0f, 1000000, 1000000, 64}, // a damaged item: the litter is cut
    };
    for (const auto& c : cases)
    {
        MESSAGESYSTEM().ClearMessages();
        const ObjectPtr mother = MakeMother("doe", 1000.0f, 1000.0f);
        *mother->FindVec3Variable(TRANSLATION) = NiPoint3(c.x, c.y, 0.0f);
        *mother->FindLongVariable(MINBIRTH) = c.minBirth;
        *mother->FindLongVariable(MAXBIRTH) = c.maxBirth;
        const uint32_t last = GameObjectManager::NewId();
        machine.GiveBirth(mother);
        EXPECT_EQ(Young("doe", last).size(), c.born) << c.minBirth << "-" << c.maxBirth;
        // One message is posted for the whole litter, whatever its size, and none when nothing is
        // born.
        EXPECT_EQ(News().size(), c.born > 0 ? 1u : 0u);
        // Each case ends with an empty world, so that mothers and young do not pile up over the
        // cases.
        GAMEOBJECTMANAGER().DestroyAllObjects();
    }
}

TEST_F(LifeCycleTest, AYoungThatWouldLandOffTheMapIsBornAtTheMother)
{
    // r = 0.25; of a litter of 4 the last young (k = 1) goes to (-, -) by fmod(250, 100) = 50.
    const ObjectPtr mother = MakeMother("doe", 1000.0f, 1000.0f, 120.0f);
    *mother->FindVec3Variable(TRANSLATION) = NiPoint3(5.0f, 5.0f, 0.0f);
    *mother->FindLongVariable(MINBIRTH) = 4;
    *mother->FindLongVariable(MAXBIRTH) = 4;
    const uint32_t last = GameObjectManager::NewId();
    machine.GiveBirth(mother);
    const std::vector<ObjectPtr> young = Young("doe", last);
    // Fatal on purpose, since back() needs a young to return. Ids rise in order of birth, so the
    // last entry is k = 1.
    ASSERT_EQ(young.size(), 4u);
    bool found = false;
    const NiPoint3& t = young.back()->FindVec3Variable(TRANSLATION, found);
    // An offset of (-50, -50) from (5, 5) would lead to (-45, -45), outside the map. The mother's
    // own coordinates are expected instead, hence the exact comparison.
    EXPECT_EQ(t.x, 5.0f);
    EXPECT_EQ(t.y, 5.0f);
}

TEST_F(LifeCycleTest, EggsAndWildYoungAreNotCountedAsBirths)
{
    const ObjectPtr hen = MakeMother("hen", 1000.0f, 1000.0f);
    *hen->FindVec3Variable(TRANSLATION) = NiPoint3(100.0f, 200.0f, 0.0f);
    *hen->FindBoolVariable(INDOOR) = true;
    uint32_t last = GameObjectManager::NewId();
    machine.GiveBirth(hen);
    const std::vector<ObjectPtr> eggs = Young("hen", last);
    ASSERT_EQ(eggs.size(), 2u);
    // The eggs take over the INDOOR flag that was set on the hen above.
    EXPECT_TRUE(eggs[0]->GetBoolVariable(INDOOR));
    // The litter is announced first and then each egg, so two eggs make three messages.
    EXPECT_EQ(News(), (std::vector<std::u16string>{u"offspring", u"egg", u"egg"}));
    // The latest message belongs to the egg born last, which has the higher id.
    EXPECT_EQ(MESSAGESYSTEM().GetMessages().front().objectId, eggs[1]->GetId());
    EXPECT_EQ(STATISTIC().GetBirthCount("hen"), 0);

    MESSAGESYSTEM().ClearMessages();
    const ObjectPtr wild = MakeMother("wildcat", 1000.0f, 1000.0f);
    *wild->FindVec3Variable(TRANSLATION) = NiPoint3(100.0f, 200.0f, 0.0f);
    last = GameObjectManager::NewId();
    machine.GiveBirth(wild);
    // The wild young are born like others; what is left out is the news and the birth count.
    EXPECT_EQ(Young("wildcat", last).size(), 2u);
    EXPECT_TRUE(News().empty());
    EXPECT_EQ(STATISTIC().GetBirthCount("wildcat"), 0);
}

// Runs the same birth with and without a chance, so the only difference in the news comes from the
// mutation.
TEST_F(LifeCycleTest, MutantYoungAreAnnounced)
{
    // A chance of 10 makes fmod(..., 0.1) < 1 hold for every young; without a chance none is.
    for (const bool chance : {true, false})
    {
        MESSAGESYSTEM().ClearMessages();
        const ObjectPtr mother = MakeMother("doe", 1000.0f, 1000.0f);
        *mother->FindVec3Variable(TRANSLATION) = NiPoint3(100.0f, 200.0f, 0.0f);
        if (chance)
            mother->AddFloatVariable("chancemutation", 10.0f);
        const uint32_t last = GameObjectManager::NewId();
        machine.GiveBirth(mother);
        const std::vector<ObjectPtr> young = Young("doe", last);
        ASSERT_EQ(young.size(), 3u);
        bool found = false;
        for (const ObjectPtr& y : young)
            EXPECT_EQ(y->FindShortVariable(MUTATION, found), chance ? 1 : 0);
        // Three young give one "offspring" message, plus one "mutant" message for each of them
        // when the chance is set: 1 + 3 = 4.
        EXPECT_EQ(News().size(), chance ? 4u : 1u);
        if (chance)
        {
            EXPECT_EQ(News().back(), u"mutant");
        }
        GAMEOBJECTMANAGER().DestroyAllObjects();
    }
}
} // namespace
