// The objectives' start-up (kind table, choice lists from the object files, one stage, the big
// message box's layer required) and the objective sentences and value column.
#include "game/data/Conversions.h"
#include "game/economy/GameObjectivesImpl.h"
#include "game/economy/tests/ObjectiveTestWorld.h"
#include "game/gui/GUIImpl.h"
#include "game/gui/Layer.h"

#include <string>
#include <vector>

namespace
{
using ecotest::ObjectiveTest;

// Each test starts with the objectives reset by the base class, a text table of its own and the
// big message box's layer. Sentence writes into setting 0, which exists only once Init has run, so
// a test calls Init before it.
class ObjectiveStartup : public ObjectiveTest
{
protected:
    void SetUp() override
    {
        ObjectiveTest::SetUp();
        // The columns are those of WriteLanguageTable. Each # is a place for one argument, filled
        // from left to right. The photo row has only a hint, for the caption that falls back to
        // it.
        UseTexts(u"Objective\tAnimals\tKeep # # in your zoo.\t\t\t\r\n"
                 u"Objective\tStaff\tHire # #.\t\t\t\r\n"
                 u"Objective\tStaffProduction\tHire # # to produce food.\t\t\t\r\n"
                 u"Objective\tTrain\tTrain # to level #.\t\t\t\r\n"
                 u"Objective\tAnimalPhoto\tPhotograph # while it is #: # photos.\t\t\t\r\n"
                 u"Objective\tTerraform\tUse the tool #.\t\t\t\r\n"
                 u"Objective\tButton\tPress #.\t\t\t\r\n"
                 u"Objective\tVisitors\tWelcome # visitors.\t\t\t\r\n"
                 u"animal\tlion\tLion\tLions\t\t\r\n"
                 u"animal\tzebra\tZebra\tZebras\t\t\r\n"
                 u"staffhome\tcook\tCook\tCooks\t\t\r\n"
                 u"staffhome\tkeeper\tKeeper\tKeepers\t\t\r\n"
                 u"animation\tswim\tswimming\t\t\t\r\n"
                 u"terraform\traise\tRaise ground\t\t\t\r\n"
                 u"foodproduction\tFish\tFish\t\t\t\r\n"
                 u"messageboxbig\tnextbutton\tNext\t\t\t\r\n"
                 u"frontend\tphoto\t\t\tTake a photo\t\r\n");
        MakeBigBoxLayer();
    }
    // One objective in a stage of its own; its sentence.
    static std::u16string Sentence(const char16_t* kind, const char16_t* folder,
                                   const char16_t* object, uint32_t value,
                                   const char16_t* parameter = u"")
    {
        GameObjectivesImpl& objectives = GAMEOBJECTIVES();
        Objective objective;
        objective.objectiv = kind;
        objective.folder = folder;
        objective.object = object;
        objective.parameter = parameter;
        objective.value = value;
        // Replaces the whole list of the setting, so the objective is at index 0 on every call and
        // nothing of the previous one is left.
        objectives.GetSettings()[0].objectives = {objective};
        return objectives.GetObjectiveText(0, 0);
    }
};

TEST_F(ObjectiveStartup, InitBuildsTheKindsTheChoiceListsAndOneStage)
{
    GameObjectivesImpl& objectives = GAMEOBJECTIVES();
    ASSERT_TRUE(objectives.Init());
    ASSERT_EQ(objectives.GetKindCount(), 31);
    EXPECT_EQ(objectives.GetKindName(0), u"Animals");
    EXPECT_EQ(objectives.GetKindName(15), u"Button");
    EXPECT_EQ(objectives.GetKindName(30), u"AnimalPhoto");
    // The length of the log before the call; the search below starts there, so an older message
    // cannot satisfy it.
    const size_t logged = ecotest::LogText("debug.log").size();
    // The 31 kinds have the indices 0 to 30, so 31 is the first one past the end: it is logged and
    // gives an empty name.
    EXPECT_EQ(objectives.GetKindName(31), u"");
    EXPECT_NE(ecotest::LogText("debug.log").find("Out of Range!", logged), std::string::npos);

    // Every kind of the animal folder lists the animals with their names.
    for (const char16_t* kind : {u"Animals", u"Pregnant", u"AnimalBreeds", u"AnimalNarcotize"})
    {
        ASSERT_EQ(objectives.GetObjectChoiceCount(kind), 2u) << WideToNarrow(kind);
        EXPECT_EQ(objectives.GetObjectChoice(kind, 1), u"zebra");
        EXPECT_EQ(objectives.GetFolderChoice(kind, 1), u"animal");
        EXPECT_EQ(objectives.GetTextChoice(kind, 1), u"Zebra");
    }
    EXPECT_EQ(objectives.GetObjectChoice(u"Staff", 0), u"cook");
    // The object's name is compared with its case: "keeper" is found, "Keeper" gives an empty
    // text.
    EXPECT_EQ(objectives.GetTextOfObjectChoice(u"Staff", u"keeper"), u"Keeper");
    EXPECT_EQ(objectives.GetTextOfObjectChoice(u"Staff", u"Keeper"), u"");
    EXPECT_EQ(objectives.GetObjectChoice(u"Marketing", 0), u"campaign");
    EXPECT_EQ(objectives.GetObjectChoiceCount(u"Plants"), 0u); // no such folder here
    EXPECT_EQ(objectives.GetObjectChoiceCount(u"Visitors"), 0u);
    ASSERT_EQ(objectives.GetObjectChoiceCount(u"ProduceFood"), 9u);
    EXPECT_EQ(objectives.GetObjectChoice(u"ProduceFood", 8), u"Eucalyptus");
    EXPECT_EQ(objectives.GetFolderChoice(u"ProduceFood", 0), u"foodproduction");
    EXPECT_EQ(objectives.GetTextChoice(u"ProduceFood", 0), u"Fish");
    // Nine foods have the indices 0 to 8; reading index 9 gives an empty string.
    EXPECT_EQ(objectives.GetObjectChoice(u"ProduceFood", 9), u"");

    // A level without objectives gets the mission briefing's play button.
    ASSERT_EQ(objectives.GetSettingCount(), 1);
    ASSERT_EQ(objectives.GetObjectiveCount(0), 1u);
    EXPECT_EQ(objectives.GetObjectives(0)[0].object, u"missionbriefing>play");

    // The arrow's layer and picture exist once, hidden.
    ASSERT_NE(objectives.GetArrowLayer(), nullptr);
    EXPECT_FALSE(objectives.GetArrowLayer()->IsVisible());
    EXPECT_EQ(GUI().GetLayers().FindByName(u"ArrowLayer"), objectives.GetArrowLayer());
    // A second Init must build the lists anew and not append to them: still two animals, not four,
    // and still one setting.
    ASSERT_TRUE(objectives.Init());
    EXPECT_EQ(objectives.GetObjectChoiceCount(u"Animals"), 2u);
    EXPECT_EQ(objectives.GetSettingCount(), 1);
}

TEST_F(ObjectiveStartup, InitFailsWithoutTheBigMessageBox)
{
    // Removes the layer that SetUp made. Init then fails without creating the arrow's layer, and
    // succeeds on the same objectives once the box is back.
    GUIImpl::DeleteAllLayers(GUI().GetLayers());
    EXPECT_FALSE(GAMEOBJECTIVES().Init());
    EXPECT_EQ(GAMEOBJECTIVES().GetArrowLayer(), nullptr);
    ObjectiveStartup::MakeBigBoxLayer();
    EXPECT_TRUE(GAMEOBJECTIVES().Init());
}

TEST_F(ObjectiveStartup, SentencesFillTheirPlaceholdersByKind)
{
    ASSERT_TRUE(GAMEOBJECTIVES().Init());
    // The value fills the first place and also picks the name's form: 1 takes the textual column,
    // "Lion", and 3 the plural column, "Lions".
    EXPECT_EQ(Sentence(u"Animals", u"animal", u"lion", 1), u"Keep 1 Lion in your zoo.");
    EXPECT_EQ(Sentence(u"Animals", u"animal", u"lion", 3), u"Keep 3 Lions in your zoo.");
    EXPECT_EQ(Sentence(u"Staff", u"staffhome", u"keeper", 2), u"Hire 2 Keepers.");
    // The cook gets the sentence of the StaffProduction row although the objective's kind is
    // Staff; the keeper above gets the plain Staff row.
    EXPECT_EQ(Sentence(u"Staff", u"staffhome", u"cook", 1), u"Hire 1 Cook to produce food.");
    // The order of the arguments depends on the kind: here the name comes first and the value, 4,
    // is the level.
    EXPECT_EQ(Sentence(u"Train", u"animal", u"zebra", 4), u"Train Zebras to level 4.");
    // The parameter "swim" is shown by its text in the animation folder, "swimming". The animal
    // fills the first place, the animation the second and the value the third.
    EXPECT_EQ(Sentence(u"AnimalPhoto", u"animal", u"lion", 1, u"swim"),
              u"Photograph Lion while it is swimming: 1 photos.");
    // The row has one place, which the tool's name takes, so the value 5 does not appear.
    EXPECT_EQ(Sentence(u"Terraform", u"terraform", u"raise", 5), u"Use the tool Raise ground.");
    // Surplus arguments are dropped.
    EXPECT_EQ(Sentence(u"Visitors", u"", u"", 50), u"Welcome 50 visitors.");
    // A button's caption: its text, else its hint, else the whole path.
    EXPECT_EQ(Sentence(u"Button", u"", u"MessageBoxBig>messageboxbig>nextbutton", 1),
              u"Press Next.");
    EXPECT_EQ(Sentence(u"Button", u"", u"frontend>photo", 1), u"Press Take a photo.");
    EXPECT_EQ(Sentence(u"Button", u"", u"frontend>nothing", 1), u"Press frontend>nothing.");
    EXPECT_EQ(Sentence(u"Button", u"", u"nothing", 1), u"Press nothing.");

    GameObjectivesImpl& objectives = GAMEOBJECTIVES();
    // Setting 0 holds the one objective of the last Sentence call, so index 1 is past its end, and
    // there is no setting 7. Both give an empty sentence.
    EXPECT_EQ(objectives.GetObjectiveText(0, 1), u"");
    EXPECT_EQ(objectives.GetObjectiveText(7, 0), u"");
}

TEST_F(ObjectiveStartup, TheValueColumnIsEmptyForKindsWithoutACount)
{
    ASSERT_TRUE(GAMEOBJECTIVES().Init());
    GameObjectivesImpl& objectives = GAMEOBJECTIVES();
    for (const char16_t* kind : {u"Button", u"Selection", u"Ground", u"Marketing", u"OpenObject"})
    {
        // Called to put the objective in place; its sentence does not matter here. The current
        // value is then set to 3, so that an empty column comes from the kind and not from a count
        // of zero.
        Sentence(kind, u"", u"x", 1);
        objectives.GetObjectives(0)[0].currentvalue = 3;
        EXPECT_EQ(objectives.GetCurrentValueText(0, 0), u"") << WideToNarrow(kind);
    }
    Sentence(u"Terraform", u"terraform", u"raise", 1);
    // Sentence put in a new objective, so the 3 set above is gone and the count starts at 0.
    // Terraform shows its count even when it is zero.
    EXPECT_EQ(objectives.GetCurrentValueText(0, 0), u"0");
    // The largest 32-bit unsigned value; formatted as a signed number it would read -1.
    objectives.GetObjectives(0)[0].currentvalue = 4294967295u;
    EXPECT_EQ(objectives.GetCurrentValueText(0, 0), u"4294967295");
    EXPECT_EQ(objectives.GetCurrentValueText(0, 1), u"");
}
} // namespace
