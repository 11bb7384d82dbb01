#pragma once
// The listings screen: the zoo's animals, facilities, visitors, plants and resources.
// TODO: only the layout and the calls the main GUI makes: the lists and their kinds come with the
// listings screen.
#include "game/hud/GUIScreen.h"
#include "game/shell/Singleton.h"

class GUIListingsImpl : public GUIScreen
{
public:
    GUIListingsImpl();
    ~GUIListingsImpl() override;

    // Loads "listings.txt"; false when it does not load.
    bool Init();
    // Opens the screen modally (every other screen closes, the game pauses).
    void Show();
    // Closes it when it is open (the game resumes).
    void Hide();
};

TAMBER_DECLARE_SYSTEM(GUILISTINGS, GUIListingsImpl)
