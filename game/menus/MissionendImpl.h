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
    // Opens it for the end of a level: won 1 (the last stage is done) or 0 (the level is lost).
    // TODO: the screen's texts for either outcome come with the mission screens; until then
    // the outcome is recorded and the screen opens as Show does.
    void Show(int32_t won);
    int32_t m_OutcomeCount = 0;
    int32_t m_LastOutcome = -1;
};

TAMBER_DECLARE_SYSTEM(MISSIONEND, MissionendImpl)
