#include "game/shell/TestScreenShot.h"

#include "game/shell/Application.h"
#include "platform/win32/CodePage.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

bool RequestTestScreenShot()
{
    static bool requested = false;
    static long frames = 0;
    const char* path = std::getenv("TAMBER_TEST_SCREENSHOT");
    if (requested || !path || !*path)
        return false;
    const char* wanted = std::getenv("TAMBER_TEST_SCREENSHOT_FRAME");
    if (++frames < (wanted ? std::max(1L, std::strtol(wanted, nullptr, 10)) : 1L))
        return false;
    requested = true;
    const std::filesystem::path file(path);
    shell::RequestScreenshot(true, false, platform::Cp1252ToUtf16(file.parent_path().string()),
                             platform::Cp1252ToUtf16(file.stem().string()));
    return true;
}
