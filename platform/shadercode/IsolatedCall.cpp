#include "platform/shadercode/IsolatedCall.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace platform::shadercode
{
namespace
{
bool WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0)
    {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}
} // namespace

bool RunIsolated(const std::function<std::string()>& work, std::string& result, size_t maxBytes,
                 int timeoutMilliseconds)
{
    result.clear();
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    const pid_t child = fork();
    if (child < 0)
    {
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    if (child == 0)
    {
        // The child: default signal handling (no crash reporters of the parent), the work, the
        // bytes, and an exit that runs nothing of the parent's.
        close(fds[0]);
        for (int s : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP})
            std::signal(s, SIG_DFL);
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
    std::string received;
    bool ok = true;
    char buffer[65536];
    int waited = 0;
    while (ok)
    {
        pollfd p{fds[0], POLLIN, 0};
        const int ready = poll(&p, 1, 100);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0)
        {
            waited += 100;
            ok = waited < timeoutMilliseconds;
            continue;
        }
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
    if (!ok)
        kill(child, SIGKILL);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR)
    {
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
