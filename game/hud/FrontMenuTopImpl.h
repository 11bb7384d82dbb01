#pragma once
// The top bar of the in-game screen (news line, money and date, game speed, listings, park
// value and satisfaction bars), started, shown, hidden and ended by the build menu.
// TODO: only the build menu's calls: Init loads "frontendtop.txt" when the menu folders hold
// it, Show and Hide show and hide that layer; the bar's widgets, its timer and its buttons come
// with the top bar.
#include "game/hud/GUIScreen.h"
#include "game/shell/Singleton.h"

class FrontMenuTopImpl : public GUIScreen
{
public:
    FrontMenuTopImpl() : GUIScreen("frontendtop.txt") {}
    bool Init() { return LoadLayoutIfPresent(); }
    void Show() { SetShown(true); }
    void Hide() { SetShown(false); }
    void Exit() { GUIScreen::Exit(); }
};

TAMBER_DECLARE_SYSTEM(FRONTMENUTOP, FrontMenuTopImpl)
