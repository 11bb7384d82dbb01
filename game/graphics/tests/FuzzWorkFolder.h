#pragma once
// The work folder of a fuzz target: a fresh temporary folder with its "Logging" folder becomes
// the current folder, so that the systems' logs and files stay out of the way. With
// TAMBER_FUZZ_WRITE_SEEDS=<folder> the target writes its seed files there and ends instead.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace fuzztest
{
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
