/*
 * Exercises the accessors that TAMBER_DEFINE_SYSTEM generates: creation on first call, a retry
 * after a throwing constructor, destruction in reverse order and the exception on late access. The
 * destruction tests run in child processes, where the destructors' stderr lines reveal the order.
 */
#include "game/shell/Singleton.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace
{
int g_constructed = 0;

struct CountedSystem
{
    CountedSystem() { ++g_constructed; }
    virtual ~CountedSystem() = default;
    int value = 7;
};

struct FirstSystem
{
    virtual ~FirstSystem() { std::fputs("~First\n", stderr); }
};
struct SecondSystem
{
    virtual ~SecondSystem() { std::fputs("~Second\n", stderr); }
};
struct UserOfFirst
{
    // Defined below the macros because its body calls FIRST().
    virtual ~UserOfFirst();
};

struct ThrowingSystem
{
    ThrowingSystem()
    {
        // The count rises before the throw, so the first construction fails and the second
        // succeeds.
        if (++attempts == 1)
            throw std::runtime_error("not yet");
    }
    virtual ~ThrowingSystem() = default;
    static inline int attempts = 0;
};
} // namespace

TAMBER_DEFINE_SYSTEM(COUNTED, CountedSystem)
TAMBER_DEFINE_SYSTEM(FIRST, FirstSystem)
TAMBER_DEFINE_SYSTEM(SECOND, SecondSystem)
TAMBER_DEFINE_SYSTEM(USEROFFIRST, UserOfFirst)
TAMBER_DEFINE_SYSTEM(THROWING, ThrowingSystem)

UserOfFirst::~UserOfFirst()
{
    // The exception must be caught here: destructors are noexcept by default, so letting it escape
    // would terminate the program.
    try
    {
        FIRST();
        std::fputs("First still alive\n", stderr);
    }
    catch (const std::logic_error& e)
    {
        std::fprintf(stderr, "caught: %s\n", e.what());
    }
}

TEST(SystemSingleton, AccessorCreatesOnceAndReturnsTheSameInstance)
{
    CountedSystem& a = COUNTED();
    CountedSystem& b = COUNTED();
    EXPECT_EQ(&a, &b);
    EXPECT_EQ(g_constructed, 1);
    EXPECT_EQ(a.value, 7);
}

TEST(SystemSingleton, ConstructorThatThrowsLeavesNoInstanceAndIsRetried)
{
    EXPECT_THROW(THROWING(), std::runtime_error);
    EXPECT_NO_THROW(THROWING());
    // Exactly two constructions: the failed one and its retry.
    EXPECT_EQ(ThrowingSystem::attempts, 2);
}

TEST(SystemSingletonDeathTest, DestroyedInReverseOrderOfFirstUse)
{
    // std::exit makes the child destroy its systems, and the pattern requires SECOND, created
    // last, to go first.
    EXPECT_EXIT(
        {
            FIRST();
            SECOND();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "~Second\n~First\n");
}

TEST(SystemSingletonDeathTest, UseAfterDestructionThrowsDeadReference)
{
    // USEROFFIRST is created after FIRST, so it is destroyed before FIRST: FIRST is alive.
    EXPECT_EXIT(
        {
            FIRST();
            USEROFFIRST();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "First still alive");
    // Created the other way round, FIRST is gone when USEROFFIRST's destructor runs.
    EXPECT_EXIT(
        {
            USEROFFIRST();
            FIRST();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "~First\n(.|\n)*caught: Dead Reference Detected");
}
