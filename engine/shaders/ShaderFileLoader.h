#pragma once
// Finds the shader files of a library in folders: every file whose extension matches (any
// letter case), optionally in sub-folders too, in the order the folder walk meets them
// (entries sorted by name, sub-folders depth first).
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class ShaderFileLoader
{
public:
    // Sub-folders deeper than this are not walked (a folder link can lead back to itself).
    static constexpr uint32_t kMaxDepth = 32;

    // Adds the matching files of the folder (with or without a trailing separator) to the
    // list; the number added. Nothing for an empty folder or extension, or a folder that
    // cannot be read.
    static uint32_t FindFiles(std::string_view kFolder, std::string_view kExtension, bool bRecurse,
                              std::vector<std::string>& rkList);
    // Appends the path when its extension (with the dot) equals the wanted one in any case.
    static bool AddFileIfMatching(std::string_view kPath, std::string_view kExtension,
                                  std::vector<std::string>& rkList);

    // Finds the files of the folder into the loader's list, then runs the load step over the
    // list; the step's answer.
    bool LoadFolder(std::string_view kFolder, std::string_view kExtension, bool bRecurse,
                    const std::function<bool(const std::vector<std::string>&)>& fnLoadAll);

    const std::vector<std::string>& GetFiles() const { return m_kFiles; }

private:
    static uint32_t FindFiles(std::string_view kFolder, std::string_view kExtension, bool bRecurse,
                              std::vector<std::string>& rkList, uint32_t uiDepth);

    std::vector<std::string> m_kFiles;
};
