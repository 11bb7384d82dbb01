#pragma once
// Console entries of the AI and behaviour code: the source position is set on LOGFILES()
// right before the entry, as the log expects.
#include <cstdint>
#include <string_view>

namespace ai
{
// A console entry with the text (translated when it is a label).
void LogConsole(std::u16string_view sourceFile, uint32_t line, std::u16string_view text);
// A console entry with the text's "#" replaced by the argument.
void LogConsole(std::u16string_view sourceFile, uint32_t line, std::u16string_view text,
                std::u16string_view argument);
// The same with a number as the argument.
void LogConsoleNumber(std::u16string_view sourceFile, uint32_t line, std::u16string_view text,
                      int64_t argument);
} // namespace ai
