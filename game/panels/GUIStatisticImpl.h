#pragma once
// The statistics screen.
// TODO: only the layout and the calls the main GUI makes: the pages and graphs come with the
// statistics screen.
#include "game/hud/GUIScreen.h"
#include "game/shell/Singleton.h"

class GUIStatisticImpl : public GUIScreen
{
public:
    GUIStatisticImpl();
    ~GUIStatisticImpl() override;

    // Loads "statistics.txt"; false when it does not load.
    bool Init();
    // Opens the screen modally (every other screen closes, the game pauses).
    void Show();
    // Closes it when it is open (the game resumes).
    void Hide();
};

TAMBER_DECLARE_SYSTEM(GUISTATISTIC, GUIStatisticImpl)
