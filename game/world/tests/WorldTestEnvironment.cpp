/*
 * Prepares the process in which the game-object tests run and offers them helpers. The gtest
 * environment registered here runs before the first test; its first step calls WorkFolder, whose
 * first call builds the scratch folder and makes it the current directory, while later calls
 * return the same path. The store helpers replace the global DATA() with a fresh store, so a test
 * calls one before it reads definitions, and the box and log helpers read back what the game code
 * reported.
 */
#include "game/world/tests/WorldTestEnvironment.h"

#include "game/ai/AnimCodes.h"
#include "game/ai/NeedCodes.h"
#include "game/data/ObjectDefinitionStore.h"
#include "game/graphics/GraphicDataImpl.h"
#include "game/shell/ShellHelpers.h"
#include "game/graphics/tests/GroundCastFolder.h"
#include "platform/win32/MessageBox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace fs = std::filesystem;

namespace worldtest
{
namespace
{
class Environment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        WorkFolder();
        platform::SetHeadless(true);
        platform::SetMessageBoxLogSink([](std::string_view) {});
        shell::RegisterVariantNames();
        AnimCodes::_Initialize();
        NeedCodes::SetUpTables();
    }
    void TearDown() override
    {
        std::error_code ec;
        // The process leaves the folder before deleting it, as some systems refuse to remove the
        // current directory. The error_code overloads keep a failed clean-up from throwing.
        fs::current_path(fs::temp_directory_path(), ec);
        fs::remove_all(WorkFolder(), ec);
    }
};

const ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new Environment);
} // namespace

const std::string& WorkFolder()
{
    static const std::string folder = [] {
        std::string pattern = (fs::temp_directory_path() / "tamber_world_XXXXXX").string();
        // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable
        // string.
        if (!::mkdtemp(pattern.data()))
            std::abort();
        fs::create_directories(fs::path(pattern) / "Logging");
        fs::create_directories(fs::path(pattern) / "init");
        fs::copy_file(fs::path(FixtureFolder()) / "init" / "distance.ini",
                      fs::path(pattern) / "init" / "distance.ini");
        fs::current_path(pattern);
        return pattern;
    }();
    return folder;
}

std::string FixtureFolder()
{
    return std::string(TAMBER_SOURCE_DIR) + "/game/data/tests/fixtures";
}

void UseFixtureStore()
{
    DATA() = ObjectDefinitionStore(FixtureFolder());
    DATA().AddObjectDirectory("init");
    DATA().AddDataTypeDirectory("init");
    DATA().Init();
}

void UseWorldStore()
{
    DATA() = ObjectDefinitionStore(std::string(TAMBER_TEST_DIR) + "/fixtures");
    DATA().AddObjectDirectory("init");
    DATA().AddDataTypeDirectory("init");
    DATA().Init();
    gametest::UseGroundCastFolder(WorkFolder());
}

int CountBoxes(std::string_view text)
{
    int count = 0;
    for (const std::string& box : platform::ShownMessageBoxes())
        if (box.find(text) != std::string::npos)
            ++count;
    return count;
}

void ClearBoxes()
{
    platform::ClearShownMessageBoxes();
}

std::string LogText(const std::string& file)
{
    std::ifstream in(WorkFolder() + "/Logging/" + file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
} // namespace worldtest
