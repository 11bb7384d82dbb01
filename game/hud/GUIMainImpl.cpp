/*
 * Builds and releases the game's screens in two stages, and handles the shortcut keys and the game
 * speed. Construction fills the file-name indexes and the default callbacks; InitMainGUI then sets
 * up the screens that InitGameGUI depends on, and two flags record which stage is standing.
 * ExitGameGUI takes back the second stage and ShutdownMainGUI the first. Key events arrive through
 * the event system and either toggle the in-game menu or go on to the load, save and quick-save
 * methods. The current speed lives in the AI system; here only the speed to return to after a
 * pause is kept.
 */
#include "game/hud/GUIMainImpl.h"

#include "game/ai/AISystemImpl.h"
#include "game/data/FileNameIndex.h"
#include "game/data/LogFiles.h"
#include "game/devtools/TestImpl.h"
#include "game/editor/LeveleditorImpl.h"
#include "game/gui/GUIImpl.h"
#include "game/gui/Layer.h"
#include "game/hud/Digits.h"
#include "game/hud/FrontEndImpl.h"
#include "game/hud/GUILoadBar.h"
#include "game/hud/GUILoadSaveDialog.h"
#include "game/hud/LoadSaveScreen.h"
#include "game/menus/GUIHelpImpl.h"
#include "game/menus/GUILexiconImpl.h"
#include "game/menus/GUIListingsImpl.h"
#include "game/menus/GUIOptionsImpl.h"
#include "game/menus/IngameOptionsImpl.h"
#include "game/menus/MainMenuImpl.h"
#include "game/menus/MissionbriefingImpl.h"
#include "game/menus/MissionendImpl.h"
#include "game/panels/GUIObjectivesImpl.h"
#include "game/panels/GUIPhotoalbumImpl.h"
#include "game/panels/GUIStatisticImpl.h"
#include "game/panels/HuntermodeImpl.h"
#include "game/panels/NewsMenuImpl.h"
#include "game/panels/ObjectInfoImpl.h"
#include "game/panels/ObjectInfoSubPanels.h"
#include "game/shell/Application.h"
#include "game/shell/DefinitionFiles.h"
#include "game/shell/EventData.h"
#include "game/shell/EventSystemImpl.h"
#include "game/shell/FormattedLog.h"
#include "game/shell/ShellHelpers.h"
#include "game/shell/Stopwatch.h"
#include "game/world/LoadSaveImpl.h"

#include "platform/win32/CodePage.h"
#include "platform/win32/FileTime.h"
#include "platform/win32/Paths.h"

#include <cstdio>

TAMBER_DEFINE_SYSTEM(GUIMAIN, GUIMainImpl)

namespace
{
constexpr char16_t kSource[] = u".\\Application\\Source\\GUIMain.cpp";

// These are the Windows virtual-key codes; F2 to F4 are consecutive.
constexpr int32_t kKeyEscape = 27;
constexpr int32_t kKeyF2 = 113;
constexpr int32_t kKeyF3 = 114;
constexpr int32_t kKeyF4 = 115;

// A handler is removed by its name and event kind, so RegisterKeys and UnregisterKeys share these
// constants.
constexpr char kEscapeHandler[] = "GUIMainImpl::EscapePressed";
constexpr char kLoadHandler[] = "GUIMainImpl::LoadGamePressed";
constexpr char kSaveHandler[] = "GUIMainImpl::SaveGamePressed";
constexpr char kQuickSaveHandler[] = "GUIMainImpl::SaveGameQuickPressed";

// What the name box's special-character filter refuses, besides control characters.
constexpr std::u16string_view kRefusedInNames =
    u":.*\\/!\"\u00A7$%&()=?`\u00B0^\u00B2\u00B3{[]}\u00B4~',;";

// File and line are state of the shared log, so this has to be called directly before the entry
// they belong to. The log is returned so that the write can be chained to the call.
LogFiles& LogAt(uint32_t line)
{
    LogFiles& log = LOGFILES();
    log.m_File = kSource;
    log.m_Line = line;
    return log;
}

// Null when no application exists and also when the running one is of another class, so callers
// test the result.
Application* RunningApplication()
{
    return dynamic_cast<Application*>(NiApplication::ms_pkApplication);
}

void FillIndex(FileNameIndex& index, const std::vector<std::string>& folders, const char* suffix)
{
    // The suffix is appended as it stands and has to bring its own separator: folder "Data" with
    // "\\menu" becomes "Data\menu". One Rebuild after the last folder covers them all.
    for (const std::string& folder : folders)
        index.AddDirectory(folder + suffix);
    index.Rebuild();
}

// The first folder of a definition-file list ("" when the list is empty).
std::string FirstOf(const std::vector<std::string>& folders)
{
    return folders.empty() ? std::string() : folders.front();
}
} // namespace

GUIMainImpl::GUIMainImpl()
{
    const shell::DefinitionValues& definition = shell::GetDefinitionValues();
    // The menu and init indexes start from the same folders; the menu index looks in their "menu"
    // subfolder.
    FillIndex(MenuFileIndex(), definition.initFolders, "\\menu");
    FillIndex(TextFileIndex(), definition.textFolders, "");
    FillIndex(LevelFileIndex(), definition.levelFolders, "");
    FillIndex(InitFileIndex(), definition.initFolders, "");
    // An empty Host and a null factory make both setters fill in their defaults, so the callbacks
    // can be called without a null test from here on.
    SetHost(Host());
    SetLoadSaveScreenFactory(nullptr);
}

// Defined here because destroying m_LoadSaveScreen needs the complete LoadSaveScreen type, which
// the header only forward-declares.
GUIMainImpl::~GUIMainImpl() = default;

// Replaces the whole set of callbacks: a member left empty goes back to its default, not to what
// an earlier call had put there.
void GUIMainImpl::SetHost(Host host)
{
    if (!host.initializeIngame)
        host.initializeIngame = []
        {
            // The application is looked up when the callback runs, not when it is set, so this
            // object can be constructed first. Without an application the start counts as failed.
            Application* application = RunningApplication();
            return application && application->InitializeIngame();
        };
    if (!host.exitIngame)
        host.exitIngame = []
        {
            if (Application* application = RunningApplication())
                application->ExitIngame();
        };
    if (!host.loadGame)
        host.loadGame = [](const std::u16string& name, const std::u16string& folder)
        { return XMLDOCUMENT().Load(name, folder); };
    if (!host.saveGame)
        host.saveGame = [](const std::u16string& name, const std::u16string& folder)
        { return XMLDOCUMENT().Save(name, folder); };
    if (!host.localTime)
        host.localTime = [] { return platform::GetLocalDateTime(); };
    m_Host = std::move(host);
}

void GUIMainImpl::SetLoadSaveScreenFactory(LoadSaveScreenFactory factory)
{
    if (!factory)
        factory = []() -> std::unique_ptr<LoadSaveScreen>
        { return std::make_unique<GUILoadSaveDialog>(); };
    m_LoadSaveScreenFactory = std::move(factory);
}

// ---- lifecycle -------------------------------------------------------------------------------

bool GUIMainImpl::InitMainGUI()
{
    // A repeated call after success must not build a second load/save screen, as that would drop
    // the first one with its event handlers.
    if (m_MainGUIInitialized)
        return true;
    Stopwatch stopwatch;
    stopwatch.Restart();
    m_LoadSaveScreen = m_LoadSaveScreenFactory();
    if (!m_LoadSaveScreen)
        return false;
    // Every screen is built, whatever the ones before gave.
    bool ok = m_LoadSaveScreen->Build();
    // The call stands to the left of && on purpose: with ok already false, "ok && Init()" would
    // skip the remaining screens.
    ok = MAINMENU().Init() && ok;
    ok = GUIOPTIONS().Init() && ok;
    ok = GUILOADBAR().Init() && ok;
    ok = INGAMEOPTIONS().Init() && ok;
    // The flag stays false here, so a later call runs the whole sequence again with a new
    // load/save screen.
    if (!ok)
        return false;

    const shell::DefinitionValues& definition = shell::GetDefinitionValues();
    const std::string executable = GetExecutableFolder();
    // With the program in "C:\Game" and "save" as the first save folder, the screen gets
    // "C:\Game\save". An empty list leaves just the program's folder with a trailing backslash.
    m_LoadSaveScreen->SetFolders(WidenString(executable + "\\" + FirstOf(definition.saveFolders)),
                                 WidenString(executable + "\\" + FirstOf(definition.levelFolders)));
    if (Layer* layer = m_LoadSaveScreen->GetLayer())
    {
        // The handlers capture this and sit on the screen's layer; they are the only link from the
        // player's choice on the screen to the load and save code.
        layer->AddEventHandler(14, [this] { OnLoadSaveAccepted(); });
        layer->AddEventHandler(15, [this] { OnLoadSaveCancelled(); });
    }
    m_MainGUIInitialized = true;
    LogAt(214);
    // The lap is taken in seconds and logged in milliseconds, so 0.25 is passed as 250.
    shell::WriteProfileFormatted(false, u"GUIMain InitMainGUI in # ms", stopwatch.Lap() * 1000.0f);
    return true;
}

bool GUIMainImpl::InitGameGUI()
{
    // The in-game screens rely on the first stage, so this test comes before the one for an active
    // GUI.
    if (!m_MainGUIInitialized)
        return false;
    if (m_GameGUIActive)
        return true;
    Stopwatch stopwatch;
    stopwatch.Restart();
    // From here on the shortcuts reach this object, before the screens below have been through
    // Init.
    RegisterKeys();
    // The screens' results are not looked at: a screen whose layout is missing stays unusable.
    GUILISTINGS().Init();
    NEWSMENU().Init();
    FRONTEND().Init();
    GUIHELP().Init();
    OBJECTINFO().Init();
    GUISTATISTIC().Init();
    GUILEXICON().Init();
    MISSIONBRIEFING().Init();
    MISSIONEND().Init();
    DIGITS().Init();
    HUNTERMODE().Init();
    LogAt(146);
    shell::WriteProfileFormatted(false, u"GUIMain InitGameGUI in # ms", stopwatch.Lap() * 1000.0f);
    // Set whatever the Init calls gave: true means that the second stage has run and needs
    // ExitGameGUI, not that each screen has its layout.
    m_GameGUIActive = true;
    FRONTEND().Show();
    return true;
}

void GUIMainImpl::ExitGameGUI()
{
    // Stands before the test because the editor is closed even when no in-game GUI is active.
    LEVELEDITOR().Close();
    if (!m_GameGUIActive)
        return;
    // The keys go first, so that no shortcut can open a screen while the screens are being
    // released. The rest runs in the reverse of InitGameGUI's order, except that NEWSMENU goes
    // earlier.
    UnregisterKeys();
    HUNTERMODE().Exit();
    DIGITS().Clear();
    MISSIONEND().Exit();
    MISSIONBRIEFING().Exit();
    GUILEXICON().Shutdown();
    GUISTATISTIC().Exit();
    NEWSMENU().Exit();
    OBJECTINFOBUILD().Exit();
    OBJECTINFOSELECT().Exit();
    OBJECTINFO().Destroy();
    GUIHELP().Shutdown();
    FRONTEND().Exit();
    GUILISTINGS().Close();
    m_GameGUIActive = false;
}

// Releases in the exact reverse of InitMainGUI's order. The in-game screens are not touched, so
// ExitGameGUI belongs before it. Afterwards the null m_LoadSaveScreen makes the open methods
// return at once, and the cleared flag lets InitMainGUI build everything again.
void GUIMainImpl::ShutdownMainGUI()
{
    INGAMEOPTIONS().Close();
    GUILOADBAR().ReleaseLayouts();
    GUIOPTIONS().Release();
    MAINMENU().Close();
    m_LoadSaveScreen.reset();
    m_MainGUIInitialized = false;
}

void GUIMainImpl::StartGame()
{
    if (shell::InGame())
        return;
    // The bar is reset and given its range before the start, so that progress reported during it
    // counts from the beginning.
    GUILoadBar& loadBar = GUILOADBAR();
    loadBar.Reset();
    loadBar.SetMaximum(26.0f);
    loadBar.SetLoadScreen(false);
    // A failed start goes to the log only; the caller gets no result.
    if (!m_Host.initializeIngame())
        LogAt(432).WriteErrorEntry(u"InitializeIngame() failed!");
}

// Escape reacts to the release of the key, the others to the press. UnregisterKeys has to name the
// same kinds. The callbacks hold this, so they must be removed before the object goes away.
void GUIMainImpl::RegisterKeys()
{
    EventSystemImpl& events = EVENTSYSTEM();
    events.RegisterHandler(
        kEscapeHandler, [this](EventData event) { return EscapePressed(event); }, evtKeyRelease,
        kKeyEscape);
    events.RegisterHandler(
        kLoadHandler, [this](EventData event) { return LoadGamePressed(event); }, evtKeyPress,
        kKeyF2);
    events.RegisterHandler(
        kSaveHandler, [this](EventData event) { return SaveGamePressed(event); }, evtKeyPress,
        kKeyF3);
    events.RegisterHandler(
        kQuickSaveHandler, [this](EventData event) { return SaveGameQuickPressed(event); },
        evtKeyPress, kKeyF4);
}

void GUIMainImpl::UnregisterKeys()
{
    EventSystemImpl& events = EVENTSYSTEM();
    events.UnregisterHandler(kEscapeHandler, evtKeyRelease);
    events.UnregisterHandler(kLoadHandler, evtKeyPress);
    events.UnregisterHandler(kSaveHandler, evtKeyPress);
    events.UnregisterHandler(kQuickSaveHandler, evtKeyPress);
}

// ---- screens ---------------------------------------------------------------------------------

void GUIMainImpl::HideAllScreens(bool closeEditorScreens)
{
    // The list below leaves out FRONTEND, the object info, the mission briefing, the mission end
    // and the load/save screen; a caller that wants one of those gone has to close it itself. The
    // game speed is not changed here either.
    if (closeEditorScreens)
        LEVELEDITOR().HidePanels();
    GUISTATISTIC().Hide();
    GUILEXICON().Close();
    GUIHELP().Hide();
    GUIPHOTOALBUM().Hide();
    GUIOPTIONS().Hide();
    GUIOBJECTIVES().Hide();
    GUILISTINGS().Hide();
    NEWSMENU().Hide();
    INGAMEOPTIONS().Hide();
}

void GUIMainImpl::ShowHUD()
{
    FRONTEND().Show();
}

void GUIMainImpl::HideHUD()
{
    // ShowHUD calls FRONTEND alone, so it does not itself bring back a news menu hidden here.
    FRONTEND().CloseAll();
    NEWSMENU().Hide();
}

bool GUIMainImpl::IsLoadSaveScreenVisible() const
{
    // Null before InitMainGUI has built the screen and again after ShutdownMainGUI.
    if (!m_LoadSaveScreen)
        return false;
    const Layer* layer = m_LoadSaveScreen->GetLayer();
    return layer && layer->IsVisible();
}

bool GUIMainImpl::EscapePressed(const EventData&)
{
    // While a briefing or the mission end is open, Escape does nothing here, so the in-game menu
    // cannot open over them.
    if (MISSIONBRIEFING().IsOpen() || MISSIONEND().IsOpen())
        return false;
    IngameOptionsImpl& menu = INGAMEOPTIONS();
    // Without this test a menu that has no layer would still have the other screens closed, with
    // nothing shown in their place.
    if (!menu.GetLayer())
        return false;
    if (menu.IsOpen())
        menu.Hide();
    else
    {
        HideAllScreens(true);
        menu.Show();
    }
    return false;
}

bool GUIMainImpl::LoadGamePressed(const EventData&)
{
    OpenLoadScreen();
    return false;
}

bool GUIMainImpl::SaveGamePressed(const EventData&)
{
    OpenSaveScreen();
    return false;
}

bool GUIMainImpl::SaveGameQuickPressed(const EventData&)
{
    QuickSave();
    return false;
}

// ---- game speed ------------------------------------------------------------------------------

void GUIMainImpl::PauseGame()
{
    AISystemImpl& ai = AISYSTEM();
    const int32_t speed = ai.GetGameSpeed();
    // A second pause would otherwise keep 0 as the speed to return to, and ResumeGame could no
    // longer start the game. At speed 3 the first call keeps 3 and sets 0, the second returns
    // here, and ResumeGame sets 3.
    if (speed == 0)
        return;
    m_KeptGameSpeed = speed;
    ai.SetGameSpeed(0);
}

void GUIMainImpl::ResumeGame()
{
    if (LEVELEDITOR().IsActive())
        return;
    AISystemImpl& ai = AISYSTEM();
    // Pauses do not nest: one call ends the pause however often PauseGame was called. A running
    // game is left alone, so a kept 1 does not replace a current 2.
    if (ai.GetGameSpeed() == 0)
        ai.SetGameSpeed(m_KeptGameSpeed);
}

bool GUIMainImpl::IsPaused() const
{
    return AISYSTEM().GetGameSpeed() == 0;
}

void GUIMainImpl::SetGameSpeed(int32_t speed)
{
    if (LEVELEDITOR().IsActive())
        return;
    // Zero takes the way through PauseGame so that the present speed is kept for ResumeGame.
    // Another value goes straight to the AI system, ends a pause and leaves the kept speed as it
    // was.
    if (speed == 0)
        PauseGame();
    else
        AISYSTEM().SetGameSpeed(speed);
}

int32_t GUIMainImpl::GetGameSpeed() const
{
    return AISYSTEM().GetGameSpeed();
}

// ---- helpers ---------------------------------------------------------------------------------

std::string GUIMainImpl::GetExecutableFolder()
{
    return shell::ExecutableFolder();
}

bool GUIMainImpl::FileExists(const std::u16string& folder, const std::u16string& name)
{
    // The shell function takes the name first and the folder second. Both are strings, so the
    // compiler would not notice a swap.
    return shell::FileExists(name, folder);
}

std::u16string GUIMainImpl::QuickSaveName(const platform::LocalDateTime& time)
{
    // The numbers are not padded: hour 9, minute 7 and second 2 end the name as "9_7_2.sav", so
    // sorting by name does not sort by time. Two saves within the same second get the same name.
    std::string name;
    for (int32_t part : {time.day, time.month, time.year, time.hour, time.minute})
        name += std::to_string(part) + "_";
    name += std::to_string(time.second) + ".sav";
    return WidenString(name);
}

std::u16string GUIMainImpl::FilterSaveName(const std::u16string& name)
{
    // "Level 1: Start!" becomes "Level 1 Start"; spaces stay. The dot is refused too, so "a.sav"
    // would turn into "asav": filter a name before its extension is added. A name made only of
    // refused characters comes back empty.
    std::u16string filtered;
    for (char16_t c : name)
        if (c >= 0x20 && c != 0x7F && kRefusedInNames.find(c) == std::u16string_view::npos)
            filtered += c;
    return filtered;
}

bool GUIMainImpl::IsPlainFileName(const std::u16string& name)
{
    // "." and ".." consist of characters the loop below accepts, so they need a test of their own.
    if (name.empty() || name == u"." || name == u"..")
        return false;
    // Looser than FilterSaveName, since the name already has its extension: "a.sav" passes,
    // "..\a.sav" fails at the backslash.
    for (char16_t c : name)
        if (c < 0x20 || c == 0x7F || c == u'\\' || c == u'/' || c == u':')
            return false;
    return true;
}
