#include "game/shell/FormattedLog.h"

#include "game/data/LogFiles.h"
#include "game/shell/ShellHelpers.h"

#include <sstream>

namespace shell
{
std::u16string FormatLogMessage(std::u16string_view message,
                                std::initializer_list<std::u16string_view> arguments)
{
    LogFiles& log = LOGFILES();
    std::u16string text = log.Translate(message);
    // Each search starts again at the beginning of the text, so a "#" inside an argument
    // takes the next argument.
    for (std::u16string_view argument : arguments)
        text = log.PutArgument(text, argument);
    return text;
}

void WriteDebugFormatted(bool condition, std::u16string_view message, const char* argument1,
                         const std::string& argument2)
{
    if (condition)
        return;
    const std::u16string first = ToWString(std::string_view(argument1 ? argument1 : ""));
    const std::u16string second = ToWideText(argument2);
    LOGFILES().WriteDebugEntry(FormatLogMessage(message, {first, second}));
}

void WriteDebugFormatted2(bool condition, std::u16string_view message,
                          std::u16string_view argument)
{
    if (condition)
        return;
    LOGFILES().WriteDebugEntry(FormatLogMessage(message, {argument}));
}

void WriteProfileFormatted(bool condition, std::u16string_view message, float argument)
{
    if (!LOGFILES().IsVerbose() || condition)
        return;
    LOGFILES().WriteProfileEntry(FormatLogMessage(message, {ToWString(argument)}));
}

void WriteConsoleFormatted(bool condition, std::u16string_view message,
                           std::u16string_view argument)
{
    if (!LOGFILES().IsVerbose() || condition)
        return;
    LOGFILES().WriteConsoleEntry(FormatLogMessage(message, {argument}));
}

void WriteConsoleFormattedNumber(bool condition, std::u16string_view message, uint32_t argument)
{
    if (!LOGFILES().IsVerbose() || condition)
        return;
    LOGFILES().WriteConsoleEntry(FormatLogMessage(message, {ToWString(argument)}));
}

void WriteConsoleFormatted2(bool condition, std::u16string_view message, uint8_t argument1,
                            uint8_t argument2)
{
    if (!LOGFILES().IsVerbose() || condition)
        return;
    LOGFILES().WriteConsoleEntry(
        FormatLogMessage(message, {ToWString(argument1), ToWString(argument2)}));
}
} // namespace shell
