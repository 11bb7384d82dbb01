// What a visitor sees and how content it is: the four surroundings with habituation over its
// visit, protesters, needs, weather, health and injury, and the satisfaction history.
#include "game/ai/tests/EnvironmentTestWorld.h"

#include "game/ai/AISystemImpl.h"
#include "game/ai/CAIWeatherSystemImpl.h"
#include "game/ai/NeedTables.h"
#include "game/ai/VisitorEnvironmentController.h"
#include "game/economy/StatisticImpl.h"
#include "game/navigation/CCellPartitionSystemImpl.h"
#include "game/shell/EventData.h"
#include "game/world/GameObject.h"
#include "game/world/ParameterKeys.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using ObjectPtr = std::shared_ptr<GameObject>;

// The fixture calls the controller's steps one at a time on hand-made visitors. Surroundings and
// satisfaction can so be tested apart, each with inputs the test sets itself.
class VisitorEnvironmentTest : public aitest::EnvironmentWorldTest
{
protected:
    void SetUp() override
    {
        aitest::EnvironmentWorldTest::SetUp();
        m_Controller = new VisitorEnvironmentController;
        m_Controller->LoadSettings(); // no settings item: weights 1, ranges 1000
    }

    static float Float(const GameObject& object, int32_t id)
    {
        bool found = false;
        return object.FindFloatVariable(id, found);
    }
    // A visitor at the middle of the map, created at the tick, with what it sees at 1 and
    // full health.
    static ObjectPtr Visitor(uint32_t id, int64_t created = 0)
    {
        // The visitor stands 100 units from the things made by Seen, well within the default range
        // of 1000.
        auto visitor = Place(id, {"visitor"}, 400.0f, 400.0f);
        visitor->AddInt64Variable("creationtime", created);
        for (const char* name : {"animalworld", "satdecoration", "satplants", "cleanness"})
            visitor->AddFloatVariable(name, 1.0f);
        // Everything that could lower satisfaction starts out harmless, so a fresh visitor rates
        // exactly 1 and any loss in a test comes from what that test changed.
        visitor->AddFloatVariable("satisfaction", 1.0f);
        visitor->AddFloatVariable("health", 1.0f);
        visitor->AddFloatVariable("injury", 0.0f);
        visitor->AddFloatVectorVariable("listsatisfaction", {});
        return visitor;
    }
    static ObjectPtr Seen(uint32_t id, const char* kind, float attractiveness)
    {
        auto object = Place(id, {kind}, 500.0f, 400.0f);
        object->AddFloatVariable("attractiveness", attractiveness);
        object->AddBoolVariable("actor", true);
        // The object enters the cell partition once its kind, attractiveness and actor flag are
        // set. The check reports a refused object here, before it could pass for something the
        // visitor fails to see.
        EXPECT_TRUE(CELLPARTITIONSYSTEM().AddObject(object));
        return object;
    }

    NiPointer<VisitorEnvironmentController> m_Controller;
};

TEST_F(VisitorEnvironmentTest, MissingSettingsTakeDefaultsWithALogEntry)
{
    EXPECT_EQ(m_Controller->GetWeightAnimalWorld(), 1.0f);
    EXPECT_EQ(m_Controller->GetWeightCleanness(), 1.0f);
    EXPECT_EQ(m_Controller->GetRangePlants(), 1000.0f);
    EXPECT_EQ(m_Controller->GetRangeDecoration(), 1000.0f);
    // The default is also written to the log with its name and value, so a missing setting leaves
    // a trace.
    EXPECT_NE(aitest::ConsoleLog().find("rangeanimalworld = 1000"), std::string::npos);

    NiPointer<VisitorEnvironmentController> configured = new VisitorEnvironmentController;
    // Here the controller is registered under a name with settings, and its base settings are read
    // before its own. A value absent from that item still falls back to 1 by itself, without
    // touching the others.
    AISYSTEM().RegisterController("visitorsettings", configured);
    configured->ReadBaseSettings();
    configured->LoadSettings();
    EXPECT_EQ(configured->GetWeightAnimalWorld(), 0.5f);
    EXPECT_EQ(configured->GetRangeAnimalWorld(), 300.0f);
    EXPECT_EQ(configured->GetWeightPlants(), 1.0f); // not in the item
}

TEST_F(VisitorEnvironmentTest, TheSameAnimalsImpressLessAsTheVisitGoesOn)
{
    // A single animal of 0.6 is the only thing in sight, so each result is 0.6 divided by a number
    // that depends on the length of the visit alone.
    Seen(20, "animal", 0.6f);
    AISYSTEM().SetTickCount(200);
    // Created 0, 45 and 100 days ago (one tick a day here).
    const std::pair<int64_t, float> rows[] = {
        {200, 0.6f}, {155, 0.3f}, {100, 0.15f}, {-5000, 0.15f}};
    // Age is the clock minus the creation time. The rows fit a divisor of one plus the full 30-day
    // periods, capped at four: 45 days give 0.6 / 2 = 0.3, 100 days give 0.6 / 4 = 0.15, and 5200
    // days still give 0.15.
    uint32_t id = 10;
    for (const auto& [created, expected] : rows)
    {
        auto visitor = Visitor(id++, created);
        m_Controller->UpdateSurroundings(visitor);
        EXPECT_FLOAT_EQ(Float(*visitor, ANIMALWORLD), expected) << created;
    }
    // A creation time ahead of the clock counts as a first day.
    auto early = Visitor(id++, 300);
    // Created at 300 with the clock at 200, the visitor has an age of -100 days. It gets the
    // undivided 0.6.
    m_Controller->UpdateSurroundings(early);
    EXPECT_FLOAT_EQ(Float(*early, ANIMALWORLD), 0.6f);
}

TEST_F(VisitorEnvironmentTest, DecorationPlantsAndDirt)
{
    Seen(21, "decoration", 0.7f);
    Seen(22, "plant", 0.8f);
    auto dung = Seen(23, "dung", 0.0f);
    dung->AddFloatVariable("offerdung", 1.1f);
    AISYSTEM().SetTickCount(100);
    auto visitor = Visitor(10, 40); // 60 days: a third
    m_Controller->UpdateSurroundings(visitor);
    EXPECT_FLOAT_EQ(Float(*visitor, SATDECORATION), 0.7f); // no habituation
    // The clock of 100 minus 40 makes 60 days, two full periods and so a divisor of three. Plants
    // are divided like animals, while decoration keeps its full value.
    EXPECT_FLOAT_EQ(Float(*visitor, SATPLANTS), 0.8f / 3.0f);
    EXPECT_NEAR(Float(*visitor, CLEANNESS), 0.1f, 1e-6f);
    // The visitor began with 1, so this 0 was written: seeing nothing counts as a rating of 0.
    // That differs from the case below, where no cell is found and the old values stay.
    EXPECT_EQ(Float(*visitor, ANIMALWORLD), 0.0f); // none in sight

    // Off the map no cell is found: every value stays.
    auto lost = Visitor(11);
    *lost->FindVec3Variable(TRANSLATION) = NiPoint3(-9000.0f, -9000.0f, 0.0f);
    *lost->FindFloatVariable(SATPLANTS) = 0.25f;
    // SATPLANTS was set to 0.25, a value that is neither the starting 1 nor the 0 of an empty
    // view, so finding it again can only mean that it was kept.
    m_Controller->UpdateSurroundings(lost);
    EXPECT_EQ(Float(*lost, SATPLANTS), 0.25f);
    EXPECT_EQ(Float(*lost, CLEANNESS), 1.0f);
}

TEST_F(VisitorEnvironmentTest, SatisfactionMultipliesNeedsSurroundingsHealthAndInjury)
{
    auto visitor = Visitor(10);
    m_Controller->UpdateSatisfaction(visitor);
    EXPECT_EQ(Float(*visitor, SATISFACTION), 1.0f);

    // A surroundings value of 0 costs a tenth; 1 costs nothing.
    *visitor->FindFloatVariable(ANIMALWORLD) = 0.0f;
    *visitor->FindFloatVariable(CLEANNESS) = 0.5f;
    m_Controller->UpdateSatisfaction(visitor);
    // Each surroundings value gives a factor of 0.9 plus a tenth of itself: 0 gives 0.9 and 0.5
    // gives 0.95. The factors are multiplied, which makes 0.855.
    EXPECT_FLOAT_EQ(Float(*visitor, SATISFACTION), 0.9f * 0.95f);

    // Needs below one half count, but never "ride", "stroke" or "donation".
    *visitor->FindFloatVariable(ANIMALWORLD) = 1.0f;
    *visitor->FindFloatVariable(CLEANNESS) = 1.0f;
    visitor->AddNeedListVariable("needlist", {NeedCode(0), NeedCode(39), NeedCode(35), NeedCode(41),
                                              NeedCode(52), NeedCode(36)});
    // Both needs must be listed in the panels, so that 36 can be left out for one reason only: its
    // 0.6 is above one half.
    ASSERT_TRUE(NeedTables::IsListedInPanels(35) && NeedTables::IsListedInPanels(36));
    // The three exempt needs stay at 0, the worst value, so counting any of them by mistake would
    // lower the result clearly. Only 35, set to 0.25 below, is left to count.
    for (int32_t code : {39, 41, 52, 35, 36})
        visitor->AddFloatVariable("sat" + std::string(NeedCodes::GetName(code)),
                                  code == 36 ? 0.6f : 0.0f);
    *visitor->FindFloatVariable(NeedTables::GetSatisfactionVariable(35)) = 0.25f;
    *visitor->FindFloatVariable(HEALTH) = 0.5f;
    *visitor->FindFloatVariable(INJURY) = 0.2f;
    m_Controller->UpdateSatisfaction(visitor);
    // The need at 0.25 gives the factor 0.95, health counts as it is with 0.5, and an injury of
    // 0.2 leaves 0.8. Together that is 0.38.
    EXPECT_FLOAT_EQ(Float(*visitor, SATISFACTION), 0.95f * 0.5f * 0.8f);

    bool found = false;
    const std::vector<float>& history = visitor->FindFloatVectorVariable(LISTSATISFACTION, found);
    // Each of the three calls above added one entry at the end, so the first rating is at index 0
    // and the latest at 2. The assertion also protects the indexing that follows.
    ASSERT_EQ(history.size(), 3u);
    EXPECT_EQ(history[0], 1.0f);
    EXPECT_FLOAT_EQ(history[2], 0.95f * 0.5f * 0.8f);
}

TEST_F(VisitorEnvironmentTest, ProtestersFollowTheAnimalsAndIgnoreWhatTheySee)
{
    auto protester = Visitor(10);
    protester->AddBoolVariable("rioter", true);
    *protester->FindFloatVariable(ANIMALWORLD) = 0.0f;
    // No animals in the zoo: it starts from 1.
    m_Controller->UpdateSatisfaction(protester);
    // ANIMALWORLD is 0 and would cost an ordinary visitor a tenth. The full 1 shows that a
    // protester's rating leaves it out.
    EXPECT_EQ(Float(*protester, SATISFACTION), 1.0f);

    for (uint32_t id : {30u, 31u})
    {
        auto animal = Place(id, {"animal"}, 300.0f, 300.0f);
        animal->AddFloatVariable("satisfaction", id == 30 ? 0.2f : 0.6f);
        animal->AddLongVariable("aistate", 1); // alive
    }
    // The animals were placed after the statistic was last brought up to date, so it has to count
    // again before the protester is rated. The assertion confirms that both are in.
    STATISTIC().Recount();
    ASSERT_EQ(STATISTIC().GetAnimalCount(), 2u);
    *protester->FindFloatVariable(INJURY) = 0.5f;
    m_Controller->UpdateSatisfaction(protester);
    // The average of 0.2 and 0.6 is 0.4, and the injury of 0.5 halves it to 0.2. A protester skips
    // the surroundings but not its own injury.
    EXPECT_FLOAT_EQ(Float(*protester, SATISFACTION), 0.4f * 0.5f);
}

TEST_F(VisitorEnvironmentTest, BadWeatherOutdoorsCostsAVisitorWithoutShelter)
{
    CAIWeatherSystemImpl& weather = AIWEATHERSYSTEM();
    // Setting both limits to 1 leaves the weather a single value to aim for. The assertion after
    // the loop makes sure it has reached at least 0.9 before anyone is rated.
    weather.GetSetting("minweather") = 1.0f;
    weather.GetSetting("maxweather") = 1.0f;
    for (int i = 0; i < 10; ++i)
        weather.UpdateWeather(EventData{});
    ASSERT_GE(weather.GetWeather(), 0.9f);
    auto outside = Visitor(10);
    auto inside = Visitor(11);
    // The two visitors differ only in this flag, so the gap between 0.95 and 1 is the price of
    // being outdoors.
    inside->AddBoolVariable("indoor", true);
    m_Controller->UpdateSatisfaction(outside);
    m_Controller->UpdateSatisfaction(inside);
    EXPECT_FLOAT_EQ(Float(*outside, SATISFACTION), 0.95f);
    EXPECT_EQ(Float(*inside, SATISFACTION), 1.0f);
}

TEST_F(VisitorEnvironmentTest, NothingIsWrittenToVariablesTheVisitorLacks)
{
    Seen(20, "animal", 0.6f);
    auto bare = Place(10, {"visitor"}, 400.0f, 400.0f);
    bare->AddFloatVariable("health", 1.0f);
    bare->AddFloatVectorVariable("listsatisfaction", {});
    // This runs the controller's whole update at once, unlike the tests above that call its steps
    // singly. An animal is in sight, so there would be a rating to store if the visitor had the
    // variable.
    m_Controller->UpdateObject(bare);
    for (int32_t id : {ANIMALWORLD, SATDECORATION, SATPLANTS, CLEANNESS, SATISFACTION})
        EXPECT_FALSE(bare->HasFloatVariable(id)) << id;
    // The absent surroundings read 0: four tenths off, still recorded.
    bool found = false;
    // The rating goes into the history even though the visitor has no SATISFACTION variable to
    // hold it.
    ASSERT_EQ(bare->FindFloatVectorVariable(LISTSATISFACTION, found).size(), 1u);
    // A new object without variables reads the shared default, which must still be 0 after the
    // update above.
    EXPECT_EQ(Float(*Place(11, {}, 0.0f, 0.0f), ANIMALWORLD), 0.0f);
}
} // namespace
