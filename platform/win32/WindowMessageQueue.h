#pragma once
// The thread's window-message queue. SDL's events (keyboard, mouse, text input, window focus,
// size and close) are translated into the Windows messages the game's window procedure reads:
// keys as virtual-key codes with the Windows long parameter, mouse buttons and double clicks,
// the wheel in steps of 120, character messages in UTF-16 units. Headless runs push scripted
// SDL events and read the same messages.
#include "platform/win32/WindowMessages.h"

#include <cstddef>
#include <vector>

union SDL_Event;

namespace platform
{
// Appends the messages of one SDL event to `out` (none for events that have no message).
// Keeps the translator's own key and button state, so scripted events need no SDL state.
void TranslateSdlEvent(const SDL_Event& event, std::vector<WindowMessage>& out);

// Moves every waiting SDL event into the queue (when SDL's event system runs); returns the
// number of messages posted.
size_t PumpSdlEvents();

// PostMessageW: appends a message to the queue. Any thread may post; the rest of the queue
// belongs to the main thread.
void PostMessage(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam);
// SetTimer: every `milliseconds` on the clock (GetClockSource) a WM_TIMER with the id as its
// wParam is queued for the window, checked whenever the queue is looked at; a timer that is
// already set with the window and id starts again with the new interval. At most one WM_TIMER
// per timer waits at a time. KillTimer: false when no such timer runs.
bool SetTimer(HWND window, uintptr_t id, uint32_t milliseconds);
bool KillTimer(HWND window, uintptr_t id);
// PeekMessageW: pumps SDL's events, then takes (or only looks at) the oldest message. When
// the queue is empty and a quit was requested (platform::RequestQuit), it yields WM_QUIT with
// the exit code once and clears the request, as PostQuitMessage does.
bool PeekMessage(WindowMessage* message, bool remove);
size_t PendingMessageCount();
// Blocks until a message or an SDL event waits or timeoutMs have passed (MsgWaitForMultiple-
// Objects on the queue); true when something waits. On the thread that moves a manual clock it
// never blocks: unless something waits already it advances the clock by the timeout (cut
// short at the next timer), and by at least a millisecond.
bool WaitMessage(uint32_t timeoutMs);
// Drops every queued message, every timer and the translator's key and button state.
void ClearMessageQueue();
} // namespace platform
