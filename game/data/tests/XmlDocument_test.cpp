/*
 * Drives XmlDocument through its public calls and compares the results: typed entries, the exact
 * text saved, the entries read from text, and what remains after a load or save fails. gtest
 * builds a new XmlTest object per test, so the fixture's document starts empty. Text passes
 * through real files: TextOf saves text.xml and reads its bytes, LoadText writes load.xml and
 * loads it, so a later call of either replaces the file of the earlier one. Expected texts are
 * compared byte by byte, so a change in entry order, indentation or type suffix shows up here.
 */
#include "game/data/XmlDocument.h"

#include "game/data/LogFiles.h"
#include "game/data/tests/TestEnvironment.h"
#include "platform/win32/MessageBox.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

using datatest::ReadBytes;
using datatest::WriteBytes;

namespace
{
// Keeps the order in which GetEntries yields the entries, so comparing the result with a list
// checks the order as well as the names.
std::vector<std::string> Names(const XmlNode& element)
{
    std::vector<std::string> names;
    for (const auto& [name, entry] : element.GetEntries())
        names.emplace_back(name);
    return names;
}

// Saves a document as text and returns the file's bytes.
std::string TextOf(XmlDocument& document)
{
    // EXPECT and not ASSERT: gtest's ASSERT macros return without a value and do not compile in a
    // function that returns a string. After a failed save the read below still runs.
    EXPECT_TRUE(document.SaveXMLFile(u"text.xml"));
    return ReadBytes("text.xml");
}

// Loads a text into a fresh document.
bool LoadText(XmlDocument& document, const std::string& text)
{
    // The damaged-text test looks for this file name in the console log, so the two must change
    // together.
    WriteBytes("load.xml", text);
    return document.LoadXMLFile(u"load.xml");
}

class XmlTest : public ::testing::Test
{
protected:
    // The log checks search for a message anywhere in the log, so one left by an earlier test
    // could satisfy them.
    void SetUp() override { datatest::ResetLogs(); }
    XmlDocument document;
};
} // namespace

// ---- Elements and typed values --------------------------------------------------------------

TEST_F(XmlTest, ANameOccursOnceWhateverItsKind)
{
    ASSERT_NE(document.AddValue("value", int32_t(5)), nullptr);
    ASSERT_NE(document.AddVector<float>("vector"), nullptr);
    XmlNode* child = document.AddChild("child");
    ASSERT_NE(child, nullptr);
    // Three names times three ways to add make nine attempts, and each must return null: values,
    // vectors and children share one set of names within an element.
    for (const char* name : {"value", "vector", "child"})
    {
        EXPECT_EQ(document.AddValue(name, int32_t(9)), nullptr) << name;
        EXPECT_EQ(document.AddVector<int16_t>(name), nullptr) << name;
        EXPECT_EQ(document.AddChild(name), nullptr) << name;
    }
    int32_t value = 0;
    // Without an element argument the read goes to the root, and success is reported by returning
    // the element read. The 5 shows that the refused AddValue of 9 changed nothing.
    EXPECT_EQ(document.ReadValue("value", value), &document.GetRoot());
    EXPECT_EQ(value, 5);
    EXPECT_EQ(document.FindChild("child"), child);
    // A lookup finds a name only if the entry is of its own kind: "value" is neither a child nor a
    // vector.
    EXPECT_EQ(document.FindChild("value"), nullptr);
    EXPECT_EQ(document.FindVector("value"), nullptr);
    ASSERT_NE(document.FindVector("vector"), nullptr);
    EXPECT_NE(document.FindVector("vector")->GetVector<float>(), nullptr);
    // Asking a vector for another element type gives null, not a view of the same bytes.
    EXPECT_EQ(document.FindVector("vector")->GetVector<double>(), nullptr);
}

TEST_F(XmlTest, ReadsOnlyWithTheTypeItWasAddedWith)
{
    XmlNode* element = document.AddChild("e");
    // AddValue returns the element that received the value. The four entries pair types that are
    // easily mixed up: XmlInt with int32_t and XmlUInt with uint32_t count as different types.
    EXPECT_EQ(document.AddValue("int", XmlInt(7), element), element);
    document.AddValue("long", int32_t(8), element);
    document.AddValue("uint", XmlUInt(9), element);
    document.AddValue("ulong", uint32_t(10), element);

    // The starting values -1 and 1 differ from the stored 7 to 10, so a failed read that still
    // wrote its output would be noticed.
    int32_t asLong = -1;
    XmlInt asInt = -1;
    uint32_t asULong = 1;
    XmlUInt asUInt = 1;
    EXPECT_EQ(document.ReadValue("int", asLong, element), nullptr);
    EXPECT_EQ(document.ReadValue("long", asInt, element), nullptr);
    EXPECT_EQ(document.ReadValue("uint", asULong, element), nullptr);
    EXPECT_EQ(document.ReadValue("ulong", asUInt, element), nullptr);
    EXPECT_EQ(document.ReadValue("missing", asLong, element), nullptr);
    EXPECT_EQ(asLong, -1); // unchanged
    EXPECT_EQ(asInt, -1);
    EXPECT_EQ(asULong, 1u);
    EXPECT_EQ(asUInt, 1u);

    EXPECT_EQ(document.ReadValue("int", asInt, element), element);
    EXPECT_EQ(asInt, 7);
    EXPECT_EQ(document.ReadValue("ulong", asULong, element), element);
    EXPECT_EQ(asULong, 10u);

    EXPECT_EQ(XmlDocument::TypeCodeOf<XmlInt>(), XML_INT);
    EXPECT_EQ(XmlDocument::TypeCodeOf<int32_t>(), XML_LONG);
    EXPECT_EQ(XmlDocument::TypeCodeOf<uint64_t>(), XML_UINT64);
    // A type the document cannot hold still has a code, which marks it as unsupported.
    EXPECT_EQ(XmlDocument::TypeCodeOf<long double>(), XML_UNSUPPORTED);
}

TEST_F(XmlTest, EntriesAreOrderedByNameByteByByte)
{
    // Added out of order on purpose. By bytes "B" (0x42) comes before "a" (0x61), "a" before the
    // longer "ab", and "item10" before "item2" because "1" is less than "2"; digits are not
    // compared as numbers.
    for (const char* name : {"b", "B", "a", "ab", "item2", "item10"})
        document.AddValue(name, true);
    EXPECT_EQ(Names(document.GetRoot()),
              (std::vector<std::string>{"B", "a", "ab", "b", "item10", "item2"}));
}

TEST_F(XmlTest, ClearFreesTheSubtreeAndKeepsTheElementUsable)
{
    XmlNode* outer = document.AddChild("outer");
    XmlNode* inner = document.AddChild("inner", outer);
    document.AddValue("s", std::string("text"), inner);
    document.AddVector<uint8_t>("v", inner)->GetVector<uint8_t>()->push_back(3);
    // Clearing an element empties it but leaves the element itself in place, so outer stays valid
    // while inner must not be used again. The name "inner" is free afterwards.
    document.Clear(outer);
    EXPECT_TRUE(outer->IsEmpty());
    EXPECT_NE(document.AddChild("inner", outer), nullptr);
    // A null element stands for the root.
    document.Clear(nullptr);
    EXPECT_TRUE(document.GetRoot().IsEmpty());
    document.ClearFileBuffer(); // on an empty root: nothing
    EXPECT_TRUE(document.GetRoot().IsEmpty());
}

// ---- Text form ------------------------------------------------------------------------------

TEST_F(XmlTest, WritesTheTextFormLineByLine)
{
    XmlNode* game = document.AddChild("game");
    // A reference to the vector inside the document: the assignment below changes the stored entry
    // directly.
    auto& tags = *document.AddVector<XmlInt>("btag", game)->GetVector<XmlInt>();
    tags = {1, 258};
    document.AddValue("name", std::string("zoo1"), game);
    document.AddValue("version", int32_t(3), game);
    document.AddChild("inner", game);
    // Entries come out in name order, so "inner" precedes "name" although it was added last.
    // Nesting adds one space of indentation, and a child without entries still gets both tags.
    // Vector elements are written as hex with the low byte first: 258 is 0x0102 and becomes
    // 02010000.
    EXPECT_EQ(TextOf(document), "<game>\n"
                                " <btag.vi>0100000002010000</btag.vi>\n"
                                " <inner>\n"
                                " </inner>\n"
                                " <name.st>zoo1</name.st>\n"
                                " <version.l>3</version.l>\n"
                                "</game>\n");
}

TEST_F(XmlTest, WritesEachValueTypeInItsForm)
{
    // A char is written as a number, not as a character, so -5 gives "-5".
    document.AddValue("a", char(-5));
    document.AddValue("b", uint8_t(200));
    document.AddValue("c", 0.1f);
    // Floating-point values get six significant digits: 123456789 becomes 1.23457e+08.
    document.AddValue("d", 123456789.0);
    document.AddValue("e", true);
    // Wide strings are written as hex, two bytes per character with the low byte first: Z is
    // 0x005A and gives 5a00, U+20AC gives ac20.
    document.AddValue("f", std::u16string(u"Z\u20AC"));
    document.AddValue("g", int16_t(-300));
    document.AddValue("h", uint16_t(65535));
    document.AddValue("i", std::numeric_limits<int64_t>::min());
    document.AddValue("j", std::numeric_limits<uint64_t>::max());
    // Greater than the largest signed 32-bit number, 2147483647, so a signed conversion on the way
    // out would show as a negative number.
    document.AddValue("k", XmlUInt(4000000000u));
    document.AddValue("l", std::string("Big Cat"));
    // Elements are written at their own width: a bool takes one byte (01 or 00), the uint16_t
    // 0x1234 gives 3412, and the double 1.0, whose bits are 3FF0000000000000, ends in f03f.
    document.AddVector<bool>("m")->GetVector<bool>()->assign({true, false, true});
    document.AddVector<uint16_t>("n")->GetVector<uint16_t>()->assign({0x1234});
    document.AddVector<double>("o")->GetVector<double>()->assign({1.0});
    document.AddVector<char>("p")->GetVector<char>()->assign({-1, 10});
    EXPECT_EQ(TextOf(document), "<a.c>-5</a.c>\n"
                                "<b.uc>200</b.uc>\n"
                                "<c.f>0.1</c.f>\n"
                                "<d.d>1.23457e+08</d.d>\n"
                                "<e.b>1</e.b>\n"
                                "<f.wst>5a00ac20</f.wst>\n"
                                "<g.s>-300</g.s>\n"
                                "<h.us>65535</h.us>\n"
                                "<i.ll>-9223372036854775808</i.ll>\n"
                                "<j.ull>18446744073709551615</j.ull>\n"
                                "<k.ui>4000000000</k.ui>\n"
                                "<l.st>Big Cat</l.st>\n"
                                "<m.vb>010001</m.vb>\n"
                                "<n.vus>3412</n.vus>\n"
                                "<o.vd>000000000000f03f</o.vd>\n"
                                "<p.vc>ff0a</p.vc>\n");
}

// A tree and a file of several megabytes (blocks beyond two megabytes on both sides): the file
// is read whole and a load of it writes the same bytes again, into an empty document and into
// one that holds entries already.
TEST_F(XmlTest, ALargeFileLoadsWhole)
{
    // 600 objects of 150 values make 90,000 lines of about 30 bytes each, which passes the 2 MiB
    // that the size check below demands. That check keeps the test meaningful if the text form
    // ever gets shorter.
    for (int i = 0; i < 600; ++i)
    {
        XmlNode* object = document.AddChild(std::to_string(i));
        for (int j = 0; j < 150; ++j)
            document.AddValue("value" + std::to_string(j), int32_t(i * 1000 + j), object);
    }
    const std::string text = TextOf(document);
    ASSERT_GT(text.size(), size_t(2) << 20);

    XmlDocument loaded;
    // Reads the file that TextOf has just written. This must come before the next TextOf call,
    // which saves to the same name.
    ASSERT_TRUE(loaded.LoadXMLFile(u"text.xml"));
    int32_t last = 0;
    // Object 599 with value 149 was added last and holds 599 * 1000 + 149 = 599149.
    EXPECT_TRUE(loaded.ReadValue("value149", last, loaded.FindChild("599")));
    EXPECT_EQ(last, 599149);
    EXPECT_EQ(TextOf(loaded), text);

    XmlDocument added;
    added.AddValue("aaa", int32_t(7));
    ASSERT_TRUE(LoadText(added, text));
    int32_t kept = 0;
    EXPECT_TRUE(added.ReadValue("aaa", kept) && kept == 7);
    // The 600 loaded objects and "aaa", which was there before.
    EXPECT_EQ(added.GetRoot().GetEntries().size(), 601u);
}

TEST_F(XmlTest, AnEmptyFileLoadsAsAnEmptyDocument)
{
    // A file of zero bytes counts as a successful load, unlike a missing file.
    ASSERT_TRUE(LoadText(document, std::string()));
    EXPECT_TRUE(document.GetRoot().IsEmpty());
}

TEST_F(XmlTest, ReadsBackWhatItWrote)
{
    XmlNode* objects = document.AddChild("Objects");
    XmlNode* zebra = document.AddChild("zebra", objects);
    document.AddValue("health", int32_t(-17), zebra);
    document.AddValue("Name", std::string("Big Cat"), zebra);
    document.AddValue("label", std::u16string(u"Gro\u00DF \u20AC"), zebra);
    document.AddValue("weight", 1.5f, zebra);
    // Written with six digits as 1.23457e+06, so it comes back as 1234570 and not as 1234567. The
    // 1.5 above fits into six digits and survives unchanged.
    document.AddValue("rate", 1234567.0, zebra);
    document.AddValue("id", std::numeric_limits<uint64_t>::max(), zebra);
    document.AddValue("c", char(-5), zebra);
    document.AddValue("uc", uint8_t(200), zebra);
    document.AddValue("flag", false, zebra);
    // Neither value is exact in short decimal form. They compare equal after loading because
    // vectors store the bytes of their elements.
    document.AddVector<float>("floats", zebra)->GetVector<float>()->assign({0.1f, -3.25e-20f});
    document.AddVector<int64_t>("big", zebra)->GetVector<int64_t>()->assign({-2, 1LL << 40});
    document.AddVector<std::string>("names", zebra); // empty: no text form needed
    document.AddValue("nothing", std::string(), zebra);
    document.AddValue("nowide", std::u16string(), zebra);
    ASSERT_TRUE(document.SaveXMLFile(u"round.xml"));

    XmlDocument loaded;
    ASSERT_TRUE(loaded.LoadXMLFile(u"round.xml"));
    EXPECT_EQ(loaded.FindChild("Objects"), nullptr); // names come back lower-cased
    XmlNode* z = loaded.FindChild("zebra", loaded.FindChild("objects"));
    ASSERT_NE(z, nullptr);
    int32_t health = 0;
    std::string name;
    std::u16string label;
    float weight = 0;
    double rate = 0;
    uint64_t id = 0;
    char c = 0;
    uint8_t uc = 0;
    bool flag = true;
    EXPECT_TRUE(loaded.ReadValue("health", health, z) && health == -17);
    // The text of a plain string is lower-cased on loading as well, not just the names. The wide
    // label below keeps its capital G because its characters travel as hex digits.
    EXPECT_TRUE(loaded.ReadValue("name", name, z) && name == "big cat");
    EXPECT_TRUE(loaded.ReadValue("label", label, z) && label == u"Gro\u00DF \u20AC");
    EXPECT_TRUE(loaded.ReadValue("weight", weight, z) && weight == 1.5f);
    EXPECT_TRUE(loaded.ReadValue("rate", rate, z) && rate == 1234570.0); // six digits
    EXPECT_TRUE(loaded.ReadValue("id", id, z) && id == std::numeric_limits<uint64_t>::max());
    // Holds where char is signed; with an unsigned char the stored value would be 251.
    EXPECT_TRUE(loaded.ReadValue("c", c, z) && c == -5);
    EXPECT_TRUE(loaded.ReadValue("uc", uc, z) && uc == 200);
    EXPECT_TRUE(loaded.ReadValue("flag", flag, z) && !flag);
    // name and label still hold the texts read above, so finding them empty shows that the reads
    // really wrote an empty string.
    EXPECT_TRUE(loaded.ReadValue("nothing", name, z) && name.empty());
    EXPECT_TRUE(loaded.ReadValue("nowide", label, z) && label.empty());
    ASSERT_NE(loaded.FindVector("floats", z), nullptr);
    EXPECT_EQ(*loaded.FindVector("floats", z)->GetVector<float>(),
              (std::vector<float>{0.1f, -3.25e-20f})); // vectors keep full precision
    EXPECT_EQ(*loaded.FindVector("big", z)->GetVector<int64_t>(),
              (std::vector<int64_t>{-2, 1LL << 40}));
    ASSERT_NE(loaded.FindVector("names", z), nullptr);
    EXPECT_TRUE(loaded.FindVector("names", z)->GetVector<std::string>()->empty());
}

TEST_F(XmlTest, ReadsLooselyWrittenText)
{
    // Covers what the writer itself does not produce: text outside the tags, upper-case tags, tabs
    // and CRLF line ends, several elements on one line, and an unknown type suffix, which is
    // skipped without failing the load.
    const std::string text = "  junk <GAME>\r\n\t<A.L>  12xyz</A.L> between\r\n"
                             "<w.wst>  5a004100 trailing</w.wst><v.vus>3412ab</v.vus>\r\n"
                             "<u.zz>skipped</u.zz><empty>\n</empty><a.b.i>4</a.b.i></GAME>";
    ASSERT_TRUE(LoadText(document, text));
    XmlNode* game = document.FindChild("game");
    ASSERT_NE(game, nullptr);
    // The type is what follows the last dot, so "a.b.i" is an entry "a.b" of type i.
    EXPECT_EQ(Names(*game), (std::vector<std::string>{"a", "a.b", "v", "w"}));
    int32_t a = 0;
    // Leading blanks are passed over and the number ends at the first character that does not
    // belong to it: "  12xyz" gives 12.
    EXPECT_TRUE(document.ReadValue("a", a, game) && a == 12);
    std::u16string w;
    // The hex digits 5a00 and 4100 give Z and A; reading stops at the blank before "trailing".
    EXPECT_TRUE(document.ReadValue("w", w, game) && w == u"ZA");
    // Two bytes make one element, 3412 giving 0x1234. The leftover byte ab is half an element and
    // is dropped.
    EXPECT_EQ(*document.FindVector("v", game)->GetVector<uint16_t>(), (std::vector<uint16_t>{0x1234}));
    XmlInt ab = 0;
    EXPECT_TRUE(document.ReadValue("a.b", ab, game) && ab == 4);
}

TEST_F(XmlTest, EmptyDocumentIsAnEmptyFile)
{
    EXPECT_EQ(TextOf(document), "");
    XmlDocument loaded;
    EXPECT_TRUE(LoadText(loaded, ""));
    EXPECT_TRUE(loaded.GetRoot().IsEmpty());
}

TEST_F(XmlTest, LoadingAddsToTheDocumentAndKeepsNamesItHolds)
{
    document.AddValue("version", int32_t(1));
    // This pointer is used again after the load, so loading must not replace the element.
    XmlNode* game = document.AddChild("game");
    document.AddValue("old", true, game);
    ASSERT_TRUE(LoadText(document, "<version.l>2</version.l>\n<level.st>x</level.st>\n"
                                   "<game>\n<new.b>1</new.b>\n<v.vl>02000000</v.vl>\n</game>\n"));
    int32_t version = 0;
    document.ReadValue("version", version);
    // The result of the read is not checked, but a failed read would leave 0 and fail here. The
    // held 1 wins over the 2 in the file.
    EXPECT_EQ(version, 1);
    EXPECT_EQ(Names(document.GetRoot()), (std::vector<std::string>{"game", "level", "version"}));
    // An element whose name is taken is not merged: neither "new" nor "v" reaches the element
    // already held.
    EXPECT_EQ(Names(*game), (std::vector<std::string>{"old"})); // the second "game" is dropped
}

TEST_F(XmlTest, ElementsRepeatedInAFileKeepTheFirstOne)
{
    // Repeated elements, also inside repeated ones, are dropped whole with their vectors.
    ASSERT_TRUE(LoadText(document, "<a>\n <v.vl>01000000</v.vl>\n</a>\n"
                                   "<a>\n <v.vl>02000000</v.vl>\n <w.vl>03000000</w.vl>\n"
                                   " <b>\n  <a>\n  </a>\n  <b>\n   <x.vs>0400</x.vs>\n  </b>\n"
                                   " </b>\n</a>\n<c.vl>05000000</c.vl>\n"));
    // "c" stands after the repeated element, so finding it at the root shows that the reader left
    // the dropped nesting at the right depth.
    EXPECT_EQ(Names(document.GetRoot()), (std::vector<std::string>{"a", "c"}));
    XmlNode* a = document.FindChild("a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(Names(*a), (std::vector<std::string>{"v"}));
    // The 1 is from the first "a"; the 2 belongs to the dropped one.
    EXPECT_EQ(*document.FindVector("v", a)->GetVector<int32_t>(), (std::vector<int32_t>{1}));
    EXPECT_EQ(*document.FindVector("c")->GetVector<int32_t>(), (std::vector<int32_t>{5}));
}

TEST_F(XmlTest, ClearingTheRootLeavesADocumentThatWorksAsNew)
{
    for (int round = 0; round < 3; ++round)
    {
        XmlNode* objects = document.AddChild("objects");
        for (int i = 0; i < 2000; ++i)
        {
            XmlNode* object = document.AddChild(std::to_string(i), objects);
            // Lower-case letters matter here: loading lower-cases strings, so a capital would make
            // the text comparison below fail.
            document.AddValue("name", std::string(40, char('a' + i % 26)), object);
            document.AddVector<float>("v", object)->GetVector<float>()->assign(50, float(i));
        }
        const std::string text = TextOf(document);
        // The text must be taken before this call, because it also empties the root, as the next
        // line shows.
        document.ClearFileBuffer();
        EXPECT_TRUE(document.GetRoot().IsEmpty());
        ASSERT_TRUE(LoadText(document, text));
        EXPECT_EQ(TextOf(document), text);
        std::string name;
        EXPECT_TRUE(document.ReadValue("name", name, document.FindChild("1999", document.FindChild("objects"))));
        // 1999 % 26 is 23, so the last object's name is forty times "x".
        EXPECT_EQ(name, std::string(40, char('a' + 1999 % 26)));
        // Without this the next round would find "objects" still there, and AddChild returns null
        // for a name that is taken.
        document.Clear(nullptr);
    }
}

TEST_F(XmlTest, ClosingTagsMatchByPositionOnly)
{
    // A name holding "/" reads as a closing tag: its entry is lost, the rest goes on.
    ASSERT_TRUE(LoadText(document, "<a>\n <x/y.l>1</x/y.l>\n <b.l>2</b.l>\n</a>\n<c.l>3</c.l>\n"));
    // "<x/y.l>" closes "a", so "b" lands at the root beside it instead of inside. The closing tags
    // that are then left over at the root do no harm, and "c" is still read.
    EXPECT_EQ(Names(document.GetRoot()), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(XmlTest, StringVectorsHaveNoTextForm)
{
    document.AddVector<std::string>("names")->GetVector<std::string>()->push_back("a");
    // The vector holds one string, yet nothing stands between its tags, and the save still reports
    // success. What tells of the loss is the error log and the quit request.
    EXPECT_EQ(TextOf(document), "<names.vst></names.vst>\n");
    EXPECT_NE(datatest::LogText("error.log").find("Nicht implementiert!"), std::string::npos);
    EXPECT_TRUE(platform::IsQuitRequested());

    // The same message is expected again below, so the one from saving must go first.
    datatest::ResetLogs();
    XmlDocument loaded;
    EXPECT_TRUE(LoadText(loaded, "<w.vwst>5a00</w.vwst>\n<n.vst>ignored</n.vst>\n"));
    // The two string vector types differ on loading: "vwst" leaves no entry, "vst" leaves an empty
    // vector.
    EXPECT_EQ(loaded.FindVector("w"), nullptr);
    ASSERT_NE(loaded.FindVector("n"), nullptr);
    EXPECT_TRUE(loaded.FindVector("n")->GetVector<std::string>()->empty());
    EXPECT_NE(datatest::LogText("error.log").find("Nicht implementiert!"), std::string::npos);
}

// ---- Damaged text -----------------------------------------------------------------------------

TEST_F(XmlTest, CutShortTextFailsAndLeavesTheDocumentAlone)
{
    document.AddValue("kept", int32_t(1));
    std::string deep;
    // 2000 levels, closed correctly. The text is refused for its depth alone.
    for (int i = 0; i < 2000; ++i)
        deep += "<e>";
    for (int i = 0; i < 2000; ++i)
        deep += "</e>";
    // The third text is limited to 40 bytes, which ends it one byte before the ">" of "</b.l>", so
    // its last closing tag is incomplete.
    for (const std::string& text : {
             std::string("<game>\n <a.l>1</a.l>\n"),            // element never closed
             std::string("<game>\n <a.l>1</a.l>\n</game>\n<b.l>"), // opening tag is the last tag
             std::string("<game>\n <a.l>1</a.l>\n</game>\n<b.l>2</b.l>\0</c>", 40),
             deep,                                                // nested beyond reason
         })
    {
        // Done for each text, so that the message found below belongs to the load just made.
        datatest::ResetLogs();
        EXPECT_FALSE(LoadText(document, text));
        // In the first three texts "game" starts out readable before the damage, yet nothing of it
        // may stay: a load adds the whole file or nothing.
        EXPECT_EQ(Names(document.GetRoot()), (std::vector<std::string>{"kept"}));
        EXPECT_NE(datatest::LogText("console.log").find("File \"load.xml\" is damaged"),
                  std::string::npos);
    }
    // An empty document stays empty and can load the next file.
    XmlDocument empty;
    EXPECT_FALSE(LoadText(empty, "<game>\n <a.vl>01000000</a.vl>\n <b.st>text</b.st>\n"));
    EXPECT_TRUE(empty.GetRoot().IsEmpty());
    ASSERT_TRUE(LoadText(empty, "<b.l>1</b.l>\n"));
    EXPECT_EQ(Names(empty.GetRoot()), (std::vector<std::string>{"b"}));
}

TEST_F(XmlTest, MissingFileFailsQuietly)
{
    // Reported by the return value alone, whereas a damaged file also writes to the console log.
    EXPECT_FALSE(document.LoadXMLFile(u"nowhere.xml"));
    EXPECT_EQ(datatest::LogText("console.log"), "");
}

// ---- Saving -----------------------------------------------------------------------------------

TEST_F(XmlTest, AFailedSaveLeavesTheOldFileWhole)
{
    document.AddValue("v", int32_t(1));
    ASSERT_TRUE(document.SaveXMLFile(u"keep.xml"));
    const std::string old = ReadBytes("keep.xml");
    // Makes the next text differ from the saved one, so a file that was overwritten even in part
    // would not equal the old bytes.
    document.AddValue("w", int32_t(2));

    // The temporary file cannot be created: a folder stands in its place.
    datatest::FreshFolder("keep.xml.tmp");
    EXPECT_FALSE(document.SaveXMLFile(u"keep.xml"));
    EXPECT_EQ(ReadBytes("keep.xml"), old);
    EXPECT_NE(datatest::LogText("console.log").find("File \"keep.xml\" cannot be opened to write"),
              std::string::npos);
    // The debug log names the file and the system's reason.
    EXPECT_NE(datatest::LogText("debug.log").find("Saving \"keep.xml\" failed: Is a directory"),
              std::string::npos);

    EXPECT_FALSE(document.SaveXMLFile(u"no_such_folder\\keep.xml"));
    EXPECT_NE(datatest::LogText("debug.log").find(
                  "Saving \"no_such_folder\\keep.xml\" failed: No such file or directory"),
              std::string::npos);

    // Compression fails for an empty text: no file is written, the old one stays.
    datatest::ResetLogs();
    XmlDocument empty;
    empty.SetCompression(true);
    // The same empty document saves without trouble when compression is off, as a file of zero
    // bytes.
    EXPECT_FALSE(empty.SaveXMLFile(u"keep.xml"));
    EXPECT_EQ(ReadBytes("keep.xml"), old);
    EXPECT_NE(datatest::LogText("console.log").find("Compression Failt: 'keep.xml'"),
              std::string::npos);
}
