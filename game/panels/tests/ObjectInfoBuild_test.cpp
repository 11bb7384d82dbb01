// The build-object panel on its real layout in a started game: the buttons per folder and
// action, research start, pause and cancel with the gene credit, food production of the first
// offered kind with its display states and the money check, marketing, the sex buttons, the
// rotation while a button is held, the help button, the food producer's open state, and one
// handler and one layer per panel after a second game.
#include "game/panels/ObjectInfoSubPanels.h"

#include "game/panels/tests/PanelTestSupport.h"

#include "game/ai/AIMarketingSystemImpl.h"
#include "game/gui/GUIImpl.h"
#include "game/gui/GraphicButton.h"
#include "game/gui/Layer.h"
#include "game/hud/GUIMainImpl.h"
#include "game/menus/GUIHelpImpl.h"
#include "game/panels/ObjectInfoImpl.h"
#include "game/shell/EventData.h"
#include "game/shell/EventSystemImpl.h"
#include "game/world/ParameterKeys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using paneltest::PanelUtf8;

class ObjectInfoBuildTest : public paneltest::PanelTest
{
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        Write("objects/datatypes.ini",
              "price=long\ngenerequired=float\nofferfish=float\nofferwater=float\n"
              "animal=bool\nplant=bool\n");
        Define("animal", "okapi", "animal=1\ngenerequired=40\n");
        Define("food", "fishfood", "offerfish=1\nofferwater=1\n");
        Define("food", "nothing", "price=1\n");
    }
    void TearDown() override
    {
        AIMARKETINGSYSTEM().Clear();
        PanelTest::TearDown();
    }
    static ObjectInfoBuildImpl& Panel() { return OBJECTINFOBUILD(); }
    // The visible buttons, in the panel's order.
    static std::string Visible()
    {
        ObjectInfoBuildImpl& p = Panel();
        const std::pair<const char*, GraphicButton*> buttons[] = {
            {"decrease", p.GetDecrease()},  {"increase", p.GetIncrease()},
            {"female", p.GetFemale()},      {"male", p.GetMale()},
            {"rotateleft", p.GetRotateLeft()}, {"rotateright", p.GetRotateRight()},
            {"lexicon", p.GetLexicon()},    {"cancel", p.GetCancel()},
            {"pause", p.GetPause()},        {"start", p.GetStart()}};
        std::string out;
        for (const auto& [name, button] : buttons)
            if (button->IsVisible())
                out += (out.empty() ? "" : " ") + std::string(name);
        return out;
    }
    // "start cancel pause" as 1 (enabled) or 0.
    static std::string Enabled()
    {
        ObjectInfoBuildImpl& p = Panel();
        return std::string(p.GetStart()->IsDisabled() ? "0" : "1") +
               (p.GetCancel()->IsDisabled() ? "0" : "1") +
               (p.GetPause()->IsDisabled() ? "0" : "1");
    }
    // A placed building with the bools set.
    static std::shared_ptr<GameObject> Building(uint32_t id, bool open)
    {
        auto building = Place(id, "lab", "animalhome");
        building->AddBoolVariable("building", true);
        building->AddBoolVariable("open", open);
        return building;
    }
    static bool Bool(const std::shared_ptr<GameObject>& o, int32_t id)
    {
        return o->GetBoolVariable(id);
    }
    static float Progress(const std::shared_ptr<GameObject>& o)
    {
        bool found = false;
        return o->FindFloatVariable(RESEARCHPROGRESS, found);
    }
};

TEST_F(ObjectInfoBuildTest, ButtonsFollowTheShownFolderAndAction)
{
    Start();
    ASSERT_TRUE(Panel().IsInitialised());
    struct Case
    {
        const char* name;
        const char* folder;
        const char* visible;
    };
    const Case cases[] = {
        {"zebra", "animal", "female male rotateleft rotateright lexicon"},
        {"fern", "plant", "lexicon"},
        {"grass", "ground", "decrease increase"},
        {"hill", "terraform", "decrease increase"},
        {"fence", "fencetool", ""},
        {"bench", "decoration", "rotateleft rotateright"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.folder);
        OBJECTINFO().ShowObject(c.name, c.folder, true, 0);
        EXPECT_TRUE(Panel().IsShown());
        EXPECT_EQ(Visible(), c.visible);
    }
    // An empty folder without an action leaves the buttons as they were.
    OBJECTINFO().ShowObject("", "", true, 7);
    Panel().UpdateButtons();
    EXPECT_EQ(Visible(), "rotateleft rotateright");

    // An action shows start, pause and cancel; research also the sex and help.
    const auto lab = Building(7, true);
    OBJECTINFO().ShowObject("okapi", "animal", false, 7);
    OBJECTINFO().StartResearchMode();
    EXPECT_EQ(Visible(), "female male lexicon cancel pause start");
    OBJECTINFO().ShowObject("fishfood", "food", false, 7);
    OBJECTINFO().StartFoodProductionMode(false);
    EXPECT_EQ(Visible(), "cancel pause start");
}

TEST_F(ObjectInfoBuildTest, ResearchStartsPausesAndCancelsWithTheGeneCredit)
{
    Start();
    const auto lab = Building(7, true);
    lab->AddBoolVariable("researchstop", true);
    lab->AddBoolVariable("researchactivate", false);
    ObjectInfoImpl& info = OBJECTINFO();
    info.ShowObject("okapi", "animal", false, 7);
    info.StartResearchMode();
    EXPECT_EQ(Enabled(), "100");

    Panel().MalePressed();
    Panel().StartPressed();
    EXPECT_TRUE(Bool(lab, RESEARCHACTIVATE));
    EXPECT_FALSE(Bool(lab, RESEARCHSTOP));
    EXPECT_TRUE(Bool(lab, RESEARCHMALE));
    EXPECT_FLOAT_EQ(Progress(lab), 40.0f);
    bool found = false;
    EXPECT_EQ(lab->FindStringVariable(RESEARCHNAME, found), "okapi");
    EXPECT_EQ(lab->FindStringVariable(RESEARCHFOLDER, found), "animal");
    EXPECT_EQ(lab->GetRenderMode(), 7);
    EXPECT_EQ(Enabled(), "011");

    // Half of the requirement spent: cancel credits the other half and clears the progress.
    *lab->FindFloatVariable(RESEARCHPROGRESS) = 20.0f;
    const double genes = ECOSIM().GetGeneAccount();
    Panel().CancelPressed();
    EXPECT_DOUBLE_EQ(ECOSIM().GetGeneAccount() - genes, 20.0);
    EXPECT_FLOAT_EQ(Progress(lab), 0.0f);
    EXPECT_TRUE(Bool(lab, RESEARCHSTOP));
    EXPECT_TRUE(Bool(lab, RESEARCHACTIVATE)); // kept
    EXPECT_EQ(lab->GetRenderMode(), 0);
    EXPECT_EQ(Enabled(), "100");

    // A new start begins again at the full requirement; pause, then resume untouched.
    Panel().FemalePressed();
    Panel().StartPressed();
    EXPECT_FLOAT_EQ(Progress(lab), 40.0f);
    EXPECT_FALSE(Bool(lab, RESEARCHMALE));
    *lab->FindFloatVariable(RESEARCHPROGRESS) = 33.0f;
    Panel().PausePressed();
    EXPECT_FALSE(Bool(lab, RESEARCHACTIVATE));
    EXPECT_FALSE(Bool(lab, RESEARCHSTOP));
    EXPECT_EQ(Enabled(), "100"); // a paused research starts again but cannot be cancelled
    Panel().MalePressed();
    Panel().StartPressed();
    EXPECT_FLOAT_EQ(Progress(lab), 33.0f);
    EXPECT_FALSE(Bool(lab, RESEARCHMALE));
    EXPECT_TRUE(Bool(lab, RESEARCHACTIVATE));

    // The panel still showing the building itself: start and cancel change nothing.
    info.ShowObject("lab", "animalhome", false, 7);
    info.StartResearchMode();
    *lab->FindBoolVariable(RESEARCHSTOP) = true;
    Panel().StartPressed();
    EXPECT_TRUE(Bool(lab, RESEARCHSTOP));
    EXPECT_EQ(lab->FindStringVariable(RESEARCHNAME, found), "okapi");

    // A closed building offers nothing.
    *lab->FindBoolVariable(OPEN) = false;
    info.ShowObject("okapi", "animal", false, 7);
    info.StartResearchMode();
    EXPECT_EQ(Enabled(), "000");
}

TEST_F(ObjectInfoBuildTest, FoodProductionActsOnTheFirstOfferedKindOnly)
{
    Start();
    const auto kitchen = Building(9, true);
    kitchen->AddBoolVariable("foodproduction", true);
    ObjectInfoImpl& info = OBJECTINFO();
    info.ShowObject("fishfood", "food", false, 9);
    info.StartFoodProductionMode(false);
    EXPECT_EQ(Enabled(), "100");

    Panel().StartPressed();
    EXPECT_TRUE(Bool(kitchen, PRODFISHSTART));
    EXPECT_FALSE(Bool(kitchen, PRODFISHPAUSE));
    EXPECT_FALSE(kitchen->HasBoolVariable(PRODWATERSTART));
    EXPECT_EQ(kitchen->GetRenderMode(), 8);
    EXPECT_EQ(Enabled(), "011");
    Panel().PausePressed();
    EXPECT_TRUE(Bool(kitchen, PRODFISHPAUSE));
    EXPECT_EQ(Enabled(), "110");

    // Money below flop level 3: start is refused although production could resume.
    ECOSIM().SetMoneyAccount(-1);
    Panel().UpdateButtons();
    EXPECT_EQ(Enabled(), "010");
    ECOSIM().SetSandboxMode(true);
    Panel().UpdateButtons();
    EXPECT_EQ(Enabled(), "110");
    ECOSIM().SetSandboxMode(false);
    ECOSIM().SetMoneyAccount(0);

    // Cancel clears the display state only when no other kind is still started.
    kitchen->AddBoolVariable("prodwaterstart", true);
    Panel().CancelPressed();
    EXPECT_FALSE(Bool(kitchen, PRODFISHSTART));
    EXPECT_TRUE(Bool(kitchen, PRODFISHPAUSE)); // paused stays
    EXPECT_EQ(kitchen->GetRenderMode(), 8);
    *kitchen->FindBoolVariable(PRODWATERSTART) = false;
    Panel().StartPressed();
    Panel().CancelPressed();
    EXPECT_EQ(kitchen->GetRenderMode(), 0);

    // An entry that offers no kind changes nothing.
    info.ShowObject("nothing", "food", false, 9);
    info.StartFoodProductionMode(false);
    Panel().StartPressed();
    EXPECT_FALSE(Bool(kitchen, PRODFISHSTART));
}

TEST_F(ObjectInfoBuildTest, MarketingStartsAndStopsTheShownCampaign)
{
    Define("marketing", "poster", "price=10\n");
    Start();
    Building(5, true);
    ObjectInfoImpl& info = OBJECTINFO();
    info.ShowObject("poster", "marketing", false, 5);
    info.StartMarketingMode();
    EXPECT_EQ(Enabled(), "100");
    Panel().StartPressed();
    EXPECT_TRUE(AIMARKETINGSYSTEM().IsRunning("poster"));
    EXPECT_EQ(Enabled(), "011");
    Panel().PausePressed(); // a campaign has no pause: it runs on
    EXPECT_TRUE(AIMARKETINGSYSTEM().IsRunning("poster"));
    Panel().CancelPressed();
    EXPECT_FALSE(AIMARKETINGSYSTEM().IsRunning("poster"));
    // Below flop level 1 no campaign starts.
    ECOSIM().SetMoneyAccount(-1);
    Panel().UpdateButtons();
    EXPECT_EQ(Enabled(), "000");
    ECOSIM().SetMoneyAccount(0);
}

TEST_F(ObjectInfoBuildTest, OpeningOrClosingAProducerCancelsOnlyItsShownProduction)
{
    Start();
    ObjectInfoImpl& info = OBJECTINFO();
    const auto kitchen = Building(9, true);
    kitchen->AddBoolVariable("foodproduction", true);
    const auto other = Building(10, true);
    other->AddBoolVariable("foodproduction", true);
    other->AddBoolVariable("prodfishstart", true);
    info.ShowObject("fishfood", "food", false, 9);
    info.StartFoodProductionMode(false);
    Panel().StartPressed();
    ASSERT_TRUE(Bool(kitchen, PRODFISHSTART));

    // Another producer: nothing here changes.
    other->SetOpen(false, false);
    EXPECT_TRUE(Bool(kitchen, PRODFISHSTART));
    EXPECT_TRUE(Bool(other, PRODFISHSTART));
    // The shown producer closes: its production of the shown kind is cancelled.
    kitchen->SetOpen(false, false);
    EXPECT_FALSE(Bool(kitchen, PRODFISHSTART));
    EXPECT_EQ(kitchen->GetRenderMode(), 6); // it keeps the look of a closed building

    // A producer that also researches, shown in research: its research is left alone.
    kitchen->SetOpen(true, false);
    kitchen->AddBoolVariable("researchactivate", true);
    kitchen->AddBoolVariable("researchstop", false);
    kitchen->AddFloatVariable("researchprogress", 12.0f);
    info.ShowObject("okapi", "animal", false, 9);
    info.StartResearchMode();
    const double genes = ECOSIM().GetGeneAccount();
    kitchen->SetOpen(false, false);
    EXPECT_FALSE(Bool(kitchen, RESEARCHSTOP));
    EXPECT_FLOAT_EQ(Progress(kitchen), 12.0f);
    EXPECT_DOUBLE_EQ(ECOSIM().GetGeneAccount(), genes);
    // ... and so is a running campaign while the panel shows marketing.
    info.ShowObject("fishfood", "marketing", false, 9);
    info.StartMarketingMode();
    AIMARKETINGSYSTEM().StartMarketing("fishfood");
    kitchen->SetOpen(true, false);
    EXPECT_TRUE(AIMARKETINGSYSTEM().IsRunning("fishfood"));
}

TEST_F(ObjectInfoBuildTest, TheSexButtonsAreExclusiveAndFemaleStartsChecked)
{
    Start();
    ObjectInfoBuildImpl& panel = Panel();
    EXPECT_TRUE(panel.IsFemaleChecked());
    EXPECT_EQ(panel.GetFemale()->GetButtonType(), 1);
    EXPECT_FLOAT_EQ(panel.GetMale()->GetStateRed(1), 1.15f);
    EXPECT_FLOAT_EQ(panel.GetMale()->GetStateRed(4), 0.6f);
    panel.MalePressed();
    EXPECT_FALSE(panel.IsFemaleChecked());
    EXPECT_TRUE(panel.GetMale()->IsChecked());
    panel.FemalePressed();
    EXPECT_TRUE(panel.IsFemaleChecked());
    EXPECT_FALSE(panel.GetMale()->IsChecked());
}

TEST_F(ObjectInfoBuildTest, HeldRotationButtonsTurnTheObjectEveryTick)
{
    Start();
    ObjectInfoBuildImpl& panel = Panel();
    std::vector<float> turns;
    panel.SetRotator([&](float angle) { turns.push_back(angle); });
    struct Case
    {
        bool left, right;
        std::vector<float> expected;
    };
    const Case cases[] = {
        {false, false, {}},
        {true, false, {-0.05f}},
        {false, true, {0.05f}},
        {true, true, {-0.05f}}, // both held: only the left one acts
    };
    for (const Case& c : cases)
    {
        turns.clear();
        if (c.left)
            panel.GetRotateLeft()->OnLeftPressed(0, 0);
        if (c.right)
            panel.GetRotateRight()->OnLeftPressed(0, 0);
        EXPECT_FALSE(panel.RotationTimed(EventData{evtTimer}));
        EXPECT_EQ(turns, c.expected);
        for (GraphicButton* button : {panel.GetRotateLeft(), panel.GetRotateRight()})
            if (button->IsLeftPressed())
                button->OnLeftReleased();
    }
    panel.SetRotator(nullptr);
}

TEST_F(ObjectInfoBuildTest, TheHelpButtonOpensAndClosesTheHelpOfTheShownEntry)
{
    Define("animal", "zebra", "animal=1\n");
    Start();
    ObjectInfoImpl& info = OBJECTINFO();
    info.ShowObject("zebra", "animal", true, 0);
    Layer* help = GUIHELP().GetLayer();
    ASSERT_NE(help, nullptr);
    ASSERT_FALSE(help->IsVisible());
    Panel().LexiconPressed();
    EXPECT_TRUE(help->IsVisible());
    EXPECT_FALSE(info.IsPreviewShown()); // the picture gives way to the help text
    Panel().LexiconPressed();
    EXPECT_FALSE(help->IsVisible());
    EXPECT_TRUE(info.IsPreviewShown());
}

TEST_F(ObjectInfoBuildTest, ASecondGameHasOneRotationHandlerOneLayerPerPanelAndOnePieMenu)
{
    Start();
    const size_t layers = GUI().GetLayers().GetCount();
    GUIMAIN().ExitGameGUI();
    EXPECT_FALSE(Panel().IsInitialised());
    EXPECT_EQ(Panel().GetLayer(), nullptr);
    EXPECT_EQ(OBJECTINFOSELECT().GetLayer(), nullptr);
    EXPECT_FALSE(OBJECTINFOSELECT().HasPieMenu());
    EXPECT_EQ(Panel().GetHandlerCount(), 0u);
    ASSERT_TRUE(GUIMAIN().InitGameGUI()); // the next game's GUI
    EXPECT_EQ(GUI().GetLayers().GetCount(), layers);
    EXPECT_TRUE(OBJECTINFOSELECT().HasPieMenu());
    EXPECT_EQ(Panel().GetHandlerCount(), 1u);

    // One tick with "rotateleft" held turns the object once.
    int turns = 0;
    Panel().SetRotator([&](float) { ++turns; });
    Panel().GetRotateLeft()->OnLeftPressed(0, 0);
    EVENTSYSTEM().QueueEvent(EventData{evtTimer});
    EVENTSYSTEM().Update(0.0f);
    Panel().GetRotateLeft()->OnLeftReleased();
    Panel().SetRotator(nullptr);
    EXPECT_EQ(turns, 1);
}
} // namespace
