#pragma once
// A file's last-write time as the game stamps its data files: local time, counted as
// year * 365 days + day of the year + time of day, in seconds. The year counts from 1900 and
// every year has 365 days, so stamps written by earlier runs compare with new ones.
// Also the current local date and time, on a 24-hour clock, for names stamped with them.
#include <cstdint>
#include <ctime>
#include <string_view>

namespace platform
{
// A local calendar time: year (four digits), month 1..12, day 1..31, hour 0..23, minute and
// second 0..59 (60 in a leap second).
struct LocalDateTime
{
    int32_t year = 0, month = 0, day = 0;
    int32_t hour = 0, minute = 0, second = 0;
};

// The local calendar time of a moment; false when it cannot be broken down.
bool ToLocalDateTime(std::time_t moment, LocalDateTime& local);
// The local date and time now (the wall clock, not the game's injectable clock); all zero when
// the system cannot tell.
LocalDateTime GetLocalDateTime();

// -1 when the file is not found (or is a folder) or its time cannot be broken down.
int64_t GetLocalFileTime(std::string_view windowsPath);
} // namespace platform
