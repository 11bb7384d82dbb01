/*
 * Runs the editor's shell: a column of icons, the panels they open, a loader for layout files and
 * the immortality flag in the save game. Init builds the column and the loader, then initialises
 * the panels and binds their close events back to the icons. Toggle and Close switch the column
 * together with the game's pause. An icon's checked state drives its panels: the click handler
 * reads it to show or hide them, and a panel's close event unchecks the icon. Shutdown ends the
 * panels before the shell's own layers.
 */
#include "game/editor/LeveleditorImpl.h"

#include "game/ai/AISystemImpl.h"
#include "game/data/LogFiles.h"
#include "game/economy/EcoSimImpl.h"
#include "game/economy/GameObjectivesImpl.h"
#include "game/editor/LEGameObjectBrowserImpl.h"
#include "game/editor/LEGameObjectListImpl.h"
#include "game/editor/LEGenericMapImpl.h"
#include "game/editor/LECameraImpl.h"
#include "game/editor/LEObjectivesImpl.h"
#include "game/editor/LEPanelStandIns.h"
#include "game/editor/LESettingsImpl.h"
#include "game/gui/GUIImpl.h"
#include "game/gui/LanguageImpl.h"
#include "game/gui/Layer.h"
#include "game/gui/LoadSaveDialog.h"
#include "game/gui/TextButton.h"
#include "game/hud/FrontEndImpl.h"
#include "game/hud/GUIMainImpl.h"
#include "game/shell/FormattedLog.h"
#include "game/shell/Stopwatch.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/LoadSaveImpl.h"

#include <memory>
#include <string>
#include <vector>

TAMBER_DEFINE_SYSTEM(LEVELEDITOR, LeveleditorImpl)

namespace
{
constexpr char16_t kSource[] = u".\\Application\\Source\\Leveleditor.cpp";
// Message-box buttons Yes + No and the answer Yes.
constexpr int32_t kButtonsYesNo = 8 + 16;
constexpr int32_t kAnswerYes = 8;

// One icon of the column: its caption and its button type. Init first makes each icon a toggle,
// then turns those whose type equals ButtonBase::TypePush into push buttons.
struct IconSpec
{
    const char16_t* text;
    uint8_t type;
};
// The index is the place in the column and also the icon number under which Init binds the
// handler, so a moved entry would put its caption on another icon's action.
constexpr IconSpec kIcons[LeveleditorImpl::kIconCount] = {
    {u"New Map", 1},           {u"Environment", 1}, {u"Objectives", 1},
    {u"Reset Names", 0},       {u"GameObjectBrowser", 1}, {u"Load Layer", 1},
    {u"Reset Objectives", 0},  {u"Sandboxmode", 1}, {u"Immortality", 1},
    {u"Reset AICount", 0}};

// Stamps the shared log with the source path and line, then returns it. The stamp stays in the
// log, which is why a call can stand alone before a formatted write.
LogFiles& LogAt(uint32_t line)
{
    LogFiles& log = LOGFILES();
    log.m_File = kSource;
    log.m_Line = line;
    return log;
}

// Binds the handler to the accept and the cancel event of a panel's layer.
template <class Handler>
void BindClose(Layer* layer, Handler handler)
{
    // A panel without a layer gets no close handler and its icon is not unchecked from there.
    if (!layer)
        return;
    layer->AddEventHandler(GUIBase::EventConfirm, handler);
    layer->AddEventHandler(GUIBase::EventCancel, handler);
}
} // namespace

LeveleditorImpl::LeveleditorImpl() = default;

LeveleditorImpl::~LeveleditorImpl() = default;

// Forgets the pointers without touching the GUI, so Shutdown has to remove the layers before it
// calls this.
void LeveleditorImpl::ClearMembers()
{
    m_MainIconLayer = nullptr;
    m_Icons.fill(nullptr);
    m_LayerLoadLayer = nullptr;
    m_LayerLoadDialog = nullptr;
    m_Active = false;
    m_Immortality = false;
}

// Builds the shell and the panels in one pass and stops with false at the first part that fails.
// What was built up to then stays in place; Shutdown takes it down and tolerates shell layers that
// were not made.
bool LeveleditorImpl::Init()
{
    ClearMembers();
    Stopwatch stopwatch;
    stopwatch.Restart();

    m_MainIconLayer = GUI().GetLayers().CreateWidget(u"MainIconLayer", nullptr);
    if (!m_MainIconLayer)
        return false;
    m_MainIconLayer->SetPosition(0.0f, 0.3f);
    m_MainIconLayer->SetSize(0.16f, 0.3f);
    m_MainIconLayer->SetVisible(false);
    for (int i = 0; i < kIconCount; ++i)
    {
        // The icons share one name, so m_Icons is the way to tell them apart.
        TextButton* icon = m_MainIconLayer->CreateTextButton(u"MainIcon");
        if (!icon)
            return false;
        // Icon 3 starts at 0.3 and icon 9 at 0.9; ten icons of height 0.1 come to 1.0.
        icon->SetPosition(0.0f, 0.1f * static_cast<float>(i));
        icon->SetSize(1.0f, 0.1f);
        icon->SetButtonType(ButtonBase::TypeToggle);
        icon->SetSourceText(kIcons[i].text);
        m_Icons[i] = icon;
    }
    for (int i = 0; i < kIconCount; ++i)
        if (kIcons[i].type == ButtonBase::TypePush)
            m_Icons[i]->SetButtonType(ButtonBase::TypePush);

    // For icons whose handler needs the checked state of the button that was clicked. The handlers
    // bound by bindPlain take no sender: they look up their icon in m_Icons or need no state. Both
    // lambdas copy the member pointer, because the parameter is gone by the time of a click.
    const auto bindSender = [this](int index, void (LeveleditorImpl::*handler)(GUIBase*))
    {
        m_Icons[index]->AddEventHandlerWithSender(GUIBase::EventLeftClick,
                                                  [this, handler](GUIBase* sender)
                                                  { (this->*handler)(sender); });
    };
    const auto bindPlain = [this](int index, void (LeveleditorImpl::*handler)())
    {
        m_Icons[index]->AddEventHandler(GUIBase::EventLeftClick,
                                        [this, handler] { (this->*handler)(); });
    };
    bindSender(IconNewMap, &LeveleditorImpl::OnNewMap);
    bindSender(IconEnvironment, &LeveleditorImpl::OnEnvironment);
    bindSender(IconObjectives, &LeveleditorImpl::OnObjectives);
    bindPlain(IconResetNames, &LeveleditorImpl::OnResetNames);
    bindSender(IconObjectBrowser, &LeveleditorImpl::OnObjectBrowser);
    bindSender(IconLoadLayer, &LeveleditorImpl::OnLoadLayer);
    bindPlain(IconResetObjectives, &LeveleditorImpl::OnResetObjectives);
    bindPlain(IconSandboxMode, &LeveleditorImpl::OnSandboxMode);
    bindPlain(IconImmortality, &LeveleditorImpl::OnImmortality);
    bindPlain(IconResetAICount, &LeveleditorImpl::OnResetAICount);
    m_MainIconLayer->Update();

    m_LayerLoadLayer = GUI().GetLayers().CreateWidget(u"LayerLoadLayer", nullptr);
    if (!m_LayerLoadLayer)
        return false;
    m_LayerLoadLayer->SetPosition(0.34f, 0.2865f);
    m_LayerLoadLayer->SetSize(0.32f, 0.427f);
    m_LayerLoadLayer->SetVisible(false);
    m_LayerLoadLayer->Update();

    // The dialog is made inside the layer and covers it fully, so removing the layer later is
    // enough for both.
    m_LayerLoadDialog = m_LayerLoadLayer->CreateLoadSaveDialog(u"LayerLoad");
    if (!m_LayerLoadDialog)
        return false;
    m_LayerLoadDialog->SetPosition(0.0f, 0.0f);
    m_LayerLoadDialog->SetSize(1.0f, 1.0f);
    m_LayerLoadDialog->SetUseColorBackground(true);
    m_LayerLoadDialog->SetMoveable(true);
    m_LayerLoadDialog->AddEventHandler(GUIBase::EventConfirm, [this] { OnLayerChosen(); });
    m_LayerLoadDialog->AddEventHandler(GUIBase::EventCancel, [this] { CloseLayerLoader(); });
    m_LayerLoadDialog->SetUseCaption(true);
    m_LayerLoadDialog->SetUseCaptionExit(true);
    m_LayerLoadDialog->SetCaptionText(u"Load Layer");
    m_LayerLoadDialog->SetFolder("init\\menu\\");
    m_LayerLoadDialog->SetExtension("txt");
    m_LayerLoadDialog->Update();

    // The panels, each hidden and bound to its icon's close handler.
    LEGameObjectBrowserImpl& browser = LEGAMEOBJECTBROWSER();
    if (!browser.Init())
        return false;
    browser.Hide();
    // Browser and list belong to one icon and share its close handler; the settings, camera and
    // objectives panels do the same with the objectives icon.
    BindClose(browser.GetLayer(), [this] { OnObjectBrowserPanelClosed(); });

    LEGameObjectListImpl& list = LEGAMEOBJECTLIST();
    if (!list.Init())
        return false;
    list.Hide();
    BindClose(list.GetLayer(), [this] { OnObjectBrowserPanelClosed(); });

    LEGenericMapImpl& newMap = LEGENERICMAP();
    if (!newMap.Init())
        return false;
    BindClose(newMap.GetLayer(), [this] { OnNewMapPanelClosed(); });

    LESettingsImpl& settings = LESETTINGS();
    if (!settings.Init())
        return false;
    settings.Hide();
    BindClose(settings.GetLayer(), [this] { OnObjectivesPanelClosed(); });
    LECameraImpl& camera = LECAMERA();
    if (!camera.Init())
        return false;
    camera.Hide();
    BindClose(camera.GetLayer(), [this] { OnObjectivesPanelClosed(); });
    LEGlobalGameSettingsImpl& environment = LEGLOBALGAMESETTINGS();
    if (!environment.Init())
        return false;
    environment.Hide();
    BindClose(environment.GetLayer(), [this] { OnEnvironmentPanelClosed(); });
    LEObjectivesImpl& objectives = LEOBJECTIVES();
    if (!objectives.Init())
        return false;
    objectives.Hide();
    BindClose(objectives.GetLayer(), [this] { OnObjectivesPanelClosed(); });

    LogAt(__LINE__);
    shell::WriteProfileFormatted(false, u"leveleditor init in # ms", stopwatch.Lap() * 1000.0f);
    return true;
}

// Ends the panels, then takes the shell's two layers out of the GUI. The members are cleared last,
// because the removal still needs the pointers.
void LeveleditorImpl::Shutdown()
{
    LEGAMEOBJECTBROWSER().Shutdown();
    LEGAMEOBJECTLIST().Shutdown();
    LEGENERICMAP().Shutdown();
    LESETTINGS().Shutdown();
    LECAMERA().Shutdown();
    LEGLOBALGAMESETTINGS().Destroy();
    LEOBJECTIVES().Release();
    if (m_MainIconLayer)
        GUI().RemoveLayer(m_MainIconLayer);
    if (m_LayerLoadLayer)
        GUI().RemoveLayer(m_LayerLoadLayer);
    ClearMembers();
}

// Shows or hides the icon column; the caller must have checked that the layer exists. Unchecking
// the buttons suits the panel icons, which start closed, but would also clear sandbox mode and
// immortality. RefreshStateIcons therefore runs at the end and sets those two from the real state.
void LeveleditorImpl::ShowColumn(bool shown)
{
    m_MainIconLayer->SetVisible(shown);
    m_MainIconLayer->UncheckAllButtons();
    m_MainIconLayer->Update();
    if (shown)
        GUI().BringLayerToFront(m_MainIconLayer);
    FRONTEND().Show();
    RefreshStateIcons();
}

void LeveleditorImpl::HideAllPanels()
{
    LEGAMEOBJECTBROWSER().Hide();
    LEGAMEOBJECTLIST().Hide();
    LEGENERICMAP().Hide();
    LESETTINGS().Hide();
    LECAMERA().Hide();
    LEGLOBALGAMESETTINGS().Hide();
    LEOBJECTIVES().Hide();
}

// Opens or closes the editor while the game's GUI is active; the argument is not used and the
// answer is false in each case. The layer's visibility decides the direction, not m_Active: a
// hidden column means open and pause, a visible one means close and resume. Panels and loader are
// closed both ways, so the editor opens with the column alone.
bool LeveleditorImpl::Toggle(bool)
{
    GUIMainImpl& main = GUIMAIN();
    if (!main.IsGameGUIActive())
        return false;
    if (m_MainIconLayer)
    {
        m_Active = !m_MainIconLayer->IsVisible();
        if (m_Active)
            main.PauseGame();
        else
            main.ResumeGame();
        ShowColumn(m_Active);
    }
    HideAllPanels();
    CloseLayerLoader();
    return false;
}

// Like Toggle but in one direction: it closes the column whatever its state and resumes the game.
// Outside the game's GUI nothing changes, m_Active included.
void LeveleditorImpl::Close()
{
    GUIMainImpl& main = GUIMAIN();
    if (!main.IsGameGUIActive())
        return;
    // The flag goes with the game even where the column was never built.
    m_Active = false;
    if (m_MainIconLayer)
    {
        main.ResumeGame();
        ShowColumn(false);
    }
    HideAllPanels();
    CloseLayerLoader();
}

// Hides the same seven panels as HideAllPanels, in another order. The column, the icons' checks
// and the pause stay as they are.
void LeveleditorImpl::HidePanels()
{
    LEGENERICMAP().Hide();
    LEGAMEOBJECTBROWSER().Hide();
    LEGAMEOBJECTLIST().Hide();
    LESETTINGS().Hide();
    LECAMERA().Hide();
    LEGLOBALGAMESETTINGS().Hide();
    LEOBJECTIVES().Hide();
}

// ---- icons -----------------------------------------------------------------------------------

namespace
{
// The icon's checked state; false for a sender that is not a button.
bool CheckedButton(GUIBase* sender, bool& checked)
{
    // A null sender fails the cast too, so the close handlers can pass an icon from m_Icons that
    // was not created.
    auto* button = dynamic_cast<ButtonBase*>(sender);
    if (!button)
        return false;
    checked = button->IsChecked();
    return true;
}

// Opens (the other in-game screens closed and the game paused) or closes a row of panels.
template <class... Panels>
void SwitchPanels(bool open, Panels&... panels)
{
    // Closing does not resume the game: the pause belongs to the open editor and ends with Toggle
    // or Close. The panels are handled from left to right, as the arguments stand.
    if (open)
    {
        GUIMAIN().HideAllScreens(false);
        GUIMAIN().PauseGame();
        (panels.Show(), ...);
    }
    else
        (panels.Hide(), ...);
}
} // namespace

void LeveleditorImpl::OnNewMap(GUIBase* sender)
{
    bool checked = false;
    if (CheckedButton(sender, checked))
        SwitchPanels(checked, LEGENERICMAP());
}

void LeveleditorImpl::OnEnvironment(GUIBase* sender)
{
    bool checked = false;
    if (CheckedButton(sender, checked))
        SwitchPanels(checked, LEGLOBALGAMESETTINGS());
}

void LeveleditorImpl::OnObjectives(GUIBase* sender)
{
    bool checked = false;
    // One icon drives three panels, so they open and close together.
    if (CheckedButton(sender, checked))
        SwitchPanels(checked, LEOBJECTIVES(), LESETTINGS(), LECAMERA());
}

void LeveleditorImpl::OnObjectBrowser(GUIBase* sender)
{
    bool checked = false;
    if (CheckedButton(sender, checked))
        SwitchPanels(checked, LEGAMEOBJECTBROWSER(), LEGAMEOBJECTLIST());
}

// Changes the button alone. A caller that also wants the panels hidden runs the icon's click
// handler afterwards.
void LeveleditorImpl::UncheckIcon(int index)
{
    if (TextButton* icon = m_Icons[index])
    {
        icon->SetChecked(false);
        icon->Update();
    }
}

void LeveleditorImpl::OnNewMapPanelClosed()
{
    // Resets the icon and hides nothing itself.
    UncheckIcon(IconNewMap);
}

void LeveleditorImpl::OnObjectBrowserPanelClosed()
{
    UncheckIcon(IconObjectBrowser);
}

void LeveleditorImpl::OnObjectivesPanelClosed()
{
    // The order matters: the click handler reads the icon's state, and with the icon still checked
    // it would show the panels again. Unchecked first, it hides all three, so closing one of them
    // closes the others.
    UncheckIcon(IconObjectives);
    OnObjectives(m_Icons[IconObjectives]);
}

void LeveleditorImpl::OnEnvironmentPanelClosed()
{
    UncheckIcon(IconEnvironment);
    OnEnvironment(m_Icons[IconEnvironment]);
}

void LeveleditorImpl::OnSandboxMode()
{
    // The button carries the new state by the time of the click; it is copied into the simulation,
    // and RefreshStateIcons copies it back the other way.
    if (TextButton* icon = m_Icons[IconSandboxMode])
        ECOSIM().SetSandboxMode(icon->IsChecked());
}

void LeveleditorImpl::OnImmortality()
{
    if (TextButton* icon = m_Icons[IconImmortality])
        m_Immortality = icon->IsChecked();
}

// Sets the two state icons from the values they stand for. Needed wherever the state or the checks
// change without a click, as in ShowColumn and Load.
void LeveleditorImpl::RefreshStateIcons()
{
    if (TextButton* icon = m_Icons[IconSandboxMode])
    {
        icon->SetChecked(ECOSIM().GetSandboxMode());
        icon->Update();
    }
    if (TextButton* icon = m_Icons[IconImmortality])
    {
        icon->SetChecked(m_Immortality);
        icon->Update();
    }
}

// Asks a yes-or-no question and gives true for Yes alone. Selecting the "Error" folder for the
// caption stays in effect in the language system after the return.
bool LeveleditorImpl::Confirm(const char16_t* question)
{
    LanguageImpl& language = LANGUAGE();
    language.SelectFolder(u"Error");
    const std::u16string caption = language.GetText(u"Warning");
    return GUI().ShowMessageBox(caption, question, kButtonsYesNo, false, 1) == kAnswerYes;
}

void LeveleditorImpl::OnResetNames()
{
    if (!Confirm(u"Reset all Object Names?"))
        return;
    // The counters are cleared before the first object is named, so the new names do not go on
    // from the old counts.
    GameObject::ClearObjectNameCounters();
    // The names are set through the objects' shared references, in the manager's order.
    std::vector<std::shared_ptr<GameObject>> objects;
    // Works on a copy of the list: the shared pointers keep the objects alive while they are
    // renamed, and the manager's container is not being walked meanwhile. Empty entries are
    // skipped.
    for (const auto& [id, object] : GAMEOBJECTMANAGER().GetObjects())
        if (object)
            objects.push_back(object);
    for (const std::shared_ptr<GameObject>& object : objects)
        object->InitObjectName();
}

void LeveleditorImpl::OnResetObjectives()
{
    if (Confirm(u"Reset all Objectives?"))
        GAMEOBJECTIVES().Restart();
}

void LeveleditorImpl::OnResetAICount()
{
    if (Confirm(u"Reset AICount?"))
        AISYSTEM().SetTickCount(0);
}

// ---- layer loader ----------------------------------------------------------------------------

void LeveleditorImpl::OnLoadLayer(GUIBase* sender)
{
    bool checked = false;
    // CloseLayerLoader comes here from Toggle and Close, possibly with a null icon or before the
    // loader exists; then nothing happens.
    if (!CheckedButton(sender, checked) || !m_LayerLoadLayer || !m_LayerLoadDialog)
        return;
    m_LayerLoadLayer->SetVisible(checked);
    m_LayerLoadDialog->SetVisible(checked);
    m_LayerLoadLayer->Update();
    if (checked)
        GUI().BringLayerToFront(m_LayerLoadLayer);
}

void LeveleditorImpl::CloseLayerLoader()
{
    // Unchecks first, as OnLoadLayer takes the icon's state to decide between showing and hiding.
    UncheckIcon(IconLoadLayer);
    OnLoadLayer(m_Icons[IconLoadLayer]);
}

void LeveleditorImpl::OnLayerChosen()
{
    // Closing hides the dialog but keeps it, so its folder and file name can still be read below.
    CloseLayerLoader();
    if (!m_LayerLoadDialog)
        return;
    std::string path = m_LayerLoadDialog->GetFolder();
    // Adds the separator if it is missing: "init\menu" and "a.txt" give "init\menu\a.txt", while
    // the folder set in Init already ends with one.
    if (path.empty() || path.back() != '\\')
        path += '\\';
    path += m_LayerLoadDialog->GetFileName();
    const std::u16string widePath = WidenString(path);
    LogAt(__LINE__);
    shell::WriteConsoleFormatted(false, u"Lade Layer: #", widePath);
    Layer* layer = GUI().LoadLayer(path, ".");
    if (!layer)
    {
        LogAt(__LINE__).LogConsole(false, u"Layer wurde nicht geladen!");
        return;
    }
    LogAt(__LINE__).LogConsole(false, u"Layer geladen");
    // The path becomes the caption, which tells several loaded layers apart. No pointer is kept
    // here, so Shutdown does not remove such a layer.
    layer->SetCaptionText(widePath);
    layer->SetUseCaption(true);
    layer->SetUseCaptionExit(true);
    layer->SetVisible(true);
    layer->Update();
    GUI().BringLayerToFront(layer);
}

// ---- save game -------------------------------------------------------------------------------

bool LeveleditorImpl::Save(int32_t)
{
    LoadSaveImpl& document = XMLDOCUMENT();
    if (!document.BeginSection("leveleditor"))
        return false;
    // The section and key names must match those in Load. Sandbox mode is not written here, as it
    // is held by the simulation.
    document.WriteBool("immortality", m_Immortality);
    document.EndSection();
    return true;
}

bool LeveleditorImpl::Load(int32_t version)
{
    LoadSaveImpl& document = XMLDOCUMENT();
    // Saves older than kImmortalityVersion are not searched for the section; the flag is switched
    // off instead, so a value from the game before does not carry over.
    if (version < kImmortalityVersion)
        m_Immortality = false;
    else if (document.BeginSection("leveleditor"))
    {
        document.ReadBool("immortality", m_Immortality);
        document.EndSection();
    }
    // Runs on each path, so the icons match the state after a load.
    RefreshStateIcons();
    return true;
}
