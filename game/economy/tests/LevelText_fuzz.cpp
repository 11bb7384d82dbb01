// libFuzzer target: a level's text table ("text\level\lvl_en.txt") read by the level texts, the
// first input byte giving the stage count; then the stage look-ups and the normal tables back.
#include "game/data/LogFiles.h"
#include "game/economy/LevelDescription.h"
#include "game/gui/LanguageImpl.h"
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
    std::filesystem::create_directories("text/level");
    // The normal table: one label, in UTF-16 with its byte-order mark.
    const std::u16string table = u"\xFEFF" u"folder\tlabel\ttextual\r\nGlobal\tMessage\tNews\r\n";
    if (std::FILE* file = std::fopen("text/en.txt", "wb"))
    {
        for (const char16_t unit : table)
        {
            std::fputc(unit & 0xFF, file);
            std::fputc(unit >> 8, file);
        }
        std::fclose(file);
    }
    platform::SetHeadless(true);
    platform::SetMessageBoxLogSink([](std::string_view) {});
    LOGFILES().SetVerbose(false); // no log file growing over the run
    if (!LANGUAGE().LoadFromDirectories("en", {"text"}))
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    if (std::FILE* file = std::fopen("text/level/lvl_en.txt", "wb"))
    {
        std::fwrite(data + 1, 1, size - 1, file);
        std::fclose(file);
    }
    const uint16_t count = data[0];
    LevelDescriptionImpl& level = LEVELDESCRIPTION();
    level.Load("lvl.krv", count);
    if (level.GetSettingCount() != count)
        std::abort();
    for (uint16_t stage = 0; stage <= count; ++stage)
    {
        level.GetSettingMessage(stage);
        level.GetSettingDescription(stage);
        level.GetSettingMessageSound(stage);
    }
    level.InsertSetting(count / 2);
    // The normal tables are back whatever the level's table held.
    if (GetObjectiveMessageCaption(false) != u"News")
        std::abort();
    platform::ClearShownMessageBoxes(); // headless boxes are kept in memory
    return 0;
}
