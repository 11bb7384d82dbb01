/*
 * Exercises IniDocument from reading a file to changing it and saving it again. A document holds
 * sections of keys, each key with a list of values, and a cursor made of a current section and a
 * current key. BeginKeys and the section calls set the section; NextKey, FindKey, FindOrAddKey and
 * CountValues set the key, and GetValue and SetValue then work on it. The tests write their own
 * small files and compare either the keys walked with the cursor or the bytes that were saved.
 */
#include "game/data/IniDocument.h"

#include "game/data/tests/TestEnvironment.h"
#include "platform/win32/MessageBox.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

using datatest::ReadBytes;
using datatest::WriteBytes;

namespace
{
using Values = std::vector<std::string>;

// Every key of the keys outside any section (or of a section), in order, with its values.
std::vector<std::pair<std::string, Values>> Keys(IniDocument& document,
                                                 const std::string& section = std::string())
{
    std::vector<std::pair<std::string, Values>> keys;
    // A section that cannot be selected gives an empty list, so it looks the same here as a
    // section without keys.
    if (!document.BeginKeys(section))
        return keys;
    std::string key;
    while (document.NextKey(key))
    {
        Values values;
        // CountValues also makes the key the current one, which is what GetValue(i) reads from.
        for (size_t i = 0; i < document.CountValues(key); ++i)
            values.push_back(document.GetValue(i));
        keys.emplace_back(key, values);
    }
    return keys;
}

std::unique_ptr<IniDocument> LoadIni(const std::string& text, bool sections, bool unicode = false)
{
    static int count = 0;
    // The running number gives each document a file of its own, so no test reads the text of
    // another.
    const std::string name = "test" + std::to_string(++count) + ".ini";
    WriteBytes(name, text);
    auto document = std::make_unique<IniDocument>(name, unicode, sections);
    // EXPECT is used because ASSERT can only stand in a function that returns void.
    EXPECT_TRUE(document->IsLoaded());
    return document;
}

class IniTest : public ::testing::Test
{
protected:
    // Some tests read debug.log and count message boxes, so both have to start without earlier
    // entries.
    void SetUp() override { datatest::ResetLogs(); }
};
} // namespace

TEST_F(IniTest, CleansEachLineBeforeReadingIt)
{
    WriteBytes("clean.ini", "Name = \"My Zoo\" // the park's name\r\n"
                            "quoted=\"a, b\"\n"
                            "a=b=c\n"
                            "url=http://x//comment\n"
                            "tabs=\"x\ty\"\t,z\n"
                            "list=1,,3\n"
                            "trail=1,\n"
                            "lead=,2\n"
                            "empty=\n"
                            "file=x\n"
                            "file=y\n"
                            "[graphics]\n"
                            "bare\n"
                            "   \t  \n"
                            "// only a comment\n"
                            "last=no line break");
    IniDocument document("clean.ini", false, false);
    ASSERT_TRUE(document.IsLoaded());
    const std::vector<std::pair<std::string, Values>> expected = {
        {"Name", {"My Zoo"}},
        {"quoted", {"a", " b"}},
        {"a=b", {"c"}},
        {"url", {"http://x"}},
        {"tabs", {"xy", "z"}},
        {"list", {"1", "", "3"}},
        {"trail", {"1"}},
        {"lead", {"", "2"}},
        {"file", {"x", "y"}},
        {"[graphics]", {""}},
        {"bare", {""}},
        {"last", {"nolinebreak"}},
    };
    EXPECT_EQ(Keys(document), expected);
    // Nothing follows the equals sign, so no key is entered, whereas a line without an equals sign
    // does enter one.
    EXPECT_FALSE(document.FindKey("empty"));
    EXPECT_FALSE(document.FindKey("name")); // keys keep their case
}

TEST_F(IniTest, UnicodeReaderWidensBytesAndCutsAtTheFirstComment)
{
    WriteBytes("wide.ini", "title=Zoo \xE9t\xE9//a//b\n[s]\nk=v\n");
    IniDocument document("wide.ini", true, true);
    ASSERT_TRUE(document.IsLoaded());
    const IniDocument::WideModel& wide = document.GetWideModel();
    // Keys that stand before the first section line are kept under the empty section name.
    const auto* unnamed = wide.sections.Find(u"");
    ASSERT_NE(unnamed, nullptr);
    ASSERT_NE(unnamed->Find(u"title"), nullptr);
    // This reader cuts at the first "//", not at the last one as the narrow reader does. The blank
    // is dropped, and the byte 0xE9 becomes U+00E9.
    EXPECT_EQ(*unnamed->Find(u"title"), std::vector<std::u16string>{u"Zoo\u00E9t\u00E9"});
    ASSERT_NE(wide.sections.Find(u"s"), nullptr);
    EXPECT_EQ(*wide.sections.Find(u"s")->Find(u"k"), std::vector<std::u16string>{u"v"});
    EXPECT_EQ(document.GetModel().sections.Size(), 0u); // the cursor's model stays empty
}

TEST_F(IniTest, ALongCommaListKeepsEveryValue)
{
    std::string line = "list=";
    for (int i = 0; i < 200000; ++i)
        line += std::to_string(i % 10) + (i % 3 ? "," : ",,");
    auto document = LoadIni(line + "\n", false);
    // Of the 200000 numbers, the 66667 with i divisible by 3 are followed by a second comma, which
    // adds an empty value: 200000 + 66667 = 266667. The comma that ends the line adds none.
    EXPECT_EQ(document->CountValues("list"), 266667u);
    EXPECT_EQ(document->GetValue(0), "0");
    EXPECT_EQ(document->GetValue(1), "");
    EXPECT_EQ(document->GetValue(266666), "9");
}

TEST_F(IniTest, SectionsAndTheCursor)
{
    auto documentPtr = LoadIni("before=1\n[Video]\nwidth=800\n[Audio]\nvolume=5,6\n"
                                   "[Video]\nheight=600\n",
                                   true);
    IniDocument& document = *documentPtr;
    EXPECT_FALSE(document.FindKey("height")); // no section is selected after reading
    // The two [Video] blocks are joined into one section, with the keys in the order of the file.
    EXPECT_EQ(Keys(document, "Video"),
              (std::vector<std::pair<std::string, Values>>{{"width", {"800"}}, {"height", {"600"}}}));
    EXPECT_EQ(Keys(document, ""), (std::vector<std::pair<std::string, Values>>{{"before", {"1"}}}));

    EXPECT_FALSE(document.SelectSection("video"));
    EXPECT_FALSE(document.FindKey("width")); // no current table after a failed select
    std::string key;
    EXPECT_FALSE(document.NextKey(key));
    ASSERT_TRUE(document.SelectSection("Audio"));
    EXPECT_EQ(document.CountValues("volume"), 2u);
    EXPECT_EQ(document.GetValue(1), "6");
    // An index behind the last value gives an empty string and not an error.
    EXPECT_EQ(document.GetValue(2), "");
    // A failed search also drops the current key, so "volume" is no longer readable in the next
    // line.
    EXPECT_FALSE(document.FindKey("width"));
    EXPECT_EQ(document.GetValue(0), ""); // no current key

    ASSERT_TRUE(document.FindOrAddKey("mute"));
    EXPECT_EQ(document.GetValue(0), "");
    document.SetValue("1", 0);
    ASSERT_TRUE(document.FindKey("volume"));
    // A write makes its index the end of the list: {5, 6} becomes {9} here, and writing "7" at
    // index 2 later gives {9, "", 7}.
    document.SetValue("9", 0); // cuts the list to one value
    EXPECT_EQ(document.CountValues("volume"), 1u);
    ASSERT_TRUE(document.FindKey("volume"));
    document.SetValue("7", 2); // grows with empty values
    // Keys stay in the order in which they were added, so "mute" follows the ones that were read.
    EXPECT_EQ(Keys(document, "Audio"),
              (std::vector<std::pair<std::string, Values>>{{"volume", {"9", "", "7"}},
                                                           {"mute", {"1"}}}));

    EXPECT_TRUE(document.SelectOrAddSection("New"));
    EXPECT_TRUE(document.FindOrAddKey("k"));
    EXPECT_TRUE(document.SelectSection("New"));
}

TEST_F(IniTest, WithoutSectionsAllKeysAreTopLevel)
{
    auto documentPtr = LoadIni("a=1\n[s]\nb=2\n", false);
    IniDocument& document = *documentPtr;
    EXPECT_FALSE(document.SelectSection("s"));
    // The call does not add a section to a document read without them, and "b" can still be found
    // afterwards: unlike with sections, the failed select does not take the current table away.
    EXPECT_FALSE(document.SelectOrAddSection("s"));
    EXPECT_TRUE(document.FindKey("b"));
    // AddValue appends to the list, where SetValue would cut or fill it, and it creates the key if
    // needed.
    document.AddValue("c", "3");
    document.AddValue("c", "4");
    EXPECT_EQ(Keys(document), (std::vector<std::pair<std::string, Values>>{
                                  {"a", {"1"}}, {"[s]", {""}}, {"b", {"2"}}, {"c", {"3", "4"}}}));
}

TEST_F(IniTest, LoadsAFileNameOnlyOnce)
{
    WriteBytes("once.ini", "a=1\n");
    IniDocument document("once.ini", false, false);
    WriteBytes("once.ini", "a=2\n");
    // The second Load reports success without reading the file again, so the changed text on disk
    // has no effect.
    EXPECT_TRUE(document.Load("once.ini", false, false));
    ASSERT_TRUE(document.FindKey("a"));
    EXPECT_EQ(document.GetValue(0), "1");

    IniDocument missing("missing.ini", false, false);
    EXPECT_FALSE(missing.IsLoaded());
    EXPECT_FALSE(missing.FindKey("a"));
}

TEST_F(IniTest, SavesKeysSoThatTheyReadBackTheSame)
{
    // No file name is given: this document starts empty and is filled through the cursor.
    IniDocument document(false, true);
    ASSERT_TRUE(document.SelectOrAddSection("Main"));
    document.FindOrAddKey("key");
    document.SetValue("x", 0);
    document.SetValue("y z", 1);
    document.FindOrAddKey("flag");
    // A single empty value is saved as the bare key, which reads back as the same single empty
    // value.
    document.SetValue("", 0);
    document.FindOrAddKey("gap");
    document.SetValue("", 0);
    document.SetValue("b", 1);
    ASSERT_TRUE(document.SelectOrAddSection("Other"));
    document.FindOrAddKey("n");
    document.SetValue("1", 0);
    ASSERT_TRUE(document.Save("saved.ini"));
    // "y z" is written in quotes because the reader would drop the blank otherwise. The empty
    // first value of "gap" survives as the comma in front of "b".
    EXPECT_EQ(ReadBytes("saved.ini"), "[Main]\r\nkey=x,\"y z\"\r\nflag\r\ngap=,b\r\n[Other]\r\nn=1\r\n");

    IniDocument loaded("saved.ini", false, true);
    EXPECT_EQ(Keys(loaded, "Main"),
              (std::vector<std::pair<std::string, Values>>{
                  {"key", {"x", "y z"}}, {"flag", {""}}, {"gap", {"", "b"}}}));

    // Keys before the first section line come back before it.
    auto unnamedPtr = LoadIni("top=1\n[s]\nk=2\n", true);
    IniDocument& unnamed = *unnamedPtr;
    ASSERT_TRUE(unnamed.Save("unnamed.ini"));
    EXPECT_EQ(ReadBytes("unnamed.ini"), "top=1\r\n[s]\r\nk=2\r\n");

    auto flatPtr = LoadIni("a=1,2\nb\n", false);
    IniDocument& flat = *flatPtr;
    ASSERT_TRUE(flat.Save("flat.ini"));
    EXPECT_EQ(ReadBytes("flat.ini"), "a=1,2\r\nb\r\n");
}

TEST_F(IniTest, AFailedSaveReportsFalse)
{
    auto documentPtr = LoadIni("a=1\n", false);
    IniDocument& document = *documentPtr;
    WriteBytes("keep.ini", "old=1\r\n");
    datatest::FreshFolder("keep.ini.tmp"); // the temporary file cannot be created
    // Save writes to a file with ".tmp" added to the name first, so a failure at that point leaves
    // the old file as it was.
    EXPECT_FALSE(document.Save("keep.ini"));
    EXPECT_EQ(ReadBytes("keep.ini"), "old=1\r\n");
    EXPECT_NE(datatest::LogText("debug.log").find("Saving \"keep.ini\" failed: Is a directory"),
              std::string::npos);
    EXPECT_FALSE(document.Save("no_such_folder\\x.ini"));

    auto unicodePtr = LoadIni("a=1\n", false, true);
    IniDocument& unicode = *unicodePtr;
    // Saving a Unicode document is refused before a file is created, and the refusal goes to the
    // debug log.
    EXPECT_FALSE(unicode.Save("unicode.ini"));
    EXPECT_FALSE(datatest::Exists("unicode.ini"));
    EXPECT_NE(datatest::LogText("debug.log").find("Unicode-Ini-Speicherung noch nicht unterst\xFCtzt!"),
              std::string::npos);
    // One box for each of the two failed saves (their debug entries) and one for the Unicode one.
    EXPECT_EQ(platform::ShownMessageBoxes().size(), 3u);
}
