#pragma once
// The campaign level selection, opened from the main menu: the campaign's levels ("Level.ini")
// with the player's progress ("LevelAccess.ini": unlocked and solved levels), a preview of the
// selected level (description, level shot, map size, climate and start money), back to the
// main menu and "next" to start the level.
//
// The screen also keeps the campaign for the rest of the game: the objectives record a won
// level here (SetLevelSolved), and the mission end asks for the level after the running one.
// "LevelAccess.ini" is read from and written to the folder "settings" below the program's
// folder; only while that copy does not exist is the copy delivered in the init folders read.
#include "game/hud/GUIScreen.h"
#include "game/menus/LevelHead.h"
#include "game/shell/Singleton.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class GUIBase;
class GraphicButton;
class Picture;
class ScrollBar;
class Text;
class TextButton;

class GUILevelSelectionImpl : public GUIScreen
{
public:
    // The campaign in "Level.ini" order: level names (file names without extension, lower
    // case), titles and abstracts, always of one length.
    struct CampaignList
    {
        std::vector<std::u16string> names;
        std::vector<std::u16string> titles;
        std::vector<std::u16string> abstracts;
    };
    // Level name to solved flag; a level in the table is unlocked, absent it is locked.
    using LevelAccessTable = std::map<std::u16string, bool>;

    GUILevelSelectionImpl();
    ~GUILevelSelectionImpl() override;

    // Builds the screen from "levelselection.txt" (false when the layout or a widget is
    // missing), reads both campaign files, selects the first level and previews it; the screen
    // ends hidden. "next" is enabled only when the first level's file exists.
    bool Init();
    // Opens the screen over the main menu and reads both campaign files again. The selected
    // level stays; its level shot is looked up again, so that a picture taken meanwhile shows.
    void Show();
    // Back to the main menu.
    void Close();
    void Hide() { Close(); }
    // Forgets every widget and empties the lists and the table (the current level stays).
    void Reset();
    void Destroy();

    // The campaign files.
    void ReadLevelList();
    void ReadLevelAccess();
    // One access file into the table (emptied first); false when it cannot be read.
    static bool ReadLevelAccessFile(const std::string& path, LevelAccessTable& table);
    void SaveAccessIni();
    // The running level was won: it is solved and the next two campaign levels unlocked; the
    // access file is written.
    void SetLevelSolved();
    bool IsLastLevel();
    // The running level's successor's file name ("name.krv"), empty after the last level and
    // outside the campaign.
    std::u16string GetNextLevelFile();
    // How many wins were recorded (the objectives' tests count them).
    int32_t m_LevelsWon = 0;

    // The handlers.
    void BackPressed() { Close(); }
    void NextPressed();
    void LevelPressed(GUIBase* sender);
    void UpdateLevelList();
    void DescriptionScrolled();

    void UpdateListScrollRange();
    void ShowLevelDescription(int32_t position);
    void ShowLevelShot();
    void ShowLevelHead();

    const CampaignList& GetCampaign() const { return m_Campaign; }
    const LevelAccessTable& GetAccess() const { return m_Access; }
    const std::u16string& GetCurrentLevel() const { return m_CurrentLevel; }
    void SetCurrentLevel(const std::u16string& name) { m_CurrentLevel = name; }
    const LevelHead& GetHead() const { return m_Head; }
    const WidgetGrid<TextButton>& GetLevelCells() const { return m_LevelCells; }
    GraphicButton* GetNextButton() const { return m_Next; }

    // The access file's two places: the settings copy (read and written) and the delivered one.
    static std::string SettingsAccessPath();
    static std::string DeliveredAccessPath();

private:
    bool FindWidgets();
    void SetFixedTexts();
    void TestNextButton();

    CampaignList m_Campaign;
    LevelAccessTable m_Access;
    std::u16string m_CurrentLevel;
    LevelHead m_Head;

    Picture* m_Back = nullptr;
    Picture* m_Info = nullptr;
    Picture* m_LevelShot = nullptr;
    GraphicButton* m_BackButton = nullptr;
    GraphicButton* m_Next = nullptr;
    GraphicButton* m_Increase = nullptr;
    GraphicButton* m_Decrease = nullptr;
    ScrollBar* m_LevelsScroll = nullptr;
    ScrollBar* m_TextScroll = nullptr;
    Text* m_BackText = nullptr;
    Text* m_Caption = nullptr;
    Text* m_CreditsValue = nullptr;
    Text* m_Credits = nullptr;
    Text* m_MapSizeValue = nullptr;
    Text* m_MapSize = nullptr;
    Text* m_NextText = nullptr;
    Text* m_TempMin = nullptr;
    Text* m_TempTo = nullptr;
    Text* m_Temperature = nullptr;
    Text* m_TempMax = nullptr;
    Text* m_WeatherMax = nullptr;
    Text* m_WeatherMin = nullptr;
    Text* m_WeatherTo = nullptr;
    Text* m_Weather = nullptr;
    Text* m_Description = nullptr;
    Text* m_FogMax = nullptr;
    Text* m_FogMin = nullptr;
    Text* m_FogTo = nullptr;
    Text* m_Fog = nullptr;
    Text* m_WindMax = nullptr;
    Text* m_WindMin = nullptr;
    Text* m_WindTo = nullptr;
    Text* m_Wind = nullptr;
    WidgetGrid<TextButton> m_LevelCells;
    WidgetGrid<Picture> m_Unlocked;
    WidgetGrid<Picture> m_Locked;
    WidgetGrid<Picture> m_Solved;
    WeatherIconTables m_WeatherIcons;
};

TAMBER_DECLARE_SYSTEM(LEVELSELECTION, GUILevelSelectionImpl)

// The title and abstract of a level from its text table; without one the title is the name
// and the abstract empty.
void GetLevelTexts(const std::string& levelName, std::u16string& title, std::u16string& abstract);
