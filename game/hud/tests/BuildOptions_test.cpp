// The build options: the bit lists following the objective settings (append, insert, erase,
// copy, set all), the availability queries, the editor's backup, and the two save-game
// sections written and read back through the save document's file, older layouts and damaged
// sections included.
#include "game/hud/BuildOptions.h"

#include "game/data/XmlDocument.h"
#include "game/world/LoadSaveImpl.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{
namespace fs = std::filesystem;

BuildBits Bits(const char* text)
{
    BuildBits bits;
    for (const char* c = text; *c; ++c)
        bits.push_back(*c == '1');
    return bits;
}

// Three settings: a lion (enabled 110, visible 101, researchable 010), a bench (011, 111, 000);
// build modes alternate open and closed by mode and setting.
BuildOptions Sample()
{
    BuildOptions options;
    options.Get(u"animal", u"lion") = {Bits("110"), Bits("101"), Bits("010")};
    options.Get(u"decoration", u"bench") = {Bits("011"), Bits("111"), Bits("000")};
    for (int mode = 0; mode < kBuildModeCount; ++mode)
        options.modes[static_cast<size_t>(mode)] = mode % 2 ? Bits("101") : Bits("011");
    return options;
}

class BuildOptionsSaveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_File = (fs::temp_directory_path() /
                  ("tamber_buildoptions_" + std::to_string(::getpid()) + ".xml"))
                     .u16string();
        Fresh(false);
    }
    void TearDown() override
    {
        XMLDOCUMENT().ClearFileBuffer();
        fs::remove(fs::path(m_File));
    }
    static void Fresh(bool loading)
    {
        XMLDOCUMENT().ClearFileBuffer();
        XMLDOCUMENT().StartSections(loading);
    }
    // Writes the document to the file and reads it back for loading.
    void ThroughFile()
    {
        XmlDocument& document = XMLDOCUMENT().GetDocument();
        ASSERT_TRUE(document.SaveXMLFile(m_File));
        Fresh(true);
        ASSERT_TRUE(document.LoadXMLFile(m_File));
        XMLDOCUMENT().StartSections(true);
    }
    static XmlDocument& Doc() { return XMLDOCUMENT().GetDocument(); }
    std::u16string m_File;
};
} // namespace

TEST(BuildOptions, SettingsAppendInsertEraseAndCopyKeepEveryListInStep)
{
    // Appending while at setting 2 of four: the new setting 4 takes setting 2's flags.
    BuildOptions options;
    options.Get(u"animal", u"lion") = {Bits("1010"), Bits("0110"), Bits("0011")};
    options.modes.fill(Bits("0010"));
    options.AppendSetting(2);
    EXPECT_EQ(options.Get(u"animal", u"lion"),
              (BuildItemOptions{Bits("10101"), Bits("01101"), Bits("00111")}));
    EXPECT_EQ(options.modes[7], Bits("00101"));

    // Inserting at 1: the new setting 1 takes the flags of the former setting 1.
    options.InsertSetting(1);
    EXPECT_EQ(options.Get(u"animal", u"lion"),
              (BuildItemOptions{Bits("100101"), Bits("011101"), Bits("000111")}));
    EXPECT_EQ(options.modes[0], Bits("000101"));

    // Erasing removes the index; an index beyond a list leaves that list alone.
    options.Get(u"decoration", u"bench") = {Bits("11"), Bits("10"), Bits("")};
    options.EraseSetting(4);
    EXPECT_EQ(options.Get(u"animal", u"lion"),
              (BuildItemOptions{Bits("10011"), Bits("01111"), Bits("00011")}));
    EXPECT_EQ(options.Get(u"decoration", u"bench"),
              (BuildItemOptions{Bits("11"), Bits("10"), Bits("")}));
    EXPECT_EQ(options.modes[3], Bits("00011"));

    // Copying between settings that a list lacks changes nothing in it.
    options.CopyFlags(0, 3);
    EXPECT_EQ(options.Get(u"animal", u"lion").enabled, Bits("10011"));
    EXPECT_EQ(options.Get(u"animal", u"lion").visible, Bits("01101"));
    EXPECT_EQ(options.Get(u"decoration", u"bench").enabled, Bits("11"));

    // Setting everything off still opens every build mode.
    options.SetAll(false, false, false);
    EXPECT_EQ(options.Get(u"animal", u"lion"),
              (BuildItemOptions{Bits("00000"), Bits("00000"), Bits("00000")}));
    for (const BuildBits& mode : options.modes)
        EXPECT_EQ(mode, Bits("11111"));
}

TEST(BuildOptions, AnItemIsAvailableOnlyEnabledVisibleAndInAnOpenBuildMode)
{
    BuildOptions options = Sample();
    struct Case
    {
        const char16_t* folder;
        const char16_t* name;
        uint16_t setting;
        bool available;
        bool researchable;
    };
    // Animals are mode 4 (open at 1 and 2), decorations mode 8 (the same).
    const Case cases[] = {
        {u"animal", u"lion", 0, false, false}, // mode closed
        {u"animal", u"lion", 1, false, true},  // not visible
        {u"animal", u"lion", 2, false, false}, // not enabled
        {u"decoration", u"bench", 1, true, false},  {u"decoration", u"bench", 2, true, false},
        {u"decoration", u"bench", 3, false, false}, // beyond the lists
        {u"Decoration", u"bench", 1, false, false}, // no build mode has the folder
        {u"animal", u"zebra", 1, false, false},     // unknown item: empty lists
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(options.IsAvailable(c.name, c.folder, c.setting), c.available)
            << std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)) << " at "
            << c.setting;
        EXPECT_EQ(options.IsResearchable(c.name, c.folder, c.setting), c.researchable);
    }
    // The unknown item was entered with three empty lists.
    EXPECT_EQ(options.items.at(u"animal").at(u"zebra"), BuildItemOptions{});
    EXPECT_EQ(BuildModeOfFolder(u"special"), 0);
    EXPECT_EQ(BuildModeOfFolder(u"foodproduction"), 10);
    EXPECT_EQ(BuildModeOfFolder(u"fence"), -1);
}

TEST(BuildOptions, TheBackupTellsChangesAndRestoresOnce)
{
    BuildOptions options = Sample();
    EXPECT_FALSE(options.Changed()); // no backup
    options.MakeBackup();
    EXPECT_FALSE(options.Changed());
    options.Get(u"animal", u"lion").visible[1] = true;
    EXPECT_TRUE(options.Changed());
    options.RestoreBackup();
    EXPECT_EQ(options.Get(u"animal", u"lion").visible, Bits("101"));
    EXPECT_TRUE(options.itemsBackup.empty());

    // A build mode's change counts too; a discarded backup restores nothing.
    options.MakeBackup();
    options.modes[5][1] = true;
    EXPECT_TRUE(options.Changed());
    options.DiscardBackup();
    EXPECT_FALSE(options.Changed());
    options.RestoreBackup();
    EXPECT_EQ(options.modes[5], Bits("111"));

    // A folder that the backup lacks is a change.
    options.MakeBackup();
    options.Get(u"plant", u"tulip");
    EXPECT_TRUE(options.Changed());
}

TEST_F(BuildOptionsSaveTest, SavedOptionsLoadBackBitForBit)
{
    const BuildOptions saved = Sample();
    ASSERT_TRUE(saved.Save(3));
    EXPECT_EQ(XMLDOCUMENT().GetStackDepth(), 0u);
    ThroughFile();

    BuildOptions loaded;
    loaded.Get(u"animal", u"lion");
    loaded.Get(u"decoration", u"bench");
    loaded.Get(u"plant", u"tulip"); // not in the save game: sized, bits cleared
    EXPECT_TRUE(loaded.Load(LoadSaveImpl::kVersion, 3));
    EXPECT_EQ(XMLDOCUMENT().GetStackDepth(), 0u);
    EXPECT_EQ(loaded.Get(u"animal", u"lion"), saved.items.at(u"animal").at(u"lion"));
    EXPECT_EQ(loaded.Get(u"decoration", u"bench"), saved.items.at(u"decoration").at(u"bench"));
    EXPECT_EQ(loaded.Get(u"plant", u"tulip").enabled, BuildBits());
    EXPECT_EQ(loaded.modes, saved.modes);

    // Loaded into a level of four settings: the size is corrected, the new bits are clear.
    XMLDOCUMENT().StartSections(true);
    EXPECT_TRUE(loaded.Load(LoadSaveImpl::kVersion, 4));
    EXPECT_EQ(loaded.Get(u"animal", u"lion").enabled, Bits("1100"));
    EXPECT_EQ(loaded.modes[1], Bits("1010"));
}

TEST_F(BuildOptionsSaveTest, OlderSavesLoadThroughEveryLayout)
{
    // Version 6: one bool per item and one per build mode.
    XmlNode* options = Doc().AddChild("buildoptions");
    XmlNode* lion = Doc().AddChild("lion", Doc().AddChild("animal", options));
    Doc().AddValue("enabled", true, lion);
    Doc().AddValue("visible", true, lion);
    XmlNode* modes = Doc().AddChild("buildmodeoptions");
    for (int mode = 0; mode < kBuildModeCount; ++mode)
        Doc().AddValue(std::to_string(mode), mode != 4, modes);
    ThroughFile();
    BuildOptions six;
    six.Get(u"animal", u"lion");
    EXPECT_TRUE(six.Load(6, 3));
    EXPECT_EQ(six.Get(u"animal", u"lion"),
              (BuildItemOptions{Bits("100"), Bits("100"), Bits("000")}));
    EXPECT_EQ(six.modes[4], Bits("000"));
    EXPECT_EQ(six.modes[5], Bits("111"));

    // Version 13: sizes and indexes, no researchable bits (even when stored).
    Fresh(false);
    options = Doc().AddChild("buildoptions");
    lion = Doc().AddChild("lion", Doc().AddChild("animal", options));
    Doc().AddValue("size", uint32_t{2}, lion);
    for (int i = 0; i < 2; ++i)
    {
        XmlNode* index = Doc().AddChild(std::to_string(i), lion);
        Doc().AddValue("enabled", i == 1, index);
        Doc().AddValue("visible", true, index);
        Doc().AddValue("researchable", true, index);
    }
    modes = Doc().AddChild("buildmodeoptions");
    for (int mode = 0; mode < kBuildModeCount; ++mode)
        Doc().AddValue(std::to_string(mode), true, modes);
    ThroughFile();
    BuildOptions thirteen;
    thirteen.Get(u"animal", u"lion").researchable = Bits("11");
    EXPECT_TRUE(thirteen.Load(13, 2));
    EXPECT_EQ(thirteen.Get(u"animal", u"lion"),
              (BuildItemOptions{Bits("01"), Bits("11"), Bits("00")}));
    XMLDOCUMENT().StartSections(true);
    EXPECT_TRUE(thirteen.Load(14, 2)); // from 14 on the stored bits count
    EXPECT_EQ(thirteen.Get(u"animal", u"lion").researchable, Bits("11"));

    // Version 4 and below: nothing changes.
    XMLDOCUMENT().StartSections(true);
    EXPECT_TRUE(thirteen.Load(4, 5));
    EXPECT_EQ(thirteen.Get(u"animal", u"lion").enabled, Bits("01"));
    EXPECT_EQ(thirteen.modes[0], Bits("11"));
}

TEST_F(BuildOptionsSaveTest, BuildModeFlagsGoToTheSettingOfTheirIndex)
{
    // Two stored flags for three settings: settings 0 and 1 get them, setting 2 stays closed.
    BuildOptions saved;
    saved.Get(u"animal", u"lion") = {Bits("11"), Bits("11"), Bits("00")};
    saved.modes.fill(Bits("01"));
    ASSERT_TRUE(saved.Save(2));
    ThroughFile();
    BuildOptions loaded;
    EXPECT_TRUE(loaded.Load(15, 3));
    for (const BuildBits& mode : loaded.modes)
        EXPECT_EQ(mode, Bits("010"));
}

TEST_F(BuildOptionsSaveTest, DamagedSectionsLoadWhatIsSoundAndLeaveTheNextSectionReadable)
{
    BuildOptions saved = Sample();
    saved.Get(u"plant", u"tulip") = {Bits("111"), Bits("111"), Bits("111")};
    ASSERT_TRUE(saved.Save(3));
    XmlNode* options = Doc().FindChild("buildoptions");
    // The lion claims far more settings than stored and lost its index 1; the bench's
    // "visible" of index 0 has the wrong type; an unknown item and folder are present.
    XmlNode* lion = Doc().FindChild("lion", Doc().FindChild("animal", options));
    Doc().Clear(lion);
    Doc().AddValue("size", uint32_t{4000000000u}, lion);
    for (int i : {0, 2})
    {
        XmlNode* index = Doc().AddChild(std::to_string(i), lion);
        Doc().AddValue("enabled", true, index);
        Doc().AddValue("visible", true, index);
        Doc().AddValue("researchable", false, index);
    }
    XmlNode* bench0 =
        Doc().FindChild("0", Doc().FindChild("bench", Doc().FindChild("decoration", options)));
    Doc().Clear(bench0);
    Doc().AddValue("enabled", true, bench0);
    Doc().AddValue("visible", std::string("yes"), bench0);
    Doc().AddChild("ghost", Doc().AddChild("nowhere", options));
    // A build mode stored as a plain value instead of a flag list.
    XmlNode* modes = Doc().FindChild("buildmodeoptions");
    Doc().Clear(modes);
    Doc().AddValue("3", 7, modes);
    Doc().AddValue("after", 42, nullptr);
    ThroughFile();

    BuildOptions loaded;
    loaded.Get(u"animal", u"lion");
    loaded.Get(u"decoration", u"bench");
    loaded.Get(u"plant", u"tulip");
    EXPECT_FALSE(loaded.Load(LoadSaveImpl::kVersion, 3));
    EXPECT_EQ(XMLDOCUMENT().GetStackDepth(), 0u);
    EXPECT_EQ(loaded.Get(u"animal", u"lion"),
              (BuildItemOptions{Bits("101"), Bits("101"), Bits("000")}));
    EXPECT_EQ(loaded.Get(u"decoration", u"bench").enabled, Bits("111")); // index 0 read to there
    EXPECT_EQ(loaded.Get(u"decoration", u"bench").visible, Bits("011"));
    EXPECT_EQ(loaded.Get(u"plant", u"tulip"),
              (BuildItemOptions{Bits("111"), Bits("111"), Bits("111")}));
    EXPECT_EQ(loaded.modes[3], Bits("000"));
    EXPECT_EQ(loaded.items.count(u"nowhere"), 0u); // sections of unknown items are not read
    int32_t after = 0;
    EXPECT_TRUE(XMLDOCUMENT().ReadValue("after", after));
    EXPECT_EQ(after, 42);

    // Without the sections the load fails and the document is left at its root.
    Fresh(true);
    EXPECT_FALSE(loaded.Load(LoadSaveImpl::kVersion, 3));
    EXPECT_EQ(XMLDOCUMENT().GetStackDepth(), 0u);
}

TEST_F(BuildOptionsSaveTest, AWriterThatCannotCreateASectionClosesWhatItOpened)
{
    // "buildoptions" exists already: the writer fails at once.
    Doc().AddChild("buildoptions");
    EXPECT_FALSE(Sample().Save(3));
    EXPECT_EQ(XMLDOCUMENT().GetStackDepth(), 0u);

    // Two item names that come out as the same section name: the second cannot be created
    // while "buildoptions" and the folder are open; both are closed again.
    Fresh(false);
    BuildOptions clash = Sample();
    clash.Get(u"animal", u"\u016Cion") = {Bits("111"), Bits("111"), Bits("111")};
    EXPECT_FALSE(clash.Save(3));
    EXPECT_EQ(XMLDOCUMENT().GetStackDepth(), 0u);
    EXPECT_TRUE(XMLDOCUMENT().WriteLong("after", 1));
    EXPECT_NE(Doc().FindChild("buildoptions"), nullptr);
    int32_t after = 0;
    EXPECT_NE(Doc().ReadValue("after", after), nullptr);
}
