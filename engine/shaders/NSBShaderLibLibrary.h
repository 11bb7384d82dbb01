#pragma once
// The binary shader library's entry in the engine library table ("NSBShaderLib", after NiDX9):
// its initialise and shut-down functions and their registration (see
// engine/system/EngineLibraryRegistry.h).

// Marks the library initialised; true when it already was.
bool NSBShaderLibInitialize();
// Only after NSBShaderLibInitialize: clears the mark.
void NSBShaderLibShutdown();
bool IsNSBShaderLibInitialized();

// Registers the pair above with the engine library table (once; later calls only count).
void RegisterNSBShaderLibLibrary();
