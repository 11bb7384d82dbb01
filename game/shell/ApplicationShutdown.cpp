// The shutdown: leave the game, stop input and events, every system's shutdown step in its
// fixed order, the frame's terminate step, the single-instance lock.
#include "game/shell/Application.h"

#include "game/ai/AIGraphicSystemDataImpl.h"
#include "game/ai/AIMarketingSystemImpl.h"
#include "game/ai/AISystemImpl.h"
#include "game/ai/AnimCodes.h"
#include "game/ai/CAIWeatherSystemImpl.h"
#include "game/environment/CWeatherSystemImpl.h"
#include "game/ai/GlobalDateImpl.h"
#include "game/ai/NeedCodes.h"
#include "game/audio/CAudioSystemImpl.h"
#include "game/construction/BuildSystemImpl.h"
#include "game/construction/BuildTools.h"
#include "game/construction/FenceSnapper.h"
#include "game/construction/TerraformSystemImpl.h"
#include "game/construction/UndoSystemImpl.h"
#include "game/devtools/PerformanceStatisticsImpl.h"
#include "game/devtools/TestImpl.h"
#include "game/economy/GameObjectivesImpl.h"
#include "game/editor/LeveleditorImpl.h"
#include "game/graphics/AdvertSystemImpl.h"
#include "game/graphics/CRadarMapImpl.h"
#include "game/graphics/CameraSystemImpl.h"
#include "game/graphics/CursorSystemImpl.h"
#include "game/graphics/DirectCameraControllerImpl.h"
#include "game/graphics/GraphicDataImpl.h"
#include "game/graphics/GraphicSystemImpl.h"
#include "game/gui/GUIGraphicSystemImpl.h"
#include "game/gui/GUIImpl.h"
#include "game/hud/GUIMainImpl.h"
#include "game/navigation/CCellPartitionSystemImpl.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/shell/ApplicationConfig.h"
#include "game/shell/DirectInputSystemImpl.h"
#include "game/shell/EventSystemImpl.h"
#include "game/shell/InputSystemImpl.h"
#include "game/shell/ShellHelpers.h"
#include "game/world/GameObjectManager.h"
#include "game/world/LoadSaveImpl.h"
#include "game/world/World.h"

namespace shell
{
// Terminate takes the running application apart in one straight pass: it has no early return and
// looks at no result, so a step that fails does not hold up the ones behind it. It first drops
// back out of a game, then silences input and events, then empties the systems, and only after
// that hands over to NiApplication::Terminate. Outside debug mode the closing video plays on what
// is left, the window. Trace entries mark the beginning and the end, so a log that has the first
// without the last points to a stop in between.
void ReleaseSingleInstance();
}

namespace
{
// The prefix tells these entries from the start-up's: Step("done") is traced as "shutdown: done".
void Step(const char* text) { shell::StartupTrace(std::string("shutdown: ") + text); }
} // namespace

void Application::Terminate()
{
    Step("begin");
    // Runs without asking whether a game is on, so it also runs when the player quits from the
    // main menu. It uses the cursor, audio, main GUI and objectives, so it has to stay ahead of
    // their shutdown below.
    ExitIngame();
    PERFORMANCESTATISTICS().WriteStatisticsLog("logging/statistics.log");
    shell::ReleaseScreenshotTarget();
    XMLDOCUMENT().StopTimedSave();
    // Input and events are only switched off here. Their own Shutdown and Clear wait for the end
    // of the list, after the GUI and the audio.
    DIRECTINPUTSYSTEM().Disable();
    INPUTSYSTEM().Disable();
    EVENTSYSTEM().Stop();

    TEST().Terminate();
    WEATHERSYSTEM().Terminate();
    // The build tools' auxiliary records (the fence snapper's targets) and the drag-build
    // controllers' borrowed brushes.
    FENCESNAPPER().Shutdown();
    ClearTerraformSettingsStack();
    RADARMAP().Terminate();
    LEVELEDITOR().Shutdown();
    UNDOSYSTEM().Reset();
    BUILDSYSTEM().Terminate();
    GRAPHICDATA().ClearAll();
    AIMARKETINGSYSTEM().Clear();
    TERRAFORMSYSTEM().Shutdown();
    AIGRAPHICSYSTEMDATA().Terminate();
    AIWEATHERSYSTEM().Stop();
    BUILDTOOLS().Shutdown();
    GLOBALDATE().Terminate();
    GAMEOBJECTMANAGER().DestroyAllObjects();
    ADVERTSYSTEM().Terminate();
    COLLISIONSYSTEM().Release();
    DIRECTCAMERACONTROLLER().Terminate();
    // Takes the lights and the shaders down with the other graphics.
    GRAPHICSYSTEM().Terminate();
    CAMERASYSTEM().RemoveAllCameras();
    AISYSTEM().Stop();
    CELLPARTITIONSYSTEM().Clear();
    WORLD().Shutdown();
    // The GUI goes from the top layer down, the reverse of the start-up: main GUI, then GUI, then
    // the graphic system under both.
    GUIMAIN().ShutdownMainGUI();
    PERFORMANCESTATISTICS().Shutdown();
    GUI().Shutdown();
    // The objectives' two timers.
    GAMEOBJECTIVES().Shutdown();
    GUIGRAPHICSYSTEM().Release();
    CURSORSYSTEM().ReleaseAll();
    AnimCodes::Clear();
    NeedCodes::Clear();
    shell::ClearVariantNames();
    AUDIOSYSTEM().Shutdown();
    DIRECTINPUTSYSTEM().Shutdown();
    INPUTSYSTEM().Shutdown();
    EVENTSYSTEM().Clear();

    NiApplication::Terminate();
    // The same condition as for the intro, so a debug run shows neither video.
    if (!GetApplicationConfig().debug)
    {
        const bool fullscreen = GetApplicationConfig().fullscreen;
        if (fullscreen)
            SetDisplayMode(800, 600, true);
        // The cursor system has released its cursors by now: the counter is lowered directly.
        shell::WithCursorHidden([&] { PlaySequence("extro", 800, 600, fullscreen); });
    }
    m_comInitialized = false;
    // Held until the closing video is over, because this instance still uses the screen up to
    // then.
    shell::ReleaseSingleInstance();
    Step("done");
}
