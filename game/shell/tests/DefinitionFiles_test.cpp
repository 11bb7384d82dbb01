/*
 * Checks how the definition file is chosen from the executable's name, how its values mix with the
 * defaults, and how custom.def governs save compression. Each test writes small files into a
 * temporary working folder, calls the reader and looks at the shared definition values. As those
 * values outlive a test, the fixture resets them before and after each one.
 */
#include "game/shell/DefinitionFiles.h"
#include "ShellTestSupport.h"
#include "game/world/LoadSaveImpl.h"

using namespace shell;

namespace
{
struct DefinitionTest : ::testing::Test
{
    TempWorkingFolder work;
    void SetUp() override { ResetDefinitionValues(); }
    void TearDown() override { ResetDefinitionValues(); }
};
} // namespace

TEST_F(DefinitionTest, FileNamedAfterTheExecutable)
{
    struct Case
    {
        const char* exe;
        const char* def;
    };
    // Only the last extension is replaced, so my.game.exe keeps its inner dot, and a name without
    // one has .def appended.
    for (const Case& c : {Case{"game.exe", "game.def"}, Case{"my.game.exe", "my.game.def"},
                          Case{"game", "game.def"}})
    {
        // Without this reset the "de" read in the round before would satisfy the language check
        // even if nothing were read.
        ResetDefinitionValues();
        work.Write(c.def, "lang=de\n");
        EXPECT_TRUE(ReadDefinitionFile(c.exe)) << c.exe;
        EXPECT_EQ(GetDefinitionValues().definitionFilePath, c.def);
        EXPECT_EQ(GetDefinitionValues().languageCode, "de");
        std::filesystem::remove(work.folder / c.def);
    }
}

TEST_F(DefinitionTest, GivenFolderListsReplaceTheDefaultsAndAbsentOnesKeepThem)
{
    work.Write("game.def", "lang=en\napplicationname=Zoo\ninitpath=init,init2\ntextpath=\n"
                           "castpath=gfx\n");
    ASSERT_TRUE(ReadDefinitionFile("game.exe"));
    const DefinitionValues& v = GetDefinitionValues();
    EXPECT_EQ(v.applicationName, "Zoo");
    EXPECT_EQ(v.initFolders, (std::vector<std::string>{"init", "init2"}));
    EXPECT_EQ(v.castFolders, (std::vector<std::string>{"gfx"}));
    // The INI reader makes no key of a line without values: the default stays.
    EXPECT_EQ(v.textFolders, (std::vector<std::string>{"text"}));
    // The audio and save paths have no line in the file at all, unlike textpath, which has an
    // empty one.
    EXPECT_EQ(v.audioFolders, (std::vector<std::string>{"audio"}));
    EXPECT_EQ(v.saveFolders, (std::vector<std::string>{"save"}));
    ASSERT_NE(GetDefinitionDocument(), nullptr);
}

TEST_F(DefinitionTest, VersionDefStandsInButTheResultStaysFalse)
{
    EXPECT_FALSE(ReadDefinitionFile("game.exe")); // nothing at all: defaults
    EXPECT_EQ(GetDefinitionValues().applicationName, "Tamberlund 2");
    EXPECT_EQ(GetDefinitionValues().initFolders, (std::vector<std::string>{"init"}));
    EXPECT_EQ(GetDefinitionDocument(), nullptr);

    ResetDefinitionValues();
    work.Write("version.def", "lang=fr\nlevelpath=lv\n");
    EXPECT_FALSE(ReadDefinitionFile("game.exe"));
    EXPECT_EQ(GetDefinitionValues().definitionFilePath, "version.def");
    EXPECT_EQ(GetDefinitionValues().languageCode, "fr");
    EXPECT_EQ(GetDefinitionValues().levelFolders, (std::vector<std::string>{"lv"}));
}

TEST_F(DefinitionTest, CustomDefSwitchesCompressionOffOnlyWithTheExactKey)
{
    LoadSaveImpl& saveGame = XMLDOCUMENT();
    // Starts from off, so that the check below proves the call switches compression on.
    saveGame.SetCompression(false);
    EXPECT_TRUE(ReadCustomDefinition()); // no file: compression on
    EXPECT_TRUE(saveGame.GetCompression());
    // Neither line counts: the first differs in case, the second has a letter too many.
    work.Write("settings/custom.def", "NoCompression\nnocompressionx\n");
    EXPECT_TRUE(ReadCustomDefinition());
    EXPECT_TRUE(saveGame.GetCompression());
    work.Write("settings/custom.def", "devtools\nnocompression\n");
    EXPECT_FALSE(ReadCustomDefinition());
    EXPECT_FALSE(saveGame.GetCompression());
    // The fixture resets only the definition values, so compression is put back here.
    saveGame.SetCompression(true);
}
