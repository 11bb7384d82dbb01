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
    // The list the screen shows: 0 animals, 1 facilities, 2 visitors, 3 plants, 4 resources.
    // TODO: only kept until the lists come with the listings screen.
    void SetListKind(uint8_t kind) { m_ListKind = kind; }
    uint8_t GetListKind() const { return m_ListKind; }

private:
    uint8_t m_ListKind = 0;
};

TAMBER_DECLARE_SYSTEM(GUILISTINGS, GUIListingsImpl)
