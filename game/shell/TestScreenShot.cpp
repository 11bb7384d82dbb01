#include "game/shell/TestScreenShot.h"

#include "game/gui/GUIImpl.h"
#include "game/gui/GUIMessageBoxBig.h"
#include "game/shell/Application.h"
#include "platform/win32/CodePage.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace
{
// Frames between the GUI's opening and the screenshot: the texts are laid out at the next
// update and drawn after it.
constexpr long kGUIFramesBefore = 5;

void ShowTestGUI(const char* text)
{
    GUIImpl& gui = GUI();
    gui.SetConsoleVisible(true);
    gui.ShowMessageBox(u"Tamberlund 2", platform::Cp1252ToUtf16(text), 1, true, 0);
    // Opened out, as its caption bar's button does.
    if (GUIMessageBoxBig* box = gui.GetMessageBoxBig())
        box->Relayout();
}
} // namespace

bool RequestTestScreenShot()
{
    static bool requested = false;
    static bool guiShown = false;
    static long frames = 0;
    const char* path = std::getenv("TAMBER_TEST_SCREENSHOT");
    if (requested || !path || !*path)
        return false;
    const char* wanted = std::getenv("TAMBER_TEST_SCREENSHOT_FRAME");
    const long frame = wanted ? std::max(1L, std::strtol(wanted, nullptr, 10)) : 1L;
    ++frames;
    const char* guiText = std::getenv("TAMBER_TEST_GUI");
    if (guiText && *guiText && !guiShown && frames >= std::max(1L, frame - kGUIFramesBefore))
    {
        guiShown = true;
        ShowTestGUI(guiText);
    }
    if (frames < frame)
        return false;
    requested = true;
    const std::filesystem::path file(path);
    shell::RequestScreenshot(true, false, platform::Cp1252ToUtf16(file.parent_path().string()),
                             platform::Cp1252ToUtf16(file.stem().string()));
    return true;
}
