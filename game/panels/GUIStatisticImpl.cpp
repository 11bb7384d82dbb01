/*
 * Shows the month records of STATISTIC() either as a table with one month per column or as lines
 * drawn into a pixel texture. Init binds the layout's widgets and wires the handlers. Most
 * handlers only change a button check, m_GraphView or m_Zoom and then call Show(false), which
 * rebuilds labels, table or graph from that state. The Category arrays drive the table rows, their
 * labels and the graph lines alike; the lines wait in m_Series until DrawGraph draws them and
 * empties the list. Opening pauses the game and closing resumes it.
 */
#include "game/panels/GUIStatisticImpl.h"

#include "game/audio/ScreenMusic.h"
#include "game/data/Conversions.h"
#include "game/devtools/TestImpl.h"
#include "game/economy/StatisticImpl.h"
#include "game/graphics/PixelBufferTexture.h"

#include "engine/main/NiSourceTexture.h"
#include "game/gui/GraphicButton.h"
#include "game/gui/LanguageImpl.h"
#include "game/gui/Layer.h"
#include "game/gui/Picture.h"
#include "game/gui/ScrollBar.h"
#include "game/gui/Text.h"
#include "game/hud/GUIMainImpl.h"
#include "game/shell/EventData.h"

#include <algorithm>
#include <cmath>

TAMBER_DEFINE_SYSTEM(GUISTATISTIC, GUIStatisticImpl)

namespace
{
// m_Zoom counts the months between two month headers of the graph, from 1 up to this. With 6
// columns the widest graph spans 60 month steps.
constexpr uint16_t kMaxZoom = 10;
constexpr uint32_t kGraphColumns = 6;

// A category of the table and the graph: its label, the legend button of its line (-1: none)
// and its value in a month record.
struct Category
{
    // Key of the text in the language folder "Statistic", not the text itself.
    const char16_t* label;
    // Index into row 0 of m_LegendButtons. A category with -1 appears in the table but is never
    // drawn as a line.
    int32_t legend;
    // The graph scales in double, while the table prints the whole number through `text`, so its
    // digits do not pass through floating point.
    double (*value)(const StatisticMonthRecord&);
    std::u16string (*text)(const StatisticMonthRecord&);
};

// Expands to two lambdas parted by a comma, which fill the last two members of a Category, `value`
// and `text`, from the same record field.
#define STATISTIC_MONEY(field)                                                                     \
    [](const StatisticMonthRecord& r) { return static_cast<double>(r.field); },                    \
        [](const StatisticMonthRecord& r) { return ValueToWide<int64_t>(r.field); }
#define COUNT(field)                                                                              \
    [](const StatisticMonthRecord& r) { return static_cast<double>(r.field); },                  \
        [](const StatisticMonthRecord& r) { return ValueToWide<int64_t>(int64_t(r.field)); }

// The position in the array is the table row. UpdateLabels and UpdateTable both walk it by index,
// so reordering moves label and value together.
const Category kIncome[5] = {
    {u"IncomeEntrance", 0, STATISTIC_MONEY(entrymoneyaccount)},
    {u"IncomeRecovery", 1, STATISTIC_MONEY(backrefundingaccount)},
    {u"IncomeAnimal", 2, STATISTIC_MONEY(animalsellaccount)},
    {u"IncomeShop", 3, STATISTIC_MONEY(conversionaccount)},
    {u"IncomeDonation", -1, STATISTIC_MONEY(donationsaccount)},
};
const Category kCosts[4] = {
    {u"CostConstruction", 8, STATISTIC_MONEY(buildcostsaccount)},
    {u"CostAnimal", 9, STATISTIC_MONEY(animalcostsaccount)},
    {u"CostMaintenance", 10, STATISTIC_MONEY(maintenancecostsaccount)},
    {u"IncomeMarketing", -1, STATISTIC_MONEY(marketingaccount)},
};
const Category kSurplus = {u"Surplus", -1, STATISTIC_MONEY(surplusaccount)};
// The legend indices 0 to 3 are shared with kIncome, so a checked legend button means another line
// on each page. That is why changing the page clears the legend.
const Category kCharacters[6] = {
    {u"Visitors", 0, COUNT(visitors)},   {u"Staffs", 1, COUNT(staffs)},
    {u"Animals", 2, COUNT(animals)},     {u"Buildings", 3, COUNT(buildings)},
    {u"Plants", 4, COUNT(plants)},       {u"Devices", 5, COUNT(devices)},
};
#undef STATISTIC_MONEY
#undef COUNT

// Our button states: 0 up, 1 down, 2 up and touched, 3 down and touched, 4 disabled.
constexpr int32_t kDownState = 1;

// Gives each of the five button states its own brightness of one base colour. The down state
// matters twice, as UpdateGraph also takes the line's colour from it.
void Colour(ButtonBase* button, float r, float g, float b, const float factors[5])
{
    for (int32_t state = 0; state < 5; ++state)
        button->SetStateVertexColor(state, r * factors[state], g * factors[state],
                                    b * factors[state], 1.0f);
}

// Indexed by button state. A factor above 1, such as 1.1 for touched, brightens the button beyond
// its base colour.
const float kStandard[5] = {1.0f, 0.7f, 1.1f, 0.8f, 0.6f};
const float kDark[5] = {0.7f, 0.4f, 0.8f, 0.5f, 0.3f};

void SetText(Text* text, const std::u16string& value)
{
    text->SetSourceText(value);
}

void SetVisible(GUIBase* widget, bool visible)
{
    widget->SetVisible(visible);
}

// Entry k of row r, or null outside the table.
template <class T> T* Cell(const WidgetGrid<T>& grid, size_t row, size_t entry)
{
    // Both indices are checked, so callers may pass a fixed row number, or a negative index turned
    // into a huge size_t, and get null.
    if (row >= grid.size() || entry >= grid[row].size())
        return nullptr;
    return grid[row][entry];
}

template <class T> void ForEachCell(const WidgetGrid<T>& grid, const auto& visit)
{
    for (const auto& row : grid)
        for (T* cell : row)
            visit(cell);
}
} // namespace

GUIStatisticImpl::GUIStatisticImpl() : GUIScreen("statistics.txt")
{
    Reset();
}

GUIStatisticImpl::~GUIStatisticImpl() = default;

// Only forgets the widgets and returns to the table view at zoom 1. The graph texture is not
// touched here; Exit gives it back itself.
void GUIStatisticImpl::Reset()
{
    m_Background = m_TableBackground = m_Graph = nullptr;
    m_ColumnScroll = m_GraphScroll = m_ObjectivesScroll = nullptr;
    m_UnvisibleValue = m_ViewGraph = m_ViewTable = m_VisibleValue = m_ZoomIn = m_ZoomOut = nullptr;
    m_ParkRanking = m_Characters = m_Finances = m_Exit = m_FinancesSum = nullptr;
    m_Header0 = m_MiddleCopy = m_Middle = m_Row2Value1 = m_Row2Value2 = m_SumText = nullptr;
    m_Caption = m_MaxLine = m_MinLine = nullptr;
    for (WidgetGrid<Text>* grid : {&m_ValueRows1, &m_ValueRows2, &m_LabelRows1, &m_LabelRows2,
                                   &m_SumRows, &m_MonthHeaders})
        grid->clear();
    m_LegendButtons.clear();
    m_Series.clear();
    m_GraphView = false;
    m_Zoom = 1;
}

bool GUIStatisticImpl::Init()
{
    Reset();
    if (!LoadLayout())
        return false;
    Layer* layer = GetLayer();
    // An empty grid marks the whole screen as not initialised, which makes the update steps and
    // most handlers return at their first check.
    const auto texts = [&](WidgetGrid<Text>& grid, const char16_t* name) {
        grid = CollectWidgetGrid(layer->GetTexts(), name);
        if (grid.empty())
            SetInitialised(false);
        return !grid.empty();
    };
    // The look-ups stop at the first missing widget, and Init returns before a handler is added,
    // so the handlers below can use the widgets without null checks.
    if (!Find(m_Background, u"statisticsback") || !Find(m_TableBackground, u"tabletextmid") ||
        !Find(m_Graph, u"graph") || !Find(m_ColumnScroll, u"columnscroll") ||
        !Find(m_GraphScroll, u"graphscroll") || !Find(m_ObjectivesScroll, u"objectivesscroll") ||
        !Find(m_UnvisibleValue, u"unvisiblevalue") || !Find(m_ViewGraph, u"viewgraph") ||
        !Find(m_ViewTable, u"viewtable") || !Find(m_VisibleValue, u"visiblevalue") ||
        !Find(m_ZoomIn, u"zoomin") || !Find(m_ZoomOut, u"zoomout") ||
        !Find(m_ParkRanking, u"parkranking") || !Find(m_Characters, u"characters") ||
        !Find(m_Exit, u"exit") || !Find(m_FinancesSum, u"financessum"))
        return false;
    m_LegendButtons = CollectWidgetGrid(layer->GetGraphicButtons(), u"financesvalue01");
    if (m_LegendButtons.empty())
    {
        SetInitialised(false);
        return false;
    }
    if (!Find(m_Finances, u"finances") || !texts(m_SumRows, u"tablecolumn1sumvalue1") ||
        !Find(m_Header0, u"tableheader0text") || !texts(m_MonthHeaders, u"tableheader1text") ||
        !Find(m_MiddleCopy, u"tablemiddletext kopie") || !Find(m_Middle, u"tablemiddletext") ||
        !texts(m_ValueRows1, u"tablerow1value1") || !texts(m_ValueRows2, u"tablerow1value2") ||
        !Find(m_Row2Value1, u"tablerow2value1") || !Find(m_Row2Value2, u"tablerow2value2") ||
        !Find(m_SumText, u"tablesumtext") || !texts(m_LabelRows1, u"tabletextrow1") ||
        !texts(m_LabelRows2, u"tabletextrow2") || !Find(m_Caption, u"captiontext") ||
        !Find(m_MaxLine, u"maxlinevalue") || !Find(m_MinLine, u"minlinevalue"))
        return false;

    m_Exit->AddEventHandler(GUIBase::EventLeftClick, [this] { ExitPressed(); });
    m_ViewGraph->AddEventHandler(GUIBase::EventLeftClick, [this] { ViewGraphPressed(); });
    m_ViewTable->AddEventHandler(GUIBase::EventLeftClick, [this] { ViewTablePressed(); });
    m_ParkRanking->AddEventHandler(GUIBase::EventLeftClick, [this] { ParkRankingPressed(); });
    m_Characters->AddEventHandler(GUIBase::EventLeftClick, [this] { CharactersPressed(); });
    m_Finances->AddEventHandler(GUIBase::EventLeftClick, [this] { FinancesPressed(); });
    m_ColumnScroll->AddEventHandler(GUIBase::EventMoved, [this] { ColumnScrolled(); });
    // Zoom reacts to the press and to each repeat event, so one long press can run through several
    // zoom steps.
    for (int32_t event : {GUIBase::EventLeftPressed, GUIBase::EventLeftRepeat})
    {
        m_ZoomIn->AddEventHandler(event, [this] { ZoomInPressed(); });
        m_ZoomOut->AddEventHandler(event, [this] { ZoomOutPressed(); });
    }
    m_GraphScroll->SetAdjustment(0);
    m_GraphScroll->SetThumbStep(1);
    m_GraphScroll->SetArrowStep(1);
    // A page is six months, the same as kGraphColumns.
    m_GraphScroll->SetPageStep(6);
    m_GraphScroll->AddEventHandler(GUIBase::EventMoved, [this] { GraphScrolled(); });

    // The view buttons are plain toggles, so their handlers uncheck the partner by hand. The three
    // page buttons below are radio buttons, and their handlers leave the other pages' checks
    // alone.
    for (GraphicButton* toggle : {m_FinancesSum, m_ViewGraph, m_ViewTable})
        toggle->SetButtonType(1);
    for (GraphicButton* radio : {m_ParkRanking, m_Characters, m_Finances})
        radio->SetButtonType(2);
    // These checks must agree with Reset, which sets m_GraphView to false: the screen starts with
    // the finances table.
    m_ViewTable->SetChecked(true);
    m_Finances->SetChecked(true);

    for (Text* text : {m_Header0, m_MiddleCopy, m_Middle, m_Row2Value1, m_Row2Value2, m_SumText,
                       m_Caption})
        text->SetTextAlignment(13);
    for (const WidgetGrid<Text>* grid : {&m_MonthHeaders, &m_ValueRows1, &m_ValueRows2,
                                         &m_SumRows, &m_LabelRows1, &m_LabelRows2})
        ForEachCell(*grid, [](Text* cell) { cell->SetTextAlignment(13); });

    ForEachCell(m_LegendButtons, [this](GraphicButton* button) {
        button->SetButtonType(1);
        button->AddEventHandlerWithSender(
            GUIBase::EventLeftClick, [this](GUIBase* sender) { LegendButtonPressed(sender); });
    });

    LanguageImpl& language = LANGUAGE();
    // The language object keeps one selected folder, and MonthCaption switches it to "Global".
    // Code that reads the statistics texts therefore selects its folder first.
    language.SelectFolder(u"Statistic");
    SetText(m_Caption, language.GetText(u"Caption"));
    // The two headings are written only here; UpdateLabels just shows or hides them. The surplus
    // text is emptied there on each refresh and filled again on the finances page.
    SetText(m_Header0, language.GetText(u"Revenues"));
    SetText(m_Middle, language.GetText(u"Expenses"));
    SetText(m_SumText, language.GetText(u"Surplus"));
    SetText(m_MaxLine, u"");
    SetText(m_MinLine, u"");

    m_ColumnScroll->SetPageStep(6);
    m_ColumnScroll->SetArrowStep(1);

    layer->SetIgnoreMouse(false);
    layer->SetUseColorBackground(true);
    layer->SetBackgroundColor(0.0f, 0.0f, 0.0f, 0.2f);

    Hide();
    AddTimer(
        1.0f, [this] { TimerTick(); }, true);
    CreateGraphTexture();
    return true;
}

void GUIStatisticImpl::CreateGraphTexture()
{
    // The texture's sides are rounded up to powers of two, and the texture scale then shows only
    // the used part. A picture of 600 x 300 gets a texture of 1024 x 512 and the scale 0.586 in
    // both directions.
    m_GraphTexture = std::make_unique<PixelBufferTexture>();
    uint16_t w = 0, h = 0;
    m_Graph->GetPixelSize(w, h);
    const uint16_t W = NextPowerOfTwo(w), H = NextPowerOfTwo(h);
    m_GraphTexture->Create(W, H);
    m_Graph->SetLinkedWidget(m_GraphTexture->GetTexture());
    // A picture without a size yields a side of 0, which must not become a divisor.
    if (W && H)
        m_Graph->SetTextureScale(float(w) / float(W), float(h) / float(H));
}

void GUIStatisticImpl::Exit()
{
    // The picture lets go of the texture before the texture is released, and Reset comes last
    // because it forgets m_Graph, which is needed here.
    if (m_Graph)
        m_Graph->SetLinkedWidget(nullptr);
    if (m_GraphTexture)
        m_GraphTexture->Release();
    m_GraphTexture.reset();
    GUIScreen::Exit();
    Reset();
}

bool GUIStatisticImpl::Checked(GraphicButton* button) const
{
    // A button that was not found counts as unchecked.
    return button && button->IsChecked();
}

// ---- opening and closing ---------------------------------------------------------------------

void GUIStatisticImpl::Show(bool openOnParkRanking)
{
    // Serves both to open the screen and to refresh it: the handlers and the timer call it again
    // while it is open, so the steps below must bear being repeated.
    TEST().Deselect(EventData());
    GUIMAIN().PauseGame();
    if (!IsInitialised())
        return;
    if (openOnParkRanking)
    {
        // Brings the buttons into the state that a click on the park ranking leaves. The ranking
        // exists only as a graph, so the graph view is forced.
        m_GraphView = true;
        m_ViewGraph->SetChecked(true);
        for (GraphicButton* button : {m_ViewTable, m_Characters, m_Finances})
            button->SetChecked(false);
        m_ParkRanking->SetChecked(true);
    }
    // Only a real opening starts the music; a refresh, which the timer also causes, must not start
    // it again.
    if (!IsOpen())
        PlayScreenMusic(GetLayer()->GetName());
    SetVisible(m_TableBackground, !m_GraphView && Checked(m_Finances));
    SetVisible(m_Graph, m_GraphView);
    // The order matters. UpdateButtons sets the legend colours that UpdateGraph reads for its
    // lines, and UpdateLabels shows all first value rows, of which UpdateTable then hides the
    // columns without a month.
    UpdateButtons();
    UpdateLabels();
    UpdateScrollBars();
    m_ZoomIn->SetDisabled(m_Zoom == 1);
    m_ZoomOut->SetDisabled(m_Zoom == kMaxZoom);
    if (m_GraphView)
        UpdateGraph();
    else
        UpdateTable();
    // Has to be read before SetShown changes it. A screen that was already open gets its widgets
    // updated one by one through ShowAll.
    const bool wasOpen = IsOpen();
    SetShown(true);
    if (wasOpen)
        ShowAll();
}

void GUIStatisticImpl::ShowAll()
{
    Layer* layer = GetLayer();
    // The element type is spelled out because the lists have different types and a plain braced
    // list could not settle on their common base.
    for (WidgetList* widgets : std::initializer_list<WidgetList*>{
             &layer->GetPictures(), &layer->GetGraphicButtons(), &layer->GetScrollBars(),
             &layer->GetTexts()})
        for (size_t i = 0; i < widgets->GetCount(); ++i)
            widgets->GetBase(i)->Update();
}

void GUIStatisticImpl::Hide()
{
    // Only an open screen closes: the main GUI closes every screen, and this one must not
    // resume a game that something else paused.
    if (!IsOpen())
        return;
    FadeOutMusicForNextTrack();
    SetShown(false);
    // Listeners are told after the screen was taken off, and the game resumes only after they have
    // run.
    GetLayer()->FireEvent(GUIBase::EventCancel);
    GUIMAIN().ResumeGame();
}

// ---- the update steps ------------------------------------------------------------------------

void GUIStatisticImpl::UpdateButtons()
{
    if (!IsInitialised())
        return;
    const bool parkRanking = Checked(m_ParkRanking);
    std::vector<GraphicButton*> legend;
    ForEachCell(m_LegendButtons, [&](GraphicButton* button) { legend.push_back(button); });
    for (GUIBase* widget : std::initializer_list<GUIBase*>{m_ZoomIn, m_ZoomOut, m_UnvisibleValue,
                                                           m_VisibleValue, m_FinancesSum})
        SetVisible(widget, m_GraphView);
    for (GraphicButton* button : legend)
        SetVisible(button, m_GraphView);
    // The park ranking has no table, so there is nothing to switch between. Its single line has no
    // legend entry either, hence the disabled legend.
    SetVisible(m_ViewGraph, !parkRanking);
    SetVisible(m_ViewTable, !parkRanking);
    for (GraphicButton* button : legend)
        button->SetDisabled(parkRanking);
    m_FinancesSum->SetDisabled(parkRanking);
    if (m_GraphView)
    {
        // All buttons go back to white first. Otherwise a colour of the page shown before would
        // stay on buttons that the current page does not use.
        for (GraphicButton* button : legend)
            Colour(button, 1.0f, 1.0f, 1.0f, kStandard);
        Colour(m_FinancesSum, 1.0f, 1.0f, 1.0f, kStandard);
        const bool finances = Checked(m_Finances), characters = Checked(m_Characters);
        const auto set = [&](size_t index, float r, float g, float b, const float* factors) {
            if (GraphicButton* button = Cell(m_LegendButtons, 0, index))
                Colour(button, r, g, b, factors);
        };
        // Both pages use the first four buttons with the same colours; what they stand for depends
        // on the page.
        if (finances || characters)
        {
            set(0, 1, 0, 0, kStandard);
            set(1, 1, 1, 0, kStandard);
            set(2, 1, 0, 1, kStandard);
            set(3, 0, 1, 0, kStandard);
        }
        if (characters)
        {
            set(4, 0, 0, 1, kStandard);
            if (!finances)
                set(5, 0, 1, 1, kStandard);
        }
        // Costs use the dark factors so that they differ from income lines of the same hue. Shop
        // income and construction costs are both green, but their down states give 0.7 and 0.4,
        // that is a green of 178 and 102 in the graph.
        if (finances && !characters)
        {
            set(8, 0, 1, 0, kDark);
            set(9, 1, 0, 0, kDark);
            set(10, 1, 1, 0, kDark);
            Colour(m_FinancesSum, 0, 0, 1, kDark);
        }
    }
    for (GraphicButton* button : legend)
        button->Update();
    for (GUIBase* widget : std::initializer_list<GUIBase*>{m_ZoomIn, m_ZoomOut, m_UnvisibleValue,
                                                           m_VisibleValue, m_FinancesSum,
                                                           m_ViewGraph, m_ViewTable})
        widget->Update();
}

void GUIStatisticImpl::UpdateLabels()
{
    if (!IsInitialised())
        return;
    const bool finances = Checked(m_Finances), characters = Checked(m_Characters);
    const bool parkRanking = Checked(m_ParkRanking);
    for (Text* hidden : {m_MiddleCopy, m_Row2Value1, m_Row2Value2})
        SetVisible(hidden, false);
    SetVisible(m_Middle, !m_GraphView && finances);
    ForEachCell(m_ValueRows2, [&](Text* cell) { SetVisible(cell, !m_GraphView && finances); });
    ForEachCell(m_ValueRows1, [&](Text* cell) { SetVisible(cell, !m_GraphView); });
    SetVisible(m_MaxLine, m_GraphView);
    SetVisible(m_MinLine, m_GraphView);
    // Labels are yellow in the table (255, 255, 0) and black in the graph view (0, 0, 0).
    const uint8_t shade = m_GraphView ? 0 : 255;
    const auto label = [&](Text* text) {
        text->SetTextColor(shade, shade, 0, 255);
        SetText(text, u"");
    };
    label(m_SumText);
    // Every label is emptied before the page's own are written, so a page with fewer rows keeps
    // none of the previous page's texts.
    ForEachCell(m_LabelRows1, label);
    ForEachCell(m_LabelRows2, label);
    // The first label rows serve income and characters alike, the second only the costs, so each
    // has its own condition.
    ForEachCell(m_LabelRows1, [&](Text* cell) { SetVisible(cell, !parkRanking); });
    ForEachCell(m_LabelRows2, [&](Text* cell) { SetVisible(cell, finances); });
    SetVisible(m_Header0, finances);
    SetVisible(m_SumText, finances);
    ForEachCell(m_SumRows, [&](Text* cell) { SetVisible(cell, finances); });

    LanguageImpl& language = LANGUAGE();
    language.SelectFolder(u"Statistic");
    // Labels exist once per row of the table, not per month, so only grid row 0 is written. A null
    // text empties the cell.
    const auto caption = [&](const WidgetGrid<Text>& grid, size_t entry, const char16_t* text) {
        if (Text* cell = Cell(grid, 0, entry))
            SetText(cell, text ? language.GetText(text) : std::u16string());
    };
    if (finances)
    {
        for (size_t k = 0; k < 5; ++k)
            caption(m_LabelRows1, k, kIncome[k].label);
        caption(m_LabelRows1, 5, nullptr);
        for (size_t k = 0; k < 4; ++k)
            caption(m_LabelRows2, k, kCosts[k].label);
        caption(m_LabelRows2, 4, nullptr);
        SetText(m_SumText, language.GetText(kSurplus.label));
    }
    else if (characters)
        for (size_t k = 0; k < 6; ++k)
            caption(m_LabelRows1, k, kCharacters[k].label);
}

void GUIStatisticImpl::UpdateScrollBars()
{
    if (!IsInitialised())
        return;
    SetVisible(m_ColumnScroll, !m_GraphView);
    SetVisible(m_ObjectivesScroll, !m_GraphView);
    SetVisible(m_GraphScroll, m_GraphView);
    for (ScrollBar* bar : {m_ColumnScroll, m_ObjectivesScroll, m_GraphScroll})
        bar->Update();
}

std::u16string GUIStatisticImpl::MonthCaption(const StatisticMonthRecord& record)
{
    LanguageImpl& language = LANGUAGE();
    // This selection stays in force after the return, so callers that need another folder must
    // select it again.
    language.SelectFolder(u"Global");
    std::u16string year = ValueToWide<int64_t>(record.year);
    // Keeps the last two digits: month 3 of 2004 becomes the text "Month3" of the language file
    // followed by "/04".
    if (year.size() > 2)
        year = year.substr(year.size() - 2);
    return language.GetText(u"Month" + ValueToWide<int64_t>(record.month)) + u"/" + year;
}

void GUIStatisticImpl::SetMonthHeaders(uint32_t first, uint32_t step, uint32_t count)
{
    StatisticImpl& statistic = STATISTIC();
    for (size_t c = 0; c < ColumnCount(); ++c)
    {
        Text* header = Cell(m_MonthHeaders, c, 0);
        if (!header)
            continue;
        // Added up in 64 bits, so a large start cannot wrap round to an early month. In the graph
        // at zoom 3, starting at month 2, the headers stand for the months 2, 5, 8 and so on.
        const uint64_t m = uint64_t(first) + uint64_t(c) * step;
        // Columns past the newest record lose their header instead of keeping an old one.
        SetVisible(header, m < count);
        if (m < count)
            SetText(header, MonthCaption(statistic.GetMonthData(static_cast<uint32_t>(m))));
        header->Update();
    }
}

void GUIStatisticImpl::UpdateTable()
{
    if (!IsInitialised())
        return;
    StatisticImpl& statistic = STATISTIC();
    uint32_t first = static_cast<uint32_t>(std::max(m_ColumnScroll->GetThumbPos(), 0));
    const uint32_t count = statistic.GetMonthDataSize();
    // The headers are set before the ranking returns, always in steps of one month. In the graph
    // view UpdateGraph has to overwrite them afterwards.
    SetMonthHeaders(first, 1, count);
    if (Checked(m_ParkRanking))
        return;
    // The last thumb position shows the newest month in the last column: 20 records in 6 columns
    // give a range of 0 to 14. Fewer records than columns give 0, not a negative range.
    const int64_t range = std::max<int64_t>(int64_t(count) - int64_t(ColumnCount()), 0);
    m_ColumnScroll->SetThumbRange(0, static_cast<int32_t>(std::min<int64_t>(range, INT32_MAX)));
    // Read again because setting the range may have moved the thumb.
    first = static_cast<uint32_t>(std::max(m_ColumnScroll->GetThumbPos(), 0));
    const bool finances = Checked(m_Finances), characters = Checked(m_Characters);
    for (size_t c = 0; c < ColumnCount(); ++c)
    {
        const uint64_t m = uint64_t(first) + c;
        const bool filled = m < count;
        if (filled)
        {
            const StatisticMonthRecord& record = statistic.GetMonthData(static_cast<uint32_t>(m));
            // A null category empties the cell.
            const auto fill = [&](const WidgetGrid<Text>& grid, size_t entry,
                                  const Category* category) {
                if (Text* cell = Cell(grid, c, entry))
                    SetText(cell, category ? category->text(record) : std::u16string());
            };
            if (characters)
                for (size_t k = 0; k < 6; ++k)
                    fill(m_ValueRows1, k, &kCharacters[k]);
            else if (finances)
            {
                for (size_t k = 0; k < 5; ++k)
                    fill(m_ValueRows1, k, &kIncome[k]);
                // The sixth row holds the devices on the characters page; without this their
                // number would stay visible under the income.
                fill(m_ValueRows1, 5, nullptr);
                for (size_t k = 0; k < 4; ++k)
                    fill(m_ValueRows2, k, &kCosts[k]);
                fill(m_ValueRows2, 4, nullptr);
                fill(m_SumRows, 0, &kSurplus);
            }
        }
        // A column without a record keeps its old text, so hiding it is what keeps stale numbers
        // off the screen.
        if (c < m_ValueRows1.size())
            for (Text* cell : m_ValueRows1[c])
                SetVisible(cell, filled);
        // On the other pages UpdateLabels has hidden these rows, and they must stay hidden.
        if (finances)
        {
            if (c < m_ValueRows2.size())
                for (Text* cell : m_ValueRows2[c])
                    SetVisible(cell, filled);
            if (c < m_SumRows.size())
                for (Text* cell : m_SumRows[c])
                    SetVisible(cell, filled);
        }
    }
    m_ColumnScroll->Update();
}

// ---- the graph -------------------------------------------------------------------------------

uint16_t GUIStatisticImpl::NextPowerOfTwo(uint16_t n)
{
    if (n == 0)
        return 0;
    // Counted in 32 bits, since a 16-bit power would wrap to 0 above 32768 and the loop would not
    // end. 600 gives 1024, and 512 stays 512.
    uint32_t power = 1;
    while (power < n)
        power <<= 1;
    // Above 32768 the next power does not fit 16 bits: the largest one does.
    return static_cast<uint16_t>(std::min<uint32_t>(power, 32768));
}

void GUIStatisticImpl::AddSeries(const std::vector<double>& values, uint8_t red, uint8_t green,
                                 uint8_t blue)
{
    // Keeps its own copy of the values until DrawGraph runs, so the caller's vector may go away.
    m_Series.push_back(StatisticGraphSeries{values, red, green, blue});
}

void GUIStatisticImpl::UpdateGraph()
{
    if (!IsInitialised())
        return;
    StatisticImpl& statistic = STATISTIC();
    const uint32_t count = statistic.GetMonthDataSize();
    // 30 records at zoom 2 give 15 - 6 = 9 thumb positions beyond the first; short histories give
    // 0.
    const int64_t range = std::max<int64_t>(int64_t(count / m_Zoom) - int64_t(kGraphColumns), 0);
    m_GraphScroll->SetThumbRange(0, static_cast<int32_t>(std::min<int64_t>(range, INT32_MAX)));
    m_GraphScroll->Update();
    // With no records, an empty series would make DrawGraph print its starting limits as the
    // highest and lowest value.
    if (count == 0 || !m_GraphTexture)
        return;
    const uint32_t first = static_cast<uint32_t>(std::max(m_GraphScroll->GetThumbPos(), 0));
    SetMonthHeaders(first, m_Zoom, count);
    // Wipes the lines of the previous drawing, since the same texture is reused.
    m_GraphTexture->Fill(0, 0, 0, 255);

    const auto series = [&](const Category& category, GraphicButton* button) {
        std::vector<double> values;
        values.reserve(count);
        // Takes every month, not just the visible ones, so the scale in DrawGraph covers the whole
        // history and does not jump while scrolling.
        for (uint32_t i = 0; i < count; ++i)
            values.push_back(category.value(statistic.GetMonthData(i)));
        // Clamped first, because button colours may exceed 1 and would not fit a byte.
        const auto channel = [&](float factor) {
            return static_cast<uint8_t>(std::clamp(factor, 0.0f, 1.0f) * 255.0f);
        };
        AddSeries(values, channel(button->GetStateRed(kDownState)),
                  channel(button->GetStateGreen(kDownState)),
                  channel(button->GetStateBlue(kDownState)));
    };
    if (!Checked(m_ParkRanking))
    {
        const bool characters = Checked(m_Characters), finances = Checked(m_Finances);
        if (!characters && !finances)
        {
            // With no page checked the cleared texture is still uploaded, so that the old lines
            // vanish.
            m_GraphTexture->Upload();
            return;
        }
        const auto line = [&](const Category& category) {
            // For a legend of -1 the cast gives the largest size_t, for which Cell returns null;
            // the button is not used before the check below.
            GraphicButton* button = Cell(m_LegendButtons, 0, size_t(category.legend));
            if (category.legend >= 0 && button && button->IsChecked())
                series(category, button);
        };
        if (characters)
            for (const Category& category : kCharacters)
                line(category);
        else
        {
            for (const Category& category : kIncome)
                line(category);
            for (const Category& category : kCosts)
                line(category);
        }
        DrawGraph();
    }
    else
    {
        // The ranking draws one white line of the capped park values, without a legend button to
        // switch it.
        std::vector<double> values;
        for (uint32_t i = 0; i < count; ++i)
            values.push_back(statistic.CapParkValue(statistic.GetMonthData(i).parkvalue));
        AddSeries(values, 255, 255, 255);
        DrawGraph();
    }
    m_GraphTexture->Upload();
}

void GUIStatisticImpl::DrawGraph()
{
    if (!IsInitialised() || !m_GraphTexture || m_Series.empty())
    {
        // Waiting lines are dropped even when nothing can be drawn; otherwise they would turn up
        // in the next graph.
        m_Series.clear();
        return;
    }
    uint16_t w = 0, h = 0;
    m_Graph->GetPixelSize(w, h);
    // Starting limits far outside the expected values, so the first value replaces both. All
    // series share one scale and can be compared with each other.
    double low = 1e15, high = -1e15;
    for (const StatisticGraphSeries& s : m_Series)
        for (double v : s.values)
        {
            low = std::min(low, v);
            high = std::max(high, v);
        }
    SetText(m_MaxLine, ValueToWide<int64_t>(static_cast<int64_t>(high)));
    SetText(m_MinLine, ValueToWide<int64_t>(static_cast<int64_t>(low)));
    m_MaxLine->Update();
    m_MinLine->Update();
    const double range = high - low;
    // Equal values (no range) all lie on the bottom row, as the zero line does then.
    const auto scaled = [&](double v) { return range > 0.0 ? (v - low) * h / range : 0.0; };
    // The row of value 0, counted from the top. With values from -200 to 600 and a height of 200,
    // zero lies 200 * 200 / 800 = 50 rows up, so y0 = 200 - 50 - 1 = 149.
    const double zero = scaled(0.0);
    const uint16_t y0 = static_cast<uint16_t>(h - static_cast<int64_t>(zero + 0.5) - 1);
    m_GraphTexture->DrawLine(0, y0, int32_t(w) - 1, y0, 255, 255, 255, 255);
    // Turns a value into a row from the top. On the same scale 600 gives row 0 and 200 gives row
    // 100, while -200 gives 200, which is one too many and is cut to 199.
    const auto row = [&](double v) -> int32_t {
        const uint16_t j = static_cast<uint16_t>(static_cast<int64_t>(scaled(v)));
        const uint16_t fromTop = static_cast<uint16_t>(h - j);
        return std::min<int32_t>(fromTop, int32_t(h) - 1);
    };
    // One step is one month, so a higher zoom packs more months into the same width: zoom 2 draws
    // 12 steps.
    const uint32_t steps = kGraphColumns * m_Zoom;
    const uint32_t first = static_cast<uint32_t>(std::max(m_GraphScroll->GetThumbPos(), 0));
    for (const StatisticGraphSeries& s : m_Series)
    {
        // Protects the access to values[first] below when the thumb stands past the end of the
        // series.
        if (s.values.empty() || first >= s.values.size())
            continue;
        int32_t px = 0, py = row(s.values[first]);
        // Stops at the newest month, so a short history ends before the right edge.
        for (uint32_t n = 1; n <= steps && first + n < s.values.size(); ++n)
        {
            // Multiplied before dividing, so rounding does not add up over the steps. For a width
            // of 600 and 12 steps the first point is at 49 and the last at 599, the rightmost
            // column.
            const int32_t x = static_cast<int32_t>(static_cast<uint16_t>(n * w / steps)) - 1;
            const int32_t y = row(s.values[first + n]);
            m_GraphTexture->DrawLine(px, py, x, y, s.red, s.green, s.blue, 255);
            px = x;
            py = y;
        }
    }
    m_Series.clear();
}

// ---- handlers --------------------------------------------------------------------------------

void GUIStatisticImpl::UncheckLegend()
{
    ForEachCell(m_LegendButtons, [](GraphicButton* button) {
        button->SetChecked(false);
        button->Update();
    });
}

void GUIStatisticImpl::ViewGraphPressed()
{
    if (!IsInitialised())
        return;
    // A freshly chosen graph starts without lines until the player checks a legend button.
    UncheckLegend();
    m_ViewTable->SetChecked(false);
    m_GraphView = true;
    Show(false);
}

void GUIStatisticImpl::ViewTablePressed()
{
    if (!IsInitialised())
        return;
    m_ViewGraph->SetChecked(false);
    m_GraphView = false;
    Show(false);
}

void GUIStatisticImpl::ParkRankingPressed()
{
    if (!IsInitialised())
        return;
    UncheckLegend();
    // Choosing the ranking switches to the graph from the table as well. The view buttons are set
    // to match, since UpdateButtons hides them here and the player cannot correct them.
    m_GraphView = true;
    m_ViewGraph->SetChecked(true);
    m_ViewTable->SetChecked(false);
    Show(false);
}

void GUIStatisticImpl::CharactersPressed()
{
    if (!IsInitialised())
        return;
    // The view is left as it is, so coming from the ranking this page opens as a graph, with no
    // line chosen yet.
    UncheckLegend();
    Show(false);
}

void GUIStatisticImpl::FinancesPressed()
{
    if (!IsInitialised())
        return;
    UncheckLegend();
    Show(false);
}

void GUIStatisticImpl::ZoomInPressed()
{
    if (!IsInitialised())
        return;
    // Zooming in means fewer months per column: from 3 to 2 the graph goes from 18 steps to 12.
    // The lower limit of 1 also keeps UpdateGraph from dividing by 0.
    if (m_Zoom > 1)
        --m_Zoom;
    m_ZoomIn->SetDisabled(m_Zoom == 1);
    m_ZoomOut->SetDisabled(m_Zoom == kMaxZoom);
    Show(false);
}

void GUIStatisticImpl::ZoomOutPressed()
{
    if (!IsInitialised())
        return;
    if (m_Zoom < kMaxZoom)
        ++m_Zoom;
    m_ZoomIn->SetDisabled(m_Zoom == 1);
    m_ZoomOut->SetDisabled(m_Zoom == kMaxZoom);
    Show(false);
}

void GUIStatisticImpl::LegendButtonPressed(GUIBase*)
{
    // The sender is not needed, as UpdateGraph reads the checks of all legend buttons anew. The
    // table does not depend on them.
    UpdateGraph();
}

void GUIStatisticImpl::TimerTick()
{
    // The timer is added once in Init, so ticks can also arrive while the screen is closed;
    // without this check Show would open it.
    if (!IsOpen() || !IsInitialised())
        return;
    // Must come before Show. UpdateTable sets the headers in single months and shows value cells
    // whatever the view, and Show then puts both right for the graph.
    UpdateTable();
    Show(false);
}

// ---- look-ups --------------------------------------------------------------------------------

GraphicButton* GUIStatisticImpl::GetButton(const std::u16string& name) const
{
    // Without a layer the answer is null, the same as a caller has to expect from a look-up that
    // may fail.
    return GetLayer() ? GetLayer()->FindGraphicButton(name) : nullptr;
}

Text* GUIStatisticImpl::GetText(const std::u16string& name) const
{
    return GetLayer() ? GetLayer()->FindText(name) : nullptr;
}
