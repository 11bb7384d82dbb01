/*
 * Checks the text tables behind the language lookups: reading tab-separated UTF-16 files, merging
 * directories, folding keys, falling back for missing labels, filling in arguments and saving. The
 * tests share the one object from LANGUAGE(), so each loads or clears the tables before it relies
 * on them. Lookups go to the folder chosen by SelectFolder, and its result needs checking because
 * a failed call leaves lookups in the previous folder. Files are written and read back in the
 * scratch working folder.
 */
#include "game/gui/LanguageImpl.h"

#include "game/data/LogFiles.h"
#include "game/gui/tests/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using guitest::ReadBytes;
using guitest::Utf16File;
using guitest::WriteBytes;

namespace
{
const std::string kFixtures = std::string(TAMBER_TEST_DIR) + "/fixtures/text";
const std::string kFirst = kFixtures + "/first";
const std::string kSecond = kFixtures + "/second";

// The tables of both fixture directories, the first of the list winning.
LanguageImpl& LoadedFixtures()
{
    LanguageImpl& language = LANGUAGE();
    // EXPECT_TRUE rather than ASSERT_TRUE, which cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(language.LoadFromDirectories("en", {kFirst, kSecond}));
    return language;
}

std::string Narrow(std::u16string_view text)
{
    // Cuts each unit to a single byte, which is enough for the ASCII labels in failure messages.
    return std::string(text.begin(), text.end());
}

// Starts at byte 2 to step over the byte-order mark and drops an odd last byte, so FF FE 41 00
// gives "A". The casts to unsigned char matter where char is signed: a low byte of C4 would
// otherwise turn negative and fill the upper half of the unit with ones.
std::u16string FileText(const std::string& path)
{
    const std::string bytes = ReadBytes(path);
    std::u16string text;
    for (size_t at = 2; at + 1 < bytes.size(); at += 2)
        text += static_cast<char16_t>(static_cast<unsigned char>(bytes[at]) |
                                      static_cast<unsigned char>(bytes[at + 1]) << 8);
    return text;
}
} // namespace

// The name "en" picks en.txt in each directory, and the earlier directory in the list wins for a
// label that both define. A load replaces the previous tables instead of adding to them.
TEST(LanguageTables, SeveralDirectoriesTheFirstWinning)
{
    LanguageImpl& language = LoadedFixtures();
    ASSERT_TRUE(language.SelectFolder(u"Global"));
    // Both directories define "Shared": every text comes from the first.
    const LanguageEntry& shared = language.FindEntry(u"Shared");
    EXPECT_EQ(shared.textual, u"from first");
    EXPECT_EQ(shared.textualplural, u"from firsts");
    EXPECT_EQ(shared.hint, u"first hint");
    EXPECT_EQ(shared.audio, u"first.wav");
    EXPECT_EQ(shared.description, u"first description");
    // Only the second has this one; its quotes are gone.
    EXPECT_EQ(language.GetText(u"OnlySecond"), u"Only in second");
    // A directory without the file is passed over.
    EXPECT_TRUE(language.LoadFromDirectories("en", {"nowhere", kSecond}));
    ASSERT_TRUE(language.SelectFolder(u"global"));
    // The text changes from the first directory's to the second's, so nothing of the earlier load
    // is left.
    EXPECT_EQ(language.GetText(u"Shared"), u"from second");

    std::string name;
    std::vector<std::string> directories;
    language.GetLanguageAndDirectories(name, directories);
    EXPECT_EQ(name, "en");
    // The list comes back as it was passed, including the directory that had no file.
    EXPECT_EQ(directories, (std::vector<std::string>{"nowhere", kSecond}));

    // An empty list fails and also drops the tables that were loaded before; the same goes for a
    // language found in none of the directories.
    EXPECT_FALSE(language.LoadFromDirectories("en", {}));
    EXPECT_FALSE(language.IsLoaded());
    EXPECT_FALSE(language.LoadFromDirectories("fr", {kFirst, kSecond}));
    EXPECT_FALSE(language.SelectFolder(u"Global"));
}

// Folder names and labels are compared after folding, and only the letters A to Z are folded.
TEST(LanguageTables, KeysFoldOnlyAToZ)
{
    LanguageImpl& language = LoadedFixtures();
    for (const char16_t* folder : {u"Global", u"GLOBAL", u"global", u"gLoBaL"})
    {
        ASSERT_TRUE(language.SelectFolder(folder)) << Narrow(folder);
        EXPECT_EQ(language.GetText(u"ANIMAL"), u"Animal");
        EXPECT_EQ(language.GetText(u"animal"), u"Animal");
    }
    // Capital and small umlauts are different labels.
    EXPECT_EQ(language.GetText(u"zebra_\u00c4"), u"upper umlaut");
    // The ASCII part folds to "zebra_" in both lookups, so the umlaut alone decides which entry is
    // found.
    EXPECT_EQ(language.GetText(u"ZEBRA_\u00e4"), u"lower umlaut");
    // "@" and "[" are the characters just before A and just after Z, so they would expose a range
    // that is one too wide.
    EXPECT_EQ(LanguageImpl::FoldKey(u"AZaz@[\u00c4"), u"azaz@[\u00c4");
}

TEST(LanguageTables, PresentAndMissingLabels)
{
    LanguageImpl& language = LoadedFixtures();
    ASSERT_TRUE(language.SelectFolder(u"Global"));
    EXPECT_TRUE(language.HasText(u"Animal"));
    EXPECT_TRUE(language.HasTextPlural(u"Animal"));
    EXPECT_TRUE(language.HasHint(u"Animal"));
    EXPECT_FALSE(language.HasAudio(u"Animal"));
    EXPECT_EQ(language.GetTextPlural(u"Animal"), u"Animals");

    // A missing label reads as itself, exactly as passed, with an empty plural.
    EXPECT_EQ(language.GetText(u"Missing Label"), u"Missing Label");
    EXPECT_EQ(language.GetHint(u"Missing Label"), u"Missing Label");
    EXPECT_EQ(language.GetAudio(u"Missing Label"), u"Missing Label");
    EXPECT_EQ(language.GetDescription(u"Missing Label"), u"Missing Label");
    EXPECT_EQ(language.GetTextPlural(u"Missing Label"), u"");
    EXPECT_FALSE(language.HasText(u"Missing Label"));
    // The two addresses are equal because the missing labels share one empty entry.
    EXPECT_EQ(&language.FindEntryOrEmpty(u"Missing Label"), &language.FindEntryOrEmpty(u"Other"));

    // An absent folder keeps the previous one for lookups.
    EXPECT_FALSE(language.SelectFolder(u"NoSuchFolder"));
    EXPECT_EQ(language.GetText(u"Animal"), u"Animal");
    EXPECT_TRUE(language.HasText(u"Animal"));

    // Without tables the fallback entry comes back unchanged.
    language.Clear();
    // The fallback entry still holds the label of the last failed lookup above. Clear does not
    // reset it, and without tables GetText does not write "Another" into it.
    EXPECT_EQ(language.GetText(u"Another"), u"Missing Label");
    EXPECT_FALSE(language.HasText(u"Animal"));
}

// An argument replaces the first "#" of the text, and a second argument then replaces the first
// "#" of that result. An argument that finds no "#" is dropped, as with "Warning".
TEST(LanguageTables, Arguments)
{
    LanguageImpl& language = LoadedFixtures();
    ASSERT_TRUE(language.SelectFolder(u"Error"));
    struct Case
    {
        const char16_t* label;
        const char16_t* first;
        const char16_t* second;
        const char16_t* one;
        const char16_t* two;
    };
    // For "Two" the steps are "1 and #" and then "1 and 2". "No#Label" is in no table, so the
    // label itself serves as the text and gets the argument: "No1Label".
    const Case cases[] = {
        {u"SaveError", u"a.sav", u"b", u"Could not save a.sav!", u"Could not save a.sav!"},
        {u"Two", u"1", u"2", u"1 and #", u"1 and 2"},
        // The first argument's own "#" takes the second.
        {u"SaveError", u"x#y", u"2", u"Could not save x#y!", u"Could not save x2y!"},
        {u"Warning", u"1", u"2", u"Achtung", u"Achtung"},
        {u"No#Label", u"1", u"2", u"No1Label", u"No1Label"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(language.GetTextWithArgument(c.label, c.first), c.one) << Narrow(c.label);
        EXPECT_EQ(language.GetTextWithTwoArguments(c.label, c.first, c.second), c.two)
            << Narrow(c.label);
    }
}

TEST(LanguageTables, SettersAndSaveWriteAllSevenColumns)
{
    guitest::FreshFolder("saved");
    LanguageImpl& language = LoadedFixtures();
    // The folder does not exist yet, so the call answers false, but it still names the folder in
    // which the setters below create their entries.
    EXPECT_FALSE(language.SelectFolder(u"Level"));
    // Entered first but with order 2, so the save has to sort it behind "First" with order 1.
    language.SetText(u"Second", u"zweiter", 2);
    language.SetText(u"First", u"erster", 1);
    language.SetTextPlural(u"First", u"ersten");
    language.SetHint(u"First", u"hinweis");
    language.SetAudio(u"First", u"first.wav");
    language.SetDescription(u"First", u"beschreibung");
    // The new entry can be looked up at once, without another SelectFolder.
    EXPECT_EQ(language.GetText(u"FIRST"), u"erster");
    ASSERT_TRUE(language.SelectFolder(u"level"));
    EXPECT_EQ(language.GetTextPlural(u"first"), u"ersten");

    ASSERT_TRUE(language.Save("out", "saved"));
    const std::u16string text = FileText("saved/out.txt");
    // The first line, up to and including its line break.
    EXPECT_EQ(text.substr(0, text.find(u'\n') + 1),
              u"folder\tlabel\ttextual\ttextualplural\thint\taudio\tdescription\r\n");
    // Entries of a folder by order.
    const size_t level =
        text.find(u"level\tfirst\terster\tersten\thinweis\tfirst.wav\tbeschreibung\r\n");
    // Folder and label are written in their folded form, "level" and "first", while the texts keep
    // their spelling.
    ASSERT_NE(level, std::u16string::npos) << Narrow(text);
    EXPECT_LT(level, text.find(u"level\tsecond\tzweiter\t\t\t\t\r\n"));

    // Reading the saved file gives back every text, the plural included.
    ASSERT_TRUE(language.Load("out", "saved"));
    ASSERT_TRUE(language.SelectFolder(u"Level"));
    const LanguageEntry& first = language.FindEntry(u"First");
    EXPECT_EQ(first.textualplural, u"ersten");
    EXPECT_EQ(first.description, u"beschreibung");
    EXPECT_EQ(first.order, 0); // the order sorts a save; it is not stored
    // The save also contains the merged fixture tables, so texts from both directories come back
    // out of the one file.
    ASSERT_TRUE(language.SelectFolder(u"Global"));
    EXPECT_EQ(language.GetTextPlural(u"Shared"), u"from firsts");
    EXPECT_EQ(language.GetText(u"OnlySecond"), u"Only in second");
    std::string name, directory;
    // The form for a single directory, matching the Load call above.
    language.GetLanguageAndDirectory(name, directory);
    EXPECT_EQ(name, "out");
    EXPECT_EQ(directory, "saved");

    // A save that cannot be written answers false and leaves the old file as it was.
    const std::string before = ReadBytes("saved/out.txt");
    EXPECT_FALSE(language.Save("out", "saved\\missing"));
    EXPECT_EQ(ReadBytes("saved/out.txt"), before);

    // No entries: the header alone.
    language.Clear();
    ASSERT_TRUE(language.Save("empty", "saved"));
    EXPECT_EQ(FileText("saved/empty.txt"),
              u"folder\tlabel\ttextual\ttextualplural\thint\taudio\tdescription\r\n");
    // A header without rows still counts as a loaded table, but it creates no folder, not even one
    // with an empty name.
    EXPECT_TRUE(language.Load("empty", "saved"));
    EXPECT_FALSE(language.SelectFolder(u""));
}

// Columns are found by their header names and not by position: here label comes before folder. A
// cell that the row lacks reads as empty, and cells beyond the header are ignored.
TEST(LanguageTables, AbsentColumnsAndShortRowsReadEmpty)
{
    guitest::FreshFolder("short");
    WriteBytes("short/en.txt", Utf16File(u"label\tfolder\ttextual\r\n"
                                         u"Cell\tError\tText\r\n"
                                         u"Short\tError\r\n"
                                         u"Extra\tError\tText\tbeyond\tthe header\r\n"));
    LanguageImpl& language = LANGUAGE();
    ASSERT_TRUE(language.Load("en", "short"));
    ASSERT_TRUE(language.SelectFolder(u"Error"));
    const LanguageEntry& cell = language.FindEntry(u"Cell");
    EXPECT_EQ(cell.textual, u"Text");
    EXPECT_EQ(cell.textualplural, u"");
    EXPECT_EQ(cell.hint, u"");
    EXPECT_EQ(cell.description, u"");
    EXPECT_TRUE(language.FindEntryOrEmpty(u"Short").textual.empty());
    // "beyond" stands in a fourth cell, but the header names only three columns, so it does not
    // end up in the hint.
    EXPECT_EQ(language.FindEntry(u"Extra").hint, u"");
}

// A table without the little-endian byte-order mark or without a header line is refused. An odd
// last byte or a stray CR is tolerated, and the rows still load.
TEST(LanguageTables, DamagedTablesAddNothing)
{
    guitest::FreshFolder("bad");
    const std::string header = "folder\tlabel\ttextual\r\n";
    struct Case
    {
        const char* name;
        std::string bytes;
        bool loads;
        // The text expected for label A, used only by the cases that load.
        const char16_t* text = u"B";
    };
    const Case cases[] = {
        {"nobom", Utf16File(u"folder\tlabel\ttextual\r\nError\tA\tB\r\n", false), false},
        {"empty", "", false},
        {"bomonly", "\xFF\xFE", false},
        {"bigendian", "\xFE\xFF" + Utf16File(u"folder\tlabel\r\n", false), false},
        {"odd", Utf16File(u"folder\tlabel\ttextual\r\nError\tA\tB\r\n") + "\x41", true},
        // Everything from a line's last CR on is dropped; an earlier CR stays in its cell.
        {"straycr", Utf16File(u"folder\tlabel\ttextual\r\nError\tA\tB\rgone\tgone"), true},
        {"twocr", Utf16File(u"folder\tlabel\ttextual\r\nError\tA\tB\rC\r\n"), true, u"B\rC"},
    };
    for (const Case& c : cases)
    {
        const std::string path = std::string("bad/") + c.name + ".txt";
        WriteBytes(path, c.bytes);
        LanguageImpl& language = LANGUAGE();
        // Removes what the previous case loaded, so a lookup cannot succeed on old tables.
        language.Clear();
        // ParseTable takes the whole path, while Load builds it from the name and the folder; both
        // have to judge the file alike.
        EXPECT_EQ(language.ParseTable(path), c.loads) << c.name;
        EXPECT_EQ(language.Load(c.name, "bad"), c.loads) << c.name;
        if (c.loads)
        {
            ASSERT_TRUE(language.SelectFolder(u"error"));
            EXPECT_EQ(language.GetText(u"a"), c.text) << c.name;
        }
    }
}

// The limit is 65535 rows. Labels count from l0, so l65534 is in the 65535th row and is the last
// one kept, and l65535 is dropped with a note in the console log.
TEST(LanguageTables, SixteenBitRowLimitDropsLaterRows)
{
    guitest::FreshFolder("big");
    // Empties the logs, so the message found below comes from this load.
    guitest::ResetLogs();
    // Lines end in a bare line feed here, which the reader accepts as well as CR and LF.
    std::u16string text = u"folder\tlabel\ttextual\n";
    constexpr int Rows = 65536;
    // The longest row, such as l65535's, takes 11 characters, so 12 for each row leaves ample
    // space for the header too.
    text.reserve(size_t(Rows) * 12);
    for (int i = 0; i < Rows; ++i)
    {
        const std::string row = "f\tl" + std::to_string(i) + "\tt\n";
        text.append(row.begin(), row.end());
    }
    WriteBytes("big/en.txt", Utf16File(text));
    LanguageImpl& language = LANGUAGE();
    ASSERT_TRUE(language.Load("en", "big"));
    ASSERT_TRUE(language.SelectFolder(u"f"));
    EXPECT_TRUE(language.HasText(u"l65534"));
    EXPECT_FALSE(language.HasText(u"l65535"));
    EXPECT_NE(guitest::LogText("console.log").find("rows after the 65535th dropped"),
              std::string::npos);
    // The same tables cannot be saved beyond the limit either: one more entry is refused.
    language.SetText(u"l65535", u"t", 0);
    // The table holds 65535 entries after the load, and the added one makes 65536.
    EXPECT_FALSE(language.Save("en", "big"));
}

TEST(LanguageTables, TheLogTranslatesThroughTheTables)
{
    LanguageImpl& language = LoadedFixtures();
    LogFiles& log = LOGFILES();
    // The pointer is used below, so the test has to stop here if it is null.
    ASSERT_NE(log.GetFrontEnd(), nullptr);
    language.SelectFolder(u"Error");
    EXPECT_EQ(log.Translate(u"Warning"), u"Achtung");
    EXPECT_EQ(log.Translate(u"Not in the table"), u"Not in the table");
    // The log's debug entry selects "Error" for its caption.
    language.SelectFolder(u"Global");
    log.GetFrontEnd()->SelectFolder(u"Error");
    // The log's front end works on the same language object: its SelectFolder moved the lookups
    // from "Global" to "Error". Code that logs between its own SelectFolder and a lookup has to
    // allow for this.
    EXPECT_EQ(language.GetText(u"Warning"), u"Achtung");
    // Without tables the log keeps its own text, never an earlier lookup's fallback.
    EXPECT_EQ(language.GetText(u"Stale"), u"Stale");
    // After this the fallback entry still reads "Stale", and GetText would return that for any
    // label. Translate has to give back "Fresh" instead.
    language.Clear();
    EXPECT_EQ(log.Translate(u"Fresh"), u"Fresh");
}
