/*
 * Keeps the initialise and shut-down functions of the engine libraries in a fixed table and runs
 * them in index order, between starting and stopping the engine log. Registration has to come
 * before InitializeEngineLibraries, because that function runs only the pairs it finds in the
 * table at that time.
 */
#include "engine/system/EngineLibraryRegistry.h"

#include "engine/system/EngineLog.h"

namespace
{
// Plain constant-initialised data: libraries register during static initialisation.
struct EngineLibraryTable
{
    // Slot i of both arrays belongs to one library. Only slots below count are in use, and either
    // pointer of a pair may be null, which the loops skip.
    EngineLibraryInitFunction init[kEngineLibraryCapacity] = {};
    EngineLibraryShutdownFunction shutdown[kEngineLibraryCapacity] = {};
    uint32_t count = 0;
};

constinit EngineLibraryTable g_table;
constinit EngineLibraryInitFunction g_coreInit = nullptr;
constinit EngineLibraryShutdownFunction g_coreShutdown = nullptr;
} // namespace

bool RegisterEngineLibrary(EngineLibraryInitFunction init, EngineLibraryShutdownFunction shutdown)
{
    if (g_table.count >= kEngineLibraryCapacity)
    {
        EngineLogMessage(kEngineLogErrorChannel,
                         "RegisterEngineLibrary: the engine library table is full (%u "
                         "libraries); library not registered\n",
                         kEngineLibraryCapacity);
        return false;
    }
    g_table.init[g_table.count] = init;
    g_table.shutdown[g_table.count] = shutdown;
    ++g_table.count;
    return true;
}

void SetCoreLibraryHooks(EngineLibraryInitFunction init, EngineLibraryShutdownFunction shutdown)
{
    g_coreInit = init;
    g_coreShutdown = shutdown;
}

void InitializeEngineLibraries()
{
    StartEngineLog();
    if (g_coreInit)
        g_coreInit();
    for (uint32_t i = 0; i < g_table.count; ++i)
    {
        if (g_table.init[i])
            g_table.init[i]();
    }
}

void ShutdownEngineLibraries()
{
    for (uint32_t i = 0; i < g_table.count; ++i)
    {
        if (g_table.shutdown[i])
            g_table.shutdown[i]();
    }
    if (g_coreShutdown)
        g_coreShutdown();
    // Stopped last, so that the shut-down functions above can still write to the log.
    StopEngineLog();
}

uint32_t GetEngineLibraryCount() { return g_table.count; }

bool EngineLibraryRegistration::Register()
{
    // The call is counted before the outcome is known, so a first call refused by a full table is
    // spent too: later calls return false without trying again.
    if (m_calls++ != 0)
        return false;
    if (m_kind == kCore)
    {
        SetCoreLibraryHooks(m_init, m_shutdown);
        return true;
    }
    return RegisterEngineLibrary(m_init, m_shutdown);
}

void ResetEngineLibraryRegistry()
{
    // The registration records keep their own call counts, so a record that has already registered
    // does not enter the emptied table again.
    g_table = EngineLibraryTable{};
    g_coreInit = nullptr;
    g_coreShutdown = nullptr;
}
