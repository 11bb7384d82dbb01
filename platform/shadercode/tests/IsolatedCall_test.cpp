// Work run apart from the program: its bytes come back, a child that dies, stalls or says too
// much is a failure of the call only, and requests of the work are answered in the parent.
#include "platform/shadercode/IsolatedCall.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>

using namespace platform::shadercode;

TEST(IsolatedCall, ChildrenThatDieStallOrSayTooMuchFailTheCall)
{
    std::string result;
    ASSERT_TRUE(RunIsolated([] { return std::string("bytes"); }, result));
    EXPECT_EQ(result, "bytes");

    EXPECT_FALSE(RunIsolated([]() -> std::string { std::abort(); }, result));
    EXPECT_TRUE(result.empty());
    EXPECT_FALSE(RunIsolated([] { return std::string(1000, 'x'); }, result, 999));

    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(RunIsolated(
        []
        {
            std::this_thread::sleep_for(std::chrono::seconds(30));
            return std::string("late");
        },
        result, 1024, 300));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

// The limit is on the child's processor time: a child that takes longer on the clock than its
// limit without working (as on a loaded machine, where it waits for a processor) still gives
// its bytes; a child that works past its limit is stopped.
TEST(IsolatedCall, TheTimeLimitCountsTheChildsProcessorTime)
{
    std::string result;
    EXPECT_TRUE(RunIsolated(
        []
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1000));
            return std::string("late");
        },
        result, 1024, 500));
    EXPECT_EQ(result, "late");

    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(RunIsolated(
        []
        {
            volatile uint64_t spins = 0;
            for (;;)
                spins = spins + 1;
            return std::string("never");
        },
        result, 1024, 300));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

#if defined(__SANITIZE_ADDRESS__)
#define TAMBER_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TAMBER_TEST_ASAN 1
#endif
#endif

TEST(IsolatedCall, AChildsSanitizerFindingStopsTheParentWhenFindingsAreReported)
{
#ifndef TAMBER_TEST_ASAN
    GTEST_SKIP() << "needs the address sanitizer";
#else
    const auto overflow = []
    {
        volatile char* bytes = new char[4];
        const char c = bytes[4];
        delete[] bytes;
        return std::string(1, c);
    };
    std::string result;
    // Not reported: a failed call like any other death of the child.
    EXPECT_FALSE(RunIsolated(overflow, result));
    EXPECT_DEATH(
        {
            SetReportChildSanitizerFindings(true);
            RunIsolated(overflow, result);
        },
        "heap-buffer-overflow(.|\n)*sanitizer stopped the isolated child");
#endif
}

TEST(IsolatedCall, RequestsAreAnsweredInTheParent)
{
    int served = 0;
    const IsolatedServer serve = [&served](const std::string& request)
    {
        ++served; // seen here only if the parent runs it
        return request == "stop" ? std::string() : "<" + request + ">";
    };
    std::string result;
    ASSERT_TRUE(RunIsolated(
        []
        {
            std::string out, answer;
            for (const char* request : {"a", "bc", "stop"})
            {
                if (!AskParent(request, answer))
                    return std::string("no answer");
                out += answer + ";";
            }
            return out;
        },
        result, 1024, 5000, serve));
    EXPECT_EQ(result, "<a>;<bc>;;");
    EXPECT_EQ(served, 3);

    // Outside such work there is no one to ask; an answer over the child's limit is refused.
    std::string answer;
    EXPECT_FALSE(AskParent("a", answer));
    ASSERT_TRUE(RunIsolated(
        []
        {
            std::string big;
            return std::string(AskParent("big", big, 16) ? "taken" : "refused");
        },
        result, 1024, 5000, [](const std::string&) { return std::string(64, 'x'); }));
    EXPECT_EQ(result, "refused");
}
