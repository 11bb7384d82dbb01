/*
 * Lets code written for Windows paths work on a case-sensitive file system. NormalisePath cleans
 * up the text alone; ResolvePath then matches each component against the disk without regard to
 * case. The file and folder functions resolve their paths first and then make the system call, so
 * they accept either separator and any case. FindFiles adds Windows wildcards and a fixed order.
 */
#include "platform/win32/Paths.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{
namespace
{
// Compares byte by byte. The cast matters because std::tolower is undefined for negative values
// other than EOF, which a plain char can hold.
bool EqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// Uses lstat, so a symbolic link counts as present even when its target is missing.
bool Exists(const std::string& p)
{
    struct stat st;
    return ::lstat(p.c_str(), &st) == 0;
}

// Keeps empty parts, so "a//b" gives "a", "" and "b"; the callers skip them.
std::vector<std::string> Split(std::string_view path)
{
    std::vector<std::string> parts;
    std::string cur;
    for (char c : path)
    {
        if (c == '/' || c == '\\')
        {
            parts.push_back(cur);
            cur.clear();
        }
        else
            cur.push_back(c);
    }
    parts.push_back(cur);
    return parts;
}
} // namespace

// Works on the text only and does not look at the disk. For example "Data\.\Maps\..\a.txt" becomes
// "Data/a.txt". An empty path stays empty, while one that cancels itself out, such as "a\..",
// becomes ".".
std::string NormalisePath(std::string_view windowsPath)
{
    if (windowsPath.empty())
        return std::string();
    const bool absolute = windowsPath[0] == '/' || windowsPath[0] == '\\';
    std::vector<std::string> out;
    for (auto& part : Split(windowsPath))
    {
        if (part.empty() || part == ".")
            continue;
        if (part == "..")
        {
            // A ".." removes the component before it. At the start of a relative path it is kept,
            // and at the root it is dropped, so "/../a" becomes "/a".
            if (!out.empty() && out.back() != "..")
                out.pop_back();
            else if (!absolute)
                out.push_back(part);
            continue;
        }
        out.push_back(part);
    }
    std::string result = absolute ? "/" : "";
    for (size_t i = 0; i < out.size(); ++i)
    {
        if (i)
            result += '/';
        result += out[i];
    }
    if (result.empty())
        result.assign(1, '.');
    // Keep a trailing separator: callers use it to mean "the folder".
    const char last = windowsPath.back();
    if ((last == '/' || last == '\\') && result != "/")
        result += '/';
    return result;
}

// Finds the real spelling of a path from left to right. With "data/Maps" on disk,
// "DATA\maps\new.txt" gives "data/Maps/new.txt": existing folders take their spelling from the
// disk, and the missing end keeps the caller's, so the result can also be used to create a file.
std::string ResolvePath(std::string_view windowsPath)
{
    std::string norm = NormalisePath(windowsPath);
    if (norm.empty() || norm == "." || norm == "/")
        return norm;
    const bool absolute = norm[0] == '/';
    const bool trailing = norm.size() > 1 && norm.back() == '/';
    std::string resolved = absolute ? "/" : "";
    bool missing = false; // once a component is missing nothing below it can exist
    auto parts = Split(std::string_view(norm).substr(absolute ? 1 : 0));
    for (auto& part : parts)
    {
        if (part.empty())
            continue;
        const std::string prefix =
            resolved.empty() ? std::string() : (resolved == "/" ? resolved : resolved + "/");
        std::string exact = prefix + part;
        // An exact match wins and saves the folder scan. ".." is taken as it stands because it is
        // not a name to search for.
        if (!missing && part != ".." && !Exists(exact))
        {
            const std::string folder = resolved.empty() ? "." : resolved;
            std::string best; // the smallest match, so that the choice is stable
            if (DIR* dir = ::opendir(folder.c_str()))
            {
                while (dirent* e = ::readdir(dir))
                {
                    if (EqualNoCase(e->d_name, part) && (best.empty() || best > e->d_name))
                        best = e->d_name;
                }
                ::closedir(dir);
            }
            if (best.empty())
                missing = true;
            else
                exact = prefix + best;
        }
        resolved = std::move(exact);
    }
    if (trailing)
        resolved += '/';
    return resolved;
}

FILE* OpenFile(std::string_view windowsPath, const char* mode)
{
    return std::fopen(ResolvePath(windowsPath).c_str(), mode);
}

bool FileExists(std::string_view windowsPath)
{
    struct stat st;
    return ::stat(ResolvePath(windowsPath).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(std::string_view windowsPath)
{
    struct stat st;
    return ::stat(ResolvePath(windowsPath).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Also true when the folder is already there, but false when a file has that name. Only the last
// component is made; its parents must exist.
bool CreateDirectory(std::string_view windowsPath)
{
    const std::string p = ResolvePath(windowsPath);
    if (::mkdir(p.c_str(), 0777) == 0)
        return true;
    return errno == EEXIST && DirectoryExists(windowsPath);
}

bool RemoveFile(std::string_view windowsPath)
{
    return ::unlink(ResolvePath(windowsPath).c_str()) == 0;
}

// The target is resolved too, so an existing file whose name differs only in case is the one
// replaced.
bool RenameFile(std::string_view fromWindowsPath, std::string_view toWindowsPath)
{
    return std::rename(ResolvePath(fromWindowsPath).c_str(), ResolvePath(toWindowsPath).c_str()) ==
           0;
}

// Empty when the link cannot be read.
std::string GetModuleFilePath()
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : self.string();
}

// Matches without recursion by remembering only the latest star. For "*ab" and "aab" the star
// first takes nothing, "b" fails against the second "a", the star is widened to one character, and
// the rest then fits.
bool WildcardMatch(std::string_view pattern, std::string_view name)
{
    size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size())
    {
        if (p < pattern.size() &&
            (pattern[p] == '?' || std::tolower(static_cast<unsigned char>(pattern[p])) ==
                                      std::tolower(static_cast<unsigned char>(name[n]))))
        {
            ++p;
            ++n;
        }
        else if (p < pattern.size() && pattern[p] == '*')
        {
            starP = p++;
            starN = n;
        }
        else if (starP != std::string_view::npos)
        {
            // Goes back to just after the star and lets it take one more character. Earlier stars
            // need no second try.
            p = starP + 1;
            n = ++starN;
        }
        else
            return false;
    }
    // Stars left over at the end match nothing, so "a*" accepts "a".
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    // Windows treats "*.*" as "everything", names without a dot included.
    if (p < pattern.size() && pattern.substr(p) == ".*")
        p = pattern.size();
    return p == pattern.size();
}

// Gives names without the folder, and an empty list when the folder cannot be opened. An empty
// folder argument means the current one.
std::vector<FoundFile> FindFiles(std::string_view windowsFolder, std::string_view pattern)
{
    std::vector<FoundFile> out;
    std::string folder = ResolvePath(windowsFolder);
    if (folder.empty())
        folder.assign(1, '.');
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return out;
    while (dirent* e = ::readdir(dir))
    {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        if (!WildcardMatch(pattern, e->d_name))
            continue;
        FoundFile f;
        f.name = e->d_name;
        struct stat st;
        std::string full = folder + (folder.back() == '/' ? "" : "/") + f.name;
        // Follows symbolic links, so a link to a folder counts as a folder. An entry that cannot
        // be examined is still listed, as not a folder.
        f.isDirectory = ::stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        out.push_back(std::move(f));
    }
    ::closedir(dir);
    // readdir promises no order, so sorting makes the result the same on each run. The comparison
    // is by byte value, which puts "B" before "a".
    std::sort(out.begin(), out.end(),
              [](const FoundFile& a, const FoundFile& b) { return a.name < b.name; });
    return out;
}
} // namespace platform
