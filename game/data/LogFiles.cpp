/*
 * Turns a log request into one formatted line and routes it by kind to a text file and, beyond
 * that, to the GUI console or a message box. The wrappers with a flag test it, translate the text,
 * fill in arguments and hand the result to an entry writer, which translates once more, adds the
 * source position and appends the line. The position comes from m_File and m_Line, so both must be
 * set before the call. Without a front end, texts stay as they are and boxes come from the
 * operating system.
 */
#include "game/data/LogFiles.h"

#include "platform/win32/CodePage.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/Paths.h"

#include <cstdio>

TAMBER_DEFINE_SYSTEM(LOGFILES, LogFiles)

namespace
{
std::string PathOf(std::string_view file)
{
    std::string path(LogFiles::Folder);
    path += file;
    return path;
}
} // namespace

namespace
{
// The operating system's box for a set of answer flags: OK and Cancel (5), else OK alone.
int32_t SystemBox(std::u16string_view caption, std::u16string_view text, int32_t buttons)
{
    const int answer = platform::MessageBox(platform::Utf16ToCp1252(text),
                                            platform::Utf16ToCp1252(caption),
                                            buttons == 5 ? platform::MB_OKCANCEL : platform::MB_OK);
    // Cancel and Abort become answer flag 4; any other result, including the one of a box with OK
    // alone, becomes 1.
    return answer == platform::IDCANCEL || answer == platform::IDABORT ? 4 : 1;
}
} // namespace

int32_t LogFrontEnd::ShowMessageBox(std::u16string_view caption, std::u16string_view text,
                                    int32_t buttons)
{
    return SystemBox(caption, text, buttons);
}

LogFiles::LogFiles() : m_Placeholder(u"#")
{
    // A fresh run starts with empty logs; a missing file or folder is no error.
    for (std::string_view file : {ConsoleFile, DebugFile, ErrorFile, ProfileFile})
        platform::RemoveFile(PathOf(file));
}

LogFiles::~LogFiles() = default;

std::u16string LogFiles::Translate(std::u16string_view text) const
{
    if (m_FrontEnd)
    {
        // An empty result means the current folder holds no such label, so the text itself is used
        // below.
        std::u16string translated = m_FrontEnd->GetText(text);
        if (!translated.empty())
            return translated;
    }
    return std::u16string(text);
}

std::u16string LogFiles::PutArgument(std::u16string_view text, std::u16string_view argument) const
{
    std::u16string result(text);
    // An empty sign would be found at position 0 and put the argument in front of the text.
    if (m_Placeholder.empty())
        return result;
    const size_t at = result.find(m_Placeholder);
    if (at != std::u16string::npos)
        result.replace(at, m_Placeholder.size(), argument);
    return result;
}

std::u16string LogFiles::EntryLine(std::u16string_view text) const
{
    std::u16string line = u"FILE: \"";
    line += m_File;
    line += u"\", LINE: ";
    // Digits are ASCII, so widening each char gives the right UTF-16 unit.
    for (char c : std::to_string(m_Line))
        line += static_cast<char16_t>(c);
    line += u", COMMENT: \"";
    line += text;
    line += u'"';
    return line;
}

void LogFiles::AppendLine(std::string_view path, std::u16string_view line)
{
    // Append mode keeps earlier entries, and binary mode keeps the CR LF below exactly as written.
    FILE* file = platform::OpenFile(path, "ab");
    if (!file)
        return;
    std::string bytes;
    bytes.reserve(line.size() + 2);
    for (char16_t c : line)
    {
        if (c > 0xFF)
            break; // no single-byte form: the rest of the line is not written
        bytes += static_cast<char>(c);
    }
    // Added even when the loop stopped early, so the next entry still starts on its own line.
    bytes += "\r\n";
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fflush(file);
    std::fclose(file);
}

void LogFiles::WriteEntry(std::string_view file, std::u16string_view text)
{
    AppendLine(PathOf(file), EntryLine(Translate(text)));
}

void LogFiles::WriteConsoleEntry(std::u16string_view text)
{
    if (!m_Verbose)
        return;
    const std::u16string line = EntryLine(Translate(text));
    AppendLine(PathOf(ConsoleFile), line);
    if (m_FrontEnd)
        m_FrontEnd->ConsolePrint(line);
}

void LogFiles::WriteProfileEntry(std::u16string_view text)
{
    if (!m_Verbose)
        return;
    const std::u16string line = EntryLine(Translate(text));
    AppendLine(PathOf(ProfileFile), line);
    if (m_FrontEnd)
        m_FrontEnd->ConsolePrint(line);
}

void LogFiles::WriteDebugEntry(std::u16string_view text)
{
    // Built before the folder changes below, so the text is looked up in the folder the caller had
    // selected.
    const std::u16string line = EntryLine(Translate(text));
    AppendLine(PathOf(DebugFile), line);
    // The caption comes from the "Error" folder of the language table, which stays selected.
    if (m_FrontEnd)
        m_FrontEnd->SelectFolder(u"Error");
    const std::u16string caption = Translate(u"Warning");
    constexpr int32_t kOkCancel = 5, kCancel = 4;
    const int32_t answer = m_FrontEnd ? m_FrontEnd->ShowMessageBox(caption, line, kOkCancel)
                                      : SystemBox(caption, line, kOkCancel);
    if (answer == kCancel)
        platform::RequestQuit();
}

void LogFiles::WriteErrorEntry(std::u16string_view text)
{
    const std::u16string line = EntryLine(Translate(text));
    // Written before the box opens, so the entry is already on file while the box waits for an
    // answer.
    AppendLine(PathOf(ErrorFile), line);
    if (m_FrontEnd)
        m_FrontEnd->ShowMessageBox(u"ERROR!", line, 1);
    else
        SystemBox(u"ERROR!", line, 1);
    // Every error entry ends the program; it does so when the main loop next takes a message.
    platform::RequestQuit();
}

void LogFiles::LogConsole(bool ok, std::u16string_view text)
{
    // Testing here saves the translation when nothing would be written; the writer tests m_Verbose
    // again for direct callers.
    if (m_Verbose && !ok)
        WriteConsoleEntry(Translate(text));
}

void LogFiles::LogProfile(bool ok, std::u16string_view text)
{
    if (m_Verbose && !ok)
        WriteProfileEntry(Translate(text));
}

void LogFiles::LogDebug(bool ok, std::u16string_view text)
{
    // Debug and error entries do not depend on m_Verbose.
    if (!ok)
        WriteDebugEntry(Translate(text));
}

void LogFiles::LogError(bool ok, std::u16string_view text)
{
    if (!ok)
        WriteErrorEntry(Translate(text));
}

void LogFiles::LogConsoleArg(bool ok, std::u16string_view text, std::u16string_view argument)
{
    // The label is translated with its sign still in place, since the table is searched by the
    // unfilled text; the argument goes in afterwards.
    if (m_Verbose && !ok)
        WriteConsoleEntry(PutArgument(Translate(text), argument));
}

void LogFiles::LogConsoleArgs(bool ok, std::u16string_view text, std::u16string_view first,
                              std::u16string_view second)
{
    // The inner call fills the first sign, leaving the second for the outer one: "# in #" with "a"
    // and "b" becomes "a in #", then "a in b".
    if (m_Verbose && !ok)
        WriteConsoleEntry(PutArgument(PutArgument(Translate(text), first), second));
}

void LogFiles::LogErrorArg(bool ok, std::u16string_view text, std::u16string_view argument)
{
    if (!ok)
        WriteErrorEntry(PutArgument(Translate(text), argument));
}

void LogFiles::LogDebugArgs(bool ok, std::u16string_view text, std::u16string_view first,
                            std::u16string_view second)
{
    if (!ok)
        WriteDebugEntry(PutArgument(PutArgument(Translate(text), first), second));
}

void LogFiles::LogErrorArgs(bool ok, std::u16string_view text, std::u16string_view first,
                            std::u16string_view second)
{
    if (!ok)
        WriteErrorEntry(PutArgument(PutArgument(Translate(text), first), second));
}

void LogFiles::LogSilent(std::u16string_view text)
{
    (void)Translate(text);
}
