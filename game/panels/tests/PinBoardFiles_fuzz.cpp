// libFuzzer target: a file of any content stands in for a saved pin board and for
// "init\pinboard.ini"; the board reader lists its pictures (or refuses the file) and the
// settings reader takes its picture limit (or keeps the one it had).
#include "game/data/LogFiles.h"
#include "game/panels/GUIPinBoardImpl.h"
#include "platform/win32/MessageBox.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::string folder = (fs::temp_directory_path() / "tamber_fuzz_XXXXXX").string();
    if (!::mkdtemp(folder.data()))
        std::abort();
    fs::current_path(folder);
    platform::SetHeadless(true);
    platform::SetMessageBoxLogSink([](std::string_view) {});
    platform::SetMessageBoxScript({});
    LOGFILES().SetVerbose(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (FILE* file = std::fopen("board.ini", "wb"))
    {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    std::vector<GUIPinBoardImpl::BoardEntry> entries;
    GUIPinBoardImpl::ReadBoardFile("board.ini", entries);
    for (const GUIPinBoardImpl::BoardEntry& entry : entries)
        if (!std::isfinite(entry.x) || !std::isfinite(entry.y) || !(entry.w > 0.0f) ||
            !(entry.h > 0.0f))
            std::abort();
    uint16_t maximum = 5;
    GUIPinBoardImpl::ReadMaxPictures("board.ini", maximum);
    return 0;
}
