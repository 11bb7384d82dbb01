/*
 * Checks the path from SDL events to Windows messages at two levels. The Translator tests hand
 * single events straight to the translation and look at the messages it returns, with no SDL
 * window or event loop. The queue tests go through PeekMessage and WaitMessage, where translated
 * events, posted messages, timers and the quit request meet. Queue, quit request and clock source
 * are shared by the whole process, so these tests clear what they use first and remove a manual
 * clock before it goes out of scope.
 */
#include "platform/win32/Clock.h"
#include "platform/win32/KeyCodes.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/Window.h"
#include "platform/win32/WindowMessageQueue.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

using namespace platform;

namespace
{
// The rest of the event stays zero: no modifier flags and no window id. Tests with Alt or Ctrl
// therefore have to send the modifier key as an event of its own.
SDL_Event Key(Uint32 type, SDL_Scancode sc, Uint8 repeat = 0)
{
    SDL_Event e;
    SDL_zero(e);
    e.type = type;
    e.key.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat;
    e.key.keysym.scancode = sc;
    return e;
}
SDL_Event Button(Uint32 type, Uint8 button, Uint8 clicks, int x, int y)
{
    SDL_Event e;
    SDL_zero(e);
    e.type = type;
    e.button.button = button;
    e.button.clicks = clicks;
    e.button.x = x;
    e.button.y = y;
    return e;
}
// For a size change the two numbers are the width and the height; the other events used here leave
// them at 0.
SDL_Event Window(Uint8 what, int a = 0, int b = 0)
{
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    e.window.data1 = a;
    e.window.data2 = b;
    return e;
}

struct Translator : ::testing::Test
{
    std::vector<WindowMessage> out;
    void SetUp() override { ClearMessageQueue(); }
    std::vector<WindowMessage> Run(const SDL_Event& e)
    {
        out.clear();
        TranslateSdlEvent(e, out);
        // Returns a copy, so a result kept by a test is not changed by the next Run.
        return out;
    }
};
} // namespace

TEST_F(Translator, KeysBecomeVirtualKeyMessagesWithTheWindowsLongParameter)
{
    auto m = Run(Key(SDL_KEYDOWN, SDL_SCANCODE_A));
    // The key press gives no WM_CHAR for a letter; its character arrives separately as text input.
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].message, WM_KEYDOWN);
    EXPECT_EQ(m[0].wParam, WPARAM('A'));
    // The low word is the repeat count of 1, and bits 16 to 23 hold the scan code, 0x1E for A.
    EXPECT_EQ(static_cast<uint32_t>(m[0].lParam), 0x001E0001u);

    m = Run(Key(SDL_KEYDOWN, SDL_SCANCODE_A, 1)); // held: auto-repeat
    ASSERT_EQ(m.size(), 1u);
    // Bit 30 says that the key was already down, which adds 0x40000000.
    EXPECT_EQ(static_cast<uint32_t>(m[0].lParam), 0x401E0001u);

    m = Run(Key(SDL_KEYUP, SDL_SCANCODE_A));
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].message, WM_KEYUP);
    // A release sets bit 31 as well as bit 30, hence 0xC at the top.
    EXPECT_EQ(static_cast<uint32_t>(m[0].lParam), 0xC01E0001u);

    m = Run(Key(SDL_KEYDOWN, SDL_SCANCODE_RIGHT));
    EXPECT_EQ(m[0].wParam, WPARAM(VK_RIGHT));
    EXPECT_TRUE(m[0].lParam & KF_EXTENDED_BIT);
}

TEST_F(Translator, AltCombinationsAndF10AreSystemKeys)
{
    EXPECT_EQ(Run(Key(SDL_KEYDOWN, SDL_SCANCODE_LALT))[0].message, WM_SYSKEYDOWN);
    // The event itself says nothing of Alt, so the translation has to remember the press sent just
    // before.
    auto m = Run(Key(SDL_KEYDOWN, SDL_SCANCODE_F4));
    EXPECT_EQ(m[0].message, WM_SYSKEYDOWN);
    EXPECT_TRUE(m[0].lParam & KF_ALTDOWN_BIT);
    Run(Key(SDL_KEYUP, SDL_SCANCODE_F4));
    EXPECT_EQ(Run(Key(SDL_KEYUP, SDL_SCANCODE_LALT))[0].message, WM_SYSKEYUP);
    // Alt is up again by now, so F10 is a system key on its own account; F12 next shows that other
    // function keys are not.
    EXPECT_EQ(Run(Key(SDL_KEYDOWN, SDL_SCANCODE_F10))[0].message, WM_SYSKEYDOWN);
    EXPECT_EQ(Run(Key(SDL_KEYDOWN, SDL_SCANCODE_F12))[0].message, WM_KEYDOWN);
}

TEST_F(Translator, CharactersComeFromTextInputAndFromControlKeys)
{
    SDL_Event text;
    SDL_zero(text);
    text.type = SDL_TEXTINPUT;
    // Six bytes of UTF-8 for three characters. C3 A9 gives 0xC0 + 0x29 = 0xE9, and E2 82 AC gives
    // 0x2000 + 0x80 + 0x2C = 0x20AC.
    std::strcpy(text.text.text, "a\xC3\xA9\xE2\x82\xAC"); // a, e-acute, euro sign
    auto m = Run(text);
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[0].message, WM_CHAR);
    EXPECT_EQ(m[0].wParam, WPARAM('a'));
    EXPECT_EQ(m[1].wParam, WPARAM(0xE9));
    EXPECT_EQ(m[2].wParam, WPARAM(0x20AC));

    m = Run(Key(SDL_KEYDOWN, SDL_SCANCODE_BACKSPACE));
    // Backspace produces no text input in SDL, so its character 8 has to follow the key message
    // directly.
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[1].message, WM_CHAR);
    EXPECT_EQ(m[1].wParam, WPARAM(8));

    Run(Key(SDL_KEYDOWN, SDL_SCANCODE_LCTRL));
    m = Run(Key(SDL_KEYDOWN, SDL_SCANCODE_C));
    ASSERT_EQ(m.size(), 2u);
    // Ctrl with a letter gives the letter's place in the alphabet, so C is 3.
    EXPECT_EQ(m[1].wParam, WPARAM(3));
}

TEST_F(Translator, MouseMovesButtonsDoubleClicksAndWheel)
{
    SDL_Event move;
    SDL_zero(move);
    move.type = SDL_MOUSEMOTION;
    move.motion.x = 10;
    move.motion.y = 20;
    auto m = Run(move);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].message, WM_MOUSEMOVE);
    // y is in the high word and x in the low one.
    EXPECT_EQ(static_cast<uint32_t>(m[0].lParam), 20u * 65536u + 10u);

    struct Case
    {
        Uint32 type;
        Uint8 button, clicks;
        uint32_t message;
    };
    // Only a press with a click count of exactly 2 is a double click. A third quick press is a
    // plain press again, and releases are never double.
    const Case cases[] = {
        {SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, WM_LBUTTONDOWN},
        {SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 1, WM_LBUTTONUP},
        {SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 2, WM_LBUTTONDBLCLK},
        {SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 3, WM_LBUTTONDOWN},
        {SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 1, WM_RBUTTONDOWN},
        {SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 2, WM_RBUTTONDBLCLK},
        {SDL_MOUSEBUTTONUP, SDL_BUTTON_MIDDLE, 1, WM_MBUTTONUP},
        {SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 2, WM_MBUTTONDBLCLK},
    };
    for (const Case& c : cases)
    {
        m = Run(Button(c.type, c.button, c.clicks, 3, 4));
        ASSERT_EQ(m.size(), 1u);
        EXPECT_EQ(m[0].message, c.message) << int(c.button) << " clicks " << int(c.clicks);
        EXPECT_EQ(static_cast<uint32_t>(m[0].lParam), 4u * 65536u + 3u);
    }
    // The extra buttons have no message here, so the result is empty rather than a wrong button.
    EXPECT_TRUE(Run(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1, 1, 0, 0)).empty());

    SDL_Event wheel;
    SDL_zero(wheel);
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = -1;
    m = Run(wheel);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].message, WM_MOUSEWHEEL);
    // One notch is 120, and the sign sits in the high word of wParam, so it has to be read as a
    // signed number.
    EXPECT_EQ(SignedHiWord(m[0].wParam), -120);
    wheel.wheel.y = 2;
    wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    // A flipped wheel reports the opposite sign: 2 notches become -2 * 120 = -240.
    EXPECT_EQ(SignedHiWord(Run(wheel)[0].wParam), -240);
}

TEST_F(Translator, WindowFocusSizeAndClose)
{
    EXPECT_EQ(Run(Window(SDL_WINDOWEVENT_FOCUS_GAINED))[0].message, WM_SETFOCUS);
    EXPECT_EQ(Run(Window(SDL_WINDOWEVENT_FOCUS_LOST))[0].message, WM_KILLFOCUS);
    auto m = Run(Window(SDL_WINDOWEVENT_SIZE_CHANGED, 800, 600));
    EXPECT_EQ(m[0].message, WM_SIZE);
    EXPECT_EQ(m[0].wParam, WPARAM(SIZE_RESTORED));
    EXPECT_EQ(LoWord(m[0].lParam), 800);
    EXPECT_EQ(HiWord(m[0].lParam), 600);
    EXPECT_EQ(Run(Window(SDL_WINDOWEVENT_MINIMIZED))[0].wParam, WPARAM(SIZE_MINIMIZED));
    EXPECT_EQ(Run(Window(SDL_WINDOWEVENT_CLOSE))[0].message, WM_CLOSE);
    // A window event without a matching message gives an empty result, not a message with number
    // 0.
    EXPECT_TRUE(Run(Window(SDL_WINDOWEVENT_MOVED)).empty());
}

TEST(KeyCodeTable, VirtualKeysScanCodesAndDirectInputCodes)
{
    EXPECT_EQ(KeyCodesFromSdlScancode(SDL_SCANCODE_ESCAPE).directInputKey, 0x01);
    // The right Ctrl is the left one's 0x1D with 0x80 added. The virtual key does not tell the two
    // sides apart.
    EXPECT_EQ(KeyCodesFromSdlScancode(SDL_SCANCODE_RCTRL).directInputKey, 0x9D);
    EXPECT_EQ(KeyCodesFromSdlScancode(SDL_SCANCODE_RCTRL).virtualKey, VK_CONTROL);
    EXPECT_EQ(KeyCodesFromSdlScancode(SDL_SCANCODE_PAUSE).directInputKey, 0xC5);
    EXPECT_EQ(KeyCodesFromSdlScancode(SDL_SCANCODE_NUMLOCKCLEAR).directInputKey, 0x45);
    EXPECT_EQ(KeyCodesFromSdlScancode(SDL_SCANCODE_F12).virtualKey, 0x7B);
    // This value is one past the last scancode, so the lookup has to check its range and answer
    // with zeros.
    EXPECT_EQ(KeyCodesFromSdlScancode(SDL_NUM_SCANCODES).virtualKey, 0);
    EXPECT_EQ(SdlScancodeFromDirectInputKey(0x1E), SDL_SCANCODE_A);
    // Code 0 is no key and gives SDL's unknown scancode, which is 0.
    EXPECT_EQ(SdlScancodeFromDirectInputKey(0), 0);
}

// The queue with SDL's event system running headless.
TEST(MessageQueue, PushedSdlEventsArriveInOrderAndQuitComesLast)
{
    // SDL reads the variable when video starts, so it has to be set before SDL_Init. No display is
    // needed then.
    SDL_setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("t", 0, 0, 64, 64, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    // Making the window raises events of its own. They are collected and thrown away so that only
    // the test's events are counted below.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    ClearMessageQueue();
    ClearQuitRequest();

    SDL_Event down = Key(SDL_KEYDOWN, SDL_SCANCODE_Q);
    // Only the press names the window; the release keeps id 0 and must arrive with a null hwnd.
    down.key.windowID = SDL_GetWindowID(window);
    SDL_PushEvent(&down);
    SDL_Event up = Key(SDL_KEYUP, SDL_SCANCODE_Q);
    SDL_PushEvent(&up);
    // A posted message enters the queue at once, while the SDL events wait until a peek pumps
    // them. It therefore comes out first although it was added after them.
    PostMessage(nullptr, WM_APP + 1, 7, 9);
    RequestQuit(3);

    WindowMessage m;
    ASSERT_TRUE(PeekMessage(&m, false)); // looking leaves it queued
    ASSERT_TRUE(PeekMessage(&m, true));
    EXPECT_EQ(m.message, WM_APP + 1u); // posted before the pump ran
    ASSERT_TRUE(PeekMessage(&m, true));
    EXPECT_EQ(m.message, WM_KEYDOWN);
    EXPECT_EQ(m.hwnd, static_cast<HWND>(window));
    ASSERT_TRUE(PeekMessage(&m, true));
    EXPECT_EQ(m.message, WM_KEYUP);
    EXPECT_EQ(m.hwnd, nullptr);
    // The quit request was made before the key events were pumped, yet it is held back until
    // nothing else is waiting. Its exit code travels in wParam.
    ASSERT_TRUE(PeekMessage(&m, true));
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.wParam, WPARAM(3));
    EXPECT_FALSE(PeekMessage(&m, true));
    // Taking WM_QUIT out also ends the request, so it is delivered once.
    EXPECT_FALSE(IsQuitRequested());

    SDL_DestroyWindow(window);
    SDL_Quit();
}

TEST(MessageQueue, WaitMessageReturnsOnAnEventAndAdvancesAManualClock)
{
    SDL_setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    ClearMessageQueue();
    ClearQuitRequest();

    // A waiting event ends the wait at once; a queued message or a quit request need no wait.
    SDL_Event down = Key(SDL_KEYDOWN, SDL_SCANCODE_Q);
    SDL_PushEvent(&down);
    // The minute is only an upper limit: should the event fail to end the wait, the test would
    // visibly hang.
    EXPECT_TRUE(WaitMessage(60000));
    WindowMessage m;
    ASSERT_TRUE(PeekMessage(&m, true));
    EXPECT_EQ(m.message, WM_KEYDOWN);
    PostMessage(nullptr, WM_APP + 1, 0, 0);
    EXPECT_TRUE(WaitMessage(60000));
    ClearMessageQueue();
    RequestQuit(0);
    EXPECT_TRUE(WaitMessage(60000));
    ClearQuitRequest();
    // With nothing pending and no time to wait, the call returns false at once.
    EXPECT_FALSE(WaitMessage(0));

    // Under a manual clock nothing blocks on the thread that installed it: the clock moves by
    // the timeout, and by a millisecond when the timeout is none, so that a waiting loop always
    // sees time go on. A waiting event still ends the wait at once, the clock left alone.
    ManualClock clock(1000);
    // The clock is a local object, so it has to be uninstalled before the function ends. It runs
    // at 1000 counts a second, which makes one count a millisecond.
    SetClockSource(&clock);
    EXPECT_FALSE(WaitMessage(40));
    EXPECT_EQ(clock.Counter(), 40);
    EXPECT_FALSE(WaitMessage(0));
    EXPECT_EQ(clock.Counter(), 41);
    SDL_PushEvent(&down);
    EXPECT_TRUE(WaitMessage(60000));
    EXPECT_EQ(clock.Counter(), 41);
    ASSERT_TRUE(PeekMessage(&m, true));
    EXPECT_EQ(m.message, WM_KEYDOWN);
    SDL_Quit();

    // Another thread's wait takes real time and leaves the clock alone.
    std::chrono::steady_clock::duration waited{};
    // The manual clock is still installed here, and this thread is not the one that installed it.
    // waited is written by the thread and read only after join, so the two do not race.
    std::thread other([&] {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(WaitMessage(30));
        waited = std::chrono::steady_clock::now() - start;
    });
    other.join();
    EXPECT_GE(waited, std::chrono::milliseconds(30));
    EXPECT_EQ(clock.Counter(), 41);
    SetClockSource(nullptr);
    ClearMessageQueue();
}

TEST(MainWindow, DisplayModeResizesTheWindowAndRefusesBadSizes)
{
    SDL_setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ASSERT_TRUE(InitializeVideo());
    HWND window = CreateMainWindow("mode", 320, 200, false);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(ChangeDisplaySettings(window, 640, 480, false), DISP_CHANGE_SUCCESSFUL);
    uint32_t width = 0, height = 0;
    ASSERT_TRUE(GetClientSize(window, width, height));
    EXPECT_EQ(width, 640u);
    EXPECT_EQ(height, 480u);
    // A zero width and a missing window are both refused as bad parameters.
    EXPECT_EQ(ChangeDisplaySettings(window, 0, 480, false), DISP_CHANGE_BADPARAM);
    EXPECT_EQ(ChangeDisplaySettings(nullptr, 640, 480, true), DISP_CHANGE_BADPARAM);
    DestroyWindow(window);
    ShutdownVideo();
}

TEST(MessageQueue, WindowTimersFireOnTheClockUntilKilled)
{
    ClearMessageQueue();
    ClearQuitRequest();
    ManualClock clock(1000);
    SetClockSource(&clock);
    // No window exists: a made-up handle is enough, because the timer has only to hand it back in
    // hwnd.
    HWND window = reinterpret_cast<HWND>(0x10);
    WindowMessage m;

    ASSERT_TRUE(SetTimer(window, 1, 20000));
    EXPECT_FALSE(PeekMessage(&m, true));
    // The wait is cut short at the timer: 20 s pass, not 60.
    EXPECT_FALSE(WaitMessage(60000));
    // The wait returns false although the timer is now due; the WM_TIMER appears with the next
    // peek.
    EXPECT_EQ(clock.Counter(), 20000);
    ASSERT_TRUE(PeekMessage(&m, true));
    EXPECT_EQ(m.message, WM_TIMER);
    EXPECT_EQ(m.hwnd, window);
    EXPECT_EQ(m.wParam, 1u);
    EXPECT_FALSE(PeekMessage(&m, true));

    // Firings do not pile up while nobody reads the queue.
    clock.AdvanceSeconds(100.0);
    // 100 s cover five intervals of 20 s. Neither peek removes the message, and still only one is
    // waiting.
    EXPECT_TRUE(PeekMessage(&m, false));
    EXPECT_TRUE(PeekMessage(&m, false));
    EXPECT_EQ(PendingMessageCount(), 1u);

    // Killing drops the waiting firing and stops the timer; a second kill fails.
    EXPECT_TRUE(KillTimer(window, 1));
    EXPECT_EQ(PendingMessageCount(), 0u);
    clock.AdvanceSeconds(100.0);
    EXPECT_FALSE(PeekMessage(&m, true));
    EXPECT_FALSE(KillTimer(window, 1));

    // Setting a running timer again restarts it with the new interval.
    SetTimer(window, 7, 1000);
    // By the last peek that finds nothing, 1.8 s have passed since the first setting but only 0.9
    // s since the second. The final 0.1 s completes the new second.
    clock.AdvanceSeconds(0.9);
    SetTimer(window, 7, 1000);
    clock.AdvanceSeconds(0.9);
    EXPECT_FALSE(PeekMessage(&m, true));
    clock.AdvanceSeconds(0.1);
    ASSERT_TRUE(PeekMessage(&m, true));
    EXPECT_EQ(m.wParam, 7u);
    ClearMessageQueue();
    SetClockSource(nullptr);
}
