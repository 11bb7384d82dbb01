// The main GUI's saving and loading: the load/save screen opened by F2, F3 and the menus, the
// quick save (F4), and what happens when the player accepts a file on the screen.
#include "game/hud/GUIMainImpl.h"

#include "game/data/LogFiles.h"
#include "game/devtools/TestImpl.h"
#include "game/economy/GameObjectivesImpl.h"
#include "game/economy/LevelDescription.h"
#include "game/editor/LeveleditorImpl.h"
#include "game/gui/GUIImpl.h"
#include "game/gui/LanguageImpl.h"
#include "game/hud/LoadSaveScreen.h"
#include "game/menus/MainMenuImpl.h"
#include "game/menus/MissionbriefingImpl.h"
#include "game/shell/Application.h"
#include "game/shell/EventData.h"
#include "game/shell/FormattedLog.h"

#include "platform/win32/FileTime.h"

namespace
{
constexpr char16_t kSaveLoadSource[] = u".\\Application\\Source\\GUIMain.cpp";
constexpr int32_t kButtonOK = 1;
constexpr int32_t kSaveLoadButtonsYesNo = 24;
constexpr int32_t kSaveLoadAnswerYes = 8;

// Same purpose as LogAt in the other part of the class: it sets the shared log's position for the
// entry that follows.
LogFiles& SaveLoadLogAt(uint32_t line)
{
    LogFiles& log = LOGFILES();
    log.m_File = kSaveLoadSource;
    log.m_Line = line;
    return log;
}
} // namespace

void GUIMainImpl::OpenLoadScreen()
{
    if (!m_LoadSaveScreen)
        return;
    // From the main menu there is no game to pause and no selection to drop, so the screen just
    // opens.
    if (shell::InGame())
    {
        TEST().Deselect(EventData());
        HideAllScreens(true);
        PauseGame();
    }
    // Folder and mode are set before Open, so that the screen comes up with the right file list.
    m_LoadSaveScreen->SetLevelFolderChosen(LEVELEDITOR().IsActive());
    m_LoadSaveScreen->SetLoadMode(true);
    m_LoadSaveScreen->Open();
}

void GUIMainImpl::OpenSaveScreen()
{
    if (!m_LoadSaveScreen)
        return;
    TEST().Deselect(EventData());
    HideAllScreens(true);
    // This pause lasts until OnLoadSaveAccepted or OnLoadSaveCancelled calls ResumeGame.
    PauseGame();
    const bool editor = LEVELEDITOR().IsActive();
    // The title goes through the name box's filter, as a typed name would.
    if (editor)
        m_LoadSaveScreen->SetFileName(FilterSaveName(LEVELDESCRIPTION().GetTitle()));
    m_LoadSaveScreen->SetLevelFolderChosen(editor);
    m_LoadSaveScreen->SetLoadMode(false);
    m_LoadSaveScreen->Open();
}

bool GUIMainImpl::QuickSave()
{
    TEST().Deselect(EventData());
    // The folder is fixed here and does not follow the definition file's save folders, which the
    // load/save screen uses.
    const std::u16string folder = WidenString(GetExecutableFolder() + "\\save\\");
    const std::u16string name = QuickSaveName(m_Host.localTime());
    // No pause and no overwrite question; the player hears of the quick save only when it fails.
    if (!m_Host.saveGame(name, folder))
        ShowFileMessage(u"SaveError", name, kButtonOK);
    return false;
}

void GUIMainImpl::OnLoadSaveAccepted()
{
    if (!m_LoadSaveScreen)
        return;
    // Close only ends the display. The screen object lives on until ShutdownMainGUI, so folder,
    // name and mode can still be read from it.
    m_LoadSaveScreen->Close();
    // Resuming comes first, so outside the editor the load or save runs with the kept speed and
    // not with the pause's 0.
    ResumeGame();
    const std::u16string folder = m_LoadSaveScreen->GetCurrentFolder();
    const std::u16string name = m_LoadSaveScreen->GetFileNameWithExtension();
    if (m_LoadSaveScreen->IsLoadMode())
        AcceptLoad(folder, name);
    else
        AcceptSave(folder, name);
}

void GUIMainImpl::OnLoadSaveCancelled()
{
    if (m_LoadSaveScreen)
        m_LoadSaveScreen->Close();
    ResumeGame();
}

void GUIMainImpl::AcceptLoad(const std::u16string& folder, const std::u16string& name)
{
    // Tested before StartGame, so that a bad name or a missing file leaves the player where they
    // were, with no game begun.
    if (!IsPlainFileName(name) || !FileExists(folder, name))
    {
        ShowFileMessage(u"FileNotFound", name, kButtonOK);
        return;
    }
    // Has to be read before StartGame, after which a game may be running and the answer would be
    // lost.
    const bool fromMainMenu = !shell::InGame();
    StartGame();
    SaveLoadLogAt(271);
    shell::WriteConsoleFormatted(false, u"Lade Spielstand: #", name);
    const bool loaded = m_Host.loadGame(name, folder);
    SaveLoadLogAt(273).LogConsole(loaded, u"Spielstand wurde nicht geladen");
    if (loaded)
    {
        MAINMENU().Hide();
        MISSIONBRIEFING().Show();
        return;
    }
    // A game that did not load gets no briefing; begun in the main menu, the player is taken
    // back there.
    ShowFileMessage(u"LoadError", name, kButtonOK);
    if (fromMainMenu)
        MAINMENU().Enter();
}

void GUIMainImpl::AcceptSave(const std::u16string& folder, const std::u16string& name)
{
    const bool plain = IsPlainFileName(name);
    // The question appears only for a plain name whose file exists. Anything but Yes ends the save
    // without a further message.
    if (plain && FileExists(folder, name) &&
        ShowFileMessage(u"FileOverwrite", name, kSaveLoadButtonsYesNo) != kSaveLoadAnswerYes)
        return;
    // Stands before the save so that the file holds the reset objectives, and after the question
    // so that a refusal leaves the progress alone.
    if (plain && m_LoadSaveScreen->GetCurrentExtension() == u"krv")
        GAMEOBJECTIVES().ResetProgress();
    bool saved = false;
    // A name that is not plain never reaches saveGame; saved stays false and the player gets the
    // same error as for a failed save.
    if (plain)
    {
        SaveLoadLogAt(293);
        shell::WriteConsoleFormatted(false, u"Speichere Spielstand: #", name);
        saved = m_Host.saveGame(name, folder);
    }
    if (!saved)
        ShowFileMessage(u"SaveError", name, kButtonOK);
    // The flag is the opposite of what the text says: the "saved" text gets !saved, the "not
    // saved" text gets saved. A new entry has to follow the same sense.
    SaveLoadLogAt(301).LogConsole(!saved, u"Spielstand gespeichert");
    SaveLoadLogAt(302).LogConsole(saved, u"Spielstand wurde nicht gespeichert!");
}

int32_t GUIMainImpl::ShowFileMessage(const char16_t* label, const std::u16string& name,
                                     int32_t buttons) const
{
    LanguageImpl& language = LANGUAGE();
    // The chosen folder is state of the shared LANGUAGE() and has to be set before the two
    // look-ups.
    language.SelectFolder(u"Error");
    const std::u16string caption = language.GetText(u"Warning");
    const std::u16string text = language.GetTextWithArgument(label, name);
    return GUI().ShowMessageBox(caption, text, buttons, false, 1);
}
