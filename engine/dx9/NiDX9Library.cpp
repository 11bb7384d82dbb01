/*
 * Brings the renderer library's global services up and down as a pair and offers that pair to the
 * engine library registry. One flag makes repeated calls do nothing and lets the library start
 * again after a shutdown.
 */
#include "engine/dx9/NiDX9Library.h"

#include "engine/dx9/NiD3DShaderDeclaration.h"
#include "engine/dx9/NiD3DShaderSystem.h"
#include "engine/dx9/NiDX9ImageDecoder.h"
#include "engine/dx9/NiDX9Renderer.h"
#include "engine/dx9/NiDX9SystemInfo.h"
#include "engine/system/EngineLibraryRegistry.h"

namespace
{
bool g_bInitialized = false;

// Constant-initialised, so it is ready before any dynamic initialiser could register it.
constinit EngineLibraryRegistration g_kNiDX9Registration(&NiDX9Initialize, &NiDX9Shutdown);
} // namespace

bool NiDX9Initialize()
{
    if (g_bInitialized)
        return true;
    // Set before the work, so a nested call returns at once.
    g_bInitialized = true;
    NiDX9SystemInfo::EnterDefaultDisplayFormats();
    NiDX9ImageDecoder::Install();
    // The object pools of the shader runtime, the shader factory and the program creators.
    StartShaderRuntime();
    NiD3DShaderDeclaration::CreateConverterTable();
    return true;
}

void NiDX9Shutdown()
{
    if (!g_bInitialized)
        return;
    g_bInitialized = false;
    NiDX9ImageDecoder::Uninstall();
    StopShaderRuntime();
    NiD3DShaderDeclaration::DestroyConverterTable();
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
