#pragma once
// Loading the path-finding library by name. The library is linked into the program; loading
// only checks the name and hands out its entry point, so that the collision system can keep
// its load, look-up and version steps with their failure reports.
#include <cstdint>
#include <string>

class iErrorHandler;
class iPathEngine;

namespace platform
{
using GetIPathEngineFunction = iPathEngine* (*)(iErrorHandler*);

struct PathEngineModule; // opaque

// "pathengine" (any letter case, with or without ".dll") gives the module; any other name
// gives null and sets the last library error to 126 (module not found).
PathEngineModule* LoadPathEngineLibrary(const std::u16string& name);
// "_DllExport_GetIPathEngine@4" gives the entry point; any other name (or a null module)
// gives null and sets the last library error to 127 (procedure not found).
GetIPathEngineFunction GetPathEngineProcAddress(PathEngineModule* module, const char* name);
uint32_t GetLastLibraryError();
void SetLastLibraryError(uint32_t error);
} // namespace platform
