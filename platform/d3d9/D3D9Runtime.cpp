/*
 * Keeps two atomic pointers, the installed runtime and the one whose Load succeeded, and makes
 * Direct3D objects only while both name the same runtime. SetDirect3DRuntime comes first, then
 * LoadDirect3D9, which returns the factory function to call. FreeDirect3D9 clears only the loaded
 * pointer, so a later load can start again.
 */
#include "platform/d3d9/D3D9.h"

#include <atomic>

namespace platform
{
namespace
{
std::atomic<Direct3DRuntime*> g_runtime{nullptr};
std::atomic<Direct3DRuntime*> g_loaded{nullptr};
} // namespace

void SetDirect3DRuntime(Direct3DRuntime* runtime)
{
    Direct3DRuntime* old = g_runtime.exchange(runtime);
    if (old && old != runtime)
    {
        // The exchange clears g_loaded only if it still names the old runtime, so one that
        // FreeDirect3D9 has already unloaded gets no second Unload.
        Direct3DRuntime* loaded = old;
        if (g_loaded.compare_exchange_strong(loaded, nullptr))
            old->Unload();
    }
}

Direct3DRuntime* GetDirect3DRuntime()
{
    return g_runtime.load();
}

Direct3DCreate9Function LoadDirect3D9()
{
    Direct3DRuntime* runtime = g_runtime.load();
    if (!runtime)
        return nullptr;
    if (g_loaded.load() != runtime)
    {
        if (!runtime->Load())
            return nullptr;
        g_loaded.store(runtime);
    }
    return &Direct3DCreate9;
}

void FreeDirect3D9()
{
    Direct3DRuntime* loaded = g_loaded.exchange(nullptr);
    if (loaded)
        loaded->Unload();
}

IDirect3D9* Direct3DCreate9(uint32_t sdkVersion)
{
    Direct3DRuntime* runtime = g_loaded.load();
    if (!runtime || runtime != g_runtime.load() || sdkVersion != D3D_SDK_VERSION)
        return nullptr;
    return runtime->CreateDirect3D(sdkVersion);
}
} // namespace platform
