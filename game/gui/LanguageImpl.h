#pragma once
// The language tables: every text the game shows, speaks or logs, by folder and label, for one
// language at a time. The tables come from tab-separated UTF-16 files named after the language,
// one per text directory; a label found in several directories keeps the texts of the first
// directory of the list. Folder names and labels are folded to lower case (A-Z only).
//
// Lookups return references into the tables or into two shared entries (a fallback entry,
// rewritten by every missed lookup, and an empty entry); they stay valid until the tables are
// cleared or reloaded, the fallback only until the next lookup.
#include "game/shell/Singleton.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class LogFrontEnd;

struct LanguageEntry
{
    std::u16string textual;
    std::u16string textualplural;
    std::u16string hint;
    std::u16string audio;
    std::u16string description;
    int32_t order = 0; // the sort key of Save, set only by SetText
};

class LanguageImpl
{
public:
    LanguageImpl();
    virtual ~LanguageImpl();

    LanguageImpl(const LanguageImpl&) = delete;
    LanguageImpl& operator=(const LanguageImpl&) = delete;

    // Loading and saving. Table files are "<directory>\<language>.txt".
    // Clears the tables and reads the language's table of every directory, the last first;
    // true when any was read. An empty list reads nothing and answers false.
    bool LoadFromDirectories(const std::string& language,
                             const std::vector<std::string>& directories);
    // Clears the tables and reads the language's table of one directory.
    bool Load(const std::string& language, const std::string& directory);
    // Adds the rows of one table file; false, changing nothing, when the file yields no table.
    bool ParseTable(const std::string& path);
    // Writes every table to "<directory>\<name>.txt" (the old file kept as ".bak"); false when
    // the file cannot be written, the old file then staying whole.
    bool Save(const std::string& name, const std::string& directory) const;
    void Clear();
    void GetLanguageAndDirectory(std::string& language, std::string& directory) const;
    void GetLanguageAndDirectories(std::string& language,
                                   std::vector<std::string>& directories) const;
    const std::string& GetLanguageName() const { return m_Language; }
    const std::vector<std::string>& GetTextDirectories() const { return m_Directories; }
    bool IsLoaded() const { return m_Loaded; }

    // Folders. SelectFolder makes the folder current and answers true when it exists, else
    // answers false and keeps the current folder; either way the setters write into it.
    bool SelectFolder(std::u16string_view folder);
    void SelectOrCreateFolder(std::u16string_view folder);

    // Lookups in the current folder. A missing label (tables loaded, a folder current) reads
    // as its own text, hint, audio name and description, with an empty plural.
    const LanguageEntry& FindEntry(std::u16string_view label);
    const std::u16string& GetText(std::u16string_view label) { return FindEntry(label).textual; }
    const std::u16string& GetTextPlural(std::u16string_view label)
    {
        return FindEntry(label).textualplural;
    }
    const std::u16string& GetHint(std::u16string_view label) { return FindEntry(label).hint; }
    const std::u16string& GetAudio(std::u16string_view label) { return FindEntry(label).audio; }
    const std::u16string& GetDescription(std::u16string_view label)
    {
        return FindEntry(label).description;
    }
    // The label's entry, or the shared empty entry.
    const LanguageEntry& FindEntryOrEmpty(std::u16string_view label) const;
    bool HasText(std::u16string_view label) const
    {
        return !FindEntryOrEmpty(label).textual.empty();
    }
    bool HasTextPlural(std::u16string_view label) const
    {
        return !FindEntryOrEmpty(label).textualplural.empty();
    }
    bool HasHint(std::u16string_view label) const { return !FindEntryOrEmpty(label).hint.empty(); }
    bool HasAudio(std::u16string_view label) const
    {
        return !FindEntryOrEmpty(label).audio.empty();
    }
    bool HasDescription(std::u16string_view label) const
    {
        return !FindEntryOrEmpty(label).description.empty();
    }
    // The text with its first "#" replaced by the argument; then, for two arguments, the first
    // "#" of that result replaced by the second.
    std::u16string GetTextWithArgument(std::u16string_view label, std::u16string_view argument);
    std::u16string GetTextWithTwoArguments(std::u16string_view label, std::u16string_view first,
                                           std::u16string_view second);

    // Setters: write into the folder last asked for (created when absent, and made current),
    // creating the entry when absent.
    void SetText(std::u16string_view label, std::u16string_view text, int32_t order);
    void SetTextPlural(std::u16string_view label, std::u16string_view text);
    void SetHint(std::u16string_view label, std::u16string_view text);
    void SetAudio(std::u16string_view label, std::u16string_view text);
    void SetDescription(std::u16string_view label, std::u16string_view text);

    // Folder names and labels as the tables key them: A-Z become a-z, nothing else changes.
    static std::u16string FoldKey(std::u16string_view key);

private:
    using Folder = std::unordered_map<std::u16string, LanguageEntry>;

    LanguageEntry& EntryToWrite(std::u16string_view label);

    std::unordered_map<std::u16string, Folder> m_Folders;
    Folder* m_CurrentFolder = nullptr;
    std::u16string m_CurrentFolderName;
    std::string m_Language;
    std::string m_Directory;
    std::vector<std::string> m_Directories;
    std::u16string m_Placeholder = u"#";
    std::u16string m_Separator = u"\t";
    bool m_Loaded = false;
    LanguageEntry m_Fallback;
    std::unique_ptr<LogFrontEnd> m_LogFrontEnd; // the log's translations, installed while alive
};

TAMBER_DECLARE_SYSTEM(LANGUAGE, LanguageImpl)
