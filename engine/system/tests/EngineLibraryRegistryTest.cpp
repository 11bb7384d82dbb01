/*
 * Checks the order in which the registry starts and ends the log, the core and the registered
 * libraries. The hook functions append to g_events, which the tests compare as a whole, so a
 * missing, extra or misplaced call fails. The log starts first and stops last, with the core next
 * to it and the table of libraries innermost. Registry, log and event list are global, so the
 * fixture resets them around each test.
 */
#include "engine/system/EngineLibraryRegistry.h"
#include "engine/system/EngineLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
std::vector<std::string> g_events;

class RecordingLogBehavior : public EngineLogBehavior
{
public:
    void Initialize() override { g_events.push_back("log start"); }
};

// Records whether the log runs at the moment of the call, which shows that the core may log during
// both its init and its shutdown.
std::string LogState() { return IsEngineLogStarted() ? " (log on)" : " (log off)"; }

bool CoreInit()
{
    g_events.push_back("core init" + LogState());
    return true;
}
void CoreShutdown() { g_events.push_back("core shutdown" + LogState()); }

// Each letter instantiates a separate function, so each library gets its own function pointer and
// its own event text.
template <char Name>
bool LibInit()
{
    g_events.push_back(std::string(1, Name) + " init");
    return true;
}
template <char Name>
void LibShutdown()
{
    g_events.push_back(std::string(1, Name) + " shutdown");
}

int g_countedInits = 0;
// Leaves no event, so tests that use it see only the log and core entries in g_events.
bool CountedInit()
{
    ++g_countedInits;
    return false; // results are not examined
}
bool g_refusedInitRan = false;
bool RefusedInit()
{
    g_refusedInitRan = true;
    return true;
}

// Compile-time check: a registration record is constant-initialised, so libraries may
// register from static initialisation in any unit order.
[[maybe_unused]] constinit EngineLibraryRegistration g_constantRegistration(&LibInit<'Z'>,
                                                                            &LibShutdown<'Z'>);

class EngineLibraryRegistryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetEngineLibraryRegistry();
        g_events.clear();
        g_countedInits = 0;
        g_refusedInitRan = false;
        SetEngineLogBehavior(&m_logBehavior);
    }
    // The log behaviour is a member of this fixture, so the log is stopped and the pointer cleared
    // before the member is destroyed.
    void TearDown() override
    {
        StopEngineLog();
        SetEngineLogBehavior(nullptr);
        ResetEngineLibraryRegistry();
    }

    RecordingLogBehavior m_logBehavior;
};
} // namespace

TEST_F(EngineLibraryRegistryTest, WithoutLibrariesOnlyLogAndCoreRun)
{
    InitializeEngineLibraries();
    ShutdownEngineLibraries();
    EXPECT_EQ(g_events, (std::vector<std::string>{"log start"}));
    EXPECT_FALSE(IsEngineLogStarted());

    // Shutdown has stopped the log, so the second initialisation starts it again and the event
    // appears anew.
    g_events.clear();
    SetCoreLibraryHooks(&CoreInit, &CoreShutdown);
    InitializeEngineLibraries();
    ShutdownEngineLibraries();
    EXPECT_EQ(g_events, (std::vector<std::string>{"log start", "core init (log on)",
                                                  "core shutdown (log on)"}));
    EXPECT_FALSE(IsEngineLogStarted());
}

// Libraries shut down in the order they were registered, not in reverse. Only the core is nested:
// it starts before A and ends after C.
TEST_F(EngineLibraryRegistryTest, StartAndEndBothRunInRegistrationOrder)
{
    SetCoreLibraryHooks(&CoreInit, &CoreShutdown);
    EXPECT_TRUE(RegisterEngineLibrary(&LibInit<'A'>, &LibShutdown<'A'>));
    EXPECT_TRUE(RegisterEngineLibrary(&LibInit<'B'>, &LibShutdown<'B'>));
    EXPECT_TRUE(RegisterEngineLibrary(&LibInit<'C'>, &LibShutdown<'C'>));
    EXPECT_EQ(GetEngineLibraryCount(), 3u);

    InitializeEngineLibraries();
    EXPECT_EQ(g_events, (std::vector<std::string>{"log start", "core init (log on)", "A init",
                                                  "B init", "C init"}));
    g_events.clear();
    ShutdownEngineLibraries();
    EXPECT_EQ(g_events, (std::vector<std::string>{"A shutdown", "B shutdown", "C shutdown",
                                                  "core shutdown (log on)"}));
    EXPECT_FALSE(IsEngineLogStarted());
}

TEST_F(EngineLibraryRegistryTest, InitialisingTwiceStartsTheLogOnce)
{
    SetCoreLibraryHooks(&CoreInit, &CoreShutdown);
    RegisterEngineLibrary(&CountedInit, &LibShutdown<'A'>);
    InitializeEngineLibraries();
    InitializeEngineLibraries();
    // The log starts once; each library's function is called again and guards its own body.
    EXPECT_EQ(g_events, (std::vector<std::string>{"log start", "core init (log on)",
                                                  "core init (log on)"}));
    EXPECT_EQ(g_countedInits, 2);
    ShutdownEngineLibraries();
}

TEST_F(EngineLibraryRegistryTest, SeventeenthRegistrationIsRefusedWithAnErrorEntry)
{
    // The table takes the same function sixteen times: RegisterEngineLibrary does not look for
    // duplicates. A null shutdown function is accepted too and must be passed over at shutdown.
    for (uint32_t i = 0; i < kEngineLibraryCapacity; ++i)
        ASSERT_TRUE(RegisterEngineLibrary(&CountedInit, nullptr));

    // The error channel is sent to the debugger output, which arrives on stderr here, just for the
    // refused call.
    SetEngineLogChannelDebugger(kEngineLogErrorChannel, true);
    ::testing::internal::CaptureStderr();
    const bool accepted = RegisterEngineLibrary(&RefusedInit, &LibShutdown<'X'>);
    const std::string logged = ::testing::internal::GetCapturedStderr();
    SetEngineLogChannelDebugger(kEngineLogErrorChannel, false);

    EXPECT_FALSE(accepted);
    EXPECT_EQ(GetEngineLibraryCount(), kEngineLibraryCapacity);
    EXPECT_NE(logged.find("engine library table is full"), std::string::npos) << logged;

    InitializeEngineLibraries();
    ShutdownEngineLibraries();
    EXPECT_EQ(g_countedInits, 16);
    EXPECT_FALSE(g_refusedInitRan);
    EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "X shutdown"), 0);
}

// Duplicates are stopped by the record, not by the table: Register passes the functions on at its
// first call, then only counts and returns false. Two registrars and one direct call make a count
// of 3 but a single table entry.
TEST_F(EngineLibraryRegistryTest, RegistrationRecordRegistersOnItsFirstCallOnly)
{
    EngineLibraryRegistration animation(&LibInit<'A'>, &LibShutdown<'A'>);
    EngineLibraryRegistration core(&CoreInit, &CoreShutdown, EngineLibraryRegistration::kCore);

    {
        // Static registration objects of several units, then the program's explicit call.
        EngineLibraryRegistrar first(animation);
        // The registrars going out of scope takes nothing back; library A still starts and ends
        // below.
        EngineLibraryRegistrar second(animation);
    }
    EXPECT_FALSE(animation.Register());
    EXPECT_EQ(animation.GetCallCount(), 3u);
    EXPECT_EQ(GetEngineLibraryCount(), 1u);

    EXPECT_TRUE(core.Register());
    EXPECT_FALSE(core.Register());
    EXPECT_EQ(GetEngineLibraryCount(), 1u); // the core sits outside the table

    InitializeEngineLibraries();
    ShutdownEngineLibraries();
    EXPECT_EQ(g_events, (std::vector<std::string>{"log start", "core init (log on)", "A init",
                                                  "A shutdown", "core shutdown (log on)"}));
}
