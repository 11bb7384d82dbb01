// libFuzzer target: the wide-text table reader over any bytes.
#include "game/data/WideTextTable.h"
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
    // mkdtemp writes the unique name into the string itself. Each process gets its own folder, so
    // parallel runs do not overwrite each other's input.txt.
    if (!::mkdtemp(folder.data()))
        std::abort();
    std::filesystem::current_path(folder);
    platform::SetHeadless(true);
    platform::SetMessageBoxLogSink([](std::string_view) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The reader takes a path, so the bytes go through a file. Mode "wb" truncates it, so no tail
    // of a longer earlier input remains.
    if (FILE* file = std::fopen("input.txt", "wb"))
    {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    WideTextTable table("input.txt", u"\t");
    uint16_t column = 0;
    // Row 0 is asked for even if the table has a header and no rows.
    if (table.IsLoaded() && table.FindColumn(u"folder", column))
        table.GetCell(column, 0);
    platform::ClearShownMessageBoxes(); // headless boxes are kept in memory
    return 0;
}
