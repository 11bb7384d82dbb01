#include "engine/system/EngineMessageBox.h"

#include "platform/win32/MessageBox.h"

int DefaultEngineMessageBox(const char* text, const char* caption, uint32_t)
{
    platform::MessageBox(text ? text : "", caption ? caption : "",
                         platform::MB_OK | platform::MB_TOPMOST);
    return 0;
}

// A constant: set before any static constructor runs.
constinit EngineMessageBoxFunction EngineMessageBox = &DefaultEngineMessageBox;
