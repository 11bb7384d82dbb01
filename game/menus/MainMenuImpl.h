#pragma once
// The main menu: the first screen of the program and the one every game returns to, drawn over
// the background level "mainmenu.krv" that runs behind it at normal speed. Its buttons continue
// the last game, open the load dialog, the campaign level selection, the free-play map
// selection, the options and the credits, or ask whether to quit. Shift+Tab hides and shows it
// outside a game so that the background scene can be watched.
#include "game/hud/GUIScreen.h"
#include "game/shell/Singleton.h"

class GraphicButton;
class Layer;
class Text;
struct EventData;

class MainMenuImpl : public GUIScreen
{
public:
    MainMenuImpl();
    ~MainMenuImpl() override;

    // Loads "mainmenue.txt", looks up the buttons and texts (false at the first missing one),
    // binds the handlers and Shift+Tab, fills the texts, builds the level selection, the map
    // selection and the credits (all three, whatever each gives) and ends hidden. True when the
    // menu and the three screens were built.
    bool Init();
    // Enters the menu: a running game ends, the background level loads, icons, camera control
    // and spoken news go off, the game speed becomes 1; continue is enabled exactly while the
    // last-game file exists; the menu's music plays and the menu shows.
    void Enter();
    // Leaves the menu for a game: the music fades, icons, camera control and spoken news come
    // back on and the menu hides. The game speed stays.
    void Hide();
    // Shows the buttons and their texts again (a screen opened over the menu closed).
    void ShowWidgets();
    // Removes Shift+Tab, the layout and the level and map selections' layouts; every widget
    // reference becomes null.
    void Close();

    // Shift+Tab: outside a game the menu's visibility flips. Never consumes the key.
    bool ToggleShowHide(const EventData& event);

    // The button handlers.
    void ContinuePressed();
    void LoadPressed();
    void CampaignPressed();
    void FreePlayPressed();
    void OptionsPressed();
    void CreditsPressed();
    void ExitPressed();
    // The credits screen closed: the menu shows again.
    void CreditsClosed();

    GraphicButton* GetContinueButton() const { return m_Continue; }
    Text* GetVersionText() const { return m_VersionText; }

private:
    void NullWidgets();
    bool FindWidgets();
    void BindHandlers();
    void FillTexts();
    // Icons, camera control and spoken news: off in the menu, on in a game.
    static void SetGameServices(bool on);

    GraphicButton* m_Continue = nullptr;
    GraphicButton* m_Load = nullptr;
    GraphicButton* m_Campaign = nullptr;
    GraphicButton* m_FreePlay = nullptr;
    GraphicButton* m_Options = nullptr;
    GraphicButton* m_Credits = nullptr;
    GraphicButton* m_Exit = nullptr;
    Text* m_ContinueText = nullptr;
    Text* m_LoadText = nullptr;
    Text* m_CampaignText = nullptr;
    Text* m_FreePlayText = nullptr;
    Text* m_OptionsText = nullptr;
    Text* m_CreditsText = nullptr;
    Text* m_ExitText = nullptr;
    Text* m_VersionText = nullptr;
};

TAMBER_DECLARE_SYSTEM(MAINMENU, MainMenuImpl)
