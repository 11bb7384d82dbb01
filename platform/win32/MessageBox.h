#pragma once
// Message boxes and quit requests. In a window they are SDL message boxes; headless (tests, CI,
// no display) the text goes to the log sink and the answer comes from a script that tests set
// (default: the first button). Nothing ever blocks a headless run.
#include <deque>
#include <functional>
#include <string>
#include <string_view>

namespace platform
{
// Button sets and icons keep the Windows values, because callers combine them as flags.
enum : unsigned
{
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_ABORTRETRYIGNORE = 0x2,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_RETRYCANCEL = 0x5,
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONWARNING = 0x30,
    MB_ICONINFORMATION = 0x40,
    MB_TOPMOST = 0x40000,
};
// Answers.
enum : int
{
    IDOK = 1,
    IDCANCEL = 2,
    IDABORT = 3,
    IDRETRY = 4,
    IDIGNORE = 5,
    IDYES = 6,
    IDNO = 7,
};

// Shows a box. Text and caption are Windows-1252.
int MessageBox(std::string_view text, std::string_view caption, unsigned type);

// Headless mode: on by default when SDL's video driver is "offscreen" or "dummy", or when
// there is no display; tests may force it.
bool IsHeadless();
void SetHeadless(bool headless);

// Headless answers: each box takes the next scripted answer; with none left it takes the
// first button of its set (OK, Abort, Yes, Retry).
void SetMessageBoxScript(std::deque<int> answers);
// Where headless boxes write their text ("caption: text"); default: standard error.
void SetMessageBoxLogSink(std::function<void(std::string_view)> sink);
// Every box shown (headless or not) since the last clear, as "caption: text".
const std::deque<std::string>& ShownMessageBoxes();
void ClearShownMessageBoxes();

// Quit requests (PostQuitMessage): kept until the main loop reads them.
void RequestQuit(int exitCode = 0);
bool IsQuitRequested();
int QuitExitCode();
void ClearQuitRequest();
} // namespace platform
