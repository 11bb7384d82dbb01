// The start-up: every system in its fixed order, the game systems behind the loading bar.
#include "game/shell/Application.h"

#include "engine/app/CommandLine.h"
#include "engine/dx9/NiDX9Renderer.h"
#include "engine/main/NiRenderer.h"
#include "game/ai/AIGraphicSystemDataImpl.h"
#include "game/ai/AIMarketingSystemImpl.h"
#include "game/ai/AISystemImpl.h"
#include "game/ai/AnimCodes.h"
#include "game/ai/CAIWeatherSystemImpl.h"
#include "game/ai/GlobalDateImpl.h"
#include "game/ai/NeedCodes.h"
#include "game/audio/CAudioSystemImpl.h"
#include "game/audio/ScreenMusic.h"
#include "game/construction/BuildSystemImpl.h"
#include "game/construction/BuildTools.h"
#include "game/construction/TerraformSystemImpl.h"
#include "game/data/ConfigObject.h"
#include "game/data/IniDocument.h"
#include "game/data/LogFiles.h"
#include "game/devtools/PerformanceStatisticsImpl.h"
#include "game/devtools/TestImpl.h"
#include "game/economy/EcoSimImpl.h"
#include "game/economy/GameObjectivesImpl.h"
#include "game/economy/StatisticImpl.h"
#include "game/editor/LeveleditorImpl.h"
#include "game/environment/CWeatherSystemImpl.h"
#include "game/graphics/AdvertSystemImpl.h"
#include "game/graphics/CRadarMapImpl.h"
#include "game/graphics/CameraSystemImpl.h"
#include "game/graphics/CursorSystemImpl.h"
#include "game/graphics/DirectCameraControllerImpl.h"
#include "game/graphics/GraphicDataImpl.h"
#include "game/graphics/GraphicSystemImpl.h"
#include "game/graphics/ShaderHelper.h"
#include "game/gui/GUIGraphicSystemImpl.h"
#include "game/gui/GUIImpl.h"
#include "game/gui/Layer.h"
#include "game/hud/GUILoadBar.h"
#include "game/hud/GUIMainImpl.h"
#include "game/menus/GUIOptionsImpl.h"
#include "game/menus/MainMenuImpl.h"
#include "game/navigation/CCellPartitionSystemImpl.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/shell/ApplicationConfig.h"
#include "game/shell/AIControllerPrototypes.h"
#include "game/shell/DefinitionFiles.h"
#include "game/shell/DirectInputSystemImpl.h"
#include "game/shell/EventSystemImpl.h"
#include "game/shell/FormattedLog.h"
#include "game/shell/InputSystemImpl.h"
#include "game/shell/IntegrityCheck.h"
#include "game/shell/ShellHelpers.h"
#include "game/shell/Stopwatch.h"
#include "game/world/GameObjectManager.h"
#include "game/world/World.h"
#include "platform/win32/Clock.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/Icon.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/Paths.h"

#include <string>

namespace
{
// Brings the application from its settings to the main menu, in stages that end at the first fatal
// failure. Initialize wraps StartupBody, which checks the data files and shader versions, plays
// the intro, creates the renderer and starts the basic systems; BaseData then loads the build
// menu's graphics, and LoadBarSteps brings up the game systems. A false from an inner stage passes
// straight out to the caller of Initialize. Failures that the game can live with go through
// ErrorAndGoOn or a similar block, which withdraws the request to quit that an error entry makes.
// StartupFinished is set at the very end, and InitializeIngame refuses to begin a game before
// that.
constexpr char16_t kSource[] = u".\\Application\\Source\\Application";

// File and line are fields of the shared log object, so they are set just before the entry is
// written. The number is whatever the caller passes: only calls with __LINE__ follow the real
// position in this file, while fixed ones such as 260 are labels to search for.
void Error(uint32_t line, std::u16string_view text)
{
    LOGFILES().m_File = kSource;
    LOGFILES().m_Line = line;
    LOGFILES().LogError(false, text);
    shell::StartupTrace("error entry: " + platform::Utf16ToUtf8(std::u16string(text)));
}

// The factor turns the lap from seconds into the milliseconds that the texts announce: a lap of
// 1.5 fills the # with 1500.
void Profile(uint32_t line, std::u16string_view text, Stopwatch& stopwatch)
{
    LOGFILES().m_File = kSource;
    LOGFILES().m_Line = line;
    shell::WriteProfileFormatted(true, text, stopwatch.Lap() * 1000.0f);
}

// The word "none" counts as not set, just like an empty text. The comparison is exact, so "None"
// would count as a value.
bool IsSet(const std::string& value) { return !value.empty() && value != "none"; }

// An error entry for a step the start-up goes on after: the end that the entry asks for is
// taken back (unless something else asked for it before).
void ErrorAndGoOn(uint32_t line, std::u16string_view text)
{
    // Read before the entry is written, because the entry raises the same request and the two
    // could not be told apart afterwards.
    const bool quitBefore = platform::IsQuitRequested();
    Error(line, text);
    if (!quitBefore)
        platform::ClearQuitRequest();
}

// Only the presence of the key counts, not its value: "noaudio=0" switches the sound off as well.
// A file that does not load means that sound is wanted.
bool HasNoAudioKey()
{
    IniDocument custom("settings\\custom.def", false, false);
    if (!custom.IsLoaded())
        return false;
    return custom.GetModel().noSection.Find("noaudio") != nullptr;
}

// The ok flag is not passed on, so a caller cannot tell a stored value from the default.
int32_t IntegerSetting(ConfigObject& item, const char* key, int32_t defaultValue)
{
    bool ok = false;
    return item.GetValue<int32_t>(key, ok, defaultValue);
}
} // namespace

// Both outcomes of StartupBody pass through here, so its many early returns need no closing trace
// entry of their own.
bool Application::Initialize()
{
    shell::StartupTrace("begin");
    const bool result = StartupBody();
    shell::StartupTrace(result ? "finished" : "failed");
    return result;
}

// The order is binding: the cursors come before the intro, the renderer before whatever draws, and
// the graphic data and the GUI before the load bar. A new step belongs after the last system it
// uses.
bool Application::StartupBody()
{
    const ApplicationConfig& config = GetApplicationConfig();
    if (!shell::IntegrityResult())
    {
        Error(200, u"\n\n   Security check failed!\n   One or more data files are corrupted or not original.\n   Application reinstall may solve the problem.\n   Closing program now!");
        return false;
    }
    // Versions are stored as major + 0.1 x minor, so 1.0 is refused and 2.0 passes; one version
    // that is too low is enough to stop. The settings start at 0.0, so a hardware description that
    // was never read ends the start here too.
    if (config.vertexShaderVersion < 1.1f || config.pixelShaderVersion < 1.1f)
    {
        shell::StartupTrace("shader versions below 1.1");
        return false;
    }
    // The first measurement runs from here to the finished renderer, so outside debug mode its
    // figure includes the intro and, in full screen, the wait before it.
    Stopwatch stopwatch;
    stopwatch.Restart();
    m_comInitialized = true; // COM has no counterpart here
    // The window icon: "<executable>.ico", else "krv2.ico" of the working folder; none is fine.
    platform::HICON icon =
        platform::LoadIconFile(shell::IconFileOfModule(platform::GetModuleFilePath()));
    if (!icon)
        icon = platform::LoadIconFile("krv2.ico");
    if (icon)
    {
        platform::SetWindowIcon(GetWindowReference(), icon);
        platform::DestroyIcon(icon); // the window keeps its own copy
        shell::StartupTrace("window icon set");
    }
    PublishWindowHandle();
    // Comes before the intro because the cursor calls around the video already use this system. A
    // failure is logged, but the start goes on.
    if (!CURSORSYSTEM().Initialize(GetWindowReference(), shell::GetDefinitionValues().castFolders))
        ErrorAndGoOn(137, u"CURSORSYSTEM().Initialize() failed!");
    if (!config.debug)
    {
        CURSORSYSTEM().SetCursor(0, 0);
        if (config.fullscreen)
        {
            SetDisplayMode(800, 600, true);
            // The wait is in milliseconds: the start stands still for one second after the switch,
            // whether or not the mode change succeeded.
            platform::Sleep(1000);
        }
        PlaySequence("intro", 800, 600, config.fullscreen);
        CURSORSYSTEM().SetCursor(CursorSystemImpl::CURSOR_ARROW, 1);
    }
    if (!CreateRenderer())
        return false;
    Profile(230, u"create renderer in # ms", stopwatch);
    stopwatch.Restart();
    NiRenderer* renderer = NiRenderer::GetRenderer();
    // CreateRenderer has reported success, but the code below works with the global renderer
    // pointer, so that is checked as well.
    if (!renderer)
        return false;
    // With another kind of renderer the cast gives null, and the start goes on without device
    // callbacks.
    if (auto* dx9 = dynamic_cast<NiDX9Renderer*>(renderer))
    {
        // The callbacks capture nothing, so the application travels as the data pointer and must
        // outlive the renderer's use of them. A lost device is handled like the phase before a
        // reset: OnDeviceReset(true) lets go of the screenshot target, which lies in the default
        // pool and would otherwise make a Direct3D 9 reset fail.
        dx9->AddDeviceLostCallback(
            [](void* data) {
                if (!data)
                    return false;
                platform::OutputDebugString("*** device is lost...");
                return static_cast<Application*>(data)->OnDeviceReset(true);
            },
            this);
        // Called for both phases. The first may release the screenshot target a second time, which
        // does nothing because the pointer is null by then; the second creates it anew at the
        // current buffer size.
        dx9->AddResetCallback(
            [](bool before, void* data) {
                return data ? static_cast<Application*>(data)->OnDeviceReset(before) : false;
            },
            this);
    }
    CURSORSYSTEM().SetCursor(CursorSystemImpl::CURSOR_WAIT, 0);
    // The frame rate and the tick lengths belong together: 1 / 25 = 0.04 seconds, the tick
    // interval of the events below and of the AI in LoadBarSteps. Whoever changes one should look
    // at all three.
    SetMaximumFrameRate(25.0f);

    EVENTSYSTEM().SetTickInterval(0.04f);
    EVENTSYSTEM().SetKeyRepeatInterval(0.04f);
    // Error returns nothing; the comma operator runs it first and then makes false the returned
    // value. The same form is used for the fatal steps below.
    if (!EVENTSYSTEM().Initialize())
        return Error(260, u"EVENTSYSTEM().Initialize() failed!"), false;
    if (!PERFORMANCESTATISTICS().Initialize())
        return Error(263, u"PERFORMANCESTATISTICS().Initialize() failed!"), false;
    if (!INPUTSYSTEM().Initialize())
        return Error(266, u"INPUTSYSTEM().Initialize() failed!"), false;
    DIRECTINPUTSYSTEM().SetWindow(GetApplicationInstance(), GetWindowReference());
    if (!DIRECTINPUTSYSTEM().Initialize())
        Error(269, u"DIRECTINPUTSYSTEM().Initialize() failed!");
    if (HasNoAudioKey())
        shell::StartupTrace("noaudio: starting without sound");
    else if (!AUDIOSYSTEM().Initialize())
    {
        // Not fatal: the game runs on without sound, so the end that every error entry asks
        // for is taken back (unless something else asked for it before).
        const bool quitBefore = platform::IsQuitRequested();
        Error(272, u"AUDIOSYSTEM().Initialize() failed!\nStarting without AudioSystem!");
        if (!quitBefore)
            platform::ClearQuitRequest();
    }
    // Also reached when the sound was left out or did not start. This call and the later volume
    // calls are made either way, so they must work on an audio system that was never initialised.
    AUDIOSYSTEM().SetDistanceFactor(0.01f, false);
    // Failures are shown by the helper itself; the game goes on without the shaders.
    m_shaderSetup = std::make_shared<ShaderHelper>();
    m_shaderSetup->Initialize("");
    // This and the next two calls fill tables that Terminate empties again through the matching
    // Clear functions.
    shell::RegisterVariantNames();
    AnimCodes::SetUpTables();
    NeedCodes::SetUpTables();

    // The root folders, the texture subfolder and normal mapping are all handed over before
    // Initialize runs. Without a quality setting the subfolder is left as it is.
    GraphicDataImpl& graphicData = GRAPHICDATA();
    for (const std::string& folder : shell::GetDefinitionValues().castFolders)
        graphicData.AddRootFolder(folder);
    if (IsSet(config.quality))
        graphicData.SetTextureSubfolder(config.quality);
    graphicData.SetNormalMapping(GetGraphicsSettings().normalMapping);
    if (!graphicData.Initialize())
        return Error(294, u"GRAPHICDATA().Initialize() failed!"), false;
    // Record and replay take bare file names of the logging folder; anything else is refused
    // (and nothing is recorded or replayed) so that no option reaches another folder.
    const std::string recordPath = IsSet(config.record) ? shell::LoggingFilePath(config.record) : "";
    const std::string replayPath = IsSet(config.replay) ? shell::LoggingFilePath(config.replay) : "";
    // An empty path has two causes: no name was given, or the name was refused. Asking IsSet again
    // separates them, so only a refusal is logged.
    if (IsSet(config.record) && recordPath.empty())
        ErrorAndGoOn(__LINE__, u"Record: not a file name of the logging folder: " +
                                   shell::ToWideText(config.record));
    if (IsSet(config.replay) && replayPath.empty())
        ErrorAndGoOn(__LINE__, u"Replay: not a file name of the logging folder: " +
                                   shell::ToWideText(config.replay));
    // The drawn cursor is prepared only for a replay, at the size of the back buffer. It is
    // switched on further down, once the replay file has been handed to the event system.
    if (!replayPath.empty() &&
        !CURSORSYSTEM().InitializeRenderCursor(renderer, renderer->GetBufferWidth(),
                                               renderer->GetBufferHeight()))
        ErrorAndGoOn(297, u"CURSORSYSTEM().InitializeRenderCursor() failed!");
    if (!TEST().Initialize())
        return Error(299, u"TEST().Initialize() failed!"), false;
    if (!GUIGRAPHICSYSTEM().Initialize())
        return Error(300, u"GUIGRAPHICSYSTEM().Initialize() failed!"), false;
    if (!GUI().Initialize())
        return Error(303, u"GUI().Initialize() failed!"), false;
    // The second half of the TEST set-up, which has to wait until the GUI has been initialised.
    if (!TEST().InitializeAfterGUI())
        return Error(304, u"TEST().InitializeAfterGUI() failed!"), false;
    if (!recordPath.empty())
        EVENTSYSTEM().OpenRecordFile(recordPath);
    std::string replay;
    // The option goes first: the command line's replay is looked at only when the option gave no
    // usable path, which includes a refused name.
    if (!replayPath.empty())
    {
        EVENTSYSTEM().OpenReplayFile(replayPath);
        CURSORSYSTEM().m_bRenderCursor = true;
    }
    else if (ms_pkCommand && ms_pkCommand->String("replay", replay))
    {
        shell::StartupTrace("replay: " + replay);
        // A file that does not open is only traced; the start-up goes on to the main menu with the
        // drawn cursor switched on.
        if (!EVENTSYSTEM().OpenReplayFile(replay))
            shell::StartupTrace("replay file does not open: " + replay);
        if (!CURSORSYSTEM().InitializeRenderCursor(renderer, renderer->GetBufferWidth(),
                                                   renderer->GetBufferHeight()))
            shell::StartupTrace("replay without the render cursor");
        CURSORSYSTEM().m_bRenderCursor = true;
    }
    Profile(330, u"application init in # ms", stopwatch);

    if (!GUIMAIN().InitMainGUI())
        return Error(__LINE__, u"GUIMAIN().InitMainGUI() failed!"), false;
    GUILOADBAR().Reset();
    // LoadBarSteps announces twenty stages, from World to LoadLevel, and then the closing
    // "Finished". Keep this number in step when a stage is added or removed.
    GUILOADBAR().SetMaximum(20.0f);
    GUILOADBAR().SetLoadScreen(false);
    if (!BaseData())
        return false;
    return LoadBarSteps();
}

// Needs GRAPHICDATA with its root folders in place. The results of LoadGroup are not looked at and
// the return value is always true, so a group that does not load does not stop the start-up.
bool Application::BaseData()
{
    Stopwatch stopwatch;
    stopwatch.Restart();
    static const char* const kFolders[] = {
        "menu/buildoptions/animal",     "menu/buildoptions/animaldevice",
        "menu/buildoptions/decoration", "menu/buildoptions/fencetool",
        "menu/buildoptions/ground",     "menu/buildoptions/plant",
        "menu/buildoptions/service",    "menu/buildoptions/staffhome",
        "menu/buildoptions/terraform",  "menu/buildoptions/waytool"};
    for (const char* folder : kFolders)
        GRAPHICDATA().LoadGroup(folder);
    Profile(360, u"application load base data in # ms", stopwatch);
    return true;
}

namespace
{
// Called before the work of a stage, so when a start breaks off, the last caption in the trace
// names the stage in which it happened.
void Caption(const char16_t* caption)
{
    GUILOADBAR().Update(caption);
    shell::StartupTrace("load bar \"" + platform::Utf16ToUtf8(caption) + "\"");
}
} // namespace

// Each stage builds on the ones above it, and the first fatal failure ends the list with false.
// The main menu, events and input come at the end, when the systems they reach are up.
bool Application::LoadBarSteps()
{
    const ApplicationConfig& config = GetApplicationConfig();

    Caption(u"World");
    ConfigObject worldItem("world", ".");
    // With the defaults a tile is 32 cells of 200 units along each side, 6400 units in all.
    const int32_t cellSize = IntegerSetting(worldItem, "cellsize", 200);
    const int32_t cellsPerTileSide = IntegerSetting(worldItem, "numcellspertileside", 32);
    if (!WORLD().Init(1, cellsPerTileSide, static_cast<float>(cellSize)))
        return false;

    Caption(u"CellpartitionSystem");
    if (!CELLPARTITIONSYSTEM().Initialize())
        return Error(__LINE__, u"CELLPARTITIONSYSTEM().Initialize() failed!"), false;

    Caption(u"CollisionSystem");
    COLLISIONSYSTEM().SetShapeParameters(8, 20.0f, 160.0f);
    COLLISIONSYSTEM().SetCallBackParameters(5, 10);
    // Gets the same first argument, cells per side and cell size as WORLD().Init, here as whole
    // numbers. The two grids have to agree, so change both calls together.
    if (!COLLISIONSYSTEM().Init(1, cellsPerTileSide, cellSize))
        return false;

    Caption(u"AISystem");
    // The controller prototypes are registered before the AI system initialises.
    shell::RegisterControllerPrototypes(AISYSTEM());
    AISYSTEM().SetSecondsPerTick(0.04f);
    if (!AISYSTEM().Initialize())
        return Error(400, u"AISYSTEM()..Initialize() failed!"), false;

    Caption(u"GraphicSystem");
    // The cameras come first, then the controller that steers them, then the graphic system.
    if (!CAMERASYSTEM().Initialize())
        return Error(405, u"CAMERASYSTEM().Initialize() failed!"), false;
    if (!DIRECTCAMERACONTROLLER().Initialize())
        return Error(407, u"DIRECTCAMERACONTROLLER().Initialize() failed!"), false;
    if (!GRAPHICSYSTEM().Initialize())
        return Error(410, u"GRAPHICSYSTEM().Initialize() failed!"), false;
    // Needs the renderer's buffer size. The result is ignored: without a target the pointer stays
    // null, and a later device reset tries again.
    CreateScreenshotTarget(NiRenderer::GetRenderer());

    Caption(u"AdvertSystem");
    // The caption above is shown in either case, so the number of stages does not depend on this
    // setting.
    if (config.manEnabled)
    {
        ADVERTSYSTEM().Initialize(); // the result does not matter to the start-up
    }

    Caption(u"GameObjectManager");
    if (!GAMEOBJECTMANAGER().Init())
        return Error(420, u"GAMEOBJECTMANAGER().Init() failed!"), false;
    // The flags are registered by variable id and before any game can begin, so the list is
    // complete by the time a level brings its objects.
    for (const char* type : {"ANIMAL", "VISITOR", "STAFF", "PLANT", "BUILDING", "DEVICE", "WASTE"})
        GAMEOBJECTMANAGER().AddIndexedFlag(shell::VariableIdFromName(type));

    Caption(u"WeatherSystem");
    if (!WEATHERSYSTEM().Initialize())
        return Error(426, u"WEATHERSYSTEM.Initialize() failed!"), false;

    Caption(u"Date");
    if (!GLOBALDATE().Initialize())
        return Error(430, u"GLOBALDATE().Initialize() failed!"), false;

    Caption(u"BuildSystem");
    if (!BUILDSYSTEM().Initialize())
        return Error(434, u"BUILDSYSTEM().Initialize() failed!"), false;

    Caption(u"BuildTools");
    if (!BUILDTOOLS().Initialize())
        return Error(__LINE__, u"BUILDTOOLS().Initialize() failed!"), false;

    Caption(u"AIWeatherSystem");
    if (!AIWEATHERSYSTEM().Initialize())
        return Error(440, u"AIWEATHERSYSTEM().Initialize() failed!"), false;

    Caption(u"AIGraphicSystemData");
    if (!AIGRAPHICSYSTEMDATA().Initialize())
        return Error(444, u"AIGRAPHICSYSTEMDATA().Initialize() failed!"), false;

    Caption(u"TerraformSystem");
    if (!TERRAFORMSYSTEM().Initialize())
        return Error(__LINE__, u"TERRAFORMSYSTEM().Initialize() failed!"), false;

    Caption(u"AIMarketingSystem");
    if (!AIMARKETINGSYSTEM().Initialize())
        return Error(452, u"AIMARKETINGSYSTEM().Initialize() failed!"), false;
    GLOBALDATE().SetTicksPerDay(175);
    GLOBALDATE().SetDate(23, 11, 2004);
    // Works on the AI weather system, so it must stay behind that system's Initialize above.
    shell::SetWeatherBounds(AIWEATHERSYSTEM());
    if (!LEVELEDITOR().Init())
        return Error(__LINE__, u"LEVELEDITOR()().Init() failed!"), false;

    Caption(u"GameObjectives");
    if (!GAMEOBJECTIVES().Init())
        return Error(__LINE__, u"GAMEOBJECTIVES().Init() failed!"), false;

    Caption(u"Radarmap");
    if (!RADARMAP().Initialize())
        return Error(466, u"GRAPHICSYSTEM: RADARMAP.Initialize() failed!"), false;

    Caption(u"EcoSim");
    if (!ECOSIM().Init())
        return Error(470, u"ECOSIM.Init() failed!"), false;

    Caption(u"Statistic");
    if (!STATISTIC().Init())
        return Error(474, u"STATISTIC.Init() failed!"), false;

    Caption(u"LoadLevel");
    // Events and input are switched on only now, so that none of them reaches a system that is
    // still being set up. The application time given here is the event clock's starting point, as
    // it is when OnClose ends a replay and starts the events again.
    EVENTSYSTEM().Start(GetApplicationTime());
    INPUTSYSTEM().Enable();
    DIRECTINPUTSYSTEM().Enable();
    GUIOPTIONS().ApplyAtStart();
    // Read after the stored options have been applied and before the sound is muted for entering
    // the menu. The value is a percentage, while the setter takes a fraction: 80 is put back as
    // 0.8.
    const uint32_t soundVolume = CAudioSystemImpl::GetSoundVolume();
    AUDIOSYSTEM().SetSoundVolume(0.0f);
    MAINMENU().Enter();
    // The layer may be null or hidden. That is traced but not fatal, and the same test further
    // down decides whether the menu's music is asked for.
    const Layer* menu = MAINMENU().GetLayer();
    shell::StartupTrace(menu && menu->IsVisible() ? "main menu entered"
                                                  : "main menu entered without its screen");
    AUDIOSYSTEM().SetSoundVolume(static_cast<float>(soundVolume) * 0.01f);

    Caption(u"Finished");
    CURSORSYSTEM().SetCursor(CursorSystemImpl::CURSOR_ARROW, 0);
    GUILOADBAR().Hide();
    // The bar's hide fades the music for the next track, the menu's own among it: the menu
    // entered above asks for its track again, so that it plays.
    if (menu && menu->IsVisible())
        PlayScreenMusic(menu->GetName());
    // Set last, because InitializeIngame returns false until then: although input is already
    // enabled, no game can begin while the bar is still up.
    shell::StartupFinished() = true;
    return true;
}
