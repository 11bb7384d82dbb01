// The program's entry: engine libraries up, the game, engine libraries down, leak report.
#include "engine/main/NiMainLibrary.h"
#include "engine/main/NiRefObject.h"
#include "engine/system/EngineLibraryRegistry.h"
#include "platform/win32/DebugOutput.h"

#include <cstdint>
#include <cstdio>

namespace
{
void ReportLeaks(uint32_t initial)
{
    const uint32_t final = static_cast<uint32_t>(NiRefObject::GetTotalObjectCount());
    char text[256];
    std::snprintf(text, sizeof text, "\nDevazive NiRefObject counts:  initial = %u, final = %u. ",
                  initial, final);
    platform::OutputDebugString(text);
    if (final > initial)
    {
        std::snprintf(text, sizeof text, "Application is leaking %u objects\n\n", final - initial);
        platform::OutputDebugString(text);
    }
    else
        platform::OutputDebugString("Application has no object leaks.\n\n");
}
} // namespace

int main()
{
    const uint32_t initialObjects = static_cast<uint32_t>(NiRefObject::GetTotalObjectCount());
    // Engine libraries in table order: the core first (its hooks sit outside the table).
    RegisterNiMainLibrary();
    InitializeEngineLibraries();
    // TODO: create the application, open the window, run the start-up, the main loop and the
    // terminate step once the application shell exists.
    ShutdownEngineLibraries();
    ReportLeaks(initialObjects);
    return 0;
}
