#include "game/menus/GUILevelSelectionImpl.h"

#include "game/menus/MainMenuImpl.h"

TAMBER_DEFINE_SYSTEM(LEVELSELECTION, GUILevelSelectionImpl)

GUILevelSelectionImpl::GUILevelSelectionImpl() : GUIScreen("levelselection.txt") {}

GUILevelSelectionImpl::~GUILevelSelectionImpl() = default;

bool GUILevelSelectionImpl::Init()
{
    return LoadLayoutIfPresent();
}

void GUILevelSelectionImpl::Show()
{
    OpenWithMusic();
}

void GUILevelSelectionImpl::Hide()
{
    if (!IsOpen())
        return;
    CloseWithMusic();
    MAINMENU().ShowWidgets();
}
