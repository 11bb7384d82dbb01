/*
 * Builds the in-game menu from its layout file, binds its buttons to handlers and switches the
 * menu on and off. Init has to succeed before Show and Hide do their main work, and those two form
 * a pair: Show pauses the game and Hide resumes it. Beyond Hide, a handler may pass control to
 * another screen, to the last-game file or, for a restart, to the host's loadGame. The widget
 * pointers filled by Init are shared by the methods and cleared again by Close.
 */
#include "game/menus/IngameOptionsImpl.h"

#include "game/audio/ScreenMusic.h"
#include "game/data/Conversions.h"
#include "game/data/FileNameIndex.h"
#include "game/data/LogFiles.h"
#include "game/devtools/TestImpl.h"
#include "game/gui/GUIImpl.h"
#include "game/gui/GraphicButton.h"
#include "game/gui/LanguageImpl.h"
#include "game/gui/Layer.h"
#include "game/gui/Picture.h"
#include "game/gui/Text.h"
#include "game/hud/GUIMainImpl.h"
#include "game/menus/GUIOptionsImpl.h"
#include "game/menus/LastGame.h"
#include "game/menus/LevelHead.h"
#include "game/menus/MainMenuImpl.h"
#include "game/menus/MissionbriefingImpl.h"
#include "game/shell/EventData.h"
#include "game/shell/FormattedLog.h"
#include "game/shell/ShellHelpers.h"
#include "game/world/LoadSaveImpl.h"

#include <initializer_list>
#include <utility>

TAMBER_DEFINE_SYSTEM(INGAMEOPTIONS, IngameOptionsImpl)

namespace
{
constexpr char16_t kIngameOptionsSource[] = u".\\Application\\Source\\Ingameoptions.cpp";
constexpr uint8_t kIngameOptionsCentred = 15;
constexpr uint8_t kIngameOptionsCaptionAlignment = 13;
constexpr int32_t kIngameOptionsButtonOK = 1;

// Sets the source position on the shared log and returns that log, so a message can be chained to
// the call. The position is shared state, so each message sets its own first.
LogFiles& IngameOptionsLogAt(uint32_t line)
{
    LogFiles& log = LOGFILES();
    log.m_File = kIngameOptionsSource;
    log.m_Line = line;
    return log;
}
} // namespace

// The music table is loaded here, ahead of the PlayScreenMusic call in Show.
IngameOptionsImpl::IngameOptionsImpl() : GUIScreen("ingameoptions.txt")
{
    LoadScreenMusicTable();
}

IngameOptionsImpl::~IngameOptionsImpl() = default;

// Clears the pointers without deleting anything. Init runs it before the lookup, so a failed or
// repeated Init keeps no pointer from an earlier layout.
void IngameOptionsImpl::NullWidgets()
{
    m_Background = nullptr;
    m_Continue = m_ExitGame = m_Exit = m_LoadGame = nullptr;
    m_MainMenu = m_Options = m_RestartLevel = m_SaveGame = nullptr;
    m_CaptionText = m_ContinueText = m_SaveGameText = m_RestartLevelText = nullptr;
    m_OptionsText = m_LoadGameText = m_MainMenuText = m_ExitGameText = nullptr;
}

// The chain stops at the first name not found, so later pointers stay null. The strings must match
// the layout's spelling, "mainmenue" included; the text of the "exitgame" button is named
// "exitmenuebuttontext".
bool IngameOptionsImpl::FindWidgets()
{
    return Find(m_Background, u"ingameoptionsback") && Find(m_Continue, u"continue") &&
           Find(m_ExitGame, u"exitgame") && Find(m_Exit, u"exit") &&
           Find(m_LoadGame, u"loadgame") && Find(m_MainMenu, u"mainmenue") &&
           Find(m_Options, u"options") && Find(m_RestartLevel, u"restartlevel") &&
           Find(m_SaveGame, u"savegame") && Find(m_CaptionText, u"captiontext") &&
           Find(m_ContinueText, u"continuebuttontext") &&
           Find(m_SaveGameText, u"savegamebuttontext") &&
           Find(m_RestartLevelText, u"restartlevelbuttontext") &&
           Find(m_OptionsText, u"optionsbuttontext") &&
           Find(m_LoadGameText, u"loadgamebuttontext") &&
           Find(m_MainMenuText, u"mainmenuebuttontext") &&
           Find(m_ExitGameText, u"exitmenuebuttontext");
}

bool IngameOptionsImpl::Init()
{
    NullWidgets();
    if (!LoadLayout() || !FindWidgets())
        return false;

    const std::pair<GraphicButton*, void (IngameOptionsImpl::*)()> handlers[] = {
        {m_Exit, &IngameOptionsImpl::Hide},
        {m_Continue, &IngameOptionsImpl::ContinuePressed},
        {m_ExitGame, &IngameOptionsImpl::ExitGamePressed},
        {m_LoadGame, &IngameOptionsImpl::LoadGamePressed},
        {m_SaveGame, &IngameOptionsImpl::SaveGamePressed},
        {m_MainMenu, &IngameOptionsImpl::MainMenuPressed},
        {m_Options, &IngameOptionsImpl::OptionsPressed},
        {m_RestartLevel, &IngameOptionsImpl::RestartLevelPressed}};
    for (const auto& binding : handlers)
    {
        // The member pointer is captured by value because the handlers array is gone once Init
        // returns. The lambda also keeps this, so the menu object must outlive the handlers.
        void (IngameOptionsImpl::*handler)() = binding.second;
        binding.first->AddEventHandler(GUIBase::EventLeftClick,
                                       [this, handler] { (this->*handler)(); });
    }

    Layer* root = GetLayer();
    LanguageImpl& language = LANGUAGE();
    // The labels below are looked up in the selected folder, so this comes before the first
    // GetText.
    language.SelectFolder(root->GetName());
    const std::pair<Text*, const char16_t*> buttonTexts[] = {
        {m_ContinueText, u"continue"}, {m_ExitGameText, u"exitgame"},
        {m_LoadGameText, u"loadgame"}, {m_MainMenuText, u"mainmenue"},
        {m_OptionsText, u"options"},   {m_RestartLevelText, u"restartlevel"},
        {m_SaveGameText, u"savegame"}};
    for (const auto& [text, label] : buttonTexts)
    {
        text->SetSourceText(language.GetText(label));
        text->SetTextAlignment(kIngameOptionsCentred);
        text->SetTextColor(0, 0, 0, 255);
    }
    m_CaptionText->SetSourceText(language.GetText(u"caption"));
    m_CaptionText->SetTextAlignment(kIngameOptionsCaptionAlignment);

    // A dark veil over the zoo.
    root->SetIgnoreMouse(false);
    root->SetUseColorBackground(true);
    // These parts run from 0 to 1, while SetTextColor above takes 0 to 255. An alpha of 0.2 lets
    // about four fifths of the view through.
    root->SetBackgroundColor(0.0f, 0.0f, 0.0f, 0.2f);
    Hide();
    return true;
}

void IngameOptionsImpl::Close()
{
    Exit();
    NullWidgets();
}

void IngameOptionsImpl::Show()
{
    // Runs ahead of the check, so the selection is cancelled even when the menu was not built.
    TEST().Deselect(EventData());
    if (!IsInitialised())
        return;
    // Pausing only after the check matters: without a built menu there would be no button to
    // resume the game.
    GUIMAIN().PauseGame();
    PlayScreenMusic(GetLayer()->GetName());
    // The options button works while the options screen was built.
    m_Options->SetDisabled(!GUIOPTIONS().IsInitialised());
    SetShown(true);
    // The element type is spelled out because pictures, buttons and texts have different pointer
    // types, and a list needs their common base.
    for (GUIBase* widget : std::initializer_list<GUIBase*>{
             m_Background, m_Continue, m_ExitGame, m_Exit, m_LoadGame, m_MainMenu, m_Options,
             m_RestartLevel, m_SaveGame, m_CaptionText, m_ContinueText, m_ExitGameText,
             m_LoadGameText, m_MainMenuText, m_OptionsText, m_RestartLevelText, m_SaveGameText})
        widget->Update();
}

// Also the last step of Init, so it can run without an earlier Show; ResumeGame may then be called
// with no pause before it.
void IngameOptionsImpl::Hide()
{
    if (!IsInitialised())
        return;
    FadeOutMusicForNextTrack();
    SetShown(false);
    GUIMAIN().ResumeGame();
}

void IngameOptionsImpl::ContinuePressed()
{
    Hide();
}

void IngameOptionsImpl::ExitGamePressed()
{
    Hide();
    TEST().QuitApplication(EventData());
    WriteLastGame();
}

void IngameOptionsImpl::LoadGamePressed()
{
    Hide();
    // Opened after Hide, so the ResumeGame in there cannot undo a pause made by the load screen.
    GUIMAIN().OpenLoadScreen();
}

void IngameOptionsImpl::SaveGamePressed()
{
    Hide();
    GUIMAIN().OpenSaveScreen();
}

void IngameOptionsImpl::MainMenuPressed()
{
    Hide();
    // Must come before Enter, which ends the running game. The result is not used: a failed save
    // shows its box and the player still reaches the main menu.
    WriteLastGame();
    // The front end's build menu, top bar and news menu close with the HUD.
    GUIMAIN().HideHUD();
    MAINMENU().Enter();
}

void IngameOptionsImpl::OptionsPressed()
{
    // Here Hide comes second, so its ResumeGame has the last word and the game runs on behind the
    // options.
    GUIOPTIONS().Show();
    Hide();
}

std::u16string IngameOptionsImpl::RestartFileName()
{
    return XMLDOCUMENT().GetLevelName() + u".krv";
}

void IngameOptionsImpl::RestartLevelPressed()
{
    // Held as a copy, so the later messages name the requested file even if loading changes the
    // current level name.
    const std::u16string name = RestartFileName();
    IngameOptionsLogAt(187);
    shell::WriteConsoleFormatted(false, u"Lade Spielstand: #", name);
    // The running game ends only for a level file that is there: a missing one is reported and
    // the game stays as it was.
    if (!LevelFileExists(RemoveExtension(name)))
    {
        ShowFileErrorBox(u"LoadError", name);
        return;
    }
    // The index gives a folder relative to the program's folder, so loadGame gets the two joined.
    const std::string folder = LevelFileIndex().FindDirectory(WideToNarrow(name));
    const bool loaded =
        GUIMAIN().GetHost().loadGame(name, NarrowToWide(shell::ExecutableFolder() + "\\" + folder));
    IngameOptionsLogAt(192).LogConsole(loaded, u"Spielstand wurde nicht geladen");
    // Reached on both outcomes of the load. Only the missing-file return above leaves the menu
    // open and the game paused.
    Hide();
    if (loaded)
    {
        MISSIONBRIEFING().Show();
        return;
    }
    // What did not load cannot run on: as after any failed load the player is told and taken
    // to the main menu, which ends the game.
    LanguageImpl& language = LANGUAGE();
    language.SelectFolder(u"Error");
    const std::u16string caption = language.GetText(u"Warning");
    GUI().ShowMessageBox(caption, language.GetTextWithArgument(u"LoadError", name),
                         kIngameOptionsButtonOK, false, 1);
    MAINMENU().Enter();
}
