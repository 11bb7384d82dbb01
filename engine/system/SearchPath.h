#pragma once
// Proposes, one after the other, the places where a file named inside another file may lie:
// for the file path "tex\a.dds" and the reference path "c:\data\m.nif" the candidates are
// "tex\a.dds", "a.dds", "c:\data\tex\a.dds" and "c:\data\a.dds". The scene-graph stream sets
// the reference path to the file it loads; texture loading takes candidates until one is found.
#include <cstdint>
#include <string>
#include <string_view>

class SearchPath
{
public:
    SearchPath() = default;
    virtual ~SearchPath() = default;

    // Back to the first candidate.
    virtual void Reset() { m_index = 0; }
    // Writes the current candidate and moves on; false when the candidates are used up.
    virtual bool Next(std::string& candidate);

    void SetFilePath(std::string_view path);
    // Keeps only the drive and directory of the path (its file name is dropped).
    void SetReferencePath(std::string_view path);

    const std::string& GetFilePath() const { return m_filePath; }
    const std::string& GetReferencePath() const { return m_referencePath; }

private:
    int32_t m_index = 0;
    std::string m_filePath;
    std::string m_referencePath; // drive and directory
};
