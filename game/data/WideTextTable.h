#pragma once
// A table of wide text cells in a UTF-16 little-endian file with a byte-order mark: a header
// row of column names, then one line per row, cells separated by the owner's separator, lines
// ended by CR LF. The GUI's layout files and the language tables are such tables.
//
// Cells are kept column by column: the cell of row r in column c is GetColumns()[c][r]. The
// row count is the length of the first column. Column and row indexes are 16-bit.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class WideTextTable
{
public:
    explicit WideTextTable(std::u16string_view separator);
    // Reads the file; IsLoaded tells whether it was read.
    WideTextTable(std::string_view fileName, std::u16string_view separator);
    virtual ~WideTextTable();

    // False, leaving the table as it was, when the file is missing, does not begin with the
    // byte-order mark FF FE, holds no text, or has more columns or rows than 16-bit indexes
    // reach. Double quotes anywhere in the file are dropped.
    bool Load(std::string_view fileName);
    // Writes the table. The file it replaces is kept under the name with ".bak" in place of its
    // extension; a failed save leaves both files as they were and returns false.
    bool Save(std::string_view fileName);

    bool IsLoaded() const { return m_Loaded; }
    // The index of the first column whose name equals the text exactly.
    bool FindColumn(std::u16string_view name, uint16_t& column) const;
    uint32_t RowCount() const;
    // The cell, or an empty text outside the table.
    const std::u16string& GetCell(uint16_t column, uint16_t row) const;
    const std::vector<std::u16string>& GetColumnNames() const { return m_ColumnNames; }
    const std::vector<std::vector<std::u16string>>& GetColumns() const { return m_Columns; }
    const std::u16string& GetSeparator() const { return m_Separator; }

    // Makes the column exist (a table without rows gets one empty row) and names it.
    void SetColumnName(uint16_t column, std::u16string_view name);
    void SetCell(uint16_t column, uint16_t row, std::u16string_view text);
    // Grows the table to hold the cell; every column keeps as many cells as the longest.
    void EnsureSize(uint16_t column, uint16_t row);

private:
    std::vector<std::u16string> m_ColumnNames;
    std::vector<std::vector<std::u16string>> m_Columns;
    std::u16string m_Separator;
    bool m_Loaded = false;
};
