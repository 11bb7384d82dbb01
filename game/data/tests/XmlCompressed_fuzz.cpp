// libFuzzer target: the document reader over compressed files: every input is the packed
// block behind the "COMP" mark (the seeds are such blocks without the mark).
#include "game/data/XmlDocument.h"
#include "platform/win32/MessageBox.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::string folder =
        (std::filesystem::temp_directory_path() / "tamber_fuzz_XXXXXX").string();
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
    if (FILE* file = std::fopen("input.xml", "wb"))
    {
        std::fwrite("COMP", 1, 4, file);
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    XmlDocument document;
    document.LoadXMLFile(u"input.xml");
    platform::ClearShownMessageBoxes(); // headless boxes are kept in memory
    return 0;
}
