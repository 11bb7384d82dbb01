#pragma once
// The program's single log: four text files in "Logging/" below the working directory.
//
// Caller protocol: store the source file and line in LOGFILES().m_File and m_Line, then call
// one of the writers. Each entry is one line
//     FILE: "<m_File>", LINE: <m_Line>, COMMENT: "<text>"
// A console or profile entry is also printed on the GUI console (only while verbose), a debug
// entry asks OK/Cancel in a "Warning" box (Cancel ends the program), an error entry shows an
// "ERROR!" box and then asks the program to end. The boxes go through the front end: the
// operating system's box until the game's own boxes are up. The wrappers taking a bool `ok` do nothing
// at all when `ok` is true.
#include "game/shell/Singleton.h"

#include <cstdint>
#include <string>
#include <string_view>

// What the log needs of the language tables and the GUI console. The language system and the
// GUI install one with LogFiles::SetFrontEnd when they come up; without one, texts pass
// untranslated and console lines are only written to the file.
class LogFrontEnd
{
public:
    virtual ~LogFrontEnd() = default;
    // The text of a label in the language table's current folder; empty when it holds none.
    virtual std::u16string GetText(std::u16string_view label) = 0;
    // Makes a folder of the language table current.
    virtual void SelectFolder(std::u16string_view folder) = 0;
    // Adds a line to the GUI console, when one exists.
    virtual void ConsolePrint(std::u16string_view line) = 0;
    // Shows a box; the button set and the answer are answer flags (OK 1, Cancel 4). Here the
    // operating system's box; the GUI shows its own once the game is up.
    virtual int32_t ShowMessageBox(std::u16string_view caption, std::u16string_view text,
                                   int32_t buttons);
};

class LogFiles
{
public:
    LogFiles();
    virtual ~LogFiles();

    LogFiles(const LogFiles&) = delete;
    LogFiles& operator=(const LogFiles&) = delete;

    // Source position of the next entry, set by the caller right before each call; kept
    // until the next caller sets new values.
    uint32_t m_Line = 0;
    std::u16string m_File;
    // The argument sign, "#".
    std::u16string m_Placeholder;

    // Wrappers: nothing when ok is true. The text is translated first.
    void LogConsole(bool ok, std::u16string_view text);
    void LogProfile(bool ok, std::u16string_view text);
    void LogDebug(bool ok, std::u16string_view text);
    void LogError(bool ok, std::u16string_view text);
    void LogConsoleArg(bool ok, std::u16string_view text, std::u16string_view argument);
    void LogConsoleArgs(bool ok, std::u16string_view text, std::u16string_view first,
                        std::u16string_view second);
    void LogErrorArg(bool ok, std::u16string_view text, std::u16string_view argument);
    void LogDebugArgs(bool ok, std::u16string_view text, std::u16string_view first,
                      std::u16string_view second);
    void LogErrorArgs(bool ok, std::u16string_view text, std::u16string_view first,
                      std::u16string_view second);
    // Translates the text and writes nothing.
    void LogSilent(std::u16string_view text);

    // Entry writers for a finished text (translated once more). Console and profile write
    // only while verbose.
    void WriteConsoleEntry(std::u16string_view text);
    void WriteProfileEntry(std::u16string_view text);
    void WriteDebugEntry(std::u16string_view text);
    void WriteErrorEntry(std::u16string_view text);

    // Appends the line and CR LF to the file (one byte per character; a character above 255
    // ends the line's text). A file that cannot be opened is passed over.
    static void AppendLine(std::string_view path, std::u16string_view line);

    void SetVerbose(bool verbose) { m_Verbose = verbose; }
    bool IsVerbose() const { return m_Verbose; }

    // The steps every entry shares, for the formatted entries built on the writers:
    // the translation of a text (the text itself when the language table holds no such label),
    std::u16string Translate(std::u16string_view text) const;
    // and the text with its first placeholder (searched from the start) replaced by the
    // argument; the text unchanged when it holds no placeholder.
    std::u16string PutArgument(std::u16string_view text, std::u16string_view argument) const;

    // Not owned; null removes it.
    void SetFrontEnd(LogFrontEnd* frontEnd) { m_FrontEnd = frontEnd; }
    LogFrontEnd* GetFrontEnd() const { return m_FrontEnd; }

    // The folder of the four files and their names.
    static constexpr std::string_view Folder = "Logging/";
    static constexpr std::string_view ConsoleFile = "console.log";
    static constexpr std::string_view DebugFile = "debug.log";
    static constexpr std::string_view ErrorFile = "error.log";
    static constexpr std::string_view ProfileFile = "profile.log";

private:
    std::u16string EntryLine(std::u16string_view text) const;
    void WriteEntry(std::string_view file, std::u16string_view text);

    bool m_Verbose = true;
    LogFrontEnd* m_FrontEnd = nullptr;
};

TAMBER_DECLARE_SYSTEM(LOGFILES, LogFiles)
