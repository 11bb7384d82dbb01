// libFuzzer target: a layout file of any content stands in for the load/save screen's, the
// loading bar's and the load screen's layouts; each screen is built from it (or refuses it) and,
// when built, opened and driven through its handlers before its layers are removed.
#include "game/data/FileNameIndex.h"
#include "game/shell/ShellHelpers.h"
#include "game/data/LogFiles.h"
#include "game/gui/GUIImpl.h"
#include "game/gui/GraphicButton.h"
#include "game/gui/ScrollBar.h"
#include "game/gui/TextButton.h"
#include "game/hud/GUILoadBar.h"
#include "game/hud/GUILoadSaveDialog.h"
#include "platform/win32/MessageBox.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
class NoHost : public GUILoadBar::Host
{
public:
    void DrawFrame() override {}
    bool PumpMessage(bool&) override { return false; }
    void RequestQuit() override {}
};

// A folder path that means the same from the program's folder and from the working folder.
std::string ClimbingPath(const fs::path& absolute)
{
    std::string path;
    for (const fs::path& from : {fs::current_path(), fs::path(shell::ExecutableFolder())})
        for (const auto& part : from)
            if (part != from.root_path())
                path += "..\\";
    return path + absolute.relative_path().string();
}

void Write(const char* path, const uint8_t* data, size_t size)
{
    if (FILE* file = std::fopen(path, "wb"))
    {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::string folder = (fs::temp_directory_path() / "tamber_fuzz_XXXXXX").string();
    if (!::mkdtemp(folder.data()))
        std::abort();
    fs::current_path(folder);
    fs::create_directories("init/menu");
    fs::create_directories("saves");
    for (const char* name : {"saves/a.sav", "saves/b.SAV", "saves/c.sav.sav"})
        Write(name, reinterpret_cast<const uint8_t*>("x"), 1);
    platform::SetHeadless(true);
    platform::SetMessageBoxLogSink([](std::string_view) {});
    platform::SetMessageBoxScript({});
    LOGFILES().SetVerbose(false);
    // The index lists the three names once they exist.
    for (const char* name : {"loadsavemenu.txt", "loadbar.txt", "loadscreen.txt"})
        Write((std::string("init/menu/") + name).c_str(), nullptr, 0);
    MenuFileIndex().AddDirectory(ClimbingPath(fs::current_path() / "init" / "menu"));
    MenuFileIndex().Rebuild();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (const char* name : {"loadsavemenu.txt", "loadbar.txt", "loadscreen.txt"})
        Write((std::string("init/menu/") + name).c_str(), data, size);

    GUILoadSaveDialog screen;
    if (screen.Build())
    {
        screen.SetFolders(u"saves", u"saves");
        screen.SetLevelFolderChosen(true);
        screen.Open();
        for (const auto& row : screen.GetFileButtons())
            for (TextButton* button : row)
            {
                screen.OnFileSelected(button);
                screen.GetFileNameWithExtension();
            }
        screen.GetScrollBar()->SetThumbPos(1000);
        screen.UpdateFileButtons();
        screen.OnFolderSwitch(screen.GetSaveSwitch());
        screen.OnAccept();
        screen.OnCancel();
        screen.Close();
    }
    screen.DestroyLayout();

    NoHost host;
    GUILoadBar bar;
    bar.SetHost(&host);
    if (bar.Init())
    {
        bar.SetMaximum(3.0f);
        for (bool barMode : {true, false})
        {
            bar.SetLoadScreen(barMode);
            bar.Update(u"World");
            bar.Hide();
        }
    }
    bar.ReleaseLayouts();
    // Layers left by refused builds go too.
    while (GUI().GetLayers().GetCount() > 0)
        GUI().RemoveLayer(GUI().GetLayers().GetAt(0));
    GUI().Update();
    platform::ClearShownMessageBoxes();
    return 0;
}
