#pragma once
// The renderer library (NiDX9, entry 3 of the engine library table): its initialise and
// shut-down functions and the registration that hands them to the engine library registry
// (see engine/system/EngineLibraryRegistry.h).

// Runs its body once (until shut down): enters the accepted display formats (X8R8G8B8,
// R5G6B5, X1R5G5B5). Always true.
bool NiDX9Initialize();
// Only after NiDX9Initialize: ends with the device layer's shut-down
// (NiDX9Renderer::ShutdownDirect3D).
void NiDX9Shutdown();
bool IsNiDX9Initialized();

// Registers the pair above with the engine library table (once; later calls only count).
void RegisterNiDX9Library();
