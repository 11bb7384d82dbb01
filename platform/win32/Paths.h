#pragma once
// Windows paths as the data tree writes them ("Init\Custom.DEF", "..\kf\walk.kf") turned into
// paths of the Linux file system. Every file open, existence test and directory search of the
// program goes through these functions.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace platform
{
// Backslashes become slashes, "." and "x\.." are folded lexically (as Windows does, even
// when "x" does not exist), and every component that does not exist with the exact letter
// case is matched case-insensitively against its folder. Components that exist in no case
// are kept as written, so that new files can be created under them.
std::string ResolvePath(std::string_view windowsPath);

// Lexical normalisation only: slashes, "." and ".." folded; no disk access.
std::string NormalisePath(std::string_view windowsPath);

FILE* OpenFile(std::string_view windowsPath, const char* mode);
bool FileExists(std::string_view windowsPath);      // a regular file
bool DirectoryExists(std::string_view windowsPath); // a folder
bool CreateDirectory(std::string_view windowsPath); // true when it exists afterwards
bool RemoveFile(std::string_view windowsPath);
// Renames within one file system, replacing an existing target (used for save-by-rename).
bool RenameFile(std::string_view fromWindowsPath, std::string_view toWindowsPath);

struct FoundFile
{
    std::string name; // as on disk
    bool isDirectory = false;
};
// Entries of a folder whose names match a Windows wildcard pattern ("*.ini", "*", "a?c.*"),
// case-insensitively, sorted by name; "." and ".." are left out.
std::vector<FoundFile> FindFiles(std::string_view windowsFolder, std::string_view pattern = "*");

// The running program's own file (GetModuleFileName): a Linux path, "" when unknown.
std::string GetModuleFilePath();

// Case-insensitive Windows wildcard match of one name ('*' and '?').
bool WildcardMatch(std::string_view pattern, std::string_view name);
} // namespace platform
