#pragma once
// The options screen: only the calls the application and the main GUI make. TODO: the option
// table, its presets, its own load/save screen and applying the stored option values are not
// built yet; until its layout "optionssetting.txt" exists, Init succeeds without it (the start-up
// needs it).
#include "game/hud/GUIScreen.h"
#include "game/shell/Singleton.h"

class GUIOptionsImpl : public GUIScreen
{
public:
    GUIOptionsImpl();
    ~GUIOptionsImpl() override;
    // Loads the layout when there is one; true.
    bool Init();
    // Opens the screen (over the main menu or modally in a game).
    void Show();
    // Closes the screen when it is open (the game resumes).
    void Hide();
    // Removes the layout (shutdown).
    void Release();
    void ApplyStoredOptions() {}
};

TAMBER_DECLARE_SYSTEM(GUIOPTIONS, GUIOptionsImpl)
