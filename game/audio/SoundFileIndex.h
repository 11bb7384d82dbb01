#pragma once
// The index of sound files: built once from the audio folders, it maps a (folder, name) pair
// to one file whatever its extension. Folder keys are the file's folder below its audio folder,
// lower case, with "\" between parts ("." for a file directly in the audio folder); name keys
// are the file name without extension, lower case. Extensions are scanned in the order wav,
// mp3, ogg and audio folders in set order, and the first file found for a pair wins.
#include <map>
#include <set>
#include <string>
#include <vector>

class SoundFileIndex
{
public:
    struct Entry
    {
        std::string extension; // lower case, no dot
        std::string path;      // lower case: audio folder, "/", path below it
    };
    using NameMap = std::map<std::string, Entry>;

    SoundFileIndex() = default;
    explicit SoundFileIndex(const std::vector<std::string>& audioFolders);

    void Build();
    void Scan(const std::string& folder, const std::string& extension);
    // False (keeping the earlier entry) when the pair is there already.
    bool Add(const std::string& name, const std::string& folder, const std::string& extension,
             const std::string& path);
    // Lower-cases both; separators are not converted.
    const Entry* Lookup(const std::string& name, const std::string& folder) const;
    const NameMap* GetFolder(const std::string& folder) const;

    const std::map<std::string, NameMap>& GetFolders() const { return m_Folders; }

private:
    std::set<std::string> m_AudioFolders;
    std::map<std::string, NameMap> m_Folders;
};
