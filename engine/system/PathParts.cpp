/*
 * Split cuts the drive and directory off the front, then the extension off the end, and what
 * remains is the file name. Make adds only the separators that are missing, so joining an
 * unchanged split gives the same path back.
 */
#include "engine/system/PathParts.h"

namespace
{
bool IsSeparator(char c) { return c == '\\' || c == '/'; }
} // namespace

void PathParts::Split(std::string_view path)
{
    subDirectory.clear();
    drive.clear();
    directory.clear();
    fileName.clear();
    extension.clear();

    if (path.size() >= 2 && path[1] == ':')
    {
        drive = path.substr(0, 2);
        path.remove_prefix(2);
    }
    const size_t lastSeparator = path.find_last_of("\\/");
    if (lastSeparator != std::string_view::npos)
    {
        directory = path.substr(0, lastSeparator + 1);
        path.remove_prefix(lastSeparator + 1);
    }
    // Searched only after the directory is gone, so a dot in a folder name does not count. The
    // last dot decides: "m.v2.nif" gives "m.v2" and ".nif".
    const size_t dot = path.rfind('.');
    if (dot != std::string_view::npos)
    {
        extension = path.substr(dot);
        path = path.substr(0, dot);
    }
    fileName = path;
}

std::string PathParts::Make() const
{
    std::string dir = directory;
    if (!subDirectory.empty())
    {
        // "\data" and "\data\" both give "\data\tex" for the sub-directory "tex". An empty
        // directory gets no separator, which would turn a relative path into a rooted one.
        if (!dir.empty() && !IsSeparator(dir.back()))
            dir += '\\';
        dir += subDirectory;
    }

    std::string out;
    if (!drive.empty())
    {
        out += drive[0];
        out += ':';
    }
    if (!dir.empty())
    {
        out += dir;
        if (!IsSeparator(dir.back()))
            out += '\\';
    }
    out += fileName;
    if (!extension.empty())
    {
        if (extension[0] != '.')
            out += '.';
        out += extension;
    }
    return out;
}
