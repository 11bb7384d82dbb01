#include "platform/shadercode/IsolatedCall.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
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
std::atomic<int> g_timeLimitCap{0};
// The exit status of a child that a sanitizer stopped (while findings are reported).
constexpr int kSanitizerExit = 86;

// The isolation process as its parent sees it: the socket orders go through, its id and the
// process that started it (a fork of that process does not share it).
std::mutex g_isolationMutex;
int g_isolation = -1;
pid_t g_isolationId = -1;
pid_t g_isolationOwner = -1;

// The preparations that have run in this process.
std::mutex g_preparedMutex;
std::vector<void (*)()> g_prepared;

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

void CloseDescriptor(int& fd)
{
    if (fd >= 0)
        close(fd);
    fd = -1;
}

void PrepareOnce(void (*prepare)())
{
    if (!prepare)
        return;
    std::lock_guard<std::mutex> lock(g_preparedMutex);
    if (std::find(g_prepared.begin(), g_prepared.end(), prepare) != g_prepared.end())
        return;
    prepare();
    g_prepared.push_back(prepare);
}

// The child's part: default signal handling (no crash reporters of the parent), the work, its
// bytes to `out`, and an exit that runs nothing of the parent's. Sanitizer reports go to
// `reportTo` when findings are reported.
[[noreturn]] void RunChild(const std::function<std::string()>& work, int out, int channel,
                           bool reportFindings, int reportTo)
{
    g_channel = channel;
    for (int s : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP})
        std::signal(s, SIG_DFL);
#ifdef TAMBER_SANITIZED
    if (reportFindings)
    {
        // Reports go to the parent's error output, and the exit says what happened.
        const int report = dup(reportTo);
        if (report >= 0)
            __sanitizer_set_report_fd(reinterpret_cast<void*>(intptr_t(report)));
        __sanitizer_set_death_callback(&ExitAfterFinding);
    }
#else
    (void)reportFindings;
    (void)reportTo;
#endif
    // The libraries' own assertion texts would only repeat the refusal.
    const int quiet = open("/dev/null", O_WRONLY);
    if (quiet >= 0)
        dup2(quiet, STDERR_FILENO);
    const std::string bytes = work();
    const uint64_t size = bytes.size();
    const bool ok = WriteAll(out, reinterpret_cast<const char*>(&size), sizeof size) &&
                    WriteAll(out, bytes.data(), bytes.size());
    _exit(ok ? 0 : 1);
}

int EffectiveLimit(int timeoutMilliseconds)
{
    const int cap = g_timeLimitCap.load();
    return cap > 0 ? std::min(cap, timeoutMilliseconds) : timeoutMilliseconds;
}

// The parent's part while the child runs: its bytes from `in` (at most maxBytes and their
// size), its requests on `channel` answered with serve, within the limits. False when the
// child went over a limit (it is then to be killed).
bool Watch(pid_t child, int in, int& channel, size_t maxBytes, int timeoutMilliseconds,
           const IsolatedServer& serve, std::string& received)
{
    // The limit is on the child's processor time: on a loaded machine the child mostly waits
    // for a processor, and work that would finish must not fail for that. A child that waits
    // instead of working is given up after several times the limit on the clock; without a
    // readable processor clock the limit is on the clock.
    clockid_t childClock{};
    const bool processorLimit = clock_getcpuclockid(child, &childClock) == 0;
    const int64_t waitMilliseconds =
        processorLimit ? int64_t(timeoutMilliseconds) * kWaitingFactor : timeoutMilliseconds;
    if (channel >= 0)
    {
        // A request half sent, or an answer not taken, does not hold the parent past the limit.
        timeval limit{time_t(waitMilliseconds / 1000), suseconds_t((waitMilliseconds % 1000) * 1000)};
        setsockopt(channel, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        setsockopt(channel, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    }
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMilliseconds);
    char buffer[65536];
    for (;;)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0 ||
            (processorLimit && ProcessorMilliseconds(childClock) > timeoutMilliseconds))
            return false;
        pollfd p[2] = {{in, POLLIN, 0}, {channel, POLLIN, 0}};
        const int ready = poll(p, channel >= 0 ? 2 : 1, int(std::min<long long>(left, 100)));
        if (ready <= 0)
            continue;
        if (channel >= 0 && (p[1].revents & (POLLIN | POLLHUP | POLLERR)))
        {
            // A request: answered while the child waits. A broken channel only ends requests;
            // the result pipe says how the child ended.
            std::string request;
            if (!serve || !ReceiveMessage(channel, request, maxBytes) ||
                !SendMessage(channel, serve(request)))
                CloseDescriptor(channel);
            continue;
        }
        if (!(p[0].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        const ssize_t n = read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return true;
        if (received.size() + size_t(n) > maxBytes + sizeof(uint64_t))
            return false;
        received.append(buffer, size_t(n));
    }
}

// How the call ends, from the child's exit status (-1: unknown) and its bytes.
bool Conclude(bool ok, int status, const std::string& received, std::string& result)
{
    if (g_reportFindings && status != -1 && WIFEXITED(status) &&
        WEXITSTATUS(status) == kSanitizerExit)
    {
        std::fprintf(stderr, "A sanitizer stopped the isolated child (report above).\n");
        std::abort();
    }
    if (!ok || status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        received.size() < sizeof(uint64_t))
        return false;
    uint64_t size = 0;
    std::memcpy(&size, received.data(), sizeof size);
    if (size != received.size() - sizeof size)
        return false;
    result = received.substr(sizeof size);
    return true;
}

// What the isolation process is told for one call, with the descriptors of the result pipe,
// the request channel, the pipe for the child's id and exit status, and the error output
// that sanitizer reports go to.
struct Order
{
    IsolatedWork work = nullptr;
    void (*prepare)() = nullptr;
    bool serve = false;
    bool reportFindings = false;
};
enum Descriptor
{
    kOut,
    kChannel,
    kStatus,
    kReport,
    kDescriptors
};

bool SendOrder(int socket, const Order& order, const int (&fds)[kDescriptors])
{
    iovec bytes{const_cast<Order*>(&order), sizeof order};
    alignas(cmsghdr) char space[CMSG_SPACE(sizeof fds)] = {};
    msghdr message{};
    message.msg_iov = &bytes;
    message.msg_iovlen = 1;
    message.msg_control = space;
    message.msg_controllen = sizeof space;
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof fds);
    std::memcpy(CMSG_DATA(header), fds, sizeof fds);
    ssize_t sent;
    while ((sent = sendmsg(socket, &message, MSG_NOSIGNAL)) < 0 && errno == EINTR)
    {
    }
    return sent == ssize_t(sizeof order);
}

// False when the parent is gone (or the socket broke). An order that came without its
// descriptors leaves them at -1.
bool ReceiveOrder(int socket, Order& order, int (&fds)[kDescriptors])
{
    std::fill(std::begin(fds), std::end(fds), -1);
    iovec bytes{&order, sizeof order};
    alignas(cmsghdr) char space[CMSG_SPACE(sizeof fds)] = {};
    msghdr message{};
    message.msg_iov = &bytes;
    message.msg_iovlen = 1;
    message.msg_control = space;
    message.msg_controllen = sizeof space;
    ssize_t got;
    while ((got = recvmsg(socket, &message, MSG_CMSG_CLOEXEC)) < 0 && errno == EINTR)
    {
    }
    if (got <= 0)
        return false;
    for (cmsghdr* h = CMSG_FIRSTHDR(&message); h; h = CMSG_NXTHDR(&message, h))
        if (h->cmsg_level == SOL_SOCKET && h->cmsg_type == SCM_RIGHTS)
        {
            const size_t count = std::min<size_t>((h->cmsg_len - CMSG_LEN(0)) / sizeof(int),
                                                  kDescriptors);
            std::memcpy(fds, CMSG_DATA(h), count * sizeof(int));
        }
    if (got != ssize_t(sizeof order) || (message.msg_flags & MSG_CTRUNC) ||
        std::any_of(std::begin(fds), std::end(fds), [](int fd) { return fd < 0; }))
    {
        for (int& fd : fds)
            CloseDescriptor(fd);
    }
    return true;
}

// The isolation process: forks a child for each order and tells the caller its id and, once
// it has been reaped, its exit status. Ends when its parent does (the socket closes, or the
// parent-death signal), killing the children still running.
[[noreturn]] void ServeOrders(int socket)
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // A caller that gave up on a call has closed its pipes: writing to them is only an error.
    std::signal(SIGPIPE, SIG_IGN);
    sigset_t childEnded, previous;
    sigemptyset(&childEnded);
    sigaddset(&childEnded, SIGCHLD);
    sigprocmask(SIG_BLOCK, &childEnded, &previous);
    const int reaped = signalfd(-1, &childEnded, SFD_CLOEXEC);
    if (reaped < 0)
        _exit(1); // without it no child would be reaped: the callers fork their own
    std::map<pid_t, int> running; // child -> its status pipe
    for (;;)
    {
        pollfd p[2] = {{socket, POLLIN, 0}, {reaped, POLLIN, 0}};
        if (poll(p, 2, -1) < 0)
        {
            if (errno == EINTR)
                continue;
            break;
        }
        if (p[1].revents & POLLIN)
        {
            signalfd_siginfo info;
            if (read(reaped, &info, sizeof info) < 0 && errno != EAGAIN && errno != EINTR)
                break;
            int status = 0;
            pid_t child;
            while ((child = waitpid(-1, &status, WNOHANG)) > 0)
            {
                const auto it = running.find(child);
                if (it == running.end())
                    continue;
                WriteAll(it->second, reinterpret_cast<const char*>(&status), sizeof status);
                close(it->second);
                running.erase(it);
            }
        }
        if (!(p[0].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        Order order;
        int fds[kDescriptors];
        if (!ReceiveOrder(socket, order, fds))
            break;
        if (fds[kOut] < 0)
            continue;
        PrepareOnce(order.prepare);
        const pid_t child = fork();
        if (child == 0)
        {
            close(socket);
            close(reaped);
            close(fds[kStatus]);
            for (const auto& [id, status] : running)
                close(status);
            sigprocmask(SIG_SETMASK, &previous, nullptr);
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            std::string input;
            if (!ReceiveMessage(fds[kChannel], input, std::numeric_limits<size_t>::max()))
                _exit(1);
            if (!order.serve)
                CloseDescriptor(fds[kChannel]);
            RunChild([&order, &input] { return order.work(input); }, fds[kOut], fds[kChannel],
                     order.reportFindings, fds[kReport]);
        }
        close(fds[kOut]);
        close(fds[kChannel]);
        close(fds[kReport]);
        if (child > 0 &&
            WriteAll(fds[kStatus], reinterpret_cast<const char*>(&child), sizeof child))
            running[child] = fds[kStatus];
        else
            close(fds[kStatus]);
    }
    for (const auto& [child, status] : running)
        kill(child, SIGKILL);
    while (waitpid(-1, nullptr, 0) > 0 || errno == EINTR)
    {
    }
    _exit(0);
}

// Waits up to the given time for fd to become readable (or to end).
bool WaitReadable(int fd, int64_t milliseconds)
{
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0)
            return false;
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, int(std::min<long long>(left, 1000)));
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR)
            return false;
    }
}

// Watch, then the call's ends of the output pipe and the request channel closed, and a child
// that failed the call killed (the caller reaps it).
bool WatchToTheEnd(pid_t child, int& out, int& channel, size_t maxBytes, int timeoutMilliseconds,
                   const IsolatedServer& serve, std::string& received)
{
    const bool ok = Watch(child, out, channel, maxBytes, timeoutMilliseconds, serve, received);
    CloseDescriptor(out);
    CloseDescriptor(channel);
    if (!ok)
        kill(child, SIGKILL);
    return ok;
}

bool RunForked(const std::function<std::string()>& work, std::string& result, size_t maxBytes,
               int timeoutMilliseconds, const IsolatedServer& serve)
{
    result.clear();
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return false;
    int channel[2] = {-1, -1};
    if (serve && socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, channel) != 0)
    {
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    const pid_t child = fork();
    if (child < 0)
    {
        close(fds[0]);
        close(fds[1]);
        CloseDescriptor(channel[0]);
        CloseDescriptor(channel[1]);
        return false;
    }
    if (child == 0)
    {
        close(fds[0]);
        CloseDescriptor(channel[0]);
        // The isolation process is its parent's, not this child's.
        CloseDescriptor(g_isolation);
        RunChild(work, fds[1], channel[1], g_reportFindings, STDERR_FILENO);
    }
    close(fds[1]);
    CloseDescriptor(channel[1]);
    std::string received;
    const bool ok = WatchToTheEnd(child, fds[0], channel[0], maxBytes, timeoutMilliseconds,
                                  serve, received);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR)
    {
    }
    return Conclude(ok, status, received, result);
}

enum class Isolated
{
    kDone,
    kFailed,
    kNotSent // no isolation process took the order: the caller forks the child itself
};

Isolated RunInIsolationProcess(IsolatedWork work, const std::string& input, std::string& result,
                               size_t maxBytes, int timeoutMilliseconds,
                               const IsolatedServer& serve, void (*prepare)())
{
    int out[2] = {-1, -1}, channel[2] = {-1, -1}, status[2] = {-1, -1};
    const auto closeAll = [&]
    {
        for (int* pair : {out, channel, status})
        {
            CloseDescriptor(pair[0]);
            CloseDescriptor(pair[1]);
        }
    };
    if (pipe2(out, O_CLOEXEC) != 0 ||
        socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, channel) != 0 ||
        pipe2(status, O_CLOEXEC) != 0)
    {
        closeAll();
        return Isolated::kNotSent;
    }
    Order order;
    order.work = work;
    order.prepare = prepare;
    order.serve = bool(serve);
    order.reportFindings = g_reportFindings;
    bool sent = false;
    {
        std::lock_guard<std::mutex> lock(g_isolationMutex);
        if (g_isolation >= 0 && g_isolationOwner == getpid())
        {
            sent = SendOrder(g_isolation, order, {out[1], channel[1], status[1], STDERR_FILENO});
            if (!sent)
            {
                // Gone: the calls fork their children again.
                CloseDescriptor(g_isolation);
                waitpid(g_isolationId, nullptr, WNOHANG);
            }
        }
    }
    CloseDescriptor(out[1]);
    CloseDescriptor(channel[1]);
    CloseDescriptor(status[1]);
    pid_t child = -1;
    const int64_t waitMilliseconds = int64_t(timeoutMilliseconds) * kWaitingFactor;
    if (!sent || !WaitReadable(status[0], waitMilliseconds) ||
        !ReadAll(status[0], reinterpret_cast<char*>(&child), sizeof child) || child <= 0)
    {
        // Not sent, or the isolation process ended before it forked the child.
        closeAll();
        return Isolated::kNotSent;
    }
    result.clear();
    {
        timeval limit{time_t(waitMilliseconds / 1000),
                      suseconds_t((waitMilliseconds % 1000) * 1000)};
        setsockopt(channel[0], SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    }
    // A child that ends before taking its input shows in its status.
    SendMessage(channel[0], input);
    if (!serve)
        CloseDescriptor(channel[0]);
    std::string received;
    const bool ok = WatchToTheEnd(child, out[0], channel[0], maxBytes, timeoutMilliseconds,
                                  serve, received);
    int exitStatus = -1;
    if (!ReadAll(status[0], reinterpret_cast<char*>(&exitStatus), sizeof exitStatus))
        exitStatus = -1; // the isolation process ended first
    // The end of the pipe: the isolation process holds nothing of this call any more.
    char more;
    while (read(status[0], &more, 1) < 0 && errno == EINTR)
    {
    }
    closeAll();
    return Conclude(ok, exitStatus, received, result) ? Isolated::kDone : Isolated::kFailed;
}
} // namespace

void SetReportChildSanitizerFindings(bool report)
{
    g_reportFindings = report;
}

void SetIsolatedTimeLimitCap(int milliseconds)
{
    g_timeLimitCap = std::max(milliseconds, 0);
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
    return RunForked(work, result, maxBytes, EffectiveLimit(timeoutMilliseconds), serve);
}

bool RunIsolated(IsolatedWork work, const std::string& input, std::string& result,
                 size_t maxBytes, int timeoutMilliseconds, const IsolatedServer& serve,
                 void (*prepare)())
{
    result.clear();
    if (!work)
        return false;
    const int limit = EffectiveLimit(timeoutMilliseconds);
    if (IsolationProcess() > 0)
    {
        const Isolated done =
            RunInIsolationProcess(work, input, result, maxBytes, limit, serve, prepare);
        if (done != Isolated::kNotSent)
            return done == Isolated::kDone;
    }
    PrepareOnce(prepare);
    return RunForked([work, &input] { return work(input); }, result, maxBytes, limit, serve);
}

bool StartIsolationProcess()
{
    std::lock_guard<std::mutex> lock(g_isolationMutex);
    if (g_isolationOwner != getpid())
    {
        // Inherited from the process this one was forked from: not this process's.
        CloseDescriptor(g_isolation);
        g_isolationId = -1;
    }
    if (g_isolation >= 0 && g_isolationId > 0 && waitpid(g_isolationId, nullptr, WNOHANG) == 0)
        return true;
    CloseDescriptor(g_isolation);
    if (g_isolationId > 0)
        waitpid(g_isolationId, nullptr, WNOHANG);
    g_isolationId = -1;
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0)
        return false;
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child < 0)
    {
        close(ends[0]);
        close(ends[1]);
        return false;
    }
    if (child == 0)
    {
        // Only the standard descriptors and the socket stay open here.
        if (ends[1] != 3)
        {
            dup2(ends[1], 3);
            ends[1] = 3;
        }
        close_range(4, ~0u, 0);
        if (getppid() != parent)
            _exit(0);
        ServeOrders(ends[1]);
    }
    close(ends[1]);
    g_isolation = ends[0];
    g_isolationId = child;
    g_isolationOwner = parent;
    return true;
}

pid_t IsolationProcess()
{
    std::lock_guard<std::mutex> lock(g_isolationMutex);
    return g_isolation >= 0 && g_isolationOwner == getpid() ? g_isolationId : -1;
}

void PutField(std::string& out, std::string_view field)
{
    const uint32_t size = uint32_t(field.size());
    out.append(reinterpret_cast<const char*>(&size), sizeof size);
    out.append(field.data(), field.size());
}

bool TakeField(const std::string& in, size_t& at, std::string& field)
{
    uint32_t size = 0;
    if (at > in.size() || in.size() - at < sizeof size)
        return false;
    std::memcpy(&size, in.data() + at, sizeof size);
    if (in.size() - at - sizeof size < size)
        return false;
    field.assign(in, at + sizeof size, size);
    at += sizeof size + size;
    return true;
}
} // namespace platform::shadercode
