/*
 * Gives file modification times and the current moment in the machine's local time zone, through
 * stat and localtime_r. A path that is no regular file gives -1.
 */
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
    // Seconds on a scale of 365-day years from 1900, not Unix time: the start of 1970 is 70 * 365
    // * 86400 = 2207520000, too large for int32_t.
    return int64_t(local.tm_year) * 365 * 86400 + int64_t(local.tm_yday) * 86400 +
           int64_t(local.tm_hour) * 3600 + int64_t(local.tm_min) * 60 + local.tm_sec;
}

bool ToLocalDateTime(std::time_t moment, LocalDateTime& local)
{
    std::tm parts{};
    if (!::localtime_r(&moment, &parts))
        return false;
    local.year = parts.tm_year + 1900;
    local.month = parts.tm_mon + 1;
    local.day = parts.tm_mday;
    local.hour = parts.tm_hour;
    local.minute = parts.tm_min;
    local.second = parts.tm_sec;
    return true;
}

LocalDateTime GetLocalDateTime()
{
    LocalDateTime local;
    if (!ToLocalDateTime(std::time(nullptr), local))
        local = LocalDateTime{};
    return local;
}
} // namespace platform
