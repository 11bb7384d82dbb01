/*
 * Tests the wide-text table from raw file bytes to cells and back. Utf16File builds the exact
 * bytes of an input file or of an expected output, so the encoding is checked independently of the
 * table's own writer. The tests cover lenient reading of uneven rows, refusal of unusable or
 * oversized files, growth through the setters, and saving with a backup. Cells are addressed as
 * column first, then row, and GetColumns returns one vector per column.
 */
#include "game/data/WideTextTable.h"

#include "game/data/tests/TestEnvironment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using datatest::ReadBytes;
using datatest::WriteBytes;

namespace
{
// A UTF-16 little-endian file with the byte-order mark.
std::string Utf16File(const std::u16string& text, bool bom = true)
{
    std::string bytes = bom ? "\xFF\xFE" : "";
    for (char16_t c : text)
    {
        // The low byte goes first: U+20AC becomes AC 20.
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

using Column = std::vector<std::u16string>;
} // namespace

TEST(WideTextTable, ReadsHeaderAndRowsColumnByColumn)
{
    // Each line tests one rule: quotes are dropped, the blank line makes no row, "2" is padded
    // with empty cells, "extra" and "more" fall outside the three columns, and a bare \n ends a
    // row as \r\n does. That leaves four rows.
    WriteBytes("table.txt", Utf16File(u"id|\"text\"|note\r\n"
                                      u"1|Hall\u00F6 \u20AC|x\r\n"
                                      u"\r\n"
                                      u"2\r\n"
                                      u"3|a|b|extra|more\n"
                                      u"4||\"q\"uoted") +
                                "\x41"); // an odd last byte
    WideTextTable table("table.txt", u"|");
    ASSERT_TRUE(table.IsLoaded());
    EXPECT_EQ(table.GetColumnNames(), (Column{u"id", u"text", u"note"}));
    ASSERT_EQ(table.RowCount(), 4u);
    EXPECT_EQ(table.GetColumns()[0], (Column{u"1", u"2", u"3", u"4"}));
    EXPECT_EQ(table.GetColumns()[1], (Column{u"Hall\u00F6 \u20AC", u"", u"a", u""}));
    EXPECT_EQ(table.GetColumns()[2], (Column{u"x", u"", u"b", u"quoted"}));
    uint16_t column = 0;
    EXPECT_TRUE(table.FindColumn(u"note", column));
    EXPECT_EQ(column, 2);
    // Column names are matched with case, so "Note" does not find "note".
    EXPECT_FALSE(table.FindColumn(u"Note", column));
    EXPECT_EQ(table.GetCell(1, 0), u"Hall\u00F6 \u20AC");
    // Column 3 is past the last column and row 9 is past the last row. Both reads give an empty
    // string.
    EXPECT_EQ(table.GetCell(3, 0), u"");
    EXPECT_EQ(table.GetCell(0, 9), u"");
}

TEST(WideTextTable, RefusesFilesWithoutText)
{
    WriteBytes("nobom.txt", Utf16File(u"a|b\r\n", false));
    WriteBytes("empty.txt", "");
    WriteBytes("bomonly.txt", "\xFF\xFE");
    // The 70,000 separators make 70,001 columns, more than a uint16_t column index can address.
    std::u16string wide(70000, u'|');
    WriteBytes("wide.txt", Utf16File(u"a" + wide + u"\r\n"));
    for (const char* name : {"nobom.txt", "empty.txt", "bomonly.txt", "missing.txt", "wide.txt"})
    {
        WideTextTable table(name, u"|");
        EXPECT_FALSE(table.IsLoaded()) << name;
        EXPECT_EQ(table.RowCount(), 0u) << name;
    }
    WideTextTable kept(u"|");
    kept.SetCell(0, 0, u"x");
    EXPECT_FALSE(kept.Load("nobom.txt"));
    EXPECT_EQ(kept.GetCell(0, 0), u"x"); // the table stays as it was
}

TEST(WideTextTable, ASmallFileCannotMakeAHugeTable)
{
    // 60,000 columns and 5,000 one-cell rows: 300 million cells from 130 KB of text.
    std::u16string text(60000, u'|');
    // Each row costs two characters of text but would have to be padded to the full header width,
    // which is where the huge cell count comes from.
    for (int row = 0; row < 5000; ++row)
        text += u"\nx";
    WriteBytes("huge.txt", Utf16File(text));
    WideTextTable table(u"|");
    EXPECT_FALSE(table.Load("huge.txt"));
    EXPECT_EQ(table.RowCount(), 0u);

    // Short rows of a table of a few columns are read with empty cells.
    WriteBytes("short.txt", Utf16File(u"a|b|c|d\n1\n2|x\n"));
    // The same object loads a good file after a refused one, so a refusal does not block later
    // loads.
    ASSERT_TRUE(table.Load("short.txt"));
    EXPECT_EQ(table.GetColumns()[3], (Column{u"", u""}));
    EXPECT_EQ(table.GetColumns()[1], (Column{u"", u"x"}));
}

TEST(WideTextTable, GrowsAsCellsAreSet)
{
    WideTextTable table(u"|");
    // Naming column 2 also creates columns 0 and 1 with empty names, and the table then has one
    // row of empty cells.
    table.SetColumnName(2, u"third");
    EXPECT_EQ(table.GetColumnNames(), (Column{u"", u"", u"third"}));
    EXPECT_EQ(table.RowCount(), 1u);
    for (const Column& cells : table.GetColumns())
        EXPECT_EQ(cells, Column{u""});
    // Setting row 3 makes four rows. Setting column 4 next adds columns 3 and 4, which must be
    // padded to those four rows although only row 0 is set.
    table.SetCell(0, 3, u"deep");
    table.SetCell(4, 0, u"far");
    for (const Column& cells : table.GetColumns())
        EXPECT_EQ(cells.size(), 4u); // as long as the longest
    EXPECT_EQ(table.GetCell(0, 3), u"deep");
}

TEST(WideTextTable, SavesWithTheOldFileAsBackup)
{
    datatest::FreshFolder("lang");
    WriteBytes("lang/texts.txt", "old contents");
    WriteBytes("lang/texts.bak", "older backup");
    WideTextTable table(u";");
    table.SetColumnName(0, u"key");
    table.SetColumnName(1, u"text");
    table.SetCell(0, 0, u"HELLO");
    table.SetCell(1, 0, u"Gr\u00FC\u00DF Gott \u20AC");
    // Only the key of this row is set. The text cell is filled in as empty, and the saved line
    // keeps its separator: "EMPTY;".
    table.SetCell(0, 1, u"EMPTY");
    // The backslash path names the same file that is read below with a slash. The backup from
    // before is replaced by the contents just displaced.
    ASSERT_TRUE(table.Save("lang\\texts.txt"));
    EXPECT_EQ(ReadBytes("lang/texts.bak"), "old contents");
    EXPECT_EQ(ReadBytes("lang/texts.txt"), Utf16File(u"key;text\r\nHELLO;Gr\u00FC\u00DF Gott \u20AC\r\n"
                                                     u"EMPTY;\r\n"));

    WideTextTable loaded("lang/texts.txt", u";");
    ASSERT_TRUE(loaded.IsLoaded());
    EXPECT_EQ(loaded.GetColumnNames(), table.GetColumnNames());
    EXPECT_EQ(loaded.GetColumns(), table.GetColumns());

    // A failed save keeps both files.
    const std::string current = ReadBytes("lang/texts.txt");
    // A folder that occupies the temporary file's name makes the save fail before the target or
    // the backup is touched.
    datatest::FreshFolder("lang/texts.txt.tmp");
    // Clearing the logs here means that the message found below comes from this save. It also
    // creates the Logging folder.
    datatest::ResetLogs();
    EXPECT_FALSE(table.Save("lang\\texts.txt"));
    EXPECT_NE(datatest::LogText("debug.log").find("Saving \"lang\\texts.txt\" failed: Is a directory"),
              std::string::npos);
    EXPECT_EQ(ReadBytes("lang/texts.txt"), current);
    EXPECT_EQ(ReadBytes("lang/texts.bak"), "old contents");

    // The backup name replaces the extension of the file name only.
    datatest::FreshFolder("dir.d");
    WriteBytes("dir.d/noext", "x");
    // The only dot is in the folder name, so .bak is appended to give dir.d/noext.bak. Cutting at
    // the last dot of the whole path would give dir.bak instead.
    ASSERT_TRUE(table.Save("dir.d\\noext"));
    EXPECT_EQ(ReadBytes("dir.d/noext.bak"), "x");
}
