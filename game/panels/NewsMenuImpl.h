#pragma once
// The news menu: the list of older news messages.
// TODO: only the layout and the calls the main GUI makes: the rows, the N and B keys and the
// refresh timer come with the news menu.
#include "game/hud/GUIScreen.h"
#include "game/shell/Singleton.h"

class NewsMenuImpl : public GUIScreen
{
public:
    NewsMenuImpl();
    ~NewsMenuImpl() override;

    // Loads "newsmenu.txt"; false when it does not load.
    bool Init();
    // Opens the screen modally (every other screen closes, the game pauses).
    void Show();
    // Closes it when it is open (the game resumes).
    void Hide();
};

TAMBER_DECLARE_SYSTEM(NEWSMENU, NewsMenuImpl)
