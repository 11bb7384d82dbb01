/*
 * Keeps the texts of one language in a map of folders, each a map from label to entry, and answers
 * lookups from the current folder. Loading clears the maps and fills them row by row from table
 * files; saving sorts them back into one file. Lookups follow the folder pointer while the setters
 * follow the remembered folder name, and the two can differ after a failed selection or a load.
 * Lookups consult the maps only after a load has succeeded. The object also serves as the log's
 * translator from its construction to its destruction.
 */
#include "game/gui/LanguageImpl.h"

#include "game/gui/GUIImpl.h"

#include "game/data/LogFiles.h"
#include "game/data/SafeFile.h"
#include "game/data/WideTextTable.h"

#include <algorithm>
#include <array>

TAMBER_DEFINE_SYSTEM(LANGUAGE, LanguageImpl)

namespace
{
const LanguageEntry g_EmptyEntry;

// Rows and columns are counted in 16 bits: a table holds at most this many of each.
constexpr uint32_t MaxCount = 65535;

// The seven columns, in the order a saved table writes them.
constexpr std::array<std::u16string_view, 7> kColumns = {
    u"folder", u"label", u"textual", u"textualplural", u"hint", u"audio", u"description"};
// Each value is the index of its name in kColumns, so the two lists must keep the same order.
enum ColumnIndex
{
    FolderColumn,
    LabelColumn,
    TextualColumn,
    PluralColumn,
    HintColumn,
    AudioColumn,
    DescriptionColumn,
};

std::u16string Utf16(std::string_view narrow)
{
    return std::u16string(narrow.begin(), narrow.end());
}

void LogConsole(std::u16string_view text, uint32_t line)
{
    LogFiles& log = LOGFILES();
    log.m_File = u"game\\gui\\LanguageImpl.cpp";
    log.m_Line = line;
    log.LogConsole(false, text);
}

// The log translates its texts through the tables.
class LanguageLogFrontEnd final : public LogFrontEnd
{
public:
    explicit LanguageLogFrontEnd(LanguageImpl& language) : m_Language(language) {}
    std::u16string GetText(std::u16string_view label) override
    {
        // Only a text the tables really hold: a missing label must not read as the fallback
        // entry of some earlier lookup.
        const LanguageEntry& entry = m_Language.FindEntryOrEmpty(label);
        return entry.textual;
    }
    void SelectFolder(std::u16string_view folder) override { m_Language.SelectFolder(folder); }
    // Console lines reach the GUI's console while the GUI exists.
    void ConsolePrint(std::u16string_view line) override
    {
        if (GUIImpl* gui = GUIImpl::GetLive())
            gui->ConsolePrint(line);
    }
    // The GUI chooses its own box or the operating system's. A box that the log asks for
    // while one of its boxes is open (a box that logs) is the operating system's.
    int32_t ShowMessageBox(std::u16string_view caption, std::u16string_view text,
                           int32_t buttons) override
    {
        GUIImpl* gui = GUIImpl::GetLive();
        if (!gui || m_InBox)
            return LogFrontEnd::ShowMessageBox(caption, text, buttons);
        m_InBox = true;
        const int32_t answer = gui->ShowMessageBox(std::u16string(caption),
                                                   std::u16string(text), buttons, false, 1);
        m_InBox = false;
        return answer;
    }

private:
    LanguageImpl& m_Language;
    bool m_InBox = false;
};
} // namespace

// m_LogFrontEnd is the last member, so the others exist before the front end gets its reference.
// Calling LOGFILES() here means the log exists before this object is complete.
LanguageImpl::LanguageImpl() : m_LogFrontEnd(std::make_unique<LanguageLogFrontEnd>(*this))
{
    LOGFILES().SetFrontEnd(m_LogFrontEnd.get());
}

LanguageImpl::~LanguageImpl()
{
    // The log was made before the tables (by the constructor above), so it is still there.
    LogFiles& log = LOGFILES();
    // Another front end may have been installed since, so only our own is taken out; left in
    // place, it would be a pointer to a deleted object.
    if (log.GetFrontEnd() == m_LogFrontEnd.get())
        log.SetFrontEnd(nullptr);
}

// Works on a copy: "Menu_OK" becomes "menu_ok", while a letter such as Ä stays as it is. A key put
// into or sought in the maps has to pass through here, or the lookup misses.
std::u16string LanguageImpl::FoldKey(std::u16string_view key)
{
    std::u16string folded(key);
    for (char16_t& c : folded)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    return folded;
}

void LanguageImpl::Clear()
{
    m_Folders.clear();
    // The pointer leads into m_Folders and would dangle after the clear. The folder name is kept,
    // so a later setter creates that folder again.
    m_CurrentFolder = nullptr;
    m_Loaded = false;
}

// With the list {A, B}, B is read first and A second; for a label in both, the row of A replaces
// all five texts, its empty cells included. One readable table is enough for success.
bool LanguageImpl::LoadFromDirectories(const std::string& language,
                                       const std::vector<std::string>& directories)
{
    m_Directories = directories;
    Clear();
    if (directories.empty())
        return false;
    m_Language = language;
    // The last directory first, so that the first of the list overwrites the others.
    for (auto it = directories.rbegin(); it != directories.rend(); ++it)
        if (ParseTable(*it + "\\" + language + ".txt"))
            m_Loaded = true;
    return m_Loaded;
}

bool LanguageImpl::Load(const std::string& language, const std::string& directory)
{
    Clear();
    m_Directory = directory;
    m_Language = language;
    m_Loaded = ParseTable(directory + "\\" + language + ".txt");
    return m_Loaded;
}

// Does not touch m_Loaded: the two loaders set it from the result. The rows are merged into what
// the maps already hold.
bool LanguageImpl::ParseTable(const std::string& path)
{
    const WideTextTable table(path, m_Separator);
    if (!table.IsLoaded())
        return false;

    // Each of the seven columns, by its folded name; an absent column reads as empty.
    constexpr size_t Absent = SIZE_MAX;
    std::array<size_t, kColumns.size()> columnOf;
    columnOf.fill(Absent);
    const std::vector<std::u16string>& names = table.GetColumnNames();
    const size_t columnCount = std::min<size_t>(names.size(), MaxCount);
    if (names.size() > columnCount)
        LogConsole(u"Language table " + Utf16(path) + u": columns after the 65535th dropped.",
                   __LINE__);
    for (size_t c = 0; c < columnCount; ++c)
    {
        const std::u16string name = FoldKey(names[c]);
        // The first column of a name wins, and columns with unknown names are ignored.
        for (size_t k = 0; k < kColumns.size(); ++k)
            if (columnOf[k] == Absent && name == kColumns[k])
            {
                columnOf[k] = c;
                break;
            }
    }
    const auto& columns = table.GetColumns();
    // Static because the lambda returns a reference, which has to point at something that outlives
    // the call.
    static const std::u16string empty;
    const auto cell = [&](ColumnIndex k, size_t row) -> const std::u16string&
    { return columnOf[k] == Absent ? empty : columns[columnOf[k]][row]; };

    const size_t rows = std::min<size_t>(table.RowCount(), MaxCount);
    if (table.RowCount() > rows)
        LogConsole(u"Language table " + Utf16(path) + u": rows after the 65535th dropped.",
                   __LINE__);
    for (size_t row = 0; row < rows; ++row)
    {
        // An element keeps its address when the map grows, so the pointer stays good through later
        // rows; after the loop the folder of the last row is current. A label met again takes the
        // texts of the later row, while its order keeps its value.
        Folder& folder = m_Folders[FoldKey(cell(FolderColumn, row))];
        m_CurrentFolder = &folder;
        LanguageEntry& entry = folder[FoldKey(cell(LabelColumn, row))];
        entry.textual = cell(TextualColumn, row);
        entry.textualplural = cell(PluralColumn, row);
        entry.hint = cell(HintColumn, row);
        entry.audio = cell(AudioColumn, row);
        entry.description = cell(DescriptionColumn, row);
    }
    return true;
}

bool LanguageImpl::Save(const std::string& name, const std::string& directory) const
{
    // Folders by name and entries by order, then label: the same tables always make the same
    // file.
    std::vector<const std::pair<const std::u16string, Folder>*> folders;
    size_t rowCount = 0;
    for (const auto& folder : m_Folders)
    {
        folders.push_back(&folder);
        rowCount += folder.second.size();
    }
    const std::string path = directory + "\\" + name + ".txt";
    // 65535 rows pass and 65536 do not; the casts to 16 bits below rely on this limit.
    if (rowCount > MaxCount)
    {
        LogConsole(u"Language table " + Utf16(path) + u" not saved: more than 65535 rows.",
                   __LINE__);
        return false;
    }
    std::sort(folders.begin(), folders.end(),
              [](const auto* a, const auto* b) { return a->first < b->first; });

    WideTextTable table(m_Separator);
    for (size_t k = 0; k < kColumns.size(); ++k)
        table.SetColumnName(static_cast<uint16_t>(k), kColumns[k]);
    // EnsureSize gets the last column and row index, not counts; with no rows the subtraction
    // would wrap, hence the test.
    if (rowCount > 0)
        table.EnsureSize(static_cast<uint16_t>(kColumns.size() - 1),
                         static_cast<uint16_t>(rowCount - 1));
    uint16_t row = 0;
    std::vector<const std::pair<const std::u16string, LanguageEntry>*> entries;
    for (const auto* folder : folders)
    {
        entries.clear();
        for (const auto& entry : folder->second)
            entries.push_back(&entry);
        // Loading leaves order at 0 for new entries, so those fall back on their labels: "b" and
        // "a" with order 0 and "c" with order 5 are written a, b, c.
        std::sort(entries.begin(), entries.end(),
                  [](const auto* a, const auto* b)
                  {
                      if (a->second.order != b->second.order)
                          return a->second.order < b->second.order;
                      return a->first < b->first;
                  });
        for (const auto* entry : entries)
        {
            const LanguageEntry& e = entry->second;
            // The cells must stand in the order of kColumns. The views point into the maps, which
            // this method leaves unchanged. Folder names and labels go out in their folded form.
            const std::u16string_view cells[] = {folder->first,   entry->first, e.textual,
                                                 e.textualplural, e.hint,       e.audio,
                                                 e.description};
            for (size_t k = 0; k < kColumns.size(); ++k)
                table.SetCell(static_cast<uint16_t>(k), row, cells[k]);
            ++row;
        }
    }
    if (rowCount == 0)
    {
        // The table keeps one empty row for its header's sake; a file of no entries holds the
        // header alone.
        std::string bytes = "\xFF\xFE";
        // Each character goes out low byte first, to match the FF FE mark: f (0x0066) becomes 66
        // 00. Names after the first are preceded by the separator.
        for (size_t k = 0; k < kColumns.size(); ++k)
            for (char16_t c : std::u16string(k ? m_Separator : u"") + std::u16string(kColumns[k]))
                bytes.append({static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)});
        // The length is given because the literal holds zero bytes, and reading it as a plain C
        // string would stop at the first.
        bytes.append("\x0D\x00\x0A\x00", 4);
        std::string reason;
        if (SaveFileSafely(path, bytes, directory + "\\" + name + ".bak", &reason) ==
            SafeSaveResult::Saved)
            return true;
        LogFailedSave(path, reason, u"game\\gui\\LanguageImpl.cpp", __LINE__);
        return false;
    }
    return table.Save(path);
}

void LanguageImpl::GetLanguageAndDirectory(std::string& language, std::string& directory) const
{
    language = m_Language;
    directory = m_Directory;
}

void LanguageImpl::GetLanguageAndDirectories(std::string& language,
                                             std::vector<std::string>& directories) const
{
    language = m_Language;
    directories = m_Directories;
}

bool LanguageImpl::SelectFolder(std::u16string_view folder)
{
    // The name is stored before the search: after a failed SelectFolder("Shop") lookups still read
    // the old folder, and the next setter creates "shop" and makes it current.
    m_CurrentFolderName = FoldKey(folder);
    const auto it = m_Folders.find(m_CurrentFolderName);
    if (it == m_Folders.end())
        return false;
    m_CurrentFolder = &it->second;
    return true;
}

void LanguageImpl::SelectOrCreateFolder(std::u16string_view folder)
{
    m_CurrentFolderName = FoldKey(folder);
    m_CurrentFolder = &m_Folders[m_CurrentFolderName];
}

const LanguageEntry& LanguageImpl::FindEntry(std::u16string_view label)
{
    // Here the fallback comes back as the last miss left it, or empty if there was none.
    if (!m_Loaded || !m_CurrentFolder)
        return m_Fallback;
    const auto it = m_CurrentFolder->find(FoldKey(label));
    if (it != m_CurrentFolder->end())
        return it->second;
    m_Fallback.textual = label;
    m_Fallback.hint = label;
    m_Fallback.audio = label;
    m_Fallback.description = label;
    return m_Fallback;
}

const LanguageEntry& LanguageImpl::FindEntryOrEmpty(std::u16string_view label) const
{
    if (!m_Loaded || !m_CurrentFolder)
        return g_EmptyEntry;
    const auto it = m_CurrentFolder->find(FoldKey(label));
    return it == m_CurrentFolder->end() ? g_EmptyEntry : it->second;
}

std::u16string LanguageImpl::GetTextWithArgument(std::u16string_view label,
                                                 std::u16string_view argument)
{
    // A copy, so that the replacement does not alter the table's entry. "Buy # for #" with "3"
    // gives "Buy 3 for #"; the method below then puts its second argument into the mark that is
    // left.
    std::u16string text = GetText(label);
    const size_t at = text.find(m_Placeholder);
    if (at != std::u16string::npos)
        text.replace(at, m_Placeholder.size(), argument);
    return text;
}

std::u16string LanguageImpl::GetTextWithTwoArguments(std::u16string_view label,
                                                     std::u16string_view first,
                                                     std::u16string_view second)
{
    std::u16string text = GetTextWithArgument(label, first);
    const size_t at = text.find(m_Placeholder);
    if (at != std::u16string::npos)
        text.replace(at, m_Placeholder.size(), second);
    return text;
}

LanguageEntry& LanguageImpl::EntryToWrite(std::u16string_view label)
{
    // Found by name and not through m_CurrentFolder, which may be null or lead to another folder.
    // Writing does not set m_Loaded, so without a successful load the lookups still pass the new
    // entry by.
    Folder& folder = m_Folders[m_CurrentFolderName];
    m_CurrentFolder = &folder;
    return folder[FoldKey(label)];
}

void LanguageImpl::SetText(std::u16string_view label, std::u16string_view text, int32_t order)
{
    LanguageEntry& entry = EntryToWrite(label);
    entry.textual = text;
    entry.order = order;
}

void LanguageImpl::SetTextPlural(std::u16string_view label, std::u16string_view text)
{
    // An entry created by this or the setters below has an empty textual, so GetText then returns
    // an empty string and no longer the label.
    EntryToWrite(label).textualplural = text;
}

void LanguageImpl::SetHint(std::u16string_view label, std::u16string_view text)
{
    EntryToWrite(label).hint = text;
}

void LanguageImpl::SetAudio(std::u16string_view label, std::u16string_view text)
{
    EntryToWrite(label).audio = text;
}

void LanguageImpl::SetDescription(std::u16string_view label, std::u16string_view text)
{
    EntryToWrite(label).description = text;
}
