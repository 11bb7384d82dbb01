// Plants: drinking, withering and recovering, the condition labels, and the judgement of
// ground, temperature, irrigation and water depth.
#include "game/ai/tests/EnvironmentTestWorld.h"

#include "game/ai/CPlantEnvironmentController.h"
#include "game/ai/PlantDecayController.h"
#include "game/economy/MessageSystemImpl.h"
#include "game/navigation/CCellPartitionSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GroundGrid.h"
#include "game/world/ParameterKeys.h"
#include "game/world/World.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using ObjectPtr = std::shared_ptr<GameObject>;
using aitest::MakeObject;

// Checks how plants drink, wither and are judged by calling the decay controller, the environment
// controller and the label function by hand on a small test world. A test sets up the ground,
// water or temperature of a cell, gives a plant just the variables the rule needs, runs one update
// and reads the result back from the plant, the cell or the message system. The presence of a
// variable is part of the input, since a judgement the plant does not carry is left out. Ground
// cells and messages are shared by the objects of a test, so the order of steps within a test
// matters.
class PlantTest : public aitest::EnvironmentWorldTest
{
protected:
    // The middle cell (4, 4).
    static constexpr float kX = 400.0f, kY = 400.0f;

    // Drops the found flag, so a missing variable reads as 0. A result of 0 therefore does not
    // prove that the variable exists; ask HasFloatVariable for that.
    static float Float(const GameObject& object, int32_t id)
    {
        bool found = false;
        return object.FindFloatVariable(id, found);
    }
    // Plants made here stand on cell (4, 4), so what a test does to that cell's ground reaches
    // them. Tests that call MakeObject instead add position and cell themselves.
    static ObjectPtr Plant(uint32_t id) { return Place(id, {"plant"}, kX, kY); }
    // Narrows the labels character by character, which holds for plain ASCII labels. The order of
    // the messages is kept, because the tests compare it.
    static std::vector<std::string> Labels(uint32_t id)
    {
        std::vector<std::string> labels;
        for (const ObjectMessage& message : MESSAGESYSTEM().GetObjectMessages(id))
            labels.emplace_back(message.label.begin(), message.label.end());
        return labels;
    }
};

TEST_F(PlantTest, PlantsDrinkTheirCellsIrrigationDownToDry)
{
    PlantDecayController controller; // interval 1: a day per update here
    const int32_t cell = Cell(4, 4);
    Ground(cell).irrigation = 0.5f;
    auto small = Plant(10);
    small->AddFloatVariable("needwater", 0.2f);
    auto big = Plant(11);
    big->AddFloatVariable("needwater", 0.4f);
    auto nowhere = Place(12, {"plant"}, -500.0f, -500.0f); // no cell: drinks nothing
    nowhere->AddFloatVariable("needwater", 1.0f);

    // The order of the two drinks matters: 0.5 - 0.2 leaves 0.3, which is less than the 0.4 the
    // big plant wants, so its drink has to stop at 0.
    controller.UpdateObject(small);
    EXPECT_FLOAT_EQ(Ground(cell).irrigation, 0.3f);
    controller.UpdateObject(big);
    EXPECT_EQ(Ground(cell).irrigation, 0.0f); // never below dry
    controller.UpdateObject(nowhere);
    EXPECT_EQ(Ground(Cell(4, 3)).irrigation, Ground(Cell(5, 3)).irrigation);
}

TEST_F(PlantTest, UnsatisfiedPlantsWitherAndSatisfiedOnesRecover)
{
    // A satisfaction below 1 adds decayspeed for the day; 1 or no satisfaction at all takes off
    // the default regeneration of 0.1.
    struct Case
    {
        bool hasSatisfaction;
        float satisfaction, decay;
        bool hasMax;
        float max, expected;
    };
    // First row: 0.25 - 0.1 = 0.15. Fourth: 0.9 + 0.3 = 1.2, capped at 1. Last: 0.99 already
    // counts as unsatisfied, so 0.1 + 0.3 = 0.4, capped at the plant's own maximum of 0.25.
    const Case cases[] = {
        {false, 0.0f, 0.25f, false, 0.0f, 0.15f}, // no judgement: recovers
        {true, 1.0f, 0.05f, false, 0.0f, 0.0f},   // satisfied: recovers down to 0
        {true, 0.5f, 0.2f, false, 0.0f, 0.5f},    // + a day of 0.3
        {true, 0.5f, 0.9f, false, 0.0f, 1.0f},    // up to 1 without a maximum
        {true, 0.5f, 1.5f, true, 1.2f, 1.2f},     // above its maximum: set back
        {true, 0.99f, 0.1f, true, 0.25f, 0.25f},
    };
    PlantDecayController controller;
    uint32_t id = 20;
    for (const Case& c : cases)
    {
        auto plant = MakeObject(id++);
        plant->AddFloatVariable("decay", c.decay);
        plant->AddFloatVariable("decayspeed", 0.3f);
        // Added on demand, since a missing satisfaction must act differently from a satisfaction
        // of 0.
        if (c.hasSatisfaction)
            plant->AddFloatVariable("satisfaction", c.satisfaction);
        if (c.hasMax)
            plant->AddFloatVariable("maxdecay", c.max);
        controller.UpdateObject(plant);
        EXPECT_FLOAT_EQ(Float(*plant, DECAY), c.expected) << "decay " << c.decay;
    }
    // A plant without DECAY gets none.
    auto bare = Plant(40);
    // These values would wither a plant by a full 1 a day, so the missing decay variable is what
    // stops the controller.
    bare->AddFloatVariable("satisfaction", 0.0f);
    bare->AddFloatVariable("decayspeed", 1.0f);
    controller.UpdateObject(bare);
    EXPECT_FALSE(bare->HasFloatVariable(DECAY));
    EXPECT_EQ(Float(*MakeObject(41), DECAY), 0.0f);
}

TEST_F(PlantTest, ConditionLabelsNameTheProblemsInOrder)
{
    // maxLabels selects the mode: 0 writes a condition code and leaves the messages alone, a
    // positive number replaces the messages and leaves the code alone. A partial below 1 is a
    // problem, and the flags tell its direction.
    struct Case
    {
        const char* name;
        std::vector<std::pair<const char*, float>> partials;
        std::vector<const char*> flags;
        int32_t maxLabels;
        std::vector<std::string> labels;
        int32_t code;
    };
    // Without its flag a ground problem reads as hardground and a temperature problem as
    // hightemperature. Water depth has no such fallback: with neither flag set it yields no label,
    // and not "happy" either. With both flags it yields two labels even under a limit of one, so
    // the limit does not cut that pair apart.
    const std::vector<Case> cases = {
        {"fine, four", {{"satground", 1.0f}, {"satirrigation", 1.0f}}, {}, 4, {"happy"}, 0},
        {"fine, code", {{"satground", 1.0f}}, {}, 0, {}, 0},
        {"three problems, four",
         {{"satground", 0.5f}, {"sattemperature", 0.5f}, {"satirrigation", 0.0f}},
         {"softground"},
         4,
         {"softground", "hightemperature", "lowirrigation"},
         0},
        {"three problems, one",
         {{"satground", 0.5f}, {"sattemperature", 0.5f}, {"satirrigation", 0.0f}},
         {"lowtemperature"},
         1,
         {"hardground"},
         0},
        {"three problems, code", {{"satground", 0.5f}, {"sattemperature", 0.5f}}, {}, 0, {}, 2},
        {"cold and deep water, four",
         {{"sattemperature", 0.5f}, {"satwaterdepth", 0.5f}},
         {"lowtemperature", "lowwaterdepth", "highwaterdepth"},
         4,
         {"lowtemperature", "lowwaterdepth", "highwaterdepth"},
         0},
        {"water depth both flags, one",
         {{"satwaterdepth", 0.5f}},
         {"lowwaterdepth", "highwaterdepth"},
         1,
         {"lowwaterdepth", "highwaterdepth"},
         0},
        {"water depth without a flag", {{"satwaterdepth", 0.5f}}, {}, 4, {}, 0},
    };
    uint32_t id = 50;
    for (const Case& c : cases)
    {
        auto plant = Plant(id);
        for (const auto& [name, value] : c.partials)
            plant->AddFloatVariable(name, value);
        for (const char* flag : c.flags)
            plant->AddBoolVariable(flag, true);
        // The 7 and the stale message are markers: the mode under test must overwrite its own
        // output and leave the other marker standing.
        plant->SetConditionCode(7);
        MESSAGESYSTEM().AddObjectMessage(u"stale", id);
        GetPlantConditionLabels(plant, c.maxLabels);
        if (c.maxLabels == 0)
        {
            EXPECT_EQ(plant->GetConditionCode(), c.code) << c.name;
            EXPECT_EQ(Labels(id), std::vector<std::string>{"stale"}) << c.name;
        }
        else
        {
            EXPECT_EQ(plant->GetConditionCode(), 7) << c.name;
            EXPECT_EQ(Labels(id), c.labels) << c.name;
        }
        // A fresh id per case keeps the messages of one case out of the next.
        ++id;
    }
}

TEST_F(PlantTest, APlantOnALockedCellIsNotJudged)
{
    auto plant = Plant(60);
    plant->AddFloatVariable("satirrigation", 0.0f);
    Ground(Cell(4, 4)).flags |= GROUNDCELL_LOCKED;
    // Starts from an old code and an old message, so that the two calls below must clear them and
    // not merely refrain from writing.
    plant->SetConditionCode(2);
    MESSAGESYSTEM().AddObjectMessage(u"lowirrigation", 60);
    GetPlantConditionLabels(plant, 0);
    EXPECT_EQ(plant->GetConditionCode(), 0);
    GetPlantConditionLabels(plant, 4);
    EXPECT_TRUE(Labels(60).empty()); // not even "happy"
    // The decay controller refreshes the code on each update.
    Ground(Cell(4, 4)).flags &= ~GROUNDCELL_LOCKED;
    // The plant has no decay variable, so the code is refreshed even where there is no decay to
    // change. It is 2 for this single irrigation problem as well as for ground and temperature
    // together above, so it is not a count of problems.
    PlantDecayController().UpdateObject(plant);
    EXPECT_EQ(plant->GetConditionCode(), 2);
}

TEST_F(PlantTest, IrrigationJudgementAndTheOverallSatisfaction)
{
    CPlantEnvironmentController controller;
    auto plant = MakeObject(70);
    plant->AddVec3Variable("translation", NiPoint3(kX, kY, 0.0f));
    plant->AddIntVariable("cell", Cell(4, 4));
    plant->AddFloatVariable("satirrigation", 1.0f);
    plant->AddFloatVariable("satisfaction", 1.0f);
    // The judgement rises in proportion up to an irrigation of 0.01 and stays at 1 beyond: 0.004 /
    // 0.01 = 0.4. The other partials are absent and do not lower the result, so the overall value
    // for that row is 0.75 + 0.25 * 0.4 = 0.85.
    const std::pair<float, float> rows[] = {
        {0.0f, 0.0f}, {0.004f, 0.4f}, {0.01f, 1.0f}, {0.5f, 1.0f}};
    for (const auto& [irrigation, expected] : rows)
    {
        Ground(Cell(4, 4)).irrigation = irrigation;
        controller.UpdateObject(plant);
        EXPECT_FLOAT_EQ(Float(*plant, SATIRRIGATION), expected) << irrigation;
        EXPECT_FLOAT_EQ(Float(*plant, SATISFACTION), 0.75f + 0.25f * expected) << irrigation;
    }
    // The partial satisfactions multiply.
    plant->AddFloatVariable("satground", 0.5f);
    plant->AddFloatVariable("sattemperature", 0.0f);
    plant->AddFloatVariable("satwaterdepth", 0.0f);
    *plant->FindFloatVariable(SATIRRIGATION) = 0.0f;
    // Called directly because UpdateObject would judge the irrigation anew from the cell, which
    // still holds 0.5, and replace the 0 just set. Ground at 0.5 gives 0.75 + 0.25 * 0.5 = 0.875;
    // temperature and irrigation at 0 give 0.75 each, water depth at 0 costs less and gives 0.9.
    controller.UpdateSatisfaction(*plant);
    EXPECT_FLOAT_EQ(Float(*plant, SATISFACTION), 0.875f * 0.75f * 0.75f * 0.9f);
}

TEST_F(PlantTest, GroundHardnessBeyondTheToleratedRange)
{
    CPlantEnvironmentController controller;
    auto plant = Plant(80);
    plant->AddFloatVariable("satground", 1.0f);
    plant->AddBoolVariable("softground", false);
    plant->AddLongVariable("mingroundhardness", 40);
    plant->AddLongVariable("maxgroundhardness", 60);
    const ObjectPtr ground = CELLPARTITIONSYSTEM().GetCellObject(Cell(4, 4));
    ASSERT_TRUE(ground);
    ground->AddLongVariable("hardness", 0);
    struct Row
    {
        int32_t hardness;
        float sat;
        bool soft;
    };
    // Each unit outside 40 to 60 costs 0.01: 30 is 10 too soft and gives 0.9, 80 is 20 too hard
    // and gives 0.8, and -500 would go far below zero but stops at 0. The rows alternate the flag,
    // so it must be cleared as well as set.
    for (const Row& row :
         {Row{30, 0.9f, true}, Row{80, 0.8f, false}, Row{50, 1.0f, false}, Row{-500, 0.0f, true}})
    {
        *ground->FindLongVariable(HARDNESS) = row.hardness;
        controller.UpdateGround(*plant);
        EXPECT_FLOAT_EQ(Float(*plant, SATGROUND), row.sat) << row.hardness;
        EXPECT_EQ(plant->GetBoolVariable(SOFTGROUND), row.soft) << row.hardness;
    }
}

TEST_F(PlantTest, TemperatureWithGroundCoverAndClimateSources)
{
    CPlantEnvironmentController controller;
    auto plant = Plant(90);
    plant->AddFloatVariable("sattemperature", 1.0f);
    plant->AddBoolVariable("lowtemperature", false);
    plant->AddFloatVariable("mintemperature", 10.0f);
    plant->AddFloatVariable("maxtemperature", 25.0f);
    // Judges the same plant again each time, with whatever cover and climate sources the test has
    // put down so far.
    const auto expect = [&](float degrees, float sat, bool low)
    {
        SetTemperature(degrees);
        controller.UpdateTemperature(*plant);
        EXPECT_NEAR(Float(*plant, SATTEMPERATURE), sat, 1e-6f) << degrees;
        EXPECT_EQ(plant->GetBoolVariable(LOWTEMPERATURE), low) << degrees;
    };
    const auto source = [](uint32_t id, const char* kind, float x, float y, float radius)
    {
        auto object = Place(id, {kind, "actor"}, x, y);
        object->AddFloatVariable("influenceradius", radius);
        object->AddFloatVariable("maxinfluenceradius", radius);
        EXPECT_TRUE(CELLPARTITIONSYSTEM().AddObject(object));
    };
    // Ten degrees outside the range of 10 to 25 cost 0.5 on either side; the flag is set on the
    // cold side alone.
    expect(35.0f, 0.5f, false);
    expect(0.0f, 0.5f, true);
    expect(15.0f, 1.0f, false);
    // Snow on the cell chills a warmth-needing plant in mild air.
    Ground(Cell(4, 4)).layer[0] = 0.4f;
    expect(15.0f, 0.9f, true);

    // A heat radiator whose square covers the cell warms it; one elsewhere does not.
    source(91, "heatradiator", 200.0f, 200.0f, 50.0f);
    // This radiator reaches from 150 to 250 in both directions, short of the plant at (400, 400),
    // so the chill of the snow remains.
    expect(15.0f, 0.9f, true);
    // Reaches x from 400 to 800 and y from 200 to 600, so the plant lies right on the edge of the
    // square, which counts as covered.
    source(92, "heatradiator", 600.0f, 400.0f, 200.0f);
    expect(15.0f, 1.0f, false);
    // A radiator lifts the cold penalty entirely instead of adding some degrees: even 0 degrees
    // now gives 1.
    expect(0.0f, 1.0f, false);
    // Too hot needs a cooling unit.
    Ground(Cell(4, 4)).layer[0] = 0.0f;
    // The radiator still covers the cell, yet the result equals the one without it, so it neither
    // worsens nor cures heat.
    expect(35.0f, 0.5f, false);
    source(93, "coolingunit", 400.0f, 600.0f, 200.0f);
    expect(35.0f, 1.0f, false);

    // A plant that needs no warmth is never chilled by the cover.
    Ground(Cell(4, 4)).layer[0] = 1.0f;
    auto hardy = Plant(94);
    // Starts at 0 so that the expected 1 has to come from the update.
    hardy->AddFloatVariable("sattemperature", 0.0f);
    hardy->AddFloatVariable("mintemperature", 0.0f);
    hardy->AddFloatVariable("maxtemperature", 25.0f);
    SetTemperature(15.0f);
    controller.UpdateTemperature(*hardy);
    EXPECT_EQ(Float(*hardy, SATTEMPERATURE), 1.0f);
    EXPECT_FALSE(hardy->GetBoolVariable(LOWTEMPERATURE));
}

TEST_F(PlantTest, WaterDepthTooShallowOrTooDeep)
{
    CPlantEnvironmentController controller;
    Flood(Cell(4, 4), 30.0f); // 30 units of water over the plant
    auto deep = MakeObject(100);
    deep->AddVec3Variable("translation", NiPoint3(kX, kY, 0.0f));
    deep->AddFloatVariable("maxwaterdepth", 28.0f);
    deep->AddFloatVariable("satwaterdepth", 1.0f);
    deep->AddBoolVariable("highwaterdepth", false);
    // The water is 2 units over the limit of 28, at 0.05 a unit: 1 - 0.1 = 0.9.
    controller.UpdateWaterDepth(*deep);
    EXPECT_FLOAT_EQ(Float(*deep, SATWATERDEPTH), 0.9f);
    EXPECT_TRUE(deep->GetBoolVariable(HIGHWATERDEPTH));

    // Both limits broken cannot happen; too shallow replaces a fine upper limit's 1.
    auto shallow = MakeObject(101);
    shallow->AddVec3Variable("translation", NiPoint3(kX, kY, 0.0f));
    shallow->AddFloatVariable("minwaterdepth", 34.0f);
    shallow->AddFloatVariable("maxwaterdepth", 100.0f);
    shallow->AddFloatVariable("satwaterdepth", 1.0f);
    shallow->AddBoolVariable("lowwaterdepth", false);
    // Set beforehand to show that the update clears a flag that no longer applies. The water is 4
    // units short of 34, which gives 1 - 0.2 = 0.8.
    shallow->AddBoolVariable("highwaterdepth", true);
    controller.UpdateWaterDepth(*shallow);
    EXPECT_FLOAT_EQ(Float(*shallow, SATWATERDEPTH), 0.8f);
    EXPECT_TRUE(shallow->GetBoolVariable(LOWWATERDEPTH));
    EXPECT_FALSE(shallow->GetBoolVariable(HIGHWATERDEPTH));

    // A plant with limits but no judgement variables gets none written.
    auto bare = MakeObject(102);
    bare->AddVec3Variable("translation", NiPoint3(kX, kY, 0.0f));
    bare->AddFloatVariable("maxwaterdepth", 1.0f);
    bare->AddFloatVariable("mintemperature", 30.0f);
    // Under 30 units of water this plant's depth limit of 1 is clearly broken, so a judgement
    // would be due if the update created missing variables.
    controller.UpdateObject(bare);
    EXPECT_FALSE(bare->HasFloatVariable(SATWATERDEPTH));
    EXPECT_FALSE(bare->HasFloatVariable(SATISFACTION));
    EXPECT_EQ(Float(*MakeObject(103), SATWATERDEPTH), 0.0f);
}

TEST_F(PlantTest, RegenerationSpeedHasADefault)
{
    PlantDecayController controller;
    EXPECT_EQ(controller.GetRegenerationSpeed(), PlantDecayController::kDefaultRegenerationSpeed);
    // A failed load must leave the default in place and name the missing setting on the console.
    // The recovery rows of the withering test rest on this 0.1.
    EXPECT_FALSE(controller.LoadSettings()); // no settings item
    EXPECT_EQ(controller.GetRegenerationSpeed(), 0.1f);
    EXPECT_NE(aitest::ConsoleLog().find("regenerationspeed"), std::string::npos);
}
} // namespace
