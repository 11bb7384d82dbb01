// The animal's condition code and condition labels: causes of death, risks, complaints, "happy".
#include "game/ai/CAIWeatherSystemImpl.h"
#include "game/ai/GlobalDateImpl.h"
#include "game/ai/NeedCodes.h"
#include "game/ai/tests/NavigationTestSupport.h"
#include "game/behaviour/AnimalAIController.h"
#include "game/behaviour/tests/BehaviourTestSupport.h"
#include "game/construction/LinkedObjects.h"
#include "game/economy/MessageSystemImpl.h"
#include "game/editor/LeveleditorImpl.h"
#include "game/shell/EventData.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
using behaviourtest::HoldWeather;
using ObjectPtr = std::shared_ptr<GameObject>;
using Labels = std::vector<std::u16string>;

// Overwrites the variable when the object already has it and adds it otherwise, so a caller need
// not know which variables the actor came with.
void SetFloat(GameObject& object, const std::string& name, float value)
{
    if (float* member = object.FindFloatVariableByName(name))
        *member = value;
    else
        object.AddFloatVariable(name, value);
}

// NEEDLIST := the needs, each with its satisfaction.
void SetNeeds(GameObject& object, std::initializer_list<std::pair<int32_t, float>> needs)
{
    // The new list replaces the old one whole. Satisfaction values written for the needs of an
    // earlier call stay on the object, but those needs are no longer listed.
    std::vector<NeedCode> list;
    for (const auto& [need, sat] : needs)
    {
        list.push_back(NeedCode(need));
        // The satisfaction lives outside the list, in a float variable keyed by "sat" plus the
        // name of the need.
        SetFloat(object, "sat" + NeedCodes::GetName(need), sat);
    }
    if (std::vector<NeedCode>* present = object.FindNeedListVariable(NEEDLIST))
        *present = list;
    else
        object.AddNeedListVariable("needlist", list);
}

// The tests start from an animal with nothing to complain of, change a few of its values and
// compare what AnimalAIController leaves behind: the condition code on the animal and the labels
// in the message system.
class ConditionLabelsTest : public aitest::NavigationWorldTest
{
protected:
    void SetUp() override
    {
        NavigationWorldTest::SetUp();
        MakeWorld();
        // The weather, the object messages and the editor flag live outside the animal and are
        // changed by tests below, so they start from a known state here and are reset again in
        // TearDown.
        HoldWeather(0.0f);
        MESSAGESYSTEM().ClearObjectMessages();
        LEVELEDITOR().SetActive(false);
    }
    void TearDown() override
    {
        HoldWeather(0.0f);
        MESSAGESYSTEM().ClearObjectMessages();
        LEVELEDITOR().SetActive(false);
        NavigationWorldTest::TearDown();
    }

    // A healthy, rested, young land animal in Roam without needs, named "Rex".
    ObjectPtr MakeAnimal()
    {
        ObjectPtr a = MakeActor("walker", 1000.0f, 1000.0f);
        EXPECT_TRUE(a);
        SetFloat(*a, "health", 1.0f);
        SetFloat(*a, "injury", 0.0f);
        SetFloat(*a, "satrest", 1.0f);
        // The senility cases reckon a year as 360 days, so this limit of 20 corresponds to a life
        // count of 7200 days.
        a->AddLongVariable("agedead", 20);
        *a->FindLongVariable(AISTATE) = 2;
        *a->FindWStringVariable(OBJECTNAME) = u"Rex";
        // With an empty list no need can add a label; a case that wants needs replaces the list.
        SetNeeds(*a, {});
        return a;
    }
    // The code with a maximum of 0, and the labels with the maximum.
    static std::pair<int32_t, Labels> Evaluate(const ObjectPtr& a, int32_t maxLabels)
    {
        // No case expects -7, so a call that fails to write the code is noticed even where the
        // right answer is 0.
        a->SetConditionCode(-7);
        // Labels from an earlier evaluation of the same animal must go first, or the check for an
        // empty list below would see them.
        MESSAGESYSTEM().RemoveObject(a->GetId());
        AnimalAIController::GetAnimalConditionLabels(a, 0);
        EXPECT_TRUE(MESSAGESYSTEM().GetObjectMessages(a->GetId()).empty());
        // Read before the second call, so the code comes from the call with a maximum of 0: it has
        // to be set even when no label may be stored.
        const int32_t code = a->GetConditionCode();
        AnimalAIController::GetAnimalConditionLabels(a, maxLabels);
        Labels labels;
        // The stored order is kept, because the tests compare the labels as an ordered list.
        for (const ObjectMessage& m : MESSAGESYSTEM().GetObjectMessages(a->GetId()))
            labels.push_back(m.label);
        return {code, labels};
    }
};

// The code does not simply follow the number of labels: an injury alone gives 5, but together with
// a risk of thirst it gives 3, and the senility warning in front of a lonely animal's complaint
// gives 0 where loneliness alone gives 2.
TEST_F(ConditionLabelsTest, CodesAndLabelsNameTheWorstFirst)
{
    const int64_t day = GLOBALDATE().GetTicksPerDay();
    const struct
    {
        const char* what;
        // Applied on top of the healthy animal from MakeAnimal, so a case states only what differs
        // from it.
        std::function<void(GameObject&)> set;
        int32_t maxLabels;
        Labels labels;
        int32_t code;
    } cases[] = {
        {"fine", [](GameObject&) {}, 4, {u"happy"}, 0},
        {"dead of injury before illness",
         [](GameObject& a)
         {
             *a.FindLongVariable(AISTATE) = 18;
             *a.FindFloatVariable(HEALTH) = 0.0f;
             *a.FindFloatVariable(INJURY) = 1.0f;
         },
         4,
         {u"deadofinjury"},
         4},
        {"dead of thirst, complaints untold",
         [](GameObject& a)
         {
             *a.FindLongVariable(AISTATE) = 18;
             SetNeeds(a, {{16, 0.0f}});
             *a.FindFloatVariable(CLEANNESS) = 0.5f;
         },
         4,
         {u"deadofthirst"},
         4},
        {"dead of nothing known",
         [](GameObject& a) { *a.FindLongVariable(AISTATE) = 18; },
         4,
         {},
         0},
        {"risks hide complaints",
         [](GameObject& a)
         {
             // The maximum is 3 but only two labels come back, so the missing herd size complaint
             // is held back by the risks and not cut off by the limit.
             SetNeeds(a, {{16, 0.2f}});
             *a.FindFloatVariable(INJURY) = 0.3f;
             *a.FindFloatVariable(SATHERDSIZE) = 0.5f;
         },
         3,
         {u"riskdeadofthirst", u"injury"},
         3},
        {"injured", [](GameObject& a) { *a.FindFloatVariable(INJURY) = 0.3f; }, 4, {u"injury"}, 5},
        {"ill", [](GameObject& a) { *a.FindFloatVariable(HEALTH) = 0.9f; }, 4, {u"health"}, 5},
        {"hot", [](GameObject& a) { *a.FindFloatVariable(HEAT) = 0.6f; }, 4, {u"highheat"}, 3},
        {"cold", [](GameObject& a) { *a.FindFloatVariable(HEAT) = -0.6f; }, 4, {u"lowheat"}, 3},
        {"going hungry",
         [](GameObject& a) {
             // Needs 17 and 18 are both very low here, at 0.2 and 0.24, which makes a risk of
             // starvation. With 18 at 0.3, in a later case, the animal gets the two food labels
             // instead. The maximum of 1 keeps just the first label.
             SetNeeds(a, {{17, 0.2f}, {18, 0.24f}, {24, 0.0f}});
         },
         1,
         {u"riskdeadofstarvation"},
         3},
        {"a stranded water animal",
         [](GameObject& a) { a.AddBoolVariable("waternavigator", true); },
         4,
         {u"trapped"},
         3},
        {"lonely",
         [](GameObject& a) { *a.FindFloatVariable(SATHERDSIZE) = 0.5f; },
         4,
         {u"lowherdsize"},
         2},
        {"old, and lonely",
         [=](GameObject& a)
         {
             *a.FindInt64Variable(LIFECOUNT) = (20 * 360 - 30) * day;
             *a.FindFloatVariable(SATHERDSIZE) = 0.5f;
         },
         4,
         {u"riskdeadofsenility", u"lowherdsize"},
         0},
        {"nearly old",
         [=](GameObject& a) { *a.FindInt64Variable(LIFECOUNT) = (20 * 360 - 30) * day - 1; },
         4,
         {u"happy"},
         0},
        {"a need nearly met",
         [](GameObject& a) {
             // The limit itself counts as met: 0.5 leaves the animal happy, while 0.49 in the next
             // case brings the complaint.
             SetNeeds(a, {{8, 0.5f}});
         },
         4,
         {u"happy"},
         0},
        {"a need wanting",
         [](GameObject& a) {
             SetNeeds(a, {{8, 0.49f}});
         },
         4,
         {u"play"},
         2},
        {"hungry for one food",
         [](GameObject& a) {
             // One food at 0.3 is enough to avoid the starvation label, yet the code stays 3, as
             // for a risk, and both foods are named because both are below 0.5.
             SetNeeds(a, {{17, 0.2f}, {18, 0.3f}});
         },
         4,
         {u"forage", u"fruit"},
         3},
        {"short of minerals",
         [](GameObject& a) {
             // Need 24 at 0.2 is an ordinary complaint with code 2; unlike the foods it does not
             // raise the code to 3.
             SetNeeds(a, {{24, 0.2f}});
         },
         4,
         {u"mineral"},
         2},
        {"unmated and untrained",
         [](GameObject& a) {
             // These two needs are labelled but leave the code at 0, the same as for a happy
             // animal.
             SetNeeds(a, {{34, 0.1f}, {9, 0.1f}});
         },
         4,
         {u"copulate", u"perform"},
         0},
        {"a need not shown",
         [](GameObject& a) {
             // Even at 0 this need yields no label, and it does not stand in the way of "happy"
             // either.
             SetNeeds(a, {{7, 0.0f}});
         },
         4,
         {u"happy"},
         0},
        {"every complaint, the first two told",
         [](GameObject& a)
         {
             *a.FindFloatVariable(SATHERDSIZE) = 0.5f;
             *a.FindFloatVariable(CLEANNESS) = 0.5f;
             *a.FindFloatVariable(SATGROUND) = 0.5f;
         },
         2,
         {u"lowherdsize", u"cleanness"},
         2},
        {"every complaint",
         [](GameObject& a)
         {
             *a.FindFloatVariable(SATHERDSIZE) = 0.5f;
             *a.FindFloatVariable(CLEANNESS) = 0.5f;
             *a.FindFloatVariable(SATGROUND) = 0.5f;
             *a.FindBoolVariable(SOFTGROUND) = true;
             *a.FindFloatVariable(SATTEMPERATURE) = 0.5f;
             *a.FindBoolVariable(LOWTEMPERATURE) = true;
             *a.FindFloatVariable(SATHILLYNESS) = 0.5f;
             a.AddFloatVariable("satfreespace", 0.5f);
         },
         10,
         {u"lowherdsize", u"cleanness", u"softground", u"lowtemperature", u"highhillyness",
          u"lowfreespace"},
         2},
    };
    for (const auto& c : cases)
    {
        // A new animal for each case keeps the changes of one case out of the next.
        const ObjectPtr a = MakeAnimal();
        c.set(*a);
        const auto [code, labels] = Evaluate(a, c.maxLabels);
        EXPECT_EQ(code, c.code) << c.what;
        EXPECT_EQ(labels, c.labels) << c.what;
    }
}

TEST_F(ConditionLabelsTest, TheSenilityWarningCarriesZeroAndTheName)
{
    const ObjectPtr a = MakeAnimal();
    *a->FindInt64Variable(LIFECOUNT) = 20 * 360 * GLOBALDATE().GetTicksPerDay();
    // Two calls without removing the messages in between; a list that grew would hold two entries.
    AnimalAIController::GetAnimalConditionLabels(a, 4);
    AnimalAIController::GetAnimalConditionLabels(a, 4); // rebuilt, not added to
    const MessageSystemImpl::ObjectMessages& list = MESSAGESYSTEM().GetObjectMessages(a->GetId());
    // Has to be an ASSERT, since front() on an empty list is undefined.
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list.front().label, u"riskdeadofsenility");
    EXPECT_EQ(list.front().parameters, (Labels{u"0", u"Rex"}));
}

TEST_F(ConditionLabelsTest, BadWeatherIsAComplaintOnlyWithoutARoofNearby)
{
    HoldWeather(0.95f);
    const ObjectPtr a = MakeAnimal();
    // The bad weather is the only thing wrong, so it gives the code of a plain complaint, 2.
    EXPECT_EQ(Evaluate(a, 4), std::make_pair(2, Labels{u"badweather"}));

    const ObjectPtr door = aitest::MakeObject(GameObjectManager::NewId());
    door->AddBoolVariable("door", true);
    const ObjectPtr shed = aitest::MakeObject(GameObjectManager::NewId());
    shed->AddBoolVariable("building", true);
    shed->AddBoolVariable("roofing", true);
    // The animal's list names the door and not the shed, so this link is what ties the roof to the
    // animal.
    LinkedObjects::LinkBothById(door->GetId(), shed->GetId());
    *a->FindIdListVariable(LISTDOOR) = {door->GetId()};
    // Holds one value per entry of the door list, so both lists get exactly one element.
    if (std::vector<float>* values = a->FindFloatVectorVariable(LISTDOORVALUE))
        *values = {1.0f};
    else
        a->AddFloatVectorVariable("listdoorvalue", {1.0f});
    // The weather is still held at 0.95; only the door and its roofed building have been added
    // since the first evaluation.
    EXPECT_EQ(Evaluate(a, 4), std::make_pair(0, Labels{u"happy"}));
}

TEST_F(ConditionLabelsTest, WildAnimalsAreLabelledOnlyInTheLevelEditor)
{
    const ObjectPtr a = MakeAnimal();
    a->AddBoolVariable("environmentanimal", true);
    *a->FindFloatVariable(INJURY) = 0.3f;
    // Outside the editor even "happy" is missing, and the code is written as 0 instead of keeping
    // the -7 from Evaluate.
    EXPECT_EQ(Evaluate(a, 4), std::make_pair(0, Labels{}));
    LEVELEDITOR().SetActive(true);
    EXPECT_EQ(Evaluate(a, 4), std::make_pair(5, Labels{u"injury"}));
}
} // namespace
