// The listings screen on its real layout in a started game: Init's refusal of grids that do not
// cover every line, the lines of animals (bars and hints), facilities (profit) and the resource
// rows, the sorts and the shared direction, the scroll bar, the buttons each list shows, a line
// press, the sale as one undo step, open and close all, the timer, and listings and help
// hiding each other.
#include "game/menus/GUIListingsImpl.h"

#include "game/menus/tests/MenuTestSupport.h"
#include "game/panels/tests/PanelTestSupport.h"

#include "game/construction/UndoSystemImpl.h"
#include "game/economy/StatisticImpl.h"
#include "game/focus/CFocusSystemImpl.h"
#include "game/gui/GUIImpl.h"
#include "game/gui/GraphicButton.h"
#include "game/gui/Layer.h"
#include "game/gui/LayoutSource.h"
#include "game/gui/Picture.h"
#include "game/gui/ScrollBar.h"
#include "game/gui/Text.h"
#include "game/gui/TextButton.h"
#include "game/hud/GUIMainImpl.h"
#include "game/menus/GUIHelpImpl.h"
#include "game/shell/TimerImpl.h"
#include "game/world/ParameterKeys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <string>
#include <vector>

namespace
{
using paneltest::PanelUtf8;
using paneltest::Texts;
using ObjectPtr = std::shared_ptr<GameObject>;

// Places game objects built by hand, opens one list of the screen over them, fires events at its
// buttons and lines, and reads the outcome back from the widgets. Open chooses the list and shows
// it, and Names returns what the visible lines then say, so most tests compare lists of strings.
// Start has to run before the screen is touched. Objects added or destroyed while a list is open
// appear or vanish there only after Refresh, a timer tick or another Open. The sort direction is
// static and outlives a test, which is why SetUp and TearDown both put it back to ascending.
class ListingsTest : public paneltest::PanelTest
{
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        // The base class comes first; after that a direction left descending by an earlier test
        // would turn the orders expected here upside down.
        GUIListingsImpl::SortDescending() = false;
    }
    void TearDown() override
    {
        GUIListingsImpl::SortDescending() = false;
        // The focus is dropped before the base teardown, so that an object of this test is not
        // still focused while the base class cleans up.
        FOCUSSYSTEM().ResetFocus();
        PanelTest::TearDown();
    }
    static GUIListingsImpl& Listings() { return GUILISTINGS(); }
    // An object of the list with its display name.
    static ObjectPtr Entry(uint32_t id, const char* flag, const std::u16string& name,
                           const std::string& item = "thing", const std::string& folder = "special")
    {
        ObjectPtr object = Place(id, item, folder);
        // A null flag gives the object no list marker. Facility and the toilet of the close-all
        // test pass null and add "maintenance" instead.
        if (flag)
            object->AddBoolVariable(flag, true);
        // Every object is born with its item's name.
        if (std::u16string* shown = object->FindWStringVariable(OBJECTNAME))
            *shown = name;
        else
            object->AddWStringVariable("objectname", name);
        return object;
    }
    // The name is only what the line shows: item and folder stay kiosk and service, so two
    // facilities made here are of the same kind even when one is called "Toilet".
    static ObjectPtr Facility(uint32_t id, const std::u16string& name)
    {
        ObjectPtr object = Entry(id, nullptr, name, "kiosk", "service");
        object->AddIntVariable("maintenance", 10);
        return object;
    }
    // The texts of the visible lines.
    static std::vector<std::string> Names()
    {
        // Hidden lines are skipped, so the result is the screen from top to bottom and its size is
        // the number of lines in use. With more entries than lines it holds just the scrolled
        // part, for example 12 names for 15 animals.
        std::vector<std::string> names;
        for (size_t line = 0; line < Listings().GetLineCount(); ++line)
            if (Listings().GetLine(line)->IsVisible())
                names.push_back(PanelUtf8(Listings().GetLine(line)->GetSourceText()));
        return names;
    }
    static void Open(uint8_t kind)
    {
        // The kind is set before Show so that the screen comes up with the wanted list; the tests
        // read the lines straight after this call, without a Refresh.
        Listings().SetListKind(kind);
        Listings().Show();
    }
    static void Press(const char16_t* button)
    {
        // Buttons are fired with the click event, while the tests fire EventLeftPressed at a list
        // line. The name must be a button of the layout, as the result is used without a null
        // check.
        Listings().GetButton(button)->FireEvent(GUIBase::EventLeftClick);
    }
    static float Width(Picture* picture)
    {
        // GetSize fills both extents, but the bars are compared by their width alone.
        float x, y;
        picture->GetSize(x, y);
        return x;
    }
    static float TextureScale(Picture* picture)
    {
        // Read together with the width, because a bar's texture scale has to follow the same share
        // as its size.
        float x, y;
        picture->GetTextureScale(x, y);
        return x;
    }
};

TEST_F(ListingsTest, InitNeedsEveryWidgetAndGridsThatCoverEveryLine)
{
    Start();
    ASSERT_TRUE(Listings().IsInitialised());
    // The scroll test builds on these twelve lines: its 15 animals leave 3 scroll steps.
    EXPECT_EQ(Listings().GetLineCount(), 12u);
    // A layout made in code with four lines, one grid short of cells or without a button.
    struct Case
    {
        // The grid that loses its fourth cell, or null when the grids are complete.
        const char16_t* shortGrid;
        bool withExit;
        bool initialised;
    } cases[] = {{nullptr, true, true},        {u"value2", true, false},
                 {u"posscale", true, false},   {u"deficiency1", true, false},
                 {nullptr, false, false}};
    for (const Case& c : cases)
    {
        // Init fetches its layout through this loader, so replacing it in each pass decides which
        // widgets the next Init finds.
        gui::SetLayoutLoader(
            [&c](const std::string&, const std::string&) -> Layer*
            {
                Layer* layer = GUI().GetLayers().CreateWidget(u"listings", nullptr);
                // Hidden from the start, so that IsOpen further down reports what Show did and not
                // how the layout was made.
                layer->SetVisible(false);
                layer->CreatePicture(u"listingsback");
                // These buttons exist in all five cases; exitlistings is the one button that a
                // case can leave out.
                for (const char16_t* name :
                     {u"sortalphabetic", u"sortdeficiency", u"sortsatisfaction", u"saleall",
                      u"salefemale", u"salemale", u"saleoffspring", u"closeall", u"openall",
                      u"sortamount", u"sortconsumption", u"sortmaintainance", u"sortrevenues"})
                    layer->CreateGraphicButton(name);
                if (c.withExit)
                    layer->CreateGraphicButton(u"exitlistings");
                layer->CreateScrollBar(u"listscroll");
                for (size_t n = 0; n < 4; ++n)
                {
                    // A cell is named by its grid, "_0_" and the line, so the last cell of value2
                    // is value2_0_3.
                    const std::u16string cell = u"_0_" + GUIScreen::Decimal(n);
                    const auto wanted = [&](const char16_t* grid)
                    { return n < 3 || !c.shortGrid || std::u16string(grid) != c.shortGrid; };
                    for (const char16_t* grid : {u"negscale", u"averagescale", u"posscale"})
                        if (wanted(grid))
                            layer->CreatePicture(grid + cell);
                    for (const char16_t* grid : {u"deficiency1", u"value1", u"value2"})
                        if (wanted(grid))
                            layer->CreateText(grid + cell);
                    // The line buttons are never cut short. They set the number of lines that the
                    // other grids have to match.
                    layer->CreateTextButton(u"listelement1" + cell);
                }
                return layer;
            });
        SCOPED_TRACE(c.shortGrid ? PanelUtf8(c.shortGrid) : std::string(c.withExit ? "" : "exit"));
        // Init runs again on the same screen in each pass. The first case succeeds, so the later
        // ones also prove that a failed Init takes the initialised state back.
        EXPECT_EQ(Listings().Init(), c.initialised);
        EXPECT_EQ(Listings().IsInitialised(), c.initialised);
        // Refused: showing, refreshing and the timer reach no widget and show nothing.
        Place(900, "thing", "special")->AddBoolVariable("animal", true);
        Open(GUIListingsImpl::kAnimals);
        Listings().RefreshTimed();
        EXPECT_EQ(Listings().IsOpen(), c.initialised);
        // The one animal placed above is the entry an accepted screen collects; a refused screen
        // must not even collect it.
        EXPECT_EQ(Listings().GetEntries().size(), c.initialised ? 1u : 0u);
        Listings().Hide();
        EXPECT_FALSE(Listings().IsOpen());
        // The id is used again in the next pass, and a leftover animal would spoil the expected
        // count of one.
        GAMEOBJECTMANAGER().DestroyObject(900);
    }
}

TEST_F(ListingsTest, AnimalLinesShowNameSelectionShortcomingAndSatisfactionBar)
{
    Start();
    struct Case
    {
        float satisfaction;
        int percent;
        // The bar follows the whole percent and not the raw value: 0.29f lies just below 0.29, is
        // cut to 28 percent and gives a share of 0.28. At zero a stub of 0.03 remains although the
        // hint says 0, and 1.2 is not capped.
        float share; // of a full bar
        // Which of the two bars is visible: the average bar below 100 percent, the full bar at
        // exactly 100, and neither of them at 120.
        bool average, full;
    } cases[] = {{0.0f, 0, 0.03f, true, false},
                 {0.29f, 28, 0.28f, true, false},
                 {0.5f, 50, 0.5f, true, false},
                 {1.0f, 100, 1.0f, false, true},
                 {1.2f, 120, 1.2f, false, false}};
    uint32_t id = 1;
    for (const Case& c : cases)
    {
        // The id in the name makes the sort by name keep the order of the cases, so that line n
        // belongs to cases[n].
        ObjectPtr animal = Entry(id, "animal", u"A" + GUIScreen::Decimal(id));
        animal->AddFloatVariable("satisfaction", c.satisfaction);
        ++id;
    }
    Open(GUIListingsImpl::kAnimals);
    ASSERT_TRUE(Listings().IsOpen());
    ASSERT_EQ(Names(), (std::vector<std::string>{"A1", "A2", "A3", "A4", "A5"}));
    for (size_t line = 0; line < std::size(cases); ++line)
    {
        const Case& c = cases[line];
        SCOPED_TRACE(c.satisfaction);
        EXPECT_EQ(PanelUtf8(Listings().GetLine(line)->GetHintText()),
                  Texts("{Satisfaction} " + std::to_string(c.percent) + "{Percent}"));
        // Both bars are sized alike, the hidden one too; visibility alone decides which one the
        // player sees.
        for (Picture* bar : {Listings().GetAverageBar(line), Listings().GetFullBar(line)})
        {
            EXPECT_NEAR(Width(bar), c.share * GUIListingsImpl::kBarWidth, 1e-6f);
            EXPECT_NEAR(TextureScale(bar), c.share * GUIListingsImpl::kBarTextureScale, 1e-6f);
        }
        EXPECT_EQ(Listings().GetAverageBar(line)->IsVisible(), c.average);
        EXPECT_EQ(Listings().GetFullBar(line)->IsVisible(), c.full);
        EXPECT_FALSE(Listings().GetNegativeBar(line)->IsVisible());
        EXPECT_FALSE(Listings().GetValue1(line)->IsVisible());
        // Animal lines stay enabled because a press on them sets the focus, in contrast to the
        // rows of the resource list.
        EXPECT_FALSE(Listings().GetLine(line)->IsDisabled());
    }
    // The lines past the entries are hidden with all their cells.
    for (size_t line = std::size(cases); line < Listings().GetLineCount(); ++line)
        EXPECT_FALSE(Listings().GetLine(line)->IsVisible() ||
                     Listings().GetShortcoming(line)->IsVisible() ||
                     Listings().GetAverageBar(line)->IsVisible())
            << line;
    // The focused animal's line is checked.
    FOCUSSYSTEM().SetFocus(GAMEOBJECTMANAGER().FindObject(3), false);
    Listings().Refresh();
    for (size_t line = 0; line < std::size(cases); ++line)
        EXPECT_EQ(Listings().GetLine(line)->IsChecked(), line == 2) << line;
    Listings().UncheckAllLines();
    EXPECT_FALSE(Listings().GetLine(2)->IsChecked());
}

TEST_F(ListingsTest, EnvironmentAnimalsAndObjectsOfOtherListsAreLeftOut)
{
    Start();
    Entry(1, "animal", u"Zebra");
    // The boar carries the animal flag as well, so this shows that "environmentanimal" outweighs
    // it.
    Entry(2, "animal", u"Wild boar")->AddBoolVariable("environmentanimal", true);
    Entry(3, "plant", u"Tulip");
    Entry(4, "visitor", u"Visitor 1");
    Facility(5, u"Kiosk");
    const std::pair<uint8_t, std::vector<std::string>> cases[] = {
        {GUIListingsImpl::kAnimals, {"Zebra"}},
        {GUIListingsImpl::kFacilities, {"Kiosk"}},
        {GUIListingsImpl::kVisitors, {"Visitor 1"}},
        {GUIListingsImpl::kPlants, {"Tulip"}}};
    // The five objects stay in place while the lists change, so each pass checks both that the
    // right object is found and that the others are left out. The screen is not hidden between two
    // kinds.
    for (const auto& [kind, names] : cases)
    {
        Open(kind);
        EXPECT_EQ(Names(), names) << int(kind);
    }
}

TEST_F(ListingsTest, FacilityLinesShowTheProfitAndTheirFirstShortcoming)
{
    Start();
    // The profit is the income total minus the maintenance total: 100 - 250 = -150, which is shown
    // with its sign and not cut at zero.
    ObjectPtr kiosk = Facility(1, u"Kiosk");
    kiosk->AddInt64Variable("incometotal", 100);
    kiosk->AddInt64Variable("maintenancetotal", 250);
    ObjectPtr toilet = Facility(2, u"Toilet");
    // A maintenance total without an income total makes no profit line, so this facility must not
    // show -40.
    toilet->AddInt64Variable("maintenancetotal", 40);
    MessageSystemImpl& messages = MESSAGESYSTEM();
    // Only object 2 gets a message. The kiosk has none, so the text in its shortcoming cell can
    // come from the profit alone.
    messages.AddObjectMessage(u"happy", 2);
    Open(GUIListingsImpl::kFacilities);
    ASSERT_EQ(Names(), (std::vector<std::string>{"Kiosk", "Toilet"}));
    EXPECT_TRUE(Listings().GetValue2(0)->IsVisible());
    EXPECT_EQ(PanelUtf8(Listings().GetValue2(0)->GetSourceText()), "-150");
    EXPECT_EQ(PanelUtf8(Listings().GetValue1(0)->GetSourceText()), "");
    EXPECT_TRUE(Listings().GetShortcoming(0)->IsVisible());
    // With a profit the shortcoming cell serves as the label of the amount beside it.
    EXPECT_EQ(PanelUtf8(Listings().GetShortcoming(0)->GetSourceText()), Texts("{Profit}"));
    // Without an income total: no value, no "Profit"; the shortcoming follows the messages.
    EXPECT_FALSE(Listings().GetValue2(1)->IsVisible());
    EXPECT_TRUE(Listings().GetShortcoming(1)->IsVisible());
    EXPECT_EQ(PanelUtf8(Listings().GetShortcoming(1)->GetSourceText()),
              Texts("{Shortcoming:happy}"));
    EXPECT_FALSE(Listings().GetAverageBar(0)->IsVisible() || Listings().GetFullBar(1)->IsVisible());
}

TEST_F(ListingsTest, ShortcomingTextTakesUpToTwoParameters)
{
    Start();
    Facility(1, u"Kiosk");
    MessageSystemImpl& messages = MESSAGESYSTEM();
    LanguageImpl& language = LANGUAGE();
    // The two texts are added to the folder the shortcoming labels are looked up in. Each # is a
    // place that takes one parameter, from left to right.
    language.SelectOrCreateFolder(u"Shortcoming");
    language.SetText(u"testone", u"needs #", 0);
    language.SetText(u"testtwo", u"# of #", 0);
    struct Case
    {
        std::vector<std::u16string> parameters;
        std::u16string label;
        // Without parameters the # stays as it is, with two both places are filled in order, and
        // with three the text comes out empty instead of partly filled.
        std::string text;
    } cases[] = {{{}, u"testone", "needs #"},
                 {{u"hay"}, u"testone", "needs hay"},
                 {{u"3", u"5"}, u"testtwo", "3 of 5"},
                 {{u"1", u"2", u"3"}, u"testtwo", ""}};
    for (const Case& c : cases)
    {
        // The message of the case before has to go first, because the text is made from the
        // object's first message.
        messages.RemoveObject(1);
        // The message goes straight into the stored list, with the label and parameters of the
        // case. This works because the getter returns a reference to that list, and the cast is
        // needed because the reference is const.
        const_cast<MessageSystemImpl::ObjectMessages&>(messages.GetObjectMessages(1))
            .push_back(ObjectMessage{c.label, c.parameters});
        EXPECT_EQ(PanelUtf8(GUIListingsImpl::ShortcomingText(1)), c.text) << c.parameters.size();
    }
    // The fourth was logged.
    EXPECT_NE(LogText("debug.log").find("Messagesystem has more than 2 Parameters!"),
              std::string::npos);
}

TEST_F(ListingsTest, SortButtonsOrderTheLinesAndShareOneDirection)
{
    Start();
    // The values are chosen so that the two keys disagree: by name Bea is second, by satisfaction
    // she is last. A press that kept the old key would be noticed.
    const std::pair<const char16_t*, float> animals[] = {
        {u"Bea", 0.9f}, {u"Abe", 0.2f}, {u"Cid", 0.5f}, {u"abe", 0.7f}};
    uint32_t id = 1;
    for (const auto& [name, satisfaction] : animals)
        Entry(id++, "animal", name)->AddFloatVariable("satisfaction", satisfaction);
    Open(GUIListingsImpl::kAnimals);
    // Names compare code unit by code unit: upper case first.
    EXPECT_EQ(Names(), (std::vector<std::string>{"Abe", "Bea", "Cid", "abe"}));
    Press(u"sortalphabetic");
    // The list was sorted by name already, and pressing the key in use turns the direction round.
    EXPECT_TRUE(GUIListingsImpl::SortDescending());
    EXPECT_EQ(Names(), (std::vector<std::string>{"abe", "Cid", "Bea", "Abe"}));
    // A new key keeps the direction.
    Press(u"sortsatisfaction");
    EXPECT_EQ(Listings().GetSortMode(), GUIListingsImpl::kBySatisfaction);
    // Still descending from the press before: 0.9, 0.7, 0.5, 0.2.
    EXPECT_EQ(Names(), (std::vector<std::string>{"Bea", "abe", "Cid", "Abe"}));
    Press(u"sortsatisfaction");
    EXPECT_EQ(Names(), (std::vector<std::string>{"Abe", "Cid", "abe", "Bea"}));
    // The direction belongs to the process: a rebuilt screen keeps it, the mode starts at 0.
    Press(u"sortalphabetic");
    Press(u"sortalphabetic");
    // Two presses were needed: the first changed the key from satisfaction to name and kept
    // ascending, the second turned the direction.
    ASSERT_TRUE(GUIListingsImpl::SortDescending());
    // Close and Init build the screen anew, which resets what belongs to the screen but not the
    // static direction.
    Listings().Close();
    ASSERT_TRUE(Listings().Init());
    EXPECT_EQ(Listings().GetSortMode(), GUIListingsImpl::kByName);
    EXPECT_TRUE(GUIListingsImpl::SortDescending());
}

TEST_F(ListingsTest, FacilitiesSortByProfitAndMaintenance)
{
    Start();
    // Name, income total and maintenance total. The profits are 400, -250 and 200, so profit,
    // maintenance and name each give a different order.
    const std::tuple<const char16_t*, int64_t, int64_t> facilities[] = {
        {u"A", 500, 100}, {u"B", 50, 300}, {u"C", 200, 0}};
    uint32_t id = 1;
    for (const auto& [name, income, maintenance] : facilities)
    {
        ObjectPtr object = Facility(id++, name);
        object->AddInt64Variable("incometotal", income);
        object->AddInt64Variable("maintenancetotal", maintenance);
    }
    Open(GUIListingsImpl::kFacilities);
    // SortPressed is called directly because no list shows the button for maintenance. Profit is a
    // new key here, so the direction stays ascending and the loss of B comes first.
    Listings().SortPressed(GUIListingsImpl::kByProfit);
    EXPECT_EQ(Names(), (std::vector<std::string>{"B", "C", "A"}));
    Listings().SortPressed(GUIListingsImpl::kByMaintenance);
    EXPECT_EQ(Names(), (std::vector<std::string>{"C", "A", "B"}));
    Listings().SortPressed(GUIListingsImpl::kByMaintenance);
    EXPECT_EQ(Names(), (std::vector<std::string>{"B", "A", "C"}));
}

TEST_F(ListingsTest, TheScrollBarFitsTheEntriesAndPullsBackWhenTheyGo)
{
    Start();
    // Opened with no animal at all: the range must be 0 and not a negative number of steps.
    Open(GUIListingsImpl::kAnimals);
    EXPECT_EQ(menutest::RangeMax(Listings().GetScrollBar()), 0);
    EXPECT_TRUE(Names().empty());
    // The leading zero keeps the names in the order of the ids, as a comparison by code units
    // would put N10 before N2.
    for (uint32_t id = 1; id <= 15; ++id)
        Entry(id, "animal", u"N" + std::u16string(id < 10 ? u"0" : u"") + GUIScreen::Decimal(id));
    Listings().Refresh();
    // 15 entries on 12 lines leave 3 positions to scroll.
    EXPECT_EQ(menutest::RangeMax(Listings().GetScrollBar()), 3);
    Listings().GetScrollBar()->SetThumbPos(3);
    Listings().Refresh();
    const std::vector<std::string> names = Names();
    ASSERT_EQ(names.size(), 12u);
    EXPECT_EQ(names.front(), "N04");
    EXPECT_EQ(names.back(), "N15");
    // A line press reaches the entry at the scroll position plus the line.
    Listings().GetLine(11)->FireEvent(GUIBase::EventLeftPressed);
    EXPECT_EQ(FOCUSSYSTEM().GetFocusedObject(), 15u);
    Listings().Refresh();
    EXPECT_TRUE(Listings().GetLine(11)->IsChecked());
    EXPECT_FALSE(Listings().GetLine(10)->IsChecked());
    // Two animals remain while the thumb still stands at 3, beyond the end of the list. Refresh
    // has to bring it back to 0, or both would be scrolled out of sight.
    for (uint32_t id = 1; id <= 13; ++id)
        GAMEOBJECTMANAGER().DestroyObject(id);
    Listings().Refresh();
    EXPECT_EQ(menutest::RangeMax(Listings().GetScrollBar()), 0);
    EXPECT_EQ(Listings().GetScrollBar()->GetThumbPos(), 0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"N14", "N15"}));
}

TEST_F(ListingsTest, TheResourceListShowsNineDisabledRows)
{
    Start();
    ECOSIM().Reset(); // every food 100000 kg, no genes
    // This leaves about 1234.9 kg of forage, shown as 1234: the amount is cut and not rounded.
    ECOSIM().Add(EcoSimImpl::GoodForage, -98765.1f);
    // The smallest amount of the nine, so the sort by amount has one clear end.
    ECOSIM().Add(EcoSimImpl::GoodGene, 77.0f);
    Open(GUIListingsImpl::kResources);
    const std::vector<std::string> order = Texts(std::vector<std::string>{
        "{foodproduction:Forage}", "{foodproduction:Fruit}", "{foodproduction:Vegetable}",
        "{foodproduction:Grain}", "{foodproduction:Flesh}", "{foodproduction:Fish}",
        "{foodproduction:Bamboo}", "{foodproduction:Water}", "{AvailableGene}"});
    // The list opens with the foods in a fixed order and the genes last, although the sort mode is
    // still the one by name.
    EXPECT_EQ(Names(), order);
    ASSERT_EQ(Listings().GetFoodRows().size(), 9u);
    for (size_t line = 0; line < 9; ++line)
    {
        // The rows stand for goods and not for objects, so there is nothing a press could focus.
        EXPECT_TRUE(Listings().GetLine(line)->IsDisabled()) << line;
        EXPECT_EQ(PanelUtf8(Listings().GetShortcoming(line)->GetSourceText()),
                  Texts("{Consumption}"));
        EXPECT_FALSE(Listings().GetAverageBar(line)->IsVisible());
    }
    EXPECT_EQ(PanelUtf8(Listings().GetValue1(0)->GetSourceText()), Texts("1234 {kg}"));
    EXPECT_EQ(PanelUtf8(Listings().GetValue2(0)->GetSourceText()), Texts("0 {kg}/{Month}"));
    EXPECT_FALSE(Listings().GetLine(9)->IsVisible());
    // By amount: the genes and the hay first, and last after a second press.
    Press(u"sortamount");
    // Amount is a new key and starts ascending: 77 genes, 1234 kg of forage, then the seven foods
    // at 100000.
    EXPECT_EQ(Names()[0], order[8]);
    EXPECT_EQ(Names()[1], order[0]);
    Press(u"sortamount");
    // Now descending. The seven equal amounts fill rows 0 to 6, and their order among themselves
    // is left unchecked.
    EXPECT_EQ(Names()[7], order[0]);
    EXPECT_EQ(Names()[8], order[8]);
    // Back to the animals with mode 3: collection order, no sort.
    Entry(1, "animal", u"B");
    Entry(2, "animal", u"A");
    Open(GUIListingsImpl::kAnimals);
    EXPECT_EQ(Listings().GetSortMode(), GUIListingsImpl::kByAmount);
    // Only the number is checked, since the amount means nothing for animals and the order is that
    // of the collection.
    EXPECT_EQ(Names().size(), 2u);
}

TEST_F(ListingsTest, EachListShowsItsOwnButtonsAndTheFocusEnablesTheObjectButtons)
{
    Start();
    // Visible in the kinds 0 to 4.
    const std::pair<const char16_t*, const char*> cases[] = {
        {u"salefemale", "10000"},     {u"salemale", "10000"},       {u"saleoffspring", "10000"},
        {u"saleall", "11110"},        {u"closeall", "01000"},       {u"openall", "01000"},
        {u"sortalphabetic", "11110"}, {u"sortdeficiency", "10110"}, {u"sortsatisfaction", "10110"},
        {u"sortamount", "00001"},     {u"sortconsumption", "00001"}, {u"sortmaintainance", "00000"},
        {u"sortrevenues", "01000"}};
    // The kind is also the index into the strings of the table: "11110" stands for a button that
    // is hidden in kind 4 alone.
    for (uint8_t kind = 0; kind < 5; ++kind)
    {
        Open(kind);
        for (const auto& [name, shown] : cases)
            EXPECT_EQ(Listings().GetButton(name)->IsVisible(), shown[kind] == '1')
                << PanelUtf8(name) << " in list " << int(kind);
    }
    Open(GUIListingsImpl::kAnimals);
    for (const char16_t* name : {u"salefemale", u"salemale", u"saleoffspring", u"closeall",
                                 u"openall"})
        EXPECT_TRUE(Listings().GetButton(name)->IsDisabled()) << PanelUtf8(name);
    // The general sale button stays enabled with nothing focused; the press itself then finds
    // nothing to sell, as the sale test shows.
    EXPECT_FALSE(Listings().GetButton(u"saleall")->IsDisabled());
    Entry(1, "animal", u"Zebra");
    Listings().Refresh();
    Listings().GetLine(0)->FireEvent(GUIBase::EventLeftPressed);
    EXPECT_EQ(FOCUSSYSTEM().GetFocusedObject(), 1u);
    // There is no Refresh after the press, so the press itself has to bring the buttons up to date
    // with the new focus.
    EXPECT_FALSE(Listings().GetButton(u"salefemale")->IsDisabled());
}

TEST_F(ListingsTest, SellingSellsTheFocusedKindAsOneUndoStep)
{
    Start();
    // Two zebras (a mare and a young stallion), a zebra of another object file, a lion.
    ObjectPtr mare = Entry(1, "animal", u"Zebra 1", "zebra", "animal");
    // Sex 0 is what the button for females sells, and sex 1 what the button for males sells.
    mare->AddShortVariable("sex", 0);
    ObjectPtr foal = Entry(2, "animal", u"Zebra 2", "zebra", "animal");
    foal->AddShortVariable("sex", 1);
    // This value makes the second zebra count as offspring. The mare has no such variable and has
    // to survive that sale.
    foal->AddLongVariable("ageability", 2);
    // Same item but another folder. A kind is item and folder together, so this zebra must survive
    // even the sale of the whole kind.
    Entry(3, "animal", u"Zebra 3", "zebra", "special");
    Entry(4, "animal", u"Lion 1", "lion", "animal");
    Open(GUIListingsImpl::kAnimals);
    // Nothing focused: the sale does nothing.
    Press(u"saleall");
    // All four are still there, although the button was enabled.
    EXPECT_EQ(GAMEOBJECTMANAGER().GetObjectCount(), 4u);
    struct Case
    {
        const char16_t* button;
        // The ids that must be gone after the press. The foal is male and young, so two of the
        // buttons sell it.
        std::vector<uint32_t> sold;
    } cases[] = {{u"salefemale", {1}}, {u"salemale", {2}}, {u"saleoffspring", {2}},
                 {u"saleall", {1, 2}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(PanelUtf8(c.button));
        // The focus names the kind and not the animal to be sold: the mare is focused here even
        // when just the foal goes.
        FOCUSSYSTEM().SetFocus(mare, false);
        // With the undo list emptied, a count of 1 after the press belongs to this sale. That
        // matters for saleall, where two animals must share one step.
        UNDOSYSTEM().Reset();
        const int64_t money = ECOSIM().GetMoneyAccount();
        Press(c.button);
        for (uint32_t id = 1; id <= 4; ++id)
        {
            const bool sold = std::find(c.sold.begin(), c.sold.end(), id) != c.sold.end();
            EXPECT_EQ(GAMEOBJECTMANAGER().ObjectExists(id), !sold) << id;
        }
        EXPECT_EQ(UNDOSYSTEM().GetUndoCount(), 1u);
        // Greater or equal, because a sale may bring in nothing but must not cost money.
        EXPECT_GE(ECOSIM().GetMoneyAccount(), money);
        // The step brings every sold object back.
        ASSERT_TRUE(UNDOSYSTEM().Undo());
        for (uint32_t id : c.sold)
            EXPECT_TRUE(GAMEOBJECTMANAGER().ObjectExists(id)) << id;
        // Looked up again by id, because the undo step puts an object back in place of the sold
        // one and the old pointer may refer to the sold animal. The next pass focuses this one.
        mare = GAMEOBJECTMANAGER().FindObject(1);
        ASSERT_TRUE(mare);
    }
}

TEST_F(ListingsTest, CloseAllAndOpenAllSwitchTheFocusedKind)
{
    Start();
    std::vector<ObjectPtr> kiosks;
    for (uint32_t id = 1; id <= 3; ++id)
    {
        kiosks.push_back(Facility(id, u"Kiosk"));
        kiosks.back()->AddBoolVariable("open", true);
    }
    // Same folder and also with maintenance, but another item, so it is a facility of a different
    // kind.
    ObjectPtr toilet = Entry(4, nullptr, u"Toilet", "toilet", "service");
    toilet->AddIntVariable("maintenance", 5);
    toilet->AddBoolVariable("open", true);
    Open(GUIListingsImpl::kFacilities);
    // The second of three is focused, to show that the switch reaches those before and after it.
    FOCUSSYSTEM().SetFocus(kiosks[1], false);
    Press(u"closeall");
    for (const ObjectPtr& kiosk : kiosks)
        EXPECT_FALSE(kiosk->GetBoolVariable(OPEN));
    // The toilet stays open: closing is limited to the focused kind and does not cover the whole
    // list.
    EXPECT_TRUE(toilet->GetBoolVariable(OPEN));
    Press(u"openall");
    for (const ObjectPtr& kiosk : kiosks)
        EXPECT_TRUE(kiosk->GetBoolVariable(OPEN));
}

TEST_F(ListingsTest, TheTimerRefreshesOnlyAVisibleScreenAndHideAlwaysNotifies)
{
    Start();
    int closed = 0;
    // Counts the notices that the screen has closed.
    Listings().GetLayer()->AddEventHandler(GUIBase::EventCancel, [&closed] { ++closed; });
    // The screen was never opened, and Hide still sends its notice.
    Listings().Hide();
    EXPECT_EQ(closed, 1);
    Entry(1, "animal", u"Zebra");
    Listings().RefreshTimed();
    // A hidden screen does not even collect its entries on the timer, so the zebra is not known
    // yet.
    EXPECT_TRUE(Listings().GetEntries().empty());
    Open(GUIListingsImpl::kAnimals);
    EXPECT_FALSE(GUIMAIN().IsPaused());
    // Added after the screen was filled and with no Refresh, so only the timer can bring it into
    // the list.
    Entry(2, "animal", u"Ant");
    // A little more than one interval, so that the refresh is due for certain.
    AdvanceTimers(GUIListingsImpl::kRefreshSeconds + 0.1);
    EXPECT_EQ(Listings().GetEntries().size(), 2u);
    // The help screen hides the listings, the listings hide the help screen.
    GUIHELP().ShowObjectHelp(1);
    EXPECT_FALSE(Listings().IsOpen());
    // One more notice, so the help screen closes the listings once and by the same path as Hide.
    EXPECT_EQ(closed, 2);
    Open(GUIListingsImpl::kAnimals);
    EXPECT_FALSE(GUIHELP().GetLayer()->IsVisible());
}
} // namespace
