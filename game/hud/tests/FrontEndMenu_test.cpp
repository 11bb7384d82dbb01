// The build menu in a started game, built from the game's layouts and a small catalogue: the
// widget grids, Init's refusal of incomplete layouts, the categories and their build lists
// with paging, item choice, hints and affordability, the level editor's toggles, collapsing
// and Tab, the held zoom button and the weather display.
#include "game/hud/FrontEndImpl.h"

#include "game/hud/tests/HudTestSupport.h"

#include "game/data/Conversions.h"
#include "game/ai/AIMarketingSystemImpl.h"
#include "game/data/ObjectDefinitionStore.h"
#include "game/economy/EcoSimImpl.h"
#include "game/economy/GameObjectivesImpl.h"
#include "game/editor/LeveleditorImpl.h"
#include "game/graphics/GraphicDataImpl.h"
#include "game/graphics/GraphicSystemImpl.h"
#include "game/gui/GUIImpl.h"
#include "game/gui/GraphicButton.h"
#include "game/gui/Layer.h"
#include "game/gui/LayoutSource.h"
#include "game/gui/Picture.h"
#include "game/gui/ScrollBar.h"
#include "game/gui/Text.h"
#include "game/shell/EventData.h"
#include "game/shell/EventSystemImpl.h"
#include "game/panels/ObjectInfoImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"

#include <fstream>
#include <iterator>
#include <string>

namespace
{
// Narrows each UTF-16 unit to one char, which is exact for the ASCII names used here. It lets
// names be compared with plain literals and printed in failure messages.
std::string MenuText(const std::u16string& text)
{
    return std::string(text.begin(), text.end());
}

// Fixture with its own object definitions: SetUp writes them to the scratch folder and points the
// global store there, Start opens a game on them, and Click, Item and Page drive and read the
// build list. The store, the economy and the front end are reached through global accessors, so a
// changed value outlives the test unless it is reset.
class FrontEndMenuTest : public hudtest::HudTest
{
protected:
    // A file of the scratch folder, its folders made first.
    void Write(const std::string& relative, const std::string& bytes) const
    {
        std::filesystem::create_directories(
            (std::filesystem::path(Folder()) / relative).parent_path());
        WriteFile(relative, bytes);
    }
    void SetUp() override
    {
        HudTest::SetUp();
        // Declares the value type of each key used by the item files below. A new key in one of
        // those files needs its type here as well.
        Write("objects/datatypes.ini",
              "price=long\nmaintenance=long\nattractiveness=float\nanimal=bool\n"
              "offerrest=float\nofferstroke=float\ngenerequired=float\nofferforage=float\n"
              "offerfruit=float\nfoodproduction=bool\nprodforage=float\nprodfruit=float\n"
              "prodforagestart=bool\nprodfruitstart=bool\n");
        Write("objects/food/hay.ini", "offerforage=1\n");
        Write("objects/food/apples.ini", "offerfruit=1\n");
        // The two prices carry the sorting and affordability tests: bench at 100 sorts before arch
        // at 1000, and a balance of 999 pays for one but not the other.
        Write("objects/decoration/bench.ini", "price=100\nofferrest=1\nattractiveness=0.5\n");
        Write("objects/decoration/arch.ini", "price=1000\nattractiveness=0.9\n");
        Write("objects/animal/zebra.ini",
              "animal=1\nprice=800\nofferstroke=1\nofferrest=1\ngenerequired=120\n");
        // These empty files only name the menu's entries, as folder and item. The well gets an
        // entry but no definition, which gives the tests an item with price 0.
        for (const char* item :
             {"decoration/bench", "decoration/arch", "decoration/well", "animal/zebra"})
            Write(std::string("objects/menu/buildoptions/") + item + ".ini", "");
        // The global store is replaced as a whole, so nothing loaded earlier can add items. Both
        // directories have to be named before Init.
        DATA() = ObjectDefinitionStore(Folder());
        DATA().AddObjectDirectory("objects");
        DATA().AddDataTypeDirectory("objects");
        ASSERT_TRUE(DATA().Init());
        // Sandbox mode has to be off for money to matter. The 5000 covers the dearest item, the
        // arch at 1000, so a test must lower the balance to see an item refused.
        ECOSIM().SetSandboxMode(false);
        ECOSIM().SetMoneyAccount(5000);
    }
    void TearDown() override
    {
        HudTest::TearDown();
        // Leaves an empty store and no money behind, so a later test cannot find this catalogue by
        // accident.
        DATA() = ObjectDefinitionStore();
        ECOSIM().SetMoneyAccount(0);
    }
    // A started game whose single stage shows every catalogue item and opens every mode.
    void Start()
    {
        // The main GUI comes first, because the game GUI refuses to initialise without it.
        ASSERT_TRUE(InitMainGUI());
        ASSERT_TRUE(StartIngame());
        ASSERT_NE(FRONTEND().GetLayer(), nullptr);
        BuildOptions& options = FRONTEND().GetBuildOptions();
        for (BuildBits& mode : options.modes)
            mode.assign(1, true);
        // Each list holds one bit, for the one stage. Every item starts visible and not
        // researchable, the state from which the tests then switch single bits.
        for (auto& [folder, items] : options.items)
            for (auto& [name, bits] : items)
                bits = {BuildBits{true}, BuildBits{true}, BuildBits{false}};
    }
    static void Click(GUIBase* widget)
    {
        // A null widget fails the test here instead of being dereferenced. The failed check leaves
        // only this helper, and the calling test runs on.
        ASSERT_NE(widget, nullptr);
        // The event is fired straight at the widget, without a mouse position or a press. Tests
        // that need a held button call OnLeftPressed instead.
        widget->FireEvent(GUIBase::EventLeftClick);
    }
    static GraphicButton* Item(size_t row, size_t column)
    {
        return GridCell(FRONTEND().GetItemButtons(), row, column);
    }
    // The names shown on the first page, "-" for a hidden button.
    static std::string Page()
    {
        std::string page;
        for (size_t row = 0; row < FRONTEND().GetItemButtons().size(); ++row)
            for (size_t column = 0; column < FRONTEND().GetItemButtons()[row].size(); ++column)
            {
                // The front end maps the button back to its item, since the button itself carries
                // only an index. The result follows the scroll position: with eleven items and the
                // thumb at 2, the first name is i10.
                const BuildItem* item = FRONTEND().ItemOfButton(Item(row, column));
                page += page.empty() ? "" : " ";
                // An item alone is not enough, the button must be visible too. With two items
                // shown on the 2 by 5 grid, the text is two names followed by eight dashes.
                page += item && Item(row, column)->IsVisible() ? MenuText(item->name) : "-";
            }
        return page;
    }
};

// Widget names are read as prefix_row_column, so b_1_0 is row 1, column 0. A column is taken from
// row 0 downwards, and the first missing cell ends it.
TEST_F(FrontEndMenuTest, WidgetGridsAreCollectedColumnByColumn)
{
    struct Case
    {
        std::vector<const char16_t*> names;
        std::vector<size_t> rowLengths;
    };
    // Expected are the lengths of the collected rows. Cells are packed: in the third case b_0_1
    // and b_0_2 become entries 0 and 1 of row 0, so a position in the grid need not equal the
    // column in the name.
    const Case cases[] = {
        {{u"b_0_0", u"b_1_0", u"b_0_1", u"b_1_1", u"b_0_2", u"b_1_2"}, {3, 3}},
        // Column 1 lacks b_0_1: the collection ends after column 0.
        {{u"b_0_0", u"b_1_0", u"b_1_1", u"b_0_2"}, {1, 1}},
        // Names starting at column 1: column 0 adds nothing, column 1 is still read.
        {{u"b_0_1", u"b_1_1", u"b_0_2"}, {2, 1}},
        // Neither column 0 nor column 1: nothing.
        {{u"b_0_2"}, {}},
    };
    for (const Case& c : cases)
    {
        // A new child layer for each case keeps the buttons of earlier cases out of the
        // collection.
        Layer* child = RootLayer(u"cells")->CreateChildLayer(u"cells");
        for (const char16_t* name : c.names)
            child->CreateGraphicButton(name);
        child->CreateGraphicButton(u"c_0_0"); // another prefix
        WidgetGrid<GraphicButton> grid;
        CollectWidgetGrid(child->GetGraphicButtons(), u"b", grid);
        std::vector<size_t> lengths;
        for (const auto& row : grid)
            lengths.push_back(row.size());
        EXPECT_EQ(lengths, c.rowLengths) << MenuText(c.names.front());
        // The last case yields no rows, and calling back() on an empty vector is undefined.
        if (!grid.empty())
        {
            EXPECT_EQ(MenuText(grid.back().back()->GetName()).substr(0, 2), "b_");
        }
    }
}

TEST_F(FrontEndMenuTest, InitBuildsTheMenuAndItsCatalogueFromTheLayouts)
{
    Start();
    FrontEndImpl& front = FRONTEND();
    ASSERT_EQ(front.GetItemButtons().size(), 2u);
    ASSERT_EQ(front.GetItemButtons()[0].size(), 5u);
    // The grid position must match the name here, as the layout starts at column 0 and has no
    // gaps. Each button also needs its own text widget, which shows the name of an item that has
    // no icon.
    for (size_t row = 0; row < 2; ++row)
        for (size_t column = 0; column < 5; ++column)
        {
            EXPECT_EQ(Item(row, column)->GetName(),
                      u"object_" + GUIScreen::Decimal(row) + u"_" + GUIScreen::Decimal(column));
            ASSERT_NE(GridCell(front.GetItemTexts(), row, column), nullptr);
            EXPECT_EQ(GridCell(front.GetItemTexts(), row, column)->GetName(), u"Text");
        }
    // Every item of the catalogue folders, with its values; the item without a definition
    // is listed with zeros.
    std::string decorations;
    // The catalogue itself is in name order: arch, bench, well. Sorting by price happens later,
    // when a category's list is filled, and leaves this order alone.
    for (const BuildItem& item : front.GetCatalogue()[8])
        decorations += MenuText(item.name) + ":" + std::to_string(item.price) + " ";
    EXPECT_EQ(decorations, "arch:1000 bench:100 well:0 ");
    ASSERT_EQ(front.GetCatalogue()[4].size(), 1u);
    EXPECT_EQ(front.GetCatalogue()[4][0].folder, u"animal");
    EXPECT_EQ(front.GetCatalogue()[4][0].price, 800);
    EXPECT_TRUE(front.GetCatalogue()[0].empty()); // a folder without items: no error
    // The Tab key's handler and the one-second timer are registered; the build-mode toggles of
    // the bar are grids of their own.
    EXPECT_EQ(front.GetCategoryButton(4)->GetName(), u"animal");
    EXPECT_EQ(front.GetCategoryButton(4)->GetUserData(), 4u);
    EXPECT_EQ(front.GetTimerCount(), 1u);
    EXPECT_FALSE(front.GetOpenButton()->IsVisible());
}

// Each case removes one widget or grid from a layout, expects Init to fail and puts the layout
// back, so that every refusal has a single cause.
TEST_F(FrontEndMenuTest, InitRefusesLayoutsThatLackAWidgetOrAGrid)
{
    struct Case
    {
        const char* file;
        const char16_t* removed;
    };
    // The bars around a name match the whole field, so |radarmapfov| leaves the radarmap line in
    // place. A pattern that ends in an underscore takes every cell of a grid.
    const Case cases[] = {
        {"frontend.txt", u"|zoomin|"},         {"frontend.txt", u"|radarmapfov|"},
        {"frontend.txt", u"|enabled_"},    {"buildoptions.txt", u"|object_"},
        {"buildoptions.txt", u"|locked_"}, {"buildoptions.txt", u"|scroll|"}};
    for (const Case& c : cases)
    {
        // The game's layout without the lines of that widget or whole grid (a grid missing
        // only its first cell still collects from column 1 on).
        std::ifstream in(menu / c.file, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        // The file holds UTF-16 text after two leading bytes, the place of a byte order mark,
        // which are not counted: 10 bytes give 5 - 1 = 4 units. The file has to exist and hold at
        // least those two bytes.
        std::u16string text(bytes.size() / 2 - 1, u'\0');
        // Builds each unit from its low byte and then its high byte. The casts to uint8_t matter
        // where char is signed: a low byte of 0xE4 would otherwise be negative and set all the
        // high bits.
        for (size_t i = 0; i < text.size(); ++i)
            text[i] = static_cast<char16_t>(static_cast<uint8_t>(bytes[2 + 2 * i]) |
                                            static_cast<uint8_t>(bytes[3 + 2 * i]) << 8);
        std::u16string kept;
        size_t start = 0;
        while (start < text.size())
        {
            size_t end = text.find(u"\r\n", start);
            // The line break stays with its line, so the kept lines join up unchanged. A last line
            // without a break ends at the end of the text, which also ends the loop.
            end = end == std::u16string::npos ? text.size() : end + 2;
            const std::u16string line = text.substr(start, end - start);
            if (line.find(c.removed) == std::u16string::npos)
                kept += line;
            start = end;
        }
        const std::u16string original = text;
        WriteLayout(c.file, kept);
        EXPECT_FALSE(FRONTEND().Init()) << c.file << " " << MenuText(c.removed);
        // Exit follows the failed Init too, so the next case does not start on top of a half-built
        // menu.
        FRONTEND().Exit();
        // Several cases edit the same file. Without this, a later case would lack the earlier
        // widgets as well and could fail for the wrong reason.
        WriteLayout(c.file, original);
    }
    // With the layouts restored Init succeeds, which shows that the removed lines caused the
    // refusals and that a refused Init can be repeated.
    EXPECT_TRUE(FRONTEND().Init());
    FRONTEND().Exit();
}

TEST_F(FrontEndMenuTest, ACategoryShowsItsVisibleItemsPageByPage)
{
    Start();
    FrontEndImpl& front = FRONTEND();
    front.GetBuildOptions().Get(u"decoration", u"well").visible = BuildBits{false};
    Click(front.GetCategoryButton(8));
    ASSERT_TRUE(front.GetBuildListLayer()->IsVisible());
    // Sorted by price; the unaffordable arch is shown locked.
    EXPECT_EQ(Page(), "bench arch - - - - - - - -");
    EXPECT_EQ(Item(0, 0)->GetUserData(), 0u); // the item's index, not its address
    EXPECT_EQ(Item(0, 1)->GetUserData(), 1u);
    // One below the arch's price of 1000. ShowBuildList alone applies the new balance to the
    // buttons, the category is not filled again.
    ECOSIM().SetMoneyAccount(999);
    front.ShowBuildList();
    EXPECT_TRUE(Item(0, 1)->IsDisabled());
    EXPECT_FALSE(Item(0, 0)->IsDisabled());
    EXPECT_EQ(Item(0, 0)->GetHintText().find(u"(Price 100)") != std::u16string::npos, true)
        << MenuText(Item(0, 0)->GetHintText());

    // Paging: 5 columns, 2 rows.
    struct Case
    {
        size_t items;
        bool enabled;
        int32_t last;
        int32_t position;
        const char* page;
    };
    // Scroll position p starts the page at item 5 * p. Nine items leave the bar disabled, while
    // ten already enable it with last position 1. With eleven the last item is in the third row,
    // so the last position is 2.
    const Case cases[] = {
        {9, false, 0, 0, "i0 i1 i2 i3 i4 i5 i6 i7 i8 -"},
        {10, true, 1, 1, "i5 i6 i7 i8 i9 - - - - -"},
        {11, true, 2, 2, "i10 - - - - - - - - -"},
    };
    for (const Case& c : cases)
    {
        // This is a reference to the front end's own catalogue, so the click on the category below
        // lists these items instead of the ones read from the files.
        BuildItemList& decorations = front.GetCatalogue()[8];
        decorations.clear();
        for (size_t i = 0; i < c.items; ++i)
        {
            BuildItem item;
            item.folder = u"decoration";
            item.name = u"i" + GUIScreen::Decimal(i);
            item.buildIndex = static_cast<uint32_t>(i);
            // An item needs its bits before the category is filled, as an item that is not visible
            // is left out. The prices are left alone and equal, so the sort keeps the order of
            // insertion; by name, i10 would come right after i1.
            front.GetBuildOptions().Get(item.folder,
                                        item.name) = {BuildBits{true}, BuildBits{true}, {}};
            decorations.push_back(item);
        }
        Click(front.GetCategoryButton(8));
        ScrollBar* scroll = front.GetBuildListLayer()->FindScrollBar(u"scroll");
        int32_t first = -1, last = -1;
        scroll->GetThumbRange(first, last);
        EXPECT_EQ(!scroll->IsDisabled(), c.enabled) << c.items;
        // The thumb range is compared only when the bar can be moved.
        if (c.enabled)
        {
            EXPECT_EQ(last, c.last);
        }
        scroll->SetThumbPos(c.position);
        // The page is drawn for the new thumb position by this call.
        front.ShowBuildList();
        EXPECT_EQ(Page(), c.page) << c.items;
        if (c.items == 11)
        {
            // A page step moves by the two rows shown, which is ten items.
            EXPECT_EQ(scroll->GetPageStep(), 2);
        }
    }
}

TEST_F(FrontEndMenuTest, ChoosingAnItemStartsItsPlacementAndKeepsItsButtonChecked)
{
    Start();
    FrontEndImpl& front = FRONTEND();
    Click(front.GetCategoryButton(8));
    // By price the order is well 0, bench 100, arch 1000, so the arch is in column 2. Mind the
    // arguments: FindItemButton takes the folder first, FindBuildOption below takes the name
    // first.
    EXPECT_EQ(front.FindItemButton("decoration", "arch"), Item(0, 2));
    Click(Item(0, 1)); // bench
    EXPECT_EQ(front.GetChosenItemName(), u"bench");
    EXPECT_EQ(front.GetChosenItemFolder(), u"decoration");
    EXPECT_TRUE(Item(0, 1)->IsChecked());
    EXPECT_FALSE(Item(0, 0)->IsChecked());
    // The check follows the item through a new sort.
    front.SetSortKind(kSortNone);
    // A new sort kind needs both calls: one orders the category's items again, the other puts them
    // on the buttons.
    front.FillCategoryList(8);
    front.ShowBuildList();
    EXPECT_EQ(Page(), "arch bench well - - - - - - -");
    EXPECT_TRUE(Item(0, 1)->IsChecked());
    EXPECT_EQ(front.FindBuildOption("bench", "decoration"), Item(0, 1));

    // After a placement the money no longer covers a second arch: building stops.
    Click(Item(0, 0));
    // The counter is shared and keeps counting, so the test compares differences and not totals.
    const int deselects = hudtest::DeselectCount();
    // The chosen arch costs 1000. A balance of exactly 1000 still pays for it and changes nothing,
    // 900 does not, so the two rounds together add one deselect.
    for (int64_t balance : {1000, 900})
    {
        ECOSIM().SetMoneyAccount(balance);
        front.CheckSelectedItemAffordable();
    }
    EXPECT_EQ(hudtest::DeselectCount(), deselects + 1);
    // The balance is still 900, but in sandbox mode the price does not matter and no further
    // deselect comes.
    ECOSIM().SetSandboxMode(true);
    front.CheckSelectedItemAffordable();
    EXPECT_EQ(hudtest::DeselectCount(), deselects + 1);

    // A new category drops the choice; a closed list finds no button.
    Click(front.GetCategoryButton(4));
    EXPECT_TRUE(front.GetChosenItemName().empty());
    front.CloseAllCategories();
    // The zebra is still in the catalogue. The lookup searches only what an open list shows.
    EXPECT_EQ(front.FindItemButton("animal", "zebra"), nullptr);
}

TEST_F(FrontEndMenuTest, TheLevelEditorTogglesTheItemsBitsOfTheCurrentStage)
{
    Start();
    FrontEndImpl& front = FRONTEND();
    LEVELEDITOR().SetActive(true);
    front.GetBuildOptions().Get(u"decoration", u"well").visible = BuildBits{false};
    front.Show();
    Click(front.GetCategoryButton(8));
    Layer* list = front.GetBuildListLayer();
    // Every item is listed in the editor, the invisible well too.
    EXPECT_EQ(Page(), "well bench arch - - - - - - -");
    // Of each pair the button that names the present state is shown: the visible bench has
    // visible_0_1, the invisible well in column 0 has invisible_0_0. Clicking it switches to the
    // other state.
    EXPECT_TRUE(list->FindGraphicButton(u"visible_0_1")->IsVisible());
    EXPECT_FALSE(list->FindGraphicButton(u"invisible_0_1")->IsVisible());
    EXPECT_TRUE(list->FindGraphicButton(u"invisible_0_0")->IsVisible());
    EXPECT_FALSE(list->FindGraphicButton(u"enabled_0_0")->IsVisible()); // invisible item
    EXPECT_FALSE(list->FindGraphicButton(u"visible_0_3")->IsVisible()); // no item

    // The click changes the stored bit and both buttons at once. The enabled toggle goes as well,
    // since an invisible item offers none.
    Click(list->FindGraphicButton(u"visible_0_1"));
    EXPECT_EQ(front.GetBuildOptions().Get(u"decoration", u"bench").visible, BuildBits{false});
    EXPECT_FALSE(list->FindGraphicButton(u"visible_0_1")->IsVisible());
    EXPECT_TRUE(list->FindGraphicButton(u"invisible_0_1")->IsVisible());
    EXPECT_FALSE(list->FindGraphicButton(u"enabled_0_1")->IsVisible());
    // Making an item researchable hides both the enabled and the disabled button, so the enabled
    // state cannot be switched meanwhile.
    Click(list->FindGraphicButton(u"unresearchable_0_2"));
    EXPECT_EQ(front.GetBuildOptions().Get(u"decoration", u"arch").researchable, BuildBits{true});
    EXPECT_FALSE(list->FindGraphicButton(u"enabled_0_2")->IsVisible());
    EXPECT_FALSE(list->FindGraphicButton(u"disabled_0_2")->IsVisible());
    EXPECT_TRUE(list->FindGraphicButton(u"researchable_0_2")->IsVisible());

    // The build-mode toggles of the bar: one of each pair; the decoration mode closes.
    Layer* bar = front.GetLayer();
    // The mode is row * 3 + column: 2 * 3 + 2 = 8, the decoration category. The cell 3_2 would be
    // mode 11, and no toggle is shown for it.
    GraphicButton* mode8 = bar->FindGraphicButton(u"enabled_2_2");
    ASSERT_NE(mode8, nullptr);
    EXPECT_TRUE(mode8->IsVisible());
    Click(mode8);
    EXPECT_EQ(front.GetBuildOptions().modes[8], BuildBits{false});
    EXPECT_TRUE(bar->FindGraphicButton(u"disabled_2_2")->IsVisible());
    EXPECT_FALSE(bar->FindGraphicButton(u"enabled_3_2")->IsVisible()); // beyond mode 10

    // Outside the editor the closed mode disables its category and closes the open list.
    LEVELEDITOR().SetActive(false);
    // The category is marked as the open one, so that UpdateCategoryButtons has a list to close as
    // well as a button to disable.
    front.GetCategoryButton(8)->SetChecked(true);
    front.UpdateCategoryButtons();
    EXPECT_TRUE(front.GetCategoryButton(8)->IsDisabled());
    EXPECT_FALSE(front.GetBuildListLayer()->IsVisible());
    // The toggles belong to the editor and are hidden by their own update, which has to run after
    // the editor is switched off.
    front.UpdateBuildModeToggles();
    EXPECT_FALSE(mode8->IsVisible());
}

TEST_F(FrontEndMenuTest, TheEditorsListGoesWithTheEditorUnlessACategoryIsOpen)
{
    Start();
    FrontEndImpl& front = FRONTEND();
    Layer* list = front.GetBuildListLayer();
    // Names the visible bankrupt and locked pictures of the first row. An empty string means that
    // no overlay is left on a cell without an item.
    const auto ShownCells = [list]
    {
        std::string shown;
        for (const char* prefix : {"bankrupt_", "locked_"})
            for (int column = 0; column < 5; ++column)
            {
                const std::u16string name =
                    NarrowToWide(std::string(prefix) + "0_" + std::to_string(column));
                // The null check comes first, so a picture that the layout does not have counts as
                // not shown.
                if (Picture* picture = list->FindPicture(name); picture && picture->IsVisible())
                    shown += WideToNarrow(name) + " ";
            }
        return shown;
    };

    // Switched on without a category: an empty list, no cell overlays; off again: closed.
    LEVELEDITOR().SetActive(true);
    // Show is called after each switch of the editor, and the list is checked only then.
    front.Show();
    EXPECT_TRUE(list->IsVisible());
    EXPECT_EQ(Page(), "- - - - - - - - - -");
    EXPECT_EQ(ShownCells(), "");
    LEVELEDITOR().SetActive(false);
    front.Show();
    EXPECT_FALSE(list->IsVisible());

    // With a category open the list stays, now with the player's items.
    LEVELEDITOR().SetActive(true);
    front.Show();
    // The open category makes the difference to the first half: it gives the list a reason to stay
    // once the editor is gone.
    Click(front.GetCategoryButton(8));
    LEVELEDITOR().SetActive(false);
    front.Show();
    EXPECT_TRUE(list->IsVisible());
    EXPECT_EQ(Page(), "well bench arch - - - - - - -"); // by price; the well has none
}

TEST_F(FrontEndMenuTest, AnItemWithAnIconShowsItInPlaceOfItsName)
{
    GraphicDataImpl& graphics = GRAPHICDATA();
    // The icon is registered under the item's menu folder and name before the game starts, since
    // the menu looks it up while it is being built.
    ASSERT_TRUE(graphics.AddEntry("menu/buildoptions/decoration", "bench",
                                  "cast/menu/buildoptions/decoration/bench.png", "PNG", 0));
    Start();
    // The entry can go again at this point. The bench still shows its icon below, so the lookup is
    // not repeated when the list is drawn.
    graphics.ClearGroup("menu/buildoptions/decoration");
    FrontEndImpl& front = FRONTEND();
    front.GetBuildOptions().Get(u"decoration", u"well").visible = BuildBits{false};
    Click(front.GetCategoryButton(8));
    ASSERT_EQ(Page(), "bench arch - - - - - - - -");
    std::string file, folder;
    Item(0, 0)->GetStateTexture(0, file, folder);
    EXPECT_EQ(file + " " + folder, "bench menu/buildoptions/decoration");
    EXPECT_FALSE(GridCell(front.GetItemTexts(), 0, 0)->IsVisible());
    Item(0, 1)->GetStateTexture(0, file, folder);
    // The arch has no graphic entry, so its button keeps another texture and its text widget shows
    // the name.
    EXPECT_NE(file, "arch");
    EXPECT_TRUE(GridCell(front.GetItemTexts(), 0, 1)->IsVisible());
    EXPECT_EQ(GridCell(front.GetItemTexts(), 0, 1)->GetSourceText(), u"arch");
}

TEST_F(FrontEndMenuTest, TheIconSwitchSetsTheGraphicSystemsDisplayFlag)
{
    Start();
    FrontEndImpl& front = FRONTEND();
    front.Show();
    // A reference to the live flags, so the clicks below can be read through it. The old value has
    // to be written back at the end.
    uint32_t& flags = GRAPHICSYSTEM().m_DisplayFlags;
    const uint32_t saved = flags;
    // The second bit is unrelated to the icons and shows that each click changes its own bit
    // alone.
    flags = GraphicSystemImpl::kDisplayObjectIcons | 0x40u;
    front.UpdateEditorButtons();
    GraphicButton* off = front.GetLayer()->FindGraphicButton(u"objecticonsoff");
    GraphicButton* on = front.GetLayer()->FindGraphicButton(u"objecticonson");
    // The button that names the present state is shown, so with the flag set it is the one ending
    // in "on", and clicking that one clears the flag.
    EXPECT_FALSE(off->IsVisible());
    EXPECT_TRUE(on->IsVisible());
    Click(on);
    EXPECT_EQ(flags, 0x40u); // the other bits stay
    EXPECT_TRUE(off->IsVisible());
    EXPECT_FALSE(on->IsVisible());
    Click(off);
    EXPECT_EQ(flags, GraphicSystemImpl::kDisplayObjectIcons | 0x40u);
    EXPECT_FALSE(off->IsVisible());
    EXPECT_TRUE(on->IsVisible());
    flags = saved;
}

TEST_F(FrontEndMenuTest, TheBarCollapsesAndTabOpensItAgain)
{
    Start();
    FrontEndImpl& front = FRONTEND();
    front.Show();
    Layer* bar = front.GetLayer();
    ASSERT_TRUE(bar->IsVisible());
    EXPECT_FALSE(bar->FindGraphicButton(u"sortprice")->IsVisible()); // editor only
    Click(front.GetCategoryButton(8));
    Click(bar->FindGraphicButton(u"exitfrontend"));
    EXPECT_TRUE(front.GetOpenButton()->IsVisible());
    EXPECT_FALSE(front.GetCategoryButton(8)->IsVisible());
    EXPECT_FALSE(front.GetBuildListLayer()->IsVisible());
    // The bar is collapsed at this point: the first key press opens it, the second collapses it
    // again. The open button and the category buttons are never shown together, and the handler
    // returns false both times.
    for (bool open : {true, false})
    {
        EXPECT_FALSE(front.ExitKeyPressed(EventData{evtKeyPress, 9}));
        EXPECT_EQ(front.GetOpenButton()->IsVisible(), !open);
        EXPECT_EQ(front.GetCategoryButton(0)->IsVisible(), open);
    }
}

TEST_F(FrontEndMenuTest, AHeldZoomButtonRepeatsUntilReleasedOrDisabled)
{
    Start();
    FrontEndImpl& front = FRONTEND();
    front.Show();
    GraphicButton* zoomIn = front.GetLayer()->FindGraphicButton(u"zoomin");
    zoomIn->SetDisabled(false);
    zoomIn->OnLeftPressed(1, 1);
    // Ten short advances must give nine or ten steps, about one each. The lower bound leaves room
    // for one advance that brings no step yet.
    for (int step = 0; step < 10; ++step)
        AdvanceTimers(0.011);
    EXPECT_GE(front.GetZoomSteps(), 9);
    EXPECT_LE(front.GetZoomSteps(), 10);
    const int32_t held = front.GetZoomSteps();
    zoomIn->OnLeftReleased();
    AdvanceTimers(0.011);
    AdvanceTimers(0.011);
    // One step may still come after the release. The count is therefore taken again after two
    // advances, and from then on it must stand still.
    EXPECT_LE(front.GetZoomSteps(), held + 1);
    const int32_t released = front.GetZoomSteps();
    AdvanceTimers(0.011);
    EXPECT_EQ(front.GetZoomSteps(), released);

    zoomIn->OnLeftPressed(1, 1);
    AdvanceTimers(0.011);
    // Disabling the button stops the repeat even though no release has arrived. One advance passes
    // before the count is taken, as after a release.
    zoomIn->SetDisabled(true);
    AdvanceTimers(0.011);
    const int32_t disabled = front.GetZoomSteps();
    AdvanceTimers(0.011);
    EXPECT_EQ(front.GetZoomSteps(), disabled);
    // Ends the press, so the button is not left held down.
    zoomIn->OnLeftReleased();
}

TEST(FrontEndDisplay, TemperatureAndWeatherIcons)
{
    struct Case
    {
        float temperature;
        int32_t degrees;
    };
    // Half a degree is added and the fraction cut off towards zero: 21.5 gives 22 and -0.4 gives
    // 0, but -3.7 becomes -3.2 and then -3, where rounding to the nearest would give -4.
    for (const Case& c : {Case{-0.4f, 0}, Case{-3.7f, -3}, Case{21.5f, 22}})
        EXPECT_EQ(FrontEndImpl::DisplayedDegrees(c.temperature), c.degrees) << c.temperature;
    // clouds 0, cloudysun 1, lightrain 2, lightsnow 3, rain 4, snow 5, storm 6, sun 7
    struct Weather
    {
        float strength;
        float temperature;
        int32_t icon;
    };
    // Strength picks the group: sun, cloudy sun, clouds, light fall, full fall, storm. Temperature
    // decides only between rain and snow, and exactly 0 degrees is still snow: at strength 0.5 it
    // gives icon 3, while 0.1 degrees gives 2. A strength above 1 stays a storm.
    const Weather weathers[] = {{0.0f, 10.0f, 7}, {0.2f, 10.0f, 1}, {0.3f, 10.0f, 0},
                                {0.5f, 0.0f, 3},  {0.5f, 0.1f, 2},  {0.8f, -2.0f, 5},
                                {0.8f, 2.0f, 4},  {0.9f, 5.0f, 6},  {1.5f, 5.0f, 6}};
    for (const Weather& w : weathers)
        EXPECT_EQ(FrontEndImpl::WeatherIcon(w.strength, w.temperature), w.icon)
            << w.strength << " " << w.temperature;
}
} // namespace

// The research pick mode lists the animals to research; the building's research target shows
// the "in progress" picture and a bar as long as the share done, kept within 0..1.
TEST_F(FrontEndMenuTest, TheMarketingModeMarksTheRunningCampaigns)
{
    Start();
    FrontEndImpl& front = FRONTEND();
    // No category is open: the pick mode lists its own entries.
    BuildItemList& campaigns = front.GetCatalogue()[9];
    // The entries are put straight into the front end's catalogue, as the scratch folder has no
    // marketing items.
    campaigns.clear();
    for (const char16_t* name : {u"poster", u"radio"})
    {
        BuildItem item;
        item.folder = u"marketing";
        item.name = name;
        front.GetBuildOptions().Get(item.folder, item.name) = {BuildBits{true}, BuildBits{true},
                                                               {}};
        campaigns.push_back(item);
    }
    // The running campaign is matched to its list entry by name, so of the two entries only radio
    // gets the picture.
    AIMARKETINGSYSTEM().StartMarketing("radio");
    auto office = std::make_shared<GameObject>("office", "staffhome", false);
    // The id ties the object to the panel: ShowObject below is given the same 7, and the object
    // has to be registered by then.
    office->SetId(7);
    GAMEOBJECTMANAGER().AddObject(office);
    OBJECTINFO().ShowObject("office", "staffhome", false, 7);
    OBJECTINFO().StartMarketingMode();
    EXPECT_EQ(Page(), "poster radio - - - - - - - -");
    EXPECT_FALSE(GridCell(front.GetInProgressPictures(), 0, 0)->IsVisible());
    EXPECT_TRUE(GridCell(front.GetInProgressPictures(), 0, 1)->IsVisible());
    // Campaigns are no research: no progress bar.
    EXPECT_FALSE(GridCell(front.GetProgressPictures(), 0, 1)->IsVisible());
    // The campaign and the office live in global systems and would otherwise still be there for
    // the next test.
    AIMARKETINGSYSTEM().StopMarketing("radio");
    GAMEOBJECTMANAGER().DestroyAllObjects();
}

TEST_F(FrontEndMenuTest, TheFoodProductionModeListsWhatTheProducerMakesAndMarksItsProduct)
{
    Start();
    FrontEndImpl& front = FRONTEND();
    BuildItemList& products = front.GetCatalogue()[10];
    products.clear();
    // Each product offers exactly one kind of food, so the producer's kind alone decides which of
    // the two is listed.
    for (const auto& [name, forage] : {std::pair{u"hay", true}, std::pair{u"apples", false}})
    {
        BuildItem item;
        item.folder = u"food";
        item.name = name;
        item.offersForage = forage;
        item.offersFruit = !forage;
        front.GetBuildOptions().Get(item.folder, item.name) = {BuildBits{true}, BuildBits{true},
                                                               {}};
        products.push_back(item);
    }
    // A farm that makes forage only: the apples are not listed.
    auto farm = std::make_shared<GameObject>("farm", "service", false);
    farm->SetId(7);
    farm->AddBoolVariable("foodproduction", true);
    // Having this variable makes the farm a forage producer. Its value of 0 does not matter, hay
    // is listed all the same, and there is no fruit counterpart, so the apples drop out.
    farm->AddFloatVariable("prodforage", 0.0f);
    farm->AddBoolVariable("prodforagestart", false);
    GAMEOBJECTMANAGER().AddObject(farm);
    ObjectInfoImpl& info = OBJECTINFO();
    info.ShowObject("farm", "service", false, 7);
    for (const bool producing : {false, true})
    {
        SCOPED_TRACE(producing);
        *farm->FindBoolVariable(PRODFORAGESTART) = producing;
        // The mode is started again in each round, because the list and its marks are drawn from
        // the farm's flag at that moment.
        info.StartFoodProductionMode(false);
        EXPECT_EQ(Page(), "hay - - - - - - - - -");
        EXPECT_EQ(GridCell(front.GetInProgressPictures(), 0, 0)->IsVisible(), producing);
        // A product in the making is marked by the picture only, the progress bar stays hidden.
        EXPECT_FALSE(GridCell(front.GetProgressPictures(), 0, 0)->IsVisible());
    }
    GAMEOBJECTMANAGER().DestroyAllObjects();
}

TEST_F(FrontEndMenuTest, TheResearchModeListsItsAnimalsWithTheProgressOfTheTarget)
{
    Start();
    FrontEndImpl& front = FRONTEND();
    // A category is open this time, and its decorations have to give way: the page below shows the
    // zebra alone.
    Click(front.GetCategoryButton(8));
    // The last bit makes the zebra researchable, which Start leaves off.
    front.GetBuildOptions().items[u"animal"][u"zebra"] = {BuildBits{true}, BuildBits{true},
                                                          BuildBits{true}};
    auto lab = std::make_shared<GameObject>("lab", "animalhome", false);
    lab->SetId(7);
    lab->AddBoolVariable("researchactivate", true);
    lab->AddStringVariable("researchname", "zebra");
    lab->AddStringVariable("researchfolder", "animal");
    lab->AddFloatVariable("researchprogress", 30.0f);
    GAMEOBJECTMANAGER().AddObject(lab);
    ObjectInfoImpl& info = OBJECTINFO();
    info.ShowObject("lab", "animalhome", false, 7);
    struct Case
    {
        float progress;
        float share;
    };
    // The progress value counts what is still to do of the zebra's generequired of 120, so the
    // share done is 1 - progress / 120: 30 left gives 0.75. With 150 left the result is -0.25 and
    // is held at 0, and -40 gives about 1.33, held at 1.
    for (const Case& c : {Case{30.0f, 0.75f}, Case{150.0f, 0.0f}, Case{-40.0f, 1.0f}})
    {
        SCOPED_TRACE(c.progress);
        *lab->FindFloatVariable(RESEARCHPROGRESS) = c.progress;
        info.StartResearchMode();
        EXPECT_EQ(Page(), "zebra - - - - - - - - -");
        Picture* inProgress = GridCell(front.GetInProgressPictures(), 0, 0);
        Picture* bar = GridCell(front.GetProgressPictures(), 0, 0);
        ASSERT_NE(bar, nullptr);
        EXPECT_TRUE(inProgress->IsVisible());
        EXPECT_TRUE(bar->IsVisible());
        float width = 0.0f, height = 0.0f;
        bar->GetSize(width, height);
        // The bar's full length is the front end's progress width, so 0.75 gives three quarters of
        // it. The tolerance allows for float rounding.
        EXPECT_NEAR(width, c.share * front.GetProgressWidth(), 0.01f);
    }
    // Another target: no overlay.
    *lab->FindStringVariable(RESEARCHNAME) = "okapi";
    // The lab is still researching, but its target no longer matches the zebra in the list, so the
    // picture must be hidden again.
    info.StartResearchMode();
    EXPECT_FALSE(GridCell(front.GetInProgressPictures(), 0, 0)->IsVisible());
    GAMEOBJECTMANAGER().DestroyAllObjects();
}
