#pragma once
// The program's main window on SDL2. Without a display (no DISPLAY / WAYLAND_DISPLAY, or
// SDL_VIDEODRIVER=offscreen) SDL's offscreen driver is chosen, so the same program runs
// headless. The window handle (HWND) is the SDL_Window.
#include "platform/win32/WindowMessages.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace platform
{
// Brings SDL's video up once (choosing the offscreen driver when there is no display);
// false when SDL cannot start.
bool InitializeVideo();
void ShutdownVideo();
// True when the offscreen driver runs.
bool IsOffscreenVideo();

// A window of the given client size; fullscreen covers the desktop. Null on failure.
HWND CreateMainWindow(std::string_view caption, uint32_t width, uint32_t height, bool fullscreen);
void DestroyWindow(HWND window);
void SetWindowCaption(HWND window, std::string_view caption);
bool GetClientSize(HWND window, uint32_t& width, uint32_t& height);
// Whether the window has the input focus (always true offscreen).
bool IsForegroundWindow(HWND window);
void MinimizeWindow(HWND window);
// The window's position and size on the desktop (GetWindowRect, MoveWindow); false without
// window.
struct WindowRect
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};
bool GetWindowRect(HWND window, WindowRect& rect);
bool MoveWindow(HWND window, const WindowRect& rect);

// Results of ChangeDisplaySettings, with the platform's values.
enum DisplayChangeResult : int32_t
{
    DISP_CHANGE_SUCCESSFUL = 0,
    DISP_CHANGE_RESTART = 1,
    DISP_CHANGE_FAILED = -1,
    DISP_CHANGE_BADMODE = -2,
    DISP_CHANGE_NOTUPDATED = -3,
    DISP_CHANGE_BADFLAGS = -4,
    DISP_CHANGE_BADPARAM = -5,
};
// The display mode of the window: windowed, its client area becomes width x height; full
// screen, the display mode nearest to width x height is set and the window covers it.
// DISP_CHANGE_BADPARAM without window or size, DISP_CHANGE_BADMODE when the display offers no
// such mode, DISP_CHANGE_FAILED when the change itself fails.
int32_t ChangeDisplaySettings(HWND window, uint32_t width, uint32_t height, bool fullscreen);
} // namespace platform
