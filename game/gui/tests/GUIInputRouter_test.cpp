#include "game/gui/GUIInputRouter.h"

#include "game/gui/EditBox.h"
#include "game/gui/GUIImpl.h"
#include "game/gui/Layer.h"
#include "game/gui/Picture.h"
#include "game/gui/Text.h"
#include "game/gui/TextButton.h"
#include "game/gui/ToolTip.h"
#include "game/gui/tests/WidgetTestSupport.h"
#include "game/shell/EventData.h"
#include "game/shell/EventSystemImpl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// The GUI started on the real event system, a visible full-screen root layer with two text
// buttons, and a game handler for each input kind registered after the GUI's.
class Routing : public guitest::WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        EVENTSYSTEM().Clear();
        EVENTSYSTEM().Start(0.0f);
        GUI().Initialize();
        root = RootLayer();
        root->SetVisible(true);
        first = Button(u"first", 100, 100);
        second = Button(u"second", 300, 100);
        for (int32_t kind : {evtKeyPress, evtKeyRelease, evtKeyRepeat})
            for (int32_t key : {int32_t(KEY_MOUSE_LEFT), int32_t(KEY_MOUSE_RIGHT), 46})
                EVENTSYSTEM().RegisterHandler("Game::Input", Record(kind, key), kind, key);
        EVENTSYSTEM().RegisterHandler("Game::Char", Record(evtChar, 0), evtChar);
    }
    void TearDown() override
    {
        GUI().Shutdown();
        EVENTSYSTEM().Clear();
        WidgetTest::TearDown();
    }
    EventCallback Record(int32_t kind, int32_t key)
    {
        return [this, kind, key](EventData) {
            game.push_back(std::to_string(kind) + ":" + std::to_string(key));
            return false;
        };
    }
    TextButton* Button(const std::u16string& name, int16_t x, int16_t y)
    {
        TextButton* button = root->CreateTextButton(name);
        button->SetPixelPosition(x, y);
        button->SetPixelSize(100, 40);
        button->Update();
        for (int32_t event = 0; event < GUIBase::kEventCount; ++event)
            button->AddEventHandlerWithSender(event, [this, event](GUIBase* sender) {
                fired.push_back(std::string(sender->GetName().begin(), sender->GetName().end()) +
                                ":" + std::to_string(event));
            });
        return button;
    }
    void Send(int32_t type, int32_t key = 0, int32_t value = 0)
    {
        EventData e;
        e.type = type;
        e.key = key;
        e.value = value;
        EVENTSYSTEM().QueueEvent(e);
        EVENTSYSTEM().Update(0.0f);
    }
    void Move(int x, int y)
    {
        Send(evtMouseMove, 0, static_cast<int32_t>((uint32_t(y) << 16) | (uint32_t(x) & 0xFFFF)));
    }
    size_t Fired(const std::string& entry) const
    {
        return static_cast<size_t>(std::count(fired.begin(), fired.end(), entry));
    }

    Layer* root = nullptr;
    TextButton* first = nullptr;
    TextButton* second = nullptr;
    std::vector<std::string> fired;
    std::vector<std::string> game;
};
const std::string kLeftPress = std::to_string(evtKeyPress) + ":256";
const std::string kLeftRelease = std::to_string(evtKeyRelease) + ":256";
} // namespace

TEST_F(Routing, APressOverAWidgetIsConsumedAndOffWidgetsReachesTheGame)
{
    Move(120, 110);
    EXPECT_EQ(GUI().GetHoverWidget(), first);
    EXPECT_TRUE(GUI().IsMouseOverGUI());
    Send(evtKeyPress, KEY_MOUSE_LEFT);
    Send(evtKeyRelease, KEY_MOUSE_LEFT);
    EXPECT_EQ(Fired("first:2"), 1u);
    EXPECT_EQ(Fired("first:5"), 1u); // the click
    EXPECT_TRUE(game.empty());

    Move(10, 500);
    EXPECT_EQ(GUI().GetHoverWidget(), nullptr);
    Send(evtKeyPress, KEY_MOUSE_LEFT);
    Send(evtKeyRelease, KEY_MOUSE_LEFT);
    EXPECT_EQ(game, (std::vector<std::string>{kLeftPress, kLeftRelease}));
}

TEST_F(Routing, AReleaseAfterLeavingTheWidgetIsStillConsumed)
{
    Move(120, 110);
    Send(evtKeyPress, KEY_MOUSE_LEFT);
    Move(10, 500);
    Send(evtKeyRelease, KEY_MOUSE_LEFT);
    EXPECT_TRUE(game.empty());
    EXPECT_EQ(Fired("first:5"), 0u); // released away from it: no click
}

TEST_F(Routing, EnterAndLeaveFollowThePointer)
{
    Move(120, 110);
    // A new hover widget: leave to every widget of the visible layers, then enter.
    EXPECT_EQ(fired, (std::vector<std::string>{"second:1", "first:1", "first:0"}));
    fired.clear();
    Move(130, 115); // same widget: nothing new
    EXPECT_TRUE(fired.empty());
    Move(320, 110);
    // Every widget gets leave (the second one too, though the mouse was not over it), then
    // the new one enter.
    EXPECT_EQ(Fired("first:1"), 1u);
    EXPECT_EQ(fired.back(), "second:0");
    fired.clear();
    Move(10, 500);
    EXPECT_EQ(Fired("second:1"), 1u);
    EXPECT_EQ(GUI().GetHoverWidget(), nullptr);
}

TEST_F(Routing, HeldButtonsRepeatOnTheTwentiethRepeatEventThenEveryThird)
{
    Move(120, 110);
    Send(evtKeyPress, KEY_MOUSE_LEFT);
    std::vector<int> repeatedAt;
    for (int n = 1; n <= 30; ++n)
    {
        const size_t before = Fired("first:9");
        Send(evtKeyRepeat, KEY_MOUSE_LEFT);
        if (Fired("first:9") != before)
            repeatedAt.push_back(n);
    }
    EXPECT_EQ(repeatedAt, (std::vector<int>{20, 23, 26, 29}));
    // The swallowed repeats are consumed; the delivered ones go on to the game.
    EXPECT_EQ(std::count(game.begin(), game.end(), std::to_string(evtKeyRepeat) + ":256"), 4);
    Send(evtKeyRelease, KEY_MOUSE_LEFT);
    EXPECT_FALSE(GUI().GetInputRouter().IsHeld());

    // Repeats of a press that went to the game are the game's.
    game.clear();
    Move(10, 500);
    Send(evtKeyPress, KEY_MOUSE_LEFT);
    Send(evtKeyRepeat, KEY_MOUSE_LEFT);
    EXPECT_EQ(game.size(), 2u);
}

TEST_F(Routing, ADraggedWidgetGetsEveryMove)
{
    Layer* panel = root->CreateChildLayer(u"panel");
    panel->SetPixelPosition(500, 300);
    panel->SetPixelSize(100, 100);
    panel->SetUseColorBackground(true);
    panel->SetMoveable(true);
    panel->Update();
    int moves = 0;
    panel->AddEventHandler(GUIBase::EventDragMove, [&] { ++moves; });
    Move(510, 310);
    ASSERT_EQ(GUI().GetHoverWidget(), panel);
    Send(evtKeyPress, KEY_MOUSE_LEFT);
    EXPECT_TRUE(panel->IsDragging());
    Move(400, 200);
    Move(100, 110); // over the first button: still the panel's
    EXPECT_EQ(moves, 2);
    EXPECT_EQ(GUI().GetHoverWidget(), panel);
    EXPECT_EQ(Fired("first:0"), 0u);
    int16_t x, y;
    panel->GetPixelPosition(x, y);
    EXPECT_EQ(x, 90);
    EXPECT_EQ(y, 100);
    Send(evtKeyRelease, KEY_MOUSE_LEFT);
    EXPECT_FALSE(panel->IsDragging());
}

TEST_F(Routing, KeysAndCharactersReachTheFocusedEditBoxOnly)
{
    EditBox* box = root->CreateEditBox(u"entry");
    box->SetPixelPosition(100, 300);
    box->SetPixelSize(200, 30);
    box->Update();
    box->SetFocus(true);
    for (char16_t c : std::u16string(u"abc"))
        Send(evtChar, 0, c);
    Send(evtChar, 0, 8); // Backspace comes as a character
    EXPECT_EQ(box->GetSourceText(), u"ab");
    Send(evtKeyPress, 46); // Delete: kept from the game
    EXPECT_TRUE(game.empty());
    EXPECT_FALSE(GUI().IsGameKeyDown(46));

    int confirmed = 0;
    box->AddEventHandler(GUIBase::EventConfirm, [&] { ++confirmed; });
    Send(evtKeyRepeat, 13); // Return: the first repeat of a key is delivered at once
    EXPECT_EQ(confirmed, 1);
    Send(evtKeyRelease, 13);

    box->SetVisible(false);
    box->Update();
    EXPECT_TRUE(GUI().IsGameKeyDown(46)); // still held, and the box no longer takes keys
    Send(evtChar, 0, u'x');
    EXPECT_EQ(box->GetSourceText(), u"ab");
    EXPECT_EQ(game.back(), std::to_string(evtChar) + ":0");
}

TEST_F(Routing, AScreenClosedFromItsOwnButtonLeavesNothingDangling)
{
    Layer* screen = GUI().GetLayers().CreateWidget(u"screen", nullptr);
    screen->SetPixelPosition(0, 0);
    screen->SetPixelSize(800, 600);
    TextButton* close = screen->CreateTextButton(u"close");
    close->SetPixelPosition(600, 500);
    close->SetPixelSize(100, 40);
    close->Update();
    close->AddEventHandler(GUIBase::EventLeftClick, [screen] { GUI().RemoveLayer(screen); });
    Move(610, 510);
    ASSERT_EQ(GUI().GetHoverWidget(), close);
    Send(evtKeyPress, KEY_MOUSE_LEFT);
    Send(evtKeyRelease, KEY_MOUSE_LEFT);
    EXPECT_EQ(GUI().GetHoverWidget(), close); // alive until the next update
    GUI().Update();
    EXPECT_EQ(GUI().GetHoverWidget(), nullptr);
    Move(620, 515); // the pointer now reaches the root layer's widgets again
    Send(evtKeyPress, KEY_MOUSE_LEFT);
    EXPECT_EQ(game, (std::vector<std::string>{kLeftPress}));
}

TEST_F(Routing, HandlersAreRegisteredInTheirOrderAtPriorityThree)
{
    // The GUI's handlers come before the game's; each kind holds its count of registrations.
    EventSystemImpl& events = EVENTSYSTEM();
    EXPECT_EQ(events.GetHandlerCount(evtMouseMove), 1u);
    EXPECT_EQ(events.GetHandlerCount(evtChar), 2u + 1u);
    EXPECT_EQ(events.GetHandlerCount(evtKeyPress), 3u + 2u + 3u);
    EXPECT_EQ(events.GetHandlerCount(evtKeyRepeat), 3u + 9u + 3u);
    EXPECT_EQ(events.GetHandlerCount(evtKeyRelease), 3u + 9u + 3u);
    // A modal loop holds handlers below priority 3 off; the GUI's keep running.
    events.SetMinimumLevel(3);
    Move(120, 110);
    Send(evtKeyPress, KEY_MOUSE_LEFT);
    for (int n = 0; n < 20; ++n)
        Send(evtKeyRepeat, KEY_MOUSE_LEFT);
    events.SetMinimumLevel(0);
    EXPECT_EQ(Fired("first:9"), 1u);
    // After the shutdown the GUI no longer follows the pointer.
    GUI().Shutdown();
    fired.clear();
    Move(320, 110);
    EXPECT_TRUE(fired.empty());
}

TEST_F(Routing, TheToolTipShowsTheHoverWidgetsHintAfterItsDelayInsideTheScreen)
{
    ToolTip* tip = GUI().GetToolTip();
    ASSERT_NE(tip, nullptr);
    second->SetHintText(u"Second button");
    Move(390, 130); // near the right edge of the second button
    EXPECT_EQ(tip->GetTarget(), second);
    GUI().Update();
    EXPECT_FALSE(tip->GetText().IsVisible()); // still waiting
    AdvanceTimers(0.6);
    GUI().Update();
    ASSERT_TRUE(tip->GetText().IsVisible());
    EXPECT_EQ(tip->GetText().GetSourceText(), u"Second button");
    int16_t x, y;
    uint16_t w, h;
    tip->GetBackground().GetPixelPosition(x, y);
    tip->GetBackground().GetPixelSize(w, h);
    EXPECT_GE(x, 0);
    EXPECT_LE(x + w, 800);
    EXPECT_LE(y + h, 600);

    // Off every widget the tip goes; disabled tool tips show nothing.
    Move(10, 500);
    GUI().Update();
    EXPECT_EQ(tip->GetTarget(), nullptr);
    EXPECT_FALSE(tip->GetText().IsVisible());
    GUI().SetToolTipsDisabled(true);
    Move(390, 130);
    AdvanceTimers(0.6);
    GUI().Update();
    EXPECT_FALSE(tip->GetText().IsVisible());
    GUI().SetToolTipsDisabled(false);
}
