// The level selection and the free-play map selection on their real layouts: the lists with
// their paging, the access states, "next" and the start of a level, and the start credits and
// switches of free play.
#include "game/economy/EcoSimImpl.h"
#include "game/graphics/GraphicObject2D.h"
#include "game/editor/LeveleditorImpl.h"
#include "game/gui/GraphicButton.h"
#include "game/gui/Layer.h"
#include "game/gui/Picture.h"
#include "game/gui/ScrollBar.h"
#include "game/gui/Text.h"
#include "game/gui/TextButton.h"
#include "game/hud/GUIMainImpl.h"
#include "game/menus/MainMenuImpl.h"
#include "game/menus/MissionbriefingImpl.h"
#include "game/menus/tests/CampaignTestSupport.h"
#include "game/shell/Application.h"
#include "game/menus/tests/MenuTestSupport.h"

#include <gtest/gtest.h>

#include <array>

namespace
{
namespace fs = std::filesystem;
using menutest::CampaignTest;
using menutest::LevelSpec;
using Strings = std::vector<std::string>;

// Narrow strings let gtest print a readable mismatch and let the results go into Strings lists.
std::string SelectionUtf8(const std::u16string& text)
{
    return platform::Utf16ToUtf8(text);
}

// A menu without a layer counts as not shown, so this can be asked at any time without
// dereferencing null.
bool MenuShown()
{
    return MAINMENU().GetLayer() && MAINMENU().GetLayer()->IsVisible();
}

class SelectionScreens : public CampaignTest
{
protected:
    // The simulation and the level editor are reached through global accessors, so their state
    // would carry over from one test to the next. The free-play test relies on sandbox mode and
    // immortality being off before its first start.
    void SetUp() override
    {
        CampaignTest::SetUp();
        ECOSIM().Reset();
        LEVELEDITOR().SetImmortal(false);
    }
    // n levels l00 .. l<n-1> in "Level.ini"; the files of the listed ones exist.
    void Campaign(int n, std::initializer_list<int> files = {})
    {
        std::string list;
        for (int i = 0; i < n; ++i)
            list += LevelName(i) + ".krv\n";
        WriteInit("Level.ini", list);
        for (int i : files)
            WriteLevel(LevelName(i), LevelSpec());
    }
    // Builds exactly two digits, so 7 gives "l07" and 11 gives "l11". The index has to stay below
    // 100, because the tens are turned into a single character.
    static std::string LevelName(int i)
    {
        return std::string("l") + char('0' + i / 10) + char('0' + i % 10);
    }
    // The cell's text, or "-" for a hidden cell, "!" added for a disabled one.
    static Strings Cells()
    {
        Strings cells;
        // Reads the first list of cells only. Being hidden wins over every other state: such a
        // cell gives "-" whatever text it still holds or whether it is disabled.
        for (TextButton* cell : LEVELSELECTION().GetLevelCells()[0])
            cells.push_back(!cell->IsVisible() ? "-"
                                               : SelectionUtf8(cell->GetSourceText()) +
                                                     (cell->IsDisabled() ? "!" : ""));
        return cells;
    }
    // Joins the names of all icons visible at the cell, so two at once would give "lockedunlocked"
    // and fail a comparison with a single name. An empty result means that no icon shows. The
    // pictures are found by names such as "locked_0_2".
    static std::string Icon(int cell)
    {
        const std::u16string suffix = u"_0_" + platform::Cp1252ToUtf16(std::to_string(cell));
        Layer* layer = LEVELSELECTION().GetLayer();
        std::string shown;
        for (const char16_t* icon : {u"locked", u"unlocked", u"solved"})
            if (layer->FindPicture(icon + suffix)->IsVisible())
                shown += SelectionUtf8(icon);
        return shown;
    }
    // Alpha is read because the getter hands out four values, but it takes no part in the
    // comparison.
    static std::array<uint8_t, 3> Colour(int cell)
    {
        uint8_t r, g, b, a;
        LEVELSELECTION().GetLevelCells()[0][static_cast<size_t>(cell)]->GetTextColor(r, g, b, a);
        return {r, g, b};
    }
    static void PressCell(int cell)
    {
        LEVELSELECTION().GetLevelCells()[0][static_cast<size_t>(cell)]->FireEvent(
            GUIBase::EventLeftPressed);
    }
    static ScrollBar* LevelsScroll()
    {
        return LEVELSELECTION().GetLayer()->FindScrollBar(u"levelsscroll");
    }
    // The host's load watches what has run before it.
    std::vector<std::string> order;
    // Wraps whatever load callback is set at this moment, so it has to run after the host is in
    // place. A second call in the same test would wrap the wrapper and record each load twice. The
    // callback holds this fixture and must not be called after the test has ended.
    void WatchLoads()
    {
        GUIMainImpl::Host host = GUIMAIN().GetHost();
        auto load = host.loadGame;
        host.loadGame = [this, load](const std::u16string& name, const std::u16string& folder)
        {
            // Recorded before the call is passed on, so the entry shows the state at the moment
            // the load begins. A flag is added only when it is set, which means a missing ",
            // sandbox" is a statement too: the mode was off.
            order.push_back(std::string("load ") + (shell::InGame() ? "in game" : "in menu") +
                            (LEVELSELECTION().IsOpen() ? ", selection open" : "") +
                            (GUIMAPSELECTION().IsOpen() ? ", map selection open" : "") +
                            (ECOSIM().GetSandboxMode() ? ", sandbox" : "") +
                            (LEVELEDITOR().IsImmortal() ? ", immortal" : ""));
            return load(name, folder);
        };
        GUIMAIN().SetHost(host);
    }
};
} // namespace

TEST_F(SelectionScreens, TheListPagesThroughTheCampaign)
{
    // None of the twelve levels has a file here. What the cells show comes from the list and the
    // access file alone: 1 reads as solved, 0 as unlocked, and a level without an entry is locked.
    Campaign(12);
    WriteInit("LevelAccess.ini", "l00.krv=1\nl01.krv=0\nl11.krv=0\n");
    ASSERT_TRUE(InitMainGUI());
    MAINMENU().Enter();
    MAINMENU().CampaignPressed();
    ASSERT_TRUE(LEVELSELECTION().IsOpen());
    EXPECT_FALSE(MenuShown());
    // Twelve levels in eight cells leave four steps to scroll, 12 - 8.
    EXPECT_EQ(menutest::RangeMax(LevelsScroll()), 4);
    EXPECT_EQ(Cells(), (Strings{"l00", "l01", "l02!", "l03!", "l04!", "l05!", "l06!", "l07!"}));
    EXPECT_EQ(Icon(0), "solved");
    EXPECT_EQ(Icon(1), "unlocked");
    EXPECT_EQ(Icon(2), "locked");
    EXPECT_EQ(Colour(0), (std::array<uint8_t, 3>{0, 255, 0}));
    EXPECT_EQ(Colour(1), (std::array<uint8_t, 3>{255, 255, 208}));
    EXPECT_EQ(Colour(2), (std::array<uint8_t, 3>{255, 0, 0}));
    EXPECT_TRUE(LEVELSELECTION().GetLevelCells()[0][0]->IsChecked()) << "Init chose the first";

    // The bar is moved without a mouse, so the test fires the move event itself. At position 4 the
    // first cell shows l04 and the last one 4 + 7, which is l11.
    LevelsScroll()->SetThumbPos(4);
    LevelsScroll()->FireEvent(GUIBase::EventMoved);
    EXPECT_EQ(Cells(), (Strings{"l04!", "l05!", "l06!", "l07!", "l08!", "l09!", "l10!", "l11"}));
    EXPECT_EQ(Icon(7), "unlocked");

    // The third cell at scroll position 2 is the fifth level.
    LevelsScroll()->SetThumbPos(2);
    LevelsScroll()->FireEvent(GUIBase::EventMoved);
    LEVELSELECTION().LevelPressed(LEVELSELECTION().GetLevelCells()[0][2]);
    EXPECT_EQ(LEVELSELECTION().GetCurrentLevel(), u"l04");

    // Back to the menu; opening again reads the files again and starts at the top.
    LEVELSELECTION().BackPressed();
    EXPECT_FALSE(LEVELSELECTION().IsOpen());
    EXPECT_TRUE(MenuShown());
    WriteInit("Level.ini", "l00.krv\nl01.krv\n");
    MAINMENU().CampaignPressed();
    // Two levels fit into the eight cells, so the range ends at 0 and not at the negative 2 - 8.
    EXPECT_EQ(menutest::RangeMax(LevelsScroll()), 0);
    EXPECT_EQ(Cells(), (Strings{"l00", "l01", "-", "-", "-", "-", "-", "-"}));
    // A cell without a level must hide its icons as well, or those of the earlier, longer list
    // would stay on the screen.
    for (int cell = 2; cell < 8; ++cell)
        EXPECT_EQ(Icon(cell), "") << cell;
}

TEST_F(SelectionScreens, NextOnlyForALevelWhoseFileExists)
{
    Campaign(3, {0, 2});
    WriteInit("LevelAccess.ini", "l00.krv=0\nl01.krv=0\nl02.krv=0\n");
    ASSERT_TRUE(InitMainGUI());
    GUILevelSelectionImpl& selection = LEVELSELECTION();
    // Init has already chosen l00, whose file exists, so "next" is enabled before the menu is even
    // entered.
    EXPECT_FALSE(selection.GetNextButton()->IsDisabled());
    MAINMENU().Enter();
    MAINMENU().CampaignPressed();
    // l01 is unlocked but has no file: it can be selected, yet it cannot be started.
    PressCell(1);
    EXPECT_EQ(selection.GetCurrentLevel(), u"l01");
    EXPECT_TRUE(selection.GetNextButton()->IsDisabled());
    PressCell(2);
    EXPECT_FALSE(selection.GetNextButton()->IsDisabled());
    // No level shots yet: the picture hides.
    EXPECT_FALSE(selection.GetLayer()->FindPicture(u"levelshot")->IsVisible());

    // A locked level's cell ignores the press.
    WriteInit("LevelAccess.ini", "l00.krv=0\n");
    // Closing and opening makes the selection read the access file again. l02 has no entry there
    // any more, so its cell becomes locked.
    selection.BackPressed();
    MAINMENU().CampaignPressed();
    TextButton* locked = selection.GetLevelCells()[0][2];
    EXPECT_TRUE(locked->IsDisabled());
    int16_t x, y;
    locked->GetAbsolutePixelPosition(x, y);
    locked->OnLeftPressed(x + 2, y + 2);
    EXPECT_EQ(selection.GetCurrentLevel(), u"l02") << "still the level chosen before";
}

TEST_F(SelectionScreens, ALevelShotTakenMeanwhileShowsWhenTheSelectionOpensAgain)
{
    Campaign(2, {0, 1});
    WriteInit("LevelAccess.ini", "l00.krv=0\nl01.krv=0\n");
    ASSERT_TRUE(InitMainGUI());
    GUILevelSelectionImpl& selection = LEVELSELECTION();
    Picture* shot = selection.GetLayer()->FindPicture(u"levelshot");
    MAINMENU().Enter();
    MAINMENU().CampaignPressed();
    EXPECT_FALSE(shot->IsVisible());
    selection.BackPressed();

    // The game wrote a picture of the selected level: the next opening shows it and keeps
    // the selection.
    textures.Add("l00", "levelshots", 4, 4);
    // Opening again is what makes the selection look for the picture; until then the level has
    // been selected without one.
    MAINMENU().CampaignPressed();
    EXPECT_EQ(selection.GetCurrentLevel(), u"l00");
    EXPECT_TRUE(shot->IsVisible());
    EXPECT_EQ(shot->GetTextureFileName(), "l00");
    // It is drawn with its picture, over every larger picture of the screen it lies on (the
    // menu closed in the same step leaves free places at the front of the drawing order).
    ASSERT_NE(shot->GetGraphicObject(), nullptr);
    EXPECT_NE(shot->GetGraphicObject()->GetTexture(), nullptr);
    // The position in the drawing order, where a higher index is drawn later and so lies on top.
    // It is asserted first because the loop below measures every covering picture against it.
    const ptrdiff_t shotAt = hudtest::DrawIndex(shot);
    ASSERT_GE(shotAt, 0);
    int16_t sx, sy;
    uint16_t sw, sh;
    shot->GetPixelPosition(sx, sy);
    shot->GetPixelSize(sw, sh);
    Layer* layer = selection.GetLayer();
    // The background is kept apart from the layer's list of pictures and is added by hand. It may
    // be null, which the loop checks for.
    std::vector<Picture*> under{layer->GetBackground()};
    for (size_t i = 0; i < layer->GetPictures().GetCount(); ++i)
        under.push_back(layer->GetPictures().GetAt(i));
    size_t covering = 0;
    for (Picture* picture : under)
    {
        if (!picture || picture == shot || !picture->IsVisible())
            continue;
        int16_t x, y;
        uint16_t w, h;
        picture->GetPixelPosition(x, y);
        picture->GetPixelSize(w, h);
        // Covering means that the picture contains the whole rectangle of the shot and has a
        // larger area. One of the same size at the same place passes the four edge tests but not
        // the area test. The areas are multiplied as uint32_t, since two uint16_t values would be
        // promoted to int and could overflow.
        const bool covers = x <= sx && y <= sy && x + w >= sx + sw && y + h >= sy + sh &&
                            uint32_t(w) * h > uint32_t(sw) * sh;
        if (!covers)
            continue;
        ++covering;
        EXPECT_LT(hudtest::DrawIndex(picture), shotAt) << Utf8(picture->GetName());
    }
    // Without a single covering picture the loop would have compared nothing and the test would
    // pass for no reason.
    EXPECT_GT(covering, 0u);

    // Another level selected: a picture of the first one does not show for it.
    PressCell(1);
    // Only l00 has a picture, so the widget has to hide again and not keep the one it showed last.
    EXPECT_FALSE(shot->IsVisible());
    selection.BackPressed();
    MAINMENU().CampaignPressed();
    EXPECT_EQ(selection.GetCurrentLevel(), u"l01");
    EXPECT_FALSE(shot->IsVisible());
}

TEST_F(SelectionScreens, AnEmptyCampaignSelectsNothing)
{
    WriteInit("Level.ini", "");
    ASSERT_TRUE(InitMainGUI());
    GUILevelSelectionImpl& selection = LEVELSELECTION();
    EXPECT_TRUE(selection.GetNextButton()->IsDisabled());
    EXPECT_EQ(selection.GetCurrentLevel(), u"");
    EXPECT_FALSE(selection.GetLevelCells()[0][0]->IsChecked());
    MAINMENU().Enter();
    MAINMENU().CampaignPressed();
    EXPECT_EQ(Cells(), Strings(8, "-"));
    // Cleared after the menu has opened, so that only calls caused by "next" are counted.
    hostCalls.clear();
    selection.NextPressed();
    EXPECT_TRUE(hostCalls.empty());
}

TEST_F(SelectionScreens, NextStartsTheGameLoadsClosesAndBriefs)
{
    Campaign(2, {0});
    WriteInit("LevelAccess.ini", "l00.krv=0\n");
    ASSERT_TRUE(InitMainGUI());
    MAINMENU().Enter();
    MAINMENU().CampaignPressed();
    WatchLoads();
    hostCalls.clear();
    LEVELSELECTION().NextPressed();
    // The order of a start: the game state is entered first, then the level loads while the
    // selection is still open, and the selection closes afterwards.
    EXPECT_EQ(order, Strings{"load in game, selection open"});
    ASSERT_EQ(hostCalls.size(), 1u);
    // rfind with position 0 tests for a prefix: the call has to begin with the file name,
    // extension included. The folder is looked for separately, because its full path depends on
    // where the test runs.
    EXPECT_EQ(SelectionUtf8(hostCalls[0]).rfind("load l00.krv|", 0), 0u);
    EXPECT_NE(SelectionUtf8(hostCalls[0]).find("levels"), std::string::npos);
    EXPECT_FALSE(LEVELSELECTION().IsOpen());
    EXPECT_FALSE(MenuShown());
    EXPECT_TRUE(MISSIONBRIEFING().IsOpen());
    EXPECT_TRUE(TakeBoxes().empty());
}

// A level that does not load takes the player back to the main menu with the error box; a file
// that went away since its selection is not started at all.
TEST_F(SelectionScreens, AFailedStartReturnsToTheMainMenu)
{
    Campaign(1, {0});
    WriteInit("LevelAccess.ini", "l00.krv=0\n");
    ASSERT_TRUE(InitMainGUI());
    MAINMENU().Enter();
    MAINMENU().CampaignPressed();
    // The host now reports a failed load. Boxes shown so far are taken and dropped, so the next
    // TakeBoxes returns only what this start has caused.
    loadResult = false;
    TakeBoxes();
    LEVELSELECTION().NextPressed();
    EXPECT_EQ(TakeBoxes(), Strings{"Warning: The game l00.krv could not be loaded."});
    EXPECT_FALSE(shell::InGame());
    EXPECT_TRUE(MenuShown());
    EXPECT_FALSE(MISSIONBRIEFING().IsOpen());

    MAINMENU().CampaignPressed();
    fs::remove(fs::path(Folder()) / "levels" / "l00.krv");
    Rebuild();
    hostCalls.clear();
    LEVELSELECTION().NextPressed();
    EXPECT_EQ(TakeBoxes(), Strings{"Warning: The game l00.krv could not be loaded."});
    // The same message as for a failed load, but the host was never asked: the missing file is
    // noticed before the load.
    EXPECT_TRUE(hostCalls.empty());
    // Nothing was started, so the selection stays open, unlike after the failed load above, and
    // "next" is disabled until a level with a file is chosen.
    EXPECT_TRUE(LEVELSELECTION().IsOpen());
    EXPECT_TRUE(LEVELSELECTION().GetNextButton()->IsDisabled());
}

TEST_F(SelectionScreens, FreePlayListsTheMapsAndStepsTheCredits)
{
    LevelSpec meadow;
    meadow.money = 20000;
    meadow.gene = 7;
    meadow.weather = {{"minwind", 0.25f}, {"maxwind", 0.5f}};
    WriteLevel("meadow", meadow);
    WriteInit("free.ini", "Meadow.KRV\n\nmy.map.krv\nplain\n");
    ASSERT_TRUE(InitMainGUI());
    GUIMapSelectionImpl& maps = GUIMAPSELECTION();
    // How a line becomes a key: it is put in lower case, a final ".krv" is dropped in either case,
    // and empty lines are skipped. Other dots stay, so "my.map.krv" gives "my.map", and "plain"
    // needs no extension.
    EXPECT_EQ(maps.GetMapKeys(),
              (std::vector<std::u16string>{u"meadow", u"my.map", u"plain"}));
    EXPECT_EQ(maps.GetSelectedKey(), u"meadow");
    EXPECT_FALSE(maps.GetNextButton()->IsDisabled());
    Layer* layer = maps.GetLayer();
    // Init has selected the first map and filled the preview from its file before the screen was
    // ever opened. Wind 0.25 shows as a percentage, and money gets a dot between the thousands.
    EXPECT_EQ(layer->FindText(u"genevalue")->GetSourceText(), u"7");
    EXPECT_EQ(layer->FindText(u"windminvalue")->GetSourceText(), u"25%");
    EXPECT_EQ(layer->FindText(u"creditsvalue")->GetSourceText(), u"20.000");

    MAINMENU().Enter();
    MAINMENU().FreePlayPressed();
    ASSERT_TRUE(maps.IsOpen());
    EXPECT_FALSE(MenuShown());
    const std::vector<TextButton*>& lines = maps.GetMapLines()[0];
    EXPECT_TRUE(lines[2]->IsVisible());
    EXPECT_FALSE(lines[3]->IsVisible());
    EXPECT_EQ(menutest::RangeMax(layer->FindScrollBar(u"mapscroll")), 0);

    // Holding "decrease": the press and each repeat step by 10000, below 0 as well.
    GraphicButton* decrease = layer->FindGraphicButton(u"decrease");
    // From the map's 20000 the press leads to 10000, and the two repeats go through 0 to -10000.
    decrease->FireEvent(GUIBase::EventLeftPressed);
    EXPECT_EQ(maps.GetStartCredits(), 10000);
    decrease->FireEvent(GUIBase::EventLeftRepeat);
    decrease->FireEvent(GUIBase::EventLeftRepeat);
    EXPECT_EQ(maps.GetStartCredits(), -10000);
    EXPECT_EQ(layer->FindText(u"creditsvalue")->GetSourceText(), u"-10.000");
    GraphicButton* increase = layer->FindGraphicButton(u"increase");
    // One press and four repeats make five steps: -10000 + 5 * 10000 = 40000.
    for (int i = 0; i < 5; ++i)
        increase->FireEvent(i ? GUIBase::EventLeftRepeat : GUIBase::EventLeftPressed);
    EXPECT_EQ(maps.GetStartCredits(), 40000);

    // A map without its file keeps "next" disabled and the preview as it was.
    maps.MapPressed(lines[1]);
    EXPECT_EQ(maps.GetSelectedKey(), u"my.map");
    EXPECT_TRUE(maps.GetNextButton()->IsDisabled());
    // The credits still hold the stepped value, because there was no file to take new ones from.
    EXPECT_EQ(maps.GetStartCredits(), 40000);
    // Selecting a map starts from its file's money again.
    maps.MapPressed(lines[0]);
    EXPECT_EQ(maps.GetStartCredits(), 20000);
    maps.BackPressed();
    EXPECT_TRUE(MenuShown());
}

// The level loads first; the sandbox, the credits and immortality are set on the loaded game.
TEST_F(SelectionScreens, FreePlayAppliesItsSettingsAfterTheLoad)
{
    LevelSpec meadow;
    meadow.money = 20000;
    WriteLevel("meadow", meadow);
    WriteInit("free.ini", "meadow\n");
    ASSERT_TRUE(InitMainGUI());
    GUIMapSelectionImpl& maps = GUIMAPSELECTION();
    MAINMENU().Enter();
    MAINMENU().FreePlayPressed();
    Layer* layer = maps.GetLayer();
    // The switches are only set here, which changes nothing in the simulation or the editor yet;
    // they take effect with a successful start.
    for (const char16_t* toggle : {u"sandboxmode", u"immortalmode"})
        layer->FindGraphicButton(toggle)->SetChecked(true);
    // Three steps up from the map's 20000 give the 50000 that is looked for below.
    for (int i = 0; i < 3; ++i)
        maps.CreditsStepPressed(layer->FindGraphicButton(u"increase"));

    loadResult = false;
    TakeBoxes();
    maps.NextPressed();
    EXPECT_EQ(TakeBoxes(), Strings{"Warning: The game meadow.krv could not be loaded."});
    // A failed load must leave no setting behind, neither the two switches nor the 50000 credits.
    EXPECT_FALSE(ECOSIM().GetSandboxMode());
    EXPECT_FALSE(LEVELEDITOR().IsImmortal());
    EXPECT_NE(ECOSIM().GetMoneyAccount(), 50000);
    EXPECT_TRUE(MenuShown());
    EXPECT_FALSE(MISSIONBRIEFING().IsOpen());

    loadResult = true;
    // Neither switches nor credits are set again. The second start therefore also shows that the
    // screen kept them through the failed start and the new opening.
    MAINMENU().FreePlayPressed();
    WatchLoads();
    maps.NextPressed();
    // The entry names neither sandbox nor immortality, so both were still off when the load began.
    // Set any earlier, they would appear here.
    EXPECT_EQ(order, Strings{"load in game, map selection open"});
    EXPECT_TRUE(ECOSIM().GetSandboxMode());
    EXPECT_TRUE(LEVELEDITOR().IsImmortal());
    EXPECT_EQ(ECOSIM().GetMoneyAccount(), 50000);
    EXPECT_FALSE(maps.IsOpen());
    EXPECT_FALSE(MenuShown());
    EXPECT_TRUE(MISSIONBRIEFING().IsOpen());
}

TEST_F(SelectionScreens, AnEmptyFreeListSelectsNoMap)
{
    ASSERT_TRUE(InitMainGUI()); // no "free.ini" at all
    GUIMapSelectionImpl& maps = GUIMAPSELECTION();
    EXPECT_TRUE(maps.GetMapKeys().empty());
    EXPECT_EQ(maps.GetSelectedKey(), u"");
    EXPECT_TRUE(maps.GetNextButton()->IsDisabled());
    // With no map to select, the first line must not look selected either.
    EXPECT_FALSE(maps.GetMapLines()[0][0]->IsChecked());
}

// Each screen fails its Init (and so the main menu's) when its layout lacks a widget it looks
// up.
TEST_F(SelectionScreens, AMissingWidgetFailsInit)
{
    ASSERT_TRUE(InitMainGUI());
    const struct
    {
        const char* layout;
        const char16_t* row; // the layout rows that start with it are dropped
    } cases[] = {
        {"levelselection.txt", u"Text||fogvaluetext|"},
        {"levelselection.txt", u"Picture_Vector||solved|"},
        {"levelselection.txt", u"TextButton_Vector||level1|"},
        {"levelselection.txt", u"Picture_Vector||storm|"},
        {"mapselection.txt", u"Text||genevalue|"},
        {"mapselection.txt", u"GraphicButton||immortalmode_"},
        {"mapselection.txt", u"TextButton_Vector||map1|"},
    };
    for (const auto& c : cases)
    {
        // The parentheses join the strings first; without them two plain character pointers would
        // be added, which does not compile.
        SCOPED_TRACE(c.layout + (" " + SelectionUtf8(c.row)));
        const std::string bytes = guitest::ReadBytes(hudtest::kData + "/init/menu/" + c.layout);
        std::u16string text;
        // Puts the UTF-16 text together with the low byte first, starting after the first two
        // bytes of the file. The casts to uint8_t matter: a negative char would be sign-extended
        // and fill the high byte with ones. A single byte left over at the end is ignored.
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            text += static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) |
                                          static_cast<uint8_t>(bytes[i + 1]) << 8);
        std::u16string kept;
        for (size_t start = 0; start < text.size();)
        {
            // The last line may have no line break. Then end is npos, substr cuts the oversized
            // length down to the rest of the text, and start is set to the size, which ends the
            // loop.
            const size_t end = text.find(u"\r\n", start);
            const std::u16string line = text.substr(start, end - start);
            if (line.rfind(c.row, 0) != 0)
                kept += line + u"\r\n";
            start = end == std::u16string::npos ? text.size() : end + 2;
        }
        // If no row had matched, nothing would be missing and the case would test an intact
        // layout, so a renamed row is reported here.
        ASSERT_LT(kept.size(), text.size()) << "the row is in the layout";
        WriteLayout(c.layout, kept);
        const bool level = std::string(c.layout) == "levelselection.txt";
        // The screen was initialised by InitMainGUI, so a failing Init also has to take that state
        // back.
        EXPECT_FALSE(level ? LEVELSELECTION().Init() : GUIMAPSELECTION().Init());
        EXPECT_FALSE(level ? LEVELSELECTION().IsInitialised() : GUIMAPSELECTION().IsInitialised());
        EXPECT_FALSE(MAINMENU().Init());
        // Puts the full layout back, so that the next case lacks its own row only. Without
        // overwrite_existing the copy would throw, because the shortened file is still there.
        fs::copy_file(hudtest::kData + "/init/menu/" + c.layout, menu / c.layout,
                      fs::copy_options::overwrite_existing);
        MAINMENU().Close();
    }
}
