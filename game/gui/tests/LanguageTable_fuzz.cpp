// libFuzzer target: the language tables over any table file, then lookups and a save of what
// was read.
#include "game/data/LogFiles.h"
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
    std::filesystem::create_directories("in");
    std::filesystem::create_directories("out");
    platform::SetHeadless(true);
    platform::SetMessageBoxLogSink([](std::string_view) {});
    LOGFILES().SetVerbose(false); // no log file growing over the run
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (FILE* file = std::fopen("in/xx.txt", "wb"))
    {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    LanguageImpl& language = LANGUAGE();
    if (language.LoadFromDirectories("xx", {"in", "missing"}))
    {
        language.SelectFolder(u"error");
        language.GetTextWithTwoArguments(u"label", u"#", u"x");
        language.HasDescription(u"a");
        language.SetText(u"added", u"text", 3);
        if (language.Save("xx", "out"))
            language.Load("xx", "out");
    }
    platform::ClearShownMessageBoxes(); // headless boxes are kept in memory
    return 0;
}
