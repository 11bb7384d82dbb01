#pragma once
// The core engine library (NiMain): its initialise and shut-down functions, which the engine
// library registry runs before and after every other library (see
// engine/system/EngineLibraryRegistry.h), and the registration that hands them over.
#include <cstdint>

inline constexpr const char* kNiMainVersionText = "NiMain Devazive Version 1.2.2.0";

// Runs its body once (until shut down): creates the class registry and the post-load callback
// array, registers the core library's class names, builds the square-root table and selects
// the processor-specific routines. Always true.
bool NiMainInitialize();
// Only after NiMainInitialize: unregisters the names, deletes the registry and the callback
// array, frees the square-root table and every block of the shared list-node pool.
void NiMainShutdown();
bool IsNiMainInitialized();

// Hands the pair above to SetCoreLibraryHooks (once; later calls only count).
void RegisterNiMainLibrary();

// The class names the core library registers, in registration order.
uint32_t GetNiMainClassNameCount();
const char* GetNiMainClassName(uint32_t uiIndex);
