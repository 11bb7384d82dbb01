/*
 * Reads the mission texts and sounds of a level and hands them out, the stage entries by index.
 * Load makes up to two attempts, and each one empties all members, borrows the shared language
 * object to read the level's table, copies the entries out and loads the normal tables again. The
 * three stage lists are resized, extended and cleared together, so one index fits all of them.
 * Callers that edit stages have to go through AddSetting and InsertSetting to keep it so.
 */
#include "game/economy/LevelDescription.h"

#include "game/data/Conversions.h"
#include "game/gui/LanguageImpl.h"

#include <algorithm>
#include <cstddef>

TAMBER_DEFINE_SYSTEM(LEVELDESCRIPTION, LevelDescriptionImpl)

namespace
{
// The stage getters return references, so their empty answer must be an object that outlives the
// call.
const std::u16string g_NoText;
const std::string g_NoSound;
} // namespace

// "maps\Isle.v2.lev" with the language "german" becomes "Isle.v2.lev", then "Isle.v2" and at last
// "Isle.v2_german". Without a separator the search gives npos, and npos + 1 is 0, which keeps the
// whole name.
std::string LevelDescriptionImpl::TextFileName(const std::string& levelName,
                                               const std::string& language, bool withLanguage)
{
    // A level name read from a save game names a file, never a place: "..\..\x" is "x".
    std::string name = levelName.substr(levelName.find_last_of("\\/:") + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    if (withLanguage)
        name += "_" + language;
    return name;
}

bool LevelDescriptionImpl::Load(const std::string& levelName, uint16_t count)
{
    // The first table found is used alone: labels it lacks are not filled in from the table
    // without the suffix.
    if (LoadTexts(levelName, count, true))
        return true;
    return LoadTexts(levelName, count, false);
}

bool LevelDescriptionImpl::LoadTexts(const std::string& levelName, uint16_t count,
                                     bool withLanguage)
{
    // Comes before anything that can fail, so the lists hold count empty entries even when no
    // table is found.
    Clear();
    m_SettingDescriptions.resize(count);
    m_SettingMessages.resize(count);
    m_SettingMessageSounds.resize(count);

    LanguageImpl& language = LANGUAGE();
    std::string languageName;
    std::vector<std::string> directories;
    // The name and the directories are also needed at the end, to load the normal tables again.
    language.GetLanguageAndDirectories(languageName, directories);
    std::vector<std::string> levelDirectories;
    levelDirectories.reserve(directories.size());
    for (const std::string& directory : directories)
        levelDirectories.push_back(directory + "\\level");

    const std::string fileName = TextFileName(levelName, languageName, withLanguage);
    bool result = false;
    if (!fileName.empty() && language.LoadFromDirectories(fileName, levelDirectories) &&
        language.SelectFolder(u"Objective"))
    {
        // The label is tested first, so a missing one leaves both the text and the sound empty.
        if (language.HasText(u"Description"))
        {
            m_Description = language.GetText(u"Description");
            m_DescriptionSound = WideToNarrow(language.GetAudio(u"Description"));
        }
        if (language.HasText(u"Levelwon"))
        {
            m_LevelWon = language.GetText(u"Levelwon");
            m_LevelWonSound = WideToNarrow(language.GetAudio(u"Levelwon"));
        }
        if (language.HasText(u"Levellost"))
        {
            m_LevelLost = language.GetText(u"Levellost");
            m_LevelLostSound = WideToNarrow(language.GetAudio(u"Levellost"));
        }
        if (language.HasText(u"Abstract"))
            m_Abstract = language.GetText(u"Abstract");
        if (language.HasText(u"Title"))
            m_Title = language.GetText(u"Title");
        for (uint32_t stage = 0; stage < count; ++stage)
        {
            // Stages count from 0 here but from 1 in the table: stage 0 reads "SettingMessage1".
            const std::u16string number = NarrowToWide(std::to_string(stage + 1));
            const std::u16string message = u"SettingMessage" + number;
            if (language.HasText(message))
                m_SettingMessages[stage] = language.GetText(message);
            // A label the table lacks answers with itself as its sound.
            m_SettingMessageSounds[stage] = WideToNarrow(language.GetAudio(message));
            const std::u16string description = u"SettingDescription" + number;
            if (language.HasText(description))
                m_SettingDescriptions[stage] = language.GetText(description);
        }
        // Success means that the table and its folder "Objective" were found, even if it holds
        // none of the labels.
        result = true;
    }
    // Whatever happened, the normal tables come back.
    language.LoadFromDirectories(languageName, directories);
    return result;
}

void LevelDescriptionImpl::Clear()
{
    m_Title.clear();
    m_Abstract.clear();
    m_LevelWon.clear();
    m_LevelWonSound.clear();
    m_LevelLost.clear();
    m_LevelLostSound.clear();
    m_Description.clear();
    m_DescriptionSound.clear();
    m_SettingDescriptions.clear();
    m_SettingMessages.clear();
    m_SettingMessageSounds.clear();
}

const std::u16string& LevelDescriptionImpl::GetSettingMessage(uint16_t index) const
{
    return index < m_SettingMessages.size() ? m_SettingMessages[index] : g_NoText;
}

const std::u16string& LevelDescriptionImpl::GetSettingDescription(uint16_t index) const
{
    return index < m_SettingDescriptions.size() ? m_SettingDescriptions[index] : g_NoText;
}

const std::string& LevelDescriptionImpl::GetSettingMessageSound(uint16_t index) const
{
    return index < m_SettingMessageSounds.size() ? m_SettingMessageSounds[index] : g_NoSound;
}

void LevelDescriptionImpl::AddSetting()
{
    m_SettingDescriptions.emplace_back();
    m_SettingMessages.emplace_back();
    m_SettingMessageSounds.emplace_back();
}

// With three stages, row 1 moves the former stages 1 and 2 to 2 and 3, and row 9 is cut to 3. The
// position is taken from the messages and used for all three lists, which relies on their equal
// length. References from the stage getters are invalid afterwards.
void LevelDescriptionImpl::InsertSetting(uint16_t row)
{
    // A row past the end appends.
    const size_t at = std::min<size_t>(row, m_SettingMessages.size());
    m_SettingDescriptions.insert(m_SettingDescriptions.begin() + static_cast<ptrdiff_t>(at),
                                 std::u16string());
    m_SettingMessages.insert(m_SettingMessages.begin() + static_cast<ptrdiff_t>(at),
                             std::u16string());
    m_SettingMessageSounds.insert(m_SettingMessageSounds.begin() + static_cast<ptrdiff_t>(at),
                                  std::string());
}

std::u16string GetObjectiveMessageCaption(bool tutorial)
{
    LanguageImpl& language = LANGUAGE();
    // The folder "Global" stays selected, so a caller that goes on reading texts has to select its
    // own folder again.
    language.SelectFolder(u"Global");
    return language.GetText(tutorial ? u"Tutorial" : u"Message");
}
