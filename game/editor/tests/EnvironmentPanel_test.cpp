// The editor's environment panel: the folder scans behind the file rows, the rows' kinds, the
// buffered values (steps, ranges, pair invariants, disabled buttons, applied on Save and
// dropped on Cancel), the live values handed over at once, the refresh after the objectives
// switch settings, and Init refusing grids shorter than the rows they serve.
#include "game/ai/CAIWeatherSystemImpl.h"
#include "game/ai/GlobalDateImpl.h"
#include "game/audio/CAudioSystemImpl.h"
#include "game/data/Conversions.h"
#include "game/economy/EcoSimImpl.h"
#include "game/economy/GameObjectivesImpl.h"
#include "game/economy/StatisticImpl.h"
#include "game/editor/LEGlobalGameSettingsImpl.h"
#include "game/editor/tests/EditorTestSupport.h"
#include "game/environment/CExteriorAreaImpl.h"
#include "game/gui/GUIImpl.h"
#include "game/gui/GraphicButton.h"
#include "game/gui/Layer.h"
#include "game/gui/PopUpList.h"
#include "game/gui/ScrollBar.h"
#include "game/gui/Text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using editortest::Click;
using Panel = LEGlobalGameSettingsImpl;

// Gives each test the panel freshly initialised over three empty scan folders and a zeroed
// weather. The panel and the systems it edits are global and outlive a test, so whatever SetUp
// changes in them has to be reset here or in TearDown. Tests write a system first and then call
// Show, because Show is what copies the system's values into the panel.
class EnvironmentPanel : public editortest::EditorTest
{
protected:
    void SetUp() override
    {
        // The base comes first: it provides the widget world and the layouts that Init needs.
        EditorTest::SetUp();
        // The settings only: Start would also drive the weather renderer.
        for (const char* key : {"mintemp", "maxtemp", "minwind", "maxwind", "minfog", "maxfog",
                                "minweather", "maxweather"})
            AIWEATHERSYSTEM().GetSetting(key) = 0.0f;
        ECOSIM().Reset();
        // A folder of its own for each test, so that a scan finds just the files which that test
        // creates.
        folders = fs::path(guitest::WorkFolder()) / guitest::FreshFolder("environment");
        for (const char* name : {"panorama", "ground", "music"})
            fs::create_directories(folders / name);
        // The folders are set before Init and before any Show, so the panel never scans the game's
        // own folders here.
        Env().SetScanFolders((folders / "panorama").string(), (folders / "ground").string(),
                             (folders / "music").string());
        ASSERT_TRUE(Env().Init());
    }
    void TearDown() override
    {
        // Destroy runs before the base's TearDown, while the GUI that holds the panel's widgets
        // still exists.
        Env().Destroy();
        Env().SetScanFolders("", "", "");
        ECOSIM().Reset();
        EditorTest::TearDown();
    }
    static Panel& Env() { return LEGLOBALGAMESETTINGS(); }
    // Returns a reference, so a test can both preset a setting and read what the panel wrote to
    // it.
    static float& Weather(const char* key) { return AIWEATHERSYSTEM().GetSetting(key); }
    static std::u16string TextOf(const char16_t* name) { return Env().GetValueText(name)->GetSourceText(); }
    // A player's pick of entry `entry` in an open list.
    static void Choose(PopUpList& list, int32_t entry)
    {
        list.Open();
        // The thumb position is the index of the first visible entry. Scrolling to `entry` puts it
        // on button 0, whatever the number of buttons: for entry 29 the thumb goes to 29 and the
        // first button then stands for it.
        list.GetScrollBar()->SetThumbPos(entry);
        list.OnEntryPressed(list.GetEntryButtons()[0]);
    }
    // Fires the event alone, without the enter, press, release and leave of Click. Use Click where
    // the button's whole reaction matters, such as its checked state or the opening of its list.
    static void Press(GUIBase* button) { button->FireEvent(GUIBase::EventLeftPressed); }
    void Touch(const char* folder, std::initializer_list<const char*> names)
    {
        // The one-byte content is no valid image or sound, so the rows can depend on file names
        // only. The temporary stream closes at the end of the statement, which puts the file on
        // disk before the next Show.
        for (const char* name : names)
            std::ofstream(folders / folder / name) << "x";
    }

    fs::path folders;
};

TEST_F(EnvironmentPanel, FileRowsOfferTheScannedFoldersAndEmptyOnesAreDisabled)
{
    // Names lose their extension and their capitals, and equal names merge: the three sky files
    // give one "sky", and "Dusk.PNG" gives "dusk". The name "unified" is left out, and so is the
    // directory below, although its name ends like a picture's.
    Touch("panorama", {"sky.nif", "Sky.DDS", "sky.tga", "unified.dds", "Dusk.PNG"});
    fs::create_directories(folders / "panorama" / "folder.png");
    Touch("ground", {"gras.png", "mud.png"});
    Env().Show();
    EXPECT_EQ(Env().GetPanoramas(), (std::set<std::string>{"dusk", "sky"}));
    EXPECT_EQ(Env().GetGrounds(), (std::set<std::string>{"gras", "mud"}));
    EXPECT_TRUE(Env().GetMusic().empty());
    PopUpList* panoramas = Env().GetPopUpOf(Env().GetListButton(Panel::kRowPanorama));
    ASSERT_NE(panoramas, nullptr);
    ASSERT_EQ(panoramas->GetEntryCount(), 2u);
    EXPECT_FALSE(Env().GetListButton(Panel::kRowPanorama)->IsDisabled());
    EXPECT_TRUE(Env().GetListButton(Panel::kRowMusic)->IsDisabled());
    // Picking a file hands it over at once: the panorama's name, the music list.
    Choose(*panoramas, 0);
    std::string name, group;
    EXTERIORAREA().GetPanoramaTexture(name, group);
    EXPECT_EQ(name, "dusk");
    EXPECT_EQ(group, "environment");
    EXPECT_EQ(Env().GetRowValue(Panel::kRowPanorama)->GetSourceText(), u"dusk");
    // Picking an entry also unchecks the button that opens the list.
    EXPECT_FALSE(Env().GetListButton(Panel::kRowPanorama)->IsChecked());
    Touch("music", {"theme.wav"});
    // The music folder was empty at the first Show; a new Show scans again and gives the row its
    // list.
    Env().Show();
    Choose(*Env().GetPopUpOf(Env().GetListButton(Panel::kRowMusic)), 0);
    EXPECT_EQ(AUDIOSYSTEM().GetMusicList(), std::vector<std::string>{"theme"});
}

TEST_F(EnvironmentPanel, RowsShowTheWidgetsOfTheirKind)
{
    Env().Show();
    struct Case
    {
        size_t row;
        bool list, goods, colour;
    };
    // One or two rows of each kind: row 0 picks a file, rows 3 and 13 are colours, rows 4 and 11
    // are goods. Each kind must also hide the other kinds' widgets, as all of them share the same
    // grid row.
    for (const Case c : {Case{0, true, false, false}, Case{3, false, false, true},
                         Case{4, false, true, false}, Case{11, false, true, false},
                         Case{13, false, false, true}})
    {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(Env().GetListButton(c.row)->IsVisible(), c.list);
        EXPECT_EQ(Env().GetGoodsButton(true, c.row)->IsVisible(), c.goods);
        EXPECT_EQ(Env().GetGoodsButton(false, c.row)->IsVisible(), c.goods);
        EXPECT_EQ(Env().GetComponentButton(1, c.row)->IsVisible(), c.colour);
        // A colour has one text per component, so the row's single value text is hidden for it.
        EXPECT_EQ(Env().GetRowValue(c.row)->IsVisible(), !c.colour);
    }
    EXPECT_EQ(Env().GetRowLabel(3)->GetSourceText(), u"Sky colour");
    EXPECT_EQ(Env().GetRowLabel(9)->GetSourceText(), u"Meat");
}

TEST_F(EnvironmentPanel, BoundsStepInsideTheirRangesAndKeepMinimumAtMostMaximum)
{
    using Bound = Panel::Bound;
    struct Case
    {
        const char* what;
        Bound bound;
        float min, max;
        bool increase;
        // 0 is the minimum and 1 the maximum, the same index that GetBound and the key table below
        // use.
        int minmax;
        float expectMin, expectMax;
    };
    // Temperature steps by 1, wind and fog by 0.01, and a result past the range is cut to its end:
    // 59.5 + 1 = 60.5 becomes 60, and 0.005 - 0.01 becomes 0. When a step would cross the pair,
    // the other bound is moved along instead of the step being refused: 20/20 with the minimum
    // raised gives 21/21.
    const Case cases[] = {
        {"raising the minimum raises the maximum", Panel::BoundTemperature, 20, 20, true, 0, 21, 21},
        {"lowering the maximum lowers the minimum", Panel::BoundTemperature, 20, 20, false, 1, 19, 19},
        {"temperature stops at 60", Panel::BoundTemperature, 59.5f, 60, true, 0, 60, 60},
        {"temperature stops at -50", Panel::BoundTemperature, -49.5f, 0, false, 0, -50, 0},
        {"wind steps by a hundredth", Panel::BoundWind, 0.2f, 0.5f, true, 1, 0.2f, 0.51f},
        {"fog stops at 0", Panel::BoundFog, 0.005f, 0.5f, false, 0, 0, 0.5f},
    };
    // Indexed by Bound, so the pairs must stay in the order of its values: temperature, wind, fog.
    const char* keys[3][2] = {{"mintemp", "maxtemp"}, {"minwind", "maxwind"}, {"minfog", "maxfog"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Weather(keys[c.bound][0]) = c.min;
        Weather(keys[c.bound][1]) = c.max;
        Env().Show();
        Press(Env().GetValueButton(c.increase, c.minmax, c.bound));
        EXPECT_FLOAT_EQ(Env().GetBound(c.bound, 0), c.expectMin);
        EXPECT_FLOAT_EQ(Env().GetBound(c.bound, 1), c.expectMax);
    }
    // Buttons at a limit are disabled; the texts show whole numbers and percent.
    Weather("mintemp") = 60;
    Weather("maxtemp") = 60;
    Weather("maxwind") = 1;
    Weather("minwind") = 0.25f;
    Env().Show();
    // The range's end disables the button, not the other bound: at 20/20 the minimum could still
    // be raised, at 60 it cannot.
    EXPECT_TRUE(Env().GetValueButton(true, 0, Panel::BoundTemperature)->IsDisabled());
    EXPECT_FALSE(Env().GetValueButton(false, 0, Panel::BoundTemperature)->IsDisabled());
    EXPECT_TRUE(Env().GetValueButton(true, 1, Panel::BoundWind)->IsDisabled());
    EXPECT_EQ(TextOf(u"mintempvalue"), u"60");
    EXPECT_EQ(TextOf(u"minwindvalue"), u"25%");
}

TEST_F(EnvironmentPanel, VisitorsAndStartMoneyStepToTheirLimits)
{
    struct Case
    {
        int32_t visitors;
        int64_t money;
        bool increase;
        uint32_t expectVisitors;
        int64_t expectMoney;
    };
    // Visitors step by 10 within 0 to 10000, money by 10000 within -100000 to 10000000. The first
    // two cases overshoot: 9995 + 10 = 10005 becomes 10000, and -95000 - 10000 = -105000 becomes
    // -100000. For 5 - 10 the visitor count must end at 0 and not wrap, as it is unsigned.
    for (const Case c : {Case{9995, 9995000, true, 10000, 10000000},
                         Case{5, -95000, false, 0, -100000},
                         Case{100, 0, true, 110, 10000}})
    {
        SCOPED_TRACE(c.visitors);
        STATISTIC().SetMaxVisitors(c.visitors);
        ECOSIM().SetMoneyAccount(c.money);
        Env().Show();
        // Column 0 is the visitors, column 1 the start money.
        Press(Env().GetValueButton2(c.increase, 0));
        Press(Env().GetValueButton2(c.increase, 1));
        EXPECT_EQ(Env().GetMaxVisitors(), c.expectVisitors);
        EXPECT_EQ(Env().GetStartMoney(), c.expectMoney);
    }
    // Left by the loop's last case: 0 plus one step.
    EXPECT_EQ(TextOf(u"startmoneyvalue"), u"10000");
    STATISTIC().SetMaxVisitors(10000);
    ECOSIM().SetMoneyAccount(-100000);
    Env().Show();
    EXPECT_TRUE(Env().GetValueButton2(true, 0)->IsDisabled());
    EXPECT_TRUE(Env().GetValueButton2(false, 1)->IsDisabled());
    EXPECT_FALSE(Env().GetValueButton2(true, 1)->IsDisabled());
}

TEST_F(EnvironmentPanel, BufferedValuesWaitForSaveAndCancelDropsThem)
{
    int cancels = 0;
    // Counts how often the panel closes. Save raises the same event as the cancel and exit
    // buttons, so an owner listening for it learns of a close but not of the choice.
    Env().GetLayer()->AddEventHandler(GUIBase::EventCancel, [&] { ++cancels; });
    Weather("mintemp") = 10;
    Weather("maxtemp") = 30;
    Weather("maxweather") = 0.8f;
    ECOSIM().SetMoneyAccount(50000);
    STATISTIC().SetMaxVisitors(300);
    for (GraphicButton* close : {Env().GetCancelButton(), Env().GetExitButton()})
    {
        Env().Show();
        Press(Env().GetValueButton(true, 1, Panel::BoundTemperature));
        Press(Env().GetValueButton2(true, 1));
        Click(close);
        // The presses changed only the panel's buffer; the systems still hold 30 and 50000.
        EXPECT_FLOAT_EQ(Weather("maxtemp"), 30);
        EXPECT_EQ(ECOSIM().GetMoneyAccount(), 50000);
    }
    EXPECT_EQ(cancels, 2);
    // The next opening reads the systems again.
    Env().Show();
    EXPECT_FLOAT_EQ(Env().GetBound(Panel::BoundTemperature, 1), 30);
    EXPECT_EQ(TextOf(u"maxtempvalue"), u"30");

    Press(Env().GetValueButton(true, 1, Panel::BoundTemperature));
    Press(Env().GetValueButton(false, 0, Panel::BoundTemperature));
    Press(Env().GetValueButton2(true, 0));
    Press(Env().GetValueButton2(false, 1));
    // Scroll 1 is the maximum, the worst weather, and scroll 0 the minimum. Thumb positions are
    // hundredths: 60 is saved as 0.6.
    ScrollBar* worst = Env().GetWeatherScroll(1);
    worst->SetThumbPos(40);
    // The event is fired by hand after the thumb is placed, so that the panel takes the new
    // position over.
    worst->FireEvent(GUIBase::EventMoved);
    ScrollBar* best = Env().GetWeatherScroll(0);
    best->SetThumbPos(60);
    best->FireEvent(GUIBase::EventMoved); // the worst weather follows
    // Minimum 60 over maximum 40 would break the pair, so the maximum is pulled up to 60; both are
    // therefore 0.6 after saving.
    EXPECT_EQ(worst->GetThumbPos(), 60);
    EXPECT_FLOAT_EQ(Weather("maxweather"), 0.8f);
    Click(Env().GetSaveButton());
    EXPECT_EQ(cancels, 3);
    EXPECT_FLOAT_EQ(Weather("mintemp"), 9);
    EXPECT_FLOAT_EQ(Weather("maxtemp"), 31);
    EXPECT_FLOAT_EQ(Weather("minweather"), 0.6f);
    EXPECT_FLOAT_EQ(Weather("maxweather"), 0.6f);
    EXPECT_EQ(ECOSIM().GetMoneyAccount(), 40000);
    EXPECT_EQ(STATISTIC().GetMaxVisitors(), 310);
}

TEST_F(EnvironmentPanel, LiveValuesReachTheirSystemsAtOnce)
{
    Env().Show();
    // The sky's red component from its pop-up: entry 10 is "1".
    GraphicButton* red = Env().GetComponentButton(0, Panel::kRowSky);
    PopUpList* reds = Env().GetPopUpOf(red);
    ASSERT_NE(reds, nullptr);
    // Eleven entries cover 0 to 1 in tenths, so an entry's index divided by ten is its value:
    // entry 3 gives 0.3.
    ASSERT_EQ(reds->GetEntryCount(), 11u);
    // Choose opens the list without clicking its button, so the checked state is set here;
    // otherwise the check that a pick clears it would prove nothing.
    red->SetChecked(true);
    Choose(*reds, 10);
    EXPECT_FLOAT_EQ(EXTERIORAREA().GetSkydomeColor().r, 1.0f);
    EXPECT_EQ(Env().GetComponentText(0, Panel::kRowSky)->GetSourceText(), u"1");
    EXPECT_FALSE(red->IsChecked());
    Choose(*Env().GetPopUpOf(Env().GetComponentButton(2, Panel::kRowSky)), 3);
    EXPECT_NEAR(EXTERIORAREA().GetSkydomeColor().b, 0.3f, 1e-6f);
    // Picking blue must keep the red chosen before: a pick replaces one component of the colour,
    // not the whole.
    EXPECT_FLOAT_EQ(EXTERIORAREA().GetSkydomeColor().r, 1.0f);

    // Goods: ten more fish; bamboo taken from an empty stock stays at 0.
    const double fish = ECOSIM().GetStock(EcoSimImpl::GoodFish);
    // Row 4 is fish and row 11 bamboo. The stock is compared with its earlier value, so the test
    // does not depend on the starting stock.
    Press(Env().GetGoodsButton(true, 4));
    EXPECT_DOUBLE_EQ(ECOSIM().GetStock(EcoSimImpl::GoodFish), fish + 10);
    // Far more than any stock, to empty it before the press that takes ten away.
    ECOSIM().Consume(EcoSimImpl::GoodBamboo, 1e9f);
    Press(Env().GetGoodsButton(false, 11));
    EXPECT_DOUBLE_EQ(ECOSIM().GetStock(EcoSimImpl::GoodBamboo), 0.0);
    EXPECT_EQ(Env().GetRowValue(11)->GetSourceText(), u"0");
    EXPECT_DOUBLE_EQ(ECOSIM().GetMonthly(EcoSimImpl::GoodBamboo), 0.0);

    // Day 30 keeps the month and the year; the precipitation frequency.
    GLOBALDATE().SetDate(3, 7, 12);
    Env().Show();
    // Days count from 1 and entries from 0, so entry 29 is day 30. The precipitation entry below
    // is used as the frequency unchanged.
    Choose(*Env().GetDayPopUp(), 29);
    EXPECT_EQ(GLOBALDATE().GetDay(), 30);
    EXPECT_EQ(GLOBALDATE().GetMonth(), 7);
    EXPECT_EQ(GLOBALDATE().GetYear(), 12);
    EXPECT_EQ(TextOf(u"day"), u"30");
    Choose(*Env().GetPrecipitationPopUp(), 4);
    EXPECT_EQ(AIWEATHERSYSTEM().GetRainFrequency(), 4);
    EXPECT_EQ(TextOf(u"precipitationfrequencyvalue"), u"very often");
}

TEST_F(EnvironmentPanel, PopUpsFollowTheirButtonsAndHideClosesOnlyTheFileLists)
{
    Touch("ground", {"gras.png"});
    Env().Show();
    GraphicButton* ground = Env().GetListButton(Panel::kRowGround);
    GraphicButton* green = Env().GetComponentButton(1, Panel::kRowAmbient);
    Click(ground);
    Click(green);
    // The lists are fetched after the clicks, which open them.
    PopUpList* grounds = Env().GetPopUpOf(ground);
    PopUpList* greens = Env().GetPopUpOf(green);
    EXPECT_TRUE(grounds->GetListLayer()->IsVisible());
    EXPECT_TRUE(greens->GetListLayer()->IsVisible());
    Env().Hide();
    EXPECT_FALSE(Env().IsShown());
    EXPECT_FALSE(grounds->GetListLayer()->IsVisible());
    // Hide leaves a colour list open, unlike the file lists; code that removes the panel from view
    // must not rely on Hide to close everything.
    EXPECT_TRUE(greens->GetListLayer()->IsVisible());
    // A widget that is no pop-up button (or a stale user word) finds no list.
    EXPECT_EQ(Env().GetPopUpOf(Env().GetSaveButton()), nullptr);
}

TEST_F(EnvironmentPanel, AListIsBuiltAtItsFirstOpeningWithTheEntriesItWasGiven)
{
    Touch("ground", {"gras.png"});
    Env().Show();
    Touch("ground", {"mud.png"});
    // Shown twice before the list is first opened, so the entries of the first scan must be
    // replaced and not added to: two entries, not three.
    Env().Show();
    GraphicButton* ground = Env().GetListButton(Panel::kRowGround);
    EXPECT_FALSE(ground->IsDisabled());
    // Taken before the first click, because the list's own layer joins the GUI only with that
    // click.
    const size_t layers = GUI().GetLayers().GetCount();
    Click(ground);
    EXPECT_EQ(GUI().GetLayers().GetCount(), layers + 1);
    PopUpList* grounds = Env().GetPopUpOf(ground);
    ASSERT_NE(grounds, nullptr);
    EXPECT_TRUE(grounds->GetListLayer()->IsVisible());
    // The second scan's names, not both scans'.
    ASSERT_EQ(grounds->GetEntryCount(), 2u);
    Choose(*grounds, 1);
    std::string name, group;
    EXTERIORAREA().GetGroundTexture(name, group);
    EXPECT_EQ(name, "mud");
    Click(ground);
    Click(ground);
    // Further clicks reuse the list: same object, no further layer.
    EXPECT_EQ(Env().GetPopUpOf(ground), grounds);
    EXPECT_EQ(GUI().GetLayers().GetCount(), layers + 1);
}

TEST_F(EnvironmentPanel, AnOpenPanelFollowsTheObjectivesSwitchingSettings)
{
    GAMEOBJECTIVES().Reset(false);
    ObjectiveSetting setting;
    setting.weather.useweather = true;
    setting.weather.mintemperatur = -5;
    setting.weather.maxtemperatur = 25;
    setting.weather.usemoney = true;
    setting.weather.startmoney = 123000;
    // Two equal settings, so that index 1 exists to switch to. The flags useweather and usemoney
    // mark which of their values count.
    GAMEOBJECTIVES().GetSettings().assign(2, setting);
    Env().Show();
    GAMEOBJECTIVES().SwitchSetting(1, true);
    // Show is not called again after the switch: the open panel must refresh its texts by itself.
    EXPECT_EQ(TextOf(u"mintempvalue"), u"-5");
    EXPECT_EQ(TextOf(u"startmoneyvalue"), u"123000");
    // The objectives are global too; this removes the settings again for later tests.
    GAMEOBJECTIVES().Reset(false);
}

TEST_F(EnvironmentPanel, InitRefusesMissingWidgetsAndShortGrids)
{
    const fs::path path = menu / "environmentsettings.txt";
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // The layout is UTF-16 text behind a two-byte mark. The text starts at byte 2 and has (size -
    // 2) / 2 units, so a file of 102 bytes gives 50.
    const std::u16string original(reinterpret_cast<const char16_t*>(bytes.data() + 2),
                                  (bytes.size() - 2) / 2);
    // The numbers in a name are its grid cell. Removing a last cell, such as row 13, leaves a grid
    // that is one short, which Init must notice before a row uses the absent widget.
    for (const char16_t* dropped :
         {u"GraphicButton||listpopup_0_13|", u"Text||blue_0_13|", u"GraphicButton||valueincrease_1_2|",
          u"ScrollBar||scroll_1_0|", u"Text||precipitationfrequencyvalue|",
          u"GraphicButton||exit|"})
    {
        SCOPED_TRACE(WideToNarrow(dropped));
        // Each pass starts from the full text, so exactly one widget is absent at a time.
        std::u16string text = original;
        const size_t at = text.find(dropped);
        ASSERT_NE(at, std::u16string::npos);
        // Erases from the widget's type to the end of its line, line break included: with the
        // widget at 100 and the break at 140, 140 + 2 - 100 = 42 units go.
        text.erase(at, text.find(u"\r\n", at) + 2 - at);
        WriteLayout("environmentsettings.txt", text);
        EXPECT_FALSE(Env().Init());
        // SetUp had already built a layer, so a refused Init must also leave none of the earlier
        // panel behind.
        EXPECT_EQ(Env().GetLayer(), nullptr);
    }
    WriteLayout("environmentsettings.txt", original);
    // With the full layout back, Init must succeed after the refusals, so they leave nothing that
    // blocks a later build.
    EXPECT_TRUE(Env().Init());
}
} // namespace
