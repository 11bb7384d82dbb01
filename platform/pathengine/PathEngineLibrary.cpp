/*
 * Plays the part of an operating-system loader: a name is matched against one built-in module,
 * whose address then serves as the handle for looking up the single entry point. Failures are left
 * in a shared error slot that a success does not clear, so the slot says something only after a
 * null result.
 */
#include "platform/pathengine/PathEngineLibrary.h"

#include "platform/pathengine/PathEngine.h"

#include <cstring>

namespace platform
{
struct PathEngineModule
{
};

namespace
{
PathEngineModule g_module;
uint32_t g_lastError = 0;
constexpr uint32_t kModuleNotFound = 126;
constexpr uint32_t kProcedureNotFound = 127;
} // namespace

PathEngineModule* LoadPathEngineLibrary(const std::u16string& name)
{
    std::string lower;
    for (char16_t c : name)
    {
        // Turned away before the narrowing to char below, which could otherwise make a different
        // character look like an ASCII one.
        if (c >= 0x80)
        {
            g_lastError = kModuleNotFound;
            return nullptr;
        }
        lower.push_back(char(c >= u'A' && c <= u'Z' ? c - u'A' + u'a' : c));
    }
    if (lower == "pathengine" || lower == "pathengine.dll")
        return &g_module;
    g_lastError = kModuleNotFound;
    return nullptr;
}

GetIPathEngineFunction GetPathEngineProcAddress(PathEngineModule* module, const char* name)
{
    if (module == &g_module && name && std::strcmp(name, "_DllExport_GetIPathEngine@4") == 0)
        return &DllExport_GetIPathEngine;
    g_lastError = kProcedureNotFound;
    return nullptr;
}

uint32_t GetLastLibraryError()
{
    return g_lastError;
}

void SetLastLibraryError(uint32_t error)
{
    g_lastError = error;
}
} // namespace platform
