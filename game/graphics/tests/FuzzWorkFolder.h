#pragma once
// The work folder of a fuzz target: a fresh temporary folder with its "Logging" folder becomes
// the current folder, so that the systems' logs and files stay out of the way. With
// TAMBER_FUZZ_WRITE_SEEDS=<folder> the target writes its seed files there and ends instead.
// Also the whole-file reads and writes the targets make their stores and seeds with.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

namespace fuzztest
{
// Writes the bytes as the whole file, making its folders.
inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The whole file's bytes; empty when it cannot be read.
inline std::string ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void EnterWorkFolder(const char* name, void (*writeSeeds)(const std::string& folder))
{
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / (std::string(name) + "_XXXXXX")).string();
    if (!::mkdtemp(pattern.data()))
        std::abort();
    fs::create_directories(fs::path(pattern) / "Logging");
    fs::current_path(pattern);
    if (const char* seeds = std::getenv("TAMBER_FUZZ_WRITE_SEEDS"))
    {
        writeSeeds(seeds);
        std::exit(0);
    }
}
} // namespace fuzztest
