#pragma once
// The language tables: texts by label, in folders.
// TODO: only what the game objects and the save game need so far. Loading the language tables
// and the lookups in them come with the GUI toolkit; until then LoadFromDirectories only
// records the language name and the directories and loads nothing, so no folder can be
// selected and every text is the (empty) fallback entry.
#include "game/shell/Singleton.h"

#include <string>
#include <string_view>
#include <vector>

class LanguageImpl
{
public:
    LanguageImpl() = default;
    virtual ~LanguageImpl() = default;

    // Makes the folder (looked up lower-cased) current; false, keeping the current folder,
    // when it is absent.
    bool SelectFolder(std::u16string_view folder);
    // The text of the label in the current folder; the label itself when the folder lacks it;
    // the fallback entry when no table is loaded or no folder is selected.
    std::u16string GetText(std::u16string_view label) const;

    // Clears the tables and loads "<name>.txt" from each directory (last first); true when any
    // was loaded.
    bool LoadFromDirectories(const std::string& name, const std::vector<std::string>& directories);
    // The current language (table) name and its text directories.
    const std::string& GetLanguageName() const { return m_LanguageName; }
    const std::vector<std::string>& GetTextDirectories() const { return m_TextDirectories; }

private:
    std::u16string m_Fallback;
    std::string m_LanguageName;
    std::vector<std::string> m_TextDirectories;
};

TAMBER_DECLARE_SYSTEM(LANGUAGE, LanguageImpl)
