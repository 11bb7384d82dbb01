// libFuzzer target: the settings readers, one per input, chosen by the input's first byte (the
// rest is the file): the definition file beside the program, "settings\custom.def", the
// options ("settings\config.ini" naming the options file, the options file and the option table
// "init\options.ini", separated by "#@@#") read into the option table and the graphics settings
// with "init\config\resolution.ini", the screen music of
// "init\audio.ini", and "init\screenshot.ini" with the screenshot writer. Each input starts
// from the same files and values.
#include "game/audio/ScreenMusic.h"
#include "game/data/LogFiles.h"
#include "game/data/ObjectDefinitionStore.h"
#include "game/graphics/ScreenshotWriter.h"
#include "game/menus/GUIOptionsImpl.h"
#include "game/shell/ApplicationConfig.h"
#include "game/shell/DefinitionFiles.h"
#include "game/shell/HardwareReport.h"
#include "platform/win32/MessageBox.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
std::string g_folder;

void WriteFile(const std::string& path, std::string_view bytes)
{
    if (FILE* file = std::fopen(path.c_str(), "wb"))
    {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
}

// The object definitions of the init folder, read again for each input.
void ReadDefinitions()
{
    DATA() = ObjectDefinitionStore(g_folder);
    DATA().AddObjectDirectory("init");
    DATA().AddDataTypeDirectory("init");
    DATA().Init();
}

// The parts of an input separated by "#@@#": config.ini, the options file it may name
// ("options.cfg") and the option table "init\options.ini"; missing parts are empty files.
void Options(std::string_view bytes)
{
    const char* files[] = {"settings/config.ini", "settings/options.cfg", "init/options.ini"};
    for (const char* file : files)
    {
        const size_t split = bytes.find("#@@#");
        WriteFile(file, bytes.substr(0, split));
        bytes = split == std::string_view::npos ? std::string_view() : bytes.substr(split + 4);
    }
    ReadDefinitions();
    GUIOptionsImpl table;
    table.FillResolutionValues();
    table.FillAnisotropyValues();
    table.FillAntialiasingValues();
    GUIOptionsSource options(&table);
    ResolutionConfigSource resolutions;
    HardwareInfoSource hardware;
    ReadGraphicsSettings(options, resolutions, hardware);
    GetApplicationConfig() = ApplicationConfig();
}

void Screenshot(std::string_view bytes)
{
    WriteFile("init/screenshot.ini", bytes);
    ReadDefinitions();
    ScreenshotWriter writer(nullptr);
    writer.GetExtension();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::string folder = (fs::temp_directory_path() / "tamber_fuzz_XXXXXX").string();
    if (!::mkdtemp(folder.data()))
        std::abort();
    g_folder = folder;
    for (const char* sub : {"init/config", "settings", "Logging", "logging"})
        fs::create_directories(fs::path(folder) / sub);
    const fs::path data = fs::path(TAMBER_SOURCE_DIR) / "data";
    fs::copy_file(data / "init" / "datatypes.ini", fs::path(folder) / "init" / "datatypes.ini");
    fs::copy_file(data / "init" / "config" / "resolution.ini",
                  fs::path(folder) / "init" / "config" / "resolution.ini");
    fs::current_path(folder);
    platform::SetHeadless(true);
    platform::SetMessageBoxLogSink([](std::string_view) {});
    LOGFILES().SetVerbose(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > (1u << 20))
        return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 5)
    {
    case 0:
        WriteFile("tamberlund2.def", bytes);
        shell::ReadDefinitionFile("tamberlund2");
        shell::ResetDefinitionValues();
        break;
    case 1:
        WriteFile("settings/custom.def", bytes);
        shell::ReadCustomDefinition();
        break;
    case 2:
        Options(bytes);
        break;
    case 3:
        WriteFile("init/audio.ini", bytes);
        ResetScreenMusicTable();
        LoadScreenMusicTable();
        GetScreenMusic("mainmenu");
        ResetScreenMusicTable();
        break;
    default:
        Screenshot(bytes);
        break;
    }
    platform::ClearShownMessageBoxes();
    return 0;
}
