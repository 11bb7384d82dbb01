/*
 * Turns key, mouse and timer events into play and developer commands. Binding tables pair events
 * with member functions; Register hands them to the event system, first from Initialize and then
 * from InitializeAfterGUI, and Terminate takes them back. The commands keep little state of their
 * own and act through m_Targets. Placing an ordinary object spans several events: the press sets
 * build mode 1, which stops the object following the cursor, mouse movement then turns it, and the
 * release completes the build action and returns to mode 0. Picking goes through SelectObject,
 * which runs Deselect before it focuses the new object.
 */
#include "game/devtools/TestImpl.h"

#include "game/data/IniDocument.h"
#include "game/devtools/ColorChooser.h"
#include "game/gui/GUIImpl.h"
#include "game/gui/LanguageImpl.h"
#include "game/shell/Application.h"
#include "game/shell/DefinitionFiles.h"
#include "game/shell/EventSystemImpl.h"
#include "game/world/ParameterKeys.h"

#include <algorithm>

TAMBER_DEFINE_SYSTEM(TEST, TestImpl)

namespace
{
// The message box takes a mask of button flags and answers with the flag of the button pressed,
// which is why 8 occurs both in the mask and as the Yes answer.
constexpr int32_t kButtonsYesNoCancel = 8 | 16 | 4;
constexpr int32_t kAnswerYes = 8;

// Windows virtual-key codes. Add and subtract are the keys of the numeric keypad, not those of the
// main row.
constexpr int32_t kKeyF1 = 0x70, kKeyF5 = 0x74, kKeyF6 = 0x75, kKeyF7 = 0x76, kKeyF8 = 0x77,
                  kKeyF9 = 0x78, kKeyF12 = 0x7B, kKeyAdd = 0x6B, kKeySubtract = 0x6D,
                  kKeyDelete = 0x2E, kKeyComma = 0xBC, kKeyPeriod = 0xBE;
// A character code, compared with the value of an evtChar event, not a virtual-key code.
constexpr int32_t kSpace = 32;
// Turn per key-repeat event of the rotation keys, and per pixel of vertical mouse travel.
constexpr float kKeyRotation = 0.075f;
constexpr float kMouseRotation = 0.04f;

using T = TestImpl;
// The handler name and the member pointer come from the same token, so a row cannot register one
// command under the name of another.
#define TI(name) "TestImpl::" #name, &TestImpl::name

// Columns are handler name, member function, event kind, key, modifier, divisor and level.
// Deselect has to stay in the first row, because Initialize registers front() and
// InitializeAfterGUI goes on from index 1. OnMouseLPress has two rows so that a click is handled
// with and without shift.
const std::vector<T::Binding> kAlwaysOn = {
    {TI(Deselect), evtKeyPress, KEY_MOUSE_RIGHT, 0, 0, 0},
    {TI(TakeScreenShot), evtKeyPress, kKeyF12, 0, 0, 0},
    {TI(OnMouseLPress), evtKeyPress, KEY_MOUSE_LEFT, 0, 0, 0},
    {TI(OnMouseLPress), evtKeyPress, KEY_MOUSE_LEFT, KEY_SHIFT, 0, 0},
    {TI(OnMouseLRelease), evtKeyRelease, KEY_MOUSE_LEFT, 0, 0, 0},
    {TI(Undo), evtKeyPress, 'Z', KEY_CONTROL, 0, 0},
    {TI(Redo), evtKeyPress, 'Y', KEY_CONTROL, 0, 0},
    {TI(ToggleGameTime), evtChar, 0, 0, 0, 0},
    {TI(IncBuildSize), evtKeyPress, kKeyAdd, 0, 0, 0},
    {TI(DecBuildSize), evtKeyPress, kKeySubtract, 0, 0, 0},
    {TI(AnimateFocus), evtTimer, 0, 0, 1, 0},
    {TI(OnMouseMove), evtTimer, 0, 0, 1, 0},
    {TI(Delete), evtKeyPress, kKeyDelete, 0, 0, 0},
    {TI(RotateBuildObject), evtMouseMove, 0, 0, 0, 0},
    {TI(RotateBuildObjectLeft), evtKeyRepeat, kKeyComma, 0, 0, 2},
    {TI(RotateBuildObjectRight), evtKeyRepeat, kKeyPeriod, 0, 0, 2},
};

// Registered when custom.def holds the developer word. Letter keys can be written as characters
// because their virtual-key codes equal the uppercase ASCII codes. The three dialog toggles react
// to the key release, the other rows to the press.
const std::vector<T::Binding> kDeveloper = {
    {TI(TakeLevelShot), evtKeyPress, kKeyF12, KEY_SHIFT, 0, 0},
    {TI(ToggleConsole), evtKeyPress, kKeyF1, 0, 0, 0},
    {TI(ToggleProfileConsole), evtKeyPress, kKeyF1, KEY_CONTROL, 0, 0},
    {TI(ToggleWireframe), evtKeyPress, kKeyF5, 0, 0, 0},
    {TI(ToggleDebug), evtKeyPress, kKeyF5, KEY_SHIFT, 0, 0},
    {TI(ToggleShadow), evtKeyPress, kKeyF8, 0, 0, 0},
    {TI(ToggleFog), evtKeyPress, 'F', KEY_CONTROL, 0, 0},
    {TI(ToggleUpdate), evtKeyPress, kKeyF7, 0, 0, 0},
    {TI(ToggleGround), evtKeyPress, kKeyF8, KEY_SHIFT, 0, 0},
    {TI(ToggleWater), evtKeyPress, kKeyF8, KEY_CONTROL, 0, 0},
    {TI(ToggleSkydome), evtKeyPress, 'H', KEY_CONTROL, 0, 0},
    {TI(ToggleWeatherAnim), evtKeyPress, kKeyF12, KEY_SHIFT, 0, 0},
    {TI(ToggleDetailStage), evtKeyPress, 'P', KEY_CONTROL, 0, 0},
    {TI(ToggleColorDlg), evtKeyRelease, 'K', KEY_SHIFT, 0, 0},
    {TI(TogglePostProcessDlg), evtKeyRelease, 'I', KEY_SHIFT, 0, 0},
    {TI(ToggleWaterDlg), evtKeyRelease, kKeyF7, KEY_SHIFT, 0, 0},
    {TI(IncGlobalLOD), evtKeyPress, kKeyF6, KEY_SHIFT, 0, 0},
    {TI(DecGlobalLOD), evtKeyPress, kKeyF6, KEY_CONTROL, 0, 0},
    {TI(IncGlobalDecay), evtKeyPress, 'Q', KEY_CONTROL, 0, 0},
    {TI(DecGlobalDecay), evtKeyPress, 'W', KEY_CONTROL, 0, 0},
    {TI(IncGlobalScale), evtKeyPress, 'E', KEY_CONTROL, 0, 0},
    {TI(DecGlobalScale), evtKeyPress, 'R', KEY_CONTROL, 0, 0},
    {TI(IncGlobalFog), evtKeyPress, 'A', KEY_CONTROL, 0, 0},
    {TI(DecGlobalFog), evtKeyPress, 'S', KEY_CONTROL, 0, 0},
    {TI(PlayNextMusic), evtKeyPress, 'N', KEY_CONTROL, 0, 0},
    {TI(StopMusic), evtKeyPress, 'M', KEY_CONTROL, 0, 0},
    {TI(InvokeFlash), evtKeyPress, kKeyF12, KEY_CONTROL, 0, 0},
    {TI(UpdateLight), evtKeyPress, kKeyF5, KEY_CONTROL, 0, 0},
    {TI(ViewFramerate), evtKeyPress, kKeyF1, KEY_SHIFT, 0, 0},
    {TI(ResetStatistics), evtKeyPress, 'D', KEY_CONTROL, 0, 0},
    {TI(SaveGroundMesh), evtKeyPress, 'G', KEY_CONTROL, 0, 0},
    {TI(Benchmark), evtKeyPress, 'B', KEY_CONTROL, 0, 0},
    {TI(Reload), evtKeyPress, 'L', KEY_CONTROL, 0, 0},
    {TI(StressTest), evtKeyPress, 'O', KEY_CONTROL, 0, 0},
};

// A table of its own because a separate word switches it on: either group can be active without
// the other.
const std::vector<T::Binding> kEditor = {
    {TI(ToggleLevelEditor), evtKeyPress, kKeyF9, 0, 0, 0},
};
#undef TI

bool IsOneOf(const std::string& value, std::initializer_list<const char*> list)
{
    // The comparison is exact, so upper and lower case matter and an empty value matches none of
    // the tool names passed in.
    return std::any_of(list.begin(), list.end(), [&](const char* s) { return value == s; });
}
} // namespace

const std::vector<TestImpl::Binding>& TestImpl::AlwaysOnBindings() { return kAlwaysOn; }
const std::vector<TestImpl::Binding>& TestImpl::DeveloperBindings() { return kDeveloper; }
const std::vector<TestImpl::Binding>& TestImpl::EditorBindings() { return kEditor; }

TestImpl::TestImpl() : m_Targets(std::make_unique<GamePlayCommandTargets>()) {}

// The registered handlers capture this, so they have to be removed before the object is gone.
TestImpl::~TestImpl() { Terminate(); }

void TestImpl::SetTargets(std::unique_ptr<PlayCommandTargets> targets)
{
    // Null brings back the game's own targets. m_Targets is therefore never left empty here, and
    // the commands use it without a check.
    m_Targets = targets ? std::move(targets) : std::make_unique<GamePlayCommandTargets>();
}

void TestImpl::Register(const Binding& binding)
{
    // Copied out of the row so that the handler holds the member pointer itself and not a
    // reference to the binding.
    const auto command = binding.command;
    EVENTSYSTEM().RegisterHandler(
        binding.name, [this, command](EventData event) { return (this->*command)(event); },
        binding.kind, binding.key, binding.modifier, binding.divisor, binding.level);
    // Removal works by name and kind, so rows that share both are noted once. The two
    // OnMouseLPress rows give one entry, and Terminate then makes one UnregisterHandler call for
    // them.
    const std::pair<std::string, int32_t> entry(binding.name, binding.kind);
    if (std::find(m_Registered.begin(), m_Registered.end(), entry) == m_Registered.end())
        m_Registered.push_back(entry);
}

bool TestImpl::Initialize()
{
    // Deselect alone is registered this early; the remaining rows wait for InitializeAfterGUI.
    Register(kAlwaysOn.front());
    return true;
}

bool TestImpl::InitializeAfterGUI()
{
    for (size_t i = 1; i < kAlwaysOn.size(); ++i)
        Register(kAlwaysOn[i]);
    // The colour dialog's chooser is drawn by the GUI from now on.
    devtools::InstallColorChooser();
    // The first init folder of the definition values is used, or "init" when the list is empty.
    const std::vector<std::string>& folders = shell::GetDefinitionValues().initFolders;
    const std::string folder = folders.empty() ? std::string("init") : folders.front();
    IniDocument custom(folder + "\\custom.def", false, true);
    if (!custom.IsLoaded())
        return true;
    // Only the lines before the first section header count; keys compare exactly.
    if (const IniDocument::Model::KeyTable* unnamed =
            custom.GetModel().sections.Find(std::string()))
    {
        // The presence of the word as a key is what counts; its value is not looked at. A missing
        // table leaves both groups off.
        m_DeveloperGroup = unnamed->Find(kDeveloperWord) != nullptr;
        m_EditorGroup = unnamed->Find(kEditorWord) != nullptr;
    }
    if (m_DeveloperGroup)
        for (const Binding& binding : kDeveloper)
            Register(binding);
    if (m_EditorGroup)
        for (const Binding& binding : kEditor)
            Register(binding);
    return true;
}

void TestImpl::Terminate()
{
    // The chooser and the dialogs go before the early return, so they are cleaned up even when no
    // binding was made.
    devtools::RemoveColorChooser();
    m_ColorDialog.reset();
    m_PostProcessDialog.reset();
    m_WaterDialog.reset();
    if (m_Registered.empty())
        return;
    // The event system is fetched only when there is something to unregister, so a second call,
    // such as the one from the destructor, does not touch it.
    EventSystemImpl& events = EVENTSYSTEM();
    for (const auto& [name, kind] : m_Registered)
        events.UnregisterHandler(name, kind);
    m_Registered.clear();
    // Clearing the flags along with the list lets a later InitializeAfterGUI start from the same
    // state as the first.
    m_DeveloperGroup = false;
    m_EditorGroup = false;
}

bool TestImpl::QuitApplication(EventData)
{
    LanguageImpl& language = LANGUAGE();
    // The folder has to be selected before the texts are fetched, since both are looked up in it.
    language.SelectFolder(u"Error");
    const std::u16string caption = language.GetText(u"Warning");
    const std::u16string text = language.GetText(u"QuitApplication");
    if (GUI().ShowMessageBox(caption, text, kButtonsYesNoCancel, false, 1) == kAnswerYes)
        Application::RequestQuit();
    return false;
}

bool TestImpl::TakeScreenShot(EventData event)
{
    m_Targets->RequestScreenshot(event.value == 0);
    m_Targets->PlayPhotoSound();
    return false;
}

// ---- selection and placement ------------------------------------------------------------------

bool TestImpl::Deselect(EventData)
{
    ++m_DeselectCount;
    PlayCommandTargets& t = *m_Targets;
    if (!t.IsGameGUIActive())
        return false;
    // Leaving build mode 2 uses up the whole command: the selection stays, and a further call is
    // needed to clear it.
    if (t.GetBuildMode() == 2)
    {
        t.SetBuildMode(0);
        return false;
    }
    // A carried object that cannot be set down here blocks the deselection, so the panels and the
    // running action stay as they are.
    const uint32_t carried = t.GetCarriedObject();
    if (carried != 0 && !t.CanSetDownCarriedObject(carried))
        return false;
    t.ClosePhotoAlbum();
    // The categories close when the info panel shows nothing or is in action mode. This is asked
    // before CloseObjectInfo below, which could change the answer.
    if (t.ObjectInfoShowsNothing() || t.ObjectInfoInActionMode())
        t.CloseAllCategories();
    t.EndBuildAction();
    t.BrowserSetGameObject(0);
    t.EditorListSelectObject(0);
    t.CloseSubMenus();
    t.CloseObjectInfo();
    t.ResetPieMenu();
    t.UncheckListingLines();
    return false;
}

bool TestImpl::SelectObject(uint32_t id, bool keepPanels)
{
    PlayCommandTargets& t = *m_Targets;
    // The old selection is cleared first, because Deselect sets the browser and the editor list to
    // 0 and would otherwise wipe the entries made below. Its result is not consulted: the new
    // object gets the focus even when Deselect stopped early.
    Deselect(EventData());
    if (!t.ObjectExists(id))
        return false;
    const std::string name = t.ObjectName(id);
    // Each char becomes one UTF-16 unit, which carries ASCII names over unchanged.
    t.OnObjectSelected(std::u16string(name.begin(), name.end()));
    t.FocusObject(id);
    t.SetFocusColor(0.0f, 1.0f, 1.0f, 0.6f);
    t.SetFocusedObject(id, true);
    t.SetFocusTexture("mselected");
    // With keepPanels the object gets its focus and highlight, but the info panel, the browser and
    // the editor list are not pointed at it.
    if (!keepPanels)
    {
        t.ShowObjectInfo(id);
        t.BrowserSetGameObject(id);
        t.EditorListSelectObject(id);
    }
    return true;
}

void TestImpl::GroundClick(const EventData& event)
{
    PlayCommandTargets& t = *m_Targets;
    const PlayCommandTargets::GroundPoint point = t.CursorGroundPoint();
    // A click that meets no ground returns before Deselect, so it leaves the selection alone.
    if (!point.valid)
        return;
    Deselect(event);
    t.SelectGroundCell(point.x, point.y);
    t.ShowCell(point.x, point.y);
}

// Works through the cases in order of priority and stops at the first that applies: leave build
// mode 2, drop a carried object, start the current build action, use or select the object under
// the cursor, send a focused actor, select the ground cell. Moving a case changes what a click
// does when several apply.
bool TestImpl::OnMouseLPress(EventData event)
{
    PlayCommandTargets& t = *m_Targets;
    if (!t.InGame())
        return false;
    if (t.GetBuildMode() == 2)
    {
        t.SetBuildMode(0);
        return false;
    }
    if (t.GetCarriedObject() != 0)
    {
        t.DropCarriedObject();
        return false;
    }
    t.SetTerraformLEMode(t.IsEditorActive());
    t.ResetGroundAction();
    const std::string action = t.GetBuildActionName();
    if (!action.empty())
    {
        if (action == "terraform" || action == "ground")
        {
            // The height under the cursor at the press becomes the reference for the stroke. Off
            // the ground no new reference is set, but the stroke still begins.
            const PlayCommandTargets::GroundPoint point = t.CursorGroundPoint();
            if (point.valid)
                t.SetReferenceHeight(point.z);
            t.BeginGroundStroke();
            return false;
        }
        const uint32_t build = t.GetSelectedBuildObject();
        if (build == 0)
            return false;
        // With these line tools only an existing object flagged GATE goes into mode 1 and can be
        // turned by dragging. For their other objects the mode is left as it is.
        if (IsOneOf(t.GetBuildToolName(), {"fencetool", "bridgetool", "waytool", "catwalktool"}))
        {
            if (t.ObjectExists(build) && t.ObjectFlag(build, GATE))
                t.SetBuildMode(1);
        }
        else
            t.SetBuildMode(1);
        return false;
    }
    int32_t x = 0, y = 0;
    t.LastCursorPosition(x, y);
    const uint32_t hit = t.PickObject(x, y);
    const uint32_t focused = t.FocusedObject();
    if (hit != 0)
    {
        // In the editor a click on a second object is first offered as an interaction with the
        // focused one. This is the one path that can return something other than false, as it
        // passes on the result of Interact.
        if (focused != 0 && t.IsEditorActive() && t.ObjectExists(focused) && t.ObjectExists(hit) &&
            t.CanInteract(focused, hit))
            return t.Interact(focused, hit);
        // SelectObject fails when the picked id no longer exists; the click then counts as a
        // ground click.
        if (SelectObject(hit, false))
            return false;
    }
    else if (t.ObjectExists(focused) && t.ObjectFlag(focused, ACTOR) &&
             !t.ObjectFlag(focused, INDOOR) && t.IsEditorActive())
    {
        // An outdoor actor focused in the editor is sent to the clicked point. Returning here
        // skips GroundClick and its Deselect, so the actor stays selected for the next order.
        const PlayCommandTargets::GroundPoint point = t.CursorGroundPoint();
        if (point.valid)
        {
            t.SendActorTo(focused, point);
            return false;
        }
    }
    GroundClick(event);
    return false;
}

bool TestImpl::OnMouseLRelease(EventData)
{
    PlayCommandTargets& t = *m_Targets;
    // Cleared before any early return, so the next drag cannot measure its first step from the end
    // of this one.
    m_RotationAnchored = false;
    if (!t.InGame())
        return false;
    // An object still carried at the release is dropped, and the build action is then not
    // completed.
    if (t.GetCarriedObject() != 0)
    {
        t.DropCarriedObject();
        return false;
    }
    if (!t.GetBuildActionName().empty())
    {
        t.CompleteBuildAction();
        t.OnBuildActionCompleted();
    }
    // Mode 0 lets OnMouseMove carry the build object along again, also when no action was running.
    t.SetBuildMode(0);
    t.FinishToolAction();
    return false;
}

bool TestImpl::OnMouseMove(EventData)
{
    PlayCommandTargets& t = *m_Targets;
    if (!t.InGame())
        return false;
    // Bound to a timer and not to mouse movement, so the object is placed anew under the cursor
    // even while the mouse rests. Modes other than 0 hold it where it is.
    const PlayCommandTargets::GroundPoint point = t.CursorGroundPoint();
    if (point.valid && t.GetBuildMode() == 0)
        t.MoveBuildObject(point);
    return false;
}

bool TestImpl::RotateBuildObject(EventData event)
{
    if (m_Targets->GetBuildMode() != 1)
        return false;
    // The first event of a drag only sets the anchor. Later ones turn by the distance since the
    // previous event: from y 300 to 310 gives 10 * 0.04 = 0.4. The anchor moves along each time,
    // so no distance is counted twice.
    const int32_t y = event.MouseY();
    if (m_RotationAnchored)
        m_Targets->RotateBuildObject(static_cast<float>(y - m_RotationAnchorY) * kMouseRotation);
    m_RotationAnchored = true;
    m_RotationAnchorY = y;
    return false;
}

bool TestImpl::Delete(EventData event)
{
    // Deletion comes first, while the selection still stands; Deselect then closes the panels that
    // showed it.
    m_Targets->DeleteSelection();
    Deselect(event);
    return false;
}

// ---- the other always-on commands -------------------------------------------------------------

bool TestImpl::Undo(EventData)
{
    m_Targets->Undo();
    return false;
}

bool TestImpl::Redo(EventData)
{
    m_Targets->Redo();
    return false;
}

bool TestImpl::ToggleGameTime(EventData event)
{
    // The evtChar row carries key 0, so the space character is picked out here.
    if (event.value != kSpace)
        return false;
    if (m_Targets->IsPaused())
        m_Targets->ResumeGame();
    else
        m_Targets->PauseGame();
    return false;
}

bool TestImpl::IncBuildSize(EventData)
{
    m_Targets->ChangeBuildSize(true);
    return false;
}

bool TestImpl::DecBuildSize(EventData)
{
    m_Targets->ChangeBuildSize(false);
    return false;
}

bool TestImpl::AnimateFocus(EventData event)
{
    m_Targets->AnimateFocus(event.time);
    return false;
}

bool TestImpl::RotateBuildObjectLeft(EventData)
{
    m_Targets->RotateBuildObject(-kKeyRotation);
    return false;
}

bool TestImpl::RotateBuildObjectRight(EventData)
{
    m_Targets->RotateBuildObject(kKeyRotation);
    return false;
}

// ---- developer commands -----------------------------------------------------------------------

#define DEV_COMMAND(name)                                                                          \
    bool TestImpl::name(EventData)                                                                 \
    {                                                                                              \
        m_Targets->RunDeveloperCall(DevCall::name);                                                \
        return false;                                                                              \
    }
// Each line defines a handler that forwards the DevCall enumerator of the same name. A new command
// of this kind needs that enumerator, a declaration in the class and a row in a table. Commands
// that do more than one forwarded call are written out below.
DEV_COMMAND(TakeLevelShot)
DEV_COMMAND(ToggleConsole)
DEV_COMMAND(ToggleWireframe)
DEV_COMMAND(ToggleDebug)
DEV_COMMAND(ToggleShadow)
DEV_COMMAND(ToggleFog)
DEV_COMMAND(ToggleUpdate)
DEV_COMMAND(ToggleGround)
DEV_COMMAND(ToggleWater)
DEV_COMMAND(ToggleSkydome)
DEV_COMMAND(ToggleWeatherAnim)
DEV_COMMAND(IncGlobalLOD)
DEV_COMMAND(DecGlobalLOD)
DEV_COMMAND(IncGlobalDecay)
DEV_COMMAND(DecGlobalDecay)
DEV_COMMAND(IncGlobalScale)
DEV_COMMAND(DecGlobalScale)
DEV_COMMAND(IncGlobalFog)
DEV_COMMAND(DecGlobalFog)
DEV_COMMAND(PlayNextMusic)
DEV_COMMAND(InvokeFlash)
DEV_COMMAND(UpdateLight)
DEV_COMMAND(ViewFramerate)
DEV_COMMAND(SaveGroundMesh)
DEV_COMMAND(Benchmark)
DEV_COMMAND(Reload)
DEV_COMMAND(StressTest)
DEV_COMMAND(ToggleLevelEditor)
#undef DEV_COMMAND

bool TestImpl::ToggleProfileConsole(EventData)
{
    PlayCommandTargets& t = *m_Targets;
    // Visibility is read once, before anything changes. Opening during a game resets the
    // statistics first, so the console starts with fresh figures; closing leaves them alone.
    const bool visible = t.IsProfileConsoleVisible();
    if (!visible && t.InGame())
        t.ResetStatistics();
    t.ShowProfileConsole(!visible);
    return false;
}

bool TestImpl::StopMusic(EventData)
{
    PlayCommandTargets& t = *m_Targets;
    // Besides stopping the music this key flips the post-process target size and writes a memory
    // log.
    t.RunDeveloperCall(DevCall::StopMusic);
    t.RunDeveloperCall(DevCall::FlipPostProcessTargetSize);
    t.WriteMemoryLog("logging/mem.log");
    return false;
}

bool TestImpl::ResetStatistics(EventData)
{
    m_Targets->ResetStatistics();
    return false;
}

bool TestImpl::ToggleDetailStage(EventData)
{
    // The state is kept here and starts as on, so the first press switches the stage off.
    m_DetailStage = !m_DetailStage;
    m_Targets->SetDetailStage(m_DetailStage);
    return false;
}

template <class Dialog>
bool TestImpl::ToggleDialog(std::unique_ptr<Dialog>& member, bool (TestImpl::*toggle)(EventData))
{
    // Without the debug option the key neither opens nor closes a dialog. Unlike most commands
    // here, the dialog toggles return true on every path.
    if (!m_Targets->IsDebugOption())
        return true;
    if (member)
    {
        member.reset();
        return true;
    }
    // The member is filled before Show, so a toggle run from the dialog's close callback finds it
    // set and takes the deleting branch above.
    member = std::make_unique<Dialog>();
    // A dialog that closes itself runs the same toggle, which deletes it.
    member->Show(shell::PublishedWindowHandle(), nullptr,
                 [this, toggle]() { (this->*toggle)(EventData()); });
    return true;
}

bool TestImpl::ToggleColorDlg(EventData)
{
    return ToggleDialog(m_ColorDialog, &TestImpl::ToggleColorDlg);
}

bool TestImpl::TogglePostProcessDlg(EventData)
{
    return ToggleDialog(m_PostProcessDialog, &TestImpl::TogglePostProcessDlg);
}

bool TestImpl::ToggleWaterDlg(EventData)
{
    return ToggleDialog(m_WaterDialog, &TestImpl::ToggleWaterDlg);
}
