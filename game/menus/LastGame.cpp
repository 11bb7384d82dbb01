/*
 * Saves, finds and loads the last game under one fixed file name, and shows the warning box for
 * file errors. Both folder functions build on the same first save folder, so writing, checking and
 * reading agree on the place. The saving and loading itself is done by the main GUI's host.
 */
#include "game/menus/LastGame.h"

#include "game/data/Conversions.h"
#include "game/gui/GUIImpl.h"
#include "game/gui/LanguageImpl.h"
#include "game/hud/GUIMainImpl.h"
#include "game/shell/DefinitionFiles.h"
#include "game/shell/ShellHelpers.h"

namespace
{
constexpr int32_t kButtonOK = 1;

std::string FirstSaveFolder()
{
    const std::vector<std::string>& folders = shell::GetDefinitionValues().saveFolders;
    return folders.empty() ? std::string("save") : folders.front();
}
} // namespace

std::string LastGameFolder()
{
    return shell::ExecutableFolder() + "\\" + FirstSaveFolder();
}

std::u16string LastGameFolderW()
{
    return shell::ExecutableFolderW() + u"\\" + NarrowToWide(FirstSaveFolder());
}

bool LastGameExists()
{
    return shell::FileExists(kLastGameFile, LastGameFolder());
}

bool LastGameExistsW()
{
    return shell::FileExists(kLastGameFileW, LastGameFolderW());
}

bool WriteLastGame()
{
    if (GUIMAIN().GetHost().saveGame(kLastGameFileW, LastGameFolderW()))
        return true;
    // Only writing reports its failure; ReadLastGame just returns false.
    ShowFileErrorBox(u"SaveError", kLastGameFileW);
    return false;
}

void ShowFileErrorBox(std::u16string_view label, std::u16string_view fileName)
{
    LanguageImpl& language = LANGUAGE();
    // The folder is not switched back afterwards, so callers select their own before reading
    // further texts.
    language.SelectFolder(u"Error");
    const std::u16string caption = language.GetText(u"Warning");
    const std::u16string text = language.GetTextWithArgument(label, fileName);
    GUI().ShowMessageBox(caption, text, kButtonOK, false, 1);
}

bool ReadLastGame()
{
    const std::u16string folder = LastGameFolderW();
    if (!shell::FileExists(kLastGameFileW, folder))
        return false;
    return GUIMAIN().GetHost().loadGame(kLastGameFileW, folder);
}
