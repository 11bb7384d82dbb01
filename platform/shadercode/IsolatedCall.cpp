#include "platform/shadercode/IsolatedCall.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define TAMBER_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define TAMBER_SANITIZED 1
#endif
#endif
#ifdef TAMBER_SANITIZED
#include <sanitizer/common_interface_defs.h>
#endif

namespace platform::shadercode
{
namespace
{
// The child's end of the request channel, -1 outside isolated work that has one.
int g_channel = -1;
bool g_reportFindings = false;
// The exit status of a child that a sanitizer stopped (while findings are reported).
constexpr int kSanitizerExit = 86;

#ifdef TAMBER_SANITIZED
void ExitAfterFinding()
{
    _exit(kSanitizerExit);
}
#endif

bool WriteAll(int fd, const char* data, size_t size, bool socket = false)
{
    while (size > 0)
    {
        // A socket is written without SIGPIPE, so that a child gone away is only an error.
        const ssize_t n = socket ? send(fd, data, size, MSG_NOSIGNAL) : write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}
// Reads exactly size bytes; false at the end of the data or on an error.
bool ReadAll(int fd, char* data, size_t size)
{
    while (size > 0)
    {
        const ssize_t n = read(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

// One message: its size (8 bytes) and its bytes.
bool SendMessage(int fd, const std::string& bytes)
{
    const uint64_t size = bytes.size();
    return WriteAll(fd, reinterpret_cast<const char*>(&size), sizeof size, true) &&
           WriteAll(fd, bytes.data(), bytes.size(), true);
}

bool ReceiveMessage(int fd, std::string& bytes, size_t maxBytes)
{
    uint64_t size = 0;
    if (!ReadAll(fd, reinterpret_cast<char*>(&size), sizeof size) || size > maxBytes)
        return false;
    bytes.resize(size_t(size));
    return ReadAll(fd, bytes.data(), bytes.size());
}
// How many times its time limit a child that does not use its processor time is waited for.
constexpr int64_t kWaitingFactor = 10;

// The processor time a process has used so far, in milliseconds; -1 when it cannot be read
// (a child that has ended and been reaped, say).
int64_t ProcessorMilliseconds(clockid_t clock)
{
    timespec used{};
    if (clock_gettime(clock, &used) != 0)
        return -1;
    return int64_t(used.tv_sec) * 1000 + used.tv_nsec / 1000000;
}
} // namespace

void SetReportChildSanitizerFindings(bool report)
{
    g_reportFindings = report;
}

bool AskParent(const std::string& request, std::string& answer, size_t maxBytes)
{
    answer.clear();
    return g_channel >= 0 && SendMessage(g_channel, request) &&
           ReceiveMessage(g_channel, answer, maxBytes);
}

bool RunIsolated(const std::function<std::string()>& work, std::string& result, size_t maxBytes,
                 int timeoutMilliseconds, const IsolatedServer& serve)
{
    result.clear();
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    int channel[2] = {-1, -1};
    if (serve && socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, channel) != 0)
    {
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    const auto closeChannel = [&channel](int end)
    {
        if (channel[end] >= 0)
            close(channel[end]);
        channel[end] = -1;
    };
    const pid_t child = fork();
    if (child < 0)
    {
        close(fds[0]);
        close(fds[1]);
        closeChannel(0);
        closeChannel(1);
        return false;
    }
    if (child == 0)
    {
        // The child: default signal handling (no crash reporters of the parent), the work, the
        // bytes, and an exit that runs nothing of the parent's.
        close(fds[0]);
        closeChannel(0);
        g_channel = channel[1];
        for (int s : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP})
            std::signal(s, SIG_DFL);
#ifdef TAMBER_SANITIZED
        if (g_reportFindings)
        {
            // Reports go to the parent's error output, and the exit says what happened.
            const int report = dup(STDERR_FILENO);
            if (report >= 0)
                __sanitizer_set_report_fd(reinterpret_cast<void*>(intptr_t(report)));
            __sanitizer_set_death_callback(&ExitAfterFinding);
        }
#endif
        // The libraries' own assertion texts would only repeat the refusal.
        const int quiet = open("/dev/null", O_WRONLY);
        if (quiet >= 0)
            dup2(quiet, STDERR_FILENO);
        const std::string bytes = work();
        const uint64_t size = bytes.size();
        const bool ok = WriteAll(fds[1], reinterpret_cast<const char*>(&size), sizeof size) &&
                        WriteAll(fds[1], bytes.data(), bytes.size());
        _exit(ok ? 0 : 1);
    }
    close(fds[1]);
    closeChannel(1);
    // The limit is on the child's processor time: on a loaded machine the child mostly waits
    // for a processor, and work that would finish must not fail for that. A child that waits
    // instead of working is given up after several times the limit on the clock; without a
    // readable processor clock the limit is on the clock.
    clockid_t childClock{};
    const bool processorLimit = clock_getcpuclockid(child, &childClock) == 0;
    const int64_t waitMilliseconds =
        processorLimit ? int64_t(timeoutMilliseconds) * kWaitingFactor : timeoutMilliseconds;
    if (channel[0] >= 0)
    {
        // A request half sent, or an answer not taken, does not hold the parent past the limit.
        timeval limit{time_t(waitMilliseconds / 1000), suseconds_t((waitMilliseconds % 1000) * 1000)};
        setsockopt(channel[0], SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        setsockopt(channel[0], SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    }
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMilliseconds);
    std::string received;
    bool ok = true;
    char buffer[65536];
    while (ok)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0 ||
            (processorLimit && ProcessorMilliseconds(childClock) > timeoutMilliseconds))
        {
            ok = false;
            break;
        }
        pollfd p[2] = {{fds[0], POLLIN, 0}, {channel[0], POLLIN, 0}};
        const int ready = poll(p, channel[0] >= 0 ? 2 : 1, int(std::min<long long>(left, 100)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            continue;
        if (channel[0] >= 0 && (p[1].revents & (POLLIN | POLLHUP | POLLERR)))
        {
            // A request: answered while the child waits. A broken channel only ends requests;
            // the result pipe says how the child ended.
            std::string request;
            if (!ReceiveMessage(channel[0], request, maxBytes) ||
                !SendMessage(channel[0], serve(request)))
                closeChannel(0);
            continue;
        }
        if (!(p[0].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        if (received.size() + size_t(n) > maxBytes + sizeof(uint64_t))
            ok = false;
        else
            received.append(buffer, size_t(n));
    }
    close(fds[0]);
    closeChannel(0);
    if (!ok)
        kill(child, SIGKILL);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR)
    {
    }
    if (g_reportFindings && WIFEXITED(status) && WEXITSTATUS(status) == kSanitizerExit)
    {
        std::fprintf(stderr, "A sanitizer stopped the isolated child (report above).\n");
        std::abort();
    }
    if (!ok || !WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        received.size() < sizeof(uint64_t))
        return false;
    uint64_t size = 0;
    std::memcpy(&size, received.data(), sizeof size);
    if (size != received.size() - sizeof size)
        return false;
    result = received.substr(sizeof size);
    return true;
}
} // namespace platform::shadercode
