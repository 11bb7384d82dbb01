// The last-game file: its folder below the program's folder, the existence tests, and writing
// and reading it through the main GUI's recording host.
#include "game/hud/GUIMainImpl.h"
#include "game/hud/tests/HudTestSupport.h"
#include "game/menus/LastGame.h"
#include "game/shell/DefinitionFiles.h"
#include "game/shell/ShellHelpers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
class LastGameTest : public hudtest::HudTest
{
protected:
    void SetUp() override
    {
        HudTest::SetUp();
        saveFolder = "lastgame_test_save_" + std::to_string(::getpid());
        fs::remove_all(SavePath());
        fs::create_directories(SavePath());
        shell::GetDefinitionValues().saveFolders = {saveFolder, "other"};
    }
    void TearDown() override
    {
        fs::remove_all(SavePath());
        HudTest::TearDown();
    }
    fs::path SavePath() const { return fs::path(shell::ExecutableFolder()) / saveFolder; }

    std::string saveFolder;
};
} // namespace

TEST_F(LastGameTest, LiesInTheFirstSaveFolderBelowTheProgramWhateverTheCurrentFolder)
{
    EXPECT_EQ(LastGameFolder(), shell::ExecutableFolder() + "\\" + saveFolder);
    EXPECT_EQ(LastGameFolderW(), shell::ExecutableFolderW() + u"\\" +
                                     std::u16string(saveFolder.begin(), saveFolder.end()));
    EXPECT_FALSE(LastGameExists());
    EXPECT_FALSE(LastGameExistsW());
    std::ofstream(SavePath() / "last.lst") << "x";
    // The working folder is the test's scratch folder, not the program's.
    ASSERT_NE(fs::current_path(), fs::path(shell::ExecutableFolder()));
    EXPECT_TRUE(LastGameExists());
    EXPECT_TRUE(LastGameExistsW());
    // A save folder written with a trailing backslash still gives one before the name.
    shell::GetDefinitionValues().saveFolders = {saveFolder + "\\"};
    EXPECT_TRUE(LastGameExists());
    EXPECT_TRUE(LastGameExistsW());
    // Only the first save folder counts.
    shell::GetDefinitionValues().saveFolders = {"other", saveFolder};
    EXPECT_FALSE(LastGameExists());
}

TEST_F(LastGameTest, WritesThroughTheSaveGameAndTellsOfAFailure)
{
    ASSERT_TRUE(InitMainGUI());
    TakeBoxes();
    EXPECT_TRUE(WriteLastGame());
    EXPECT_TRUE(TakeBoxes().empty());
    saveResult = false;
    EXPECT_FALSE(WriteLastGame());
    EXPECT_EQ(TakeBoxes(),
              std::vector<std::string>{"Warning: The game could not be saved as last.lst."});
    const std::u16string save = u"save last.lst|" + LastGameFolderW();
    EXPECT_EQ(hostCalls, (std::vector<std::u16string>{save, save}));
}

TEST_F(LastGameTest, ReadsOnlyAnExistingFile)
{
    ASSERT_TRUE(InitMainGUI());
    EXPECT_FALSE(ReadLastGame());
    EXPECT_TRUE(hostCalls.empty());
    std::ofstream(SavePath() / "last.lst") << "x";
    EXPECT_TRUE(ReadLastGame());
    loadResult = false;
    EXPECT_FALSE(ReadLastGame());
    const std::u16string load = u"load last.lst|" + LastGameFolderW();
    EXPECT_EQ(hostCalls, (std::vector<std::u16string>{load, load}));
}
