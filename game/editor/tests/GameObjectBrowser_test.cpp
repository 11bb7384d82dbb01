// The game-object browser: its layer and widgets, rows in name order with their colours,
// editing a value cell (Return applies, a click elsewhere discards), the refresh once a second
// only while shown, the save and cancel buttons, "LoadIni" over the instances of one
// definition, "SaveIni" into the object file, and objects that are gone.
#include "game/editor/LEGameObjectBrowserImpl.h"
#include "game/gui/EditBox.h"
#include "game/gui/GUIImpl.h"
#include "game/gui/Layer.h"
#include "game/gui/ListBox.h"
#include "game/gui/ScrollBar.h"
#include "game/gui/Text.h"
#include "game/gui/TextButton.h"
#include "game/gui/tests/GuiTestSupport.h"
#include "game/gui/tests/WidgetTestSupport.h"
#include "game/shell/TimerImpl.h"
#include "game/world/GameObjectManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// The first two and the last go to OnKeyChar with true as the second argument, typed text with
// false. The flag matters: 35 is also the code of the character '#'.
constexpr char16_t kReturn = 13, kEnd = 35, kBackspace = 8;

// The defaulted comparison covers all four channels, so a colour check also fails when just the
// alpha differs.
struct Rgba
{
    uint8_t r, g, b, a;
    bool operator==(const Rgba&) const = default;
};
constexpr Rgba kWhite{255, 255, 255, 255}, kBlack{0, 0, 0, 255}, kBlue{0, 0, 255, 255};

Rgba ColorOf(const TextBase& text)
{
    Rgba c{};
    text.GetTextColor(c.r, c.g, c.b, c.a);
    return c;
}

// Gives the tests a data folder of their own, but the browser, the definition store and the object
// manager are reached through global accessors. Whatever a test leaves in them would reach the
// next one, so SetUp and TearDown reset them.
class BrowserScreen : public guitest::WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // The folder is fresh because tests rewrite the ini files and check whether a ".bak" file
        // exists; leftovers would falsify both.
        m_Base = guitest::WorkFolder() + "/" + guitest::FreshFolder("browser_data");
        fs::create_directories(m_Base + "/init/animal");
        fs::create_directories(m_Base + "/init/animal2");
        // Names listed here count as known parameters: they get white rows and are written by
        // SaveIni. A variable without an entry, such as "translation", gets a black row.
        guitest::WriteBytes(m_Base + "/init/datatypes.ini",
                            "speed = float\nlegs = long\nherd = long_vector\nshade = nicolora\n"
                            "tame = bool\n");
        // The keys are deliberately not in name order and the lines end in a bare "\n", so a file
        // written by SaveIni can be told from this one.
        guitest::WriteBytes(m_Base + "/init/animal/zebra.ini",
                            "speed = 1.5\nlegs = 4\nherd = 1,2,3\ntame = 1\nshade = 1,1,1,1\n");
        // Same object name in another folder with another speed: a definition is identified by
        // folder and name together.
        guitest::WriteBytes(m_Base + "/init/animal2/zebra.ini", "speed = 9\n");
        // Replaces the global store with one rooted in the test's folder. The directory "init" is
        // therefore m_Base + "/init", and both registrations come before Init.
        DATA() = ObjectDefinitionStore(m_Base);
        DATA().AddObjectDirectory("init");
        DATA().AddDataTypeDirectory("init");
        ASSERT_TRUE(DATA().Init());
        // Tests use the same ids again, mostly 5, so objects from an earlier test must be gone
        // before Make adds new ones.
        GAMEOBJECTMANAGER().Reset();
        ASSERT_TRUE(Browser().Init());
    }
    void TearDown() override
    {
        // Taken down in the reverse order of SetUp, the browser while the widget test's
        // surroundings still stand. The call must also bear a browser already shut down, since one
        // test calls Shutdown itself.
        Browser().Shutdown();
        GAMEOBJECTMANAGER().Reset();
        WidgetTest::TearDown();
    }

    static LEGameObjectBrowserImpl& Browser() { return LEGAMEOBJECTBROWSER(); }

    // Adds an object to the manager under the given id and returns a shared pointer, so a test can
    // read and change the object behind the browser's back.
    std::shared_ptr<GameObject> Make(uint32_t id, const char* name = "zebra",
                                     const char* folder = "animal")
    {
        auto object = std::make_shared<GameObject>(name, folder, true);
        object->SetId(id);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros need a function that returns
        // void.
        EXPECT_TRUE(GAMEOBJECTMANAGER().AddObject(object));
        return object;
    }

    // Reads the names from the list box's cells, not from GetRows(), so the tests see what is
    // displayed and can compare the two.
    std::vector<std::u16string> NameColumn() const
    {
        std::vector<std::u16string> names;
        ListBox* list = Browser().GetListBox();
        for (uint16_t row = 0; row < list->GetRowCount(); ++row)
            names.push_back(list->GetTextCell(0, row)->GetSourceText());
        return names;
    }
    // Searches afresh on each call, since a new variable shifts the rows after it; don't keep the
    // result across a refresh.
    uint16_t RowOf(const std::u16string& name) const
    {
        const std::vector<std::u16string> names = NameColumn();
        for (uint16_t row = 0; row < names.size(); ++row)
            if (names[row] == name)
                return row;
        // Marks the test as failed but does not stop it: the caller goes on with row 0.
        ADD_FAILURE() << "no row";
        return 0;
    }
    Text* NameCell(const std::u16string& name) const
    {
        return Browser().GetListBox()->GetTextCell(0, RowOf(name));
    }
    TextButton* ValueCell(const std::u16string& name) const
    {
        return Browser().GetListBox()->GetTextButtonCell(1, RowOf(name));
    }
    // Scrolls the row into view, as the user does before clicking its value.
    void ClickValue(const std::u16string& name) const
    {
        // The ASSERT lines in this helper leave just the helper when they fail; the calling test
        // carries on without the click.
        ListBox* list = Browser().GetListBox();
        const uint16_t row = RowOf(name);
        ScrollBar* bar = list->GetVerticalScrollBar();
        ASSERT_NE(bar, nullptr);
        int32_t first = 0, last = 0;
        bar->GetThumbRange(first, last);
        // The thumb cannot go past its last position, so rows near the end are reached by
        // scrolling fully down. With a last position of 8, row 3 gives 3 and row 12 gives 8.
        bar->SetThumbPos(std::min<int32_t>(row, last));
        // Lets the list take over the new thumb position before the cell's visibility is checked.
        list->Update();
        ASSERT_TRUE(list->GetTextButtonCell(1, row)->IsVisibleInHierarchy());
        Click(list->GetTextButtonCell(1, row));
    }
    // Sends the whole mouse sequence, so the tests go through the widgets' own event handling
    // instead of calling the browser's handlers.
    static void Click(GUIBase* widget)
    {
        widget->OnMouseEnter();
        widget->OnLeftPressed(1, 1);
        widget->OnLeftReleased();
        widget->OnMouseLeave();
    }
    // Replaces the edit box's text by typing, as the user does.
    static void Type(const std::u16string& text)
    {
        EditBox* box = Browser().GetEditBox();
        box->SetFocus(true);
        // Puts the caret behind the last character; from elsewhere the backspaces would leave the
        // text after the caret standing.
        box->OnKeyChar(kEnd, true);
        // The count is taken once, before the text shrinks: "1.5" gets three backspaces. An empty
        // argument to Type therefore just clears the box.
        for (size_t i = box->GetSourceText().size(); i > 0; --i)
            box->OnKeyChar(kBackspace, true);
        for (char16_t c : text)
            box->OnKeyChar(c, false);
    }
    static void PressReturn() { Browser().GetEditBox()->OnKeyChar(kReturn, true); }
    std::u16string Title() const { return Browser().GetLayer()->GetCaptionText(); }
    // The look-up with a found flag returns the value; the one without returns a pointer, which
    // the tests use to write to the variable. The flag is ignored here, as callers compare the
    // value.
    float Speed(const GameObject& object) const
    {
        bool found = false;
        return object.FindFloatVariableByName("speed", found);
    }

    std::string m_Base;
};
} // namespace

TEST_F(BrowserScreen, InitBuildsTheHiddenLayerWithItsWidgets)
{
    LEGameObjectBrowserImpl& browser = Browser();
    Layer* layer = browser.GetLayer();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->GetName(), u"GameObjectLayer");
    EXPECT_FALSE(layer->IsVisible());
    EXPECT_TRUE(layer->UsesCaption());
    EXPECT_TRUE(layer->UsesCaptionExit());
    EXPECT_TRUE(layer->IsMoveable());
    EXPECT_EQ(GUI().GetLayers().FindByName(u"GameObjectLayer"), layer);

    // The state right after Init, with no object chosen: saving is disabled, and the cancel button
    // is hidden because no cell is being edited.
    struct Expected
    {
        TextButton* button;
        const char16_t *name, *text;
        bool visible, disabled;
    } buttons[] = {
        {browser.GetLoadButton(), u"LoadButton", u"LoadIni", true, false},
        {browser.GetSaveButton(), u"SaveButton", u"SaveIni", true, true},
        {browser.GetCancelButton(), u"EditButton", u"Cancel", false, false},
        {browser.GetCloseButton(), u"CloseButton", u"Close", true, false},
    };
    for (const Expected& e : buttons)
    {
        ASSERT_NE(e.button, nullptr) << WideToNarrow(e.name);
        EXPECT_EQ(e.button->GetName(), e.name);
        EXPECT_EQ(e.button->GetSourceText(), e.text);
        EXPECT_EQ(e.button->IsVisible(), e.visible) << WideToNarrow(e.name);
        EXPECT_EQ(e.button->IsDisabled(), e.disabled) << WideToNarrow(e.name);
    }
    EXPECT_EQ(browser.GetListBox()->GetName(), u"GameObjectListBox");
    // "Variable:" and "Value" are placeholders; clicking a value cell replaces them with the
    // variable's name and its text.
    EXPECT_EQ(browser.GetEditLabel()->GetSourceText(), u"Variable:");
    EXPECT_FALSE(browser.GetEditLabel()->IsVisible());
    EXPECT_EQ(browser.GetEditBox()->GetSourceText(), u"Value");
    EXPECT_FALSE(browser.GetEditBox()->IsVisible());

    // The close button hides the layer through its close event.
    browser.Show();
    EXPECT_TRUE(layer->IsVisible());
    Click(browser.GetCloseButton());
    EXPECT_FALSE(layer->IsVisible());

    // Shutdown takes the timer and the layer away.
    const size_t timers = TIMER().GetTimerCount();
    browser.Shutdown();
    // Exactly one timer fewer: Shutdown must remove the browser's own and leave the others
    // running.
    EXPECT_EQ(TIMER().GetTimerCount(), timers - 1);
    EXPECT_EQ(browser.GetLayer(), nullptr);
    EXPECT_EQ(GUI().GetLayers().FindByName(u"GameObjectLayer"), nullptr);
    browser.Show(); // nothing without a layer
}

TEST_F(BrowserScreen, RowsComeInCodeUnitOrderWithTheirColoursAndCaption)
{
    const auto zebra = Make(5);
    // 'Z' is 0x5A and 'a' is 0x61, so "Zone" must come before "animation"; an order that ignores
    // case would put it near the end.
    ASSERT_TRUE(zebra->AddLongVariable("Zone", 2)); // upper case sorts before lower case
    LEGameObjectBrowserImpl& browser = Browser();

    // Chosen while hidden: only the id is kept.
    browser.SetGameObject(5);
    // Choosing an object while hidden reads nothing from it; the rows are built by the Show that
    // follows.
    EXPECT_EQ(browser.GetObjectId(), 5u);
    EXPECT_TRUE(browser.GetRows().empty());
    browser.Show();
    ASSERT_FALSE(browser.GetRows().empty());
    EXPECT_FALSE(browser.GetSaveButton()->IsDisabled());
    EXPECT_FALSE(browser.GetCancelButton()->IsDisabled());
    EXPECT_EQ(Title(), u"GameObject-Browser"); // the caption comes with the timer

    const std::vector<std::u16string> names = NameColumn();
    // Fatal on a mismatch, since the lines below take the first name and index the cells by row.
    ASSERT_EQ(names.size(), browser.GetRows().size());
    EXPECT_EQ(names.front(), u"Zone");
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_LT(RowOf(u"animation"), RowOf(u"cell"));
    EXPECT_LT(RowOf(u"cell"), RowOf(u"position"));

    // Value cells: the value's text, as text and tool tip, and the row's index.
    EXPECT_EQ(ValueCell(u"speed")->GetSourceText(), u"1.5");
    EXPECT_EQ(ValueCell(u"speed")->GetHintText(), u"1.5");
    EXPECT_EQ(ValueCell(u"herd")->GetSourceText(), u"1,2,3");
    for (uint16_t row = 0; row < names.size(); ++row)
        EXPECT_EQ(browser.GetListBox()->GetTextButtonCell(1, row)->GetUserData(), row);
    // Known parameters are white, the other variables black.
    EXPECT_EQ(ColorOf(*NameCell(u"speed")), kWhite);
    EXPECT_EQ(ColorOf(*ValueCell(u"speed")), kWhite);
    EXPECT_EQ(ColorOf(*NameCell(u"translation")), kBlack);
    EXPECT_EQ(ColorOf(*ValueCell(u"translation")), kBlack);

    // Just past the one-second interval, so the refresh has run and set the caption.
    AdvanceTimers(1.1);
    EXPECT_EQ(Title(), u"animal/zebra IID: 5");
}

TEST_F(BrowserScreen, ReturnAppliesTheEditAndAClickElsewhereDiscardsIt)
{
    const auto zebra = Make(5);
    LEGameObjectBrowserImpl& browser = Browser();
    browser.Show();
    browser.SetGameObject(5);

    ClickValue(u"speed");
    EXPECT_TRUE(browser.GetEditBox()->IsVisible());
    EXPECT_TRUE(browser.GetCancelButton()->IsVisible());
    EXPECT_EQ(browser.GetEditLabel()->GetSourceText(), u"speed");
    EXPECT_EQ(browser.GetEditBox()->GetSourceText(), u"1.5");
    // Typed with a trailing zero on purpose: the cell later shows "3.5", which proves its text is
    // made from the stored float and not copied from the edit box.
    Type(u"3.50");
    PressReturn();
    EXPECT_FLOAT_EQ(Speed(*zebra), 3.5f);
    EXPECT_FALSE(browser.GetEditBox()->IsVisible());
    EXPECT_EQ(ValueCell(u"speed")->GetSourceText(), u"3.5");
    // Blue marks the edited value; the name cell keeps the white of a known parameter.
    EXPECT_EQ(ColorOf(*ValueCell(u"speed")), kBlue);
    EXPECT_EQ(ColorOf(*NameCell(u"speed")), kWhite);
    EXPECT_FALSE(ValueCell(u"speed")->IsChecked());

    // Typed without Return, then another cell clicked: the first row and variable keep theirs.
    ClickValue(u"legs");
    Type(u"12");
    ClickValue(u"herd");
    EXPECT_EQ(browser.GetEditBox()->GetSourceText(), u"1,2,3");
    // Both places are checked, the browser's row here and the object's variable below, because an
    // edit could leak into either one.
    EXPECT_EQ(browser.GetRows().at(u"legs").text, u"4");
    EXPECT_FALSE(browser.GetRows().at(u"legs").modified);
    bool found = false;
    EXPECT_EQ(zebra->FindLongVariableByName("legs", found), 4);
    // The cancel button drops the edit as well.
    Type(u"7");
    Click(browser.GetCancelButton());
    EXPECT_FALSE(browser.GetEditBox()->IsVisible());
    EXPECT_EQ(zebra->FindLongVectorVariableByName("herd", found), (std::vector<int32_t>{1, 2, 3}));

    // A colour with alpha turns blue but keeps the object's value.
    ClickValue(u"shade");
    Type(u"0,0,0,0");
    PressReturn();
    EXPECT_EQ(ColorOf(*ValueCell(u"shade")), kBlue);
    EXPECT_EQ(ValueCell(u"shade")->GetSourceText(), u"1,1,1,1");
}

TEST_F(BrowserScreen, TheRefreshRunsOnlyWhileShownAndAddsNewVariables)
{
    const auto zebra = Make(5);
    LEGameObjectBrowserImpl& browser = Browser();
    browser.Show();
    browser.SetGameObject(5);
    const size_t rows = browser.GetRows().size();

    // An empty list shows nothing when chosen and "Empty Vector" once refreshed.
    ASSERT_TRUE(zebra->Find<VariableKind::LongVector>(SYMBOLTABLE().GetOrAddId("herd")));
    // Empties the list in the object itself, without the browser knowing; choosing the same id
    // again makes it read the object anew.
    zebra->Find<VariableKind::LongVector>(SYMBOLTABLE().GetOrAddId("herd"))->clear();
    browser.SetGameObject(5);
    EXPECT_EQ(ValueCell(u"herd")->GetSourceText(), u"");

    *zebra->FindFloatVariableByName("speed") = 2.25f;
    // Added after the rows were built, so the refresh has to insert a row, not just update texts.
    // "appetite" belongs right behind names like "animation", not at the end of the list.
    ASSERT_TRUE(zebra->AddFloatVariable("appetite", 0.5f));
    AdvanceTimers(1.1);
    EXPECT_EQ(ValueCell(u"herd")->GetSourceText(), u"Empty Vector");
    EXPECT_EQ(ValueCell(u"speed")->GetSourceText(), u"2.25");
    ASSERT_EQ(browser.GetRows().size(), rows + 1);
    const std::vector<std::u16string> names = NameColumn();
    EXPECT_EQ(names.size(), rows + 1);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_EQ(ValueCell(u"appetite")->GetSourceText(), u"0.5");

    // Hidden: the timer leaves the rows alone; shown again, the object is read at once.
    browser.Hide();
    *zebra->FindFloatVariableByName("speed") = 7.0f;
    AdvanceTimers(1.1);
    // Still the value of the last refresh before hiding, although the object already holds 7 and
    // the interval has passed.
    EXPECT_EQ(browser.GetRows().at(u"speed").text, u"2.25");
    browser.Show();
    EXPECT_EQ(browser.GetRows().at(u"speed").text, u"7");
}

TEST_F(BrowserScreen, NoObjectOrAGoneOneLeavesTheBrowserInert)
{
    const auto zebra = Make(5);
    LEGameObjectBrowserImpl& browser = Browser();
    browser.Show();

    // Id 0 stands for no object: the rows are cleared and both buttons disabled, and the refresh
    // below must cope with it too.
    browser.SetGameObject(0);
    EXPECT_TRUE(browser.GetRows().empty());
    EXPECT_TRUE(browser.GetSaveButton()->IsDisabled());
    EXPECT_TRUE(browser.GetCancelButton()->IsDisabled());
    AdvanceTimers(1.1);
    EXPECT_EQ(Title(), u"GameObject-Browser");

    // Destroyed while shown: the rows stay, the title empties, edits and saves do nothing.
    browser.SetGameObject(5);
    AdvanceTimers(1.1);
    EXPECT_EQ(Title(), u"animal/zebra IID: 5");
    const size_t rows = browser.GetRows().size();
    // Opens the edit before the object goes, so that the Return further down hits a browser in the
    // middle of editing.
    ClickValue(u"speed");
    // The local pointer still keeps the object in memory; what goes is the manager's entry. The
    // browser must therefore look the object up by id and accept finding nothing.
    GAMEOBJECTMANAGER().DestroyObject(5);
    AdvanceTimers(1.1);
    EXPECT_EQ(Title(), u"GameObject-Browser");
    EXPECT_EQ(browser.GetRows().size(), rows);
    EXPECT_EQ(NameColumn().size(), rows);
    Type(u"8");
    PressReturn();
    // The typed 8 is not taken over: without an object the row keeps its last text.
    EXPECT_EQ(browser.GetRows().at(u"speed").text, u"1.5");
    EXPECT_TRUE(browser.GetEditBox()->IsVisible()); // editing stays open
    browser.SaveIni();
    browser.LoadIni();
    // A successful save leaves a ".bak" beside the object file, as the save test shows, so its
    // absence proves nothing was written.
    EXPECT_FALSE(fs::exists(m_Base + "/init/animal/zebra.ini.bak"));
}

// A browser built anew (the editor restarted) starts with its own title, not the caption of
// the object it showed before.
TEST_F(BrowserScreen, ARestartedBrowserShowsItsOwnTitle)
{
    const auto zebra = Make(5);
    LEGameObjectBrowserImpl& browser = Browser();
    browser.Show();
    browser.SetGameObject(5);
    AdvanceTimers(1.1);
    ASSERT_EQ(Title(), u"animal/zebra IID: 5");

    // Shutdown and Init act on the same browser instance, so a caption remembered in a member
    // would survive the restart unless it is reset.
    browser.Shutdown();
    ASSERT_TRUE(browser.Init());
    browser.Show();
    // Checked straight after Show, with no timer advanced, as a later refresh could hide a stale
    // caption.
    EXPECT_EQ(Title(), u"GameObject-Browser");
}

TEST_F(BrowserScreen, LoadIniReloadsEveryInstanceOfTheDefinitionAndNoOther)
{
    const auto a = Make(1), b = Make(2), c = Make(3);
    const auto other = Make(4, "zebra", "animal2");
    LEGameObjectBrowserImpl& browser = Browser();
    browser.Show();
    // The middle instance is chosen, so a and c show that the reload reaches objects other than
    // the selected one.
    browser.SetGameObject(2);
    guitest::WriteBytes(m_Base + "/init/animal/zebra.ini", "speed = 4\nlegs = 4\n");
    // This file changes on disk as well. If the other definition were reloaded by mistake, its
    // object would get speed 5 instead of keeping 9.
    guitest::WriteBytes(m_Base + "/init/animal2/zebra.ini", "speed = 5\n");
    Click(Browser().GetLoadButton());
    for (const auto& zebra : {a, b, c})
        EXPECT_FLOAT_EQ(Speed(*zebra), 4.0f) << zebra->GetId();
    EXPECT_FLOAT_EQ(Speed(*other), 9.0f);
    // The objects change at once, but the displayed cell is checked after the next refresh.
    AdvanceTimers(1.1);
    EXPECT_EQ(ValueCell(u"speed")->GetSourceText(), u"4");
}

TEST_F(BrowserScreen, SaveIniWritesTheKnownParametersIntoTheObjectFile)
{
    const auto zebra = Make(5);
    // It appears in neither of the saved files below, though it is an ordinary variable of the
    // object.
    ASSERT_TRUE(zebra->AddFloatVariable("unknownthing", 2.0f)); // no data type: never saved
    *zebra->FindFloatVariableByName("speed") = 123.456789f;
    LEGameObjectBrowserImpl& browser = Browser();
    browser.Show();
    browser.SetGameObject(5);

    // A list edited with a trailing comma is saved as its two elements.
    ClickValue(u"herd");
    Type(u"7,8,");
    PressReturn();
    Click(browser.GetSaveButton());
    const std::string file = guitest::ReadBytes(m_Base + "/init/animal/zebra.ini");
    // Written in name order with "\r\n" line ends, unlike the file it replaces. The float keeps
    // six significant digits: 123.456789 becomes 123.457.
    EXPECT_EQ(file, "herd = 7,8\r\nlegs = 4\r\nshade = 1,1,1,1\r\nspeed = 123.457\r\ntame = 1\r\n");
    // The backup is the previous file byte for byte, with its own key order and line ends.
    EXPECT_EQ(guitest::ReadBytes(m_Base + "/init/animal/zebra.ini.bak"),
              "speed = 1.5\nlegs = 4\nherd = 1,2,3\ntame = 1\nshade = 1,1,1,1\n");

    // An emptied list saves an empty list, not the text the refresh shows for it.
    ClickValue(u"herd");
    Type(u"");
    PressReturn();
    // Return itself puts the placeholder into the cell, with no refresh in between, so SaveIni
    // must take the value from the list and not from the cell's text.
    EXPECT_EQ(ValueCell(u"herd")->GetSourceText(), u"Empty Vector");
    browser.SaveIni();
    // An empty list is written as its bare name, with no equals sign; the other lines are the same
    // as in the first save.
    EXPECT_EQ(guitest::ReadBytes(m_Base + "/init/animal/zebra.ini"),
              "herd\r\nlegs = 4\r\nshade = 1,1,1,1\r\nspeed = 123.457\r\ntame = 1\r\n");
}
