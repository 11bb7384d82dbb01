#pragma once
// The statistics screen: the zoo's month records, one column per month, as a table or as a
// line graph, in three modes: the finances (income and cost accounts), the "characters"
// (visitors, staff, animals, buildings, plants and devices) and the park ranking (the capped
// park value, graph only). The legend buttons choose the graph's lines; the graph is drawn on
// the CPU into a pixel buffer that the picture "graph" shows. The game is paused while the
// screen is open; a one-second timer refreshes the open screen.
#include "game/hud/GUIScreen.h"
#include "game/menus/MenuGrids.h"
#include "game/shell/Singleton.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class GraphicButton;
class Picture;
class PixelBufferTexture;
class ScrollBar;
class Text;
struct StatisticMonthRecord;

// One line of the graph: a value per month record, oldest first, and its colour.
struct StatisticGraphSeries
{
    std::vector<double> values;
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
};

class GUIStatisticImpl : public GUIScreen
{
public:
    GUIStatisticImpl();
    ~GUIStatisticImpl() override;

    // Loads "statistics.txt", looks up its widgets and tables, binds the buttons, starts the
    // refresh timer and makes the graph's pixel buffer; false when the layout, a widget or a
    // table is missing.
    bool Init();
    // Pauses the game and opens (or refreshes) the screen; with true first on the park-ranking
    // graph.
    void Show(bool openOnParkRanking = false);
    // Closes the open screen and resumes the game.
    void Hide();
    // Stops the timer, frees the pixel buffer, removes the layer and resets.
    void Exit();
    // Clears the widget pointers and tables; the table view on zoom 1.
    void Reset();

    void UpdateButtons();
    void UpdateLabels();
    void UpdateScrollBars();
    void UpdateTable();
    void UpdateGraph();
    void AddSeries(const std::vector<double>& values, uint8_t red, uint8_t green, uint8_t blue);
    void DrawGraph();

    // Handlers.
    void ExitPressed() { Hide(); }
    void ViewGraphPressed();
    void ViewTablePressed();
    void ParkRankingPressed();
    void CharactersPressed();
    void FinancesPressed();
    void ZoomInPressed();
    void ZoomOutPressed();
    void ColumnScrolled() { Show(false); }
    void GraphScrolled() { Show(false); }
    void LegendButtonPressed(GUIBase* sender);
    void TimerTick();

    // The smallest power of two at least n; 0 for 0.
    static uint16_t NextPowerOfTwo(uint16_t n);
    // "Month<m>" of the folder "Global", "/", the year's last two digits.
    static std::u16string MonthCaption(const StatisticMonthRecord& record);

    bool IsGraphView() const { return m_GraphView; }
    uint16_t GetZoom() const { return m_Zoom; }
    const PixelBufferTexture* GetGraphTexture() const { return m_GraphTexture.get(); }
    GraphicButton* GetButton(const std::u16string& name) const;
    Text* GetText(const std::u16string& name) const;
    Picture* GetGraphPicture() const { return m_Graph; }
    ScrollBar* GetColumnScroll() const { return m_ColumnScroll; }
    ScrollBar* GetGraphScroll() const { return m_GraphScroll; }
    const WidgetGrid<Text>& GetValueRows1() const { return m_ValueRows1; }
    const WidgetGrid<Text>& GetValueRows2() const { return m_ValueRows2; }
    const WidgetGrid<Text>& GetLabelRows1() const { return m_LabelRows1; }
    const WidgetGrid<Text>& GetSumRows() const { return m_SumRows; }
    const WidgetGrid<Text>& GetMonthHeaders() const { return m_MonthHeaders; }
    const WidgetGrid<GraphicButton>& GetLegendButtons() const { return m_LegendButtons; }

private:
    void CreateGraphTexture();
    void ShowAll();
    void UncheckLegend();
    size_t ColumnCount() const { return m_ValueRows1.size(); }
    bool Checked(GraphicButton* button) const;
    void SetMonthHeaders(uint32_t first, uint32_t step, uint32_t count);

    Picture* m_Background = nullptr;
    Picture* m_TableBackground = nullptr;
    Picture* m_Graph = nullptr;
    ScrollBar* m_ColumnScroll = nullptr;
    ScrollBar* m_GraphScroll = nullptr;
    ScrollBar* m_ObjectivesScroll = nullptr;
    GraphicButton* m_UnvisibleValue = nullptr;
    GraphicButton* m_ViewGraph = nullptr;
    GraphicButton* m_ViewTable = nullptr;
    GraphicButton* m_VisibleValue = nullptr;
    GraphicButton* m_ZoomIn = nullptr;
    GraphicButton* m_ZoomOut = nullptr;
    GraphicButton* m_ParkRanking = nullptr;
    GraphicButton* m_Characters = nullptr;
    GraphicButton* m_Finances = nullptr;
    GraphicButton* m_Exit = nullptr;
    GraphicButton* m_FinancesSum = nullptr;
    Text* m_Header0 = nullptr;
    Text* m_MiddleCopy = nullptr;
    Text* m_Middle = nullptr;
    Text* m_Row2Value1 = nullptr;
    Text* m_Row2Value2 = nullptr;
    Text* m_SumText = nullptr;
    Text* m_Caption = nullptr;
    Text* m_MaxLine = nullptr;
    Text* m_MinLine = nullptr;
    std::unique_ptr<PixelBufferTexture> m_GraphTexture;
    WidgetGrid<Text> m_ValueRows1, m_ValueRows2, m_LabelRows1, m_LabelRows2, m_SumRows,
        m_MonthHeaders;
    WidgetGrid<GraphicButton> m_LegendButtons;
    std::vector<StatisticGraphSeries> m_Series;
    uint16_t m_Zoom = 1;
    bool m_GraphView = false;
};

TAMBER_DECLARE_SYSTEM(GUISTATISTIC, GUIStatisticImpl)
