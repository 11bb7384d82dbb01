#pragma once
// The screens' layout fuzz targets: a scratch working folder whose "init\menu" holds the
// layouts the screens read (the menu file index lists them), headless and without message boxes
// or log output; each input is written as every one of those layouts, and after a run the GUI's
// layers (those of refused builds too) and the shown boxes are cleared.
#include "game/data/FileNameIndex.h"
#include "game/data/LogFiles.h"
#include "game/gui/GUIImpl.h"
#include "game/shell/ShellHelpers.h"
#include "platform/gdi/FontLocator.h"
#include "platform/win32/MessageBox.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <unistd.h>

namespace layoutfuzz
{
namespace fs = std::filesystem;

// A folder path that means the same from the program's folder and from the working folder.
inline std::string ClimbingPath(const fs::path& absolute)
{
    std::string path;
    for (const fs::path& from : {fs::current_path(), fs::path(shell::ExecutableFolder())})
        for (const auto& part : from)
            if (part != from.root_path())
                path += "..\\";
    return path + absolute.relative_path().string();
}

inline void Write(const char* path, const uint8_t* data, size_t size)
{
    if (FILE* file = std::fopen(path, "wb"))
    {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
}

// Writes the input as each of the layouts.
inline void WriteLayouts(std::initializer_list<const char*> layouts, const uint8_t* data,
                         size_t size)
{
    for (const char* name : layouts)
        Write((std::string("init/menu/") + name).c_str(), data, size);
}

// Makes a fresh scratch folder the working folder, with the layouts (empty) in "init/menu" and
// the menu file index listing them; the program runs headless and silent.
inline void SetUpScratchMenu(std::initializer_list<const char*> layouts)
{
    std::string folder = (fs::temp_directory_path() / "tamber_fuzz_XXXXXX").string();
    if (!::mkdtemp(folder.data()))
        std::abort();
    fs::current_path(folder);
    fs::create_directories("init/menu");
    platform::SetHeadless(true);
    platform::SetMessageBoxLogSink([](std::string_view) {});
    platform::SetMessageBoxScript({});
    LOGFILES().SetVerbose(false);
    // fontconfig reads its configuration at the first font look-up and keeps it to the end:
    // made here, that is not counted against the first input that names a font.
    platform::FontLocator::Find("Arial");
    // The index lists the names once they exist.
    WriteLayouts(layouts, nullptr, 0);
    MenuFileIndex().AddDirectory(ClimbingPath(fs::current_path() / "init" / "menu"));
    MenuFileIndex().Rebuild();
}

// Removes every layer left behind (refused builds leave theirs) and forgets the shown boxes.
inline void ClearScreens()
{
    while (GUI().GetLayers().GetCount() > 0)
        GUI().RemoveLayer(GUI().GetLayers().GetAt(0));
    GUI().Update();
    platform::ClearShownMessageBoxes();
}
} // namespace layoutfuzz
