#include "game/menus/MainMenuImpl.h"

#include "game/data/Conversions.h"
#include "game/data/FileNameIndex.h"
#include "game/shell/DefinitionFiles.h"
#include "game/shell/ShellHelpers.h"
#include "game/world/LoadSaveImpl.h"

TAMBER_DEFINE_SYSTEM(MAINMENU, MainMenuImpl)

namespace
{
constexpr char kLevel[] = "mainmenu.krv";
} // namespace

bool MainMenuImpl::Open()
{
    FileNameIndex& levels = LevelFileIndex();
    // TODO: the main GUI lists the level folders when it is built; until then they are listed
    // here, from the definition file's level paths.
    if (levels.GetDirectories().empty())
    {
        for (const std::string& folder : shell::GetDefinitionValues().levelFolders)
            levels.AddDirectory(folder);
        levels.Rebuild();
    }
    const std::string folder = shell::ExecutableFolder() + "\\" + levels.FindDirectory(kLevel);
    XMLDOCUMENT().Load(NarrowToWide(kLevel), NarrowToWide(folder));
    return true;
}
