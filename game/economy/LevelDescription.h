#pragma once
// The texts of one level's mission, from the level's own language table ("<level>_<language>.txt"
// or "<level>.txt" in the subfolder "level" of the text directories, folder "Objective"): title,
// abstract, description, the texts shown when the level is won or lost, and per objective stage
// a message with its sound and a description. The stage lists always have the same length.
#include "game/shell/Singleton.h"

#include <cstdint>
#include <string>
#include <vector>

class LevelDescriptionImpl
{
public:
    LevelDescriptionImpl() = default;
    virtual ~LevelDescriptionImpl() = default;

    // The table with the language suffix, else the one without; false when neither was found.
    // The level name is used as a file name only: its folders and extension are dropped. The
    // stage lists hold count entries afterwards, and the normal language tables are back.
    bool Load(const std::string& levelName, uint16_t count);
    // One attempt of Load.
    bool LoadTexts(const std::string& levelName, uint16_t count, bool withLanguage);
    void Clear();

    // The stage's entries; an empty text for an index past the lists.
    const std::u16string& GetSettingMessage(uint16_t index) const;
    const std::u16string& GetSettingDescription(uint16_t index) const;
    const std::string& GetSettingMessageSound(uint16_t index) const;
    uint16_t GetSettingCount() const { return static_cast<uint16_t>(m_SettingMessages.size()); }
    // An empty entry at the end / at the row (at most the former length) of each list.
    void AddSetting();
    void InsertSetting(uint16_t row);

    std::u16string GetTitle() const { return m_Title; }
    std::u16string GetAbstract() const { return m_Abstract; }
    std::u16string GetDescription() const { return m_Description; }
    std::u16string GetLevelWon() const { return m_LevelWon; }
    std::u16string GetLevelLost() const { return m_LevelLost; }

    // The single members by reference, for the screens and the level editor that edit them.
    std::u16string& Title() { return m_Title; }
    std::u16string& Abstract() { return m_Abstract; }
    std::u16string& LevelWon() { return m_LevelWon; }
    std::string& LevelWonSound() { return m_LevelWonSound; }
    std::u16string& LevelLost() { return m_LevelLost; }
    std::string& LevelLostSound() { return m_LevelLostSound; }
    std::u16string& Description() { return m_Description; }
    std::string& DescriptionSound() { return m_DescriptionSound; }

    // The file name a level's table is looked up under: the level name without its folders
    // and without everything from its last ".", with "_" and the language when asked.
    static std::string TextFileName(const std::string& levelName, const std::string& language,
                                    bool withLanguage);

private:
    std::u16string m_Title;
    std::u16string m_Abstract;
    std::u16string m_LevelWon;
    std::string m_LevelWonSound;
    std::u16string m_LevelLost;
    std::string m_LevelLostSound;
    std::u16string m_Description;
    std::string m_DescriptionSound;
    std::vector<std::u16string> m_SettingDescriptions;
    std::vector<std::u16string> m_SettingMessages;
    std::vector<std::string> m_SettingMessageSounds;
};

TAMBER_DECLARE_SYSTEM(LEVELDESCRIPTION, LevelDescriptionImpl)

// The caption of a stage's message box: "Tutorial" or "Message" of the language folder "Global".
std::u16string GetObjectiveMessageCaption(bool tutorial);
