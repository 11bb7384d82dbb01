#pragma once
// Lists, once, the file names in each of several directories and answers which directory
// holds a file of a given name, so that screens find a layout or text file without searching
// the disk each time. Names compare without regard to letter case. Lookups see the state of
// the last Rebuild; files created later are not seen.
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class FileNameIndex
{
public:
    FileNameIndex();
    ~FileNameIndex();

    // The base directory is the program's folder (shell::ExecutableFolder).
    // Appends a directory (relative to the program's folder); lists nothing yet.
    void AddDirectory(std::string_view directory);
    // Lists every directory again, in the order added.
    void Rebuild();
    // Adds the lower-cased names of the regular files of one directory (not recursive) to its
    // listing; a directory that cannot be searched adds nothing.
    void ScanDirectory(const std::string& directory);
    // The directory whose listing holds the name, searched from the one added last to the one
    // added first (a later folder wins); when none holds it, the first directory added; empty
    // when nothing is listed.
    std::string FindDirectory(std::string_view fileName) const;

    // Whether any directory's listing holds the name.
    bool HoldsFile(std::string_view fileName) const;

    const std::vector<std::string>& GetDirectories() const { return m_Directories; }
    const std::string& GetBaseDirectory() const { return m_BaseDirectory; }

private:
    std::vector<std::string> m_Directories;
    std::unordered_map<std::string, std::unordered_set<std::string>> m_Listings;
    std::string m_BaseDirectory;
};

// The four process-wide indexes, filled by the main GUI system when it is constructed: the
// GUI layouts (each init directory followed by "\menu"), the text directories, the level
// directories and the init directories.
FileNameIndex& MenuFileIndex();
FileNameIndex& TextFileIndex();
FileNameIndex& LevelFileIndex();
FileNameIndex& InitFileIndex();
