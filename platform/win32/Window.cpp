/*
 * Creates and steers an SDL window behind Windows-style calls. InitializeVideo has to succeed
 * before a window can exist, and CreateMainWindow calls it itself; g_videoUp remembers the
 * success, so repeated starts and stops do nothing. Handles are cast straight to SDL_Window
 * pointers, and a null handle makes a call do nothing or report failure. Headless runs take the
 * same path, with IsOffscreenVideo choosing where the behaviour differs.
 */
#include "platform/win32/Window.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform
{
namespace
{
bool g_videoUp = false;
} // namespace

bool InitializeVideo()
{
    if (g_videoUp)
        return true;
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    const bool display = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
    // An empty SDL_VIDEODRIVER counts as unset, while a named driver is left to SDL even without a
    // display. The hint has to come before the subsystem starts, because SDL picks the driver
    // then.
    if ((!driver || !*driver) && !display)
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
    {
        std::fprintf(stderr, "window: no video output: %s\n", SDL_GetError());
        return false;
    }
    g_videoUp = true;
    return true;
}

void ShutdownVideo()
{
    if (!g_videoUp)
        return;
    // Pairs with the one successful SDL_InitSubSystem. SDL counts these calls, so a second quit
    // could close a subsystem that another user still holds.
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    g_videoUp = false;
}

bool IsOffscreenVideo()
{
    // While video is down the answer is false, whatever driver a later start would choose.
    const char* name = g_videoUp ? SDL_GetCurrentVideoDriver() : nullptr;
    return name && (std::strcmp(name, "offscreen") == 0 || std::strcmp(name, "dummy") == 0);
}

HWND CreateMainWindow(std::string_view caption, uint32_t width, uint32_t height, bool fullscreen)
{
    if (!InitializeVideo())
        return nullptr;
    Uint32 flags = SDL_WINDOW_SHOWN;
    if (fullscreen)
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    // On a display the OpenGL device draws into the window; headless it draws off screen.
    if (!IsOffscreenVideo())
        flags |= SDL_WINDOW_OPENGL;
    // A string_view need not end in a zero character, which SDL expects, hence the copy.
    const std::string title(caption);
    SDL_Window* window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED,
                                          SDL_WINDOWPOS_CENTERED, static_cast<int>(width),
                                          static_cast<int>(height), flags);
    if (!window)
        std::fprintf(stderr, "window: cannot be made: %s\n", SDL_GetError());
    return window;
}

void DestroyWindow(HWND window)
{
    if (window)
        SDL_DestroyWindow(static_cast<SDL_Window*>(window));
}

void SetWindowCaption(HWND window, std::string_view caption)
{
    if (!window)
        return;
    const std::string title(caption);
    SDL_SetWindowTitle(static_cast<SDL_Window*>(window), title.c_str());
}

bool GetClientSize(HWND window, uint32_t& width, uint32_t& height)
{
    if (!window)
        return false;
    int w = 0, h = 0;
    SDL_GetWindowSize(static_cast<SDL_Window*>(window), &w, &h);
    width = w > 0 ? static_cast<uint32_t>(w) : 0;
    height = h > 0 ? static_cast<uint32_t>(h) : 0;
    return true;
}

bool IsForegroundWindow(HWND window)
{
    if (!window)
        return false;
    if (IsOffscreenVideo())
        return true;
    return (SDL_GetWindowFlags(static_cast<SDL_Window*>(window)) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

void MinimizeWindow(HWND window)
{
    if (window)
        SDL_MinimizeWindow(static_cast<SDL_Window*>(window));
}

bool GetWindowRect(HWND window, WindowRect& rect)
{
    if (!window)
        return false;
    SDL_Window* w = static_cast<SDL_Window*>(window);
    SDL_GetWindowPosition(w, &rect.x, &rect.y);
    SDL_GetWindowSize(w, &rect.width, &rect.height);
    return true;
}

bool MoveWindow(HWND window, const WindowRect& rect)
{
    if (!window || rect.width <= 0 || rect.height <= 0)
        return false;
    SDL_Window* w = static_cast<SDL_Window*>(window);
    SDL_SetWindowPosition(w, rect.x, rect.y);
    SDL_SetWindowSize(w, rect.width, rect.height);
    return true;
}

int32_t ChangeDisplaySettings(HWND window, uint32_t width, uint32_t height, bool fullscreen)
{
    if (!window || width == 0 || height == 0 || width > INT32_MAX || height > INT32_MAX)
        return DISP_CHANGE_BADPARAM;
    SDL_Window* w = static_cast<SDL_Window*>(window);
    if (!fullscreen)
    {
        // Flag 0 means windowed. Full screen is left first, so that the size then applies to the
        // ordinary window.
        if (SDL_SetWindowFullscreen(w, 0) != 0)
            return DISP_CHANGE_FAILED;
        SDL_SetWindowSize(w, static_cast<int>(width), static_cast<int>(height));
        return DISP_CHANGE_SUCCESSFUL;
    }
    const int display = SDL_GetWindowDisplayIndex(w);
    // The format and refresh rate stay zero, which leaves them to SDL. It looks for a mode at
    // least as large as asked: 1000 x 700 can end as 1024 x 768, and a request larger than every
    // mode returns null and becomes DISP_CHANGE_BADMODE.
    SDL_DisplayMode wanted{};
    wanted.w = static_cast<int>(width);
    wanted.h = static_cast<int>(height);
    SDL_DisplayMode closest{};
    if (display < 0 || !SDL_GetClosestDisplayMode(display, &wanted, &closest))
        return DISP_CHANGE_BADMODE;
    // The mode is stored first and takes effect when SDL_WINDOW_FULLSCREEN is set below. That flag
    // really switches the display mode, unlike the desktop variant used by CreateMainWindow.
    if (SDL_SetWindowDisplayMode(w, &closest) != 0)
        return DISP_CHANGE_FAILED;
    SDL_SetWindowSize(w, closest.w, closest.h);
    if (SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN) != 0)
        return DISP_CHANGE_FAILED;
    return DISP_CHANGE_SUCCESSFUL;
}
} // namespace platform
