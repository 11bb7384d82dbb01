#pragma once
// Formatted log entries: a message template with "#" placeholders is translated through the
// language tables, then each argument, turned into wide text, takes the place of the first "#"
// found from the start of the message, and the finished text becomes one entry of the log
// (with the source file and line that the caller set on LOGFILES() just before).
// A true condition writes nothing; the profile and console entries also need the log's enabled
// flag, the debug entries do not.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace shell
{
// The translated message with the arguments in its placeholders, as the writers build it.
std::u16string FormatLogMessage(std::u16string_view message,
                                std::initializer_list<std::u16string_view> arguments);

void WriteDebugFormatted(bool condition, std::u16string_view message, const char* argument1,
                         const std::string& argument2);
void WriteDebugFormatted2(bool condition, std::u16string_view message,
                          std::u16string_view argument);
void WriteProfileFormatted(bool condition, std::u16string_view message, float argument);
void WriteConsoleFormatted(bool condition, std::u16string_view message,
                           std::u16string_view argument);
void WriteConsoleFormattedNumber(bool condition, std::u16string_view message, uint32_t argument);
void WriteConsoleFormatted2(bool condition, std::u16string_view message, uint8_t argument1,
                            uint8_t argument2);
} // namespace shell
