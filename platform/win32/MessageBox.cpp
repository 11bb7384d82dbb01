/*
 * Answers message boxes either with a real SDL box or, when headless, from a queue of prepared
 * answers, and stores the quit request for the main loop. MessageBox first settles the mode, then
 * records the text, then takes the answer from the matching source. The mode, answers, sink,
 * record and quit state are globals guarded by one mutex, which is released before a sink runs or
 * a box opens.
 */
#include "platform/win32/MessageBox.h"

#include "platform/win32/CodePage.h"

#include <SDL.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

namespace platform
{
namespace
{
std::mutex g_mutex;
// Empty until the mode is first asked for or set; after that the environment is not looked at
// again.
std::optional<bool> g_headless;
std::deque<int> g_script;
std::function<void(std::string_view)> g_sink;
std::deque<std::string> g_shown;
bool g_quit = false;
int g_quitCode = 0;

// The default answer for a button set, used when no scripted answer is left and when SDL cannot
// show a box or reports no button. Only the low four bits choose the set, so MB_YESNO | MB_TOPMOST
// still gives IDYES.
int FirstButton(unsigned type)
{
    switch (type & 0xF)
    {
    case MB_ABORTRETRYIGNORE:
        return IDABORT;
    case MB_YESNOCANCEL:
    case MB_YESNO:
        return IDYES;
    case MB_RETRYCANCEL:
        return IDRETRY;
    default:
        return IDOK;
    }
}

int ShowSdlBox(const std::string& text, const std::string& caption, unsigned type)
{
    struct B
    {
        int id;
        const char* label;
    };
    std::vector<B> buttons;
    switch (type & 0xF)
    {
    case MB_OKCANCEL:
        buttons = {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
        break;
    case MB_ABORTRETRYIGNORE:
        buttons = {{IDABORT, "Abort"}, {IDRETRY, "Retry"}, {IDIGNORE, "Ignore"}};
        break;
    case MB_YESNOCANCEL:
        buttons = {{IDYES, "Yes"}, {IDNO, "No"}, {IDCANCEL, "Cancel"}};
        break;
    case MB_YESNO:
        buttons = {{IDYES, "Yes"}, {IDNO, "No"}};
        break;
    case MB_RETRYCANCEL:
        buttons = {{IDRETRY, "Retry"}, {IDCANCEL, "Cancel"}};
        break;
    default:
        buttons = {{IDOK, "OK"}};
        break;
    }
    std::vector<SDL_MessageBoxButtonData> data;
    for (size_t i = 0; i < buttons.size(); ++i)
    {
        SDL_MessageBoxButtonData b{};
        b.buttonid = buttons[i].id;
        b.text = buttons[i].label;
        // The Return key picks the first button, the same one FirstButton names.
        if (i == 0)
            b.flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        if (buttons[i].id == IDCANCEL || buttons[i].id == IDNO)
            b.flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        data.push_back(b);
    }
    SDL_MessageBoxData box{};
    // The icon is a number in these four bits and not a set of flags: 0x30 contains the bits of
    // 0x10 and 0x20, so it has to be compared whole.
    const unsigned icon = type & 0xF0;
    box.flags = icon == MB_ICONERROR     ? SDL_MESSAGEBOX_ERROR
                : icon == MB_ICONWARNING ? SDL_MESSAGEBOX_WARNING
                                         : SDL_MESSAGEBOX_INFORMATION;
    // SDL gets only pointers to these strings, so they must live until the box has closed.
    const std::string t = Cp1252ToUtf8(text), c = Cp1252ToUtf8(caption);
    box.title = c.c_str();
    box.message = t.c_str();
    box.numbuttons = static_cast<int>(data.size());
    box.buttons = data.data();
    int pressed = -1;
    if (SDL_ShowMessageBox(&box, &pressed) != 0 || pressed < 0)
        return FirstButton(type);
    return pressed;
}
} // namespace

bool IsHeadless()
{
    std::lock_guard lock(g_mutex);
    if (!g_headless)
    {
        const char* driver = std::getenv("SDL_VIDEODRIVER");
        const bool offscreen =
            driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
        const bool display = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
        // With neither display variable set the run is headless, whatever the driver.
        g_headless = offscreen || !display;
    }
    return *g_headless;
}

void SetHeadless(bool headless)
{
    std::lock_guard lock(g_mutex);
    g_headless = headless;
}

void SetMessageBoxScript(std::deque<int> answers)
{
    std::lock_guard lock(g_mutex);
    g_script = std::move(answers);
}

void SetMessageBoxLogSink(std::function<void(std::string_view)> sink)
{
    std::lock_guard lock(g_mutex);
    g_sink = std::move(sink);
}

const std::deque<std::string>& ShownMessageBoxes() { return g_shown; }

void ClearShownMessageBoxes()
{
    std::lock_guard lock(g_mutex);
    g_shown.clear();
}

int MessageBox(std::string_view text, std::string_view caption, unsigned type)
{
    // Asked before the lock below is taken: IsHeadless locks the same mutex, which cannot be
    // locked twice by one thread.
    const bool headless = IsHeadless();
    std::string line = std::string(caption) + ": " + std::string(text);
    if (headless)
    {
        std::function<void(std::string_view)> sink;
        int answer;
        {
            std::lock_guard lock(g_mutex);
            g_shown.push_back(line);
            // Copied so that it can be called after the lock is released; a sink that calls back
            // into these functions would otherwise deadlock.
            sink = g_sink;
            if (!g_script.empty())
            {
                // Handed out as it is, without a check that the box has such a button.
                answer = g_script.front();
                g_script.pop_front();
            }
            else
                answer = FirstButton(type);
        }
        if (sink)
            sink(line);
        else
            std::fprintf(stderr, "[message box] %s\n", Cp1252ToUtf8(line).c_str());
        return answer;
    }
    {
        std::lock_guard lock(g_mutex);
        // Recorded before the box opens, under a short lock, so other threads are not held up
        // while the user decides.
        g_shown.push_back(line);
    }
    return ShowSdlBox(std::string(text), std::string(caption), type);
}

void RequestQuit(int exitCode)
{
    std::lock_guard lock(g_mutex);
    g_quit = true;
    g_quitCode = exitCode;
}

bool IsQuitRequested()
{
    std::lock_guard lock(g_mutex);
    return g_quit;
}

int QuitExitCode()
{
    std::lock_guard lock(g_mutex);
    return g_quitCode;
}

void ClearQuitRequest()
{
    std::lock_guard lock(g_mutex);
    g_quit = false;
    g_quitCode = 0;
}
} // namespace platform
