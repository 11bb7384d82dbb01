/*
 * Checks how an animal's life count drives its state, its appearance and the news about it. Some
 * tests call the static functions of AnimalAgeController directly on hand-made variables; others
 * run UpdateObject tick by tick over a threshold, starting one or two ticks short of it. Results
 * are read back from the object's variables, the message system and the birth statistic. The
 * message system and the day length are shared by the whole process, so the fixture sets them
 * before each test and clears them afterwards.
 */
#include "game/ai/tests/AITestSupport.h"

#include "game/ai/AnimalAgeController.h"
#include "game/ai/GlobalDateImpl.h"
#include "game/economy/MessageSystemImpl.h"
#include "game/economy/StatisticImpl.h"
#include "game/world/GameObject.h"
#include "game/world/ParameterKeys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using aitest::MakeObject;

namespace
{
using ObjectPtr = std::shared_ptr<GameObject>;
// With 175 ticks to a day, a month of 30 days is 5250 ticks and a year of 360 days is 63000; the
// life counts in the tests are built from these numbers.
constexpr int64_t kDay = 175;

class AnimalAgeTest : public aitest::AISystemsTest
{
protected:
    // The base set-up puts the day back to one tick, so the day length has to be set after it.
    void SetUp() override
    {
        aitest::AISystemsTest::SetUp();
        GLOBALDATE().SetTicksPerDay(kDay);
        MESSAGESYSTEM().ClearMessages();
    }
    void TearDown() override
    {
        MESSAGESYSTEM().ClearMessages();
        aitest::AISystemsTest::TearDown();
    }

    // An animal as the object files and the built-ins make it: alive, not pregnant, with the
    // appearance variables.
    static ObjectPtr Animal(uint32_t id, int64_t life, int32_t ageAbility = 2, int32_t ageDead = 20)
    {
        ObjectPtr animal = MakeObject(id);
        animal->AddBoolVariable("animal", true);
        animal->AddLongVariable("aistate", 2);
        animal->AddInt64Variable("lifecount", life);
        // -1 stands for not pregnant. Counts from 0 up are a running gestation, which is why an
        // object without this variable, read as 0, passes for gestating.
        animal->AddInt64Variable("gestationcount", -1);
        animal->AddLongVariable("ageability", ageAbility);
        animal->AddLongVariable("agedead", ageDead);
        animal->AddShortVariable("sex", 1);
        animal->AddShortVariable("mutation", 0);
        animal->AddMorphStateVariable("morphstate", MorphState(0));
        animal->AddFloatVariable("morphscale", 1.0f);
        animal->AddFloatVariable("morphtimescale", 1.0f);
        animal->AddFloatVariable("time", -1.0f);
        animal->AddWStringVariable("objectname", u"Rosa");
        return animal;
    }

    static int32_t Morph(const GameObject& o)
    {
        bool found = false;
        return o.FindMorphStateVariable(MORPHSTATE, found);
    }
    static float Float(const GameObject& o, int32_t id)
    {
        bool found = false;
        return o.FindFloatVariable(id, found);
    }
    static std::vector<std::u16string> News()
    {
        std::vector<std::u16string> labels;
        for (const NewsMessage& message : MESSAGESYSTEM().GetMessages())
            labels.push_back(message.label);
        return labels;
    }
};

TEST_F(AnimalAgeTest, StateTestsReadOnlyTheVariables)
{
    ObjectPtr bare = MakeObject(1);
    EXPECT_TRUE(AnimalAgeController::IsDeadState(bare)); // no AISTATE at all
    EXPECT_TRUE(AnimalAgeController::IsGestating(bare)); // the shared default 0
    EXPECT_FALSE(AnimalAgeController::IsWithinHatchDuration(bare));
    EXPECT_EQ(AnimalAgeController::GetHatchDaysLeft(bare), 0);

    ObjectPtr animal = Animal(2, 0);
    EXPECT_FALSE(AnimalAgeController::IsDeadState(animal));
    *animal->FindLongVariable(AISTATE) = AnimalAgeController::kDeadState;
    EXPECT_TRUE(AnimalAgeController::IsDeadState(animal));

    EXPECT_FALSE(AnimalAgeController::IsGestating(animal));
    AnimalAgeController::AdvanceGestation(animal, 50); // not pregnant: no change
    EXPECT_FALSE(AnimalAgeController::IsGestating(animal));
    AnimalAgeController::StartGestation(animal);
    AnimalAgeController::AdvanceGestation(animal, 30 * kDay);
    // Two months are 60 days, so the 30 days already advanced leave 30. Another 40 days bring the
    // count to 70, past the end, and the days left stop at 0 instead of going negative.
    animal->AddLongVariable("durationgestation", 2);
    EXPECT_EQ(AnimalAgeController::GetGestationDaysLeft(animal), 30);
    AnimalAgeController::AdvanceGestation(animal, 40 * kDay); // past its length
    EXPECT_EQ(AnimalAgeController::GetGestationDaysLeft(animal), 0);
    AnimalAgeController::EndGestation(animal);
    EXPECT_FALSE(AnimalAgeController::IsGestating(animal));

    // Ability at 2 years, death at 20.
    *animal->FindInt64Variable(LIFECOUNT) = 360 * kDay - 1;
    // Half of the 2-year ability age is 360 days. One tick less is still younger; the exact count
    // no longer is.
    EXPECT_TRUE(AnimalAgeController::IsYoungerThanHalfAgeAbility(animal));
    *animal->FindInt64Variable(LIFECOUNT) = 360 * kDay;
    EXPECT_FALSE(AnimalAgeController::IsYoungerThanHalfAgeAbility(animal));
    EXPECT_TRUE(AnimalAgeController::IsYoungerThanAgeAbility(animal));
    *animal->FindInt64Variable(LIFECOUNT) = 720 * kDay;
    EXPECT_FALSE(AnimalAgeController::IsYoungerThanAgeAbility(animal));
    EXPECT_FALSE(AnimalAgeController::IsOlderThanAgeDead(animal));
    *animal->FindInt64Variable(LIFECOUNT) = 20 * 360 * kDay;
    // The death age is inclusive: exactly 20 years of 360 days already counts as older, whereas
    // the "younger" tests above turn false at their exact limit.
    EXPECT_TRUE(AnimalAgeController::IsOlderThanAgeDead(animal));
}

TEST_F(AnimalAgeTest, HatchLimitOfOneMonth)
{
    ObjectPtr egg = Animal(1, 0);
    egg->AddLongVariable("durationhatch", 1); // 5250 ticks
    // Days left are whole days, rounded down. At 5000 ticks 250 remain, which is one full day of
    // 175; at 5249 a single tick remains, so the result is 0 although the egg has not hatched yet.
    // At 5250 the hatch time is over.
    const struct
    {
        int64_t life;
        bool egg;
        int32_t daysLeft;
    } cases[] = {{0, true, 30}, {5000, true, 1}, {5249, true, 0}, {5250, false, 0}};
    for (const auto& c : cases)
    {
        *egg->FindInt64Variable(LIFECOUNT) = c.life;
        EXPECT_EQ(AnimalAgeController::IsWithinHatchDuration(egg), c.egg) << c.life;
        EXPECT_EQ(AnimalAgeController::GetHatchDaysLeft(egg), c.daysLeft) << c.life;
    }
}

TEST_F(AnimalAgeTest, AppearanceFollowsTheLifeStage)
{
    // A male halfway to its age of ability is shown male at 0.75 of its full size.
    ObjectPtr male = Animal(1, 63000);
    male->AddFloatVariable("scalemale", 1.2f);
    // The ability age is 2 x 63000 = 126000 ticks, so 63000 is half of it. The scale is 0.75 x 1.2
    // = 0.9, and the time scale is its reciprocal, about 1.11.
    AnimalAgeController::UpdateMorphState(male);
    EXPECT_EQ(Morph(*male), AnimalAgeController::kMorphMale);
    EXPECT_NEAR(Float(*male, MORPHSCALE), 0.9f, 1e-5f);
    EXPECT_NEAR(Float(*male, MORPHTIMESCALE), 1.0f / 0.9f, 1e-4f);

    // Young below half its ability age, from the baby size in ten steps.
    ObjectPtr young = Animal(2, 126000 / 10);
    // 12600 ticks are a tenth of the ability age, and the expected scale is 0.2 + 0.1 x (1 - 0.2)
    // = 0.28.
    young->AddFloatVariable("scalebaby", 0.2f);
    AnimalAgeController::UpdateMorphState(young);
    EXPECT_EQ(Morph(*young), AnimalAgeController::kMorphYoung);
    EXPECT_NEAR(Float(*young, MORPHSCALE), 0.28f, 1e-5f);

    // A mutant shows its mutation and its first texture.
    ObjectPtr mutant = Animal(3, 200000);
    *mutant->FindShortVariable(MUTATION) = 1;
    mutant->AddStringListVariable("texturelist", {"a", "b"});
    // The index starts at 1 so that the 0 expected below can only come from the update.
    mutant->AddLongVariable("textureindex", 1);
    AnimalAgeController::UpdateMorphState(mutant);
    EXPECT_EQ(Morph(*mutant), AnimalAgeController::kMorphMutant);
    bool found = false;
    EXPECT_EQ(mutant->FindLongVariable(TEXTUREINDEX, found), 0);

    // A decaying body follows its decay.
    ObjectPtr body = Animal(4, 200000);
    // The animal is not in the dead state here: having a decay value is enough to select the
    // decayed look, and the value is passed on through "time".
    body->AddFloatVariable("decay", 0.4f);
    AnimalAgeController::UpdateMorphState(body);
    EXPECT_EQ(Morph(*body), AnimalAgeController::kMorphDecayed);
    EXPECT_FLOAT_EQ(Float(*body, TIME), 0.4f);
}

TEST_F(AnimalAgeTest, SmallChangesAreNotWritten)
{
    ObjectPtr male = Animal(1, 200000);
    *male->FindMorphStateVariable(MORPHSTATE) = MorphState(AnimalAgeController::kMorphMale);
    // The stored scale is 1.0. A difference of 0.02 is left unwritten, while the 0.05 set further
    // down is written. The morph state is already male, so only the scale is in question.
    male->AddFloatVariable("scalemale", 1.02f);
    AnimalAgeController::UpdateMorphState(male);
    EXPECT_FLOAT_EQ(Float(*male, MORPHSCALE), 1.0f);
    *male->FindFloatVariable(SCALEMALE) = 1.05f;
    AnimalAgeController::UpdateMorphState(male);
    EXPECT_FLOAT_EQ(Float(*male, MORPHSCALE), 1.05f);
}

TEST_F(AnimalAgeTest, EggHatchesWithABirthAndOneMessage)
{
    NiPointer<AnimalAgeController> age = new AnimalAgeController;
    const struct
    {
        short mutation;
        bool environment;
        bool indoor;
        int32_t state;
        const char16_t* news;
    } cases[] = {{0, false, false, AnimalAgeController::kMorphYoung, u"hatch"},
                 {1, false, false, AnimalAgeController::kMorphMutant, u"mutant"},
                 {0, true, false, AnimalAgeController::kMorphYoung, nullptr},
                 {0, false, true, AnimalAgeController::kMorphYoung, u"hatch"}};
    uint32_t id = 1;
    for (const auto& c : cases)
    {
        MESSAGESYSTEM().ClearMessages();
        // Each update adds one tick: 5248 becomes 5249, still an egg, then 5250, where it hatches.
        // The third update shows that the news is not repeated. A fresh id for each case keeps the
        // eggs apart in the object manager.
        ObjectPtr egg = Animal(id++, 5248);
        egg->AddLongVariable("durationhatch", 1);
        *egg->FindMorphStateVariable(MORPHSTATE) = MorphState(AnimalAgeController::kMorphEgg);
        *egg->FindShortVariable(MUTATION) = c.mutation;
        egg->AddBoolVariable("environmentanimal", c.environment);
        egg->AddBoolVariable("indoor", c.indoor);
        // Births add up over the cases, so the count before hatching serves as the baseline.
        const int32_t births = STATISTIC().GetBirthCount(egg->GetName());
        age->UpdateObject(egg);
        EXPECT_EQ(Morph(*egg), AnimalAgeController::kMorphEgg);
        age->UpdateObject(egg);
        EXPECT_EQ(Morph(*egg), c.state);
        const std::vector<std::u16string> expected =
            c.news ? std::vector<std::u16string>{c.news} : std::vector<std::u16string>{};
        EXPECT_EQ(News(), expected);
        // An environment animal changes its appearance like the others but brings neither news nor
        // a birth; being indoors suppresses neither.
        EXPECT_EQ(STATISTIC().GetBirthCount(egg->GetName()), births + (c.news ? 1 : 0));
        age->UpdateObject(egg);
        EXPECT_EQ(News().size(), expected.size());
    }
}

TEST_F(AnimalAgeTest, AdultIndoorsKeepsItsAppearance)
{
    ObjectPtr adult = Animal(1, 200000);
    // The animal's sex is 1, which the appearance test shows as male. The female state set here
    // therefore survives only if the update leaves an indoor adult alone.
    adult->AddBoolVariable("indoor", true);
    *adult->FindMorphStateVariable(MORPHSTATE) = MorphState(AnimalAgeController::kMorphFemale);
    AnimalAgeController::UpdateMorphState(adult);
    EXPECT_EQ(Morph(*adult), AnimalAgeController::kMorphFemale);
}

TEST_F(AnimalAgeTest, SenilityWarningOnceOnTheCrossing)
{
    NiPointer<AnimalAgeController> age = new AnimalAgeController;
    // A death age of 1 year is 360 days, so the warning comes 30 days earlier. Starting two ticks
    // short, the first update stays below the limit and the second reaches it.
    ObjectPtr old = Animal(1, 330 * kDay - 2, 2, 1); // the warning at 330 days
    *old->FindInt64Variable(GESTATIONCOUNT) = 10;
    age->UpdateObject(old);
    EXPECT_TRUE(News().empty());
    age->UpdateObject(old);
    EXPECT_EQ(News(), std::vector<std::u16string>{u"riskdieofsenility"});
    EXPECT_EQ(MESSAGESYSTEM().GetMessages().front().objectId, 1u);
    EXPECT_EQ(MESSAGESYSTEM().GetMessages().front().parameters,
              std::vector<std::u16string>{u"Rosa"});
    age->UpdateObject(old);
    EXPECT_EQ(News().size(), 1u);
    bool found = false;
    // Three updates took the life count from two ticks below the limit to one above it, and the
    // gestation count from 10 to 13: both advance by one on each update.
    EXPECT_EQ(old->FindInt64Variable(LIFECOUNT, found), 330 * kDay + 1);
    EXPECT_EQ(old->FindInt64Variable(GESTATIONCOUNT, found), 13);
}

TEST_F(AnimalAgeTest, DeadAnimalIsNotAgedButShownDecaying)
{
    NiPointer<AnimalAgeController> age = new AnimalAgeController;
    // The life count must stay at 1000 through an update, while the appearance is still refreshed.
    ObjectPtr body = Animal(1, 1000);
    *body->FindLongVariable(AISTATE) = AnimalAgeController::kDeadState;
    body->AddFloatVariable("decay", 0.5f);
    age->UpdateObject(body);
    bool found = false;
    EXPECT_EQ(body->FindInt64Variable(LIFECOUNT, found), 1000);
    EXPECT_EQ(Morph(*body), AnimalAgeController::kMorphDecayed);
    *body->FindFloatVariable(DECAY) = 0.7f;
    // A second update with a higher decay shows that "time" keeps following the body after it has
    // taken the decayed state.
    age->UpdateObject(body);
    EXPECT_FLOAT_EQ(Float(*body, TIME), 0.7f);
}
} // namespace
