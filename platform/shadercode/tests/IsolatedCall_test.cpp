// Work run apart from the program: its bytes come back, a child that dies, stalls or says too
// much is a failure of the call only, and requests of the work are answered in the parent;
// the children of work given as data come from the isolation process while it runs.
#include "platform/shadercode/IsolatedCall.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

using namespace platform::shadercode;

// Inside isolated work: asks the parent three things and gives back the answers.
std::string AskThree()
{
    std::string out, answer;
    for (const char* request : {"a", "bc", "stop"})
    {
        if (!AskParent(request, answer))
            return std::string("no answer");
        out += answer + ";";
    }
    return out;
}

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
    ASSERT_TRUE(RunIsolated(AskThree, result, 1024, 5000, serve));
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

// Work given as data, forked from the isolation process: the same promises as a fork of the
// caller, for any number of calling threads, and a process that leaves nothing behind.
namespace
{
bool g_preparedHere = false;

void Prepare()
{
    g_preparedHere = true;
}

// What the child does, by its input.
std::string Behave(const std::string& input)
{
    if (input == "parent")
        return std::to_string(getppid());
    if (input == "prepared")
        return g_preparedHere ? "yes" : "no";
    if (input == "abort")
        std::abort();
    if (input == "big")
        return std::string(1000, 'x');
    if (input == "sleep")
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        return "late";
    }
    if (input == "stall")
        std::this_thread::sleep_for(std::chrono::seconds(30));
    if (input == "spin")
    {
        volatile uint64_t spins = 0;
        for (;;)
            spins = spins + 1;
    }
    if (input == "ask")
        return AskThree();
    if (input == "report and wait")
    {
        std::string answer;
        AskParent(std::to_string(getpid()), answer);
        std::this_thread::sleep_for(std::chrono::seconds(30));
    }
    return "<" + input + ">";
}

[[maybe_unused]] std::string Overflow(const std::string&)
{
    volatile char* bytes = new char[4];
    const char c = bytes[4];
    delete[] bytes;
    return std::string(1, c);
}

// The processes whose parent is the given one (ended ones not yet reaped included).
std::vector<pid_t> ChildrenOf(pid_t parent)
{
    std::vector<pid_t> children;
    for (const auto& entry : std::filesystem::directory_iterator("/proc"))
    {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        const size_t close = line.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream fields(line.substr(close + 2));
        char state = 0;
        pid_t ppid = 0;
        if (fields >> state >> ppid && ppid == parent)
            children.push_back(pid_t(std::stoi(name)));
    }
    return children;
}

size_t OpenDescriptors(pid_t process)
{
    const std::filesystem::path folder = "/proc/" + std::to_string(process) + "/fd";
    return size_t(std::distance(std::filesystem::directory_iterator(folder),
                                std::filesystem::directory_iterator()));
}

// Gone, or ended and waiting to be reaped by whoever took it over.
bool Ended(pid_t process)
{
    std::ifstream stat("/proc/" + std::to_string(process) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return true;
    const size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

bool EndsWithin(pid_t process, std::chrono::seconds limit)
{
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!Ended(process))
    {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

class IsolationProcess : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(StartIsolationProcess());
        m_process = platform::shadercode::IsolationProcess();
        ASSERT_GT(m_process, 0);
    }
    pid_t m_process = -1;
};
} // namespace

TEST_F(IsolationProcess, ItsChildrenGiveTheirBytesOrFailTheCallAsAForkOfTheCallersWould)
{
    struct Case
    {
        const char* input;
        size_t maxBytes;
        int limit;
        bool ok;
        std::string result;
    };
    const Case cases[] = {
        {"parent", 1024, 5000, true, std::to_string(m_process)},
        {"bytes", 1024, 5000, true, "<bytes>"},
        {"abort", 1024, 5000, false, ""},
        {"big", 999, 5000, false, ""},
        {"stall", 1024, 300, false, ""},
        {"spin", 1024, 300, false, ""},
        // The limit is on the child's processor time.
        {"sleep", 1024, 500, true, "late"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.input);
        std::string result = "stale";
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(RunIsolated(&Behave, c.input, result, c.maxBytes, c.limit), c.ok);
        EXPECT_EQ(result, c.result);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    }
    std::string result;
    ASSERT_TRUE(RunIsolated(&Behave, std::string(3 << 20, 'y'), result, 4u << 20));
    EXPECT_EQ(result.size(), (3u << 20) + 2);
}

TEST_F(IsolationProcess, RequestsAreAnsweredInTheCallerAndPreparationsRunInIt)
{
    int served = 0;
    std::string result;
    ASSERT_TRUE(RunIsolated(
        &Behave, "ask", result, 1024, 5000,
        [&served](const std::string& request)
        {
            ++served; // seen here only if the caller runs it
            return request == "stop" ? std::string() : "<" + request + ">";
        }));
    EXPECT_EQ(result, "<a>;<bc>;;");
    EXPECT_EQ(served, 3);

    // Made once in the isolation process, for every child; the caller makes nothing.
    for (int i = 0; i < 2; ++i)
    {
        ASSERT_TRUE(RunIsolated(&Behave, "prepared", result, 1024, 5000, {}, &Prepare));
        EXPECT_EQ(result, "yes");
    }
    EXPECT_FALSE(g_preparedHere);
}

TEST_F(IsolationProcess, CallsFromManyThreadsGetTheirOwnBytes)
{
    std::vector<std::thread> threads;
    std::atomic<int> right{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [t, &right]
            {
                for (int i = 0; i < 5; ++i)
                {
                    const std::string input = std::to_string(t) + "." + std::to_string(i);
                    std::string result;
                    if (RunIsolated(&Behave, input, result) && result == "<" + input + ">")
                        ++right;
                }
            });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(right, 20);
}

TEST_F(IsolationProcess, CallsLeaveNoDescriptorOrChildBehind)
{
    std::string result;
    ASSERT_TRUE(RunIsolated(&Behave, "warm", result));
    const size_t callerFds = OpenDescriptors(getpid());
    const size_t processFds = OpenDescriptors(m_process);
    for (const char* input : {"bytes", "abort", "spin", "big"})
        RunIsolated(&Behave, input, result, 999, 300);
    ASSERT_TRUE(RunIsolated(&Behave, "ask", result, 1024, 5000,
                            [](const std::string&) { return std::string("x"); }));
    EXPECT_EQ(OpenDescriptors(getpid()), callerFds);
    EXPECT_EQ(OpenDescriptors(m_process), processFds);
    EXPECT_TRUE(ChildrenOf(m_process).empty());
}

TEST_F(IsolationProcess, WithoutItTheCallsForkTheCallerAndItCanBeStartedAgain)
{
    ASSERT_EQ(kill(m_process, SIGKILL), 0);
    ASSERT_TRUE(EndsWithin(m_process, std::chrono::seconds(10)));
    std::string result;
    ASSERT_TRUE(RunIsolated(&Behave, "parent", result));
    EXPECT_EQ(result, std::to_string(getpid()));
    ASSERT_TRUE(RunIsolated(&Behave, "prepared", result, 1024, 5000, {}, &Prepare));
    EXPECT_EQ(result, "yes");
    EXPECT_TRUE(g_preparedHere) << "made in the caller, whose children are forked from it";
    g_preparedHere = false;

    ASSERT_TRUE(StartIsolationProcess());
    const pid_t again = platform::shadercode::IsolationProcess();
    EXPECT_NE(again, m_process);
    ASSERT_TRUE(RunIsolated(&Behave, "parent", result));
    EXPECT_EQ(result, std::to_string(again));
    // The one that was killed has been reaped.
    for (pid_t child : ChildrenOf(getpid()))
        EXPECT_NE(child, m_process);
}

TEST_F(IsolationProcess, EndsWithItsParentAndTakesItsChildrenAlong)
{
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    const pid_t parent = fork();
    ASSERT_GE(parent, 0);
    if (parent == 0)
    {
        // A process of its own: its own isolation process, and a call that is still running
        // when it ends.
        close(report[0]);
        if (!StartIsolationProcess())
            _exit(1);
        const pid_t process = platform::shadercode::IsolationProcess();
        std::string result;
        RunIsolated(&Behave, "report and wait", result, 1024, 60000,
                    [&](const std::string& child)
                    {
                        const std::string both = std::to_string(process) + " " + child + "\n";
                        if (write(report[1], both.data(), both.size()) > 0)
                            _exit(0);
                        _exit(1);
                        return std::string();
                    });
        _exit(1);
    }
    close(report[1]);
    std::string text;
    char buffer[64];
    ssize_t n;
    while ((n = read(report[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, size_t(n));
    close(report[0]);
    int status = 0;
    ASSERT_EQ(waitpid(parent, &status, 0), parent);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::istringstream ids(text);
    pid_t process = 0, child = 0;
    ASSERT_TRUE(ids >> process >> child) << text;
    EXPECT_NE(process, m_process);
    EXPECT_TRUE(EndsWithin(process, std::chrono::seconds(10)));
    EXPECT_TRUE(EndsWithin(child, std::chrono::seconds(10)));
}

TEST_F(IsolationProcess, AChildsSanitizerFindingStopsTheCallerWhenFindingsAreReported)
{
#ifndef TAMBER_TEST_ASAN
    GTEST_SKIP() << "needs the address sanitizer";
#else
    std::string result;
    EXPECT_FALSE(RunIsolated(&Overflow, "", result));
    EXPECT_DEATH(
        {
            // The dying process's own isolation process, whose child reports to its output.
            if (!StartIsolationProcess() || platform::shadercode::IsolationProcess() <= 0)
                std::abort();
            SetReportChildSanitizerFindings(true);
            RunIsolated(&Overflow, "", result);
        },
        "heap-buffer-overflow(.|\n)*sanitizer stopped the isolated child");
#endif
}
