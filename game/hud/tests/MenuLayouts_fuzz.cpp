// libFuzzer target: a layout file of any content stands in for the load/save screen's, the
// loading bar's and the load screen's layouts; each screen is built from it (or refuses it) and,
// when built, opened and driven through its handlers before its layers are removed.
#include "game/gui/GraphicButton.h"
#include "game/gui/ScrollBar.h"
#include "game/gui/TextButton.h"
#include "game/gui/tests/LayoutFuzzSupport.h"
#include "game/hud/GUILoadBar.h"
#include "game/hud/GUILoadSaveDialog.h"

#include <filesystem>
#include <initializer_list>

namespace fs = std::filesystem;

namespace
{
constexpr std::initializer_list<const char*> kLayouts = {"loadsavemenu.txt", "loadbar.txt",
                                                         "loadscreen.txt"};

class NoHost : public GUILoadBar::Host
{
public:
    void DrawFrame() override {}
    bool PumpMessage(bool&) override { return false; }
    void RequestQuit() override {}
};
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    layoutfuzz::SetUpScratchMenu(kLayouts);
    fs::create_directories("saves");
    for (const char* name : {"saves/a.sav", "saves/b.SAV", "saves/c.sav.sav"})
        layoutfuzz::Write(name, reinterpret_cast<const uint8_t*>("x"), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    layoutfuzz::WriteLayouts(kLayouts, data, size);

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
    layoutfuzz::ClearScreens();
    return 0;
}
