#pragma once
// The pin board beside the photo album.
// TODO: the pin board screen is not built yet: this is only its layer, loaded from
// "pinboard.txt" when the menu folders hold it, which the top bar asks about (the bar stands
// still while the pin board is open); its notes, files and buttons come with the pin board.
#include "game/hud/GUIScreen.h"
#include "game/shell/Singleton.h"

class GUIPinBoardImpl : public GUIScreen
{
public:
    GUIPinBoardImpl() : GUIScreen("pinboard.txt") {}
    bool Init() { return LoadLayoutIfPresent(); }
    void Show() { SetShown(true); }
    void Hide() { SetShown(false); }
};

TAMBER_DECLARE_SYSTEM(GUIPINBOARD, GUIPinBoardImpl)
