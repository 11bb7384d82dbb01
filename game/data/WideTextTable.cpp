/*
 * Loads, edits and saves a grid of UTF-16 text cells, held as one vector per column beside a
 * vector of column names. Load decodes the bytes, cuts the first line into names and each later
 * non-empty line into cells, and replaces the members only at the end. Save builds the whole file
 * in memory and leaves the replacement to SaveFileSafely. The setters go through EnsureSize, which
 * widens names and columns together and brings the columns to one height.
 */
#include "game/data/WideTextTable.h"

#include "game/data/Conversions.h"
#include "game/data/SafeFile.h"
#include "platform/win32/Paths.h"

#include <algorithm>
#include <cstdio>
#include <new>

namespace
{
// GetCell returns a reference, so an index outside the table needs an object that outlives the
// call.
const std::u16string g_EmptyCell;
constexpr size_t MaxIndexes = 65536; // 16-bit column and row indexes
// Load allows this many cells per character plus 65536: a text of 1000 characters may make 81536
// cells, so with 100 columns row 816 is refused.
constexpr size_t MaxCellsPerCharacter = 16;

// The name with everything from the last "." of its file name removed, then ".bak".
std::string BackupName(std::string_view fileName)
{
    // A dot in a folder name is no extension: "v1.2\table" becomes "v1.2\table.bak", while
    // "gui\table.txt" becomes "gui\table.bak".
    const size_t folderEnd = fileName.find_last_of("\\/");
    const size_t dot = fileName.rfind('.');
    const bool hasExtension =
        dot != std::string_view::npos && (folderEnd == std::string_view::npos || dot > folderEnd);
    std::string backup(hasExtension ? fileName.substr(0, dot) : fileName);
    backup += ".bak";
    return backup;
}

// The next line of the text from the position, without its line feed and without anything
// from the last carriage return in it on.
std::u16string NextLine(const std::u16string& text, size_t& position)
{
    size_t end = text.find(u'\n', position);
    if (end == std::u16string::npos)
        end = text.size();
    std::u16string line = text.substr(position, end - position);
    // Without a final line feed this lies one past the size of the text, where substr would throw,
    // so a caller must check the position before asking for another line.
    position = end + 1;
    const size_t carriageReturn = line.rfind(u'\r');
    if (carriageReturn != std::u16string::npos)
        line.erase(carriageReturn);
    return line;
}

void AppendLine(std::string& out, const std::u16string& line)
{
    for (char16_t c : line)
    {
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>(c >> 8);
    }
    // The length is given because the zero high bytes would end a plain C string after its first
    // character.
    out.append("\x0D\x00\x0A\x00", 4);
}
} // namespace

WideTextTable::WideTextTable(std::u16string_view separator) : m_Separator(separator) {}

WideTextTable::WideTextTable(std::string_view fileName, std::u16string_view separator)
    : m_Separator(separator)
{
    m_Loaded = Load(fileName);
}

WideTextTable::~WideTextTable() = default;

bool WideTextTable::Load(std::string_view fileName)
{
    try
    {
        std::string bytes;
        if (FILE* file = platform::OpenFile(fileName, "rb"))
        {
            char chunk[16384];
            size_t got;
            while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
                bytes.append(chunk, got);
            // fread returns 0 at the end of the file and on an error alike; ferror tells a broken
            // read from a complete one.
            const bool failed = std::ferror(file) != 0;
            std::fclose(file);
            if (failed)
                return false;
        }
        std::u16string text;
        // A file that did not open leaves bytes empty, and one without the mark is not decoded;
        // both are turned away by the test for empty text below.
        if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE')
        {
            text.reserve(bytes.size() / 2);
            for (size_t at = 2; at + 1 < bytes.size(); at += 2) // an odd last byte is ignored
                text += static_cast<char16_t>(static_cast<unsigned char>(bytes[at]) |
                                              static_cast<unsigned char>(bytes[at + 1]) << 8);
        }
        if (text.empty())
            return false;
        std::erase(text, u'"');
        // When there is no zero character, find gives npos and min turns it into the end of the
        // text, where erase removes nothing.
        text.erase(std::min(text.find(u'\0'), text.size()));

        // The cells of a line at each separator, as SplitFirstToken cuts them, by position.
        const auto nextCell = [this](const std::u16string& line, size_t& from,
                                     std::u16string& cell) {
            if (from >= line.size())
                return false;
            const size_t at = std::min(line.find(m_Separator, from), line.size());
            cell.assign(line, from, at - from);
            // With ";" as the separator, ";b" gives an empty cell and then "b", but "a;" gives
            // only "a", since nothing is left behind the separator.
            from = std::min(at + 1, line.size());
            return true;
        };
        size_t position = 0, from = 0;
        std::vector<std::u16string> names;
        std::u16string header = NextLine(text, position), name;
        while (nextCell(header, from, name))
        {
            names.push_back(std::move(name));
            if (names.size() > MaxIndexes)
                return false;
        }
        // Every row holds a cell for each column, however short its line: a small file must
        // not make a table far larger than its text.
        const size_t maxCells = MaxCellsPerCharacter * text.size() + MaxIndexes;
        std::vector<std::vector<std::u16string>> columns(names.size());
        size_t rows = 0;
        while (position < text.size())
        {
            std::u16string line = NextLine(text, position), cell;
            if (line.empty())
                continue;
            // Tested before the cells are stored, so a row over the limit adds nothing to the
            // columns.
            if (++rows > MaxIndexes || rows * names.size() > maxCells)
                return false;
            from = 0;
            for (auto& column : columns)
            {
                // The cell was moved from in the round before and its content is unspecified, so a
                // column beyond the end of a short line needs the clear to get an empty text.
                if (!nextCell(line, from, cell))
                    cell.clear();
                column.push_back(std::move(cell));
            }
        }
        // The members are untouched up to here, so a refused file or a failed allocation leaves
        // the former table in place.
        m_ColumnNames = std::move(names);
        m_Columns = std::move(columns);
        return true;
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
}

bool WideTextTable::Save(std::string_view fileName)
{
    std::string bytes = "\xFF\xFE";
    std::u16string line;
    for (size_t c = 0; c < m_ColumnNames.size(); ++c)
    {
        if (c)
            line += m_Separator;
        line += m_ColumnNames[c];
    }
    AppendLine(bytes, line);
    const size_t rows = RowCount();
    for (size_t r = 0; r < rows; ++r)
    {
        line.clear();
        for (size_t c = 0; c < m_Columns.size(); ++c)
        {
            if (c)
                line += m_Separator;
            if (r < m_Columns[c].size())
                line += m_Columns[c][r];
        }
        AppendLine(bytes, line);
    }
    std::string reason;
    if (SaveFileSafely(fileName, bytes, BackupName(fileName), &reason) == SafeSaveResult::Saved)
        return true;
    LogFailedSave(fileName, reason, u"game\\data\\WideTextTable.cpp", __LINE__);
    return false;
}

bool WideTextTable::FindColumn(std::u16string_view name, uint16_t& column) const
{
    // The second bound keeps the cast to 16 bits exact. When no name matches, the caller's column
    // keeps its value.
    for (size_t c = 0; c < m_ColumnNames.size() && c < MaxIndexes; ++c)
    {
        if (m_ColumnNames[c] == name)
        {
            column = static_cast<uint16_t>(c);
            return true;
        }
    }
    return false;
}

uint32_t WideTextTable::RowCount() const
{
    return m_Columns.empty() ? 0 : static_cast<uint32_t>(m_Columns[0].size());
}

const std::u16string& WideTextTable::GetCell(uint16_t column, uint16_t row) const
{
    if (column >= m_Columns.size() || row >= m_Columns[column].size())
        return g_EmptyCell;
    return m_Columns[column][row];
}

void WideTextTable::EnsureSize(uint16_t column, uint16_t row)
{
    if (column >= m_ColumnNames.size())
    {
        m_ColumnNames.resize(size_t(column) + 1);
        m_Columns.resize(size_t(column) + 1);
    }
    // Taking the larger of the requested height and the longest column means that no row is lost:
    // in a table of 5 rows, asking for row 1 keeps all 5, and a newly added column is filled with
    // 5 empty cells.
    size_t rows = size_t(row) + 1;
    for (const auto& cells : m_Columns)
        rows = std::max(rows, cells.size());
    for (auto& cells : m_Columns)
        cells.resize(rows);
}

void WideTextTable::SetColumnName(uint16_t column, std::u16string_view name)
{
    const uint32_t rows = RowCount();
    // Asking for the last existing row leaves the height as it is: with 5 rows it asks for row 4.
    // Without the test for 0 the subtraction would wrap and ask for row 65535.
    EnsureSize(column, static_cast<uint16_t>(rows == 0 ? 0 : rows - 1));
    m_ColumnNames[column] = name;
}

void WideTextTable::SetCell(uint16_t column, uint16_t row, std::u16string_view text)
{
    EnsureSize(column, row);
    m_Columns[column][row] = text;
}
