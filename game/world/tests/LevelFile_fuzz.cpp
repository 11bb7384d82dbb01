// libFuzzer target: loading a level file ("input.krv") into a running game made from the world
// fixtures: the save-game reader's level branch (the level name from the file name, the level's
// own finishing steps). After each input the game is reset to the small map.
#include "game/ai/AnimCodes.h"
#include "game/ai/NeedCodes.h"
#include "game/data/Conversions.h"
#include "game/data/ObjectDefinitionStore.h"
#include "game/editor/LeveleditorImpl.h"
#include "game/graphics/GraphicDataImpl.h"
#include "game/shell/ShellHelpers.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/LoadSaveImpl.h"
#include "game/world/World.h"
#include "platform/win32/MessageBox.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
std::string g_Folder;

void FreshGame()
{
    GAMEOBJECTMANAGER().DestroyAllObjects();
    GameObject::ClearObjectNameCounters();
    GameObjectManager::SetMaxId(0);
    XMLDOCUMENT().SetLevelName(u"");
    if (!WORLD().Initialize(1, 9, 200.0f))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::string folder = (fs::temp_directory_path() / "tamber_fuzz_XXXXXX").string();
    if (!::mkdtemp(folder.data()))
        std::abort();
    fs::create_directories(fs::path(folder) / "Logging");
    fs::create_directories(fs::path(folder) / "init");
    fs::copy_file(fs::path(TAMBER_SOURCE_DIR) / "game/data/tests/fixtures/init/distance.ini",
                  fs::path(folder) / "init" / "distance.ini");
    fs::current_path(folder);
    g_Folder = folder;
    platform::SetHeadless(true);
    platform::SetMessageBoxLogSink([](std::string_view) {});
    shell::RegisterVariantNames();
    AnimCodes::_Initialize();
    NeedCodes::SetUpTables();
    DATA() = ObjectDefinitionStore(std::string(TAMBER_TEST_DIR) + "/fixtures");
    DATA().AddObjectDirectory("init");
    DATA().AddDataTypeDirectory("init");
    DATA().Init();
    // The fixture's ground surfaces as a cast folder.
    fs::create_directories(fs::path(folder) / "cast" / "ground");
    for (const char* name :
         {"grass", "rocksoutheast", "rockeast", "rocknortheast", "rocknorth", "snow"})
        std::ofstream(fs::path(folder) / "cast" / "ground" / (std::string(name) + ".bmp")) << "BM";
    GRAPHICDATA().AddRootFolder("cast");
    GRAPHICDATA().Initialize();
    LEVELEDITOR().SetActive(false);
    FreshGame();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (FILE* file = std::fopen("input.krv", "wb"))
    {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    XMLDOCUMENT().Load(u"input.krv", NarrowToWide(g_Folder));
    FreshGame();
    platform::ClearShownMessageBoxes(); // headless boxes are kept in memory
    return 0;
}
