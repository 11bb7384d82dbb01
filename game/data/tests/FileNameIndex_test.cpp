/*
 * Checks an index that tells in which of its added directories a file name lies. Directories are
 * only noted when added; Rebuild lists their files, and FindDirectory answers from that listing
 * until the next Rebuild. The fixture builds a real folder tree below the program's folder and
 * removes it after each test.
 */
#include "game/data/FileNameIndex.h"
#include "game/shell/ShellHelpers.h"

#include "game/data/tests/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
// Directories of the index live below the program's folder, as in the game.
class FileNameIndexTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test programs that run at the same time out of each other's
        // folders.
        root = "fni_test_" + std::to_string(::getpid());
        base = fs::path(shell::ExecutableFolder()) / root;
        fs::remove_all(base);
        for (const char* dir : {"init/menu", "mod/menu", "mod/menu/sub", "empty"})
            fs::create_directories(base / dir);
        datatest::WriteBytes((base / "init/menu/Main.Layout").string(), "x");
        datatest::WriteBytes((base / "init/menu/shared.txt").string(), "x");
        datatest::WriteBytes((base / "mod/menu/shared.txt").string(), "x");
        datatest::WriteBytes((base / "mod/menu/noext").string(), "x");
        datatest::WriteBytes((base / "mod/menu/sub/hidden.txt").string(), "x");
    }
    void TearDown() override { fs::remove_all(base); }

    // Paths are built with backslashes, and the index must return them in exactly the form in
    // which they were added.
    std::string Dir(const char* relative) const { return root + "\\" + relative; }

    std::string root;
    fs::path base;
};
} // namespace

TEST_F(FileNameIndexTest, FindsTheFolderOfANameWhateverItsCase)
{
    FileNameIndex index;
    EXPECT_EQ(index.FindDirectory("main.layout"), ""); // no folders
    index.AddDirectory(Dir("init\\menu"));
    // A directory that does not exist must not stop Rebuild: the files of the one added after it
    // are still found.
    index.AddDirectory(Dir("missing"));
    index.AddDirectory(Dir("mod\\menu"));
    index.AddDirectory(Dir("empty"));
    EXPECT_EQ(index.FindDirectory("main.layout"), ""); // nothing listed before Rebuild
    index.Rebuild();
    EXPECT_EQ(index.FindDirectory("MAIN.LAYOUT"), Dir("init\\menu"));
    EXPECT_EQ(index.FindDirectory("Shared.txt"), Dir("mod\\menu")); // the later one wins
    EXPECT_EQ(index.FindDirectory("NoExt"), Dir("mod\\menu"));
    // Not found: the first folder added.
    EXPECT_EQ(index.FindDirectory("nowhere.txt"), Dir("init\\menu"));
    EXPECT_EQ(index.FindDirectory("hidden.txt"), Dir("init\\menu")); // subfolders are not listed
    // The folder "sub" lies in mod\menu, so getting init\menu back shows the fallback and not a
    // match.
    EXPECT_EQ(index.FindDirectory("sub"), Dir("init\\menu"));

    datatest::WriteBytes((base / "empty/late.txt").string(), "x");
    // The file exists on disk by now, but the listing is older, so the fallback is returned.
    EXPECT_EQ(index.FindDirectory("late.txt"), Dir("init\\menu"));
    index.Rebuild();
    EXPECT_EQ(index.FindDirectory("late.txt"), Dir("empty"));
}

TEST_F(FileNameIndexTest, TheFourIndexesAreProcessWide)
{
    EXPECT_EQ(&MenuFileIndex(), &MenuFileIndex());
    EXPECT_NE(&MenuFileIndex(), &TextFileIndex());
    EXPECT_NE(&LevelFileIndex(), &InitFileIndex());
    EXPECT_EQ(MenuFileIndex().GetBaseDirectory(), shell::ExecutableFolder());
}
