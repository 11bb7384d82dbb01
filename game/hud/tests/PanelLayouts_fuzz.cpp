// libFuzzer target: a layout file of any content stands in for the top bar's, the news menu's,
// the objectives overview's and the statistics screen's layouts; each screen is built from it
// (or refuses it) and, built or not, shown, updated, driven through its handlers and ended.
#include "game/data/FileNameIndex.h"
#include "game/data/LogFiles.h"
#include "game/economy/MessageSystemImpl.h"
#include "game/economy/StatisticImpl.h"
#include "game/gui/GUIImpl.h"
#include "game/gui/GraphicButton.h"
#include "game/gui/TextButton.h"
#include "game/hud/FrontMenuTopImpl.h"
#include "game/panels/GUIObjectivesImpl.h"
#include "game/panels/GUIStatisticImpl.h"
#include "game/panels/NewsMenuImpl.h"
#include "game/shell/EventData.h"
#include "game/shell/ShellHelpers.h"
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
// LLVMFuzzerInitialize creates these files empty before the menu index is rebuilt. Each run then
// replaces just their contents, so the index is not rebuilt per input.
const char* const kLayouts[] = {"frontendtop.txt", "newsmenu.txt", "objectives.txt",
                                "statistics.txt"};

// Makes a relative path with one "..\\" for each folder of the current path and of the
// executable's folder, then the target without its root. With /tmp/a and /opt/x/bin that is 2 + 3
// = 5 steps up, enough from either start, since going above the root stays at the root.
std::string ClimbingPath(const fs::path& absolute)
{
    std::string path;
    for (const fs::path& from : {fs::current_path(), fs::path(shell::ExecutableFolder())})
        for (const auto& part : from)
            if (part != from.root_path())
                path += "..\\";
    return path + absolute.relative_path().string();
}

// Replaces the file's old content. Null data is fine with size 0 and leaves an empty file; a file
// that cannot be opened is skipped silently.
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
    // mkdtemp overwrites the X characters in place, so it needs this writable copy. Without the
    // folder the run aborts, because the relative writes below would land in the starting
    // directory.
    std::string folder = (fs::temp_directory_path() / "tamber_fuzz_XXXXXX").string();
    if (!::mkdtemp(folder.data()))
        std::abort();
    fs::current_path(folder);
    fs::create_directories("init/menu");
    platform::SetHeadless(true);
    platform::SetMessageBoxLogSink([](std::string_view) {});
    platform::SetMessageBoxScript({});
    LOGFILES().SetVerbose(false);
    for (const char* name : kLayouts)
        Write((std::string("init/menu/") + name).c_str(), nullptr, 0);
    MenuFileIndex().AddDirectory(ClimbingPath(fs::current_path() / "init" / "menu"));
    MenuFileIndex().Rebuild();
    // A few messages and months for the lists, the table and the graph.
    for (int i = 0; i < 15; ++i)
        MESSAGESYSTEM().AddMessage(u"injured", uint32_t(i), false, u"Gnu");
    STATISTIC().SetMonthData(std::vector<StatisticMonthRecord>(9));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (const char* name : kLayouts)
        Write((std::string("init/menu/") + name).c_str(), data, size);

    // The results of Init are ignored, so the calls that follow also run on a screen whose layout
    // was refused.
    NewsMenuImpl news;
    news.Init();
    news.Show();
    news.UpdateList();
    for (GUIBase* row : news.GetRowTexts())
        news.RowPressed(row);
    // A layout may yield no delete buttons, and index 0 would then be out of bounds.
    if (!news.GetRowDeleteButtons().empty())
        news.DeleteRowPressed(news.GetRowDeleteButtons()[0]);
    EventData key;
    key.type = evtChar;
    key.value = 'n';
    news.NextPressed(key);
    key.value = 'b';
    news.BackPressed(key);
    news.Hide();
    news.Exit();

    FrontMenuTopImpl top;
    top.Init();
    top.Show();
    top.Update();
    top.NewsOpenPressed();
    top.NewsMenuClosed();
    top.FastPressed();
    top.AnimalListPressed();
    top.ListingsClosed();
    top.Hide();
    top.Exit();

    GUIObjectivesImpl objectives;
    objectives.Init();
    objectives.Open();
    objectives.UpdateObjectives();
    objectives.Hide();
    objectives.Release();

    GUIStatisticImpl statistics;
    statistics.Init();
    statistics.Show(false);
    statistics.ViewGraphPressed();
    statistics.CharactersPressed();
    statistics.ZoomOutPressed();
    statistics.ParkRankingPressed();
    statistics.TimerTick();
    statistics.Hide();
    statistics.Exit();

    // GUI() outlives the run, so layers left here would pile up over the inputs. Index 0 is
    // removed repeatedly because the list shrinks with each removal.
    while (GUI().GetLayers().GetCount() > 0)
        GUI().RemoveLayer(GUI().GetLayers().GetAt(0));
    GUI().Update();
    platform::ClearShownMessageBoxes();
    return 0;
}
