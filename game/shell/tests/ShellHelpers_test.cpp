/*
 * Checks the shell's free helper functions, mostly by comparing their results with literal values.
 * Tests that touch files first create a TempWorkingFolder, which makes relative paths resolve
 * inside a private folder. The variant names and the cursor counter outlive a single call, so the
 * tests using them put them back before they end.
 */
#include "game/data/Conversions.h"
#include "game/shell/ShellHelpers.h"
#include "platform/win32/Cursor.h"
#include "ShellTestSupport.h"

#include <cmath>

using namespace shell;

TEST(ShellHelpers, ExecutableNameAndFolderOfAModulePath)
{
    EXPECT_EQ(FileNameOfPath("C:\\Games\\zoo\\game.exe"), "game.exe");
    EXPECT_EQ(FolderOfPath("C:\\Games\\zoo\\game.exe"), "C:\\Games\\zoo");
    // The expected name is the test binary's own, so renaming that build target means changing
    // this line and the next.
    EXPECT_EQ(ExecutableFileName(), "game_shell_tests");
    EXPECT_EQ(ExecutableFileNameW(), u"game_shell_tests");
    EXPECT_FALSE(ExecutableFolder().empty());
}

TEST(ShellHelpers, IconFileOfAModulePath)
{
    EXPECT_EQ(IconFileOfModule("C:\\Games\\zoo\\game.exe"), "C:\\Games\\zoo\\game.ico");
    EXPECT_EQ(IconFileOfModule("/opt/zoo/tamberlund2"), "/opt/zoo/tamberlund2.ico");
    // A dot in a folder name is not the file's extension.
    EXPECT_EQ(IconFileOfModule("/home/a.b/zoo/tamberlund2"), "/home/a.b/zoo/tamberlund2.ico");
    // Only the last dot starts the extension: "game.v2" stays whole and just "exe" is replaced.
    EXPECT_EQ(IconFileOfModule("game.v2.exe"), "game.v2.ico");
}

TEST(ShellHelpers, FileExistsJoinsFolderAndName)
{
    TempWorkingFolder work;
    work.Write("a.def", "x");
    work.Write("data/b.def", "y");
    EXPECT_TRUE(FileExists("a.def", "."));
    // A backslash works as separator, and the folder may come with or without one at its end; both
    // calls find data/b.def.
    EXPECT_TRUE(FileExists("b.def", "data\\"));
    EXPECT_TRUE(FileExists("b.def", "data"));
    EXPECT_FALSE(FileExists("b.def", "."));
}

TEST(ShellHelpers, LoggingFilePathTakesBareFileNamesOnly)
{
    // Both slashes, a drive colon, a control character and ".." are refused, even the
    // harmless-looking "a..b", while a space inside the name is accepted.
    const struct
    {
        const char* name;
        const char* path; // empty: refused
    } cases[] = {
        {"events.rec", "logging\\events.rec"},
        {"run 2", "logging\\run 2"},
        {"", ""},
        {"..", ""},
        {"..\\..\\x", ""},
        {"../x", ""},
        {"a..b", ""},
        {"sub\\x", ""},
        {"sub/x", ""},
        {"\\x", ""},
        {"/tmp/x", ""},
        {"C:x", ""},
        {"C:\\x", ""},
        {"a\tb", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LoggingFilePath(c.name), c.path) << c.name;
}

TEST(ShellHelpers, DeleteFilesWithExtensionComparesTheLowerCasedLastExtension)
{
    TempWorkingFolder work;
    // Only the first two names should go: "z.nsb.bak" ends in "bak", and "sub.nsb" is a folder,
    // which must survive with its content.
    for (const char* name : {"shader/x.NSB", "shader/y.nsb", "shader/z.nsb.bak", "shader/w.nsf",
                             "shader/sub.nsb/keep.txt"})
        work.Write(name, "1");
    DeleteFilesWithExtension("shader", "nsb");
    EXPECT_FALSE(std::filesystem::exists(work.folder / "shader/x.NSB"));
    EXPECT_FALSE(std::filesystem::exists(work.folder / "shader/y.nsb"));
    EXPECT_TRUE(std::filesystem::exists(work.folder / "shader/z.nsb.bak"));
    EXPECT_TRUE(std::filesystem::exists(work.folder / "shader/w.nsf"));
    EXPECT_TRUE(std::filesystem::exists(work.folder / "shader/sub.nsb/keep.txt"));
    // The caller's working folder must be the same after the call, since other relative paths
    // depend on it.
    EXPECT_EQ(std::filesystem::current_path(), work.folder);
    // An empty or missing folder must be tolerated; an exception from either call would fail the
    // test.
    DeleteFilesWithExtension("", "nsb");
    DeleteFilesWithExtension("missing", "nsb");
}

TEST(ShellHelpers, NumbersAsWideText)
{
    // Six significant digits are kept, so 1234.5678 is rounded to 1234.57.
    EXPECT_EQ(ToWString(1234.5678f), u"1234.57");
    EXPECT_EQ(ToWString(0.5f), u"0.5");
    EXPECT_EQ(ToWString(2000.0f), u"2000");
    // A uint8_t is a character type to C++ streams, so this guards against printing character 2
    // instead of the digit.
    EXPECT_EQ(ToWString(uint8_t(2)), u"2");
    // The value is above 2147483647 and would turn negative if it passed through a signed 32-bit
    // integer.
    EXPECT_EQ(ToWString(uint32_t(4000000000u)), u"4000000000");
    // The literal is split because "f" is a hex digit and would otherwise be read as part of the
    // \xE4 escape.
    EXPECT_EQ(ToWideText("K\xE4" "fig"), u"K\u00E4fig");
}

TEST(ShellHelpers, WrapAngleBringsAnglesIntoZeroToTwoPi)
{
    const float twoPi = static_cast<float>(2.0 * (4.0 * std::atan(1.0)));
    float a = -0.5f;
    WrapAngle(a);
    EXPECT_FLOAT_EQ(a, twoPi - 0.5f);
    a = 7.0f;
    WrapAngle(a);
    EXPECT_FLOAT_EQ(a, 7.0f - twoPi);
    a = 1e30f; // would never move by steps of 2 pi
    WrapAngle(a);
    // Neighbouring floats near 1e30 lie about 7.6e22 apart, so only the range of the result is
    // checked.
    EXPECT_GE(a, 0.0f);
    EXPECT_LT(a, twoPi);
}

TEST(ShellHelpers, VariantNames)
{
    EXPECT_TRUE(RegisterVariantNames());
    // Ids run from 0 to 20, and the count includes unnamed ones such as 13.
    EXPECT_EQ(GetVariantNameCount(), 21u);
    EXPECT_EQ(GetVariantName(0), "default");
    EXPECT_EQ(GetVariantName(12), "decay6");
    EXPECT_EQ(GetVariantName(13), "");
    EXPECT_EQ(GetVariantName(20), "diver");
    ClearVariantNames();
    EXPECT_EQ(GetVariantNameCount(), 0u);
    EXPECT_EQ(GetVariantName(0), "");
}

TEST(ShellHelpers, VariableIdsAreInternedInLowerCase)
{
    EXPECT_EQ(VariableIdFromName("ACTOR"), VariableIdFromName("actor"));
    EXPECT_EQ(VariableIdFromName("ZooKeeperTestName"), VariableIdFromName("zookeepertestname"));
    EXPECT_NE(VariableIdFromName("actor"), VariableIdFromName("zookeepertestname"));
}

// The closing video plays with the cursor hidden, whatever the counter was before (shown, or
// already lowered by a screen), and the counter is back where it was afterwards.
TEST(ShellHelpers, CursorIsHiddenWhileTheClosingVideoPlays)
{
    // With 0 the helper itself has to bring the counter below zero; with 2 it starts at -2 and
    // must return to exactly that.
    for (int lowered : {0, 2})
    {
        platform::ResetCursorState();
        for (int i = 0; i < lowered; ++i)
            platform::ShowCursor(false);
        int during = 0;
        WithCursorHidden([&] { during = platform::GetCursorDisplayCount(); });
        EXPECT_LT(during, 0) << lowered;
        EXPECT_EQ(platform::GetCursorDisplayCount(), -lowered) << lowered;
    }
    platform::ResetCursorState();
}
