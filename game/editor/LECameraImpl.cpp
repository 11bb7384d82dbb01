/*
 * Binds the camera panel's widgets to the stages held by GAMEOBJECTIVES and turns presses into
 * changes of their camera blocks. Init finds the widgets and stores each one's table row as its
 * user data. A row handler adds that row to FirstRow, the stage at the top of the scrolled list,
 * to get the stage index, and gives up when the index is past the last stage. Stage data is
 * changed first and the rows are redrawn from it afterwards, so the screen follows the stages.
 * Views travel between a stage and the master camera object through MasterCameraVectors, in
 * CaptureCamera one way and ApplyCamera the other.
 */
#include "game/editor/LECameraImpl.h"

#include "game/data/FileNameIndex.h"
#include "game/economy/GameObjectivesImpl.h"
#include "game/editor/LEObjectivesImpl.h"
#include "game/editor/LESettingsImpl.h"
#include "game/graphics/CameraSystemImpl.h"
#include "game/gui/GUIImpl.h"
#include "game/gui/Layer.h"
#include "game/gui/ScrollBar.h"
#include "game/gui/Text.h"
#include "game/gui/TextButton.h"
#include "game/hud/GUIScreen.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

TAMBER_DEFINE_SYSTEM(LECAMERA, LECameraImpl)

using namespace editorpanel;

namespace
{
constexpr char kLayoutFile[] = "CameraLayer.txt";
constexpr char16_t kInnerLayer[] = u"Camera";
constexpr uint8_t kNumberAlignment = 7;
constexpr uint8_t kCentred = 15;

void ShowWidget(GUIBase* widget, bool visible)
{
    widget->SetVisible(visible);
    widget->Update();
}

// The master camera object's four view vectors, or nothing when the object or one of them is
// missing.
std::array<NiPoint3*, 4> MasterCameraVectors(std::shared_ptr<GameObject>& holder)
{
    // The order is translation, rotation, offset, heading, and CaptureCamera and ApplyCamera index
    // by it. The result is all or nothing: one missing vector gives four nulls, so callers need to
    // test only the first. The caller owns holder and must keep it while it uses the pointers,
    // because they come from that object.
    std::array<NiPoint3*, 4> vectors{};
    if (!GAMEOBJECTMANAGER().GetObjectPtr(CAMERASYSTEM().GetMaster(), holder) || !holder)
        return {};
    const int32_t ids[4] = {TRANSLATION, ROTATION, OFFSET, HEADING};
    for (int i = 0; i < 4; ++i)
    {
        vectors[i] = holder->FindVec3Variable(ids[i]);
        if (!vectors[i])
            return {};
    }
    return vectors;
}
} // namespace

LECameraImpl::LECameraImpl()
{
    Reset();
}

LECameraImpl::~LECameraImpl() = default;

// Forgets the widgets without deleting or hiding them. Afterwards the panel is as before Init: no
// rows, IsShown false, and the getters return null.
void LECameraImpl::Reset()
{
    m_LayoutLayer = m_CameraLayer = nullptr;
    // These five tables share one type and can be cleared in a loop; the icon table holds Text
    // instead of TextButton and needs its own call.
    for (auto* table : {&m_Numbers, &m_Enables, &m_Smooths, &m_Moves, &m_Sets})
        table->clear();
    m_SmoothIcons.clear();
    m_ScrollBar = nullptr;
    m_Insert = m_Delete = m_Save = nullptr;
    m_Title = nullptr;
    m_Back = m_Stop = m_Play = m_Forward = nullptr;
}

// Returns false at the first layer, table or widget that is not found. Pointers found up to then
// stay set, so Shutdown can still remove a layout that was loaded but refused.
bool LECameraImpl::Init()
{
    Reset();
    m_LayoutLayer = GUI().LoadLayer(kLayoutFile, MenuFileIndex().FindDirectory(kLayoutFile));
    if (!m_LayoutLayer)
        return false;
    m_CameraLayer = m_LayoutLayer->FindChildLayer(kInnerLayer);
    if (!m_CameraLayer)
        return false;
    Layer& layer = *m_CameraLayer;
    // The number table decides how many rows the panel has, with at least one required. The other
    // tables are measured against it: with 8 number rows the layout needs 8 rows in each of the
    // others and 16 in the move table.
    if (!CollectButtons(layer, u"Camera_Nr", 1, m_Numbers))
        return false;
    const size_t rows = m_Numbers.size();
    if (!CollectButtons(layer, u"Camera_Enable", rows, m_Enables) ||
        !CollectButtons(layer, u"Camera_Smooth", rows, m_Smooths) ||
        !CollectTexts(layer, u"Camera_SmoothIcon", rows, m_SmoothIcons) ||
        !CollectButtons(layer, u"Camera_Move", 2 * rows, m_Moves) ||
        !CollectButtons(layer, u"Camera_Set", rows, m_Sets))
        return false;
    m_ScrollBar = layer.FindScrollBar(u"Camera_ScrollBar");
    m_Insert = layer.FindTextButton(u"Camera_Insert");
    m_Delete = layer.FindTextButton(u"Camera_Delete");
    m_Save = layer.FindTextButton(u"Camera_Save");
    m_Title = layer.FindText(u"Camera_Icon");
    m_Back = layer.FindTextButton(u"Camera_SetBack");
    m_Stop = layer.FindTextButton(u"Camera_Stop");
    m_Play = layer.FindTextButton(u"Camera_Play");
    m_Forward = layer.FindTextButton(u"Camera_SetForward");
    if (!m_ScrollBar || !m_Insert || !m_Delete || !m_Save || !m_Title || !m_Back || !m_Stop ||
        !m_Play || !m_Forward)
        return false;

    layer.SetUseCaptionExit(true);
    layer.SetUseColorBackground(true);
    // The handlers set here and below capture this, so the panel object must live as long as the
    // widgets can send events.
    layer.AddEventHandler(GUIBase::EventConfirm, [this] { Hide(); });
    layer.AddEventHandler(GUIBase::EventCancel, [this] { Hide(); });
    layer.Update();

    for (size_t row = 0; row < m_Numbers.size(); ++row)
        for (TextButton* button : m_Numbers[row])
        {
            button->SetButtonType(ButtonBase::TypeRadio);
            // The user data is the row on the screen, not the stage, so it stays valid while the
            // list scrolls. With FirstRow at 3, the button of row 2 stands for stage index 5.
            button->SetUserData(static_cast<uint32_t>(row));
            // On the press: the view jumps before the release toggles the radio button.
            button->AddEventHandlerWithSender(GUIBase::EventLeftPressed,
                                              [this](GUIBase* sender) { NrPressed(sender); });
            SetPanelFont(*button);
            button->SetTextAlignment(kNumberAlignment);
        }
    // The enabled and smooth switches are set up alike; the captured flag tells SwitchPressed
    // which field of the camera block to write.
    for (const bool smooth : {false, true})
    {
        const Table<TextButton>& table = smooth ? m_Smooths : m_Enables;
        for (size_t row = 0; row < table.size(); ++row)
            for (TextButton* button : table[row])
            {
                button->SetButtonType(ButtonBase::TypeToggle);
                button->SetUserData(static_cast<uint32_t>(row));
                button->AddEventHandlerWithSender(
                    GUIBase::EventLeftClick,
                    [this, smooth](GUIBase* sender) { SwitchPressed(sender, smooth); });
                SetPanelFont(*button);
            }
    }
    for (size_t row = 0; row < m_SmoothIcons.size(); ++row)
        for (Text* icon : m_SmoothIcons[row])
        {
            icon->SetUserData(static_cast<uint32_t>(row));
            icon->SetSourceText(u"S");
            icon->SetTextAlignment(kCentred);
            icon->Update();
            SetPanelFont(*icon);
        }
    for (size_t row = 0; row < m_Moves.size(); ++row)
        for (TextButton* button : m_Moves[row])
        {
            button->SetUserData(static_cast<uint32_t>(row));
            button->AddEventHandlerWithSender(GUIBase::EventLeftClick,
                                              [this](GUIBase* sender) { MovePressed(sender); });
            SetPanelFont(*button);
            // Even move rows point to the stage before and odd ones to the stage after;
            // MovePressed relies on the same parity.
            button->SetSourceText(row % 2 == 0 ? u"<" : u">");
        }
    for (size_t row = 0; row < m_Sets.size(); ++row)
        for (TextButton* button : m_Sets[row])
        {
            button->SetUserData(static_cast<uint32_t>(row));
            button->SetSourceText(u"Set");
            button->SetButtonType(ButtonBase::TypeToggle);
            // The buttons of this table get no handler and are hidden here; RefreshRows leaves
            // them alone. The working "Set" button is m_Save.
            button->SetVisible(false);
            SetPanelFont(*button);
            button->Update();
        }

    m_ScrollBar->SetAdjustment(0);
    m_ScrollBar->SetUseColorBackground(true);
    m_ScrollBar->SetAutoPosition(true);
    m_ScrollBar->AddEventHandler(GUIBase::EventMoved, [this] { ScrollBarMoved(); });
    // An arrow moves the list by one stage, the thumb step by a whole screen of rows.
    m_ScrollBar->SetArrowStep(1);
    m_ScrollBar->SetThumbStep(static_cast<int32_t>(rows));
    m_ScrollBar->Update();

    const std::pair<TextButton*, const char16_t*> commands[] = {
        {m_Insert, u"New"}, {m_Delete, u"Del"}, {m_Save, u"Set"}};
    m_Insert->AddEventHandler(GUIBase::EventLeftClick, [this] { InsertPressed(); });
    m_Delete->AddEventHandler(GUIBase::EventLeftClick, [this] { DeletePressed(); });
    m_Save->AddEventHandler(GUIBase::EventLeftClick, [this] { SavePressed(); });
    for (const auto& [button, caption] : commands)
    {
        button->SetSourceText(caption);
        SetPanelFont(*button);
        button->Update();
    }

    m_Title->SetSourceText(u"Camera");
    m_Title->SetTextAlignment(kCentred);
    SetPanelFont(*m_Title);
    m_Title->Update();
    // The playback buttons are captions only.
    const std::pair<TextButton*, const char16_t*> playback[] = {
        {m_Back, u"l<"}, {m_Stop, u"ll"}, {m_Play, u">"}, {m_Forward, u">l"}};
    for (const auto& [button, caption] : playback)
    {
        button->SetSourceText(caption);
        SetPanelFont(*button);
        button->Update();
    }
    return true;
}

void LECameraImpl::Show()
{
    for (Layer* layer : {m_LayoutLayer, m_CameraLayer})
        if (layer)
            ShowWidget(layer, true);
    Refresh();
}

void LECameraImpl::Hide()
{
    for (Layer* layer : {m_LayoutLayer, m_CameraLayer})
        if (layer)
            ShowWidget(layer, false);
}

bool LECameraImpl::IsShown() const
{
    return m_CameraLayer && m_CameraLayer->IsVisibleInHierarchy();
}

// The scroll bar goes first, because RefreshRows takes its first stage from it.
void LECameraImpl::Refresh()
{
    UpdateScrollBar();
    RefreshRows();
}

// The layer is removed while its pointer is still known; Reset then drops the widget pointers so
// that none is used after the removal.
void LECameraImpl::Shutdown()
{
    if (m_LayoutLayer)
        GUI().RemoveLayer(m_LayoutLayer);
    Reset();
}

uint16_t LECameraImpl::FirstRow() const
{
    // The namespace must be written out: inside the class the plain name finds this member, which
    // takes no argument.
    return editorpanel::FirstRow(m_ScrollBar);
}

void LECameraImpl::UpdateScrollBar()
{
    if (m_ScrollBar)
        UpdateStageScrollBar(*m_ScrollBar, GAMEOBJECTIVES().GetSettingCount(), m_Numbers.size());
}

// Redraws every screen row from the stages. Only the first widget of each table row is used here,
// although Init sets up all of them.
void LECameraImpl::RefreshRows()
{
    if (!m_CameraLayer)
        return;
    GameObjectivesImpl& objectives = GAMEOBJECTIVES();
    std::vector<ObjectiveSetting>& settings = objectives.GetSettings();
    const size_t first = FirstRow();
    const size_t rows = m_Numbers.size();
    for (size_t row = 0; row < rows; ++row)
    {
        // The stage index, not the screen row, decides what is shown. With FirstRow at 3 and 8
        // rows, row 0 shows stage index 3 under the number 4, and with 9 stages rows 6 and 7 are
        // hidden.
        const size_t index = first + row;
        TextButton* number = m_Numbers[row][0];
        TextButton* enable = m_Enables[row][0];
        TextButton* smooth = m_Smooths[row][0];
        Text* icon = m_SmoothIcons[row][0];
        TextButton* up = m_Moves[2 * row][0];
        TextButton* down = m_Moves[2 * row + 1][0];
        if (index >= settings.size())
        {
            // A hidden row must not keep the radio mark of a stage it showed earlier.
            number->SetChecked(false);
            for (GUIBase* widget : std::initializer_list<GUIBase*>{number, enable, smooth, icon, up, down})
                ShowWidget(widget, false);
            continue;
        }
        const ObjectiveCamera& camera = settings[index].camera;
        // Stage index 0 has no stage before it, so it shows neither the smooth switch with its
        // icon nor the move up. A scrolled list shows them in its top row too.
        const bool notFirst = index != 0;
        number->SetVisible(true);
        enable->SetVisible(true);
        smooth->SetVisible(notFirst);
        icon->SetVisible(notFirst);
        up->SetVisible(notFirst);
        // The last screen row's stage is moved down after scrolling it up.
        down->SetVisible(row + 1 < rows);
        number->SetSourceText(GUIScreen::Decimal(index + 1));
        number->SetChecked(index == objectives.GetSettingNr());
        enable->SetChecked(camera.enabled);
        smooth->SetChecked(camera.smooth);
        for (GUIBase* widget : std::initializer_list<GUIBase*>{number, icon, up, down})
        {
            widget->Update();
            widget->BringToFront();
        }
        // The switches go through UpdateFlagCaption instead of the loop above, after their checked
        // states have been set from the stage.
        UpdateFlagCaption(*enable);
        UpdateFlagCaption(*smooth);
    }
    // Deleting and setting need a stage to work on; the new button is left as it is.
    ShowWidget(m_Delete, !settings.empty());
    ShowWidget(m_Save, !settings.empty());
}

// This getter and the ones below return null for a row past the table, which before Init is any
// row.
TextButton* LECameraImpl::GetNumberButton(size_t row) const
{
    return row < m_Numbers.size() ? m_Numbers[row][0] : nullptr;
}
TextButton* LECameraImpl::GetEnableButton(size_t row) const
{
    return row < m_Enables.size() ? m_Enables[row][0] : nullptr;
}
TextButton* LECameraImpl::GetSmoothButton(size_t row) const
{
    return row < m_Smooths.size() ? m_Smooths[row][0] : nullptr;
}
Text* LECameraImpl::GetSmoothIcon(size_t row) const
{
    return row < m_SmoothIcons.size() ? m_SmoothIcons[row][0] : nullptr;
}
TextButton* LECameraImpl::GetMoveButton(size_t moveRow) const
{
    return moveRow < m_Moves.size() ? m_Moves[moveRow][0] : nullptr;
}
TextButton* LECameraImpl::GetSetButton(size_t row) const
{
    return row < m_Sets.size() ? m_Sets[row][0] : nullptr;
}

void LECameraImpl::CaptureCamera(uint16_t index)
{
    GameObjectivesImpl& objectives = GAMEOBJECTIVES();
    if (index >= objectives.GetSettingCount())
        return;
    std::shared_ptr<GameObject> master;
    // The vectors are looked up anew on each call and not kept, so a replaced master camera object
    // is picked up.
    const std::array<NiPoint3*, 4> vectors = MasterCameraVectors(master);
    if (!vectors[0])
        return;
    ObjectiveCamera& camera = objectives.GetSettings()[index].camera;
    camera.translation = *vectors[0];
    camera.rotation = *vectors[1];
    camera.offset = *vectors[2];
    camera.heading = *vectors[3];
}

void LECameraImpl::ApplyCamera(uint16_t index)
{
    GameObjectivesImpl& objectives = GAMEOBJECTIVES();
    if (index >= objectives.GetSettingCount())
        return;
    std::shared_ptr<GameObject> master;
    const std::array<NiPoint3*, 4> vectors = MasterCameraVectors(master);
    if (!vectors[0])
        return;
    const ObjectiveCamera& camera = objectives.GetSettings()[index].camera;
    *vectors[0] = camera.translation;
    *vectors[1] = camera.rotation;
    *vectors[2] = camera.offset;
    *vectors[3] = camera.heading;
    // The vectors were written straight into the master object's variables; this call has the
    // camera system take them up.
    CAMERASYSTEM().UpdateAllCameras();
}

// Call this after the stage data has been changed, since both panels are redrawn from it.
void LECameraImpl::RefreshOthers()
{
    LESETTINGS().Refresh();
    LEOBJECTIVES().Refresh();
}

void LECameraImpl::NrPressed(GUIBase* sender)
{
    if (!sender)
        return;
    GameObjectivesImpl& objectives = GAMEOBJECTIVES();
    const uint16_t index = static_cast<uint16_t>(FirstRow() + sender->GetUserData());
    if (index >= objectives.GetSettingCount())
        return;
    // The stage becomes current before its view is applied, and the number is then read back from
    // the objectives system. A stage without a captured view leaves the camera where it is. The
    // rows are not redrawn here, as the release that follows toggles the radio button itself.
    objectives.SwitchSetting(index, true);
    RefreshOthers();
    const uint16_t current = objectives.GetSettingNr();
    if (objectives.GetSetting(current).camera.setcamera)
        ApplyCamera(current);
}

void LECameraImpl::SwitchPressed(GUIBase* sender, bool smooth)
{
    auto* button = dynamic_cast<TextButton*>(sender);
    if (!button)
        return;
    UpdateFlagCaption(*button);
    GameObjectivesImpl& objectives = GAMEOBJECTIVES();
    const uint16_t index = static_cast<uint16_t>(FirstRow() + button->GetUserData());
    if (index >= objectives.GetSettingCount())
        return;
    objectives.SwitchSetting(index, true);
    // The pressed stage has just been made current, so its camera block is reached through the
    // current number. The button's state has to be stored before RefreshRows, which sets the
    // switches from the stages and would otherwise undo the press.
    ObjectiveCamera& camera = objectives.GetSetting(objectives.GetSettingNr()).camera;
    (smooth ? camera.smooth : camera.enabled) = button->IsChecked();
    RefreshRows();
    RefreshOthers();
}

void LECameraImpl::MovePressed(GUIBase* sender)
{
    auto* button = dynamic_cast<TextButton*>(sender);
    if (!button)
        return;
    std::vector<ObjectiveSetting>& settings = GAMEOBJECTIVES().GetSettings();
    const uint32_t moveRow = button->GetUserData();
    const uint16_t index = static_cast<uint16_t>(FirstRow() + moveRow / 2);
    // Move row 3 is screen row 1 (3 / 2) and odd, so with FirstRow at 0 stage 1 swaps with stage
    // 2. The signed type lets "<" on stage 0 give -1, which the next test refuses; ">" on the last
    // stage is refused there as well.
    const int32_t neighbour = moveRow % 2 == 1 ? index + 1 : index - 1;
    if (index >= settings.size() || neighbour < 0 || size_t(neighbour) >= settings.size())
        return;
    // Only the camera blocks change places. The rest of both stages and the current stage number
    // stay as they are.
    std::swap(settings[index].camera, settings[size_t(neighbour)].camera);
    RefreshRows();
    RefreshOthers();
}

void LECameraImpl::ScrollBarMoved()
{
    // After scrolling, the current stage may be in another row or off the screen. The old mark is
    // cleared first and RefreshRows checks the row that now shows that stage, if there is one.
    if (m_CameraLayer)
        m_CameraLayer->UncheckRadioButtons();
    RefreshRows();
}

void LECameraImpl::InsertPressed()
{
    GameObjectivesImpl& objectives = GAMEOBJECTIVES();
    objectives.InsertSetting(objectives.GetSettingNr());
    // The number is read again after the insertion, so that the view goes into the stage that is
    // current now.
    const uint16_t current = objectives.GetSettingNr();
    if (current < objectives.GetSettingCount())
    {
        objectives.GetSettings()[current].camera.setcamera = true;
        CaptureCamera(current);
    }
    // The stage count has changed, so the scroll bar has to be adjusted before the rows are read
    // through it.
    UpdateScrollBar();
    RefreshRows();
    RefreshOthers();
}

void LECameraImpl::DeletePressed()
{
    GameObjectivesImpl& objectives = GAMEOBJECTIVES();
    if (objectives.GetSettingCount() == 0)
        return;
    objectives.EraseSetting(objectives.GetSettingNr());
    const uint16_t count = objectives.GetSettingCount();
    const uint16_t current = objectives.GetSettingNr();
    // Keeps the current number inside the shortened list. If the last of 4 stages (index 3) was
    // erased and the number is still 3, count is 3 and stage 2 is chosen; an erased stage 1 leaves
    // the number at 1, the stage that followed it.
    objectives.SwitchSetting(std::min<uint16_t>(static_cast<uint16_t>(count - 1), current), true);
    UpdateScrollBar();
    RefreshRows();
    RefreshOthers();
}

void LECameraImpl::SavePressed()
{
    GameObjectivesImpl& objectives = GAMEOBJECTIVES();
    const uint16_t current = objectives.GetSettingNr();
    if (current >= objectives.GetSettingCount())
        return;
    // This flag is what makes NrPressed put the stage's view on the camera later.
    objectives.GetSettings()[current].camera.setcamera = true;
    RefreshRows();
    CaptureCamera(current);
}
