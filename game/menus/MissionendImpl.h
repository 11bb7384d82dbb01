#pragma once
// The mission end: shown when the last stage of a level is reached or the level is lost.
// TODO: only the layout and the calls the main GUI makes: the texts, the outcome and the buttons
// come with the mission screens.
#include "game/hud/GUIScreen.h"
#include "game/shell/Singleton.h"

class MissionendImpl : public GUIScreen
{
public:
    MissionendImpl();
    ~MissionendImpl() override;

    // Loads "missionend.txt"; false when it does not load.
    bool Init();
    // Opens the screen modally (every other screen closes, the game pauses).
    void Show();
    // Closes it when it is open (the game resumes).
    void Hide();
};

TAMBER_DECLARE_SYSTEM(MISSIONEND, MissionendImpl)
