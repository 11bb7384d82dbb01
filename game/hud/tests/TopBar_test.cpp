// The top bar in a started game, built from data/'s "frontendtop.txt": the money, date and
// percentage texts, the value bars, the speed buttons, the list buttons with the listings
// screen, the news line with its buttons and the news menu, the freeze while the pin board is
// open, and a bar whose Init failed.
#include "game/hud/FrontMenuTopImpl.h"

#include "game/hud/tests/HudTestSupport.h"

#include "game/ai/AISystemImpl.h"
#include "game/ai/GlobalDateImpl.h"
#include "game/economy/EcoSimImpl.h"
#include "game/economy/MessageSystemImpl.h"
#include "game/economy/StatisticImpl.h"
#include "game/gui/GraphicButton.h"
#include "game/gui/Layer.h"
#include "game/gui/Picture.h"
#include "game/gui/Text.h"
#include "game/gui/TextButton.h"
#include "game/hud/GUIMainImpl.h"
#include "game/menus/GUIListingsImpl.h"
#include "game/panels/GUIPinBoardImpl.h"
#include "game/panels/GUIStatisticImpl.h"
#include "game/panels/NewsMenuImpl.h"

#include <fstream>
#include <iterator>
#include <string>

namespace
{
// Each UTF-16 unit is cut to one char, so only ASCII text comes through unchanged. That is enough
// for the labels compared here and lets the expectations be ordinary string literals.
std::string TopBarNarrow(const std::u16string& text)
{
    return std::string(text.begin(), text.end());
}

// The messages, the money account and the maximum park value live in singletons that outlast a
// single test. The fixture therefore resets messages and money on both sides of each test, so that
// neither an earlier test nor this one leaks into the next.
class TopBarTest : public hudtest::HudTest
{
protected:
    void SetUp() override
    {
        HudTest::SetUp();
        MESSAGESYSTEM().ClearMessages();
        ECOSIM().SetMoneyAccount(0);
    }
    void TearDown() override
    {
        // The game state is put back before the base class tears its own part down, the reverse of
        // the order in SetUp.
        MESSAGESYSTEM().ClearMessages();
        ECOSIM().SetMoneyAccount(0);
        STATISTIC().SetMaxParkValue(0.0f);
        HudTest::TearDown();
    }
    // Brings up the main GUI and then a running game, in that order, and checks that the bar and
    // the news menu came up with it. It returns void because the ASSERT macros leave the enclosing
    // function with a plain return.
    void Start()
    {
        ASSERT_TRUE(InitMainGUI());
        ASSERT_TRUE(StartIngame());
        ASSERT_TRUE(FRONTMENUTOP().IsInitialised());
        ASSERT_TRUE(NEWSMENU().IsInitialised());
    }
    // A toggle's click as the player makes it: the state flips, then the click's handlers run.
    static void Toggle(GraphicButton* button)
    {
        ASSERT_NE(button, nullptr);
        // The flip has to come before the event: the handlers run inside FireEvent and must find
        // the button in its new state.
        button->SetChecked(!button->IsChecked());
        button->FireEvent(GUIBase::EventLeftClick);
    }
    static GraphicButton* Button(const char16_t* name) { return FRONTMENUTOP().GetButton(name); }
};
} // namespace

// Below 100,000,000 in either direction the digits are grouped in threes with dots. From there on
// the amount is divided by 1,000,000,000 and cut, not rounded, to one decimal, and a leading zero
// is dropped: 100,000,000 is 0.1 and reads ".1 M". INT64_MIN gives 9223372036.85, which shows as
// .8 where rounding would give .9, and it also covers the one value whose sign cannot be flipped
// in 64 bits.
TEST(TopBarTexts, MoneyIsGroupedByThousandsAndShortenedFromAHundredMillion)
{
    const struct
    {
        int64_t money;
        const char* text;
    } cases[] = {
        {0, "0"},
        {-1, "-1"},
        {999, "999"},
        {-999, "-999"},
        {1000, "1.000"},
        {-45000, "-45.000"},
        {1234567, "1.234.567"},
        {-1000000, "-1.000.000"},
        {99999999, "99.999.999"},
        {-99999999, "-99.999.999"},
        {100000000, ".1 M"},
        {1234567890, "1.2 M"},
        {-250000000, "-.2 M"},
        {INT64_MIN, "-9223372036.8 M"},
    };
    // The amount is streamed into the message so that a failure names its row of the table.
    for (const auto& c : cases)
        EXPECT_EQ(TopBarNarrow(FrontMenuTopImpl::FormatMoney(c.money, u"M")), c.text) << c.money;
}

// Percent takes a fraction and ScorePercent a value with its maximum; both give whole percents.
// 0.996 is 99.6 and becomes 100, 0.994 is 99.4 and becomes 99, and a negative fraction is held at
// 0.
TEST(TopBarTexts, PercentagesRoundHalfUpAndAMissingMaximumGivesNone)
{
    EXPECT_EQ(FrontMenuTopImpl::Percent(0.996f), 100);
    EXPECT_EQ(FrontMenuTopImpl::Percent(0.994f), 99);
    EXPECT_EQ(FrontMenuTopImpl::Percent(0.0f), 0);
    EXPECT_EQ(FrontMenuTopImpl::Percent(-3.0f), 0);
    EXPECT_EQ(FrontMenuTopImpl::ScorePercent(50.0, 200.0), 25);
    EXPECT_EQ(FrontMenuTopImpl::ScorePercent(199.0, 200.0), 100); // 99.5 rounds up
    // A park without a maximum value: an empty bar, not a division by zero.
    EXPECT_EQ(FrontMenuTopImpl::ScorePercent(0.0, 0.0), 0);
    // A value above zero makes no difference while the maximum is zero.
    EXPECT_EQ(FrontMenuTopImpl::ScorePercent(5.0, 0.0), 0);
    // The year is reduced to its last two digits, so 2006 gives "06", but a year below 100 is
    // written as it is: 7 stays "7" without a leading zero.
    EXPECT_EQ(TopBarNarrow(FrontMenuTopImpl::FormatDate(5, u"Mar", 2006)), "5.Mar.06");
    EXPECT_EQ(TopBarNarrow(FrontMenuTopImpl::FormatDate(30, u"Dec", 7)), "30.Dec.7");
}

// Goes through the states in turn: debt without news, money with one message, the message deleted,
// and no maximum park value. The game's values are set directly in the singletons, and Update
// carries them into the widgets.
TEST_F(TopBarTest, UpdateShowsMoneyDateNewsAndBars)
{
    Start();
    FrontMenuTopImpl& top = FRONTMENUTOP();
    ECOSIM().SetMoneyAccount(-45000);
    GLOBALDATE().SetDate(5, 3, 2006);
    top.Update();
    EXPECT_EQ(TopBarNarrow(top.GetMoneyText()->GetSourceText()), "-45.000");
    // Debt is drawn in red: full red with no green. The later check for green at 255 shows that
    // the colour is also taken back once the account is positive.
    EXPECT_EQ(top.GetMoneyText()->GetRed(), 255);
    EXPECT_EQ(top.GetMoneyText()->GetGreen(), 0);
    EXPECT_EQ(TopBarNarrow(top.GetDateText()->GetSourceText()), "5.Mar.06");
    EXPECT_EQ(top.GetTextButton(u"message1")->GetSourceText(), u"");
    EXPECT_FALSE(Button(u"deletenews")->IsVisible());

    ECOSIM().SetMoneyAccount(1234567);
    // The bar shows a finished sentence, not the raw message: the kind "breakout" and the name
    // "Zebra" become "Zebra has broken out!".
    MESSAGESYSTEM().AddMessage(u"breakout", 7, false, u"Zebra");
    top.Update();
    EXPECT_EQ(TopBarNarrow(top.GetMoneyText()->GetSourceText()), "1.234.567");
    EXPECT_EQ(top.GetMoneyText()->GetGreen(), 255); // yellow again
    EXPECT_EQ(TopBarNarrow(top.GetTextButton(u"message1")->GetSourceText()), "Zebra has broken out!");
    EXPECT_TRUE(Button(u"deletenews")->IsVisible());

    // The delete button removes the newest message and hides itself with the last one.
    Button(u"deletenews")->FireEvent(GUIBase::EventLeftClick);
    // No Update is called after the click, so the handler itself has to refresh the news line and
    // the button.
    EXPECT_TRUE(MESSAGESYSTEM().GetMessages().empty());
    EXPECT_FALSE(Button(u"deletenews")->IsVisible());
    EXPECT_EQ(top.GetTextButton(u"message1")->GetSourceText(), u"");

    // No maximum park value: the park bar is empty, its text 0.
    STATISTIC().SetMaxParkValue(0.0f);
    top.Update();
    // The width starts at 1 so that the 0 expected below can only come from GetPixelSize.
    uint16_t width = 1, height = 0;
    top.GetPicture(u"parkposscala")->GetPixelSize(width, height);
    EXPECT_EQ(width, 0);
    // The picture stays visible at width 0; an empty park bar is a matter of size, not of hiding.
    EXPECT_TRUE(top.GetPicture(u"parkposscala")->IsVisible());
    EXPECT_EQ(TopBarNarrow(top.GetTextButton(u"parkvalue")->GetSourceText()), "0");
    EXPECT_EQ(TopBarNarrow(top.GetTextButton(u"parkvalue")->GetHintText()), "Zoo rating 0 points");
    EXPECT_EQ(TopBarNarrow(top.GetTextButton(u"animalvalue")->GetHintText()), "Animal satisfaction 0%");
}

TEST_F(TopBarTest, BarsShowTheirShareOfTheFullBarAndSwitchPicturesAtTheThreshold)
{
    Start();
    FrontMenuTopImpl& top = FRONTMENUTOP();
    const uint16_t full = top.GetBarFullWidth();
    // With a full width of 0 every expected width below would be 0 too, and the comparisons would
    // prove nothing.
    ASSERT_GT(full, 0);
    Picture* positive = top.GetPicture(u"animalposscala");
    Picture* negative = top.GetPicture(u"animalnegscala");
    Picture* frame = top.GetPicture(u"animaldefscala");
    // The threshold passed below is 100, so 99 and 100 sit on either side of the switch: 99 still
    // shows the negative picture, 100 the positive one.
    const struct
    {
        uint8_t value;
        bool positiveShown;
    } cases[] = {{99, false}, {100, true}, {0, false}, {50, false}};
    for (const auto& c : cases)
    {
        top.SetBar(positive, negative, frame, c.value, u"hint", 100);
        EXPECT_EQ(positive->IsVisible(), c.positiveShown) << int(c.value);
        EXPECT_EQ(negative->IsVisible(), !c.positiveShown) << int(c.value);
        // Both pictures get the new width, the hidden one included, so a later switch cannot bring
        // up a stale size.
        for (Picture* bar : {positive, negative})
        {
            uint16_t width = 0, height = 0;
            bar->GetPixelSize(width, height);
            // Integer division cuts the fraction: for a full width of 150, a value of 99 gives
            // 14850 / 100 = 148.
            EXPECT_EQ(width, c.value * full / 100) << int(c.value);
        }
        EXPECT_EQ(frame->GetHintText(), u"hint");
    }
    // Threshold 0 (the park bar): the positive picture always.
    top.SetBar(positive, negative, frame, 0, u"", 0);
    EXPECT_TRUE(positive->IsVisible());
    EXPECT_FALSE(negative->IsVisible());
}

// Pause and start share one place, and only one of them is visible at a time. At speed 1 it is
// pause, at the faster speeds and while paused it is start. The two accelerate buttons stand for
// speeds 2 and 4 and exclude each other.
TEST_F(TopBarTest, SpeedButtonsSetAndFollowTheGameSpeed)
{
    Start();
    GraphicButton* pause = Button(u"gamepause");
    GraphicButton* start = Button(u"gamestart");
    GraphicButton* fast = Button(u"gameacceleratefast");
    GraphicButton* faster = Button(u"gameacceleratefaster");
    AISYSTEM().SetGameSpeed(1);
    FRONTMENUTOP().Update();
    EXPECT_TRUE(pause->IsVisible());
    EXPECT_TRUE(pause->IsChecked());
    EXPECT_FALSE(start->IsVisible());

    faster->FireEvent(GUIBase::EventLeftClick);
    // The checks follow the click without an Update, so the handler must set the speed and also
    // bring all four buttons in line with it.
    EXPECT_EQ(GUIMAIN().GetGameSpeed(), 4);
    EXPECT_TRUE(faster->IsChecked());
    EXPECT_FALSE(fast->IsChecked());
    EXPECT_TRUE(start->IsVisible());
    EXPECT_FALSE(start->IsChecked());
    EXPECT_FALSE(pause->IsVisible());

    fast->FireEvent(GUIBase::EventLeftClick);
    EXPECT_EQ(GUIMAIN().GetGameSpeed(), 2);
    EXPECT_TRUE(fast->IsChecked());
    EXPECT_FALSE(faster->IsChecked());

    AISYSTEM().SetGameSpeed(1);
    pause->FireEvent(GUIBase::EventLeftClick);
    EXPECT_TRUE(GUIMAIN().IsPaused());
    EXPECT_TRUE(start->IsVisible());
    // A checked start button marks the paused game; at speed 4 above, the same button was visible
    // but unchecked.
    EXPECT_TRUE(start->IsChecked());
    start->FireEvent(GUIBase::EventLeftClick);
    EXPECT_EQ(GUIMAIN().GetGameSpeed(), 1);
    EXPECT_TRUE(pause->IsVisible());
}

// The listings screen is shared by the list buttons, and its list kind tells which one opened it:
// 0 for animals, 3 for plants, 4 for resources. Pressing another button switches the list while
// the screen stays open.
TEST_F(TopBarTest, OneListButtonAtATimeAndTheListingsCloseNotificationUnchecksThemAll)
{
    Start();
    GUIListingsImpl& listings = GUILISTINGS();
    Toggle(Button(u"animallist"));
    EXPECT_TRUE(listings.IsOpen());
    EXPECT_EQ(listings.GetListKind(), 0);
    Toggle(Button(u"plantlist"));
    EXPECT_TRUE(listings.IsOpen());
    EXPECT_EQ(listings.GetListKind(), 3);
    EXPECT_FALSE(Button(u"animallist")->IsChecked());
    EXPECT_TRUE(Button(u"plantlist")->IsChecked());
    Toggle(Button(u"resourcelist"));
    EXPECT_EQ(listings.GetListKind(), 4);
    // The checked one again closes the listings, whose notification unchecks every button.
    Button(u"parkvalue")->SetChecked(true);
    Toggle(Button(u"resourcelist"));
    EXPECT_FALSE(listings.IsOpen());
    for (const char16_t* name :
         {u"animallist", u"plantlist", u"visitorlist", u"facilitylist", u"resourcelist",
          u"parkvalue"})
        EXPECT_FALSE(Button(name)->IsChecked()) << TopBarNarrow(name);
}

TEST_F(TopBarTest, NewsButtonOpensTheMenuAndIsUncheckedHoweverItCloses)
{
    Start();
    GraphicButton* open = Button(u"newsmenuopen");
    Toggle(open);
    EXPECT_TRUE(NEWSMENU().IsOpen());
    EXPECT_TRUE(open->IsChecked());
    // Closed from inside, with its own exit button.
    NEWSMENU().GetExitButton()->FireEvent(GUIBase::EventLeftClick);
    EXPECT_FALSE(NEWSMENU().IsOpen());
    EXPECT_FALSE(open->IsChecked());
    // Two clicks cover the other way to close: the first opens the menu again, the second closes
    // it from the bar.
    Toggle(open);
    Toggle(open);
    EXPECT_FALSE(NEWSMENU().IsOpen());
}

TEST_F(TopBarTest, MoneyAndParkValueButtonsOpenTheStatistics)
{
    Start();
    // Speed 2 differs from the normal 1, so the check after closing proves that the earlier speed
    // is restored and not merely a default.
    AISYSTEM().SetGameSpeed(2);
    Button(u"credits")->FireEvent(GUIBase::EventLeftClick);
    EXPECT_TRUE(GUISTATISTIC().IsOpen());
    EXPECT_TRUE(GUIMAIN().IsPaused());
    Button(u"credits")->FireEvent(GUIBase::EventLeftClick);
    EXPECT_FALSE(GUISTATISTIC().IsOpen());
    EXPECT_EQ(GUIMAIN().GetGameSpeed(), 2);
    // The same screen opens from the park value button, but straight in its graph view with the
    // ranking selected.
    Button(u"parkvalue")->FireEvent(GUIBase::EventLeftClick);
    EXPECT_TRUE(GUISTATISTIC().IsOpen());
    EXPECT_TRUE(GUISTATISTIC().IsGraphView());
    EXPECT_TRUE(GUISTATISTIC().GetButton(u"parkranking")->IsChecked());
}

TEST_F(TopBarTest, TheBarStandsStillWhileThePinBoardIsOpenAndRunsOnItsTimer)
{
    Start();
    FrontMenuTopImpl& top = FRONTMENUTOP();
    // A started bar owns exactly one timer, and that timer drives its updates without any direct
    // call.
    EXPECT_EQ(top.GetTimerCount(), 1u);
    ECOSIM().SetMoneyAccount(5);
    // Puts a known "5" on the bar, so that a frozen text can be told from one that was never
    // filled.
    top.Update();
    ASSERT_TRUE(GUIPINBOARD().Init());
    GUIPINBOARD().Show();
    ECOSIM().SetMoneyAccount(7000);
    // The same 1.5 is advanced with the board open and again after it is hidden. The text stays at
    // "5" the first time and changes to "7.000" the second, so the board alone makes the
    // difference.
    AdvanceTimers(1.5);
    EXPECT_EQ(TopBarNarrow(top.GetMoneyText()->GetSourceText()), "5");
    GUIPINBOARD().Hide();
    AdvanceTimers(1.5);
    EXPECT_EQ(TopBarNarrow(top.GetMoneyText()->GetSourceText()), "7.000");
    GUIPINBOARD().Exit();

    // Exit must give back the timer and drop the layer and widget pointers, so that no later tick
    // reaches a destroyed widget.
    top.Exit();
    EXPECT_EQ(top.GetTimerCount(), 0u);
    EXPECT_EQ(top.GetLayer(), nullptr);
    EXPECT_EQ(top.GetMoneyText(), nullptr);
}

TEST_F(TopBarTest, AFailedInitLeavesEveryOperationHarmless)
{
    Start();
    FrontMenuTopImpl& top = FRONTMENUTOP();
    // The bar from Start has to go first, because Init is run again below on the altered layout.
    top.Exit();
    // "visitorvalue", the last widget looked up, is missing.
    std::u16string text;
    {
        std::ifstream in(menu / "frontendtop.txt", std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        for (size_t i = 2; i + 1 < bytes.size(); i += 2) // after the byte-order mark
            text += static_cast<char16_t>(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8);
    }
    // The search text is 24 characters long, the count replaced below. Dropping the final "e"
    // keeps the line well formed but makes the lookup by name fail.
    const size_t at = text.find(u"TextButton||visitorvalue");
    ASSERT_NE(at, std::u16string::npos);
    text.replace(at, 24, u"TextButton||visitorvalu");
    WriteLayout("frontendtop.txt", text);
    EXPECT_FALSE(top.Init());
    EXPECT_FALSE(top.IsInitialised());
    // Each of these calls would normally touch widgets or other screens; after the failed Init
    // they have to return without effect.
    top.Show();
    top.Update();
    top.Hide();
    top.NewsOpenPressed();
    top.NewsMenuClosed();
    top.ListingsClosed();
    top.AnimalListPressed();
    top.TimerTick();
    // The layer itself is still loaded after the failure, so it can be asked for its visibility.
    // Show must not have made it visible, and no timer may have been started.
    EXPECT_FALSE(top.GetLayer()->IsVisible());
    EXPECT_EQ(top.GetTimerCount(), 0u);
    top.Exit();
}
