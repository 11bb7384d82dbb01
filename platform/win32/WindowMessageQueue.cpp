/*
 * Turns SDL events into Windows-style messages and keeps them, together with posted messages and
 * timer firings, in one first-in, first-out queue. PeekMessage pumps SDL, adds the due timers and
 * hands out the front; a requested quit is reported only once the queue is empty. The translator
 * remembers held keys, buttons and the mouse position, because message parameters need state that
 * a single SDL event does not carry. The mutex covers the queue alone, so the timers and the
 * translator state belong to one thread.
 */
#include "platform/win32/WindowMessageQueue.h"

#include "platform/win32/Clock.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/KeyCodes.h"
#include "platform/win32/MessageBox.h"

#include <SDL.h>

#include <algorithm>
#include <bitset>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>

namespace platform
{
namespace
{
struct TranslatorState
{
    // Indexed by physical key, so the left and right modifiers are tracked apart: letting go of
    // one Shift while the other is held keeps Shift() true.
    std::bitset<SDL_NUM_SCANCODES> keysDown;
    uint32_t buttons = 0; // MK_LBUTTON, MK_RBUTTON, MK_MBUTTON
    int mouseX = 0;
    int mouseY = 0;

    bool IsDown(SDL_Scancode a, SDL_Scancode b) const { return keysDown[a] || keysDown[b]; }
    bool Shift() const { return IsDown(SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RSHIFT); }
    bool Control() const { return IsDown(SDL_SCANCODE_LCTRL, SDL_SCANCODE_RCTRL); }
    bool Alt() const { return IsDown(SDL_SCANCODE_LALT, SDL_SCANCODE_RALT); }
    WPARAM MouseKeys() const
    {
        return buttons | (Shift() ? MK_SHIFT : 0u) | (Control() ? MK_CONTROL : 0u);
    }
};

TranslatorState g_state;
std::deque<WindowMessage> g_queue;
std::mutex g_queueMutex; // guards g_queue: players post from their own threads

struct WindowTimer
{
    HWND window = nullptr;
    uintptr_t id = 0;
    uint32_t interval = 0;
    uint32_t start = 0; // clock milliseconds of the last firing (or the set-up)
};
// At most one entry for each pair of window and id, because SetTimer rearms an existing pair.
std::vector<WindowTimer> g_timers;

// Queues a WM_TIMER for every timer whose interval has passed (one waiting at most).
void PostDueTimers()
{
    if (g_timers.empty())
        return;
    const uint32_t now = GetClockSource().Milliseconds();
    std::lock_guard<std::mutex> lock(g_queueMutex);
    for (WindowTimer& timer : g_timers)
    {
        // The unsigned difference survives the wrap of the millisecond count: start 0xFFFFFFF0 and
        // now 0x10 give 32.
        if (now - timer.start < timer.interval)
            continue;
        // Counts on from now, not from the missed due time, so lost periods are not made up: a 10
        // ms timer first looked at after 35 ms fires once and is due again 10 ms later. This
        // happens even when an earlier firing still waits.
        timer.start = now;
        const bool waiting =
            std::any_of(g_queue.begin(), g_queue.end(), [&](const WindowMessage& m) {
                return m.message == WM_TIMER && m.hwnd == timer.window && m.wParam == timer.id;
            });
        if (!waiting)
            g_queue.push_back(WindowMessage{timer.window, WM_TIMER, timer.id, 0});
    }
}

// Only tests; the firing itself is queued by PostDueTimers during the next PeekMessage.
bool TimerDue()
{
    const uint32_t now = GetClockSource().Milliseconds();
    return std::any_of(g_timers.begin(), g_timers.end(),
                       [&](const WindowTimer& t) { return now - t.start >= t.interval; });
}

// Milliseconds until the first timer is due (UINT32_MAX without timers).
uint32_t NextTimerDelay()
{
    const uint32_t now = GetClockSource().Milliseconds();
    uint32_t delay = UINT32_MAX;
    for (const WindowTimer& t : g_timers)
    {
        const uint32_t passed = now - t.start;
        // With an interval of 50 and 20 passed, 30 remain. An overdue timer gives 0, where the
        // plain subtraction would wrap to a huge delay.
        delay = std::min(delay, passed >= t.interval ? 0u : t.interval - passed);
    }
    return delay;
}

HWND WindowOf(uint32_t windowId)
{
    // Yields a null handle for events that belong to no window, and while SDL's video is not
    // running.
    if (windowId == 0 || !SDL_WasInit(SDL_INIT_VIDEO))
        return nullptr;
    return SDL_GetWindowFromID(windowId);
}

void Add(std::vector<WindowMessage>& out, HWND hwnd, uint32_t message, WPARAM w, LPARAM l)
{
    out.push_back(WindowMessage{hwnd, message, w, l});
}

void TranslateKey(const SDL_KeyboardEvent& key, std::vector<WindowMessage>& out)
{
    const SDL_Scancode sc = key.keysym.scancode;
    // Keeps the scancode a valid index into keysDown.
    if (sc <= SDL_SCANCODE_UNKNOWN || sc >= SDL_NUM_SCANCODES)
        return;
    const KeyCodes codes = KeyCodesFromSdlScancode(sc);
    const bool down = key.type == SDL_KEYDOWN;
    // Has to be read before the bit changes below. SDL's repeat flag counts as well, for a held
    // key whose first press is not on record, for instance after ClearMessageQueue.
    const bool wasDown = g_state.keysDown[sc] || (down && key.repeat != 0);
    if (down)
        g_state.keysDown.set(sc);
    else
        g_state.keysDown.reset(sc);
    // A key without a virtual key has still updated keysDown, but makes no message.
    if (codes.virtualKey == 0)
        return;

    const HWND hwnd = WindowOf(key.windowID);
    // VK_MENU is tested too, because the release of Alt has already cleared its own bit, and its
    // message should still count as an Alt one.
    const bool alt = g_state.Alt() || codes.virtualKey == VK_MENU;
    // Alt combinations and F10 are system keys; with Control held (AltGr) they are not.
    const bool system = (alt && !g_state.Control()) || codes.virtualKey == VK_F10;
    // The low word is the repeat count, 1, and the scan code starts at bit 16: scan code 0x1E
    // gives 0x001E0001.
    LPARAM lParam = 1 | (static_cast<LPARAM>(codes.scanCode) << 16);
    if (codes.extended)
        lParam |= KF_EXTENDED_BIT;
    if (alt)
        lParam |= KF_ALTDOWN_BIT;
    if (!down)
        lParam |= KF_REPEAT_BIT | KF_UP_BIT;
    else if (wasDown)
        lParam |= KF_REPEAT_BIT;
    // Cuts the value to its low 32 bits, so that no sign extension of a high flag reaches the
    // upper half of a wider LPARAM.
    lParam = static_cast<LPARAM>(static_cast<uint32_t>(lParam));

    const uint32_t message =
        down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    Add(out, hwnd, message, codes.virtualKey, lParam);

    // Character messages that text input does not deliver, as the message translation of a
    // key press makes them: Backspace, Tab, Enter, Escape and Control with a letter.
    if (message != WM_KEYDOWN)
        return;
    WPARAM ch = 0;
    switch (codes.virtualKey)
    {
    case VK_BACK:
    case VK_TAB:
    case VK_RETURN:
    case VK_ESCAPE:
        ch = codes.virtualKey;
        break;
    default:
        // Control with C gives 'C' - 'A' + 1 = 3. Control together with Alt is left out, so that
        // AltGr typing makes no control character; its text comes through SDL_TEXTINPUT.
        if (g_state.Control() && !g_state.Alt() && codes.virtualKey >= 'A' &&
            codes.virtualKey <= 'Z')
            ch = codes.virtualKey - 'A' + 1;
        break;
    }
    if (ch)
        Add(out, hwnd, WM_CHAR, ch, lParam);
}

void TranslateButton(const SDL_MouseButtonEvent& button, std::vector<WindowMessage>& out)
{
    // Windows numbers the messages of a button in a row: down, up = down + 1, double click = down
    // + 2, as in 0x0201, 0x0202 and 0x0203 for the left one. The code below relies on this.
    uint32_t downMessage = 0;
    uint32_t mask = 0;
    switch (button.button)
    {
    case SDL_BUTTON_LEFT:
        downMessage = WM_LBUTTONDOWN, mask = MK_LBUTTON;
        break;
    case SDL_BUTTON_RIGHT:
        downMessage = WM_RBUTTONDOWN, mask = MK_RBUTTON;
        break;
    case SDL_BUTTON_MIDDLE:
        downMessage = WM_MBUTTONDOWN, mask = MK_MBUTTON;
        break;
    default:
        return;
    }
    g_state.mouseX = button.x;
    g_state.mouseY = button.y;
    uint32_t message = downMessage;
    if (button.type == SDL_MOUSEBUTTONDOWN)
    {
        // The mask changes before MouseKeys is read for the message, so a press includes its own
        // button and a release no longer does.
        g_state.buttons |= mask;
        // Every second click in a row is a double click (down, up, double click, up).
        if (button.clicks >= 2 && button.clicks % 2 == 0)
            message = downMessage + 2;
    }
    else
    {
        g_state.buttons &= ~mask;
        message = downMessage + 1;
    }
    Add(out, WindowOf(button.windowID), message, g_state.MouseKeys(),
        MakeLParam(button.x, button.y));
}

void TranslateWindowEvent(const SDL_WindowEvent& w, std::vector<WindowMessage>& out)
{
    const HWND hwnd = WindowOf(w.windowID);
    switch (w.event)
    {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        Add(out, hwnd, WM_SETFOCUS, 0, 0);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        Add(out, hwnd, WM_KILLFOCUS, 0, 0);
        break;
    // SDL sends this for size changes by the program and by the user. SDL_WINDOWEVENT_RESIZED,
    // which accompanies it for outside changes, falls to the default, so that one change makes one
    // WM_SIZE.
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        Add(out, hwnd, WM_SIZE, SIZE_RESTORED, MakeLParam(w.data1, w.data2));
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        Add(out, hwnd, WM_SIZE, SIZE_MINIMIZED, 0);
        break;
    case SDL_WINDOWEVENT_MAXIMIZED:
    {
        // The maximize event carries no size, so the window is asked; without a window the message
        // says 0 x 0.
        int width = 0, height = 0;
        if (hwnd)
            SDL_GetWindowSize(static_cast<SDL_Window*>(hwnd), &width, &height);
        Add(out, hwnd, WM_SIZE, SIZE_MAXIMIZED, MakeLParam(width, height));
        break;
    }
    case SDL_WINDOWEVENT_CLOSE:
        Add(out, hwnd, WM_CLOSE, 0, 0);
        break;
    default:
        break;
    }
}
} // namespace

void TranslateSdlEvent(const SDL_Event& event, std::vector<WindowMessage>& out)
{
    switch (event.type)
    {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        TranslateKey(event.key, out);
        break;
    case SDL_TEXTINPUT:
    {
        const HWND hwnd = WindowOf(event.text.windowID);
        // One message goes out for each UTF-16 unit, so a character above U+FFFF arrives as two
        // WM_CHAR, high surrogate first.
        for (char16_t unit : Utf8ToUtf16(event.text.text))
            Add(out, hwnd, WM_CHAR, unit, 1);
        break;
    }
    case SDL_MOUSEMOTION:
        g_state.mouseX = event.motion.x;
        g_state.mouseY = event.motion.y;
        Add(out, WindowOf(event.motion.windowID), WM_MOUSEMOVE, g_state.MouseKeys(),
            MakeLParam(event.motion.x, event.motion.y));
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        TranslateButton(event.button, out);
        break;
    case SDL_MOUSEWHEEL:
    {
        // Flipped means that the system has already reversed the values, so the sign is turned
        // back. Two notches down give -2 x 120 = -240 in the high word, and purely horizontal
        // scrolling makes no message.
        int steps = event.wheel.y;
        if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
            steps = -steps;
        if (steps == 0)
            break;
        Add(out, WindowOf(event.wheel.windowID), WM_MOUSEWHEEL,
            MakeWParam(static_cast<int>(g_state.MouseKeys()), steps * WHEEL_DELTA),
            MakeLParam(g_state.mouseX, g_state.mouseY));
        break;
    }
    case SDL_WINDOWEVENT:
        TranslateWindowEvent(event.window, out);
        break;
    case SDL_QUIT:
        // The session or the terminal asks the program to end.
        Add(out, nullptr, WM_QUIT, 0, 0);
        break;
    default:
        break;
    }
}

size_t PumpSdlEvents()
{
    if (!SDL_WasInit(SDL_INIT_EVENTS))
        return 0;
    // Events are gathered without the lock and appended in one go, so other threads can post
    // during the polling and the batch stays together in order.
    std::vector<WindowMessage> messages;
    SDL_Event event;
    while (SDL_PollEvent(&event))
        TranslateSdlEvent(event, messages);
    std::lock_guard<std::mutex> lock(g_queueMutex);
    g_queue.insert(g_queue.end(), messages.begin(), messages.end());
    return messages.size();
}

void PostMessage(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam)
{
    std::lock_guard<std::mutex> lock(g_queueMutex);
    g_queue.push_back(WindowMessage{window, message, wParam, lParam});
}

// A second call for the same window and id changes the interval and restarts the count; a firing
// already queued stays.
bool SetTimer(HWND window, uintptr_t id, uint32_t milliseconds)
{
    const uint32_t now = GetClockSource().Milliseconds();
    for (WindowTimer& timer : g_timers)
        if (timer.window == window && timer.id == id)
        {
            timer.interval = milliseconds;
            timer.start = now;
            return true;
        }
    g_timers.push_back(WindowTimer{window, id, milliseconds, now});
    return true;
}

bool KillTimer(HWND window, uintptr_t id)
{
    const auto it = std::find_if(g_timers.begin(), g_timers.end(), [&](const WindowTimer& t) {
        return t.window == window && t.id == id;
    });
    if (it == g_timers.end())
        return false;
    g_timers.erase(it);
    // A firing that waits is dropped with its timer.
    std::lock_guard<std::mutex> lock(g_queueMutex);
    std::erase_if(g_queue, [&](const WindowMessage& m) {
        return m.message == WM_TIMER && m.hwnd == window && m.wParam == id;
    });
    return true;
}

bool PeekMessage(WindowMessage* message, bool remove)
{
    // SDL events are taken in before timers are checked, so input of this call stands ahead of the
    // firings it adds.
    PumpSdlEvents();
    PostDueTimers();
    std::unique_lock<std::mutex> lock(g_queueMutex);
    if (g_queue.empty())
    {
        // The quit comes last, so that messages queued before it are still delivered. When remove
        // is false the request stays and is reported again.
        if (!IsQuitRequested())
            return false;
        *message = WindowMessage{nullptr, WM_QUIT, static_cast<WPARAM>(QuitExitCode()), 0};
        if (remove)
            ClearQuitRequest();
        return true;
    }
    *message = g_queue.front();
    if (remove)
        g_queue.pop_front();
    return true;
}

size_t PendingMessageCount()
{
    std::lock_guard<std::mutex> lock(g_queueMutex);
    return g_queue.size();
}

namespace
{
// Whether SDL holds an event that the queue has not taken yet.
bool SdlEventWaits()
{
    if (!SDL_WasInit(SDL_INIT_EVENTS))
        return false;
    // Moves waiting system events into SDL's own queue; the peek without a buffer then counts them
    // and removes none.
    SDL_PumpEvents();
    return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0;
}

bool EventsComeFromADisplay()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
}
} // namespace

// True means that PeekMessage is likely to find something. After a wait that a timer cut short the
// result can be false although the timer is now due, so a caller has to look at the queue in both
// cases.
bool WaitMessage(uint32_t timeoutMs)
{
    if (PendingMessageCount() != 0 || IsQuitRequested() || TimerDue())
        return true;
    auto* manual = dynamic_cast<ManualClock*>(&GetClockSource());
    if (manual && manual->IsMovedByThisThread())
    {
        // Nothing blocks: only an event that already waits ends the wait; else the clock moves
        // by the wait (cut short at a timer), at least a millisecond, so that a loop waiting
        // with nothing due always sees time go on.
        if (SdlEventWaits())
            return true;
        // A timeout of 100 with a timer due in 30 moves the clock by 30; a timeout of 0 moves it
        // by 1.
        manual->AdvanceMilliseconds(std::max(1u, std::min(timeoutMs, NextTimerDelay())));
        return false;
    }
    if (timeoutMs == 0)
        return false;
    // A timer cuts the wait short.
    timeoutMs = std::min(timeoutMs, NextTimerDelay());
    if (!SDL_WasInit(SDL_INIT_EVENTS))
    {
        Sleep(timeoutMs);
        return false;
    }
    if (!EventsComeFromADisplay())
    {
        // Offscreen or dummy video: SDL's own wait would poll every millisecond, keeping a
        // waiting program busy. No display sends events here, only the program itself: one
        // look for those, then one sleep (the timeout is at most the next frame or timer).
        if (SdlEventWaits())
            return true;
        Sleep(timeoutMs);
        return false;
    }
    // SDL takes a signed int and reads a negative one as no limit, so UINT32_MAX is held at
    // INT32_MAX, about 24.8 days. With a null event pointer the event stays in SDL's queue for
    // PumpSdlEvents.
    const int timeout = static_cast<int>(std::min<uint32_t>(timeoutMs, INT32_MAX));
    return SDL_WaitEventTimeout(nullptr, timeout) != 0;
}

// Keys and buttons still held count as up afterwards, until SDL reports them again. Events waiting
// inside SDL and a quit request are not touched and can still arrive.
void ClearMessageQueue()
{
    g_timers.clear();
    std::lock_guard<std::mutex> lock(g_queueMutex);
    g_queue.clear();
    g_state = TranslatorState{};
}
} // namespace platform
