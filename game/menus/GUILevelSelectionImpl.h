#pragma once
// The campaign level selection, opened from the main menu.
// TODO: only the calls the main menu makes: the level list, the access file, the preview and
// the start of a level come with the level selection. Until its layout "levelselection.txt"
// is part of the data, Init succeeds without it.
#include "game/hud/GUIScreen.h"
#include "game/shell/Singleton.h"

class GUILevelSelectionImpl : public GUIScreen
{
public:
    GUILevelSelectionImpl();
    ~GUILevelSelectionImpl() override;

    // Loads the layout when the menu folders hold it; false when it is there but does not load.
    bool Init();
    // Shows the screen over the main menu.
    void Show();
    // Hides it; the main menu shows its widgets again.
    void Hide();
    // The running level was won.
    // TODO: marking the level solved in the access file comes with the level selection; until
    // then the calls are counted.
    void RecordLevelWon() { ++m_LevelsWon; }
    int32_t m_LevelsWon = 0;
};

TAMBER_DECLARE_SYSTEM(LEVELSELECTION, GUILevelSelectionImpl)
