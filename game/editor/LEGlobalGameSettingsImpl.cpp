/*
 * Runs an editor panel, loaded from a layout file, that shows and changes global settings of the
 * weather, economy, date, light, panorama, ground and music systems. Init finds the widgets,
 * stores a packed cell word or a list index in each bound grid or pop-up button and ties the
 * events to shared handlers that decode it. Show calls Refresh, which copies the systems' values
 * into members and texts. Bounds, weather range, visitors and money are edited in the members and
 * reach the systems only through OnSave. File names, goods, date, colours and precipitation act on
 * their systems at once, so Cancel does not take them back. Pop-up lists are recorded in Init and
 * built when first needed.
 */
#include "game/editor/LEGlobalGameSettingsImpl.h"

#include "game/ai/CAIWeatherSystemImpl.h"
#include "game/ai/GlobalDateImpl.h"
#include "game/audio/CAudioSystemImpl.h"
#include "game/data/Conversions.h"
#include "game/economy/EcoSimImpl.h"
#include "game/economy/GlobalNames.h"
#include "game/economy/StatisticImpl.h"
#include "game/environment/CExteriorAreaImpl.h"
#include "game/graphics/LightSystemImpl.h"
#include "game/gui/GraphicButton.h"
#include "game/gui/LanguageImpl.h"
#include "game/gui/Layer.h"
#include "game/gui/Picture.h"
#include "game/gui/PopUpList.h"
#include "game/gui/ScrollBar.h"
#include "game/gui/Text.h"
#include "game/hud/GUIScreen.h"
#include "game/shell/ShellHelpers.h"
#include "game/world/GameObject.h"
#include "game/world/ParameterKeys.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

TAMBER_DEFINE_SYSTEM(LEGLOBALGAMESETTINGS, LEGlobalGameSettingsImpl)

using namespace editorpanel;

namespace
{
constexpr char kGlobalSettingsLayoutFile[] = "environmentsettings.txt";
constexpr char kGlobalSettingsPopupLayout[] = "popup.txt";
constexpr char kGlobalSettingsPopupFolder[] = "init\\menu";
constexpr char16_t kFolder[] = u"EnvironmentSettings";
constexpr char16_t kPrecipitationFolder[] = u"EPrecipitationFrequency";
constexpr uint8_t kGlobalSettingsLeftCentred = 13;
constexpr uint8_t kGlobalSettingsRightCentred = 14;
constexpr uint8_t kGlobalSettingsCentred = 15;
// One step of a wind or fog bound, which is one percentage point on the display.
constexpr float kFractionStep = 0.01f;

// Indexed by panel row. Each string is a key in the "EnvironmentSettings" text folder, and the
// position must agree with the row constants and with the columns of the layout's one-row grids.
constexpr const char16_t* kRowLabels[LEGlobalGameSettingsImpl::kRowCount] = {
    u"Panorama", u"GroundTexture", u"Music", u"SkydomeColor", u"Fish",    u"Forage",  u"Fruit",
    u"Grain",    u"Vegetable",     u"Flesh", u"Water",        u"Bamboo", u"Ambient", u"Diffuse"};
// The goods of rows 4 to 11.
constexpr EcoSimImpl::Good kGoods[8] = {
    EcoSimImpl::GoodFish,      EcoSimImpl::GoodForage, EcoSimImpl::GoodFruit,
    EcoSimImpl::GoodGrain,     EcoSimImpl::GoodVegetable, EcoSimImpl::GoodFlesh,
    EcoSimImpl::GoodWater,     EcoSimImpl::GoodBamboo};
// Used three ways: as the name of the label widget, as its text key and, with "value" appended, as
// the name of the value widget. The order gives the index bound * 2 + minmax that UpdateBound
// uses.
constexpr const char16_t* kBoundNames[6] = {u"mintemp", u"maxtemp", u"minwind",
                                            u"maxwind", u"minfog",  u"maxfog"};
// Indexed as [bound][minmax], like m_Bounds, so that reading and writing can run over both in the
// same loops.
constexpr const char* kBoundKeys[3][2] = {{names::WeatherMinTemp, names::WeatherMaxTemp},
                                          {names::WeatherMinWind, names::WeatherMaxWind},
                                          {names::WeatherMinFog, names::WeatherMaxFog}};
// The position is the rain frequency itself, 0 to 4, as stored in the list entries and handed to
// the weather system.
constexpr const char16_t* kPrecipitationLabels[5] = {u"PF_VeryLow", u"PF_Low", u"PF_Mid",
                                                     u"PF_High", u"PF_VeryHigh"};

// Undoes the row part of CellWord. The word 66049 divided by 65536 gives row 1.
size_t WordRow(uint32_t word)
{
    return word / 65536;
}

// Undoes the column part of CellWord. For 66049 the division by 256 gives 258, and the remainder
// modulo 256 is column 2.
size_t WordColumn(uint32_t word)
{
    return (word / 256) % 256;
}

// The default form of a wide text stream (six significant digits).
std::u16string StreamText(double value)
{
    std::ostringstream out;
    // Six digits hide the rounding errors of float sums, so 0.3 does not appear with a tail of
    // further digits. Large numbers would change to exponent form (5000000 gives "5e+06"), which
    // is why whole numbers go through GlobalSettingsDecimal instead.
    out << value;
    return NarrowToWide(out.str());
}

std::u16string GlobalSettingsDecimal(int64_t value)
{
    return NarrowToWide(std::to_string(value));
}

// For texts whose content changes while the panel is in use. The text is brought forward again
// after the update, as Show does for the whole panel, so that it stays above the background
// picture.
void SetText(Text* text, const std::u16string& value)
{
    text->SetSourceText(value);
    text->Update();
    text->BringToFront();
}

void SetButtonDisabled(GraphicButton* button, bool disabled)
{
    button->SetDisabled(disabled);
    button->Update();
    button->BringToFront();
}

// A grid of at least rows x columns cells.
template <class T> bool HasCells(const Table<T>& grid, size_t rows, size_t columns)
{
    // The row count is tested first because the loop below indexes the rows. Rows may differ in
    // length, so each needed row is checked; surplus cells are accepted.
    if (grid.size() < rows)
        return false;
    for (size_t row = 0; row < rows; ++row)
        if (grid[row].size() < columns)
            return false;
    return true;
}

// Empties the grid before collecting, so that no pointers from an earlier layout remain in it.
template <class T> void Collect(GUIAdmin<T>& list, const char16_t* name, Table<T>& grid)
{
    grid.clear();
    CollectWidgetGrid(list, name, grid);
}

// The returned pointer refers to a variable of the light, so the caller must keep the holder alive
// for as long as it uses the colour. Null when there is no master light. Every row other than the
// ambient one selects the diffuse colour, so the caller has to check the row first.
NiColor* MasterLightColor(size_t row, std::shared_ptr<GameObject>& holder)
{
    holder = LIGHTSYSTEM().GetMasterLight();
    if (!holder)
        return nullptr;
    return holder->FindColorVariable(row == LEGlobalGameSettingsImpl::kRowAmbient ? AMBIENT
                                                                                  : DIFFUSE);
}
} // namespace

LEGlobalGameSettingsImpl::LEGlobalGameSettingsImpl()
{
    Reset();
}

LEGlobalGameSettingsImpl::~LEGlobalGameSettingsImpl() = default;

// Packs a grid cell into one number for a widget's user data: the row from bit 16 up, the column
// in bits 8 to 15 and the direction in bit 0. Row 1, column 2 with increase gives 65536 + 512 + 1
// = 66049. A column above 255 would spill into the row.
uint32_t LEGlobalGameSettingsImpl::CellWord(size_t row, size_t column, bool increase)
{
    return static_cast<uint32_t>(row * 65536 + column * 256 + (increase ? 1 : 0));
}

// Sets the edited values to defaults without touching widgets or systems. They last only until
// Refresh reads the real values, so these numbers matter mainly before the first Show.
void LEGlobalGameSettingsImpl::Reset()
{
    m_StartMoney = 5000000;
    m_MaxVisitors = 5000;
    m_Bounds[BoundTemperature] = {kTemperatureMin, kTemperatureMax};
    m_Bounds[BoundWind] = {0.0f, 1.0f};
    m_Bounds[BoundFog] = {0.0f, 1.0f};
    m_Weather = {0.0f, 1.0f};
}

// Replaces the folders that Refresh scans. An empty string keeps the default folder below the
// program's own, and a change takes effect at the next Refresh.
void LEGlobalGameSettingsImpl::SetScanFolders(std::string panorama, std::string ground,
                                              std::string music)
{
    m_PanoramaFolder = std::move(panorama);
    m_GroundFolder = std::move(ground);
    m_MusicFolder = std::move(music);
}

// Gathers every widget the other methods use and gives up at the first one missing. Those methods
// index the grids without checks of their own, so the sizes tested here are what makes their
// indexing valid. A new row or column must be added to these tests too.
bool LEGlobalGameSettingsImpl::FindWidgets(Layer& layer)
{
    m_Back = layer.FindPicture(u"environmentsettingsback");
    m_Exit = layer.FindGraphicButton(u"exit");
    m_Save = layer.FindGraphicButton(u"savebutton");
    m_Cancel = layer.FindGraphicButton(u"cancelbutton");
    if (!m_Back || !m_Exit || !m_Save || !m_Cancel)
        return false;
    auto& buttons = layer.GetGraphicButtons();
    auto& texts = layer.GetTexts();
    Collect(buttons, u"listpopup", m_ListPopUp);
    // In the bound grids the row selects minimum or maximum and the column is the Bound.
    // OnValueIncrease and OnValueDecrease decode their words in the same way.
    Collect(buttons, u"valueincrease", m_ValueIncrease);
    Collect(buttons, u"valuedecrease", m_ValueDecrease);
    // One row with two cells: column 0 belongs to the visitors and column 1 to the start money.
    Collect(buttons, u"valueincrease2", m_ValueIncrease2);
    Collect(buttons, u"valuedecrease2", m_ValueDecrease2);
    Collect(layer.GetScrollBars(), u"scroll", m_Scroll);
    // Every grid must hold the cells of the rows and values it serves.
    if (!HasCells(m_ListPopUp, 1, kRowCount) || !HasCells(m_ValueIncrease, 2, kBoundCount) ||
        !HasCells(m_ValueDecrease, 2, kBoundCount) || !HasCells(m_ValueIncrease2, 1, 2) ||
        !HasCells(m_ValueDecrease2, 1, 2) || !HasCells(m_Scroll, 2, 1))
        return false;
    m_Caption = layer.FindText(u"captiontext");
    m_SaveText = layer.FindText(u"save");
    m_CancelText = layer.FindText(u"cancel");
    if (!m_Caption || !m_SaveText || !m_CancelText)
        return false;
    for (size_t i = 0; i < 6; ++i)
        if (!(m_BoundLabels[i] = layer.FindText(kBoundNames[i])))
            return false;
    m_WeatherLabels = {layer.FindText(u"bestweather"), layer.FindText(u"worstweather")};
    // The value texts are found by the label's name plus a suffix, for example "mintempvalue", and
    // keep the order of kBoundNames.
    for (size_t i = 0; i < 6; ++i)
        if (!(m_BoundValues[i] = layer.FindText(std::u16string(kBoundNames[i]) + u"value")))
            return false;
    if (!m_WeatherLabels[0] || !m_WeatherLabels[1])
        return false;
    Collect(texts, u"popuptext", m_PopUpText);
    Collect(texts, u"popupvaluetext", m_PopUpValueText);
    if (!HasCells(m_PopUpText, 1, kRowCount) || !HasCells(m_PopUpValueText, 1, kRowCount))
        return false;
    m_MaxVisitorsLabel = layer.FindText(u"maxvisitors");
    m_MaxVisitorsValue = layer.FindText(u"maxvisitorsvalue");
    m_StartMoneyLabel = layer.FindText(u"startmoney");
    m_StartMoneyValue = layer.FindText(u"startmoneyvalue");
    if (!m_MaxVisitorsLabel || !m_MaxVisitorsValue || !m_StartMoneyLabel || !m_StartMoneyValue)
        return false;
    Collect(buttons, u"decrease", m_Decrease);
    Collect(buttons, u"increase", m_Increase);
    Collect(layer.GetScrollBars(), u"valuescroll", m_ValueScroll);
    if (!HasCells(m_Decrease, 1, kRowCount) || !HasCells(m_Increase, 1, kRowCount) ||
        !HasCells(m_ValueScroll, 1, kRowCount))
        return false;
    // Buttons and texts are looked up separately by type, so the same name "day" can serve for a
    // button here and for a text below.
    m_DayButton = layer.FindGraphicButton(u"day");
    m_MonthButton = layer.FindGraphicButton(u"month");
    m_YearButton = layer.FindGraphicButton(u"year");
    m_DateLabel = layer.FindText(u"date");
    m_DayText = layer.FindText(u"day");
    m_MonthText = layer.FindText(u"month");
    m_YearText = layer.FindText(u"year");
    if (!m_DayButton || !m_MonthButton || !m_YearButton || !m_DateLabel || !m_DayText ||
        !m_MonthText || !m_YearText)
        return false;
    const char16_t* components[3] = {u"red", u"green", u"blue"};
    for (size_t c = 0; c < 3; ++c)
    {
        // The first index is the colour component; inside each grid the cell is [0][row], with the
        // panel row as the column.
        Collect(buttons, components[c], m_ComponentButtons[c]);
        if (!HasCells(m_ComponentButtons[c], 1, kRowCount))
            return false;
    }
    for (size_t c = 0; c < 3; ++c)
    {
        Collect(texts, components[c], m_ComponentTexts[c]);
        if (!HasCells(m_ComponentTexts[c], 1, kRowCount))
            return false;
    }
    m_PrecipitationButton = layer.FindGraphicButton(u"precipitationfrequency");
    m_PrecipitationLabel = layer.FindText(u"precipitationfrequency");
    m_PrecipitationValue = layer.FindText(u"precipitationfrequencyvalue");
    return m_PrecipitationButton && m_PrecipitationLabel && m_PrecipitationValue;
}

// Starts by destroying an earlier panel, so it can be called again. On every failure it returns
// false with nothing left built. The order matters: widgets are found first, then bound, then
// given their pop-up lists, and the lists must be recorded before SetEntries can fill them.
bool LEGlobalGameSettingsImpl::Init()
{
    Destroy();
    if (!m_Layers.Load(kGlobalSettingsLayoutFile))
        return false;
    Layer& layer = *m_Layers.GetPanel();
    if (!FindWidgets(layer))
    {
        Destroy();
        return false;
    }
    layer.SetUseCaption(false);
    layer.SetUseCaptionExit(false);
    layer.Update();

    m_Cancel->AddEventHandler(GUIBase::EventLeftClick, [this] { OnCancel(); });
    m_Exit->AddEventHandler(GUIBase::EventLeftClick, [this] { OnCancel(); });
    m_Save->AddEventHandler(GUIBase::EventLeftClick, [this] { OnSave(); });

    // Binds one handler to a whole grid. The cell word in the user data tells the handler which
    // button was used, and the repeat event makes a held button go on stepping.
    const auto bindCells = [this](Table<GraphicButton>& grid, bool increase,
                                  void (LEGlobalGameSettingsImpl::*handler)(GUIBase*))
    {
        for (size_t row = 0; row < grid.size(); ++row)
            for (size_t column = 0; column < grid[row].size(); ++column)
            {
                GraphicButton* button = grid[row][column];
                button->SetUserData(CellWord(row, column, increase));
                for (const int32_t event : {GUIBase::EventLeftPressed, GUIBase::EventLeftRepeat})
                    button->AddEventHandlerWithSender(
                        event, [this, handler](GUIBase* sender) { (this->*handler)(sender); });
            }
    };
    // The direction bit stays 0 in these four grids because each direction has its own handler.
    // Only the goods buttons share a handler and need the bit.
    bindCells(m_ValueIncrease, false, &LEGlobalGameSettingsImpl::OnValueIncrease);
    bindCells(m_ValueDecrease, false, &LEGlobalGameSettingsImpl::OnValueDecrease);
    bindCells(m_ValueIncrease2, false, &LEGlobalGameSettingsImpl::OnValueIncrease2);
    bindCells(m_ValueDecrease2, false, &LEGlobalGameSettingsImpl::OnValueDecrease2);
    bindCells(m_Increase, true, &LEGlobalGameSettingsImpl::OnGoodsButton);
    bindCells(m_Decrease, false, &LEGlobalGameSettingsImpl::OnGoodsButton);

    SetUpTexts();
    // Rows up to the music row choose a file and the goods rows have plus and minus buttons. What
    // remains, the sky, ambient and diffuse rows, gets the colour widgets.
    for (size_t row = 0; row < kRowCount; ++row)
        SetRowKind(row, row <= kRowMusic ? KindFile
                        : (row >= kRowFirstGood && row <= kRowLastGood) ? KindGoods
                                                                        : KindColor);

    for (size_t row = 0; row < m_Scroll.size(); ++row)
        for (size_t column = 0; column < m_Scroll[row].size(); ++column)
        {
            ScrollBar* bar = m_Scroll[row][column];
            bar->SetUserData(CellWord(row, column));
            bar->AddEventHandlerWithSender(GUIBase::EventMoved,
                                           [this](GUIBase* sender) { OnWeatherSlider(sender); });
            bar->SetAdjustment(0); // horizontal
            // The bar works in whole percent while m_Weather holds fractions. OnWeatherSlider
            // divides by 100 and UpdateWeatherSliders multiplies by it.
            bar->SetThumbRange(0, 100);
            bar->SetThumbStep(1);
            bar->SetArrowStep(1);
            bar->SetPageStep(10);
            bar->Update();
        }

    // Makes an entry for each cell of the grid, not only for the three file rows. The others stay
    // without entries, and UpdateFileButtons disables their buttons.
    CreatePopUpGrid(m_ListPopUp, m_FilePopUps, &LEGlobalGameSettingsImpl::OnFileChosen);
    // The date and precipitation handlers serve one list each and ignore the sender, so their cell
    // word is simply 0.
    m_DayPopUp = CreatePopUpList(*m_DayButton, 0, &LEGlobalGameSettingsImpl::OnDayChosen);
    m_MonthPopUp = CreatePopUpList(*m_MonthButton, 0, &LEGlobalGameSettingsImpl::OnMonthChosen);
    m_YearPopUp = CreatePopUpList(*m_YearButton, 0, &LEGlobalGameSettingsImpl::OnYearChosen);
    // The word carries a cell but no colour component, so each component needs a handler of its
    // own.
    CreatePopUpGrid(m_ComponentButtons[0], m_ComponentPopUps[0], &LEGlobalGameSettingsImpl::OnRedChosen);
    CreatePopUpGrid(m_ComponentButtons[1], m_ComponentPopUps[1], &LEGlobalGameSettingsImpl::OnGreenChosen);
    CreatePopUpGrid(m_ComponentButtons[2], m_ComponentPopUps[2], &LEGlobalGameSettingsImpl::OnBlueChosen);
    m_PrecipitationPopUp = CreatePopUpList(*m_PrecipitationButton, 0, &LEGlobalGameSettingsImpl::OnPrecipitationChosen);
    // Every list has the same layout: the first one built tells whether it loads.
    if (!PopUpAt(0))
    {
        Destroy();
        return false;
    }
    for (const auto& indexes : m_ComponentPopUps)
        FillColorPopUps(indexes);

    LanguageImpl& language = LANGUAGE();
    std::vector<PopUpEntry> days;
    // Every month is offered 30 days. The third field is the number that OnDayChosen later reads
    // back, independent of the text shown.
    for (int32_t d = 1; d <= 30; ++d)
        days.push_back({GlobalSettingsDecimal(d), u"", d});
    SetEntries(m_DayPopUp, std::move(days));
    // The selected folder is state shared by all users of the language system, so it has to be
    // chosen again before each group of lookups.
    language.SelectFolder(u"Global");
    std::vector<PopUpEntry> months;
    for (int32_t m = 1; m <= 12; ++m)
        months.push_back({language.GetText(u"Month" + GlobalSettingsDecimal(m)), u"", m});
    SetEntries(m_MonthPopUp, std::move(months));
    std::vector<PopUpEntry> years;
    // Years below 10 get a leading zero in the text only: "07" carries the value 7.
    for (int32_t y = 0; y <= 99; ++y)
        years.push_back({(y < 10 ? u"0" : u"") + GlobalSettingsDecimal(y), u"", y});
    SetEntries(m_YearPopUp, std::move(years));
    language.SelectFolder(kPrecipitationFolder);
    std::vector<PopUpEntry> frequencies;
    // The loop index is stored as the value, so a choice leads straight to a frequency from 0 to 4
    // without searching the labels.
    for (int32_t i = 0; i < 5; ++i)
        frequencies.push_back({language.GetText(kPrecipitationLabels[i]),
                               language.GetHint(kPrecipitationLabels[i]), i});
    SetEntries(m_PrecipitationPopUp, std::move(frequencies));
    return true;
}

// Sets the fixed labels and the alignment of all texts. The changing values are only aligned or
// blanked here; the Update methods write them when the panel is refreshed.
void LEGlobalGameSettingsImpl::SetUpTexts()
{
    LanguageImpl& language = LANGUAGE();
    language.SelectFolder(u"Global");
    for (const auto& [text, label] :
         {std::pair{m_SaveText, u"Save"}, std::pair{m_CancelText, u"Cancel"}})
    {
        text->SetSourceText(language.GetText(label));
        text->SetTextAlignment(kGlobalSettingsCentred);
        text->SetTextColor(0, 0, 0, 255);
        text->Update();
    }
    language.SelectFolder(kFolder);
    // Looks the name up in whichever folder is selected at the time of the call. It is valid here
    // because nothing after this point selects another folder.
    const auto label = [&](Text* text, const std::u16string& name, uint8_t alignment)
    {
        text->SetSourceText(language.GetText(name));
        text->SetTextAlignment(alignment);
        text->Update();
    };
    label(m_Caption, u"captiontext", kGlobalSettingsLeftCentred);
    for (size_t i = 0; i < 6; ++i)
        label(m_BoundLabels[i], kBoundNames[i], kGlobalSettingsLeftCentred);
    label(m_WeatherLabels[0], u"bestweather", kGlobalSettingsLeftCentred);
    label(m_WeatherLabels[1], u"worstweather", kGlobalSettingsLeftCentred);
    label(m_PrecipitationLabel, u"PrecipitationFrequency", kGlobalSettingsLeftCentred);
    // No Update is needed yet: SetText updates these texts when it writes their first value.
    for (Text* value : m_BoundValues)
        value->SetTextAlignment(kGlobalSettingsRightCentred);
    for (Text* value : {m_MaxVisitorsValue, m_StartMoneyValue, m_PrecipitationValue})
        value->SetTextAlignment(kGlobalSettingsRightCentred);
    label(m_DateLabel, u"Date", kGlobalSettingsLeftCentred);
    for (Text* text : {m_DayText, m_MonthText, m_YearText})
        text->SetTextAlignment(kGlobalSettingsCentred);
    for (const Table<Text>* grid : {&m_PopUpText, &m_PopUpValueText, &m_ComponentTexts[0],
                                    &m_ComponentTexts[1], &m_ComponentTexts[2]})
        for (const auto& row : *grid)
            for (Text* text : row)
                text->SetTextAlignment(kGlobalSettingsLeftCentred);
    for (Text* text : m_PopUpValueText[0])
    {
        text->SetSourceText(u"");
        text->Update();
    }
    for (size_t row = 0; row < kRowCount; ++row)
        label(m_PopUpText[0][row], kRowLabels[row], kGlobalSettingsLeftCentred);
    label(m_MaxVisitorsLabel, u"maxvisitors", kGlobalSettingsLeftCentred);
    label(m_StartMoneyLabel, u"startmoney", kGlobalSettingsLeftCentred);
}

// The layout holds the widgets of every kind for every row, and this shows only those that fit.
// The hidden ones still exist and remain bound, which is why the handlers check the row they
// decode.
void LEGlobalGameSettingsImpl::SetRowKind(size_t row, RowKind kind)
{
    const auto shown = [](GUIBase* widget, bool visible)
    {
        widget->SetVisible(visible);
        widget->Update();
    };
    shown(m_ListPopUp[0][row], kind == KindFile);
    shown(m_PopUpValueText[0][row], kind != KindColor);
    shown(m_Increase[0][row], kind == KindGoods);
    shown(m_Decrease[0][row], kind == KindGoods);
    // The value scroll bars stay hidden for all three kinds.
    shown(m_ValueScroll[0][row], false);
    for (size_t c = 0; c < 3; ++c)
    {
        shown(m_ComponentButtons[c][0][row], kind == KindColor);
        shown(m_ComponentTexts[c][0][row], kind == KindColor);
    }
}

// Only records what is needed to build the list; PopUpAt does the building. The button's user data
// becomes the index into m_PopUps, while the cell word waits in the entry and later goes to the
// list's layer. The two numbers must not be confused: button handlers read an index, choice
// handlers a cell word.
int32_t LEGlobalGameSettingsImpl::CreatePopUpList(GraphicButton& button, uint32_t word,
                                                  void (LEGlobalGameSettingsImpl::*chosen)(GUIBase*))
{
    PopUp entry;
    entry.button = &button;
    entry.word = word;
    entry.chosen = chosen;
    const auto index = static_cast<int32_t>(m_PopUps.size());
    button.SetUserData(static_cast<uint32_t>(index));
    button.AddEventHandlerWithSender(GUIBase::EventLeftClick,
                                     [this](GUIBase* sender) { TogglePopUp(sender); });
    // As a toggle the button keeps a checked state, from which TogglePopUp decides whether to open
    // or close.
    button.SetButtonType(ButtonBase::TypeToggle);
    // Callers keep the index rather than a pointer, because a growing vector may move its entries.
    m_PopUps.push_back(std::move(entry));
    return index;
}

// Stores the list indexes row by row. For the one-row grids used here the position in the result
// equals the panel row, and the choice handlers rely on that.
void LEGlobalGameSettingsImpl::CreatePopUpGrid(const Table<GraphicButton>& grid,
                                               std::vector<int32_t>& indexes,
                                               void (LEGlobalGameSettingsImpl::*chosen)(GUIBase*))
{
    indexes.clear();
    for (size_t row = 0; row < grid.size(); ++row)
        for (size_t column = 0; column < grid[row].size(); ++column)
            indexes.push_back(CreatePopUpList(*grid[row][column], CellWord(row, column), chosen));
}

void LEGlobalGameSettingsImpl::FillColorPopUps(const std::vector<int32_t>& indexes)
{
    std::vector<PopUpEntry> components;
    // The step builds up a small float error: ten additions give slightly more than 1 and the
    // eleventh lands just above 1.1f. The loop therefore ends after the eleven entries 0, 0.1 and
    // so on to 1.
    for (float x = 0.0f; x < 1.1f; x += 0.1f)
        components.push_back({StreamText(x), u"", 0});
    // Each list gets its own copy, since SetEntries takes the entries over.
    for (const int32_t index : indexes)
        SetEntries(index, components);
}

// Replaces a list's entries whether or not the list has been built. Before that they wait in the
// record and PopUpAt adds them later; afterwards they go straight into the widget. An index out of
// range, such as -1, does nothing.
void LEGlobalGameSettingsImpl::SetEntries(int32_t index, std::vector<PopUpEntry> entries)
{
    if (index < 0 || size_t(index) >= m_PopUps.size())
        return;
    PopUp& popUp = m_PopUps[size_t(index)];
    if (!popUp.list)
    {
        popUp.entries = std::move(entries);
        return;
    }
    popUp.list->ClearEntries();
    for (const PopUpEntry& entry : entries)
        popUp.list->AddEntry(entry.text, entry.label, entry.value);
}

// Counts in whichever place the entries are held, so asking does not force the list to be built.
size_t LEGlobalGameSettingsImpl::EntryCount(int32_t index) const
{
    if (index < 0 || size_t(index) >= m_PopUps.size())
        return 0;
    const PopUp& popUp = m_PopUps[size_t(index)];
    return popUp.list ? popUp.list->GetEntryCount() : popUp.entries.size();
}

// Returns the list and builds it on the first request. The list belongs to m_PopUps, so the
// pointer ends with Destroy. Null means a bad index or a layout that could not be placed; in the
// second case the record is unchanged and the next call tries again.
PopUpList* LEGlobalGameSettingsImpl::PopUpAt(int32_t index)
{
    if (index < 0 || size_t(index) >= m_PopUps.size())
        return nullptr;
    PopUp& popUp = m_PopUps[size_t(index)];
    if (popUp.list)
        return popUp.list.get();
    auto list = std::make_unique<PopUpList>();
    if (!PlacePopUpList(*list, *popUp.button, kGlobalSettingsPopupLayout,
                        kGlobalSettingsPopupFolder))
        return nullptr;
    Layer* listLayer = list->GetListLayer();
    // The choice event is sent by the list's layer, not by the button, so the layer has to carry
    // the cell word that the handler decodes.
    listLayer->SetUserData(popUp.word);
    // The handler pointer is copied into the lambda, because a reference to the record could
    // dangle once m_PopUps grows.
    listLayer->AddEventHandlerWithSender(
        GUIBase::EventMoved,
        [this, chosen = popUp.chosen](GUIBase* sender) { (this->*chosen)(sender); });
    for (const PopUpEntry& entry : popUp.entries)
        list->AddEntry(entry.text, entry.label, entry.value);
    // The widget now has the entries, so the waiting copies are dropped. From here on SetEntries
    // and EntryCount go by the list.
    popUp.entries = {};
    popUp.list = std::move(list);
    return popUp.list.get();
}

// User data alone does not prove that a button has a list, since the step buttons keep cell words
// there. The first value button holds 0, which would also be the index of the first list, so the
// recorded button is compared as well.
PopUpList* LEGlobalGameSettingsImpl::GetPopUpOf(GUIBase* button)
{
    if (!button)
        return nullptr;
    const uint32_t index = button->GetUserData();
    if (index >= m_PopUps.size() || m_PopUps[index].button != button)
        return nullptr;
    return PopUpAt(static_cast<int32_t>(index));
}

// These getters build their list if it does not exist yet. Their indexes are -1 after Destroy,
// which PopUpAt answers with null.
PopUpList* LEGlobalGameSettingsImpl::GetDayPopUp() { return PopUpAt(m_DayPopUp); }
PopUpList* LEGlobalGameSettingsImpl::GetMonthPopUp() { return PopUpAt(m_MonthPopUp); }
PopUpList* LEGlobalGameSettingsImpl::GetYearPopUp() { return PopUpAt(m_YearPopUp); }
PopUpList* LEGlobalGameSettingsImpl::GetPrecipitationPopUp()
{
    return PopUpAt(m_PrecipitationPopUp);
}

// Refreshes on every call, so edits that were not saved are replaced by the systems' current
// values.
void LEGlobalGameSettingsImpl::Show()
{
    Layer* layer = m_Layers.GetPanel();
    if (!layer)
        return;
    m_Layers.SetShown(true);
    Refresh();
    layer->Update();
    // The background picture comes first so that everything raised after it lies in front of it. A
    // new widget has to be added to one of these groups.
    for (GUIBase* widget : std::initializer_list<GUIBase*>{
             m_Back, m_Exit, m_Save, m_Cancel, m_Caption, m_SaveText, m_CancelText,
             m_MaxVisitorsLabel, m_MaxVisitorsValue, m_StartMoneyLabel, m_StartMoneyValue,
             m_DayButton, m_MonthButton, m_YearButton, m_DateLabel, m_DayText, m_MonthText,
             m_YearText, m_PrecipitationButton, m_PrecipitationLabel, m_PrecipitationValue})
        widget->BringToFront();
    for (auto* texts : {&m_BoundLabels, &m_BoundValues})
        for (Text* text : *texts)
            text->BringToFront();
    for (Text* text : m_WeatherLabels)
        text->BringToFront();
    const auto front = [](const auto& grid)
    {
        for (const auto& row : grid)
            for (auto* widget : row)
                widget->BringToFront();
    };
    for (const Table<GraphicButton>* grid :
         {&m_ListPopUp, &m_ValueIncrease, &m_ValueDecrease, &m_ValueIncrease2, &m_ValueDecrease2,
          &m_Decrease, &m_Increase, &m_ComponentButtons[0], &m_ComponentButtons[1],
          &m_ComponentButtons[2]})
        front(*grid);
    for (const Table<Text>* grid : {&m_PopUpText, &m_PopUpValueText, &m_ComponentTexts[0],
                                    &m_ComponentTexts[1], &m_ComponentTexts[2]})
        front(*grid);
    front(m_Scroll);
    // A list not built yet comes to the front when it is first opened.
    for (const int32_t index : m_FilePopUps)
        if (PopUpList* list = m_PopUps[size_t(index)].list.get())
            list->ShowAll();
}

// File lists are closed along with the panel; one that has not been built has nothing to close and
// is skipped.
void LEGlobalGameSettingsImpl::Hide()
{
    if (!m_Layers.GetPanel())
        return;
    m_Layers.SetShown(false);
    for (const int32_t index : m_FilePopUps)
        if (PopUpList* list = m_PopUps[size_t(index)].list.get())
            list->Close();
}

// Removes the panel and its lists and returns to the state before Init. The built lists are
// destroyed before their records are cleared. The grids are emptied because their pointers refer
// to widgets of the removed layout, and an empty grid makes the widget getters return null. The
// single widget pointers are not cleared, so Show and Refresh check for the panel first.
void LEGlobalGameSettingsImpl::Destroy()
{
    m_Layers.Remove();
    for (PopUp& entry : m_PopUps)
        if (entry.list)
            entry.list->Destroy();
    m_PopUps.clear();
    m_FilePopUps.clear();
    for (auto& indexes : m_ComponentPopUps)
        indexes.clear();
    // With -1, PopUpAt, SetEntries and EntryCount treat the lists as absent.
    m_DayPopUp = m_MonthPopUp = m_YearPopUp = m_PrecipitationPopUp = -1;
    for (Table<GraphicButton>* grid :
         {&m_ListPopUp, &m_ValueIncrease, &m_ValueDecrease, &m_ValueIncrease2, &m_ValueDecrease2,
          &m_Decrease, &m_Increase, &m_ComponentButtons[0], &m_ComponentButtons[1],
          &m_ComponentButtons[2]})
        grid->clear();
    for (Table<Text>* grid : {&m_PopUpText, &m_PopUpValueText, &m_ComponentTexts[0],
                              &m_ComponentTexts[1], &m_ComponentTexts[2]})
        grid->clear();
    m_Scroll.clear();
    m_ValueScroll.clear();
    Reset();
}

// ---- refresh -------------------------------------------------------------------------------

std::set<std::string> LEGlobalGameSettingsImpl::ScanFolder(const std::string& folder)
{
    // The qualification is needed: inside the class the plain name means this very method, and the
    // call would recurse without end.
    return editorpanel::ScanFolder(folder);
}

// The names come from a set, so the list is sorted and free of duplicates. The row is used as the
// position in m_FilePopUps, and nothing happens while that is empty.
void LEGlobalGameSettingsImpl::FillFilePopUp(size_t row, const std::set<std::string>& names)
{
    if (row >= m_FilePopUps.size())
        return;
    std::vector<PopUpEntry> entries;
    for (const std::string& name : names)
        entries.push_back({NarrowToWide(name), u"", 0});
    SetEntries(m_FilePopUps[row], std::move(entries));
}

// A button is disabled while its list would open empty, for instance when the scanned folder held
// no files. Goods and colour rows have no file entries, so their hidden buttons are disabled too.
void LEGlobalGameSettingsImpl::UpdateFileButtons()
{
    for (size_t column = 0; column < m_FilePopUps.size(); ++column)
        SetButtonDisabled(m_PopUps[size_t(m_FilePopUps[column])].button,
                          EntryCount(m_FilePopUps[column]) == 0);
}

// Brings the whole panel in line with the systems and changes none of them. Values edited but not
// saved are lost here. Without a loaded panel it returns at once, since the widgets would not
// exist.
void LEGlobalGameSettingsImpl::Refresh()
{
    if (!m_Layers.GetPanel())
        return;
    const std::string program = shell::ExecutableFolder() + "\\";
    m_Panoramas = ScanFolder(m_PanoramaFolder.empty() ? program + "Cast\\Environment\\high"
                                                      : m_PanoramaFolder);
    m_Grounds = ScanFolder(m_GroundFolder.empty() ? program + "Init\\Ground" : m_GroundFolder);
    m_Music = ScanFolder(m_MusicFolder.empty() ? program + "Audio\\Music" : m_MusicFolder);
    FillFilePopUp(kRowPanorama, m_Panoramas);
    FillFilePopUp(kRowGround, m_Grounds);
    FillFilePopUp(kRowMusic, m_Music);

    // The folder is required by the calls but not shown; only the file name appears in the row.
    std::string name, folder;
    EXTERIORAREA().GetPanoramaTexture(name, folder);
    SetText(m_PopUpValueText[0][kRowPanorama], NarrowToWide(name));
    EXTERIORAREA().GetGroundTexture(name, folder);
    SetText(m_PopUpValueText[0][kRowGround], NarrowToWide(name));
    SetText(m_PopUpValueText[0][kRowMusic], NarrowToWide(AUDIOSYSTEM().GetCurrentMusicName()));
    // Must follow the three FillFilePopUp calls, because it looks at the number of entries they
    // left.
    UpdateFileButtons();

    // Has to run before the Update calls for bounds, weather, visitors and money, which display
    // the members and not the systems.
    ReadSystemValues();
    UpdateTemperature();
    UpdateWind();
    UpdateFog();
    UpdateWeatherSliders();
    UpdateMaxVisitors();
    UpdateStartMoney();
    UpdateGoods();
    UpdateDate();
    UpdateColors();
    UpdatePrecipitation();
}

// The counterpart of ApplySystemValues. A setting added to one must be added to the other, or
// saving would write a default or lose the edit.
void LEGlobalGameSettingsImpl::ReadSystemValues()
{
    m_StartMoney = ECOSIM().GetMoneyAccount();
    CAIWeatherSystemImpl& weather = AIWEATHERSYSTEM();
    for (int bound = 0; bound < kBoundCount; ++bound)
        for (int minmax = 0; minmax < 2; ++minmax)
            m_Bounds[bound][minmax] = weather.GetSetting(kBoundKeys[bound][minmax]);
    m_Weather[0] = weather.GetSetting(names::WeatherMinWeather);
    m_Weather[1] = weather.GetSetting(names::WeatherMaxWeather);
    const int32_t visitors = STATISTIC().GetMaxVisitors();
    // A negative count is raised to 0 before the conversion, because -1 would otherwise become
    // 4294967295 as an unsigned number.
    m_MaxVisitors = static_cast<uint32_t>(std::max(visitors, 0));
}

// Writes all edited values, including unchanged ones, so a system value that changed after the
// last Refresh is overwritten with the one held here.
void LEGlobalGameSettingsImpl::ApplySystemValues()
{
    ECOSIM().SetMoneyAccount(m_StartMoney);
    CAIWeatherSystemImpl& weather = AIWEATHERSYSTEM();
    // GetSetting is assigned to here, so it yields access to the stored setting itself and no
    // separate setter is needed.
    for (int bound = 0; bound < kBoundCount; ++bound)
        for (int minmax = 0; minmax < 2; ++minmax)
            weather.GetSetting(kBoundKeys[bound][minmax]) = m_Bounds[bound][minmax];
    weather.GetSetting(names::WeatherMinWeather) = m_Weather[0];
    weather.GetSetting(names::WeatherMaxWeather) = m_Weather[1];
    STATISTIC().SetMaxVisitors(static_cast<int32_t>(m_MaxVisitors));
}

// ---- displays ------------------------------------------------------------------------------

void LEGlobalGameSettingsImpl::UpdateBound(Bound bound)
{
    // The same limits as in OnValueIncrease and OnValueDecrease. They have to agree, because the
    // buttons are disabled on reaching exactly these values.
    const float floor = bound == BoundTemperature ? kTemperatureMin : 0.0f;
    const float ceiling = bound == BoundTemperature ? kTemperatureMax : 1.0f;
    std::u16string suffix;
    if (bound != BoundTemperature)
    {
        LANGUAGE().SelectFolder(u"Global");
        suffix = LANGUAGE().GetText(u"Percent");
    }
    for (int minmax = 0; minmax < 2; ++minmax)
    {
        const float value = m_Bounds[bound][minmax];
        // Temperatures are shown as they are and fractions as percent, so a wind bound of 0.5
        // reads 50 with the suffix. The fraction is cut towards zero: a temperature of -3.5 reads
        // -3.
        const double shown = bound == BoundTemperature ? value : value * 100.0;
        SetText(m_BoundValues[size_t(bound * 2 + minmax)],
                GlobalSettingsDecimal(static_cast<int64_t>(std::trunc(shown))) + suffix);
        // The exact float comparison works for stepped values because the handlers assign the
        // limit itself once a step reaches or passes it.
        SetButtonDisabled(m_ValueIncrease[size_t(minmax)][size_t(bound)], value == ceiling);
        SetButtonDisabled(m_ValueDecrease[size_t(minmax)][size_t(bound)], value == floor);
    }
}

void LEGlobalGameSettingsImpl::UpdateTemperature() { UpdateBound(BoundTemperature); }
void LEGlobalGameSettingsImpl::UpdateWind() { UpdateBound(BoundWind); }
void LEGlobalGameSettingsImpl::UpdateFog() { UpdateBound(BoundFog); }

// Sets both bars even if only one value changed, since OnWeatherSlider may have moved the other
// one along.
void LEGlobalGameSettingsImpl::UpdateWeatherSliders()
{
    for (int minmax = 0; minmax < 2; ++minmax)
    {
        ScrollBar* bar = m_Scroll[size_t(minmax)][0];
        bar->SetThumbPos(static_cast<int32_t>(m_Weather[size_t(minmax)] * 100.0f));
        bar->Update();
        bar->BringToFront();
    }
}

void LEGlobalGameSettingsImpl::UpdateMaxVisitors()
{
    SetText(m_MaxVisitorsValue, GlobalSettingsDecimal(m_MaxVisitors));
    // Uses >= because a count read from the statistics may already lie above the panel's limit.
    SetButtonDisabled(m_ValueIncrease2[0][0], m_MaxVisitors >= kVisitorsMax);
    SetButtonDisabled(m_ValueDecrease2[0][0], m_MaxVisitors == 0);
}

void LEGlobalGameSettingsImpl::UpdateStartMoney()
{
    SetText(m_StartMoneyValue, GlobalSettingsDecimal(m_StartMoney));
    // Both comparisons include values beyond the limits, as the account read from the economy can
    // be outside the range this panel steps through.
    SetButtonDisabled(m_ValueIncrease2[0][1], m_StartMoney >= kMoneyMax);
    SetButtonDisabled(m_ValueDecrease2[0][1], m_StartMoney <= kMoneyMin);
}

void LEGlobalGameSettingsImpl::UpdateGoods()
{
    // Reads the live stock each time, as goods are not held in a member. The index selects the
    // good and, counted from the first goods row, its text.
    for (size_t i = 0; i < 8; ++i)
        SetText(m_PopUpValueText[0][kRowFirstGood + i], StreamText(ECOSIM().GetStock(kGoods[i])));
}

// Shows what the date system holds now, so the handlers call it after SetDate instead of writing
// the chosen value themselves.
void LEGlobalGameSettingsImpl::UpdateDate()
{
    const GlobalDateImpl& date = GLOBALDATE();
    SetText(m_DayText, GlobalSettingsDecimal(date.GetDay()));
    LANGUAGE().SelectFolder(u"Global");
    SetText(m_MonthText, LANGUAGE().GetText(u"Month" + GlobalSettingsDecimal(date.GetMonth())));
    SetText(m_YearText, GlobalSettingsDecimal(date.GetYear()));
}

void LEGlobalGameSettingsImpl::UpdateColors()
{
    const NiColorA& sky = EXTERIORAREA().GetSkydomeColor();
    const NiColor& ambient = LIGHTSYSTEM().GetMasterAmbient();
    const NiColor& diffuse = LIGHTSYSTEM().GetMasterDiffuse();
    const std::pair<size_t, std::array<float, 3>> rows[] = {
        {kRowSky, {sky.r, sky.g, sky.b}},
        {kRowAmbient, {ambient.r, ambient.g, ambient.b}},
        {kRowDiffuse, {diffuse.r, diffuse.g, diffuse.b}}};
    for (const auto& [row, components] : rows)
        for (size_t c = 0; c < 3; ++c)
            SetText(m_ComponentTexts[c][0][row], StreamText(components[c]));
}

void LEGlobalGameSettingsImpl::UpdatePrecipitation()
{
    const int32_t frequency = AIWEATHERSYSTEM().GetRainFrequency();
    LANGUAGE().SelectFolder(kPrecipitationFolder);
    // A frequency outside 0 to 4 has no label, so its number is shown instead of indexing past the
    // table.
    SetText(m_PrecipitationValue, frequency >= 0 && frequency < 5
                                      ? LANGUAGE().GetText(kPrecipitationLabels[frequency])
                                      : GlobalSettingsDecimal(frequency));
}

// ---- handlers ------------------------------------------------------------------------------

void LEGlobalGameSettingsImpl::OnCancel()
{
    // Only fires the cancel event and leaves the closing to its handler. The edited members are
    // neither applied nor reset; the next Refresh overwrites them.
    if (Layer* layer = m_Layers.GetPanel())
        layer->FireEvent(GUIBase::EventCancel);
}

// The values are applied first, then the panel takes the same way out as for Cancel.
void LEGlobalGameSettingsImpl::OnSave()
{
    ApplySystemValues();
    OnCancel();
}

// Raises one bound by a step and keeps minimum <= maximum. The word's row selects minimum or
// maximum and its column the bound.
void LEGlobalGameSettingsImpl::OnValueIncrease(GUIBase* sender)
{
    const size_t minmax = WordRow(sender->GetUserData());
    const size_t bound = WordColumn(sender->GetUserData());
    if (minmax > 1 || bound >= kBoundCount)
        return;
    const float step = bound == BoundTemperature ? 1.0f : kFractionStep;
    const float ceiling = bound == BoundTemperature ? kTemperatureMax : 1.0f;
    auto& pair = m_Bounds[bound];
    const float raised = pair[minmax] + step;
    pair[minmax] = raised < ceiling ? raised : ceiling;
    // Only a raised minimum can pass the maximum, which is then pulled along: with both wind
    // bounds at 0.5, raising the minimum takes both to 0.51.
    if (minmax == 0)
        pair[1] = std::max(pair[1], pair[0]);
    // Redraws both ends of the range, because the partner may have moved as well.
    UpdateBound(Bound(bound));
}

// The mirror image of OnValueIncrease: a lowered maximum pushes the minimum down with it, while a
// lowered minimum cannot break the order.
void LEGlobalGameSettingsImpl::OnValueDecrease(GUIBase* sender)
{
    const size_t minmax = WordRow(sender->GetUserData());
    const size_t bound = WordColumn(sender->GetUserData());
    if (minmax > 1 || bound >= kBoundCount)
        return;
    const float step = bound == BoundTemperature ? 1.0f : kFractionStep;
    const float floor = bound == BoundTemperature ? kTemperatureMin : 0.0f;
    auto& pair = m_Bounds[bound];
    const float lowered = pair[minmax] - step;
    pair[minmax] = lowered > floor ? lowered : floor;
    if (minmax == 1)
        pair[0] = std::min(pair[0], pair[1]);
    UpdateBound(Bound(bound));
}

// One handler for two quantities: column 0 of the word means the visitors, any other column the
// start money. Both stop exactly at their upper limit.
void LEGlobalGameSettingsImpl::OnValueIncrease2(GUIBase* sender)
{
    if (WordColumn(sender->GetUserData()) == 0)
    {
        const uint32_t raised = m_MaxVisitors + kVisitorsStep;
        m_MaxVisitors = raised < kVisitorsMax ? raised : kVisitorsMax;
        UpdateMaxVisitors();
    }
    else
    {
        const int64_t raised = m_StartMoney + kMoneyStep;
        // For whole numbers this is the same as raised >= kMoneyMax.
        m_StartMoney = raised > kMoneyMax - 1 ? kMoneyMax : raised;
        UpdateStartMoney();
    }
}

void LEGlobalGameSettingsImpl::OnValueDecrease2(GUIBase* sender)
{
    if (WordColumn(sender->GetUserData()) == 0)
    {
        // Compared before subtracting because the count is unsigned: a difference below zero would
        // wrap to a huge number instead of stopping at 0.
        m_MaxVisitors = m_MaxVisitors > kVisitorsStep ? m_MaxVisitors - kVisitorsStep : 0;
        UpdateMaxVisitors();
    }
    else
    {
        // The money is signed, so it can be subtracted first and then held at kMoneyMin.
        const int64_t lowered = m_StartMoney - kMoneyStep;
        m_StartMoney = lowered <= kMoneyMin ? kMoneyMin : lowered;
        UpdateStartMoney();
    }
}

void LEGlobalGameSettingsImpl::OnWeatherSlider(GUIBase* sender)
{
    const size_t minmax = WordRow(sender->GetUserData());
    if (minmax > 1)
        return;
    const ScrollBar* bar = m_Scroll[minmax][0];
    // Thumb position 70 becomes 0.7. The bar is taken from the grid by the decoded row, not by
    // casting the sender.
    m_Weather[minmax] = static_cast<float>(bar->GetThumbPos()) / 100.0f;
    // Keeps the first value at or below the second by moving the partner. With 0.2 and 0.4,
    // dragging the first to 0.7 sets both to 0.7, and dragging the second to 0.1 sets both to 0.1.
    if (minmax == 0)
        m_Weather[1] = std::max(m_Weather[1], m_Weather[0]);
    else
        m_Weather[0] = std::min(m_Weather[0], m_Weather[1]);
    UpdateWeatherSliders();
}

// Changes the stock in the economy at once by 10 per event, without waiting for Save. Holding the
// button repeats the step.
void LEGlobalGameSettingsImpl::OnGoodsButton(GUIBase* sender)
{
    const uint32_t word = sender->GetUserData();
    // The goods grid has one row, so the panel row is in the column part of the word. The grid has
    // cells for the other rows too, and these are turned away by the range check.
    const size_t row = WordColumn(word);
    if (row < kRowFirstGood || row > kRowLastGood)
        return;
    // Row 6 is two below the first goods row and so selects kGoods[2], the fruit.
    const EcoSimImpl::Good good = kGoods[row - kRowFirstGood];
    EcoSimImpl& ecosim = ECOSIM();
    if (word & 1)
        ecosim.Add(good, 10.0f);
    else
        ecosim.Consume(good, 10.0f);
    ecosim.ResetMonthlyAccounts();
    UpdateGoods();
}

// Opens or closes the list according to the button's checked state. The list is built here on the
// first click, and a failed build leaves the click without effect.
void LEGlobalGameSettingsImpl::TogglePopUp(GUIBase* sender)
{
    PopUpList* list = GetPopUpOf(sender);
    if (!list)
        return;
    if (m_PopUps[sender->GetUserData()].button->IsChecked())
    {
        // In front of the panel, which may have come forward since the list was made.
        list->ShowAll();
        list->Open();
    }
    else
        list->Close();
}

// Needed after each choice: with the button still checked, the next click would uncheck it and
// close the list instead of opening it.
void LEGlobalGameSettingsImpl::UncheckPopUpButton(GraphicButton* button)
{
    button->SetChecked(false);
    button->Update();
    button->BringToFront();
}

// The sender is the list's layer, whose word names the cell. The choice takes effect immediately
// and is not undone by Cancel.
void LEGlobalGameSettingsImpl::OnFileChosen(GUIBase* sender)
{
    const size_t row = WordColumn(sender->GetUserData());
    if (row > kRowMusic || row >= m_FilePopUps.size())
        return;
    const PopUp& entry = m_PopUps[size_t(m_FilePopUps[row])];
    UncheckPopUpButton(entry.button);
    // The list is certain to exist here, because the event comes from its own layer.
    const std::u16string chosen = entry.list->GetSelectedText();
    SetText(m_PopUpValueText[0][row], chosen);
    const std::string name = WideToNarrow(chosen);
    if (row == kRowPanorama)
        EXTERIORAREA().SetPanoramaTexture(name, "environment");
    else if (row == kRowGround)
        EXTERIORAREA().SetGroundTexture(name, "ground");
    else
        AUDIOSYSTEM().SetMusicList({name});
}

// Replaces one part of the date and passes the other two on unchanged. The month and year handlers
// follow the same pattern.
void LEGlobalGameSettingsImpl::OnDayChosen(GUIBase*)
{
    UncheckPopUpButton(m_DayButton);
    GlobalDateImpl& date = GLOBALDATE();
    date.SetDate(GetDayPopUp()->GetSelectedValue(), date.GetMonth(), date.GetYear());
    UpdateDate();
}

void LEGlobalGameSettingsImpl::OnMonthChosen(GUIBase*)
{
    UncheckPopUpButton(m_MonthButton);
    GlobalDateImpl& date = GLOBALDATE();
    date.SetDate(date.GetDay(), GetMonthPopUp()->GetSelectedValue(), date.GetYear());
    UpdateDate();
}

void LEGlobalGameSettingsImpl::OnYearChosen(GUIBase*)
{
    UncheckPopUpButton(m_YearButton);
    GlobalDateImpl& date = GLOBALDATE();
    // Uses the entry's stored number from 0 to 99, so the leading zero in the text plays no part.
    date.SetDate(date.GetDay(), date.GetMonth(), GetYearPopUp()->GetSelectedValue());
    UpdateDate();
}

// Common body of the red, green and blue handlers. The column is the panel row and also the
// position in the index list, and the component selects the channel. The new colour applies at
// once, without Save.
void LEGlobalGameSettingsImpl::OnComponentChosen(GUIBase* sender, int component)
{
    const size_t column = WordColumn(sender->GetUserData());
    const auto& indexes = m_ComponentPopUps[size_t(component)];
    if (column >= indexes.size())
        return;
    const PopUp& entry = m_PopUps[size_t(indexes[column])];
    UncheckPopUpButton(entry.button);
    const std::u16string chosen = entry.list->GetSelectedText();
    SetText(m_ComponentTexts[size_t(component)][0][column], chosen);
    // The colour entries all store the value 0, so the number has to be taken from the text: "0.3"
    // becomes 0.3f.
    const float value = static_cast<float>(std::atof(WideToNarrow(chosen).c_str()));
    if (column == kRowSky)
    {
        // Works on a copy so that the two other channels keep their values when the whole colour
        // is set again, with alpha fixed at 1.
        NiColorA sky = EXTERIORAREA().GetSkydomeColor();
        float* channels[3] = {&sky.r, &sky.g, &sky.b};
        *channels[component] = value;
        EXTERIORAREA().SetSkydomeColor(sky.r, sky.g, sky.b, 1.0f);
    }
    else if (column == kRowAmbient || column == kRowDiffuse)
    {
        // Keeps the light alive while the colour pointer into it is in use, so it must be declared
        // outside the inner condition.
        std::shared_ptr<GameObject> light;
        if (NiColor* color = MasterLightColor(column, light))
        {
            float* channels[3] = {&color->r, &color->g, &color->b};
            *channels[component] = value;
        }
    }
    // The light's colour is written directly through a pointer, so the light system has to be told
    // afterwards. The call is made for every row, the sky included.
    LIGHTSYSTEM().UpdateLights();
}

void LEGlobalGameSettingsImpl::OnPrecipitationChosen(GUIBase*)
{
    UncheckPopUpButton(m_PrecipitationButton);
    // The value stored with the entry is the frequency itself, and UpdatePrecipitation then reads
    // it back from the weather system for the display.
    AIWEATHERSYSTEM().SetRainFrequency(GetPrecipitationPopUp()->GetSelectedValue());
    UpdatePrecipitation();
}

// ---- widgets for tests ---------------------------------------------------------------------

GraphicButton* LEGlobalGameSettingsImpl::GetValueButton(bool increase, int minmax,
                                                        Bound bound) const
{
    const auto& grid = increase ? m_ValueIncrease : m_ValueDecrease;
    // Null without a built panel. Otherwise the indexes are used unchecked, so minmax must be 0 or
    // 1 and the bound a valid one; the getters below expect valid indexes in the same way.
    return grid.empty() ? nullptr : grid[size_t(minmax)][size_t(bound)];
}

GraphicButton* LEGlobalGameSettingsImpl::GetValueButton2(bool increase, size_t column) const
{
    const auto& grid = increase ? m_ValueIncrease2 : m_ValueDecrease2;
    // Column 0 is the visitors' button and column 1 the start money's.
    return grid.empty() ? nullptr : grid[0][column];
}

GraphicButton* LEGlobalGameSettingsImpl::GetGoodsButton(bool increase, size_t row) const
{
    const auto& grid = increase ? m_Increase : m_Decrease;
    return grid.empty() ? nullptr : grid[0][row];
}

GraphicButton* LEGlobalGameSettingsImpl::GetListButton(size_t row) const
{
    return m_ListPopUp.empty() ? nullptr : m_ListPopUp[0][row];
}

GraphicButton* LEGlobalGameSettingsImpl::GetComponentButton(size_t component, size_t row) const
{
    // The component, 0 to 2 for red, green and blue, is used as an index before the test for an
    // empty grid, so it must be valid even without a panel.
    return m_ComponentButtons[component].empty() ? nullptr : m_ComponentButtons[component][0][row];
}

Text* LEGlobalGameSettingsImpl::GetComponentText(size_t component, size_t row) const
{
    return m_ComponentTexts[component].empty() ? nullptr : m_ComponentTexts[component][0][row];
}

Text* LEGlobalGameSettingsImpl::GetRowLabel(size_t row) const
{
    return m_PopUpText.empty() ? nullptr : m_PopUpText[0][row];
}

Text* LEGlobalGameSettingsImpl::GetRowValue(size_t row) const
{
    return m_PopUpValueText.empty() ? nullptr : m_PopUpValueText[0][row];
}

ScrollBar* LEGlobalGameSettingsImpl::GetWeatherScroll(int minmax) const
{
    return m_Scroll.empty() ? nullptr : m_Scroll[size_t(minmax)][0];
}

// Searches the layout by widget name instead of using the stored pointers, for example
// "mintempvalue" or "maxvisitorsvalue". Null without a panel.
Text* LEGlobalGameSettingsImpl::GetValueText(const char16_t* name) const
{
    Layer* layer = m_Layers.GetPanel();
    return layer ? layer->FindText(name) : nullptr;
}
