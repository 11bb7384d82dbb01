#pragma once
// The in-game menu: opened with Escape during a game; its buttons continue, load, save, open the
// options, restart the level, go to the main menu or end the game.
// TODO: only the layout and the calls the main GUI makes: the buttons, their texts and handlers
// come with the in-game menu. Until its layout exists Init succeeds without it (the start-up needs
// it).
#include "game/hud/GUIScreen.h"
#include "game/shell/Singleton.h"

class IngameOptionsImpl : public GUIScreen
{
public:
    IngameOptionsImpl();
    ~IngameOptionsImpl() override;

    // Loads "ingameoptions.txt"; true (see the TODO above).
    bool Init();
    // Removes the layout (shutdown).
    void Close();
    // Opens the screen modally (every other screen closes, the game pauses).
    void Show();
    // Closes it when it is open (the game resumes).
    void Hide();
};

TAMBER_DECLARE_SYSTEM(INGAMEOPTIONS, IngameOptionsImpl)
