#include "game/gui/LanguageImpl.h"

#include "game/data/WideTextTable.h"

TAMBER_DEFINE_SYSTEM(LANGUAGE, LanguageImpl)

bool LanguageImpl::SelectFolder(std::u16string_view)
{
    return false; // no table loaded yet, so no folder exists
}

std::u16string LanguageImpl::GetText(std::u16string_view) const
{
    return m_Fallback;
}

bool LanguageImpl::LoadFromDirectories(const std::string& name,
                                       const std::vector<std::string>& directories)
{
    m_LanguageName = name;
    m_TextDirectories = directories;
    // The table "<directory>\<language>.txt" must read; its folders and lookups are still
    // TODO (see the header), so the table is not kept.
    for (const std::string& directory : directories)
        if (WideTextTable(directory + "\\" + name + ".txt", u"\t").IsLoaded())
            return true;
    return false;
}
