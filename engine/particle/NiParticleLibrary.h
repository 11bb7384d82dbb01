#pragma once
// The particle library's set-up and tear-down. RegisterNiParticleLibrary() hands
// ParticleLibrary::Init / ParticleLibrary::Shutdown to the engine's library table (once; later
// calls only count); the engine runs them at start and end (see
// engine/system/EngineLibraryRegistry.h). Init registers the library's class names with the
// class registry.
#include <cstdint>

void RegisterNiParticleLibrary();

namespace ParticleLibrary
{
// Runs its body once until shut down; answers whether the library is initialised.
bool Init();
// Only after Init: removes the class names again.
void Shutdown();
bool IsInitialized();

// The class names Init registers, in registration order.
uint32_t GetClassNameCount();
const char* GetClassName(uint32_t uiIndex);
} // namespace ParticleLibrary
