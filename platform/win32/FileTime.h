#pragma once
// A file's last-write time as the game stamps its data files: local time, counted as
// year * 365 days + day of the year + time of day, in seconds. The year counts from 1900 and
// every year has 365 days, so stamps written by earlier runs compare with new ones.
#include <cstdint>
#include <string_view>

namespace platform
{
// -1 when the file is not found (or is a folder) or its time cannot be broken down.
int64_t GetLocalFileTime(std::string_view windowsPath);
} // namespace platform
