/*
 * Follows input from its sources to the registered handlers. InputSystemImpl translates window
 * messages into events, and DirectInputSystemImpl adds the relative mouse movement when it is
 * polled. Events wait in the shared event system until Update delivers them, and the fixture
 * records them in arrival order. Since these systems are shared between cases, the fixture starts
 * them afresh before each one and resets them afterwards.
 */
#include "game/shell/DirectInputSystemImpl.h"
#include "game/shell/EventSystemImpl.h"
#include "game/shell/InputSystemImpl.h"

#include "platform/win32/WindowMessageQueue.h"

#include <SDL.h>
#include <gtest/gtest.h>

using namespace platform;

namespace
{
// The shared event system, cleared and started, recording what its handlers receive.
struct InputTest : ::testing::Test
{
    // Filled by the handlers during Update, in the order of delivery.
    std::vector<EventData> seen;

    void SetUp() override
    {
        EVENTSYSTEM().Initialize();
        EVENTSYSTEM().Stop();
        EVENTSYSTEM().Start(EVENTSYSTEM().GetTime());
        INPUTSYSTEM().Initialize();
        INPUTSYSTEM().Enable();
        // Key 0 is registered for every kind in the range, the named keys only from evtKeyPress
        // on. The loop counts through the enumerators, so their order matters here.
        for (int32_t kind = evtChar; kind <= evtMouseAxisZ; ++kind)
            for (int32_t key : std::initializer_list<int32_t>{0, 'A', 'Q', KEY_MOUSE_LEFT, KEY_MOUSE_RIGHT, KEY_MOUSE_MIDDLE})
                if (key == 0 || kind >= evtKeyPress)
                    EVENTSYSTEM().RegisterHandler("Test::Record", [this](EventData e) {
                        seen.push_back(e);
                        return true;
                    }, kind, key);
    }
    void TearDown() override
    {
        INPUTSYSTEM().Disable();
        // The handlers captured this fixture's address, so the shared event system is cleared
        // before the fixture is destroyed.
        EVENTSYSTEM().Initialize();
    }
    WindowMessage Msg(uint32_t message, WPARAM w = 0, LPARAM l = 0) { return {nullptr, message, w, l}; }
};
} // namespace

TEST_F(InputTest, TranslatorQueuesTheEventOfEachMessage)
{
    InputSystemImpl& input = INPUTSYSTEM();
    EXPECT_TRUE(input.ProcessMessage(Msg(WM_KEYDOWN, 'A', 0x001E0001)));
    // Bit 30 of the last parameter says that the key was already down. 0x401E0001 differs from the
    // first press only in that bit.
    EXPECT_TRUE(input.ProcessMessage(Msg(WM_KEYDOWN, 'A', 0x401E0001))); // repeat: handled, dropped
    EXPECT_TRUE(input.ProcessMessage(Msg(WM_KEYUP, 'A', static_cast<LPARAM>(0xC01E0001u))));
    EXPECT_TRUE(input.ProcessMessage(Msg(WM_CHAR, 'z')));
    EXPECT_TRUE(input.ProcessMessage(Msg(WM_MOUSEMOVE, 0, MakeLParam(10, 20))));
    // The wheel distance is the signed high word, so -120 has to come out negative.
    EXPECT_TRUE(input.ProcessMessage(Msg(WM_MOUSEWHEEL, MakeWParam(0, -120))));
    EXPECT_TRUE(input.ProcessMessage(Msg(WM_RBUTTONDBLCLK)));
    EXPECT_TRUE(input.ProcessMessage(Msg(WM_MBUTTONDOWN)));
    EXPECT_FALSE(input.ProcessMessage(Msg(WM_DEADCHAR, 'x')));
    EXPECT_FALSE(input.ProcessMessage(Msg(WM_SYSCOMMAND, SC_MINIMIZE)));
    // Nothing reaches the handlers before this call; ProcessMessage only queues.
    EVENTSYSTEM().Update(0.0f);

    // Eight messages were handled and the repeat left no event, which makes seven.
    ASSERT_EQ(seen.size(), 7u);
    EXPECT_EQ(seen[0].type, evtKeyPress);
    EXPECT_EQ(seen[0].key, 'A');
    EXPECT_EQ(seen[1].type, evtKeyRelease);
    EXPECT_EQ(seen[2].type, evtChar);
    EXPECT_EQ(seen[2].value, 'z');
    EXPECT_EQ(seen[3].type, evtMouseMove);
    // The position is packed into one number, y in the high word and x in the low one: 20 * 65536
    // + 10 = 1310730.
    EXPECT_EQ(seen[3].value, 20 * 65536 + 10);
    EXPECT_EQ(seen[4].type, evtMouseWheel);
    EXPECT_EQ(seen[4].value, -120);
    EXPECT_EQ(seen[5].type, evtDoubleClick);
    EXPECT_EQ(seen[5].key, KEY_MOUSE_RIGHT);
    EXPECT_EQ(seen[6].type, evtKeyPress);
    EXPECT_EQ(seen[6].key, KEY_MOUSE_MIDDLE);

    input.Disable();
    EXPECT_FALSE(input.ProcessMessage(Msg(WM_KEYDOWN, 'A')));
}

TEST_F(InputTest, ScriptedSdlEventsReachRegisteredHandlersAsEventData)
{
    // SDL picks its video driver in SDL_Init, so the variable must be set first.
    SDL_setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("zoo", 0, 0, 320, 240, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr);
    SDL_PumpEvents();
    // Creating the window can queue events of its own. They are dropped so that only the scripted
    // ones are read.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    ClearMessageQueue();

    DirectInputSystemImpl& di = DIRECTINPUTSYSTEM();
    int instance = 0;
    // The window must be known before Initialize, which fails without one.
    di.SetApplicationHandles(&instance, window);
    ASSERT_TRUE(di.Initialize());
    di.Enable();

    // SDL_PushEvent copies the event into its queue, so e can be reused after each push.
    auto push = [](SDL_Event e) { SDL_PushEvent(&e); };
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = SDL_SCANCODE_Q;
    push(e);
    e.key.repeat = 1;
    push(e); // held key
    SDL_zero(e);
    e.type = SDL_MOUSEMOTION;
    e.motion.x = 30;
    e.motion.y = 40;
    e.motion.xrel = 7;
    e.motion.yrel = -2;
    push(e);
    SDL_zero(e);
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    // A click count of 2 makes this press arrive as evtDoubleClick, with no evtKeyPress for the
    // button.
    e.button.clicks = 2;
    push(e);
    SDL_zero(e);
    e.type = SDL_KEYUP;
    e.key.keysym.scancode = SDL_SCANCODE_Q;
    push(e);

    // One pass of the message pump: the mouse reader first, then every window message.
    EXPECT_TRUE(di.Poll());
    WindowMessage m;
    while (PeekMessage(&m, true))
        INPUTSYSTEM().ProcessMessage(m);
    EXPECT_FALSE(di.Poll()); // no movement since
    EVENTSYSTEM().Update(0.01f);

    std::vector<std::pair<int32_t, int32_t>> got;
    // Moves and axis events are compared by their value, the other kinds by their key.
    for (const EventData& ev : seen)
        got.emplace_back(ev.type, ev.type == evtMouseMove || ev.type >= evtMouseAxisX ? ev.value : ev.key);
    // The axis events come first although Q was pushed before the motion, because Poll ran ahead
    // of the message loop. One motion gives both the relative axes and an absolute position.
    const std::vector<std::pair<int32_t, int32_t>> expected = {
        {evtMouseAxisX, 7},  {evtMouseAxisY, -2},          {evtKeyPress, 'Q'},
        {evtMouseMove, 40 * 65536 + 30}, {evtDoubleClick, KEY_MOUSE_LEFT}, {evtKeyRelease, 'Q'}};
    EXPECT_EQ(got, expected);
    for (const EventData& ev : seen)
        EXPECT_FLOAT_EQ(ev.time, EVENTSYSTEM().GetTime());

    di.Disable();
    EXPECT_FALSE(di.Poll());
    // The reader is shut down while its window still exists.
    di.Shutdown();
    EXPECT_EQ(di.GetInputSystem(), nullptr);
    SDL_DestroyWindow(window);
    SDL_Quit();
}

TEST(DirectInputReader, WithoutAWindowTheInputSystemIsNotCreated)
{
    // A reader of its own, so the handles given to the shared one play no part.
    DirectInputSystemImpl reader;
    EXPECT_FALSE(reader.Initialize());
    reader.Enable();
    EXPECT_FALSE(reader.Poll());
}
