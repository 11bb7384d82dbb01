// The object-information panel on its real layout in a started game: Init's refusal and the
// quiet panel after it, the show, cell, close and refresh rules, the ratings and bars drawn on
// the widgets, the value rows of the three actions and of every build-menu kind, the production
// buttons and the shortcoming list.
#include "game/panels/ObjectInfoImpl.h"

#include "game/panels/tests/PanelTestSupport.h"

#include "game/data/LogFiles.h"
#include "game/editor/LeveleditorImpl.h"
#include "game/gui/GraphicButton.h"
#include "game/gui/Layer.h"
#include "game/gui/Picture.h"
#include "game/gui/ScrollBar.h"
#include "game/gui/Text.h"
#include "game/hud/FrontEndImpl.h"
#include "game/menus/GUIHelpImpl.h"
#include "game/panels/ObjectInfoSubPanels.h"
#include "game/world/ParameterKeys.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
using paneltest::Texts;
using paneltest::PanelUtf8;

// Fixture for the information panel itself. The helpers turn the four value rows and their
// pictures into strings, so that a case can state a whole row in one comparison. Item definitions
// are written with Define before Start, while objects are placed after it.
class ObjectInfoTest : public paneltest::PanelTest
{
protected:
    static ObjectInfoImpl& Info() { return OBJECTINFO(); }
    // The layer may be null after a failed Init, which counts as closed.
    static bool Open() { return Info().GetLayer() && Info().GetLayer()->IsVisible(); }
    // Row r as "label|a|b".
    static std::string Row(size_t r)
    {
        // Needs an initialised panel: after a failed Init the labels are null, as the first test
        // checks.
        return PanelUtf8(Info().GetLabel(r)->GetSourceText()) + "|" +
               PanelUtf8(Info().GetValueA(r)->GetSourceText()) + "|" +
               PanelUtf8(Info().GetValueB(r)->GetSourceText());
    }
    static std::vector<std::string> Rows()
    {
        return {Row(0), Row(1), Row(2), Row(3)};
    }
    static bool Shown(const char16_t* table, size_t row)
    {
        // A missing picture counts as not shown, so the loop in Drawn can ask for any table name
        // and row.
        Picture* picture = Info().GetTablePicture(table, row);
        return picture && picture->IsVisible();
    }
    // The row's visible rating and bar pictures, "" when none.
    static std::string Drawn(size_t row)
    {
        // The order of the list fixes the order in the result. The backgrounds are included, so a
        // star rating reads "starsback posstars" and a bar "scaleback posscale"; expected strings
        // must follow the same order.
        std::string drawn;
        for (const char16_t* table :
             {u"scaleback", u"negscale", u"averagescale", u"posscale", u"starsback",
              u"negstars", u"posstars", u"negtrained", u"postrained", u"deftrained"})
            if (Shown(table, row))
                drawn += (drawn.empty() ? "" : " ") + PanelUtf8(table);
        return drawn;
    }
    static float Width(const char16_t* table, size_t row)
    {
        // The picture must exist. It is measured whether visible or not, so the tests check
        // visibility separately.
        float width = 0.0f, height = 0.0f;
        Info().GetTablePicture(table, row)->GetSize(width, height);
        return width;
    }
};

TEST_F(ObjectInfoTest, AFailedInitLeavesEveryOperationQuiet)
{
    // Has to happen before Start, which is when the panel reads its layout and runs Init.
    real.erase("objectinfo.txt"); // an empty layer: the first widget is missing
    Start();
    ObjectInfoImpl& info = Info();
    EXPECT_FALSE(info.IsInitialised());
    // A real object is placed so that the calls below have a valid subject. Their silence then
    // comes from the failed Init and not from a number that leads nowhere.
    const auto object = Place(7);
    info.ShowObject("thing", "special", false, 7);
    info.Refresh(false);
    info.RefreshTimed();
    info.ShowShortcomings();
    info.UpdateValues();
    info.ShowRating(0, false, u"", 3.0f, 6.0f, 100, true, 0);
    info.ShowScale(0, 50, 10, 90);
    info.Close();
    EXPECT_FALSE(Open());
    // No widget pointer is left set, so code that uses the panel has to reckon with null labels.
    EXPECT_EQ(info.GetLabel(0), nullptr);
}

// Walks one panel through its life: hidden front end, opening, closing, cell mode and the variable
// that suppresses it. The steps build on each other, as the panel remembers its subject between
// them.
TEST_F(ObjectInfoTest, ShowsOnlyWhileTheFrontEndIsVisibleAndHonoursNoObjectInfo)
{
    Start();
    ObjectInfoImpl& info = Info();
    ASSERT_TRUE(info.IsInitialised());
    EXPECT_FALSE(Open());
    // Exactly one timer is expected, the one behind RefreshTimed; a second would redraw the panel
    // twice.
    EXPECT_EQ(info.GetTimerCount(), 1u);
    Place(7);

    // Hidden front end: the thing is stored, nothing opens, not even on the timer.
    FRONTEND().GetLayer()->SetVisible(false);
    info.ShowObject("thing", "special", false, 7);
    // The subject is stored before the visibility is considered. That is why a later refresh can
    // open the panel without another ShowObject.
    EXPECT_EQ(info.GetObject(), 7u);
    EXPECT_FALSE(Open());
    // The timer must not open a panel behind a hidden front end.
    info.RefreshTimed();
    EXPECT_FALSE(Open());
    // Back: only an untimed refresh opens it.
    FRONTEND().GetLayer()->SetVisible(true);
    // The argument true stands for the timed form. It updates an open panel but does not open a
    // closed one; false does both.
    info.Refresh(true);
    EXPECT_FALSE(Open());
    info.Refresh(false);
    EXPECT_TRUE(Open());
    EXPECT_EQ(PanelUtf8(info.GetCaption()->GetSourceText()), "thing");
    // An object in the world gets the selection panel and a build entry the build panel; the two
    // are never expected together.
    EXPECT_TRUE(OBJECTINFOSELECT().IsShown());
    EXPECT_FALSE(OBJECTINFOBUILD().IsShown());

    // Close hides and forgets; the timer then draws nothing.
    info.Close();
    EXPECT_FALSE(Open());
    // Zero stands for no object. With the name cleared as well, the timed refresh that follows has
    // nothing to draw.
    EXPECT_EQ(info.GetObject(), 0u);
    EXPECT_TRUE(info.GetName().empty());
    info.RefreshTimed();
    EXPECT_FALSE(Open());
    // A cell outside the world with nothing shown before: open in cell mode, nothing named.
    info.ShowCell(-1.0e7f, -1.0e7f);
    // A cell opens the panel even though nothing was stored before it.
    EXPECT_TRUE(Open());
    EXPECT_TRUE(info.IsCellMode());
    EXPECT_TRUE(info.GetName().empty());
    info.Close();

    // NOOBJECTINFO keeps the panel closed, except in the level editor.
    const auto shy = Place(8);
    // Must be on the object before ShowObject, since the call decides at once whether to open.
    shy->AddBoolVariable("noobjectinfo", true);
    info.ShowObject("thing", "special", false, 8);
    EXPECT_FALSE(Open());
    // Suppressing the panel does not suppress the bookkeeping: the number is held, just as with
    // the hidden front end.
    EXPECT_EQ(info.GetObject(), 8u);
    LEVELEDITOR().SetActive(true);
    info.ShowObject("thing", "special", false, 8);
    // Switched off before the check, because a failing check should not matter for the flag and
    // this fixture does not reset it. The panel stays open, as the flag counts at the moment of
    // showing.
    LEVELEDITOR().SetActive(false);
    EXPECT_TRUE(Open());
}

TEST_F(ObjectInfoTest, ABuildEntryOpensTheBuildPanelAndACellOutsideTheWorldKeepsTheNames)
{
    // Written before Start, so that the definition exists when the game loads its items.
    Define("decoration", "bench", "price=100\n");
    Start();
    ObjectInfoImpl& info = Info();
    // A build entry is named by item and folder, with true for the build option and 0 because no
    // object is placed yet.
    info.ShowObject("bench", "decoration", true, 0);
    EXPECT_TRUE(Open());
    EXPECT_TRUE(OBJECTINFOBUILD().IsShown());
    EXPECT_FALSE(OBJECTINFOSELECT().IsShown());
    // The build entry's picture replaces the shortcoming list's scroll bar by the tab back.
    EXPECT_TRUE(info.GetTabBack()->IsVisible());
    EXPECT_FALSE(info.GetScroll()->IsVisible());

    // The action is switched on after ShowObject, since showing a thing clears any action.
    info.StartMarketingMode();
    info.ShowCell(-1.0e7f, -1.0e7f);
    EXPECT_TRUE(info.IsCellMode());
    // The cell ends the build option but leaves the action, the name and the folder as they were,
    // because a cell outside the world supplies nothing to replace them.
    EXPECT_FALSE(info.IsBuildOption());
    EXPECT_TRUE(info.IsMarketingMode()); // a cell keeps the action
    EXPECT_EQ(info.GetName(), "bench");
    EXPECT_EQ(info.GetFolder(), "decoration");
    // The kept name does not lead to rows: in cell mode all four are empty.
    EXPECT_EQ(Rows(), std::vector<std::string>(4, "||"));
    // Showing an object clears the action.
    info.ShowObject("bench", "decoration", true, 0);
    // Even showing the same entry again ends the action.
    EXPECT_FALSE(info.IsActionMode());
}

// Calls the two drawing functions directly, without a shown object, so that thresholds and lengths
// can be tested apart from the rules that supply them.
TEST_F(ObjectInfoTest, RatingsAndBarsFollowTheirThresholdsAndSizes)
{
    Start();
    ObjectInfoImpl& info = Info();
    // The widths are factors in all later comparisons. At zero, expected and actual sizes would be
    // equal whatever was drawn, so the test stops here.
    ASSERT_GT(info.GetFullScaleWidth(), 0);
    const float full = info.GetFullStarsWidth();
    ASSERT_GT(full, 0.0f);

    struct Rating
    {
        bool trained;
        // Rated on a scale of 6, the maximum passed to ShowRating below.
        float value;
        // The fill in percent and the bound from which the positive picture is used.
        uint8_t percent, threshold;
        bool visible;
        const char* drawn;
        // The background covers value / 6 of the full width and the foreground that part times the
        // percentage. For 6 at 40 percent this is 1.0 and 0.4; for 1.5 at 10 percent it is 0.25
        // and 0.025.
        float backPart, forePart;
    } ratings[] = {
        {false, 3.0f, 100, 0, true, "starsback posstars", 0.5f, 0.5f},
        {false, 3.0f, 100, 50, true, "starsback posstars", 0.5f, 0.5f},
        {false, 6.0f, 40, 50, true, "starsback negstars", 1.0f, 0.4f},
        {true, 1.5f, 100, 0, true, "postrained deftrained", 0.25f, 0.25f},
        {true, 1.5f, 10, 20, true, "negtrained deftrained", 0.25f, 0.025f},
        {false, 3.0f, 100, 0, false, "", 0.0f, 0.0f},
    };
    for (const Rating& r : ratings)
    {
        // Redraws the rows first, as Drawn must find the pictures of this one call and none from
        // the case before.
        info.UpdateValues();
        info.ShowRating(1, r.trained, u"Label", r.value, 6.0f, r.percent, r.visible, r.threshold);
        SCOPED_TRACE(std::string(r.drawn) + " " + std::to_string(r.value));
        EXPECT_EQ(Drawn(1), r.drawn);
        // The invisible case has no picture whose width or hint could be checked.
        if (!r.visible)
            continue;
        const char16_t* back = r.trained ? u"deftrained" : u"starsback";
        // Repeats the rule under test: the bound itself counts as reached. At 100 against 50 the
        // positive picture is due, at 40 against 50 the negative one.
        const char16_t* fore = r.percent >= r.threshold ? (r.trained ? u"postrained" : u"posstars")
                                                        : (r.trained ? u"negtrained" : u"negstars");
        EXPECT_NEAR(Width(back, 1), full * r.backPart, 1e-5f);
        EXPECT_NEAR(Width(fore, 1), full * r.forePart, 1e-5f);
        // The hint gives the percentage and not the star value, for example "Label 40" followed by
        // the percent text.
        EXPECT_EQ(PanelUtf8(info.GetTablePicture(fore, 1)->GetHintText()),
                  Texts("Label " + std::to_string(r.percent) + "{Percent}"));
        EXPECT_EQ(Drawn(0), ""); // other rows untouched
    }

    struct Scale
    {
        uint8_t value, low, high;
        const char* drawn;
        // Length of the bar in percent of the full one. It equals the value except at 0, where 3
        // is expected so that a sliver stays visible.
        uint32_t length;
    } scales[] = {
        {0, 20, 80, "scaleback negscale", 3},
        {20, 20, 80, "scaleback negscale", 20},
        {50, 20, 80, "scaleback averagescale", 50},
        {80, 20, 80, "scaleback posscale", 80},
        {100, 20, 80, "scaleback posscale", 100},
        {0, 0, 0, "scaleback negscale posscale", 3},
    };
    const uint16_t fullPixels = info.GetFullScaleWidth();
    // Both bounds are inclusive: 20 with a low bound of 20 is negative, 80 with a high bound of 80
    // is positive, and 50 between them is average. When the value and both bounds are 0, the two
    // conditions hold at once and both bars appear. Research progress below relies on that.
    for (const Scale& s : scales)
    {
        info.UpdateValues();
        info.ShowScale(2, s.value, s.low, s.high);
        SCOPED_TRACE(std::to_string(s.value));
        EXPECT_EQ(Drawn(2), s.drawn);
        for (const char16_t* bar : {u"negscale", u"averagescale", u"posscale"})
            if (Shown(bar, 2))
            {
                uint16_t width = 0, height = 0;
                info.GetTablePicture(bar, 2)->GetPixelSize(width, height);
                // Whole-number arithmetic that drops the fraction, as the panel does; with a full
                // width of 90 pixels a length of 3 gives 270 / 100 = 2.
                EXPECT_EQ(width, s.length * fullPixels / 100);
                // The hint names the true value, so it says 0 percent although the bar is drawn 3
                // percent long.
                EXPECT_EQ(PanelUtf8(info.GetTablePicture(bar, 2)->GetHintText()),
                          Texts(std::to_string(s.value) + "{Percent}"));
            }
    }
}

// Each build-menu kind has its own row order and its own limits. The definitions deliberately
// offer more than fits or leave variables out, so that the table shows what is dropped and which
// labels stand without a value.
TEST_F(ObjectInfoTest, BuildEntriesFillTheirRowsByKind)
{
    // The third need, forage, has no row in the result: this kind shows two at most, here rest and
    // water.
    Define("terraform", "hill", "hardness=4\nofferrest=3\nofferwater=2.6\nofferforage=1\nprice=30\n");
    Define("ground", "sand", "hardness=2\n");
    // Forage is shown as 12.5 without rounding, and the fruit offer is dropped because this kind
    // has a single row for goods.
    Define("plant", "bush", "price=50\nofferforage=12.5\nofferfruit=3\nattractiveness=3\n");
    // The size row shows 80 for a third dimension of 40, so the stored figure is doubled.
    Define("fencetool", "wood", "dimension=0,0,40\nprice=12\nstability=0.5\n");
    Define("animal", "zebra", "animal=1\nprice=800\nattractiveness=4.5\n");
    Define("animal", "egg", "animal=1\n");
    // The definition names perform first, but the rows come as play, perform, seafood: the panel's
    // order counts.
    Define("animaldevice", "stage", "price=300\nofferperform=2\nofferplay=5\nofferseafood=9\n");
    Define("animaldevice", "trough", "maintenance=5\nofferwater=40\n");
    Define("staffhome", "hut", "price=900\nmaintenance=20\n");
    // Carries an attractiveness and two needs. Rest ends up in the last row, while the
    // attractiveness and stroke are not shown.
    Define("service", "kiosk", "price=700\nmaintenance=10\nattractiveness=2\nofferrest=4\nofferstroke=6\n");
    // Without a maintenance value the needs move up and start in row 1.
    Define("service", "tap", "price=70\nofferwater=3\nofferrest=4\n");
    Define("decoration", "bench", "price=100\nattractiveness=1.5\nmaintenance=2\n");
    Define("vehicle", "cart", "price=100\n");
    Start();

    struct Case
    {
        const char* folder;
        const char* name;
        std::vector<std::string> rows;
        // Pictures per row with their backgrounds, as Drawn returns them; an empty string means
        // that the row consists of text alone.
        std::vector<std::string> drawn;
    } cases[] = {
        // Two offered needs at most; a good shows its rounded amount.
        {"terraform", "hill", {"{Hardness}|4|", "{need:Rest}||", "{need:Water}|3{kg}|", "{Price}|30|"},
         {"", "starsback posstars", "", ""}},
        {"ground", "sand", {"{Hardness}|2|", "||", "||", "||"}, {"", "", "", ""}},
        // Goods only, as floats, one row.
        {"plant", "bush", {"{Price}|50|", "||", "{need:Forage}|12.5{kg}|", "{Attractiveness}||"},
         {"", "", "", "starsback posstars"}},
        {"fencetool", "wood", {"{Size}|80|", "{Price}|12|", "{TotalCost}|0|", "{Stability}||"},
         {"", "", "", "starsback posstars"}},
        {"animal", "zebra", {"{Price}|800|", "{Attractiveness}||", "||", "||"},
         {"", "starsback posstars", "", ""}},
        // The two labels of an animal stand without their variables.
        {"animal", "egg", {"{Price}||", "{Attractiveness}||", "||", "||"}, {"", "", "", ""}},
        // Perform as a training bar; seafood shows its label only.
        {"animaldevice", "stage", {"{Price}|300|", "{need:Play}||", "{need:Perform}||", "{need:Seafood}||"},
         {"", "starsback posstars", "postrained deftrained", ""}},
        {"animaldevice", "trough", {"{Maintenance}|5|", "{need:Water}|40{kg}|", "||", "||"},
         {"", "", "", ""}},
        {"staffhome", "hut", {"{Price}|900|", "{Maintenance}|20|", "||", "||"}, {"", "", "", ""}},
        // Three rows counted: the first need replaces the attractiveness label in row 3.
        {"service", "kiosk", {"{Price}|700|", "{Maintenance}|10|", "||", "{need:Rest}||"},
         {"", "", "", "starsback posstars"}},
        {"service", "tap", {"{Price}|70|", "{need:Rest}||", "{need:Water}|3{kg}|", "||"},
         {"", "starsback posstars", "", ""}},
        {"decoration", "bench", {"{Price}|100|", "{Attractiveness}||", "{Maintenance}|2|", "||"},
         {"", "starsback posstars", "", ""}},
        {"vehicle", "cart", {"||", "||", "||", "||"}, {"", "", "", ""}},
        // No definition: no subject, no rows.
        {"decoration", "missing", {"||", "||", "||", "||"}, {"", "", "", ""}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.folder) + "/" + c.name);
        // The panel is not closed between the cases, so a row left from the previous kind would
        // show up in the comparison.
        Info().ShowObject(c.name, c.folder, true, 0);
        EXPECT_EQ(Rows(), Texts(c.rows));
        EXPECT_EQ((std::vector<std::string>{Drawn(0), Drawn(1), Drawn(2), Drawn(3)}), c.drawn);
        // Holds for the unknown item as well: a build entry does not bring up the shortcoming
        // list.
        EXPECT_FALSE(Info().GetScroll()->IsVisible());
    }
    // The stars of the fence's stability: 0.5 gives 3 of 6 stars, positive at threshold 50.
    Info().ShowObject("wood", "fencetool", true, 0);
    EXPECT_NEAR(Width(u"posstars", 3), Info().GetFullStarsWidth() * 0.5f, 1e-5f);
    // The dragged length prices the stretch: 12 x 2.5 = 30.
    Info().SetFenceLength(2.5f);
    // The total was 0 before a length was set. No refresh is called here, so SetFenceLength
    // redraws the row itself.
    EXPECT_EQ(Row(2), Texts("{TotalCost}|30|"));
    // A kind's caption line.
    Info().ShowObject("zebra", "animal", true, 0);
    // These texts are the captions of the build form; a placed object of a kind can show something
    // else there, as the visitor below does.
    EXPECT_EQ(PanelUtf8(Info().GetCaption2()->GetSourceText()), Texts("{Sex}"));
    Info().ShowObject("hill", "terraform", true, 0);
    EXPECT_EQ(PanelUtf8(Info().GetCaption2()->GetSourceText()), Texts("{Range}"));
    // A placed visitor's second line is its money.
    const auto visitor = Place(50, "visitor", "visitor");
    visitor->AddBoolVariable("visitor", true);
    // Stored as an int64 variable, the kind that the caption reads for money.
    visitor->AddInt64Variable("money", 35);
    Info().ShowObject("visitor", "visitor", false, 50);
    EXPECT_EQ(PanelUtf8(Info().GetCaption2()->GetSourceText()), Texts("{Money}: 35"));
}

// In all three actions two subjects can meet: the entry given by name and folder, and the object
// given by number that carries out the action. ShowObject always comes first, because it clears an
// action that is already running.
TEST_F(ObjectInfoTest, TheThreeActionsShowTheirSubjects)
{
    Define("plant", "orchid", "generequired=200\nattractiveness=3\n");
    Define("plant", "fern", "generequired=0\n");
    Define("marketing", "radio", "maintenance=150\nmarketingrange=3\nmarketingbracket=4\n");
    Define("service", "fishery", "offerfish=1\nofferwater=1\n");
    Define("service", "well", "offerwater=1\n");
    Start();
    ECOSIM().AddGene(42.0f);
    // Read back and cut to a whole number instead of written as 42, since the account need not
    // start at zero and the row shows no fraction.
    const std::string genes = std::to_string(static_cast<int32_t>(ECOSIM().GetGeneAccount()));
    ObjectInfoImpl& info = Info();

    const auto lab = Place(10, "lab", "staffhome");
    lab->AddFloatVariable("gene", 0.0f);
    lab->AddBoolVariable("building", true);
    bool created = false;
    // A reference to the laboratory's own variable. Assigning to it later changes what the next
    // ShowObject and StartResearchMode draw.
    float& progress = lab->CreateFloatVariable("researchprogress", created);
    const auto shed = Place(11, "shed", "staffhome");
    // Has the gene variable like the laboratory but is not marked as a building, which is the
    // difference that leaves it with one row.
    shed->AddFloatVariable("gene", 0.0f);

    struct Research
    {
        uint32_t id;
        const char* entry;
        float progress;
        std::vector<std::string> rows;
        // Expected pictures of row 3 alone, where the progress bar is drawn.
        const char* bar;
    } research[] = {
        {10, "orchid", 0.0f, {"{NeedGene}|200|", "{Attractiveness}||", "{AvailableGene}|" + genes + "|", "{Progress}||"},
         "scaleback posscale"},
        // Progress equal to the requirement: 0 %, both bars of thresholds 0 and 0.
        {10, "orchid", 200.0f, {"{NeedGene}|200|", "{Attractiveness}||", "{AvailableGene}|" + genes + "|", "{Progress}||"},
         "scaleback negscale posscale"},
        // Progress past the requirement stays at 0 %.
        {10, "orchid", 500.0f, {"{NeedGene}|200|", "{Attractiveness}||", "{AvailableGene}|" + genes + "|", "{Progress}||"},
         "scaleback negscale posscale"},
        // No requirement: no bar.
        {10, "fern", 0.0f, {"{NeedGene}|0|", "||", "{AvailableGene}|" + genes + "|", "||"}, ""},
        // Not a building: only the genes available.
        {11, "orchid", 0.0f, {"||", "||", "{AvailableGene}|" + genes + "|", "||"}, ""},
    };
    for (const Research& r : research)
    {
        SCOPED_TRACE(std::string(r.entry) + " " + std::to_string(r.progress));
        // Set before the object is shown, as the bar is computed from the value found then.
        progress = r.progress;
        // The plant is the thing to be researched and the number is the building that does the
        // research.
        info.ShowObject(r.entry, "plant", false, r.id);
        info.StartResearchMode();
        EXPECT_TRUE(info.IsResearchMode());
        EXPECT_EQ(Rows(), Texts(r.rows));
        EXPECT_EQ(Drawn(3), r.bar);
    }
    // The bar shows the part still to do: (200 - 50) / 200 = 75 percent. By the same rule 0 gives
    // a full bar and 200 an empty one.
    progress = 50.0f;
    info.ShowObject("orchid", "plant", false, 10);
    info.StartResearchMode();
    EXPECT_FALSE(Shown(u"averagescale", 3)); // 75 % with thresholds 0 and 0 is high
    EXPECT_EQ(PanelUtf8(info.GetTablePicture(u"posscale", 3)->GetHintText()), Texts("75{Percent}"));

    // Marketing needs no placed object; the entry by itself supplies all the rows.
    info.ShowObject("radio", "marketing", false, 0);
    info.StartMarketingMode();
    EXPECT_EQ(Rows(), Texts({"{Maintenance}|150|", "{marketingrange}|3|", "{marketingbracket}||",
                             "||"}));
    // The bracket of 4 has no number in its row and appears as stars.
    EXPECT_EQ(Drawn(2), "starsback posstars");

    const auto pond = Place(12, "fishery", "service");
    pond->AddBoolVariable("foodproduction", true);
    // A fraction is used because the production row keeps it, 30.5, while the stock row below is
    // cut to whole numbers.
    pond->AddFloatVariable("prodfishpermonth", 30.5f);
    pond->AddFloatVariable("prodfishsize", 100.0f);
    pond->AddUShortVariable("feefish", 3);
    pond->AddInt64Variable("feefishtotal", 900);
    ECOSIM().AddFish(12.75f);
    // Taken from the account after the addition, so the expected text is right whatever stock the
    // game starts with.
    const std::string fish = std::to_string(static_cast<int32_t>(ECOSIM().GetFishAccount()));
    const std::string water = std::to_string(static_cast<int32_t>(ECOSIM().GetWaterAccount()));
    info.ShowObject("fishery", "service", false, 12);
    info.StartFoodProductionMode(false);
    // Fish before water, in kilograms.
    EXPECT_EQ(Rows(), Texts({"{Production}/{Month}||30.5", "{Cost}|3/{kg}|", "{TotalCost}|900|",
                             "{CurrentStock}|" + fish + " {kg}|"}));
    // The fishery offers fish and water but produces one of them, fish. It therefore has one pair
    // of buttons, and the second pair stays hidden.
    EXPECT_TRUE(info.GetIncrease(0)->IsVisible());
    EXPECT_TRUE(info.GetDecrease(0)->IsVisible());
    EXPECT_FALSE(info.GetIncrease(1)->IsVisible());

    const auto spring = Place(13, "well", "service");
    // Enough for the stock row: the well has no production figures, and row 3 is still filled from
    // the account.
    spring->AddBoolVariable("foodproduction", true);
    info.ShowObject("well", "service", false, 13);
    info.StartFoodProductionMode(false);
    // Water is counted in litres, the one unit here that differs from the kilograms of the fish.
    EXPECT_EQ(Row(3), Texts("{CurrentStock}|" + water + " {Liter}|"));
    // Without FOODPRODUCTION: empty rows, no buttons.
    info.ShowObject("well", "service", false, 11);
    // Number 11 is the shed, which has no "foodproduction". The mode may be started on it, but it
    // leaves the panel without rows or buttons.
    info.StartFoodProductionMode(false);
    EXPECT_EQ(Rows(), std::vector<std::string>(4, "||"));
    EXPECT_FALSE(info.GetIncrease(0)->IsVisible());
}

TEST_F(ObjectInfoTest, ProductionButtonsStepByTenWithinTenAndTheSize)
{
    // The offered need selects the product, and with it the variables whose names begin with
    // "prodforage".
    Define("service", "farm", "offerforage=1\n");
    Start();
    ObjectInfoImpl& info = Info();
    const auto farm = Place(20, "farm", "service");
    farm->AddBoolVariable("foodproduction", true);
    bool created = false;
    // References into the farm, so the test can set a starting point before a press and read the
    // result directly after it.
    float& perMonth = farm->CreateFloatVariable("prodforagepermonth", created);
    float& size = farm->CreateFloatVariable("prodforagesize", created);
    info.ShowObject("farm", "service", false, 20);
    info.StartFoodProductionMode(false);

    struct Case
    {
        bool increase;
        // Monthly amount before the press, the farm's upper limit and the amount expected
        // afterwards.
        float before, size, after;
    } cases[] = {
        {true, 5.0f, 100.0f, 15.0f},  {false, 15.0f, 100.0f, 10.0f},
        {false, 10.0f, 100.0f, 10.0f}, {true, 95.0f, 100.0f, 100.0f},
        {true, 5.0f, 8.0f, 8.0f},     {false, 5.0f, 8.0f, 8.0f},
    };
    // A step is 10, the floor is 10 and the ceiling is the size: 5 + 10 = 15, 15 - 10 = 5 is
    // raised to 10, and 95 + 10 = 105 is cut to 100. With a size of 8 the ceiling wins over the
    // floor, so 5 ends at 8 with either button.
    for (const Case& c : cases)
    {
        perMonth = c.before;
        size = c.size;
        GraphicButton* button = c.increase ? info.GetIncrease(0) : info.GetDecrease(0);
        // Goes through the button's event and not straight to the handler, so the connection made
        // at Init is tested too.
        button->FireEvent(GUIBase::EventLeftPressed);
        EXPECT_EQ(perMonth, c.after) << c.increase << " " << c.before << " " << c.size;
    }
    // The row shows the new figure; outside the production mode the buttons change nothing.
    EXPECT_EQ(Row(0), Texts("{Production}/{Month}||8"));
    // Showing the farm again ends the production mode. The handler is then called directly, as its
    // own check of the mode has to stop it.
    info.ShowObject("farm", "service", false, 20);
    info.IncreasePressed(nullptr);
    EXPECT_EQ(perMonth, 8.0f);
}

TEST_F(ObjectInfoTest, ShortcomingsListFromTheScrollPositionWithTheirArguments)
{
    Start();
    ObjectInfoImpl& info = Info();
    // Object 30 stays without messages and 31 receives them, so both states of the list are seen
    // in one test.
    Place(30);
    Place(31);
    info.ShowObject("thing", "special", false, 30);
    ScrollBar* scroll = info.GetScroll();
    // Start values that no valid range has, so a call that fills in nothing would be noticed.
    int32_t low = -1, high = -1;
    // No message: range 0 .. 0, disabled, empty.
    scroll->GetThumbRange(low, high);
    EXPECT_EQ(high, 0);
    // With nothing to scroll the bar is disabled, while the text field stays visible and empty.
    EXPECT_TRUE(scroll->IsDisabled());
    EXPECT_TRUE(info.GetShortcomingText()->IsVisible());
    EXPECT_EQ(PanelUtf8(info.GetShortcomingText()->GetSourceText()), "");

    MessageSystemImpl& messages = MESSAGESYSTEM();
    LANGUAGE().SelectOrCreateFolder(u"Shortcoming");
    // The signs are filled from left to right with the message's arguments: 7 and "B" give "7 and
    // B". The key "plain" gets no text at all, and the list then shows the key itself.
    LANGUAGE().SetText(u"two", u"# and #", 0);
    LANGUAGE().SetText(u"one", u"just #", 0);
    // The back gets "plain" and "one", the front "two".
    messages.AddObjectMessage(u"plain", 31);
    messages.AddObjectMessageWithName(u"one", 31, u"A");
    messages.AddObjectMessage2(u"two", 31, 7, u"B");
    scroll->SetThumbPos(5); // left over from another object
    // Showing an object adapts the scroll range to its messages and pulls a position beyond it
    // back to the end, here from 5 to 2.
    info.ShowObject("thing", "special", false, 31);
    scroll->GetThumbRange(low, high);
    // Three messages give the positions 0 to 2, one per message.
    EXPECT_EQ(high, 2);
    EXPECT_FALSE(scroll->IsDisabled());
    EXPECT_EQ(scroll->GetThumbPos(), 2);
    // The position is the index of the first line shown. From 2 on, only the last message is left.
    EXPECT_EQ(PanelUtf8(info.GetShortcomingText()->GetSourceText()), "just A\n");
    scroll->SetThumbPos(0);
    // Moving the thumb from code does not redraw the list; ShowShortcomings does.
    info.ShowShortcomings();
    EXPECT_EQ(PanelUtf8(info.GetShortcomingText()->GetSourceText()), "7 and B\nplain\njust A\n");

    // Three parameters: skipped with a debug entry each time, the next lines still shown.
    const auto entries = [this]
    {
        const std::string debug = LogText("debug.log");
        size_t count = 0;
        // Each search starts one character after the last hit, so the loop moves forward and ends
        // when find returns npos.
        for (size_t at = debug.find("Messagesystem has more than 2 Parameters!");
             at != std::string::npos;
             at = debug.find("Messagesystem has more than 2 Parameters!", at + 1))
            ++count;
        return count;
    };
    // The log may already hold such entries, so the test compares with this count and not with
    // zero.
    const size_t before = entries();
    // The accessor gives a read-only reference to the live list. The cast allows a message with
    // three parameters to be put in, which the calls used above do not produce.
    auto& list = const_cast<MessageSystemImpl::ObjectMessages&>(messages.GetObjectMessages(31));
    // Placed between "two" and "plain", so the lines after it show that the loop skips the entry
    // and goes on.
    list.insert(list.begin() + 1, ObjectMessage{u"three", {u"x", u"y", u"z"}});
    info.ShowShortcomings();
    EXPECT_EQ(PanelUtf8(info.GetShortcomingText()->GetSourceText()), "7 and B\nplain\njust A\n");
    info.ShowShortcomings();
    // ShowShortcomings ran twice since the count was taken, and each run logs the skipped message
    // anew.
    EXPECT_EQ(entries(), before + 2);
}

TEST_F(ObjectInfoTest, ExitDeselectsAndTheHelpFollowsTheShownThing)
{
    Define("animal", "zebra", "animal=1\nuseforage=2\n");
    Define("decoration", "bench", "price=1\n");
    Start();
    ObjectInfoImpl& info = Info();
    info.ShowObject("zebra", "animal", true, 0);
    // The help has to be open on the zebra before the panel changes its subject; the next
    // ShowObject is then expected to redirect it.
    GUIHELP().ShowTemplateHelp("zebra", "animal");
    ASSERT_TRUE(GUIHELP().GetLayer()->IsVisible());
    // Kept for the comparison below, which must find a different object after the bench is shown.
    const auto shownBefore = GUIHELP().GetShownObject();
    info.ShowObject("bench", "decoration", true, 0);
    // The open help is pointed at the new thing (a bench opens nothing, but is held).
    EXPECT_NE(GUIHELP().GetShownObject(), shownBefore);
    EXPECT_EQ(GUIHELP().GetShownObject()->GetName(), "bench");

    // The counter runs on through the test, so the difference is checked and not the number.
    const int before = hudtest::DeselectCount();
    // One click on the exit button has three effects to check: a single deselect, a closed panel
    // and a closed help window.
    info.GetExitButton()->FireEvent(GUIBase::EventLeftClick);
    EXPECT_EQ(hudtest::DeselectCount(), before + 1);
    EXPECT_FALSE(Open());
    EXPECT_FALSE(GUIHELP().GetLayer()->IsVisible());
}
} // namespace
