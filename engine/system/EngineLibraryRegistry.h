#pragma once
// The table of engine libraries that need set-up and tear-down.
//
// How a library registers (the choice for this engine):
// Every library is a static library, and a linker drops a unit of a static library that
// nothing references, static objects and all. A registration that lives only in a static
// object of the library's own units is therefore not reliable. So each library
//   1. defines one constant-initialised EngineLibraryRegistration in its own .cpp, next to its
//      initialise and shut-down functions:
//          constinit EngineLibraryRegistration g_niAnimationRegistration(
//              &NiAnimationInitialize, &NiAnimationShutdown);
//   2. offers an explicit registration function that calls its Register():
//          void RegisterNiAnimationLibrary() { g_niAnimationRegistration.Register(); }
//   3. and the program calls these functions, in the order of the table (core library first,
//      then NiAnimation, NiParticle, NiCollision, NiDX9, NSBShaderLib, NiD3DXEffectShaderLib),
//      before InitializeEngineLibraries. The call references the library, so the linker keeps
//      it, and the order is the order of the calls.
// Register() counts its calls and registers the pair only on the first, so a library may in
// addition keep static registration objects (EngineLibraryRegistrar) in its units: each one
// counts as a call, and whichever comes first registers. Because the registration record is
// constant-initialised, Register() may run during static initialisation.
//
// Initialisation and shut-down both run in the order of registration (not reversed): the
// engine log facility, the core library, then the table from index 0 (initialise); the table
// from index 0, the core library, then the engine log facility (shut-down). The table holds 16
// libraries; a 17th is refused with an error entry on the engine log's error channel. Each
// library's initialise function must run its body only once and its shut-down function only
// after it (a flag of the library's own): the registry calls them on every start and end.
#include <cstdint>

using EngineLibraryInitFunction = bool (*)();
using EngineLibraryShutdownFunction = void (*)();

constexpr uint32_t kEngineLibraryCapacity = 16;

// Appends the pair to the table. False (and an error entry in the engine log) when the table
// is full.
bool RegisterEngineLibrary(EngineLibraryInitFunction init, EngineLibraryShutdownFunction shutdown);
// The core library's pair, run before and after every library of the table.
void SetCoreLibraryHooks(EngineLibraryInitFunction init, EngineLibraryShutdownFunction shutdown);

// Starts the engine log, runs the core initialise function, then the table's from index 0.
// Results are not examined.
void InitializeEngineLibraries();
// Runs the table's shut-down functions from index 0, the core's, then stops the engine log.
void ShutdownEngineLibraries();

uint32_t GetEngineLibraryCount();

// One library's registration record (see the top of this file).
class EngineLibraryRegistration
{
public:
    enum Kind : uint8_t
    {
        kLibrary, // an entry of the table
        kCore,    // the core library's hooks
    };

    constexpr EngineLibraryRegistration(EngineLibraryInitFunction init,
                                        EngineLibraryShutdownFunction shutdown,
                                        Kind kind = kLibrary) noexcept
        : m_init(init), m_shutdown(shutdown), m_kind(kind)
    {
    }
    EngineLibraryRegistration(const EngineLibraryRegistration&) = delete;
    EngineLibraryRegistration& operator=(const EngineLibraryRegistration&) = delete;

    // Counts the call; the first hands the pair to the registry. True when this call did.
    bool Register();
    uint32_t GetCallCount() const { return m_calls; }

private:
    EngineLibraryInitFunction m_init;
    EngineLibraryShutdownFunction m_shutdown;
    Kind m_kind;
    uint32_t m_calls = 0;
};

// A static registration object: its construction counts as one Register() call.
class EngineLibraryRegistrar
{
public:
    explicit EngineLibraryRegistrar(EngineLibraryRegistration& registration)
    {
        registration.Register();
    }
};

// Test support: empties the table and the core hooks.
void ResetEngineLibraryRegistry();
