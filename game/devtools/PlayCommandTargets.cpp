/*
 * Carries out the play and developer commands by passing each call to the game system that does
 * the work, reached through accessors such as BUILDSYSTEM() and FOCUSSYSTEM(). The class keeps no
 * data of its own, so every answer reflects what the systems hold at the moment of the call.
 * Objects are named by id and looked up again through Find on each use, which means no object
 * pointer outlives a call. Strings and ground points are converted here between the interface's
 * plain types and those of the systems. Developer switches share one entry, RunDeveloperCall,
 * which picks the system from the DevCall value.
 */
#include "game/devtools/PlayCommandTargets.h"

#include "game/ai/AISystemImpl.h"
#include "game/ai/CAIWeatherSystemImpl.h"
#include "game/audio/CAudioSystemImpl.h"
#include "game/construction/BuildSystemImpl.h"
#include "game/construction/BuildTools.h"
#include "game/construction/TerraformSystemImpl.h"
#include "game/devtools/LevelShot.h"
#include "game/devtools/PerformanceStatisticsImpl.h"
#include "game/economy/GameObjectivesImpl.h"
#include "game/editor/LEGameObjectBrowserImpl.h"
#include "game/editor/LEGameObjectListImpl.h"
#include "game/editor/LeveleditorImpl.h"
#include "game/environment/CWeatherSystemImpl.h"
#include "game/focus/CFocusSystemImpl.h"
#include "game/graphics/CLensFlareImpl.h"
#include "game/graphics/CRadarMapImpl.h"
#include "game/graphics/GraphicSystemImpl.h"
#include "game/gui/GUIImpl.h"
#include "game/hud/FrontEndImpl.h"
#include "game/hud/GUIMainImpl.h"
#include "game/menus/GUIListingsImpl.h"
#include "game/navigation/CCellPartitionSystemImpl.h"
#include "game/panels/GUIPhotoalbumImpl.h"
#include "game/panels/GUIPieMenuImpl.h"
#include "game/panels/ObjectInfoImpl.h"
#include "game/shell/Application.h"
#include "game/shell/ApplicationConfig.h"
#include "game/shell/EventSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "platform/win32/Paths.h"

namespace
{
constexpr int32_t kPhotoSoundSlot = 7;

// Id 0 means no object and gives an empty pointer without asking the manager. Callers either test
// the result or pass the empty pointer on, as FocusObject does. The shared pointer they hold keeps
// the object alive until their call is done.
std::shared_ptr<GameObject> Find(uint32_t id)
{
    return id == 0 ? nullptr : GAMEOBJECTMANAGER().FindObject(id);
}
} // namespace

// The enum value is the index into the table, so the names must stand in the order of DevCall:
// ToggleFog has the value 4 and finds the fifth entry. The array takes its size from the list, so
// the compiler does not notice an enumerator added without its name, and the names after it would
// shift by one.
const char* DevCallName(DevCall call)
{
    static const char* const kNames[] = {
        "ToggleConsole",   "ToggleWireframe", "ToggleDebug",       "ToggleShadow",
        "ToggleFog",       "ToggleUpdate",    "ToggleGround",      "ToggleWater",
        "ToggleSkydome",   "ToggleWeatherAnim", "IncGlobalLOD",    "DecGlobalLOD",
        "IncGlobalDecay",  "DecGlobalDecay",  "IncGlobalScale",    "DecGlobalScale",
        "IncGlobalFog",    "DecGlobalFog",    "PlayNextMusic",     "StopMusic",
        "FlipPostProcessTargetSize", "InvokeFlash", "UpdateLight", "ViewFramerate",
        "SaveGroundMesh",  "Benchmark",       "StressTest",        "TakeLevelShot",
        "Reload",          "ToggleLevelEditor"};
    const auto index = static_cast<size_t>(call);
    // The cast to size_t turns a negative value into a very large index, so this single test
    // covers both ends of the range. With 30 names, 29 gives "ToggleLevelEditor", while 30 and -1
    // both give "?".
    return index < std::size(kNames) ? kNames[index] : "?";
}

bool GamePlayCommandTargets::InGame() { return shell::InGame(); }
bool GamePlayCommandTargets::IsGameGUIActive() { return GUIMAIN().IsGameGUIActive(); }
bool GamePlayCommandTargets::IsPaused() { return GUIMAIN().IsPaused(); }
void GamePlayCommandTargets::PauseGame() { GUIMAIN().PauseGame(); }
void GamePlayCommandTargets::ResumeGame() { GUIMAIN().ResumeGame(); }
bool GamePlayCommandTargets::IsDebugOption() { return GetApplicationConfig().debug; }

int32_t GamePlayCommandTargets::GetBuildMode() { return BUILDSYSTEM().GetBuildMode(); }
void GamePlayCommandTargets::SetBuildMode(int32_t mode) { BUILDSYSTEM().SetBuildMode(mode); }
uint32_t GamePlayCommandTargets::GetCarriedObject() { return BUILDSYSTEM().CarriedObject(); }
bool GamePlayCommandTargets::CanSetDownCarriedObject(uint32_t id)
{
    return BUILDSYSTEM().CanPlaceObjectById(id);
}
// No test is made at this level whether the object may stand here; that question is the separate
// call CanSetDownCarriedObject.
void GamePlayCommandTargets::DropCarriedObject() { BUILDSYSTEM().PutDownObject(); }
// The build system reports the previewed object and the carried object separately. This is the id
// of the preview; GetCarriedObject gives the other one.
uint32_t GamePlayCommandTargets::GetSelectedBuildObject() { return BUILDSYSTEM().PreviewObject(); }
// This is the tool's own name, unlike the result of GetBuildActionName: for "groundtool" this
// returns "groundtool" and the other returns "ground" while a folder is open.
std::string GamePlayCommandTargets::GetBuildToolName() { return BUILDTOOLS().GetActiveTool(); }
std::string GamePlayCommandTargets::GetBuildActionName()
{
    // The build action is the item chosen in a build folder; the ground tools work the terrain.
    BuildSystemImpl& build = BUILDSYSTEM();
    // The folder is tested before the tool, so without a folder the answer is empty even if a
    // ground tool is still the active one.
    if (build.GetFolder().empty())
        return std::string();
    const std::string& tool = BUILDTOOLS().GetActiveTool();
    if (tool == "terraformtool")
        return "terraform";
    if (tool == "groundtool")
        return "ground";
    // Outside ground work the more specific name wins. With folder "A" and tool name "B" the
    // result is "B"; with folder "A" and an empty tool name it is "A", so past the folder test the
    // result is not empty.
    return build.GetToolName().empty() ? build.GetFolder() : build.GetToolName();
}
void GamePlayCommandTargets::EndBuildAction() { BUILDSYSTEM().EndBuild(); }
void GamePlayCommandTargets::SetTerraformLEMode(bool on) { TERRAFORMSYSTEM().SetLEMode(on); }
void GamePlayCommandTargets::ResetGroundAction()
{
    // The ground tools keep no pending action between strokes.
}
void GamePlayCommandTargets::SetReferenceHeight(float height)
{
    // The reference height of the commands is the plateau height of the terraform system.
    TERRAFORMSYSTEM().SetPlateauHeight(height);
}
void GamePlayCommandTargets::BeginGroundStroke()
{
    // The ground tools work while the left button is held (their tick reads the key state).
}
// Only commits the placement. The check of the money is a step of its own, OnBuildActionCompleted,
// which has to be called after this one to see the result of the purchase.
void GamePlayCommandTargets::CompleteBuildAction() { BUILDSYSTEM().CommitPlacement(); }
void GamePlayCommandTargets::OnBuildActionCompleted()
{
    // Building stops when the money no longer covers the chosen item.
    FRONTEND().CheckSelectedItemAffordable();
}
void GamePlayCommandTargets::FinishToolAction()
{
    // Nothing pending: a placement or tool step is complete with CompleteBuildAction.
}
void GamePlayCommandTargets::MoveBuildObject(const GroundPoint& point)
{
    // Only the coordinates are passed on. Whoever calls this has to look at point.valid first,
    // since a default point would otherwise count as the position 0, 0, 0.
    BUILDSYSTEM().OnMouseMove(NiPoint3(point.x, point.y, point.z));
}
void GamePlayCommandTargets::RotateBuildObject(float angle)
{
    BUILDSYSTEM().RotateBuildObject(angle, false);
}
void GamePlayCommandTargets::ChangeBuildSize(bool grow) { BUILDTOOLS().ChangeBuildSize(grow); }
void GamePlayCommandTargets::DeleteSelection() { BUILDSYSTEM().DeleteSelection(); }
void GamePlayCommandTargets::SelectGroundCell(float x, float y) { BUILDSYSTEM().MarkCellAt(x, y); }
void GamePlayCommandTargets::Undo() { BUILDSYSTEM().Undo(); }
void GamePlayCommandTargets::Redo() { BUILDSYSTEM().Redo(); }

bool GamePlayCommandTargets::ObjectExists(uint32_t id) { return Find(id) != nullptr; }
bool GamePlayCommandTargets::ObjectFlag(uint32_t id, int32_t variable)
{
    const std::shared_ptr<GameObject> object = Find(id);
    // An unknown id and a variable that is not set both give false; ObjectExists tells the two
    // apart.
    return object && object->GetBoolVariable(variable);
}
std::string GamePlayCommandTargets::ObjectName(uint32_t id)
{
    const std::shared_ptr<GameObject> object = Find(id);
    // An unknown id gives an empty name, the same as an object whose name is empty.
    return object ? object->GetName() : std::string();
}
void GamePlayCommandTargets::OnObjectSelected(const std::u16string& name)
{
    GAMEOBJECTIVES().NotifySelection(name);
}

// Copies the point the graphic system already holds under the mouse; nothing is picked here. The
// copy into the interface's own type keeps the graphics header out of the commands.
PlayCommandTargets::GroundPoint GamePlayCommandTargets::CursorGroundPoint()
{
    const GraphicSystemImpl::GroundPoint& p = GRAPHICSYSTEM().m_MouseGroundPoint;
    // The braces fill the fields in the order they are declared, so valid has to remain the first
    // member of GroundPoint.
    return GroundPoint{p.valid, p.x, p.y, p.z};
}
uint32_t GamePlayCommandTargets::PickObject(int32_t x, int32_t y)
{
    // Must come before the casts: -1 would turn into 4294967295 as an unsigned coordinate. The 0
    // returned instead is the id that Find treats as no object.
    if (x < 0 || y < 0)
        return 0;
    return GRAPHICSYSTEM().PickObject(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
}
void GamePlayCommandTargets::LastCursorPosition(int32_t& x, int32_t& y)
{
    x = EVENTSYSTEM().GetLastMouseX();
    y = EVENTSYSTEM().GetLastMouseY();
}
uint32_t GamePlayCommandTargets::FocusedObject() { return FOCUSSYSTEM().GetFocusedObject(); }
// Gives the same result as SetFocusedObject(id, true). For id 0 or an unknown id, SetFocus
// receives an empty pointer.
void GamePlayCommandTargets::FocusObject(uint32_t id) { FOCUSSYSTEM().SetFocus(Find(id), true); }
void GamePlayCommandTargets::SetFocusColor(float r, float g, float b, float a)
{
    FOCUSSYSTEM().SetArrowColor(r, g, b, a);
}
void GamePlayCommandTargets::SetFocusedObject(uint32_t id, bool showArrow)
{
    FOCUSSYSTEM().SetFocus(Find(id), showArrow);
}
void GamePlayCommandTargets::SetFocusTexture(const std::string& name)
{
    FOCUSSYSTEM().SetFocusTexture(name);
}
void GamePlayCommandTargets::AnimateFocus(float time) { FOCUSSYSTEM().AnimateFocusArrow(time); }

void GamePlayCommandTargets::ClosePhotoAlbum() { GUIPHOTOALBUM().Hide(); }
bool GamePlayCommandTargets::ObjectInfoShowsNothing()
{
    const ObjectInfoImpl& info = OBJECTINFO();
    // Both have to be empty; a panel that has only a folder still counts as showing something.
    return info.GetName().empty() && info.GetFolder().empty();
}
bool GamePlayCommandTargets::ObjectInfoInActionMode()
{
    // The panel's three pick modes: research (the developer tools' "move influence area"
    // slot; the selection panel has no mode of its own), marketing and food production.
    return OBJECTINFO().IsActionMode();
}
void GamePlayCommandTargets::CloseAllCategories() { FRONTEND().CloseAllCategories(); }
// In the front end, closing the sub menus amounts to clearing the chosen item.
void GamePlayCommandTargets::CloseSubMenus() { FRONTEND().ClearChosenItem(); }
void GamePlayCommandTargets::CloseObjectInfo()
{
    OBJECTINFO().Close();
}
void GamePlayCommandTargets::ResetPieMenu()
{
    PIEMENU().StopObserving();
}
void GamePlayCommandTargets::UncheckListingLines() { GUILISTINGS().UncheckAllLines(); }
void GamePlayCommandTargets::ShowObjectInfo(uint32_t id)
{
    const std::shared_ptr<GameObject> object = Find(id);
    // An unknown id still reaches the panel, with an empty name and folder. The explicit
    // std::string() gives both arms of each choice a common string type.
    OBJECTINFO().ShowObject(object ? object->GetName() : std::string(),
                            object ? object->GetFolder() : std::string(), false, id);
}
void GamePlayCommandTargets::ShowCell(float x, float y)
{
    OBJECTINFO().ShowCell(x, y);
}
void GamePlayCommandTargets::BrowserSetGameObject(uint32_t id)
{
    LEGAMEOBJECTBROWSER().SetGameObject(id);
}
void GamePlayCommandTargets::EditorListSelectObject(uint32_t id)
{
    LEGAMEOBJECTLIST().SelectObject(id);
}

bool GamePlayCommandTargets::IsEditorActive() { return LEVELEDITOR().IsActive(); }
bool GamePlayCommandTargets::CanInteract(uint32_t actor, uint32_t target)
{
    // Needed only to satisfy the signature of CommandActor; its value is dropped and the returned
    // bool is the whole answer.
    int32_t animation = 0;
    const std::shared_ptr<GameObject> a = Find(actor), b = Find(target);
    return a && b && AISYSTEM().CommandActor(a, b, animation);
}
bool GamePlayCommandTargets::Interact(uint32_t actor, uint32_t target)
{
    const std::shared_ptr<GameObject> a = Find(actor), b = Find(target);
    // The && stops before the AI system is asked if either object is missing. CanInteract is not
    // consulted here, so a caller who wants its answer has to ask beforehand.
    return a && b && AISYSTEM().MoveActorTo(a, b);
}
void GamePlayCommandTargets::SendActorTo(uint32_t actor, const GroundPoint& point)
{
    // An actor that cannot be found is skipped silently, and there is no return value to tell the
    // caller. As with MoveBuildObject, point.valid is not looked at.
    if (const std::shared_ptr<GameObject> a = Find(actor))
        AISYSTEM().MoveActorToPoint(a, NiPoint3(point.x, point.y, point.z));
}

void GamePlayCommandTargets::RequestScreenshot(bool withGUI)
{
    // The pictures go into "screenshots", made on the first one.
    platform::CreateDirectory("screenshots");
    shell::RequestScreenshot(withGUI, false);
}
void GamePlayCommandTargets::PlayPhotoSound()
{
    AUDIOSYSTEM().PlaySoundSlot(kPhotoSoundSlot, false, false, 1.0f);
}

bool GamePlayCommandTargets::IsProfileConsoleVisible() { return GUI().IsProfileConsoleVisible(); }
void GamePlayCommandTargets::ShowProfileConsole(bool show) { GUI().SetProfileConsoleVisible(show); }
void GamePlayCommandTargets::ResetStatistics() { PERFORMANCESTATISTICS().Reset(); }
void GamePlayCommandTargets::WriteMemoryLog(const std::string& file)
{
    PERFORMANCESTATISTICS().WriteMemoryLog(file);
}
// Each of the four switches is set to the given value rather than flipped, so they end up in step
// whatever their state was before.
void GamePlayCommandTargets::SetDetailStage(bool on)
{
    LENSFLARE().SetEnabled(on);
    RADARMAP().SetRedrawEnabled(on);
    WEATHERSYSTEM().SetDrawEnabled(on);
    CELLPARTITIONSYSTEM().SetUpdateEnabled(on);
}

// Sends a developer command to its system. Where a system offers only a getter and a setter, the
// current state is read and its opposite set here; the others flip their own state. There is no
// default label, so a value outside the enum does nothing, and a compiler can warn when a new
// enumerator has no case.
void GamePlayCommandTargets::RunDeveloperCall(DevCall call)
{
    // Fetched for every command, including those that never use it such as StopMusic, so the
    // graphic system has to be available whenever this runs.
    GraphicSystemImpl& graphics = GRAPHICSYSTEM();
    switch (call)
    {
    case DevCall::ToggleConsole:
        GUI().SetConsoleVisible(!GUI().IsConsoleVisible());
        break;
    case DevCall::ToggleWireframe:
        graphics.SetWireframe(!graphics.IsWireframe());
        break;
    case DevCall::ToggleDebug:
        graphics.ToggleDebug();
        break;
    case DevCall::ToggleShadow:
        graphics.ToggleShadows();
        break;
    case DevCall::ToggleFog:
        graphics.ToggleFog();
        break;
    case DevCall::ToggleUpdate:
        graphics.ToggleUpdate();
        break;
    case DevCall::ToggleGround:
        graphics.ToggleGround();
        break;
    case DevCall::ToggleWater:
        graphics.ToggleWater();
        break;
    case DevCall::ToggleSkydome:
        graphics.ToggleSkydome();
        break;
    case DevCall::IncGlobalLOD:
    case DevCall::DecGlobalLOD:
        // The Inc and Dec commands share one body, and the comparison gives the direction:
        // IncGlobalLOD passes true and DecGlobalLOD passes false. The decay, scale and fog pairs
        // work the same way.
        graphics.ChangeGlobalLOD(call == DevCall::IncGlobalLOD);
        break;
    case DevCall::IncGlobalDecay:
    case DevCall::DecGlobalDecay:
        graphics.ChangeGlobalDecay(call == DevCall::IncGlobalDecay);
        break;
    case DevCall::IncGlobalScale:
    case DevCall::DecGlobalScale:
        graphics.ChangeGlobalScale(call == DevCall::IncGlobalScale);
        break;
    case DevCall::PlayNextMusic:
        AUDIOSYSTEM().PlayMusic(true, false, 0);
        break;
    case DevCall::StopMusic:
        AUDIOSYSTEM().StopMusic(true);
        break;
    case DevCall::FlipPostProcessTargetSize:
        graphics.SetPostProcessMode(!graphics.GetPostProcessMode());
        break;
    case DevCall::UpdateLight:
        graphics.ReassignLights();
        break;
    case DevCall::ViewFramerate:
        graphics.ToggleFrameRate();
        break;
    case DevCall::IncGlobalFog:
    case DevCall::DecGlobalFog:
        // The fog steps go to the AI weather system, whereas ToggleFog above switches the fog in
        // the graphic system.
        AIWEATHERSYSTEM().StepFog(call == DevCall::IncGlobalFog);
        break;
    case DevCall::ToggleWeatherAnim:
        AIWEATHERSYSTEM().ToggleEnabled();
        break;
    case DevCall::InvokeFlash:
        AIWEATHERSYSTEM().StartLightning();
        break;
    case DevCall::SaveGroundMesh:
    case DevCall::Benchmark:
    case DevCall::StressTest:
        // TODO: the collision system's ground-mesh dump, benchmark and stress test come with
        // the path-finding tests.
        break;
    case DevCall::TakeLevelShot:
        devtools::TakeLevelShot(devtools::GameLevelShotScreen());
        break;
    case DevCall::Reload:
        devtools::ReloadObjects();
        break;
    case DevCall::ToggleLevelEditor:
        LEVELEDITOR().Toggle(false);
        break;
    }
}
