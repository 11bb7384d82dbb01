// The options screen: three tabs of option rows, the preset list, the load/save dialog for
// option files (level editor only) and the OK, cancel and exit buttons.
#include "game/menus/GUIOptionsImpl.h"

#include "game/audio/ScreenMusic.h"
#include "game/data/Conversions.h"
#include "game/data/LogFiles.h"
#include "game/editor/LeveleditorImpl.h"
#include "game/graphics/GraphicSettings.h"
#include "game/gui/GUIAdmin.h"
#include "game/gui/GUIImpl.h"
#include "game/gui/GraphicButton.h"
#include "game/gui/LanguageImpl.h"
#include "game/gui/Layer.h"
#include "game/gui/Picture.h"
#include "game/gui/PopUpList.h"
#include "game/gui/ScrollBar.h"
#include "game/gui/Text.h"
#include "game/hud/GUILoadSaveDialog.h"
#include "game/hud/GUIMainImpl.h"
#include "game/shell/ApplicationConfig.h"

#include <algorithm>
#include <initializer_list>

namespace
{
// Source name given to the log with the message about an unknown widget kind in FillRows.
constexpr char16_t kSource[] = u".\\Application\\Source\\GUIOptionsImpl.cpp";
constexpr uint8_t kCaptionAlignment = 13;
constexpr uint8_t kCentred = 15;
// The folder in which FillPresetList looks for "*.cfg". The dialog saves with that extension, so a
// file saved here turns up among the presets.
constexpr char kOptionFolder[] = "init\\config";

// Widgets named prefix_i_j of one registry, by i; a row ends at its first missing j, the grid
// at the first i without j = 0.
template <class T>
std::vector<std::vector<T*>> CollectOptionsGrid(const GUIAdmin<T>& registry,
                                                const std::u16string& prefix)
{
    std::vector<std::vector<T*>> grid;
    for (size_t i = 0;; ++i)
    {
        std::vector<T*> row;
        for (size_t j = 0;; ++j)
        {
            const std::string suffix = "_" + std::to_string(i) + "_" + std::to_string(j);
            T* widget = registry.FindByName(prefix + NarrowToWide(suffix));
            if (!widget)
                break;
            row.push_back(widget);
        }
        // An empty row is not added, so each row of the result has at least one widget.
        // CollectSlots counts on this when it takes the size of the first row.
        if (row.empty())
            return grid;
        grid.push_back(std::move(row));
    }
}

// The cell of a grid at the slot, or null when the grid lacks it.
template <class T>
T* Cell(const std::vector<std::vector<T*>>& grid, size_t i, size_t j)
{
    // The row's own length is checked, since rows of one grid can differ in length.
    return i < grid.size() && j < grid[i].size() ? grid[i][j] : nullptr;
}

// Takes null pointers and skips them, so callers can pass optional widgets.
void UpdateAll(std::initializer_list<GUIBase*> widgets)
{
    for (GUIBase* widget : widgets)
        if (widget)
            widget->Update();
}
} // namespace

// Forgets the widgets and the state of an open screen without destroying anything. The options,
// their values, the current file name and the receiver stay, so the screen can be built again with
// the same settings.
void GUIOptionsImpl::Reset()
{
    m_Background = nullptr;
    m_AudioTab = m_Exit = m_GraphicsTab = m_InterfaceTab = m_PresetButton = nullptr;
    m_Scroll = nullptr;
    m_Caption = m_SettingCaption = m_SettingName = nullptr;
    m_Ok = m_Cancel = m_Load = m_Save = nullptr;
    m_OkText = m_CancelText = m_LoadText = m_SaveText = nullptr;
    m_Slots.clear();
    m_PageLines = 0;
    m_PresetChosen = false;
    m_RestartPending = false;
}

// Joins eight separate widget grids into slots, with the name grid setting how many blocks and
// lines there are. Slots are stored block by block, which is the order in which FillRows hands out
// options.
bool GUIOptionsImpl::CollectSlots()
{
    Layer* layer = GetLayer();
    const auto decrease = CollectOptionsGrid(layer->GetGraphicButtons(), u"decrease");
    const auto increase = CollectOptionsGrid(layer->GetGraphicButtons(), u"increase");
    const auto disabled = CollectOptionsGrid(layer->GetGraphicButtons(), u"disabled");
    const auto enabled = CollectOptionsGrid(layer->GetGraphicButtons(), u"enabled");
    const auto popup = CollectOptionsGrid(layer->GetGraphicButtons(), u"popup");
    const auto scroll = CollectOptionsGrid(layer->GetScrollBars(), u"scroll");
    const auto names = CollectOptionsGrid(layer->GetTexts(), u"text1+21");
    const auto values = CollectOptionsGrid(layer->GetTexts(), u"value1");
    if (decrease.empty() || increase.empty() || disabled.empty() || enabled.empty() ||
        popup.empty() || scroll.empty() || names.empty() || values.empty())
        return false;
    // Every grid has a widget at every slot of the name grid.
    for (size_t i = 0; i < names.size(); ++i)
        for (size_t j = 0; j < names[i].size(); ++j)
        {
            // The initialiser follows the field order of Slot. Several fields share the type
            // GraphicButton*, so a swapped pair would compile and connect the wrong buttons.
            Slot slot{names[i][j],        Cell(values, i, j), Cell(decrease, i, j),
                      Cell(increase, i, j), Cell(disabled, i, j), Cell(enabled, i, j),
                      Cell(popup, i, j),    Cell(scroll, i, j)};
            // One missing widget fails the whole screen. The other methods can then use a slot's
            // pointers without checking them.
            if (!slot.value || !slot.decrease || !slot.increase || !slot.disabled ||
                !slot.enabled || !slot.popup || !slot.scroll)
                return false;
            m_Slots.push_back(slot);
        }
    // The first block's line count serves as the page size for scrolling.
    m_PageLines = names.front().size();
    return true;
}

// Works in three stages: load the layout, find the widgets, connect them. BindWidgets uses the
// pointers unchecked, so it must come after the searches have succeeded. Being uninitialised is
// what makes Show, Close and FillRows leave the widgets alone.
bool GUIOptionsImpl::Init()
{
    Reset();
    if (!LoadLayout())
        return false;
    if (!(Find(m_Background, u"optionssettingback1") && Find(m_AudioTab, u"audiosettings") &&
          Find(m_Exit, u"exit") && Find(m_GraphicsTab, u"graphicsettings") &&
          Find(m_InterfaceTab, u"interfacesettings") &&
          Find(m_PresetButton, u"selectpreoptionsetting") && Find(m_Scroll, u"optionsscroll") &&
          Find(m_Caption, u"captiontext") && Find(m_SettingCaption, u"settingcaption") &&
          Find(m_SettingName, u"settingname")))
        return false;
    // Buttons and their captions share names such as "ok"; the type of the pointer passed to Find
    // tells which of the two is meant.
    if (!CollectSlots() || !(Find(m_Ok, u"ok") && Find(m_Cancel, u"cancel") &&
                             Find(m_Load, u"load") && Find(m_Save, u"save") &&
                             Find(m_OkText, u"ok") && Find(m_CancelText, u"cancel") &&
                             Find(m_LoadText, u"load") && Find(m_SaveText, u"save")))
    {
        SetInitialised(false);
        return false;
    }
    if (!BindWidgets())
    {
        SetInitialised(false);
        return false;
    }
    return true;
}

bool GUIOptionsImpl::BindWidgets()
{
    // The preset list hangs under its button, flush with the button's right edge.
    m_PresetList = std::make_unique<PopUpList>();
    if (!m_PresetList->Init("popup.txt", "init\\menu"))
        return false;
    float bx, by, bw, bh, lw, lh;
    m_PresetButton->GetPosition(bx, by);
    m_PresetButton->GetSize(bw, bh);
    m_PresetList->GetSize(lw, lh);
    // With the button at x 100 and 40 wide and a list 90 wide, the list starts at 50 and both end
    // at 140. Its top is the button's lower edge.
    m_PresetList->SetPosition(bx + bw - lw, by + bh);
    m_PresetList->Close();
    // Picking an entry takes effect at once: ChoosePreset loads, commits and applies the preset
    // and redraws the rows.
    m_PresetList->GetListLayer()->AddEventHandler(GUIBase::EventMoved, [this] { ChoosePreset(); });

    m_Dialog = std::make_unique<GUILoadSaveDialog>();
    if (!m_Dialog->Build())
        return false;
    // Loading and saving use the same folder, so a saved file can be loaded again without changing
    // folders.
    m_Dialog->SetFolders(NarrowToWide(kOptionFolder), NarrowToWide(kOptionFolder));
    m_Dialog->SetExtensions(u"cfg", u"cfg");
    m_Dialog->SetExtension(u"cfg");
    m_Dialog->GetLayer()->AddEventHandler(GUIBase::EventConfirm, [this] { OnDialogConfirmed(); });
    m_Dialog->GetLayer()->AddEventHandler(GUIBase::EventCancel, [this] { m_Dialog->Close(); });

    // Leaving by the exit button counts as Cancel, so edits are taken back.
    m_Exit->AddEventHandler(GUIBase::EventLeftClick, [this] { Cancel(); });
    m_Cancel->AddEventHandler(GUIBase::EventLeftClick, [this] { Cancel(); });
    m_Ok->AddEventHandler(GUIBase::EventLeftClick, [this] { Accept(); });
    m_GraphicsTab->AddEventHandler(GUIBase::EventLeftClick, [this] { ShowGraphicsTab(); });
    m_AudioTab->AddEventHandler(GUIBase::EventLeftClick, [this] { ShowAudioTab(); });
    m_InterfaceTab->AddEventHandler(GUIBase::EventLeftClick, [this] { ShowInterfaceTab(); });
    m_PresetButton->AddEventHandler(GUIBase::EventLeftClick,
                                    [this]
                                    {
                                        // Filled anew at each click, so that files added since the
                                        // last opening are listed, such as custom.def after a
                                        // first accepted change.
                                        FillPresetList();
                                        m_PresetList->Open();
                                    });
    m_Load->AddEventHandler(GUIBase::EventLeftClick,
                            [this]
                            {
                                // One dialog serves both buttons. The mode set here is what
                                // OnDialogConfirmed asks for later, so it has to be set before
                                // opening.
                                m_Dialog->SetLoadMode(true);
                                m_Dialog->Open();
                            });
    m_Save->AddEventHandler(GUIBase::EventLeftClick,
                            [this]
                            {
                                m_Dialog->SetLoadMode(false);
                                m_Dialog->Open();
                            });

    for (Text* text : {m_Caption, m_SettingCaption, m_SettingName})
        text->SetTextAlignment(kCaptionAlignment);
    for (GraphicButton* tab : {m_GraphicsTab, m_AudioTab, m_InterfaceTab})
        tab->SetButtonType(ButtonBase::TypeRadio);
    // ShowTab(nullptr) below and FillRows read the tab from the checked buttons, so one has to be
    // checked before either runs.
    m_GraphicsTab->SetChecked(true);

    for (const Slot& slot : m_Slots)
    {
        slot.name->SetTextAlignment(kCaptionAlignment);
        slot.value->SetTextAlignment(kCaptionAlignment);
        // The rows' bars lie along their rows: a layout bar without part rows is vertical.
        slot.scroll->SetAdjustment(0);
        slot.scroll->SetArrowStep(1);
        slot.scroll->SetPageStep(1);
        // Row handlers get the sending widget because the slots are reused: the option behind a
        // widget changes with tab and scroll position, and OptionOf looks it up at the time of the
        // event.
        slot.scroll->AddEventHandlerWithSender(GUIBase::EventMoved,
                                               [this](GUIBase* sender) { OnScrollValue(sender); });
        // Press and repeat do the same, so holding the button keeps stepping through the values.
        for (const int32_t event : {GUIBase::EventLeftPressed, GUIBase::EventLeftRepeat})
        {
            slot.decrease->AddEventHandlerWithSender(
                event, [this](GUIBase* sender) { OnStep(sender, -1); });
            slot.increase->AddEventHandlerWithSender(
                event, [this](GUIBase* sender) { OnStep(sender, 1); });
        }
        // The "disabled" button is the one seen while the option is off, so a click on it switches
        // on; the "enabled" button does the reverse.
        slot.disabled->AddEventHandlerWithSender(GUIBase::EventLeftClick,
                                                 [this](GUIBase* sender) { OnSwitch(sender, true); });
        slot.enabled->AddEventHandlerWithSender(GUIBase::EventLeftClick,
                                                [this](GUIBase* sender) { OnSwitch(sender, false); });
        slot.popup->AddEventHandlerWithSender(GUIBase::EventLeftClick,
                                              [this](GUIBase* sender) { OnReapply(sender); });
    }

    LanguageImpl& language = LANGUAGE();
    language.SelectFolder(u"optionssetting");
    m_SettingCaption->SetSourceText(language.GetText(u"Settingcaption"));
    m_Caption->SetSourceText(language.GetText(u"Captiontext"));
    language.SelectFolder(u"Global");
    const std::pair<Text*, const char16_t*> captions[] = {
        {m_OkText, u"OK"}, {m_CancelText, u"Cancel"}, {m_LoadText, u"Load"}, {m_SaveText, u"Save"}};
    for (const auto& [text, label] : captions)
    {
        text->SetTextAlignment(kCentred);
        text->SetTextColor(0, 0, 0, 255);
        text->SetSourceText(language.GetText(label));
    }
    // The file name has been known since construction, but there was no widget to show it until
    // now. The call may select another language folder, so the folder is chosen again for the
    // labels that follow.
    SetSettingName(GetCurrentOptionsFile());
    // The tab buttons' labels, where the layout has them.
    language.SelectFolder(u"optionssetting");
    const std::pair<const char16_t*, const char16_t*> tabLabels[] = {
        {u"graphicsettingstext", u"Graphics"},
        {u"audiosettingstext", u"Audio"},
        {u"interfacesettingstext", u"Interface"}};
    for (const auto& [name, label] : tabLabels)
        if (Text* text = GetLayer()->FindText(name))
        {
            text->SetTextAlignment(kCentred);
            text->SetTextColor(0, 0, 0, 255);
            text->SetSourceText(language.GetText(label));
        }

    m_Scroll->SetArrowStep(1);
    // A page is as long as the first block, the same measure ShowTab uses for the scroll range.
    m_Scroll->SetPageStep(static_cast<int32_t>(m_PageLines));
    // Moving the bar redraws through Show, and FillRows then reads the new thumb position.
    m_Scroll->AddEventHandler(GUIBase::EventMoved, [this] { Show(); });

    Layer* root = GetLayer();
    root->SetIgnoreMouse(false);
    root->SetUseColorBackground(true);
    root->SetBackgroundColor(0.0f, 0.0f, 0.0f, 0.2f);

    // These lists come from the application's display modes and anisotropy limit and replace what
    // the table gave. OnStep walks through them.
    FillResolutionValues();
    FillAnisotropyValues();
    // The graphics tab's scroll range; the rows are filled when the screen opens. The layer
    // stays hidden as the layout left it: the screen is closed without touching the music or
    // the game speed of the start-up.
    ShowTab(nullptr);
    SetShown(false);
    return true;
}

// Dialog and preset list go first, then the screen's own layout. Reset comes last, so no pointer
// to a destroyed widget stays behind.
void GUIOptionsImpl::Release()
{
    if (m_Dialog)
        m_Dialog->DestroyLayout();
    m_Dialog.reset();
    if (m_PresetList)
        m_PresetList->Destroy();
    m_PresetList.reset();
    Exit();
    Reset();
}

// Also serves as the refresh after a step, a switch, a scroll or a preset, so the game may be
// paused several times before Close resumes it once.
void GUIOptionsImpl::Show()
{
    GUIMAIN().PauseGame();
    if (IsInitialised())
    {
        PlayScreenMusic(GetLayer()->GetName());
        // Rows are set up before the screen becomes visible, so no rows from an earlier tab or
        // scroll position appear.
        FillRows();
        const bool editor = LEVELEDITOR().IsActive();
        for (GUIBase* widget : std::initializer_list<GUIBase*>{m_Load, m_Save, m_LoadText,
                                                              m_SaveText})
            widget->SetVisible(editor);
        SetShown(true);
        // Comes after the visibility and text changes above, so that the widgets are updated with
        // their new state.
        UpdateAll({m_Background, m_GraphicsTab, m_AudioTab, m_InterfaceTab, m_Exit,
                   m_PresetButton, m_Scroll, m_Caption, m_SettingCaption, m_SettingName, m_Ok,
                   m_Cancel, m_Load, m_Save, m_OkText, m_CancelText, m_LoadText, m_SaveText});
        for (const Slot& slot : m_Slots)
            UpdateAll({slot.name, slot.value, slot.decrease, slot.increase, slot.disabled,
                       slot.enabled, slot.popup, slot.scroll});
    }
}

// Hides the screen without deciding about the edits; Accept and Cancel do that around this call.
// Music and game are handled even when the screen was not built, matching the pause in Show.
void GUIOptionsImpl::Close()
{
    FadeOutMusicForNextTrack();
    if (IsInitialised())
    {
        SetShown(false);
        GetLayer()->FireEvent(GUIBase::EventCancel);
    }
    GUIMAIN().ResumeGame();
}

bool GUIOptionsImpl::IsListed(const OptionEntry& option, bool gfx, bool sound,
                              bool interface) const
{
    // Hidden from the screen only: the option still keeps its stored value and is applied with the
    // others.
    if (option.tab == "none")
        return false;
    if (option.tab == "gfx")
        return gfx;
    if (option.tab == "sound")
        return sound;
    if (option.tab == "interface")
        return interface;
    return true;
}

bool GUIOptionsImpl::IsAvailable(const OptionEntry& option)
{
    const uint32_t supported = GetGraphicsSettings().supportedFeatures;
    // Tests eight bits, 1 to 128. If the supported features are 3, bit 4 is missing, so
    // "Grassanimation" is unavailable while "Icons" and "Grass" are not affected. An option that
    // shares no name with a feature is available.
    for (uint32_t bit = 1; bit <= 128; bit <<= 1)
        if (!(supported & bit) && !GraphicFeatureName(bit).empty() &&
            option.name == GraphicFeatureName(bit))
            return false;
    return true;
}

OptionEntry* GUIOptionsImpl::OptionOf(const GUIBase* widget)
{
    if (!widget)
        return nullptr;
    const uint32_t data = widget->GetUserData();
    // User data is the position plus one, which leaves 0 for a widget without an option: 3 means
    // m_Options[2]. The upper check rejects numbers beyond the table.
    if (data == 0 || data > m_Options.size())
        return nullptr;
    return &m_Options[data - 1];
}

void GUIOptionsImpl::FillRows()
{
    if (!IsInitialised())
        return;
    const bool gfx = m_GraphicsTab->IsChecked();
    const bool sound = m_AudioTab->IsChecked();
    const bool interface = m_InterfaceTab->IsChecked();
    m_PresetButton->SetDisabled(!gfx);
    m_PresetButton->Update();

    size_t next = 0;
    // Passes over as many listed options as the bar is scrolled. With listed options at 0, 1, 4
    // and 5 and the thumb at 2, next stops at 4. Options of other tabs do not use up the skip.
    for (int32_t skip = std::max(0, m_Scroll->GetThumbPos()); next < m_Options.size(); ++next)
    {
        if (!IsListed(m_Options[next], gfx, sound, interface))
            continue;
        if (skip == 0)
            break;
        --skip;
    }

    LanguageImpl& language = LANGUAGE();
    LogFiles& log = LOGFILES();
    for (const Slot& slot : m_Slots)
    {
        // Hides the whole slot first, because its previous option may have used other widgets. The
        // branches below then show what the new option needs.
        for (GUIBase* widget : std::initializer_list<GUIBase*>{
                 slot.name, slot.value, slot.decrease, slot.increase, slot.disabled,
                 slot.enabled, slot.popup, slot.scroll})
            widget->SetVisible(false);
        while (next < m_Options.size() && !IsListed(m_Options[next], gfx, sound, interface))
            ++next;
        // Goes on instead of leaving the loop, so that the remaining slots are hidden as well when
        // the options run out.
        if (next >= m_Options.size())
            continue;
        OptionEntry& option = m_Options[next];
        // Taken before next moves on; this is the position plus one that OptionOf expects.
        const uint32_t data = static_cast<uint32_t>(next + 1);
        ++next;
        const bool available = IsAvailable(option);

        slot.name->SetVisible(true);
        // Selected again for each row, because an "Inc/Dec" row changes the folder to "Global" for
        // its value text.
        language.SelectFolder(u"Optionsmenu");
        slot.name->SetSourceText(language.GetText(NarrowToWide(option.name)));
        slot.name->SetUserData(data);

        if (option.guiElement == "Scrollbar")
        {
            slot.scroll->SetThumbRange(option.rangeMin, option.rangeMax);
            // std::clamp needs its lower bound not to exceed the upper one. For a range with a
            // minimum of 10 and a maximum of 0, the upper bound is raised to 10 and the thumb
            // stands at 10.
            slot.scroll->SetThumbPos(std::clamp(NarrowToInt(option.value), option.rangeMin,
                                                std::max(option.rangeMin, option.rangeMax)));
            slot.scroll->SetUserData(data);
            slot.scroll->SetVisible(true);
            slot.scroll->SetDisabled(!available);
        }
        else if (option.guiElement == "On/Off")
        {
            // An unsupported feature is shown as off whatever is stored. The stored value itself
            // is not changed here.
            const bool on = available && option.value == "1";
            slot.disabled->SetVisible(!on);
            slot.enabled->SetVisible(on);
            slot.disabled->SetUserData(data);
            slot.enabled->SetUserData(data);
        }
        else if (option.guiElement == "Inc/Dec")
        {
            slot.decrease->SetVisible(true);
            slot.increase->SetVisible(true);
            slot.decrease->SetUserData(data);
            slot.increase->SetUserData(data);
            slot.value->SetVisible(true);
            language.SelectFolder(u"Global");
            // The value is looked up as a text key, so the screen shows its translation while the
            // option keeps the original word.
            slot.value->SetSourceText(language.GetText(NarrowToWide(option.value)));
            slot.decrease->SetDisabled(!available);
            slot.increase->SetDisabled(!available);
        }
        else if (!option.guiElement.empty())
        {
            // An unknown widget kind leaves the row with its name alone and is logged at each
            // fill. An empty kind also shows just the name, but without a message.
            log.m_File = kSource;
            log.m_Line = __LINE__;
            log.LogDebug(false, u"GUIElement wird noch nicht unterstützt oder ist falsch!");
        }
    }
}

void GUIOptionsImpl::ShowTab(const char* tab)
{
    if (!IsInitialised())
        return;
    // Null means the checked tab; when neither graphics nor interface is checked, audio is taken.
    if (!tab)
        tab = m_GraphicsTab->IsChecked()    ? "gfx"
              : m_InterfaceTab->IsChecked() ? "interface"
                                            : "sound";
    const auto count = std::count_if(m_Options.begin(), m_Options.end(),
                                     [tab](const OptionEntry& option) { return option.tab == tab; });
    // With 14 options and 10 lines the range is 0 to 4; with 6 options the difference is -4 and
    // becomes 0. Both counts are made signed first, since an unsigned subtraction would wrap to a
    // huge number.
    m_Scroll->SetThumbRange(
        0, std::max<int32_t>(0, static_cast<int32_t>(count) - static_cast<int32_t>(m_PageLines)));
    // Starts the tab at its first row. The tab handlers call Show after this, because FillRows
    // reads the position.
    m_Scroll->SetThumbPos(0);
}

void GUIOptionsImpl::ShowGraphicsTab()
{
    ShowTab("gfx");
    Show();
}

void GUIOptionsImpl::ShowAudioTab()
{
    ShowTab("sound");
    Show();
}

void GUIOptionsImpl::ShowInterfaceTab()
{
    ShowTab("interface");
    Show();
}

void GUIOptionsImpl::OnScrollValue(GUIBase* sender)
{
    // A sender that is no scroll bar gives null, for which OptionOf returns null too, so bar is
    // not used below in that case.
    auto* bar = dynamic_cast<ScrollBar*>(sender);
    OptionEntry* option = OptionOf(bar);
    if (!option)
        return;
    option->value = std::to_string(bar->GetThumbPos());
    // Takes effect while the bar moves, so a volume can be judged by ear. There is no Show, as the
    // bar already stands at its new position.
    ApplyOption(option->name);
}

void GUIOptionsImpl::OnStep(GUIBase* sender, int32_t direction)
{
    OptionEntry* option = OptionOf(sender);
    if (!option)
        return;
    if (!option->values.empty())
    {
        const auto& values = option->values;
        const auto found = std::find(values.begin(), values.end(), option->value);
        // A value missing from the list gets the position behind the last entry. In a list of four
        // that is 4; stepping down gives 3 and stepping up gives 5, clamped to 3, so both land on
        // the last entry.
        const int64_t index = found - values.begin();
        const int64_t last = static_cast<int64_t>(values.size()) - 1;
        // Stops at the ends instead of wrapping round. The signed type allows the -1 that a step
        // down from the first entry produces.
        const int64_t wanted = std::clamp<int64_t>(index + direction, 0, last);
        option->value = values[static_cast<size_t>(wanted)];
    }
    const std::string name = option->name;
    ApplyOption(name);
    // Redraws the value text, and with it other rows whose state may depend on this option.
    Show();
}

void GUIOptionsImpl::OnSwitch(GUIBase* sender, bool on)
{
    OptionEntry* option = OptionOf(sender);
    if (!option)
        return;
    // Written as "1" because FillRows compares with exactly that text to decide which of the two
    // buttons to show.
    option->value = on ? "1" : "0";
    const std::string name = option->name;
    ApplyOption(name);
    Show();
}

// Hands the current value to its system again without changing it.
void GUIOptionsImpl::OnReapply(GUIBase* sender)
{
    OptionEntry* option = OptionOf(sender);
    if (!option)
        return;
    const std::string name = option->name;
    ApplyOption(name);
    Show();
}

void GUIOptionsImpl::OnDialogConfirmed()
{
    if (!m_Dialog)
        return;
    // Closing hides the dialog but keeps the object, which is still asked for file, folder and
    // mode below.
    m_Dialog->Close();
    const std::string file = WideToNarrow(m_Dialog->GetFileNameWithExtension());
    const std::string folder = WideToNarrow(m_Dialog->GetCurrentFolder());
    if (m_Dialog->IsLoadMode())
        LoadOptionValues(file, folder);
    else
        SaveOptionValues(file, folder);
}
