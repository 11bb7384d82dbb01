/*
 * Hands an initialise and shut-down pair, which set and clear one shared flag, to the engine
 * library table.
 */
#include "engine/shaders/NSBShaderLibLibrary.h"

#include "engine/system/EngineLibraryRegistry.h"

namespace
{
bool s_bInitialized = false;

// With constinit the object is ready before any dynamic initialiser runs, so registration does not
// depend on start-up order.
constinit EngineLibraryRegistration g_kNSBShaderLibRegistration(&NSBShaderLibInitialize,
                                                                &NSBShaderLibShutdown);
} // namespace

bool NSBShaderLibInitialize()
{
    const bool bWas = s_bInitialized;
    s_bInitialized = true;
    return bWas;
}

void NSBShaderLibShutdown()
{
    if (s_bInitialized)
        s_bInitialized = false;
}

bool IsNSBShaderLibInitialized()
{
    return s_bInitialized;
}

void RegisterNSBShaderLibLibrary()
{
    g_kNSBShaderLibRegistration.Register();
}
