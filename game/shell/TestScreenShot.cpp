#include "game/shell/TestScreenShot.h"

#include "game/shell/Application.h"
#include "platform/win32/CodePage.h"

#include <cstdlib>
#include <filesystem>

bool RequestTestScreenShot()
{
    static bool requested = false;
    const char* path = std::getenv("TAMBER_TEST_SCREENSHOT");
    if (requested || !path || !*path)
        return false;
    requested = true;
    const std::filesystem::path file(path);
    shell::RequestScreenshot(true, false, platform::Cp1252ToUtf16(file.parent_path().string()),
                             platform::Cp1252ToUtf16(file.stem().string()));
    return true;
}
