/*
 * Loads an image by its given name and, if that fails, looks for the same title under the search
 * folder with other extensions. The first file that loads wins; if none does, the name is logged
 * and null returned.
 */
#include "game/graphics/DevImageConverter.h"

#include "game/data/LogFiles.h"
#include "platform/win32/CodePage.h"

#include <cstring>

namespace
{
constexpr char16_t kSourceFile[] = u"DevImageConverter.cpp";
// Tried in this order, whatever extension was asked for.
constexpr const char* kFallbackExtensions[] = {"dds", "png", "tga", "bmp"};

bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}
} // namespace

DevImageConverter::DevImageConverter() = default;

DevImageConverter::~DevImageConverter() = default;

void DevImageConverter::SetSearchFolder(const std::string& folder)
{
    std::lock_guard<std::mutex> lock(m_SearchFolderLock);
    m_SearchFolder = folder;
}

std::string DevImageConverter::GetSearchFolder() const
{
    // Returns a copy made under the lock, so a later SetSearchFolder cannot change the string
    // while ReadImage uses it.
    std::lock_guard<std::mutex> lock(m_SearchFolderLock);
    return m_SearchFolder;
}

NiPixelData* DevImageConverter::ReadImage(const char* pcFileName, NiPixelData* pkReuse)
{
    if (NiPixelData* pkData = NiDevImageConverter::ReadImage(pcFileName, pkReuse))
        return pkData;
    const std::string name = pcFileName ? pcFileName : "";

    // Drive, folder (with its last separator), title and extension.
    std::string drive;
    size_t start = 0;
    if (name.size() >= 2 && name[1] == ':')
    {
        drive = name.substr(0, 2);
        start = 2;
    }
    size_t folderEnd = start;
    for (size_t i = start; i < name.size(); ++i)
        if (IsSeparator(name[i]))
            folderEnd = i + 1;
    const std::string folder = name.substr(start, folderEnd - start);
    std::string title = name.substr(folderEnd);
    // Searched in the title alone, so dots in folder names do not count. Only the last extension
    // goes: "wood.old.tga" becomes "wood.old".
    const size_t dot = title.rfind('.');
    if (dot != std::string::npos)
        title.resize(dot);

    // With search folder "data", the name "art/wood.tga" gives the base "data/art/" and first
    // tries "data/art/wood.dds".
    std::string base = GetSearchFolder() + "/" + folder;
    if (base.empty() || !IsSeparator(base.back()))
        base += '/';
    for (const char* extension : kFallbackExtensions)
    {
        const std::string path = drive + base + title + "." + extension;
        if (NiPixelData* pkData = NiDevImageConverter::ReadImage(path.c_str(), pkReuse))
            return pkData;
    }
    LogFiles& log = LOGFILES();
    log.m_File = kSourceFile;
    log.m_Line = __LINE__;
    log.LogConsoleArg(false, u"DevImageConverter: Texture not found (#)",
                      platform::Cp1252ToUtf16(name));
    return nullptr;
}
