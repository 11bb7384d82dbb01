// libFuzzer target: the INI reader over any bytes, narrow with sections and "Unicode" without.
#include "game/data/IniDocument.h"
#include "platform/win32/MessageBox.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

// Runs once before the first input. The working directory becomes a new temporary folder with a
// Logging folder in it, so the files written per input stay out of the caller's directory.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::string folder =
        (std::filesystem::temp_directory_path() / "tamber_fuzz_XXXXXX").string();
    // The call replaces the X characters in place, so folder holds the final name afterwards.
    if (!::mkdtemp(folder.data()))
        std::abort();
    std::filesystem::create_directories(std::filesystem::path(folder) / "Logging");
    std::filesystem::current_path(folder);
    platform::SetHeadless(true);
    platform::SetMessageBoxLogSink([](std::string_view) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (FILE* file = std::fopen("input.ini", "wb"))
    {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    IniDocument narrow("input.ini", false, true);
    // No key has been chosen yet, so this reads with a section but without a current key.
    if (narrow.IsLoaded() && narrow.BeginKeys(std::string()))
        narrow.GetValue(0);
    // New documents are needed for each input, since a document does not read the same file name
    // twice.
    IniDocument wide("input.ini", true, false);
    platform::ClearShownMessageBoxes(); // headless boxes are kept in memory
    return 0;
}
