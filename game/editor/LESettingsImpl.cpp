/*
 * Shows the level's stages as rows of buttons and writes clicks straight back into the objectives
 * system. Init loads the layout, collects the widget tables and binds the handlers; nothing else
 * works on the rows before that. A row is just a window on a stage: the scroll bar's position plus
 * the screen row gives the stage index, both when RefreshRows fills the widgets and when a handler
 * reads a click. Handlers change the objectives first, then redraw from them and refresh the
 * camera and objectives panels.
 */
#include "game/editor/LESettingsImpl.h"

#include "game/data/FileNameIndex.h"
#include "game/economy/GameObjectivesImpl.h"
#include "game/editor/LECameraImpl.h"
#include "game/editor/LEObjectivesImpl.h"
#include "game/gui/GUIImpl.h"
#include "game/gui/Layer.h"
#include "game/gui/ScrollBar.h"
#include "game/gui/Text.h"
#include "game/gui/TextButton.h"
#include "game/hud/FrontEndImpl.h"
#include "game/hud/GUIScreen.h"

#include <algorithm>
#include <string>

TAMBER_DEFINE_SYSTEM(LESETTINGS, LESettingsImpl)

using namespace editorpanel;

namespace
{
constexpr char kSettingsLayoutFile[] = "SettingsLayer.txt";
constexpr char16_t kSettingsInnerLayer[] = u"Settings";
// Right, vertically centred (the numbers); centred both ways (letters and title).
constexpr uint8_t kSettingsNumberAlignment = 7;
constexpr uint8_t kSettingsCentred = 15;

struct Column
{
    const char16_t* buttons;
    const char16_t* icons; // null: the column has no letter
    const char16_t* caption;
};
// Indexed by Flag, so the entries have to keep the enum's order: FlagWeather is 4 and finds the
// "Setting_Weather" entry. A swapped pair would tie a column's buttons to another column's stage
// flag.
constexpr Column kColumns[LESettingsImpl::kFlagCount] = {
    {u"Setting_Enable", nullptr, u""},
    {u"Setting_TakeOver", u"Setting_TakeOverIcon", u">"},
    {u"Setting_Message", u"Setting_MessageIcon", u"M"},
    {u"Setting_Tutorial", u"Setting_TutorialIcon", u"T"},
    {u"Setting_Weather", u"Setting_WeatherIcon", u"W"},
    {u"Setting_Arrow", u"Setting_ArrowIcon", u"A"},
    {u"Setting_Piemenu", u"Setting_PiemenuIcon", u"P"},
    {u"Setting_Zoom", u"Setting_ZoomIcon", u"Z"},
    {u"Setting_ArrowSticky", u"Setting_ArrowStickyIcon", u"AS"},
};

} // namespace

LESettingsImpl::LESettingsImpl()
{
    Reset();
}

LESettingsImpl::~LESettingsImpl() = default;

void LESettingsImpl::Reset()
{
    // Drops pointers to widgets that belong to the GUI and removes nothing there, which is why
    // Shutdown takes the layout out first.
    m_Layers.Forget();
    m_Numbers.clear();
    for (auto& table : m_FlagButtons)
        table.clear();
    for (auto& table : m_FlagIcons)
        table.clear();
    m_ScrollBar = nullptr;
    m_New = m_Insert = m_Delete = nullptr;
    m_Title = nullptr;
}

// Hands out a reference, so the same mapping serves reading in RefreshRows and writing in
// FlagPressed. The weather flag lies one level deeper than the others, and a value outside the
// listed cases falls to the enable switch.
bool& LESettingsImpl::FlagOf(ObjectiveSetting& setting, Flag flag)
{
    switch (flag)
    {
    case FlagTakeOver:
        return setting.takeover;
    case FlagMessage:
        return setting.message;
    case FlagTutorial:
        return setting.tutorial;
    case FlagWeather:
        return setting.weather.useweather;
    case FlagArrow:
        return setting.arrow;
    case FlagPiemenu:
        return setting.piemenu;
    case FlagZoom:
        return setting.zoom;
    case FlagArrowSticky:
        return setting.arrowsticky;
    case FlagEnable:
    default:
        return setting.enabled;
    }
}

// Checks the whole layout before it binds a handler: a missing table or widget ends it with false.
// A failure after the load leaves the layout in the GUI, hence Shutdown is what clears up, also
// after a failed Init.
bool LESettingsImpl::Init()
{
    Reset();
    if (!m_Layers.Load(kSettingsLayoutFile, kSettingsInnerLayer))
        return false;
    Layer& layer = *m_Layers.GetPanel();

    // Every table serves the number buttons' rows: a shorter one is a broken layout.
    if (!CollectButtons(layer, u"Setting_Nr", 1, m_Numbers))
        return false;
    // The number table sets the row count for the flag tables; with 10 number rows, a flag table
    // of 9 is refused. RefreshRows relies on this when it indexes the tables with the same row.
    const size_t rows = m_Numbers.size();
    const auto flagTable = [&](Flag flag)
    {
        if (!CollectButtons(layer, kColumns[flag].buttons, rows, m_FlagButtons[flag]))
            return false;
        // A column without icons passes here and its icon table stays empty, which later code
        // tests with empty().
        return !kColumns[flag].icons ||
               CollectTexts(layer, kColumns[flag].icons, rows, m_FlagIcons[flag]);
    };
    for (Flag flag : {FlagEnable, FlagTakeOver, FlagMessage, FlagTutorial})
        if (!flagTable(flag))
            return false;
    m_ScrollBar = layer.FindScrollBar(u"Setting_ScrollBar");
    m_New = layer.FindTextButton(u"Setting_New");
    m_Insert = layer.FindTextButton(u"Setting_Insert");
    m_Delete = layer.FindTextButton(u"Setting_Delete");
    m_Title = layer.FindText(u"Setting_Icon");
    if (!m_ScrollBar || !m_New || !m_Insert || !m_Delete || !m_Title)
        return false;
    for (Flag flag : {FlagWeather, FlagArrow, FlagPiemenu, FlagZoom, FlagArrowSticky})
        if (!flagTable(flag))
            return false;

    layer.SetUseCaptionExit(true);
    layer.SetUseColorBackground(true);
    layer.AddEventHandler(GUIBase::EventConfirm, [this] { Hide(); });
    layer.AddEventHandler(GUIBase::EventCancel, [this] { Hide(); });
    layer.Update();

    for (size_t row = 0; row < m_Numbers.size(); ++row)
        for (TextButton* button : m_Numbers[row])
        {
            button->SetButtonType(ButtonBase::TypeRadio);
            // Holds the screen row, not the stage. The handlers add FirstRow() at the time of the
            // click, so the value stays right when the list scrolls: row 2 with the bar at 3 means
            // stage index 5.
            button->SetUserData(static_cast<uint32_t>(row));
            button->AddEventHandlerWithSender(GUIBase::EventLeftClick,
                                              [this](GUIBase* sender) { NrPressed(sender); });
            button->SetTextAlignment(kSettingsNumberAlignment);
            SetPanelFont(*button);
        }
    for (int flag = 0; flag < kFlagCount; ++flag)
        for (size_t row = 0; row < m_FlagButtons[flag].size(); ++row)
            for (TextButton* button : m_FlagButtons[flag][row])
            {
                button->SetButtonType(ButtonBase::TypeToggle);
                button->SetUserData(static_cast<uint32_t>(row));
                button->AddEventHandlerWithSender(
                    GUIBase::EventLeftClick,
                    [this, flag](GUIBase* sender) { FlagPressed(sender, Flag(flag)); });
                SetPanelFont(*button);
            }
    for (int flag = 0; flag < kFlagCount; ++flag)
        for (size_t row = 0; row < m_FlagIcons[flag].size(); ++row)
            for (Text* icon : m_FlagIcons[flag][row])
            {
                icon->SetUserData(static_cast<uint32_t>(row));
                icon->SetSourceText(kColumns[flag].caption);
                icon->SetTextAlignment(kSettingsCentred);
                SetPanelFont(*icon);
                icon->Update();
            }

    // The thumb step equals the number of rows, so one such step moves on by a full page.
    SetUpRowScrollBar(*m_ScrollBar, static_cast<int32_t>(rows), [this] { ScrollBarMoved(); });

    const auto command = [](TextButton* button, const char16_t* caption, auto handler)
    {
        button->AddEventHandler(GUIBase::EventLeftClick, handler);
        button->SetSourceText(caption);
        SetPanelFont(*button);
        button->Update();
    };
    command(m_New, u"New", [this] { NewPressed(); });
    command(m_Insert, u"Insert", [this] { InsertPressed(); });
    command(m_Delete, u"Del", [this] { DeletePressed(); });

    m_Title->SetSourceText(u"Settings");
    m_Title->SetTextAlignment(kSettingsCentred);
    SetPanelFont(*m_Title);
    m_Title->Update();
    return true;
}

void LESettingsImpl::Show()
{
    // The layers come first; the refresh then hides the rows that have no stage.
    m_Layers.SetShown(true);
    Refresh();
}

void LESettingsImpl::Hide()
{
    m_Layers.SetShown(false);
}

bool LESettingsImpl::IsShown() const
{
    return m_Layers.IsShown();
}

void LESettingsImpl::Refresh()
{
    // Must come before the rows: it pulls the thumb back into range, and RefreshRows takes its
    // first stage from there. With 10 rows, position 2 and 12 stages cut to 10, the bar returns to
    // 0 and the rows start at the first stage again.
    UpdateScrollBar();
    RefreshRows();
}

void LESettingsImpl::Shutdown()
{
    m_Layers.Remove();
    Reset();
}

uint16_t LESettingsImpl::FirstRow() const
{
    return editorpanel::FirstRow(m_ScrollBar);
}

void LESettingsImpl::UpdateScrollBar()
{
    if (m_ScrollBar)
        UpdateStageScrollBar(*m_ScrollBar, GAMEOBJECTIVES().GetSettingCount(), m_Numbers.size());
}

// Fills each screen row from the objectives system and hides rows past the last stage. Without a
// loaded panel it does nothing, so other systems may call it early. It reads the scroll bar but
// does not adjust it; after a change in the number of stages, UpdateScrollBar has to run first.
void LESettingsImpl::RefreshRows()
{
    if (!m_Layers.GetPanel())
        return;
    GameObjectivesImpl& objectives = GAMEOBJECTIVES();
    std::vector<ObjectiveSetting>& settings = objectives.GetSettings();
    const size_t first = FirstRow();
    for (size_t row = 0; row < m_Numbers.size(); ++row)
    {
        // Position 3 and row 2 give index 5, which the button shows as 6, since stages are counted
        // from 1 on screen.
        const size_t index = first + row;
        TextButton* number = m_Numbers[row][0];
        if (index >= settings.size())
        {
            // Unchecked as well as hidden, so that a row without a stage does not hold the mark of
            // the current one.
            number->SetChecked(false);
            ShowWidget(number, false);
            for (int flag = 0; flag < kFlagCount; ++flag)
            {
                ShowWidget(m_FlagButtons[flag][row][0], false);
                if (!m_FlagIcons[flag].empty())
                    ShowWidget(m_FlagIcons[flag][row][0], false);
            }
            continue;
        }
        ObjectiveSetting& setting = settings[index];
        number->SetVisible(true);
        number->SetSourceText(GUIScreen::Decimal(index + 1));
        number->SetChecked(index == objectives.GetSettingNr());
        number->Update();
        number->BringToFront();
        for (int flag = 0; flag < kFlagCount; ++flag)
        {
            // The first stage has nothing to take over from.
            const bool shown = flag != FlagTakeOver || index != 0;
            TextButton* button = m_FlagButtons[flag][row][0];
            button->SetVisible(shown);
            button->SetChecked(FlagOf(setting, Flag(flag)));
            button->Update();
            if (!m_FlagIcons[flag].empty())
            {
                ShowWidget(m_FlagIcons[flag][row][0], shown);
                m_FlagIcons[flag][row][0]->BringToFront();
            }
            // Comes last for two reasons: the "X" follows the checked state set above, and the
            // button is brought to the front after its letter and so lies over it.
            UpdateFlagCaption(*button);
        }
    }
    // Without stages there is nothing to delete; DeletePressed checks for the same case itself.
    ShowWidget(m_Delete, !settings.empty());
    // The build menu's stage-dependent buttons.
    FrontEndImpl& frontEnd = FRONTEND();
    if (frontEnd.GetLayer())
    {
        frontEnd.UpdateCategoryButtons();
        frontEnd.UpdateBuildModeToggles();
    }
}

TextButton* LESettingsImpl::GetNumberButton(size_t row) const
{
    // Null past the last row. Column 0 needs no check, because Init accepted the table only with a
    // widget there in each row.
    return row < m_Numbers.size() ? m_Numbers[row][0] : nullptr;
}

TextButton* LESettingsImpl::GetFlagButton(Flag flag, size_t row) const
{
    return row < m_FlagButtons[flag].size() ? m_FlagButtons[flag][row][0] : nullptr;
}

Text* LESettingsImpl::GetFlagIcon(Flag flag, size_t row) const
{
    // The enable column's table is empty, so any row gives null for it.
    return row < m_FlagIcons[flag].size() ? m_FlagIcons[flag][row][0] : nullptr;
}

void LESettingsImpl::RefreshOthers()
{
    LECAMERA().Refresh();
    LEOBJECTIVES().Refresh();
}

void LESettingsImpl::RefreshAll()
{
    UpdateScrollBar();
    RefreshRows();
    RefreshOthers();
}

// Makes the clicked row's stage the current one and refreshes the two other panels. The rows here
// are not redrawn, as neither the stages nor the scroll position changed.
void LESettingsImpl::NrPressed(GUIBase* sender)
{
    if (!sender)
        return;
    GAMEOBJECTIVES().SwitchSetting(static_cast<uint16_t>(FirstRow() + sender->GetUserData()), true);
    RefreshOthers();
}

void LESettingsImpl::FlagPressed(GUIBase* sender, Flag flag)
{
    auto* button = dynamic_cast<TextButton*>(sender);
    if (!button)
        return;
    // The caption follows the click even if the row turns out to have no stage below.
    UpdateFlagCaption(*button);
    GameObjectivesImpl& objectives = GAMEOBJECTIVES();
    const uint16_t index = static_cast<uint16_t>(FirstRow() + button->GetUserData());
    if (index >= objectives.GetSettingCount())
        return;
    // A click on another stage's row makes that stage current first.
    objectives.SwitchSetting(index, true);
    // Read back after the switch, so the flag goes to the stage that is current now, whichever row
    // was clicked.
    const uint16_t current = objectives.GetSettingNr();
    ObjectiveSetting& setting = objectives.GetSetting(current);
    const bool checked = button->IsChecked();
    // Has to be stored before RefreshRows, which sets the buttons from the stages and would
    // otherwise undo the click.
    FlagOf(setting, flag) = checked;
    // Message and tutorial exclude each other: a click on one clears the other, whether it checks
    // or unchecks. Switching weather on also stores the world's settings for the stage; switching
    // it off leaves what was stored.
    if (flag == FlagMessage)
        setting.tutorial = false;
    else if (flag == FlagTutorial)
        setting.message = false;
    else if (flag == FlagWeather && checked)
        objectives.StoreWorldSettings(current);
    RefreshRows();
    RefreshOthers();
}

void LESettingsImpl::ScrollBarMoved()
{
    // The checked radio button belongs to a screen row, but scrolling puts another stage there.
    // The marks are dropped first, and RefreshRows sets the one of the current stage, if it is in
    // view.
    if (Layer* layer = m_Layers.GetPanel())
        layer->UncheckRadioButtons();
    RefreshRows();
    RefreshOthers();
}

void LESettingsImpl::NewPressed()
{
    GAMEOBJECTIVES().AppendSetting();
    // The number of stages changed, so the scroll bar's range must follow before the rows are
    // drawn.
    RefreshAll();
}

void LESettingsImpl::InsertPressed()
{
    GameObjectivesImpl& objectives = GAMEOBJECTIVES();
    objectives.InsertSetting(objectives.GetSettingNr());
    RefreshAll();
}

void LESettingsImpl::DeletePressed()
{
    GameObjectivesImpl& objectives = GAMEOBJECTIVES();
    if (objectives.GetSettingCount() == 0)
        return;
    objectives.EraseSetting(objectives.GetSettingNr());
    const uint16_t count = objectives.GetSettingCount();
    const uint16_t current = objectives.GetSettingNr();
    // Keeps the current stage inside the shortened list. With five stages and the last one (index
    // 4) erased, count is 4; if the current number is still 4, min(3, 4) selects index 3. After an
    // erase in the middle the number stays and means the stage that moved up.
    objectives.SwitchSetting(std::min<uint16_t>(static_cast<uint16_t>(count - 1), current), true);
    RefreshAll();
}
