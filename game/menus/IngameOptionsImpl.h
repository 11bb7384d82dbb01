#pragma once
// The in-game menu: the pause menu of a running game, opened with Escape (through the main GUI)
// or from the front end over a dark veil through which the zoo stays visible. While it is open
// the game is paused. Its buttons continue, save, load, restart the level, open the options,
// return to the main menu or quit; the last two write the running game to the last-game file
// first, so that the main menu can continue it.
#include "game/hud/GUIScreen.h"
#include "game/shell/Singleton.h"

#include <string>

class IngameOptionsImpl : public GUIScreen
{
public:
    IngameOptionsImpl();
    ~IngameOptionsImpl() override;

    // Loads "ingameoptions.txt", looks up its picture, eight buttons and eight texts (false at
    // the first one missing, the layer and the references found so far left), binds the
    // buttons, fills the texts from the language folder "ingameoptions", lays the veil and ends
    // hidden.
    bool Init();
    // Removes the layer from the GUI; every widget reference becomes null.
    void Close();
    // Cancels the selection; then, once built, pauses the game, plays the menu's music and
    // shows the menu.
    void Show();
    // Fades the music, hides the menu and resumes the game (nothing before a successful Init).
    void Hide();

    // The button handlers. All but the options and the restart close the menu first.
    void ContinuePressed();
    // The quit question; then, whatever the answer, the running game goes to "last.lst".
    void ExitGamePressed();
    void LoadGamePressed();
    void SaveGamePressed();
    // "last.lst" is written, the front end hidden and the main menu entered (the game ends).
    void MainMenuPressed();
    // The options screen opens and the menu closes behind it (the game runs on).
    void OptionsPressed();
    // Loads the current level's file again ("<level>.krv" from the level folders) and offers
    // its briefing; a level that does not load is logged, reported and the main menu entered.
    void RestartLevelPressed();

    // The level file the restart loads ("<level name>.krv").
    static std::u16string RestartFileName();

private:
    void NullWidgets();
    bool FindWidgets();

    Picture* m_Background = nullptr;
    GraphicButton* m_Continue = nullptr;
    GraphicButton* m_ExitGame = nullptr;
    GraphicButton* m_Exit = nullptr;
    GraphicButton* m_LoadGame = nullptr;
    GraphicButton* m_MainMenu = nullptr;
    GraphicButton* m_Options = nullptr;
    GraphicButton* m_RestartLevel = nullptr;
    GraphicButton* m_SaveGame = nullptr;
    Text* m_CaptionText = nullptr;
    Text* m_ContinueText = nullptr;
    Text* m_SaveGameText = nullptr;
    Text* m_RestartLevelText = nullptr;
    Text* m_OptionsText = nullptr;
    Text* m_LoadGameText = nullptr;
    Text* m_MainMenuText = nullptr;
    Text* m_ExitGameText = nullptr;
};

TAMBER_DECLARE_SYSTEM(INGAMEOPTIONS, IngameOptionsImpl)
