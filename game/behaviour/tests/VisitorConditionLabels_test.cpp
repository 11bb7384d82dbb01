// The visitor's condition labels: the condition code the graphic system reads and the list of
// complaints the panels show, with their order, limits and boundaries; overpriced objects and
// roofed shelter among the doors.
#include "game/ai/tests/AITestSupport.h"
#include "game/ai/tests/ScriptedNeedMachine.h"
#include "game/behaviour/tests/BehaviourTestSupport.h"

#include "game/ai/CAIWeatherSystemImpl.h"
#include "game/ai/GlobalDateImpl.h"
#include "game/behaviour/VisitorBehaviour.h"
#include "game/construction/LinkedObjects.h"
#include "game/economy/EcoSimImpl.h"
#include "game/economy/MessageSystemImpl.h"
#include "game/shell/EventData.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using behaviourtest::HoldWeather;
using ObjectPtr = std::shared_ptr<GameObject>;
using aitest::GiveNeed;
using behaviourtest::BoolVar;
using behaviourtest::FloatsVar;
using behaviourtest::FloatVar;
using behaviourtest::IdsVar;

// NeedCodes::GetName turns these codes into the endings of variable names such as sateat and
// listtoilet, so they have to agree with the need tables.
constexpr int32_t kShit = 13, kEat = 35, kDrink = 36, kToilet = 37, kShopping = 42;

// A label with its parameters, as "label" or "label(parameter)".
using Labels = std::vector<std::u16string>;

// The visitor starts with nothing to complain about, so each label in a result comes from
// something the test itself has lowered or added. List reads the complaints and Code reads the
// condition code, both from the same function.
class VisitorConditionLabelsTest : public aitest::AISystemsTest
{
protected:
    // Objects and messages left by earlier tests are removed before the visitor is made. The four
    // surroundings are set to 1 because lower values are complaints and a missing one reads as 0.
    void SetUp() override
    {
        AISystemsTest::SetUp();
        aitest::EnsureNeedTables();
        GAMEOBJECTMANAGER().DestroyAllObjects();
        MESSAGESYSTEM().ClearObjectMessages();
        ECOSIM().SetSandboxMode(false);
        HoldWeather(0.0f);
        visitor = Make({"visitor"});
        behaviourtest::NeedsVar(*visitor, "needlist").clear();
        FloatVar(*visitor, "satisfaction") = 1.0f;
        for (const char* name : {"animalworld", "satdecoration", "satplants", "cleanness"})
            FloatVar(*visitor, name) = 1.0f;
    }
    void TearDown() override
    {
        // The fixture lets go of its visitor before the manager destroys the objects. The weather
        // is put back as well, since it belongs to a shared system and not to this fixture.
        visitor.reset();
        MESSAGESYSTEM().ClearObjectMessages();
        HoldWeather(0.0f);
        GAMEOBJECTMANAGER().DestroyAllObjects();
        AISystemsTest::TearDown();
    }
    static ObjectPtr Make(std::initializer_list<const char*> flags)
    {
        ObjectPtr object = aitest::MakeObject(GameObjectManager::NewId());
        for (const char* flag : flags)
            BoolVar(*object, flag) = true;
        return object;
    }
    // A stand with a fee, named, first in the visitor's list for the need.
    ObjectPtr Stand(int32_t need, int32_t fee, const std::u16string& name)
    {
        ObjectPtr stand = Make({});
        stand->AddLongVariable("fee", fee);
        stand->AddLongVariable("maxfee", 20);
        stand->AddWStringVariable("objectname", name);
        // Inserting at the front makes the stand added last the first candidate. The iterator must
        // belong to the vector that is changed, which works because IdsVar gives access to the
        // stored list itself both times.
        IdsVar(*visitor, "list" + NeedCodes::GetName(need))
            .insert(IdsVar(*visitor, "list" + NeedCodes::GetName(need)).begin(), stand->GetId());
        return stand;
    }
    // The limit is the largest number of labels wanted. The result keeps the order of the
    // messages, so the tests check the order of the complaints as well as their presence.
    Labels List(int32_t limit)
    {
        visitorai::GetVisitorConditionLabels(visitor, limit);
        Labels labels;
        for (const ObjectMessage& m : MESSAGESYSTEM().GetObjectMessages(visitor->GetId()))
        {
            std::u16string text = m.label;
            for (const std::u16string& p : m.parameters)
                text += u"(" + p + u")";
            labels.push_back(text);
        }
        return labels;
    }
    int32_t Code()
    {
        // A limit of 0 asks for the condition code instead of the list. The code is set to -1
        // first, so that a value left by an earlier call cannot pass for a fresh one.
        visitor->SetConditionCode(-1);
        visitorai::GetVisitorConditionLabels(visitor, 0);
        return visitor->GetConditionCode();
    }

    ObjectPtr visitor;
};

TEST_F(VisitorConditionLabelsTest, ContentVisitorsAreHappyAndInjuredOnesOnlyInjured)
{
    EXPECT_EQ(List(5), Labels{u"happy"});
    EXPECT_EQ(Code(), 0);

    // The toilet need and the cleanness would both be complaints on their own, but any injury
    // takes their place, in the list as well as in the code.
    GiveNeed(*visitor, kToilet, 0.1f);
    FloatVar(*visitor, "cleanness") = 0.2f;
    FloatVar(*visitor, "injury") = 0.3f;
    EXPECT_EQ(List(5), Labels{u"injury"});
    EXPECT_EQ(Code(), 5);
    // The list is rebuilt, not added to.
    EXPECT_EQ(List(5), Labels{u"injury"});
}

TEST_F(VisitorConditionLabelsTest, LowPanelNeedsByNameInListOrderWithinTheLimit)
{
    GiveNeed(*visitor, kShit, 0.1f); // not listed in the panels
    // A need is a complaint below 0.5, so 0.4 is listed. The need before it is far lower at 0.1
    // and still does not appear.
    GiveNeed(*visitor, kToilet, 0.4f);
    EXPECT_EQ(List(5), Labels{u"toilet"});
    EXPECT_EQ(Code(), 2);

    GiveNeed(*visitor, kEat, 0.5f); // exactly 0.5 is no complaint
    GiveNeed(*visitor, kDrink, 0.2f);
    GiveNeed(*visitor, kShopping, 0.3f);
    // The order is that in which the needs were given, not their urgency: toilet at 0.4 stands
    // before drink at 0.2. Smaller limits then cut the list from its end.
    EXPECT_EQ(List(5), (Labels{u"toilet", u"drink", u"shopping"}));
    EXPECT_EQ(List(1), Labels{u"toilet"});
    EXPECT_EQ(List(2), (Labels{u"toilet", u"drink"}));
}

TEST_F(VisitorConditionLabelsTest, SurroundingsInOrderUnlessRioter)
{
    // Exactly 1 is no complaint.
    FloatVar(*visitor, "satdecoration") = 0.99f;
    EXPECT_EQ(List(5), Labels{u"satdecoration"});

    FloatVar(*visitor, "animalworld") = 0.9f;
    FloatVar(*visitor, "satplants") = 0.0f;
    visitor->RemoveFloatVariable("cleanness"); // missing reads as 0
    // The order is fixed and does not follow the values, since satplants at 0 comes third. The
    // animalworld variable also appears under a different label, lowanimalworld.
    EXPECT_EQ(List(5), (Labels{u"lowanimalworld", u"satdecoration", u"satplants", u"cleanness"}));
    EXPECT_EQ(List(2), (Labels{u"lowanimalworld", u"satdecoration"}));
    EXPECT_EQ(Code(), 2);

    // A rioter no longer complains about the surroundings, although all four are still low. Low
    // needs are still reported, as the drink need shows.
    BoolVar(*visitor, "rioter") = true;
    EXPECT_EQ(List(5), Labels{u"happy"});
    EXPECT_EQ(Code(), 0);
    GiveNeed(*visitor, kDrink, 0.2f);
    EXPECT_EQ(List(5), Labels{u"drink"});
}

TEST_F(VisitorConditionLabelsTest, BadWeatherUnlessARoofedBuildingIsAmongTheDoors)
{
    HoldWeather(0.95f);
    EXPECT_EQ(List(5), Labels{u"badweather"});
    EXPECT_EQ(Code(), 2);

    // Two buildings with one door each, of which only the hall has a roof. The link between door
    // and building is what lets the search get from a listed door to the roof.
    const ObjectPtr hall = Make({"building", "roofing"});
    const ObjectPtr door = Make({"door"});
    LinkedObjects::LinkBothById(door->GetId(), hall->GetId());
    const ObjectPtr shed = Make({"building"});
    const ObjectPtr shedDoor = Make({"door"});
    LinkedObjects::LinkBothById(shedDoor->GetId(), shed->GetId());
    IdsVar(*visitor, "listdoor") = {shedDoor->GetId(), door->GetId()};
    // The values belong to the doors at the same positions in listdoor. The shed's door is worth 1
    // but has no roof behind it, and the hall's door is worth 0, so neither gives shelter.
    FloatsVar(*visitor, "listdoorvalue") = {1.0f, 0.0f}; // the roofed one not worth going to
    EXPECT_FALSE(visitorai::HasRoofedShelterNearby(visitor));
    EXPECT_EQ(List(5), Labels{u"badweather"});

    FloatsVar(*visitor, "listdoorvalue") = {1.0f, 0.5f};
    EXPECT_TRUE(visitorai::HasRoofedShelterNearby(visitor));
    EXPECT_EQ(List(5), Labels{u"happy"});

    // Indoors the weather does not matter.
    IdsVar(*visitor, "listdoor").clear();
    // With the door list empty there is no shelter to find, so only the indoor flag can keep the
    // weather out of the list.
    BoolVar(*visitor, "indoor") = true;
    EXPECT_EQ(List(5), Labels{u"happy"});
}

TEST_F(VisitorConditionLabelsTest, OverpricedFirstCandidatesNamedInListModeOnly)
{
    // The accepted fee is MAXFEE times satisfaction, 20 * 0.5 = 10. The needs at 0.6 are pressing
    // but not below 0.5, so they can lead to an overpriced label without one of their own; eat at
    // 0.3 gets both.
    FloatVar(*visitor, "satisfaction") = 0.5f; // accepts fees up to 10 of a MAXFEE of 20
    GiveNeed(*visitor, kEat, 0.3f);
    GiveNeed(*visitor, kDrink, 0.9f); // not pressing (threshold 0.85)
    GiveNeed(*visitor, kShopping, 0.6f);
    GiveNeed(*visitor, kToilet, 0.6f);
    Stand(kEat, 15, u"Snack bar");
    Stand(kDrink, 15, u"Juice bar");
    Stand(kShopping, 5, u"Kiosk");
    // Only the first candidate of a need is judged. The toy shop at 12 is over the limit of 10 and
    // is named, although the kiosk behind it would cost only 5.
    Stand(kShopping, 12, u"Toy shop"); // now first; the cheap kiosk second
    // The toilet's first candidate is a door: its building's name is shown.
    const ObjectPtr block = Make({"building"});
    block->AddLongVariable("fee", 12);
    block->AddLongVariable("maxfee", 20);
    block->AddWStringVariable("objectname", u"Toilets");
    const ObjectPtr door = Make({"door"});
    LinkedObjects::LinkBothById(door->GetId(), block->GetId());
    IdsVar(*visitor, "listtoilet") = {door->GetId()};

    const std::vector<uint32_t> overpriced = visitorai::CollectOverpricedObjects(visitor);
    EXPECT_EQ(overpriced.size(), 3u);
    // The collected id is the door's, because the door is what stands in the candidate list; only
    // the label goes on to the building for its name.
    EXPECT_EQ(overpriced.back(), door->GetId());
    EXPECT_EQ(List(5), (Labels{u"eat", u"overpriced(Snack bar)", u"overpriced(Toy shop)",
                               u"overpriced(Toilets)"}));
    EXPECT_EQ(List(2), (Labels{u"eat", u"overpriced(Snack bar)"}));

    // Overpricing alone leaves the condition code at 0.
    *visitor->FindFloatVariableByName("sateat") = 0.6f;
    // At 0.6 the eat need is no longer a complaint but is still pressing, so the snack bar stays
    // in the list while the code drops to 0.
    EXPECT_EQ(Code(), 0);
    EXPECT_EQ(List(5),
              (Labels{u"overpriced(Snack bar)", u"overpriced(Toy shop)", u"overpriced(Toilets)"}));
}
} // namespace
