/*
 * Walks a folder for files with a wanted extension and hands the collected paths to a load step
 * given by the caller. The public FindFiles starts the private one at depth 0; that one calls
 * itself for sub-folders and passes each plain file to AddFileIfMatching. One list serves the
 * whole walk and is only appended to, while the counts are summed on the way back up.
 */
#include "engine/shaders/ShaderFileLoader.h"

#include "engine/dx9/NiD3DUtility.h"
#include "engine/shaders/NSBStreamIO.h"
#include "platform/win32/Paths.h"

uint32_t ShaderFileLoader::FindFiles(std::string_view kFolder, std::string_view kExtension,
                                     bool bRecurse, std::vector<std::string>& rkList)
{
    return FindFiles(kFolder, kExtension, bRecurse, rkList, 0);
}

uint32_t ShaderFileLoader::FindFiles(std::string_view kFolder, std::string_view kExtension,
                                     bool bRecurse, std::vector<std::string>& rkList,
                                     uint32_t uiDepth)
{
    if (kFolder.empty() || kExtension.empty())
        return 0;
    std::string kDirectory(kFolder);
    if (kDirectory.back() != '\\' && kDirectory.back() != '/')
        kDirectory += '\\';
    uint32_t uiCount = 0;
    for (const platform::FoundFile& kFound : platform::FindFiles(kDirectory, "*"))
    {
        std::string kPath = kDirectory + kFound.name;
        if (kFound.isDirectory)
        {
            // The starting folder has depth 0, so a folder at depth 32 still has its files listed
            // but its sub-folders are skipped.
            if (!bRecurse || uiDepth >= kMaxDepth)
                continue;
            kPath += '\\';
            ShaderDebugMessage("    Recurse directory %s\n", kPath.c_str());
            uiCount += FindFiles(kPath, kExtension, bRecurse, rkList, uiDepth + 1);
        }
        else if (AddFileIfMatching(kPath, kExtension, rkList))
        {
            ++uiCount;
        }
    }
    return uiCount;
}

bool ShaderFileLoader::AddFileIfMatching(std::string_view kPath, std::string_view kExtension,
                                         std::vector<std::string>& rkList)
{
    if (kPath.empty())
        return false;
    // The dot is searched for in the last path part only, so a dot in a folder name does not
    // count: "lib.v2\readme" has no extension, and "a.b.fx" has ".fx".
    const size_t uiName = kPath.find_last_of("\\/:");
    const std::string_view kName =
        uiName == std::string_view::npos ? kPath : kPath.substr(uiName + 1);
    const size_t uiDot = kName.rfind('.');
    const std::string_view kOwn =
        uiDot == std::string_view::npos ? std::string_view() : kName.substr(uiDot);
    if (!NSBStreamIO::EqualsNoCase(kOwn, kExtension))
        return false;
    // A string_view need not end in a null character, which %s relies on, hence the string copies.
    ShaderDebugMessage("        Found %s File %s\n", std::string(kOwn).c_str(),
                       std::string(kPath).c_str());
    rkList.emplace_back(kPath);
    return true;
}

bool ShaderFileLoader::LoadFolder(
    std::string_view kFolder, std::string_view kExtension, bool bRecurse,
    const std::function<bool(const std::vector<std::string>&)>& fnLoadAll)
{
    // Earlier entries of m_kFiles stay in front of the new ones, and the step runs even when
    // nothing was found.
    FindFiles(kFolder, kExtension, bRecurse, m_kFiles);
    return fnLoadAll(m_kFiles);
}
