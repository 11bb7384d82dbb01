// libFuzzer target: continuing the last game, "last.lst" in the first save folder below the
// program's folder, read through the save game into a running game made from the world
// fixtures. After each input the game is reset to the small map.
#include "game/ai/AnimCodes.h"
#include "game/ai/NeedCodes.h"
#include "game/data/ObjectDefinitionStore.h"
#include "game/editor/LeveleditorImpl.h"
#include "game/graphics/GraphicDataImpl.h"
#include "game/menus/LastGame.h"
#include "game/shell/DefinitionFiles.h"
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
fs::path g_SaveFolder;

// Runs once at start-up and again after each input, so no objects, name counters, highest id or
// level name carry over and a finding can be repeated from its one input. A world that refuses to
// initialise aborts, which libFuzzer reports as a crash.
void FreshGame()
{
    GAMEOBJECTMANAGER().DestroyAllObjects();
    GameObject::ClearObjectNameCounters();
    GameObjectManager::SetMaxId(0);
    XMLDOCUMENT().SetLevelName(u"");
    if (!WORLD().Initialize(1, 9, 200.0f))
        std::abort();
}

void RemoveSaveFolder()
{
    // The error_code overload does not throw on a failed removal; an exception leaving an atexit
    // handler would end in std::terminate.
    std::error_code error;
    fs::remove_all(g_SaveFolder, error);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // mkdtemp overwrites the six X's in place, so the name has to be in a writable string.
    std::string folder = (fs::temp_directory_path() / "tamber_fuzz_XXXXXX").string();
    if (!::mkdtemp(folder.data()))
        std::abort();
    fs::create_directories(fs::path(folder) / "Logging");
    fs::create_directories(fs::path(folder) / "init");
    fs::copy_file(fs::path(TAMBER_SOURCE_DIR) / "game/data/tests/fixtures/init/distance.ini",
                  fs::path(folder) / "init" / "distance.ini");
    fs::current_path(folder);
    // The last game always lies below the program's folder.
    const std::string saveFolder = "lastgame_fuzz_save_" + std::to_string(::getpid());
    // The process id keeps fuzzers running in parallel from the same program folder out of each
    // other's last.lst.
    g_SaveFolder = fs::path(shell::ExecutableFolder()) / saveFolder;
    fs::create_directories(g_SaveFolder);
    // g_SaveFolder was constructed before this registration, so the handler runs before its
    // destructor.
    std::atexit(RemoveSaveFolder);
    // Has to be the same name as in g_SaveFolder, or ReadLastGame would look elsewhere than where
    // the inputs are written.
    shell::GetDefinitionValues().saveFolders = {saveFolder};
    platform::SetHeadless(true);
    platform::SetMessageBoxLogSink([](std::string_view) {});
    shell::RegisterVariantNames();
    AnimCodes::_Initialize();
    NeedCodes::SetUpTables();
    DATA() = ObjectDefinitionStore(std::string(TAMBER_SOURCE_DIR) + "/game/world/tests/fixtures");
    DATA().AddObjectDirectory("init");
    DATA().AddDataTypeDirectory("init");
    DATA().Init();
    fs::create_directories(fs::path(folder) / "cast" / "ground");
    // Each file holds just the two signature bytes of a bitmap, with no header or pixels. Each
    // stream is a temporary that closes at once, so the files are complete before the graphic data
    // initialises.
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
    // "wb" truncates, so a short input keeps no tail of a longer one before it; an empty input
    // still leaves an existing file of zero bytes.
    if (FILE* file = std::fopen((g_SaveFolder / kLastGameFile).c_str(), "wb"))
    {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    // The result is ignored because refusing a malformed file is a normal outcome.
    ReadLastGame();
    FreshGame();
    platform::ClearShownMessageBoxes(); // headless boxes are kept in memory
    return 0;
}
