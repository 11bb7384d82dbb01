#include "engine/dx9/NiDX9Library.h"

#include "engine/dx9/NiDX9Renderer.h"
#include "engine/dx9/NiDX9SystemInfo.h"
#include "engine/system/EngineLibraryRegistry.h"

namespace
{
bool g_bInitialized = false;

constinit EngineLibraryRegistration g_kNiDX9Registration(&NiDX9Initialize, &NiDX9Shutdown);
} // namespace

bool NiDX9Initialize()
{
    if (g_bInitialized)
        return true;
    g_bInitialized = true;
    NiDX9SystemInfo::EnterDefaultDisplayFormats();
    // TODO: the shared objects of the shader runtime (shader factory and the object pools of
    // the texture stages and state groups) are made here once they exist.
    return true;
}

void NiDX9Shutdown()
{
    if (!g_bInitialized)
        return;
    g_bInitialized = false;
    // TODO: the shader runtime's shared objects are destroyed here once they exist.
    NiDX9Renderer::ShutdownDirect3D();
}

bool IsNiDX9Initialized()
{
    return g_bInitialized;
}

void RegisterNiDX9Library()
{
    g_kNiDX9Registration.Register();
}
