#include "game/menus/MainMenuImpl.h"

#include "game/audio/ScreenMusic.h"
#include "game/data/Conversions.h"
#include "game/data/FileNameIndex.h"
#include "game/hud/GUIMainImpl.h"
#include "game/shell/DefinitionFiles.h"
#include "game/shell/ShellHelpers.h"
#include "game/world/LoadSaveImpl.h"

TAMBER_DEFINE_SYSTEM(MAINMENU, MainMenuImpl)

MainMenuImpl::MainMenuImpl() : GUIScreen("mainmenue.txt") {}

MainMenuImpl::~MainMenuImpl() = default;

bool MainMenuImpl::Init()
{
    LoadLayout();
    SetShown(false);
    return true;
}

void MainMenuImpl::Hide()
{
    FadeOutMusicForNextTrack();
    SetShown(false);
}

void MainMenuImpl::ReleaseLayout()
{
    Exit();
}

namespace
{
constexpr char kLevel[] = "mainmenu.krv";
} // namespace

bool MainMenuImpl::Open()
{
    // The main GUI lists the level folders when it is built.
    GUIMAIN();
    FileNameIndex& levels = LevelFileIndex();
    const std::string folder = shell::ExecutableFolder() + "\\" + levels.FindDirectory(kLevel);
    XMLDOCUMENT().Load(NarrowToWide(kLevel), NarrowToWide(folder));
    return true;
}
