/*
 * Indexes the sound files below the audio folders so that they can be found by name and relative
 * folder, ignoring case. Build scans each folder once per extension, Scan turns paths into keys,
 * and Add stores them. Lookup finds entries only after Build or Add has filled the index.
 */
#include "game/audio/SoundFileIndex.h"

#include "platform/win32/Paths.h"

#include <algorithm>
#include <cctype>

namespace
{
std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Every file below the folder (ending in "/") whose extension is the given one (with its dot),
// without regard to case; paths are the folder followed by the relative path.
void FindFilesWithExtension(const std::string& folder, const std::string& extension,
                            std::vector<std::string>& out, int depth = 0)
{
    // Limits the recursion, so a folder tree that links back to itself still comes to an end.
    if (depth > 32)
        return;
    for (const platform::FoundFile& found : platform::FindFiles(folder, "*"))
    {
        if (found.isDirectory)
            FindFilesWithExtension(folder + found.name + "/", extension, out, depth + 1);
        else if (found.name.size() >= extension.size() &&
                 Lower(found.name.substr(found.name.size() - extension.size())) == Lower(extension))
            out.push_back(folder + found.name);
    }
}
} // namespace

SoundFileIndex::SoundFileIndex(const std::vector<std::string>& audioFolders)
    : m_AudioFolders(audioFolders.begin(), audioFolders.end())
{
}

// The order decides between files of the same name and folder: Add keeps the first, so a wav wins
// over an mp3 and an mp3 over an ogg.
void SoundFileIndex::Build()
{
    for (const std::string& folder : m_AudioFolders)
        for (const char* extension : {"wav", "mp3", "ogg"})
            Scan(folder, extension);
}

void SoundFileIndex::Scan(const std::string& folder, const std::string& extension)
{
    if (folder.empty())
        return;
    const std::string root = folder + "/";
    std::vector<std::string> paths;
    FindFilesWithExtension(root, "." + extension, paths);
    for (const std::string& path : paths)
    {
        if (path.empty())
            continue;
        const size_t slash = path.find_last_of("/\\");
        const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
        const size_t dot = file.find_last_of('.');
        const std::string name = dot == std::string::npos ? file : file.substr(0, dot);
        std::string directory = slash == std::string::npos ? std::string() : path.substr(0, slash);
        // With root "audio/", the file "audio/Voices/Orc/Yes.wav" gets the folder "Voices/Orc",
        // and a file directly in the root gets ".".
        std::string key = directory.size() > root.size() ? directory.substr(root.size()) : ".";
        Add(Lower(name), Lower(key), extension, Lower(path));
    }
}

// Returns false for a name the folder already holds and keeps the earlier entry. Name and folder
// must arrive in lower case, because Lookup searches in lower case.
bool SoundFileIndex::Add(const std::string& name, const std::string& folder,
                         const std::string& extension, const std::string& path)
{
    std::string key = folder;
    std::replace(key.begin(), key.end(), '/', '\\');
    return m_Folders[key].emplace(name, Entry{extension, path}).second;
}

// The result points into the index and is not a copy; null means an unknown folder or name.
const SoundFileIndex::Entry* SoundFileIndex::Lookup(const std::string& name,
                                                    const std::string& folder) const
{
    const NameMap* names = GetFolder(folder);
    if (!names)
        return nullptr;
    auto it = names->find(Lower(name));
    return it == names->end() ? nullptr : &it->second;
}

// Only the case is adjusted here, so nested folders must be asked for with backslashes, as in
// "Voices\Orc".
const SoundFileIndex::NameMap* SoundFileIndex::GetFolder(const std::string& folder) const
{
    auto it = m_Folders.find(Lower(folder));
    return it == m_Folders.end() ? nullptr : &it->second;
}
