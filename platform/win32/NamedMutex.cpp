/*
 * Uses an advisory lock on a small file as a mutex shared between processes. The open descriptor
 * carries the lock, so the kernel drops it even when the process dies.
 */
#include "platform/win32/NamedMutex.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform
{
struct NamedMutex
{
    int fd = -1;
    bool owner = false;
};

std::string NamedMutexPath(std::string_view name)
{
    const char* folder = std::getenv("XDG_RUNTIME_DIR");
    if (!folder || !*folder)
        folder = std::getenv("TMPDIR");
    if (!folder || !*folder)
        folder = "/tmp";
    std::string file;
    for (char c : name)
    {
        const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        file.push_back(safe ? c : '_');
    }
    return std::string(folder) + "/tamber-mutex-" + file + ".lock";
}

HANDLE_MUTEX CreateNamedMutex(std::string_view name, bool& alreadyExists)
{
    alreadyExists = false;
    const std::string path = NamedMutexPath(name);
    // Close-on-exec keeps started programs from inheriting the descriptor and with it the lock. A
    // symbolic link in the file's place is refused.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return nullptr;
    auto* mutex = new NamedMutex;
    mutex->fd = fd;
    // Does not wait. When the name is held elsewhere the caller still gets a handle, without
    // ownership, and must release it.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        mutex->owner = true;
    else
        alreadyExists = (errno == EWOULDBLOCK);
    return mutex;
}

void ReleaseNamedMutex(HANDLE_MUTEX mutex)
{
    if (!mutex)
        return;
    if (mutex->owner)
        ::flock(mutex->fd, LOCK_UN);
    ::close(mutex->fd);
    delete mutex;
}
} // namespace platform
