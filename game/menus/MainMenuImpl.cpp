/*
 * Runs the start screen and the changes between it and a game. Init resolves the widgets before it
 * binds anything, then builds the screens the menu opens. Enter and Hide are opposite transitions:
 * one ends the game and puts the background level behind the menu, the other gives the game its
 * services back. Continue loads the last game and leaves through Hide, while the credits only
 * cover the menu for a time and bring it back through CreditsClosed.
 */
#include "game/menus/MainMenuImpl.h"

#include "game/audio/ScreenMusic.h"
#include "game/data/Conversions.h"
#include "game/data/FileNameIndex.h"
#include "game/data/LogFiles.h"
#include "game/devtools/TestImpl.h"
#include "game/economy/MessageSystemImpl.h"
#include "game/graphics/CursorSystemImpl.h"
#include "game/graphics/DirectCameraControllerImpl.h"
#include "game/graphics/GraphicSettings.h"
#include "game/gui/GUIImpl.h"
#include "game/gui/GUIMessageBoxBig.h"
#include "game/gui/GraphicButton.h"
#include "game/gui/LanguageImpl.h"
#include "game/gui/Layer.h"
#include "game/gui/Text.h"
#include "game/hud/GUIMainImpl.h"
#include "game/menus/GUICreditsImpl.h"
#include "game/menus/GUILevelSelectionImpl.h"
#include "game/menus/GUIMapSelectionImpl.h"
#include "game/menus/GUIOptionsImpl.h"
#include "game/menus/LastGame.h"
#include "game/menus/MissionbriefingImpl.h"
#include "game/shell/EventData.h"
#include "game/shell/ShellHelpers.h"

TAMBER_DEFINE_SYSTEM(MAINMENU, MainMenuImpl)

namespace
{
constexpr char kBackgroundLevel[] = "mainmenu.krv";
constexpr char kToggleHandler[] = "MainMenuImpl::ToggleShowHide";
constexpr int32_t kKeyTab = 9;
// Centred in both directions; the version text keeps to the left.
constexpr uint8_t kButtonTextAlignment = 15;
constexpr uint8_t kVersionAlignment = 13;

// Stores the source position on the shared log object and returns that object, so the position has
// to be set directly before the entry it belongs to.
LogFiles& LogAt(uint32_t line)
{
    LogFiles& log = LOGFILES();
    log.m_File = u".\\Application\\Source\\MainMenu.cpp";
    log.m_Line = line;
    return log;
}

void SetCursor(int32_t kind)
{
    CURSORSYSTEM().SetCursor(kind, 0);
}
} // namespace

MainMenuImpl::MainMenuImpl() : GUIScreen("mainmenue.txt") {}

MainMenuImpl::~MainMenuImpl() = default;

// Runs before the lookup as well as after the layout is removed, so no pointer from an earlier
// layout survives a failed or closed menu.
void MainMenuImpl::NullWidgets()
{
    m_Continue = m_Load = m_Campaign = m_FreePlay = m_Options = m_Credits = m_Exit = nullptr;
    m_ContinueText = m_LoadText = m_CampaignText = m_FreePlayText = m_OptionsText = m_CreditsText =
        m_ExitText = m_VersionText = nullptr;
}

// The chain stops at the first widget that is missing and leaves the later pointers null, so
// nothing may be bound or filled unless this returned true.
bool MainMenuImpl::FindWidgets()
{
    return Find(m_Continue, u"continue") && Find(m_Load, u"load") &&
           Find(m_Campaign, u"campainmode") && Find(m_FreePlay, u"freeplaymode") &&
           Find(m_Options, u"options") && Find(m_Credits, u"credits") &&
           Find(m_Exit, u"exitgame") && Find(m_ContinueText, u"continuelastgame") &&
           Find(m_LoadText, u"loadbuttontext") && Find(m_CampaignText, u"campainmodebuttontext") &&
           Find(m_FreePlayText, u"freeplaymodebuttontext") &&
           Find(m_OptionsText, u"optionsbuttontext") && Find(m_CreditsText, u"creditsbuttontext") &&
           Find(m_ExitText, u"exitgamebuttontext") && Find(m_VersionText, u"versiontext");
}

void MainMenuImpl::BindHandlers()
{
    m_Continue->AddEventHandler(GUIBase::EventLeftClick, [this] { ContinuePressed(); });
    m_Load->AddEventHandler(GUIBase::EventLeftClick, [this] { LoadPressed(); });
    m_Campaign->AddEventHandler(GUIBase::EventLeftClick, [this] { CampaignPressed(); });
    m_FreePlay->AddEventHandler(GUIBase::EventLeftClick, [this] { FreePlayPressed(); });
    m_Options->AddEventHandler(GUIBase::EventLeftClick, [this] { OptionsPressed(); });
    m_Credits->AddEventHandler(GUIBase::EventLeftClick, [this] { CreditsPressed(); });
    m_Exit->AddEventHandler(GUIBase::EventLeftClick, [this] { ExitPressed(); });
    // The name and event type are the key under which Close removes this handler again; both
    // places must use the same pair.
    RegisterHandler(
        kToggleHandler, [this](const EventData& event) { return ToggleShowHide(event); },
        evtKeyPress, kKeyTab, KEY_SHIFT);
}

void MainMenuImpl::FillTexts()
{
    LanguageImpl& language = LANGUAGE();
    language.SelectFolder(u"mainmenue");
    const std::pair<Text*, const char16_t*> buttonTexts[] = {
        {m_ContinueText, u"continue"},    {m_LoadText, u"load"},
        {m_CampaignText, u"campainmode"}, {m_FreePlayText, u"freeplaymode"},
        {m_OptionsText, u"options"},      {m_CreditsText, u"credits"},
        {m_ExitText, u"exitgame"}};
    for (const auto& [text, label] : buttonTexts)
    {
        text->SetSourceText(language.GetText(label));
        text->SetTextAlignment(kButtonTextAlignment);
        text->SetTextColor(0, 0, 0, 255);
    }
    // The selected folder is state of the shared language object, so it has to change before the
    // version label is fetched.
    language.SelectFolder(u"Global");
    m_VersionText->SetSourceText(language.GetText(u"Version") + u": " + shell::kVersionText);
    m_VersionText->SetTextAlignment(kVersionAlignment);
}

bool MainMenuImpl::Init()
{
    NullWidgets();
    if (!LoadLayout() || !FindWidgets())
        return false;
    BindHandlers();
    FillTexts();
    GetLayer()->SetIgnoreMouse(false);

    // Every screen that opens from the menu is built, whatever the ones before gave.
    bool screens = LEVELSELECTION().Init();
    // Init stands to the left of && on purpose: with the operands swapped, one failed screen would
    // short-circuit the building of the next.
    screens = GUIMAPSELECTION().Init() && screens;
    screens = CREDITS().Init() && screens;
    // A credits screen that failed to build may have no layer, so its closing event is bound only
    // when there is one.
    if (Layer* credits = CREDITS().GetLayer())
        credits->AddEventHandler(GUIBase::EventCancel, [this] { CreditsClosed(); });
    // This does more than hide the layer: it also switches the game services on, and they stay on
    // until Enter turns them off.
    Hide();
    return screens;
}

// Enter and Hide both go through here, so a service added to the list is switched off and back on
// in step with the others.
void MainMenuImpl::SetGameServices(bool on)
{
    GetGraphicSettings().SetFeature(GraphicSettings::ICONS, on);
    DIRECTCAMERACONTROLLER().SetEnabled(on);
    MESSAGESYSTEM().SetAnnounce(on);
}

void MainMenuImpl::Enter()
{
    // A menu whose Init failed has nothing to enter: the game's services stay as they are.
    if (!IsInitialised())
        return;
    GUIMainImpl& main = GUIMAIN();
    // The running game ends before the background level is loaded in its place.
    main.GetHost().exitIngame();
    // The background level is loaded like a save game; a missing or damaged one leaves the menu
    // without a scene, which the menu does not report.
    const std::string folder =
        shell::ExecutableFolder() + "\\" + LevelFileIndex().FindDirectory(kBackgroundLevel);
    main.GetHost().loadGame(NarrowToWide(kBackgroundLevel), NarrowToWide(folder));
    SetGameServices(false);
    main.SetGameSpeed(1);
    // Checked on every entry and not once in Init, so a last game saved since the previous visit
    // enables the button.
    m_Continue->SetDisabled(!LastGameExists());
    // TODO: the campaign level list and the free-play map list have no layouts yet; their
    // buttons stay disabled until each screen is built.
    m_Campaign->SetDisabled(!LEVELSELECTION().IsInitialised());
    m_FreePlay->SetDisabled(!GUIMAPSELECTION().IsInitialised());
    m_Options->SetDisabled(!GUIOPTIONS().IsInitialised());
    PlayScreenMusic(GetLayer()->GetName());
    if (GUIMessageBoxBig* box = GUI().GetMessageBoxBig())
        box->Hide();
    SetShown(true);
    ShowWidgets();
}

void MainMenuImpl::Hide()
{
    if (!IsInitialised())
        return;
    FadeOutMusicForNextTrack();
    SetGameServices(true);
    SetShown(false);
}

void MainMenuImpl::ShowWidgets()
{
    if (!IsInitialised())
        return;
    // The list type is spelled out because buttons and texts have different pointer types, from
    // which no common element type could be deduced.
    for (GUIBase* widget : std::initializer_list<GUIBase*>{
             m_Continue, m_Load, m_Campaign, m_FreePlay, m_Options, m_Credits, m_Exit,
             m_ContinueText, m_LoadText, m_CampaignText, m_FreePlayText, m_OptionsText,
             m_CreditsText, m_ExitText, m_VersionText})
        widget->Update();
}

// The key handler goes first so that Shift+Tab cannot reach a layout that is being removed; the
// pointers are cleared once Exit is done.
void MainMenuImpl::Close()
{
    UnregisterHandler(kToggleHandler, evtKeyPress);
    Exit();
    NullWidgets();
}

bool MainMenuImpl::ToggleShowHide(const EventData&)
{
    if (GUIMAIN().IsGameGUIActive() || !IsInitialised())
        return false;
    Layer* layer = GetLayer();
    // The flip starts from the effective visibility, parents included, and not from the layer's
    // own flag.
    layer->SetVisible(!layer->IsVisibleInHierarchy());
    layer->Update();
    return false;
}

void MainMenuImpl::ContinuePressed()
{
    // The file is looked for again because it may have disappeared since Enter set the button's
    // state.
    if (!IsInitialised() || !LastGameExistsW())
        return;
    // The game is started before the file is read, so a failed load leaves a started game behind.
    // That is why the failure path goes through Enter, which exits the game and loads the
    // background level again.
    GUIMAIN().StartGame();
    const bool loaded = ReadLastGame();
    LogAt(__LINE__).LogConsole(loaded, u"Spielstand wurde nicht geladen");
    if (!loaded)
    {
        // The game does not run on from a half-loaded state: the player is told and taken
        // back to the menu.
        ShowFileErrorBox(u"LoadError", kLastGameFileW);
        Enter();
        return;
    }
    Hide();
    // Comes after Hide, when the menu is gone and the services are back on; Show itself decides
    // whether the level has a briefing.
    MISSIONBRIEFING().Show();
}

void MainMenuImpl::LoadPressed()
{
    GUIMAIN().OpenLoadScreen();
}

void MainMenuImpl::CampaignPressed()
{
    SetCursor(CursorSystemImpl::CURSOR_WAIT);
    LEVELSELECTION().Show();
    SetCursor(CursorSystemImpl::CURSOR_ARROW);
}

void MainMenuImpl::FreePlayPressed()
{
    SetCursor(CursorSystemImpl::CURSOR_WAIT);
    GUIMAPSELECTION().Show();
    SetCursor(CursorSystemImpl::CURSOR_ARROW);
}

void MainMenuImpl::OptionsPressed()
{
    GUIOPTIONS().Show();
}

void MainMenuImpl::CreditsPressed()
{
    if (!IsInitialised())
        return;
    // SetShown is used instead of Hide, so the music does not fade and the game services stay off
    // while the credits run.
    SetShown(false);
    SetCursor(CursorSystemImpl::CURSOR_WAIT);
    CREDITS().Show();
    SetCursor(CursorSystemImpl::CURSOR_ARROW);
}

void MainMenuImpl::ExitPressed()
{
    // AskQuit expects an event and a button click supplies none, so an empty one is passed.
    TEST().AskQuit(EventData());
}

// Undoes only the SetShown of CreditsPressed; going through Enter would load the background level
// again.
void MainMenuImpl::CreditsClosed()
{
    SetShown(true);
}
