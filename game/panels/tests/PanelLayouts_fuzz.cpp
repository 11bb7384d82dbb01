// libFuzzer target: a layout file of any content stands in for the object-information panel's
// and the help screen's layouts; each screen is built from it (or refuses it) and, when built,
// driven through its operations (show, refresh, ratings, bars, shortcomings, production
// buttons, help lines) before its layer is removed.
#include "game/ai/NeedCodes.h"
#include "game/data/FileNameIndex.h"
#include "game/data/LogFiles.h"
#include "game/economy/MessageSystemImpl.h"
#include "game/gui/GUIImpl.h"
#include "game/menus/GUIHelpImpl.h"
#include "game/panels/ObjectInfoImpl.h"
#include "game/shell/ShellHelpers.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "platform/win32/MessageBox.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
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
    platform::SetHeadless(true);
    platform::SetMessageBoxLogSink([](std::string_view) {});
    platform::SetMessageBoxScript({});
    LOGFILES().SetVerbose(false);
    NeedCodes::SetUpTables();
    for (const char* name : {"objectinfo.txt", "help.txt"})
        Write((std::string("init/menu/") + name).c_str(), nullptr, 0);
    MenuFileIndex().AddDirectory(ClimbingPath(fs::current_path() / "init" / "menu"));
    MenuFileIndex().Rebuild();
    // A placed animal with a few shortcomings, one of them with too many parameters.
    auto animal = std::make_shared<GameObject>("zebra", "animal", false);
    animal->SetId(5);
    animal->AddBoolVariable("animal", true);
    animal->AddFloatVariable("useforage", 2.0f);
    animal->AddLongVariable("minbirth", 1);
    animal->AddLongVariable("maxbirth", 3);
    GAMEOBJECTMANAGER().AddObject(animal);
    MessageSystemImpl& messages = MESSAGESYSTEM();
    messages.AddObjectMessage(u"nofood", 5);
    messages.AddObjectMessage2(u"riskdeadofsenility", 5, 9, u"Zebra");
    messages.AddObjectMessage(u"cold", 5);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (const char* name : {"objectinfo.txt", "help.txt"})
        Write((std::string("init/menu/") + name).c_str(), data, size);

    ObjectInfoImpl& info = OBJECTINFO();
    info.Init();
    info.ShowObject("zebra", "animal", false, 5);
    info.Refresh(false);
    info.RefreshTimed();
    for (uint8_t row = 0; row < 6; ++row)
    {
        info.ShowRating(row, row % 2 == 1, u"x", 3.0f, 6.0f, 100, true, 50);
        info.ShowScale(row, static_cast<uint8_t>(row * 40), 20, 80);
    }
    info.ShowShortcomings();
    info.StartFoodProductionMode(false);
    info.IncreasePressed(nullptr);
    info.DecreasePressed(nullptr);
    info.ShowCell(1.0e9f, -1.0e9f);
    info.SetFenceLength(3.0f);
    info.Close();
    info.Destroy();

    GUIHelpImpl& help = GUIHELP();
    help.Init();
    help.ShowObjectHelp(5);
    help.ShowObjectHelp(77);
    help.Hide();
    help.Shutdown();

    // Layers left by refused builds go too.
    while (GUI().GetLayers().GetCount() > 0)
        GUI().RemoveLayer(GUI().GetLayers().GetAt(0));
    GUI().Update();
    platform::ClearShownMessageBoxes();
    return 0;
}
