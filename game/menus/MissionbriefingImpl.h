#pragma once
// The mission briefing: shows the current objective setting's briefing when a game starts.
// TODO: only the layout and the calls the main GUI makes: the briefing texts and buttons come with
// the mission screens.
#include "game/hud/GUIScreen.h"
#include "game/shell/Singleton.h"

class MissionbriefingImpl : public GUIScreen
{
public:
    MissionbriefingImpl();
    ~MissionbriefingImpl() override;

    // Loads "missionbriefing.txt"; false when it does not load.
    bool Init();
    // Opens the screen modally (every other screen closes, the game pauses).
    void Show();
    // Closes it when it is open (the game resumes).
    void Hide();
};

TAMBER_DECLARE_SYSTEM(MISSIONBRIEFING, MissionbriefingImpl)
