#pragma once
// The objectives overview.
// TODO: only the layout and the calls the main GUI and the build menu make: the objectives'
// texts and states come with the overview.
#include "game/hud/GUIScreen.h"
#include "game/shell/Singleton.h"

class GUIObjectivesImpl : public GUIScreen
{
public:
    GUIObjectivesImpl();
    ~GUIObjectivesImpl() override;

    // Loads "objectives.txt"; false when it does not load.
    bool Init();
    // Opens the screen modally (every other screen closes, the game pauses).
    void Show();
    // Closes it when it is open (the game resumes).
    void Hide();
    // Rebuilds the list of the current stage's objectives.
    // TODO: the list comes with the overview; until then the calls are counted.
    void UpdateObjectives() { ++m_UpdateCount; }
    int32_t m_UpdateCount = 0;
};

TAMBER_DECLARE_SYSTEM(GUIOBJECTIVES, GUIObjectivesImpl)
