// libFuzzer target: the tutorial arrows' hot-spot file ("init\arrowshotspot.ini") read by the
// objectives, then a look-up of a listed and an unlisted arrow.
#include "game/data/LogFiles.h"
#include "game/economy/GameObjectivesImpl.h"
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
    std::filesystem::current_path(folder);
    std::filesystem::create_directories("init");
    platform::SetHeadless(true);
    platform::SetMessageBoxLogSink([](std::string_view) {});
    LOGFILES().SetVerbose(false); // no log file growing over the run
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (std::FILE* file = std::fopen("init/arrowshotspot.ini", "wb"))
    {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    GameObjectivesImpl& objectives = GAMEOBJECTIVES();
    objectives.LoadArrowHotSpots();
    objectives.GetArrowHotSpot("arrow_down.png");
    if (objectives.GetArrowHotSpot(std::string("\0unlisted", 9)) != std::make_pair(0.0f, 0.0f))
        std::abort();
    platform::ClearShownMessageBoxes(); // headless boxes are kept in memory
    return 0;
}
