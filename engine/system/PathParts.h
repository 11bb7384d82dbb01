#pragma once
// A path split into drive ("c:"), directory ("\data\", with its trailing separator), file name
// and extension (".nif", with its dot), and joined again; both separators are accepted. The
// sub-directory is extra: when set, Make places it below the directory.
#include <string>
#include <string_view>

struct PathParts
{
    std::string directory;
    std::string drive;
    std::string extension;
    std::string fileName;
    std::string subDirectory;

    // Clears the sub-directory and splits the path into the four other fields.
    void Split(std::string_view path);
    // drive + directory [+ "\" when needed + sub-directory] + file name + extension. A drive
    // letter gets its colon, a directory its closing backslash and an extension its dot when
    // they lack them.
    std::string Make() const;
};
