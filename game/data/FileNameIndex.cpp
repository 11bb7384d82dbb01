/*
 * Remembers which file names each registered directory holds, so that lookups need no disk access.
 * AddDirectory merely records directories; Rebuild then scans them into one set of lower-cased
 * names per directory, and the lookups search these sets. A directory added after the last Rebuild
 * therefore has no listing yet. The four accessors at the end each own a separate index.
 */
#include "game/data/FileNameIndex.h"

#include "game/shell/ShellHelpers.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/Paths.h"


namespace
{
// Folds just A to Z, independent of the locale; accented letters keep their case. Stored and
// requested names must both pass through here to match.
std::string LowerCase(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}
} // namespace

FileNameIndex::FileNameIndex() : m_BaseDirectory(shell::ExecutableFolder()) {}

FileNameIndex::~FileNameIndex() = default;

void FileNameIndex::AddDirectory(std::string_view directory)
{
    m_Directories.emplace_back(directory);
}

void FileNameIndex::Rebuild()
{
    m_Listings.clear();
    for (const std::string& directory : m_Directories)
        ScanDirectory(directory);
}

void FileNameIndex::ScanDirectory(const std::string& directory)
{
    const std::string folder = m_BaseDirectory + "\\" + directory;
    for (const platform::FoundFile& found : platform::FindFiles(folder, "*.*"))
    {
        // The listing is created by the first file inserted, so a directory without files gets no
        // entry in m_Listings.
        if (found.isDirectory)
            continue;
        // Names on disk are UTF-8; the index keeps them in the narrow code page.
        m_Listings[directory].insert(
            LowerCase(platform::Utf16ToCp1252(platform::Utf8ToUtf16(found.name))));
    }
}

std::string FileNameIndex::FindDirectory(std::string_view fileName) const
{
    if (m_Listings.empty())
        return std::string();
    const std::string name = LowerCase(fileName);
    // Walks backwards so that later directories override earlier ones: with "a" and "b" added in
    // that order and both holding x.ini, the result is "b".
    for (auto directory = m_Directories.rbegin(); directory != m_Directories.rend(); ++directory)
    {
        const auto listing = m_Listings.find(*directory);
        if (listing != m_Listings.end() && listing->second.count(name))
            return *directory;
    }
    // The result alone does not tell a hit in the first directory from this fallback; HoldsFile
    // does.
    return m_Directories.front();
}

bool FileNameIndex::HoldsFile(std::string_view fileName) const
{
    const std::string name = LowerCase(fileName);
    for (const auto& [directory, names] : m_Listings)
        if (names.count(name))
            return true;
    return false;
}

// The index is constructed on the first call and shared by all later callers, as in the three
// accessors below.
FileNameIndex& MenuFileIndex()
{
    static FileNameIndex index;
    return index;
}

FileNameIndex& TextFileIndex()
{
    static FileNameIndex index;
    return index;
}

FileNameIndex& LevelFileIndex()
{
    static FileNameIndex index;
    return index;
}

FileNameIndex& InitFileIndex()
{
    static FileNameIndex index;
    return index;
}
