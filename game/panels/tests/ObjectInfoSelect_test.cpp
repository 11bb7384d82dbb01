// The selection panel on its real layout in a started game: the default tab per kind and the
// tab background against the shortcoming list, the widget sets, the open and locked states,
// the name field (a staff home renames its staff member), the amount buttons, cell mode; and
// the value formatter's order of tests and rules as a table over objects made in code.
#include "game/panels/ObjectInfoSubPanels.h"

#include "game/panels/tests/PanelTestSupport.h"

#include "game/ai/AISystemImpl.h"
#include "game/ai/GlobalDateImpl.h"
#include "game/construction/LinkedObjects.h"
#include "game/economy/EcoSimImpl.h"
#include "game/editor/LeveleditorImpl.h"
#include "game/gui/EditBox.h"
#include "game/gui/GraphicButton.h"
#include "game/gui/Layer.h"
#include "game/gui/Picture.h"
#include "game/gui/ScrollBar.h"
#include "game/gui/Text.h"
#include "game/panels/ObjectInfoImpl.h"
#include "game/world/ParameterKeys.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace
{
using paneltest::PanelUtf8;
using paneltest::Texts;

// Fixture for the selection panel. The helpers read widgets of the two panel singletons, so a test
// calls Start, makes objects with Make, shows them through Info().ShowObject and then reads back
// what Panel() and Info() hold. Changing a variable, a tab or the editor flag does not redraw by
// itself here; the tests follow such a change with Refresh, TabPressed or UpdateValues.
class ObjectInfoSelectTest : public paneltest::PanelTest
{
protected:
    // The editor flag, the day length and the tick count sit in global objects that outlive a
    // test. Resetting them here rather than at the end of a test body also covers a body that an
    // ASSERT leaves early.
    void TearDown() override
    {
        LEVELEDITOR().SetActive(false);
        GLOBALDATE().SetTicksPerDay(m_TicksPerDay);
        // The tick count goes back to zero, while the day length goes back to the value saved in
        // m_TicksPerDay.
        AISYSTEM().SetTickCount(0);
        PanelTest::TearDown();
    }
    static ObjectInfoSelectImpl& Panel() { return OBJECTINFOSELECT(); }
    static ObjectInfoImpl& Info() { return OBJECTINFO(); }
    // A null widget counts as hidden, so EXPECT_FALSE(Visible(...)) holds for a hidden widget and
    // for an absent one alike.
    static bool Visible(const GUIBase* widget) { return widget && widget->IsVisible(); }
    static bool TabVisible(const char16_t* name) { return Visible(Panel().GetTab(name)); }
    // Dereferences the tab without a test, so the name has to be one that the layout really has.
    static bool TabChecked(const char16_t* name) { return Panel().GetTab(name)->IsChecked(); }
    // Only this tab checked.
    static void Check(const char16_t* name)
    {
        // Walks the full list of tab names and compares by content, as two equal literals need not
        // share an address. A null name unchecks all of the listed tabs. A tab that is added to
        // the panel must be added here too, or it stays checked beside the wanted one. Setting the
        // check marks does not draw rows; the caller has to trigger that.
        for (const char16_t* tab :
             {u"animalenvironment", u"animalfood", u"animallack", u"animalmotion",
              u"animalsocialbehav", u"objectcosts", u"plantenvironment", u"plantfood",
              u"plantlack", u"staffactivity", u"stafflack", u"visitorbuttonname", u"visitorinfo",
              u"visitorlack", u"visitorneeds", u"visitoractionneeds", u"generalinfo"})
            Panel().GetTab(tab)->SetChecked(name && std::u16string(name) == tab);
    }
    static std::string Row(size_t r)
    {
        // Joins label, first value and second value as "label|a|b". A row with no text therefore
        // reads "||", which is what the tables below use for an unused row.
        return PanelUtf8(Info().GetLabel(r)->GetSourceText()) + "|" +
               PanelUtf8(Info().GetValueA(r)->GetSourceText()) + "|" +
               PanelUtf8(Info().GetValueB(r)->GetSourceText());
    }
    static std::string Drawn(size_t row)
    {
        // Collects the visible pictures in the fixed order of this list, separated by one space.
        // The backgrounds scaleback and starsback are left out, so a star rating reads just
        // "posstars", while a training bar reads "postrained deftrained" because deftrained is in
        // the list.
        std::string drawn;
        for (const char16_t* table :
             {u"negscale", u"averagescale", u"posscale", u"negstars", u"posstars",
              u"negtrained", u"postrained", u"deftrained"})
        {
            Picture* picture = Info().GetTablePicture(table, row);
            if (picture && picture->IsVisible())
                drawn += (drawn.empty() ? "" : " ") + PanelUtf8(table);
        }
        return drawn;
    }
    static float Width(const char16_t* table, size_t row)
    {
        // The picture must exist. The width is in the same unit as GetFullStarsWidth, so the tests
        // compare it as a share of that width and not as a fixed number.
        float width = 0.0f, height = 0.0f;
        Info().GetTablePicture(table, row)->GetSize(width, height);
        return width;
    }
    // A placed object of the folder with variables set by the function.
    static std::shared_ptr<GameObject> Make(uint32_t id, const std::string& name,
                                            const std::string& folder)
    {
        // Variables are added by the caller to the returned object, before the ShowObject or
        // Refresh that is to see them.
        return Place(id, name, folder);
    }

    // Initialised when the fixture object is constructed, hence before a test body can change the
    // day length; TearDown writes it back.
    int64_t m_TicksPerDay = GLOBALDATE().GetTicksPerDay();
};

TEST_F(ObjectInfoSelectTest, TheDefaultTabFollowsTheKindAndDecidesTheTabBackground)
{
    Start();
    ASSERT_TRUE(Panel().IsInitialised());
    EXPECT_TRUE(Panel().HasPieMenu());
    struct Case
    {
        // Name of the bool variable that marks the kind. It can differ from the folder: the
        // service case is marked with "building".
        const char* bool_;
        const char* folder;
        const char16_t* tab;
        // Expected tab background. The scroll bar of the shortcoming list is expected to be its
        // exact opposite, so one flag covers both checks.
        bool tabBack;
    };
    const Case cases[] = {
        {"animal", "animal", u"animallack", false},
        {"plant", "plant", u"plantlack", false},
        {"visitor", "visitor", u"visitorlack", false},
        {"staff", "staff", u"stafflack", false},
        {"building", "service", u"objectcosts", true},
    };
    // Incremented before use, so the cases get the numbers 11 to 15 in table order. The last step
    // of the test relies on this when it shows 11 again as the animal; a new first row in the
    // table would break it.
    uint32_t id = 10;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.folder);
        const auto object = Make(++id, "thing", c.folder);
        // Has to be set before ShowObject, because the default tab is chosen from the object's
        // kind at that moment.
        object->AddBoolVariable(c.bool_, true);
        Panel().GetTab(u"animalfood")->SetChecked(true); // cleared by the default
        Info().ShowObject("", "", false, id);
        EXPECT_TRUE(TabChecked(c.tab));
        EXPECT_FALSE(TabChecked(u"animalfood"));
        EXPECT_EQ(Info().IsTabBackShown(), c.tabBack);
        EXPECT_EQ(Info().GetScroll()->IsVisible(), !c.tabBack); // the shortcoming list
        EXPECT_TRUE(Panel().IsShown());
    }
    // A click on another tab of the animal brings the tab background back.
    Info().ShowObject("", "", false, 11);
    // Check moves the check mark as a click would, but leaves the background alone. TabPressed is
    // the reaction to the click and brings the change about.
    Check(u"animalfood");
    Panel().TabPressed();
    EXPECT_TRUE(Info().IsTabBackShown());
}

// One panel is reused for a row of different objects, so each block also shows that nothing of the
// previous object's widget set stays behind. The account is put back to 0 after the blocks that
// make it negative, because it would influence the pictures of the next object.
TEST_F(ObjectInfoSelectTest, WidgetSetsSexAndOpenStateFollowTheObject)
{
    Start();
    // An animal: its tabs, its sex, the help button; no costs.
    const auto zebra = Make(2, "zebra", "animal");
    zebra->AddBoolVariable("animal", true);
    // Sex 0 is drawn with the female picture and 1 with the male one; the test checks that exactly
    // one of the two is visible.
    zebra->AddShortVariable("sex", 0);
    Info().ShowObject("", "", false, 2);
    EXPECT_TRUE(TabVisible(u"animalfood"));
    EXPECT_FALSE(TabVisible(u"plantlack"));
    EXPECT_FALSE(TabVisible(u"staffactivity"));
    EXPECT_TRUE(Visible(Panel().GetAnimalFemale()));
    EXPECT_FALSE(Visible(Panel().GetAnimalMale()));
    EXPECT_TRUE(Visible(Panel().GetLexicon()));
    EXPECT_FALSE(TabVisible(u"objectcosts"));
    *zebra->FindShortVariable(SEX) = 1;
    // Writing through the pointer from FindShortVariable does not inform the panel. A refresh
    // redraws the widgets for the object that is already shown.
    Info().Refresh(true);
    EXPECT_TRUE(Visible(Panel().GetAnimalMale()));
    EXPECT_FALSE(Visible(Panel().GetAnimalFemale()));

    // A service with its open state, costs tab with MAINTENANCE, general tab.
    const auto stand = Make(3, "snackstand", "service");
    stand->AddBoolVariable("building", true);
    // With the money check passing, this flag picks the picture: true shows the unlocked one and
    // hides the locked one, false the other way round.
    stand->AddBoolVariable("open", true);
    stand->AddLongVariable("maintenance", 50);
    Info().ShowObject("", "", false, 3);
    EXPECT_TRUE(Visible(Panel().GetObjectUnlocked()));
    EXPECT_FALSE(Visible(Panel().GetObjectLocked()));
    EXPECT_TRUE(TabVisible(u"objectcosts"));
    EXPECT_TRUE(TabVisible(u"generalinfo"));
    EXPECT_FALSE(Visible(Panel().GetLexicon()));
    // Its money checks fail (maintenance needs flop level 4): both pictures keep the costs
    // set's visibility.
    ECOSIM().SetMoneyAccount(-1);
    // The flag "open" is still true here. The negative account alone changes the result, from one
    // visible picture to both.
    Info().Refresh(true);
    EXPECT_TRUE(Visible(Panel().GetObjectUnlocked()));
    EXPECT_TRUE(Visible(Panel().GetObjectLocked()));
    // With the account at 0 the check passes again, so the next refresh is decided by the open
    // flag.
    ECOSIM().SetMoneyAccount(0);
    *stand->FindBoolVariable(OPEN) = false;
    Info().Refresh(true);
    EXPECT_TRUE(Visible(Panel().GetObjectLocked()));
    EXPECT_FALSE(Visible(Panel().GetObjectUnlocked()));

    // A fence building named "entrance" has no general tab; one of another name has.
    const auto entrance = Make(4, "entrance", "fence");
    // No "open" and no "maintenance" are added. The first leaves both lock pictures visible, the
    // second goes with the hidden costs tab below.
    entrance->AddBoolVariable("building", true);
    Info().ShowObject("", "", false, 4);
    EXPECT_FALSE(TabVisible(u"generalinfo"));
    // No OPEN: both pictures keep the costs set's visibility.
    EXPECT_TRUE(Visible(Panel().GetObjectLocked()));
    EXPECT_TRUE(Visible(Panel().GetObjectUnlocked()));
    EXPECT_FALSE(TabVisible(u"objectcosts"));
    // Same folder and same variables as the entrance, so the name is the one thing that can
    // account for the general tab.
    const auto gate = Make(5, "gate", "fence");
    gate->AddBoolVariable("building", true);
    Info().ShowObject("", "", false, 5);
    EXPECT_TRUE(TabVisible(u"generalinfo"));

    // A building outside the costs folders whose money checks fail shows neither picture.
    const auto lab = Make(6, "lab", "special");
    // The object is marked open, yet with the account at -1 and a "maxfee" set the unlocked
    // picture must not appear either.
    lab->AddBoolVariable("open", true);
    lab->AddLongVariable("maxfee", 5);
    ECOSIM().SetMoneyAccount(-1);
    Info().ShowObject("", "", false, 6);
    EXPECT_FALSE(Visible(Panel().GetObjectLocked()));
    EXPECT_FALSE(Visible(Panel().GetObjectUnlocked()));
    // Restores the account before the cell mode block.
    ECOSIM().SetMoneyAccount(0);

    // Cell mode hides the name and every tab.
    Info().ShowCell(-1.0e7f, -1.0e7f);
    // The lab was the last thing shown. The coordinates lie far outside the world, so the cell
    // itself has nothing that could bring a name or a tab back.
    EXPECT_FALSE(Visible(Panel().GetNameBox()));
    EXPECT_FALSE(TabVisible(u"generalinfo"));
    EXPECT_FALSE(TabVisible(u"objectcosts"));
    EXPECT_FALSE(Visible(Panel().GetLexicon()));
}

// Follows NameChanged through its three targets: the shown object itself, the staff member linked
// to a staff home, and nothing at all when the object has no name variable. In each block
// ShowObject fills the field first, since it also settles which object the typed text belongs to.
TEST_F(ObjectInfoSelectTest, TheNameFieldRenamesTheObjectOrAStaffHomesKeeper)
{
    Start();
    const auto zebra = Make(2, "zebra", "animal");
    zebra->AddBoolVariable("animal", true);
    *zebra->FindWStringVariable(OBJECTNAME) = u"Zara"; // placed objects carry their name
    Info().ShowObject("", "", false, 2);
    // The same edit box serves all objects, so the pointer is taken once and read again after each
    // ShowObject.
    EditBox* name = Panel().GetNameBox();
    ASSERT_TRUE(Visible(name));
    EXPECT_EQ(PanelUtf8(name->GetSourceText()), "Zara");
    // The same text again changes nothing; a new one renames and marks the name as the user's.
    Panel().NameChanged();
    EXPECT_FALSE(zebra->GetBoolVariable(OBJECTNAMEUSERDEFINED));
    // Setting the text does not run the panel's handler; the test calls NameChanged itself, as the
    // field would after typing.
    name->SetSourceText(u"Zoe");
    Panel().NameChanged();
    // Output argument that the lookup asks for. The tests judge the returned value and do not look
    // at the flag.
    bool found = false;
    EXPECT_EQ(PanelUtf8(zebra->FindWStringVariable(OBJECTNAME, found)), "Zoe");
    EXPECT_TRUE(zebra->GetBoolVariable(OBJECTNAMEUSERDEFINED));

    // A staff home shows and renames the staff member linked to it.
    const auto home = Make(3, "keeperhome", "staffhome");
    home->AddBoolVariable("building", true);
    *home->FindWStringVariable(OBJECTNAME) = u"Home";
    const auto keeper = Make(4, "keeper", "staff");
    keeper->AddBoolVariable("staff", true);
    *keeper->FindWStringVariable(OBJECTNAME) = u"Kim";
    // The home comes first and the keeper second. The link has to exist before ShowObject, which
    // otherwise would find no staff member to name.
    LinkedObjects::Link(3, 4);
    Info().ShowObject("", "", false, 3);
    // The home has a name of its own, "Home", but the field gives the keeper's name precedence.
    EXPECT_EQ(PanelUtf8(name->GetSourceText()), "Kim");
    name->SetSourceText(u"Kai");
    Panel().NameChanged();
    EXPECT_EQ(PanelUtf8(keeper->FindWStringVariable(OBJECTNAME, found)), "Kai");
    // The typed text must reach one of the two objects and no more: the keeper becomes "Kai" and
    // the home stays "Home".
    EXPECT_EQ(PanelUtf8(home->FindWStringVariable(OBJECTNAME, found)), "Home");
    // Differs from the direct rename above, where the zebra was marked: a rename by way of the
    // home sets the mark on neither object.
    EXPECT_FALSE(keeper->GetBoolVariable(OBJECTNAMEUSERDEFINED));
    EXPECT_FALSE(home->GetBoolVariable(OBJECTNAMEUSERDEFINED));

    // Without OBJECTNAME the field shows the item name and typing renames nothing.
    const auto bench = Make(5, "bench", "decoration");
    // Placed objects come with a name variable, so it has to be removed to reach this case.
    bench->RemoveWStringVariable("objectname");
    Info().ShowObject("", "", false, 5);
    EXPECT_EQ(PanelUtf8(name->GetSourceText()), "bench");
    name->SetSourceText(u"Seat");
    Panel().NameChanged();
    // Typing must not create the variable on an object that lacks it.
    EXPECT_FALSE(bench->HasWStringVariable(OBJECTNAME));
    EXPECT_FALSE(bench->GetBoolVariable(OBJECTNAMEUSERDEFINED));
}

// The buttons need two conditions together, an active level editor and an object of the special
// folder. The first block changes the editor flag with the object fixed, the last one changes the
// folder with the editor still active.
TEST_F(ObjectInfoSelectTest, AmountButtonsOfSpecialObjectsInTheEditorOnly)
{
    Start();
    const auto special = Make(2, "crate", "special");
    special->AddULongVariable("amount", 0);
    Info().ShowObject("", "", false, 2);
    EXPECT_FALSE(Visible(Panel().GetIncrease()));
    LEVELEDITOR().SetActive(true);
    // Activating the editor does not touch the open panel; the refresh makes the buttons appear.
    Info().Refresh(true);
    EXPECT_TRUE(Visible(Panel().GetIncrease()));
    EXPECT_TRUE(Visible(Panel().GetDecrease()));
    Panel().DecreasePressed();
    bool found = false;
    // The amount is unsigned, so a decrease at 0 has to stop there. Plain subtraction would wrap
    // round to 4294967295.
    EXPECT_EQ(special->FindULongVariable(AMOUNT, found), 0u);
    Panel().IncreasePressed();
    Panel().IncreasePressed();
    Panel().DecreasePressed();
    // From 0 the two increases lead to 2 and the decrease back to 1.
    EXPECT_EQ(special->FindULongVariable(AMOUNT, found), 1u);
    // No refresh stands between the button and this check: pressing it also updates the row.
    EXPECT_EQ(Row(0), Texts("{amount}|1|"));
    // Another folder in the editor: no amount buttons.
    Make(3, "bench", "decoration")->AddULongVariable("amount", 2);
    Info().ShowObject("", "", false, 3);
    // The bench has an amount as well and the editor is still on, so the folder alone keeps the
    // buttons hidden. TearDown turns the editor off.
    EXPECT_FALSE(Visible(Panel().GetIncrease()));
}

// ---- value rules ------------------------------------------------------------------------------

struct FormatCase
{
    // Goes into the failure trace only; the object itself is named "thing" in every case.
    const char* name;
    const char* folder;
    // Runs on the placed object before it is shown, so the variables take part in choosing the
    // default tab.
    std::function<void(GameObject&)> setUp;
    const char16_t* tab; // checked before the rows are drawn; null: the default tab
    // Expected texts of the four rows as Row joins them. Names in braces are resolved by Texts
    // before the comparison.
    std::vector<std::string> rows;
    // One entry per row in the form that Drawn returns, compared as written.
    std::vector<std::string> drawn;
    // Left empty, it demands that the second caption line is empty; it does not switch the check
    // off.
    std::string caption2 = "";
};

// A case's object variables; each value's type picks the variable's kind.
struct Var
{
    // Points at a string literal in the tables, so copying a Var shares the text and needs no
    // ownership.
    const char* name;
    std::variant<bool, int32_t, uint32_t, int64_t, float> value;
};
// The C++ type of the literal decides which kind of variable is made: 100 becomes a long,
// uint32_t{7} an unsigned long, int64_t{1000} an int64 and 0.5f a float. A wrong literal type
// would add a variable of another kind under the same name.
std::function<void(GameObject&)> Vars(std::vector<Var> vars)
{
    // The list is moved into the closure, because the returned function is stored in the table and
    // runs long after the argument is gone.
    return [vars = std::move(vars)](GameObject& o)
    {
        for (const Var& var : vars)
            std::visit(
                [&](auto value)
                {
                    using T = decltype(value);
                    // Tests for the exact type, since bool and the integer types convert into one
                    // another silently. The final else can be reached by float alone, the one
                    // alternative left; another alternative in the variant needs its own branch.
                    if constexpr (std::is_same_v<T, bool>)
                        o.AddBoolVariable(var.name, value);
                    else if constexpr (std::is_same_v<T, int32_t>)
                        o.AddLongVariable(var.name, value);
                    else if constexpr (std::is_same_v<T, uint32_t>)
                        o.AddULongVariable(var.name, value);
                    else if constexpr (std::is_same_v<T, int64_t>)
                        o.AddInt64Variable(var.name, value);
                    else
                        o.AddFloatVariable(var.name, value);
                },
                var.value);
    };
}

// Adds the table runner to the selection fixture. Both tables go through the same steps, and a
// case states complete expectations for four rows, so a text or picture left from the case before
// makes it fail.
class ObjectInfoFormatTest : public ObjectInfoSelectTest
{
protected:
    // Expects a started game, and any clock setting already made. Each case is checked on an
    // object of its own while the panel is carried over from case to case.
    void Run(const std::vector<FormatCase>& cases)
    {
        // The first object gets number 101. Objects that a test places beside its table must stay
        // clear of this range, as 50 and 51 do below.
        uint32_t id = 100;
        for (const FormatCase& c : cases)
        {
            SCOPED_TRACE(c.name);
            const auto object = Make(++id, "thing", c.folder);
            c.setUp(*object);
            Info().ShowObject("", "", false, id);
            // The tab has to be checked after ShowObject, because that call selects the default
            // tab and would undo the choice. UpdateValues then draws the rows for the tab now
            // checked.
            if (c.tab)
                Check(c.tab);
            Info().UpdateValues();
            EXPECT_EQ((std::vector<std::string>{Row(0), Row(1), Row(2), Row(3)}), Texts(c.rows));
            EXPECT_EQ((std::vector<std::string>{Drawn(0), Drawn(1), Drawn(2), Drawn(3)}),
                      c.drawn);
            // "#" in the caption stands for the object's sale value.
            std::string caption = Texts(c.caption2);
            // The expected amount comes from GetSaleValue for the same object, so the table stays
            // valid when the pricing rule changes. Just the first "#" is replaced.
            if (const size_t hash = caption.find('#'); hash != std::string::npos)
                caption.replace(hash, 1, std::to_string(GetSaleValue(object)));
            EXPECT_EQ(PanelUtf8(Info().GetCaption2()->GetSourceText()), caption);
        }
    }
    // Four rows without any text, in the form of Row.
    static const std::vector<std::string> kEmpty;
    // Four rows without any visible picture, in the form of Drawn.
    static const std::vector<std::string> kNone;
};
const std::vector<std::string> ObjectInfoFormatTest::kEmpty = {"||", "||", "||", "||"};
const std::vector<std::string> ObjectInfoFormatTest::kNone = {"", "", "", ""};

using V = std::vector<std::string>;

TEST_F(ObjectInfoFormatTest, LivingObjectsByTabAndKind)
{
    Start();
    // Ten ticks per day keep the times in the table readable: a duration in days times 10 gives
    // ticks. The clock is set before Run because ages and visit times are measured against it.
    GLOBALDATE().SetTicksPerDay(10);
    // 3000 ticks at 10 per day are day 300.
    AISYSTEM().SetTickCount(10 * 30 * 10); // day 300
    // Matches the pregnant case: 2 months of 30 days are 60 days, 150 ticks of gestation are 15
    // days, so 45 remain.
    const std::string birth = PanelUtf8(LANGUAGE().GetTextWithArgument(u"Birth", u"45"));
    // Matches the young animal: 30 days of hatching less 100 ticks, or 10 days of life, leave 20.
    const std::string hatch = PanelUtf8(LANGUAGE().GetTextWithArgument(u"Hatch", u"20"));
    // Some rows traced: 4000 ticks of life are 400 days, shown as 1 year. A copulate satisfaction
    // of 0.25 is drawn as 0.75 and so positive. Forage of 12 with decay 0.25 gives 12 x 0.7 = 8.4.
    // A tired staff member has 0.5 work plus 0.75 missing rest, 1.25, capped at 100 percent; with
    // rest at 0.7 the work of 0.6 stands alone as 60.
    const std::vector<FormatCase> cases = {
        {"animal environment", "animal",
         Vars({{"animal", true},
               {"sathillyness", 0.6f},
               {"minhillyness", 1.0f},
               {"satground", 1.0f},
               {"satfreespace", 0.0f}}),
         u"animalenvironment", V{"{highland}||", "{Ground}||", "||", "{Freespace}||"},
         V{"averagescale", "posscale", "", "negscale"}},
        {"water animal: no hill row", "animal",
         Vars({{"animal", true},
               {"waternavigator", true},
               {"sathillyness", 0.6f},
               {"minhillyness", 0.0f},
               {"sattemperature", 0.5f}}),
         u"animalenvironment", V{"||", "||", "{Temperature}||", "||"},
         V{"", "", "averagescale", ""}},
        {"animal motion: dive and preen never, the first four in code order", "animal",
         [](GameObject& o)
         {
             o.AddBoolVariable("animal", true);
             // Dive and preen are added first and still produce no row. Run, jump, climb and swim
             // fill the four rows, so play, the fifth drawable need, finds no place.
             for (const char* need : {"satdive", "satpreen", "satrun", "satjump", "satclimb",
                                      "satswim", "satplay"})
                 o.AddFloatVariable(need, 0.3f);
         },
         u"animalmotion", V{"{need:Run}||", "{need:Jump}||", "{need:Climb}||", "{need:Swim}||"},
         V{"averagescale", "averagescale", "averagescale", "averagescale"}},
        {"animal food: bars against 50", "animal",
         Vars({{"animal", true}, {"satforage", 0.4f}, {"satfruit", 0.7f}}), u"animalfood",
         V{"{need:Forage}||", "{need:Fruit}||", "||", "||"}, V{"negscale", "posscale", "", ""}},
        {"animal social: age, herd, cleanother, copulate as 1 - satisfaction", "animal",
         Vars({{"animal", true},
               {"lifecount", int64_t{400 * 10}},
               {"satherdsize", 0.9f},
               {"satcleanother", 0.3f},
               {"satcopulate", 0.25f}}),
         u"animalsocialbehav",
         V{"{Age}|1 {Years}|", "{HerdSize}||", "{need:Cleanother}||", "{need:Copulate}||"},
         V{"", "averagescale", "averagescale", "posscale"}},
        {"pregnant animal: days to birth", "animal",
         [](GameObject& o)
         {
             o.AddBoolVariable("animal", true);
             // Would give a copulate row with a bar in an animal that is not pregnant; here the
             // birth line takes that place and no bar is drawn.
             o.AddFloatVariable("satcopulate", 0.25f);
             o.AddLongVariable("durationgestation", 2);      // 60 days
             o.AddInt64Variable("gestationcount", 15 * 10); // 15 days in
         },
         u"animalsocialbehav", V{"||", "||", birth + "||", "||"}, kNone},
        {"young animal in its hatch period: days to hatch", "animal",
         [](GameObject& o)
         {
             o.AddBoolVariable("animal", true);
             o.AddFloatVariable("satcopulate", 0.25f);
             // With -1 the birth line does not apply, and the hatch period decides the text.
             o.AddInt64Variable("gestationcount", -1);
             o.AddLongVariable("durationhatch", 1);   // 30 days
             // Ten days of life also explain the "0 {Years}" in the first row of this case.
             o.AddInt64Variable("lifecount", 10 * 10); // 10 days old
         },
         u"animalsocialbehav", V{"{Age}|0 {Years}|", "||", hatch + "||", "||"}, kNone},
        {"animal shortcomings: list, empty rows, sale value", "animal",
         Vars({{"animal", true}, {"price", 300}, {"satforage", 0.4f}}), nullptr, kEmpty, kNone,
         "{SaleValue} #"},
        {"plant food with decay 0.25: q = 0.7", "plant",
         Vars({{"plant", true}, {"decay", 0.25f}, {"offerforage", 12.0f}, {"offerseafood", 3.0f}}),
         u"plantfood", V{"{need:Forage}|8.4{kg}|", "{need:Seafood}||", "||", "||"}, kNone},
        {"plant food without decay", "plant", Vars({{"plant", true}, {"offerforage", 12.0f}}),
         u"plantfood", V{"{need:Forage}|12{kg}|", "||", "||", "||"}, kNone},
        {"plant environment", "plant",
         Vars({{"plant", true}, {"sattemperature", 1.0f}, {"satirrigation", 0.0f}}),
         u"plantenvironment", V{"{Temperature}||", "||", "{Irrigation}||", "||"},
         V{"posscale", "", "negscale", ""}},
        {"visitor's zoo", "visitor",
         Vars({{"visitor", true}, {"animalworld", 0.8f}, {"cleanness", 0.1f}}),
         u"visitorbuttonname", V{"{AnimalWorld}||", "||", "||", "{Cleanness}||"},
         V{"averagescale", "", "", "averagescale"}},
        {"visitor needs", "visitor",
         Vars({{"visitor", true}, {"satdrink", 0.8f}, {"satrelax", 0.2f}}), u"visitorneeds",
         V{"{need:Drink}||", "{need:Relax}||", "||", "||"}, V{"posscale", "averagescale", "", ""}},
        {"visitor activities: the first four", "visitor",
         [](GameObject& o)
         {
             o.AddBoolVariable("visitor", true);
             // Added in the opposite order of the expected rows, which shows that the panel's own
             // order counts and not that of the variables. Shopping comes fifth and is dropped.
             for (const char* need : {"satshopping", "satstroke", "satwatch", "satride",
                                      "satclimb"})
                 o.AddFloatVariable(need, 0.6f);
         },
         u"visitoractionneeds",
         V{"{need:Climb}||", "{need:Ride}||", "{need:Watch}||", "{need:Stroke}||"},
         V{"posscale", "posscale", "posscale", "posscale"}},
        {"visitor half through the visit", "visitor",
         [](GameObject& o)
         {
             o.AddBoolVariable("visitor", true);
             o.AddLongVariable("durationvisit", 2);          // 60 days
             // Now is tick 3000 and the visitor came at tick 2700: 300 ticks or 30 days of the
             // planned 60, which is one half.
             o.AddInt64Variable("creationtime", 270 * 10); // 30 days ago
             o.AddFloatVariable("satrest", 0.9f);
         },
         u"visitorinfo", V{"{Duration}||", "{need:Rest}||", "||", "||"},
         V{"posscale", "posscale", "", ""}},
        {"visitor past the planned visit", "visitor",
         Vars({{"visitor", true}, {"durationvisit", 1}, {"creationtime", int64_t{0}}}),
         u"visitorinfo", V{"{Duration}||", "||", "||", "||"}, V{"posscale", "", "", ""}},
        {"visitor with no planned visit: no bar", "visitor",
         Vars({{"visitor", true}, {"durationvisit", 0}, {"creationtime", int64_t{0}}}),
         u"visitorinfo", kEmpty, kNone},
        {"special", "special", Vars({{"amount", uint32_t{7}}}), nullptr,
         V{"{amount}|7|", "||", "||", "||"}, kNone},
        {"staff tired: work plus the missing rest, capped", "staff",
         Vars({{"staff", true}, {"satwork", 0.5f}, {"satrest", 0.25f}}), nullptr, kEmpty, kNone,
         "{Workload} 100{Percent}"},
        {"staff rested: the work alone", "staff",
         Vars({{"staff", true}, {"satwork", 0.6f}, {"satrest", 0.7f}}), nullptr, kEmpty, kNone,
         "{Workload} 60{Percent}"},
        {"no kind at all", "misc", [](GameObject&) {}, nullptr, kEmpty, kNone},
    };
    Run(cases);
}

TEST_F(ObjectInfoFormatTest, BuiltObjectsByKind)
{
    Start();
    // Profit is income less maintenance: 250 - 100 = 150 for the month and 4000 - 1000 = 3000 in
    // total, and it may be negative, 200 - 300 = -100. With income alone there is no profit row.
    // Goods are rounded after decay: 7.6 shows as 8, and half of it, 3.8, as 4. A fence with decay
    // 0.75 has 25 percent left and gets negative stars; at decay 0.5 it just reaches the positive
    // ones.
    const std::vector<FormatCase> cases = {
        {"service economics", "service",
         Vars({{"building", true},
               {"maintenance", 100},
               {"income", 250},
               {"maintenancetotal", int64_t{1000}},
               {"incometotal", int64_t{4000}}}),
         nullptr,
         V{"|{Total}|{Month}", "{Maintenance}|1000|100", "{Income}|4000|250", "{Profit}|3000|150"},
         kNone},
        {"service with income only", "service", Vars({{"income", 250}}), nullptr,
         V{"|{Total}|{Month}", "||", "{Income}||250", "||"}, kNone},
        {"service at a loss", "service", Vars({{"maintenance", 300}, {"income", 200}}), nullptr,
         V{"|{Total}|{Month}", "{Maintenance}||300", "{Income}||200", "{Profit}||-100"}, kNone},
        {"service general tab: offered needs", "service",
         Vars({{"maintenance", 300}, {"offereat", 4.0f}, {"offerwater", 19.6f}}), u"generalinfo",
         V{"{need:Water}|20{kg}|", "{need:Eat}||", "||", "||"}, V{"", "posstars", "", ""}},
        {"entrance fence building: economics", "fence",
         Vars({{"building", true}, {"income", 10}, {"price", 400}}), nullptr,
         V{"|{Total}|{Month}", "||", "{Income}||10", "||"}, kNone, "{SaleValue} #"},
        {"building: costs and the first offered need as a training bar", "animalhome",
         Vars({{"building", true},
               {"maintenance", 20},
               {"offerperform", 3.0f},
               {"offerrest", 3.0f}}),
         nullptr, V{"|{Total}|{Month}", "{Maintenance}||20", "{need:Perform}||", "||"},
         V{"", "", "postrained deftrained", ""}},
        {"building offering rest: stars", "staffhome",
         Vars({{"building", true}, {"offerrest", 3.0f}}), nullptr,
         V{"||", "||", "{need:Rest}||", "||"}, V{"", "", "posstars", ""}},
        {"decoration without decay", "decoration",
         Vars({{"decoration", true},
               {"decay", 0.0f},
               {"offerfruit", 7.6f},
               {"attractiveness", 3.0f}}),
         nullptr, V{"||", "||", "{need:Fruit}|8{kg}|", "{Attractiveness}||"},
         V{"", "", "", "posstars"}},
        {"decoration half decayed", "decoration",
         Vars({{"decoration", true}, {"decay", 0.5f}, {"offerfruit", 7.6f}}), nullptr,
         V{"||", "||", "{need:Fruit}|4{kg}|", "||"}, kNone},
        {"animal device that is no building: decoration rule", "animaldevice",
         Vars({{"maintenance", 5}, {"offerplay", 2.0f}}), nullptr,
         V{"|{Total}|{Month}", "{Maintenance}||5", "{need:Play}||", "||"},
         V{"", "", "posstars", ""}},
        {"fence in poor condition", "fence",
         Vars({{"fence", true}, {"stability", 0.5f}, {"decay", 0.75f}}), nullptr,
         V{"{Stability}||", "||", "||", "||"}, V{"negstars", "", "", ""}},
        {"fence in fair condition", "fence",
         Vars({{"jamb", true}, {"stability", 0.5f}, {"decay", 0.5f}}), nullptr,
         V{"{Stability}||", "||", "||", "||"}, V{"posstars", "", "", ""}},
    };
    Run(cases);

    // The stars of a fence: 3 of 6 (half the background), filled to its condition.
    const float full = Info().GetFullStarsWidth();
    // Built by hand and not as a table case, because the picture widths matter here and Run checks
    // visibility only.
    const auto fence = Make(50, "fence", "fence");
    fence->AddBoolVariable("fence", true);
    fence->AddFloatVariable("stability", 0.5f);
    fence->AddFloatVariable("decay", 0.75f);
    Info().ShowObject("", "", false, 50);
    // Stability 0.5 on a scale of six stars is three stars, hence half of the full width.
    EXPECT_NEAR(Width(u"starsback", 0), full * 0.5f, 0.5f);
    // The filled part is the background's half times the remaining condition of 0.25: 0.5 x 0.25 =
    // 0.125 of the full width.
    EXPECT_NEAR(Width(u"negstars", 0), full * 0.125f, 0.5f);

    // A fence's linked water trough, decayed by half: its offer in row 2.
    const auto trough = Make(51, "trough", "animaldevice");
    trough->AddBoolVariable("actor", true);
    trough->AddFloatVariable("decay", 0.5f);
    trough->AddFloatVariable("offerwater", 20.0f);
    // The fence is already on show, but the link is new, so it is shown again to take up the
    // trough.
    LinkedObjects::Link(50, 51);
    Info().ShowObject("", "", false, 50);
    // Half of the offered 20 is left after decay 0.5. The row belongs to the trough, although the
    // fence is the object shown.
    EXPECT_EQ(Row(2), Texts("{need:Water}|10{kg}|"));
}
} // namespace
