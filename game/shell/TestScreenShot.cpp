#include "game/shell/TestScreenShot.h"

#include "engine/app/NiApplication.h"
#include "engine/dx9/NiDX9Renderer.h"
#include "engine/main/NiCamera.h"
#include "engine/main/NiNode.h"
#include "engine/particle/NiPSysData.h"
#include "engine/particle/NiParticleSystem.h"
#include "engine/system/EngineTime.h"
#include "game/ai/CAIWeatherSystemImpl.h"
#include "game/economy/EcoSimImpl.h"
#include "game/economy/GameObjectivesImpl.h"
#include "game/economy/MessageSystemImpl.h"
#include "game/environment/CWeatherSystemImpl.h"
#include "game/environment/DeepSeaVolumesImpl.h"
#include "game/environment/WeatherParticles.h"
#include "game/focus/CFocusSystemImpl.h"
#include "game/graphics/CameraSystemImpl.h"
#include "game/graphics/DirectCameraControllerImpl.h"
#include "game/graphics/GraphicObject.h"
#include "game/graphics/GraphicSystemImpl.h"
#include "game/gui/GUIImpl.h"
#include "game/gui/GUIMessageBoxBig.h"
#include "game/gui/GraphicButton.h"
#include "game/hud/GUIMainImpl.h"
#include "game/menus/NameTables.h"
#include "game/panels/GUIPieMenuImpl.h"
#include "game/shell/Application.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"
#include "game/world/World.h"
#include "platform/d3d9/OpenGLDevice.h"
#include "platform/win32/Clock.h"
#include "platform/win32/CodePage.h"

#include <SDL2/SDL.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <numbers>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace
{
// Frames between the GUI's opening and the screenshot: the texts are laid out at the next
// update and drawn after it.
constexpr long kGUIFramesBefore = 5;

void ShowTestGUI(const char* text)
{
    GUIImpl& gui = GUI();
    gui.SetConsoleVisible(true);
    gui.ShowMessageBox(u"Tamberlund 2", platform::Cp1252ToUtf16(text), 1, true, 0);
    // Opened out, as its caption bar's button does.
    if (GUIMessageBoxBig* box = gui.GetMessageBoxBig())
        box->Relayout();
}
} // namespace

bool RequestTestScreenShot()
{
    RunTestInputScript();
    static bool requested = false;
    static bool guiShown = false;
    static long frames = 0;
    const char* path = std::getenv("TAMBER_TEST_SCREENSHOT");
    if (requested || !path || !*path)
        return false;
    const char* wanted = std::getenv("TAMBER_TEST_SCREENSHOT_FRAME");
    const long frame = wanted ? std::max(1L, std::strtol(wanted, nullptr, 10)) : 1L;
    ++frames;
    const char* guiText = std::getenv("TAMBER_TEST_GUI");
    if (guiText && *guiText && !guiShown && frames >= std::max(1L, frame - kGUIFramesBefore))
    {
        guiShown = true;
        ShowTestGUI(guiText);
    }
    if (frames < frame)
        return false;
    requested = true;
    const std::filesystem::path file(path);
    shell::RequestScreenshot(true, false, platform::Cp1252ToUtf16(file.parent_path().string()),
                             platform::Cp1252ToUtf16(file.stem().string()));
    return true;
}

namespace
{
struct InputStep
{
    long frame = 0;
    std::string action;
    int x = 0, y = 0;
    std::string name;
    // The mouse goes to the point found by the last "aim" step instead of x, y.
    bool aimed = false;
    // "news": the item whose object the posted message is about.
    std::string item = {};
    // "eye": the point and the pitch in degrees.
    float point[4] = {};
};

// Where the last "aim" step found its object in the window.
int g_aimX = 0, g_aimY = 0;

std::vector<InputStep> ParseInputScript(const char* text)
{
    std::vector<InputStep> steps;
    std::istringstream all(text ? text : "");
    std::string item;
    while (std::getline(all, item, ';'))
    {
        std::istringstream words(item);
        InputStep step;
        if (!(words >> step.frame >> step.action))
        {
            if (item.find_first_not_of(" \t\r\n") != std::string::npos)
                std::fprintf(stderr, "test input: unreadable step \"%s\"\n", item.c_str());
            continue;
        }
        bool ok = step.frame > 0;
        if (step.action == "move" || step.action == "click" || step.action == "rclick")
            ok = ok && static_cast<bool>(words >> step.x >> step.y);
        else if (step.action == "frametime")
            ok = ok && static_cast<bool>(words >> step.x) && step.x > 0;
        else if (step.action == "key" || step.action == "shot" || step.action == "state" ||
                 step.action == "clickon" || step.action == "weather" || step.action == "type" ||
                 step.action == "camera" || step.action == "stage")
            ok = ok && static_cast<bool>(words >> step.name);
        else if (step.action == "news")
            ok = ok && static_cast<bool>(words >> step.name) &&
                 (step.name == "list" || static_cast<bool>(words >> step.item));
        else if (step.action == "icon")
            ok = ok && static_cast<bool>(words >> step.x >> step.item) && step.x >= 0;
        else if (step.action == "eye")
            ok = ok &&
                 static_cast<bool>(words >> step.point[0] >> step.point[1] >> step.point[2] >>
                                   step.point[3]) &&
                 std::all_of(std::begin(step.point), std::end(step.point),
                             [](float v) { return std::isfinite(v) && std::fabs(v) < 1.0e6f; });
        else if (step.action != "close" && step.action != "rays")
            ok = false;
        if (!ok)
        {
            std::fprintf(stderr, "test input: unreadable step \"%s\"\n", item.c_str());
            continue;
        }
        if (step.action == "clickon")
        {
            // Aimed at the object's middle when the frame comes: animals do not keep still.
            steps.push_back({step.frame, "aim", 0, 0, step.name});
            steps.push_back({step.frame + 2, "down", 0, 0, {}, true});
            steps.push_back({step.frame + 4, "up", 0, 0, {}, true});
        }
        else if (step.action == "click" || step.action == "rclick")
        {
            // Moved first, then pressed and released on later frames, as a hand does.
            const std::string button = step.action == "click" ? "" : "right";
            steps.push_back({step.frame, "move", step.x, step.y, {}});
            steps.push_back({step.frame + 2, "down", step.x, step.y, button});
            steps.push_back({step.frame + 4, "up", step.x, step.y, button});
        }
        else if (step.action == "key")
        {
            // "ctrl+z", "shift+f12": the modifier is held around the key.
            std::string key = step.name;
            std::string modifier;
            if (key.rfind("ctrl+", 0) == 0)
            {
                modifier = "lctrl";
                key = key.substr(5);
            }
            else if (key.rfind("shift+", 0) == 0)
            {
                modifier = "lshift";
                key = key.substr(6);
            }
            if (!modifier.empty())
                steps.push_back({step.frame, "keydown", 0, 0, modifier});
            steps.push_back({step.frame, "keydown", 0, 0, key});
            steps.push_back({step.frame + 2, "keyup", 0, 0, key});
            if (!modifier.empty())
                steps.push_back({step.frame + 2, "keyup", 0, 0, modifier});
        }
        else
            steps.push_back(step);
    }
    return steps;
}

SDL_Scancode ScancodeOf(const std::string& name)
{
    static const std::pair<const char*, SDL_Scancode> kKeys[] = {
        {"escape", SDL_SCANCODE_ESCAPE}, {"return", SDL_SCANCODE_RETURN},
        {"tab", SDL_SCANCODE_TAB},       {"f2", SDL_SCANCODE_F2},
        {"f3", SDL_SCANCODE_F3},         {"q", SDL_SCANCODE_Q},
        {"f4", SDL_SCANCODE_F4},         {"f9", SDL_SCANCODE_F9},
        {"f12", SDL_SCANCODE_F12},
        {"delete", SDL_SCANCODE_DELETE}, {"space", SDL_SCANCODE_SPACE},
        {"z", SDL_SCANCODE_Z},           {"y", SDL_SCANCODE_Y},
        {"k", SDL_SCANCODE_K},           {"f5", SDL_SCANCODE_F5},
        {"f7", SDL_SCANCODE_F7},         {"f8", SDL_SCANCODE_F8},
        {"h", SDL_SCANCODE_H},           {"f", SDL_SCANCODE_F},
        {"p", SDL_SCANCODE_P},
        {"lctrl", SDL_SCANCODE_LCTRL},   {"lshift", SDL_SCANCODE_LSHIFT}};
    for (const auto& [key, code] : kKeys)
        if (name == key)
            return code;
    return SDL_SCANCODE_UNKNOWN;
}

// "folder/name" split in two; a name without a folder has an empty one.
std::pair<std::string, std::string> SplitItem(const std::string& item)
{
    const size_t slash = item.find('/');
    if (slash == std::string::npos)
        return {std::string(), item};
    return {item.substr(0, slash), item.substr(slash + 1)};
}

// The first object (lowest id) of an item ("folder/name"); 0 when there is none.
uint32_t FirstObjectOf(const std::string& item)
{
    const auto [folder, name] = SplitItem(item);
    uint32_t first = 0;
    for (const auto& [id, object] : GAMEOBJECTMANAGER().GetObjects())
        if (object->GetName() == name && object->GetFolder() == folder &&
            (first == 0 || id < first))
            first = id;
    return first;
}

// One line on standard error with what a player sees of the game: the focused object, the
// money, whether the game is paused and how many objects of one item ("folder/name") exist.
void PrintTestState(const std::string& item)
{
    const auto [folder, name] = SplitItem(item);
    const uint32_t focused = FOCUSSYSTEM().GetFocusedObject();
    std::string shown = "-";
    std::shared_ptr<GameObject> object;
    if (focused != 0 && GAMEOBJECTMANAGER().GetObjectById(focused, object) && object)
        shown = object->GetFolder() + "/" + object->GetName();
    const GameObjectivesImpl& objectives = GAMEOBJECTIVES();
    std::fprintf(stderr, "test state: focused %s money %lld paused %d %s %d stage %d of %d\n",
                 shown.c_str(), static_cast<long long>(ECOSIM().GetMoneyAccount()),
                 GUIMAIN().IsPaused() ? 1 : 0, item.c_str(),
                 GAMEOBJECTMANAGER().CountObjects(name, folder),
                 static_cast<int>(objectives.GetSettingNr()) + 1,
                 static_cast<int>(objectives.GetSettingCount()));
}

// "weather rain|frost|thaw" holds the simulated weather at foul and 10 degrees, foul and -10
// degrees, or fine and 10 degrees; "weather state" prints a line with the temperature, whether
// it rains, snows or stays dry, the falling particles and how many of them the master camera
// shows, and the ground cells under snow.
void TestWeather(const std::string& what)
{
    CAIWeatherSystemImpl& weather = AIWEATHERSYSTEM();
    if (what == "rain")
        weather.HoldWeather(1.0f, 10.0f);
    else if (what == "frost")
        weather.HoldWeather(1.0f, -10.0f);
    else if (what == "thaw")
        weather.HoldWeather(0.0f, 10.0f);
    else if (what != "state")
    {
        std::fprintf(stderr, "test input: unknown weather \"%s\"\n", what.c_str());
        return;
    }
    if (what != "state")
        return;
    const CWeatherSystemImpl& renderer = WEATHERSYSTEM();
    const bool freezing = renderer.GetTemperature() < 0.0f;
    const char* falling = !renderer.GetPrecipitation() ? "none" : freezing ? "snow" : "rain";
    const CWeatherParticleSystem* system = renderer.GetParticleSystem(
        freezing ? CWeatherSystemImpl::kSnowSlot : CWeatherSystemImpl::kRainSlot);
    const NiCamera* camera = CAMERASYSTEM().GetMasterCamera();
    uint32_t live = 0, inView = 0;
    if (system && system->IsActive() && system->GetParticleSystem())
    {
        const NiPSysData* data = system->GetParticleSystem()->GetPSysData();
        live = data->GetActiveVertexCount();
        float x = 0.0f, y = 0.0f;
        for (uint32_t i = 0; camera && i < live; ++i)
            inView += camera->WorldToScreen(data->GetVertices()[i], x, y) ? 1 : 0;
    }
    int32_t snowy = 0;
    for (const GroundCell& cell : WORLD().m_GroundGrid.GetCells())
        snowy += cell.layer[0] > 0.0f ? 1 : 0;
    std::fprintf(stderr,
                 "test weather: temperature %.1f falling %s particles %u inview %u snowcells %d\n",
                 static_cast<double>(renderer.GetTemperature()), falling, live, inView, snowy);
}

// "news LABEL ITEM" posts a news message of the label about the item's first object, with the
// object's name as its parameter, as the game's controllers post theirs; "news list" prints a
// line with the queue's length and labels, newest first.
void TestNews(const std::string& what, const std::string& item)
{
    MessageSystemImpl& messages = MESSAGESYSTEM();
    if (what == "list")
    {
        std::string labels;
        for (const NewsMessage& message : messages.GetMessages())
            labels += " " + platform::Utf16ToCp1252(message.label);
        std::fprintf(stderr, "test news: %zu%s\n", messages.GetMessages().size(), labels.c_str());
        return;
    }
    const uint32_t id = FirstObjectOf(item);
    std::shared_ptr<GameObject> object;
    if (id == 0 || !GAMEOBJECTMANAGER().GetObjectById(id, object) || !object)
    {
        std::fprintf(stderr, "test input: no \"%s\" for the news\n", item.c_str());
        return;
    }
    bool found = false;
    const std::u16string& name = object->FindWStringVariable(OBJECTNAME, found);
    messages.AddMessage(platform::Cp1252ToUtf16(what), id, false, name);
}

// "icon N ITEM" gives the item's first object the icon index N (0 none, 1 "happy" ... 8
// "production"), as the animals' and buildings' controllers set it.
void TestIcon(int icon, const std::string& item)
{
    const uint32_t id = FirstObjectOf(item);
    std::shared_ptr<GameObject> object;
    uint32_t* shown = nullptr;
    if (id != 0 && GAMEOBJECTMANAGER().GetObjectById(id, object) && object)
        shown = object->FindULongVariable(OBJECTICON);
    if (!shown)
    {
        std::fprintf(stderr, "test input: no \"%s\" for the icon\n", item.c_str());
        return;
    }
    *shown = static_cast<uint32_t>(icon);
}

// "eye X Y Z PITCH" holds the master camera's eye at the point, pitched by PITCH degrees
// (negative looks down) and turned as it was: the player's camera controller lets go of it, as
// the editor's camera paths take the camera over. Under a water surface the frame shows what a
// diving camera sees.
void TestEye(const float (&point)[4])
{
    CameraSystemImpl& cameras = CAMERASYSTEM();
    std::shared_ptr<GameObject> camera;
    if (cameras.GetMaster() == 0 || !GAMEOBJECTMANAGER().GetObjectById(cameras.GetMaster(), camera) ||
        !camera)
    {
        std::fprintf(stderr, "test input: no master camera for the eye\n");
        return;
    }
    NiPoint3* translation = camera->FindVec3Variable(TRANSLATION);
    NiPoint3* offset = camera->FindVec3Variable(OFFSET);
    NiPoint3* heading = camera->FindVec3Variable(HEADING);
    if (!translation || !offset || !heading)
    {
        std::fprintf(stderr, "test input: the master camera has no place for the eye\n");
        return;
    }
    DIRECTCAMERACONTROLLER().SetEnabled(false);
    *translation = NiPoint3(point[0], point[1], point[2]);
    *offset = NiPoint3(0.0f, 0.0f, 0.0f);
    heading->y = point[3] * std::numbers::pi_v<float> / 180.0f;
    cameras.UpdateCamera(camera);
}

// "rays" prints a "test rays:" line with the deep-water light rays alive and the depth of the
// master camera under the water surface (0 above it; the rays are drawn only below it).
void PrintTestRays()
{
    std::fprintf(stderr, "test rays: volumes %zu depth %.1f\n",
                 DEEP_SEA_VOLUMES().GetVolumes().size(),
                 static_cast<double>(GRAPHICSYSTEM().m_CameraWaterDepth));
}

// "camera ITEM" prints a "test camera:" line with the object the master camera observes (its
// INTERACTORID, "-" for none), where the item's first object stands and where the camera shows
// its middle (fractions of the view from the top left; -1 -1 when out of view).
void PrintTestCamera(const std::string& item)
{
    std::shared_ptr<GameObject> observed, object;
    const uint32_t observedId = DIRECTCAMERACONTROLLER().GetObservedObject();
    std::string shown = "-";
    if (observedId != 0 && GAMEOBJECTMANAGER().GetObjectById(observedId, observed) && observed)
        shown = observed->GetFolder() + "/" + observed->GetName();
    const uint32_t first = FirstObjectOf(item);
    GraphicObject* graphic = first != 0 ? GRAPHICSYSTEM().GetGraphicObject(first) : nullptr;
    NiNode* root = graphic ? graphic->GetRoot() : nullptr;
    NiCamera* camera = CAMERASYSTEM().GetMasterCamera();
    if (!root || !camera || !GAMEOBJECTMANAGER().GetObjectById(first, object) || !object)
    {
        std::fprintf(stderr, "test input: no camera or no \"%s\" for the camera\n", item.c_str());
        return;
    }
    bool found = false;
    const NiPoint3 there = object->FindVec3Variable(TRANSLATION, found);
    float portX = -1.0f, portY = 2.0f;
    if (!camera->WorldToScreen(root->GetWorldBound().GetCenter(), portX, portY))
        portX = -1.0f, portY = 2.0f;
    std::fprintf(stderr, "test camera: observing %s %s at %.1f %.1f on screen %.3f %.3f\n",
                 shown.c_str(), item.c_str(), there.x, there.y, portX, 1.0f - portY);
}

// "stage fotomode|huntermode|none" sets the current objectives stage's photo and hunter flags
// and switches to that stage again, as a stage change does: the overlay follows the flags.
void TestStage(const std::string& mode)
{
    GameObjectivesImpl& objectives = GAMEOBJECTIVES();
    if (objectives.GetSettingCount() == 0 ||
        (mode != "fotomode" && mode != "huntermode" && mode != "none"))
    {
        std::fprintf(stderr, "test input: no stage for \"%s\"\n", mode.c_str());
        return;
    }
    ObjectiveSetting& setting = objectives.GetSetting(objectives.GetSettingNr());
    setting.fotomode = mode == "fotomode";
    setting.huntermode = mode == "huntermode";
    objectives.SwitchSetting(objectives.GetSettingNr(), false);
}

// The window point of the middle of the first object (lowest id) of an item ("folder/name"), as
// the master camera shows it; false when there is none or it is not in view.
bool AimAt(const std::string& item, SDL_Window* window, int& x, int& y)
{
    // "ring/ACTION": the middle of that action's button on the ring of object actions.
    constexpr std::string_view kRing = "ring/";
    if (item.starts_with(kRing))
    {
        GraphicButton* button =
            PIEMENU().FindButton(std::string(PieMenuItemPath) + item.substr(kRing.size()));
        if (!button || !button->IsVisibleInHierarchy())
            return false;
        int16_t left = 0, top = 0;
        uint16_t width = 0, height = 0;
        button->GetAbsolutePixelPosition(left, top);
        button->GetPixelSize(width, height);
        x = left + width / 2;
        y = top + height / 2;
        return true;
    }
    const uint32_t first = FirstObjectOf(item);
    GraphicObject* graphic = first != 0 ? GRAPHICSYSTEM().GetGraphicObject(first) : nullptr;
    NiNode* root = graphic ? graphic->GetRoot() : nullptr;
    NiCamera* camera = CAMERASYSTEM().GetMasterCamera();
    int width = 0, height = 0;
    if (window)
        SDL_GetWindowSize(window, &width, &height);
    float portX = 0.0f, portY = 0.0f;
    if (!root || !camera || width <= 0 ||
        !camera->WorldToScreen(root->GetWorldBound().GetCenter(), portX, portY))
        return false;
    x = static_cast<int>(portX * float(width));
    y = static_cast<int>((1.0f - portY) * float(height));
    return true;
}

// "frametime N": the next N frames run without the frame-rate cap; then one "test frame time:"
// line gives their wall time and the device's draw calls a frame, and the cap is put back.
struct FrameTiming
{
    long left = 0;
    long frames = 0;
    float cap = 0.0f;
    double start = 0.0;
    double cpu = 0.0;
    uint64_t draws = 0;
    uint32_t drawn = 0;
};
FrameTiming g_timing;

// Seconds on the clock that measures the program's speed (real time, also on the frame clock).
double MeasuredSeconds()
{
    platform::ClockSource& clock = platform::GetMeasuringClock();
    const int64_t frequency = clock.Frequency();
    return frequency > 0 ? double(clock.Counter()) / double(frequency) : 0.0;
}

// Processor seconds of the whole process (every thread) so far.
double ProcessSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           1e-6 * double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

uint64_t DeviceDraws()
{
    platform::OpenGLStatistics statistics;
    auto* renderer = dynamic_cast<NiDX9Renderer*>(NiRenderer::GetRenderer());
    if (renderer && platform::GetOpenGLStatistics(renderer->GetD3DDevice(), statistics))
        return statistics.draws;
    return 0;
}

void StartFrameTiming(long frames)
{
    NiApplication* application = NiApplication::ms_pkApplication;
    if (!application || g_timing.left > 0)
        return;
    g_timing.left = g_timing.frames = frames;
    g_timing.cap = application->GetMinFramePeriod();
    application->SetMaximumFrameRate(100000.0f);
    g_timing.start = MeasuredSeconds();
    g_timing.cpu = ProcessSeconds();
    g_timing.draws = DeviceDraws();
    g_timing.drawn = application->GetFrameCount();
}

// Counts a due frame of a running timing; after the last one prints the line.
void CountTimedFrame()
{
    if (g_timing.left <= 0 || --g_timing.left > 0)
        return;
    NiApplication* application = NiApplication::ms_pkApplication;
    if (!application)
        return;
    const double seconds = MeasuredSeconds() - g_timing.start;
    const uint32_t drawn = application->GetFrameCount() - g_timing.drawn;
    const uint64_t draws = DeviceDraws() - g_timing.draws;
    const double cpu = ProcessSeconds() - g_timing.cpu;
    std::printf("test frame time: %ld frames, %u drawn, %.2f ms a frame, %.2f ms of processor "
                "time a frame, %.1f draws a drawn frame\n",
                g_timing.frames, drawn, 1000.0 * seconds / double(g_timing.frames),
                1000.0 * cpu / double(g_timing.frames), drawn ? double(draws) / drawn : 0.0);
    std::fflush(stdout);
    application->SetMaximumFrameRate(g_timing.cap > 0.0f ? 1.0f / g_timing.cap : 25.0f);
}

void PushStep(const InputStep& step, SDL_Window* window, int& mouseX, int& mouseY)
{
    const uint32_t windowId = window ? SDL_GetWindowID(window) : 0;
    SDL_Event event{};
    if (step.action == "aim")
    {
        if (!AimAt(step.name, window, g_aimX, g_aimY))
        {
            std::fprintf(stderr, "test input: no \"%s\" in view\n", step.name.c_str());
            g_aimX = g_aimY = -1;
            return;
        }
        std::fprintf(stderr, "test input: aimed at %s (%d, %d)\n", step.name.c_str(), g_aimX,
                     g_aimY);
        InputStep move = step;
        move.action = "move";
        move.x = g_aimX;
        move.y = g_aimY;
        PushStep(move, window, mouseX, mouseY);
        return;
    }
    if (step.aimed && g_aimX < 0)
        return;
    const int stepX = step.aimed ? g_aimX : step.x;
    const int stepY = step.aimed ? g_aimY : step.y;
    if (step.action == "move")
    {
        event.type = SDL_MOUSEMOTION;
        event.motion.windowID = windowId;
        event.motion.x = stepX;
        event.motion.y = stepY;
        event.motion.xrel = stepX - mouseX;
        event.motion.yrel = stepY - mouseY;
        mouseX = stepX;
        mouseY = stepY;
    }
    else if (step.action == "down" || step.action == "up")
    {
        event.type = step.action == "down" ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.windowID = windowId;
        event.button.button = step.name == "right" ? SDL_BUTTON_RIGHT : SDL_BUTTON_LEFT;
        event.button.state = step.action == "down" ? SDL_PRESSED : SDL_RELEASED;
        event.button.clicks = 1;
        event.button.x = stepX;
        event.button.y = stepY;
    }
    else if (step.action == "keydown" || step.action == "keyup")
    {
        const SDL_Scancode code = ScancodeOf(step.name);
        if (code == SDL_SCANCODE_UNKNOWN)
        {
            std::fprintf(stderr, "test input: unknown key \"%s\"\n", step.name.c_str());
            return;
        }
        event.type = step.action == "keydown" ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.windowID = windowId;
        event.key.state = step.action == "keydown" ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.scancode = code;
        event.key.keysym.sym = SDL_GetKeyFromScancode(code);
        if (code == SDL_SCANCODE_LCTRL)
            event.key.keysym.mod = step.action == "keydown" ? KMOD_LCTRL : KMOD_NONE;
        if (code == SDL_SCANCODE_LSHIFT)
            event.key.keysym.mod = step.action == "keydown" ? KMOD_LSHIFT : KMOD_NONE;
        if (code == SDL_SCANCODE_SPACE && step.action == "keydown")
        {
            // The typed character follows the key, as SDL's text input sends it.
            SDL_PushEvent(&event);
            SDL_Event text{};
            text.type = SDL_TEXTINPUT;
            text.text.windowID = windowId;
            text.text.text[0] = ' ';
            SDL_PushEvent(&text);
            return;
        }
    }
    else if (step.action == "type")
    {
        // The word as SDL's text input sends typed characters (one event, at most 31 bytes).
        event.type = SDL_TEXTINPUT;
        event.text.windowID = windowId;
        const size_t length = std::min(step.name.size(), sizeof(event.text.text) - 1);
        std::memcpy(event.text.text, step.name.data(), length);
        event.text.text[length] = '\0';
    }
    else if (step.action == "close")
    {
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = windowId;
        event.window.event = SDL_WINDOWEVENT_CLOSE;
    }
    else if (step.action == "state")
    {
        PrintTestState(step.name);
        return;
    }
    else if (step.action == "frametime")
    {
        StartFrameTiming(step.x);
        return;
    }
    else if (step.action == "camera")
    {
        PrintTestCamera(step.name);
        return;
    }
    else if (step.action == "stage")
    {
        TestStage(step.name);
        return;
    }
    else if (step.action == "weather")
    {
        TestWeather(step.name);
        return;
    }
    else if (step.action == "news")
    {
        TestNews(step.name, step.item);
        return;
    }
    else if (step.action == "icon")
    {
        TestIcon(step.x, step.item);
        return;
    }
    else if (step.action == "eye")
    {
        TestEye(step.point);
        return;
    }
    else if (step.action == "rays")
    {
        PrintTestRays();
        return;
    }
    else if (step.action == "shot")
    {
        const char* path = std::getenv("TAMBER_TEST_SCREENSHOT");
        const std::filesystem::path folder =
            path && *path ? std::filesystem::path(path).parent_path() : std::filesystem::path(".");
        shell::RequestScreenshot(true, false, platform::Cp1252ToUtf16(folder.string()),
                                 platform::Cp1252ToUtf16(step.name));
        return;
    }
    else
        return;
    SDL_PushEvent(&event);
}
} // namespace

namespace
{
// The input script's steps and the frame it is at (counted from 1 by RunTestInputScript).
bool g_scriptParsed = false;
std::vector<InputStep> g_steps;
long g_frame = 0;
} // namespace

bool TestFrameIsLookedAt()
{
    static const bool skip = [] {
        const char* unseen = std::getenv("TAMBER_TEST_UNSEEN_FRAMES");
        return unseen && std::strcmp(unseen, "skip") == 0;
    }();
    if (!skip || g_timing.left > 0)
        return true;
    // Only the shot's own frame: every frame clears or covers the whole back buffer before it
    // draws, so none shows what an earlier one left there.
    const auto soon = [](long frame) { return frame == g_frame; };
    const char* path = std::getenv("TAMBER_TEST_SCREENSHOT");
    const char* wanted = std::getenv("TAMBER_TEST_SCREENSHOT_FRAME");
    if (path && *path && soon(wanted ? std::max(1L, std::strtol(wanted, nullptr, 10)) : 1L))
        return true;
    return std::any_of(g_steps.begin(), g_steps.end(), [&](const InputStep& step) {
        return step.action == "shot" && soon(step.frame);
    });
}

void InstallTestFrameClock()
{
    const char* wanted = std::getenv("TAMBER_FRAME_CLOCK");
    if (!wanted || std::strcmp(wanted, "1") != 0)
        return;
    platform::InstallFrameClock();
    // The engine's clock starts again at the frame clock's zero.
    ResetElapsedSeconds();
}

void RunTestInputScript()
{
    static int mouseX = 0, mouseY = 0;
    if (!g_scriptParsed)
    {
        g_scriptParsed = true;
        g_steps = ParseInputScript(std::getenv("TAMBER_TEST_INPUT"));
    }
    ++g_frame;
    if (g_steps.empty())
        return;
    CountTimedFrame();
    NiApplication* application = NiApplication::ms_pkApplication;
    SDL_Window* window =
        application ? static_cast<SDL_Window*>(application->GetWindowReference()) : nullptr;
    for (const InputStep& step : g_steps)
        if (step.frame == g_frame)
            PushStep(step, window, mouseX, mouseY);
}
