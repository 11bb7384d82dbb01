/*
 * Writes console entries for AI code in two steps: the caller's source file and line are stored on
 * the shared log, then the entry is written. Each public function goes through SetPosition first,
 * directly or through another overload, because the position is state that the next entry uses.
 */
#include "game/ai/AILog.h"

#include "game/data/LogFiles.h"
#include "game/shell/FormattedLog.h"

#include <string>

namespace ai
{
namespace
{
void SetPosition(std::u16string_view sourceFile, uint32_t line)
{
    LogFiles& log = LOGFILES();
    log.m_File = std::u16string(sourceFile);
    log.m_Line = line;
}
} // namespace

void LogConsole(std::u16string_view sourceFile, uint32_t line, std::u16string_view text)
{
    SetPosition(sourceFile, line);
    LOGFILES().LogConsole(false, text);
}

void LogConsole(std::u16string_view sourceFile, uint32_t line, std::u16string_view text,
                std::u16string_view argument)
{
    SetPosition(sourceFile, line);
    shell::WriteConsoleFormatted(false, text, argument);
}

void LogConsoleNumber(std::u16string_view sourceFile, uint32_t line, std::u16string_view text,
                      int64_t argument)
{
    // Widening char by char is enough, as std::to_string yields only digits and a minus sign here.
    std::u16string number;
    for (char c : std::to_string(argument))
        number += static_cast<char16_t>(c);
    LogConsole(sourceFile, line, text, number);
}
} // namespace ai
