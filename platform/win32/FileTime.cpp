#include "platform/win32/FileTime.h"

#include "platform/win32/Paths.h"

#include <ctime>
#include <sys/stat.h>

namespace platform
{
int64_t GetLocalFileTime(std::string_view windowsPath)
{
    struct stat info;
    if (::stat(ResolvePath(windowsPath).c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return -1;
    std::tm local{};
    const std::time_t time = info.st_mtime;
    if (!::localtime_r(&time, &local))
        return -1;
    return int64_t(local.tm_year) * 365 * 86400 + int64_t(local.tm_yday) * 86400 +
           int64_t(local.tm_hour) * 3600 + int64_t(local.tm_min) * 60 + local.tm_sec;
}
} // namespace platform
