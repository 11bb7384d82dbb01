// The statistics screen in a started game, built from data/'s "statistics.txt": the monthly
// table of finances and characters with its month captions and scroll range, the three modes
// with their buttons, the pause while open, the zoom, and the graph checked pixel by pixel in
// its pixel buffer.
#include "game/panels/GUIStatisticImpl.h"

#include "game/hud/tests/HudTestSupport.h"

#include "game/ai/AISystemImpl.h"
#include "game/economy/StatisticImpl.h"
#include "game/graphics/PixelBufferTexture.h"
#include "game/gui/GraphicButton.h"
#include "game/gui/Picture.h"
#include "game/gui/ScrollBar.h"
#include "game/gui/Text.h"
#include "game/hud/GUIMainImpl.h"

#include <array>
#include <string>
#include <vector>

namespace
{
// Cuts each UTF-16 unit to one char, which is right for ASCII such as "Mar/07" or "-2400"; a text
// with other characters would not compare properly.
std::string StatisticsNarrow(const std::u16string& text)
{
    return std::string(text.begin(), text.end());
}

// Sets the month and the year; the other fields keep their defaults until a test fills them in.
StatisticMonthRecord Record(uint16_t month, uint16_t year)
{
    StatisticMonthRecord record;
    record.month = month;
    record.year = year;
    return record;
}

// The month data is global, so it is emptied before the GUI is built and again after the test. A
// game has to be started as well, because the tests need the statistics screen to be initialised.
class StatisticsTest : public hudtest::HudTest
{
protected:
    void SetUp() override
    {
        HudTest::SetUp();
        STATISTIC().SetMonthData({});
        ASSERT_TRUE(InitMainGUI());
        ASSERT_TRUE(StartIngame());
        ASSERT_TRUE(GUISTATISTIC().IsInitialised());
    }
    void TearDown() override
    {
        STATISTIC().SetMonthData({});
        // One test sets this maximum, and it would otherwise scale the graphs of later tests.
        STATISTIC().SetMaxParkValue(0.0f);
        HudTest::TearDown();
    }
    static GraphicButton* Button(const char16_t* name) { return GUISTATISTIC().GetButton(name); }
    static void Click(const char16_t* name)
    {
        GraphicButton* button = Button(name);
        ASSERT_NE(button, nullptr);
        // The check state is set before the event is fired, so that the handler finds the button
        // as after a real click. Type 2 covers the three mode buttons, of which one at a time is
        // checked: clicking "characters" unchecks "finances". Other buttons toggle.
        if (button->GetButtonType() == 2)
        {
            for (const char16_t* radio : {u"finances", u"characters", u"parkranking"})
                Button(radio)->SetChecked(false);
            button->SetChecked(true);
        }
        else
            button->SetChecked(!button->IsChecked());
        button->FireEvent(GUIBase::EventLeftClick);
    }
    // The graph's pixel as red, green, blue, alpha.
    static std::array<int, 4> Pixel(uint16_t x, uint16_t y)
    {
        uint8_t rgba[4] = {};
        // If reading fails, the pixel stays all zero. Its alpha of 0 matches neither kWhite nor
        // kBlack, so the comparison fails too.
        EXPECT_TRUE(GUISTATISTIC().GetGraphTexture()->GetPixel(x, y, rgba));
        return {rgba[0], rgba[1], rgba[2], rgba[3]};
    }
    // Makes the graph picture w x h pixels (its texture keeps the size Init gave it).
    static void GraphSize(uint16_t w, uint16_t h)
    {
        // Call this before the graph is drawn. The picture's size sets the drawing area, and the
        // texture must be at least as large for the drawing and the pixel checks to stay inside
        // it.
        GUISTATISTIC().GetGraphPicture()->SetPixelSize(w, h);
        ASSERT_GE(GUISTATISTIC().GetGraphTexture()->GetWidth(), w);
        ASSERT_GE(GUISTATISTIC().GetGraphTexture()->GetHeight(), h);
    }
};

const std::array<int, 4> kWhite = {255, 255, 255, 255};
const std::array<int, 4> kBlack = {0, 0, 0, 255};
} // namespace

TEST(StatisticsGraph, NextPowerOfTwo)
{
    // Powers of two and 0 stay as they are, and 552 goes up to 1024. For 40000 the next power,
    // 65536, does not fit into 16 bits, so the result is 32768, which is smaller than the input.
    const std::pair<uint16_t, uint16_t> cases[] = {{0, 0},     {1, 1},       {2, 2},
                                                   {3, 4},     {552, 1024},  {1024, 1024},
                                                   {1025, 2048}, {40000, 32768}};
    for (const auto& [n, power] : cases)
        EXPECT_EQ(GUIStatisticImpl::NextPowerOfTwo(n), power) << n;
}

TEST_F(StatisticsTest, TheTableShowsAColumnPerMonthWithItsCaption)
{
    GUIStatisticImpl& screen = GUISTATISTIC();
    AISYSTEM().SetGameSpeed(1);
    screen.Show(false);
    EXPECT_TRUE(screen.IsOpen());
    EXPECT_TRUE(GUIMAIN().IsPaused());
    for (size_t c = 0; c < screen.GetMonthHeaders().size(); ++c)
        EXPECT_FALSE(screen.GetMonthHeaders()[c][0]->IsVisible()) << c;
    // Both start at 1, so a call that left them untouched would fail the check for 0.
    int32_t low = 1, high = 1;
    screen.GetColumnScroll()->GetThumbRange(low, high);
    EXPECT_EQ(high, 0);

    // The year is cut to its last two digits, so 2007 gives "07", while the year 7 has one digit
    // and gives "7".
    std::vector<StatisticMonthRecord> records = {Record(3, 2007), Record(12, 2007), Record(1, 7)};
    records[0].entrymoneyaccount = 1500;
    records[0].buildcostsaccount = -2400;
    records[0].surplusaccount = -900;
    records[1].visitors = 42;
    STATISTIC().SetMonthData(records);
    screen.TimerTick(); // the open screen refreshes itself
    // An assertion, because the checks below index columns up to 5.
    ASSERT_EQ(screen.GetMonthHeaders().size(), 6u);
    EXPECT_EQ(StatisticsNarrow(screen.GetMonthHeaders()[0][0]->GetSourceText()), "Mar/07");
    EXPECT_EQ(StatisticsNarrow(screen.GetMonthHeaders()[1][0]->GetSourceText()), "Dec/07");
    EXPECT_EQ(StatisticsNarrow(screen.GetMonthHeaders()[2][0]->GetSourceText()), "Jan/7");
    EXPECT_FALSE(screen.GetMonthHeaders()[3][0]->IsVisible());
    // The first index is the month's column, the second the row within it. The first group holds
    // income, the second costs, and the sum has rows of its own.
    EXPECT_EQ(StatisticsNarrow(screen.GetValueRows1()[0][0]->GetSourceText()), "1500");
    EXPECT_EQ(StatisticsNarrow(screen.GetValueRows2()[0][0]->GetSourceText()), "-2400");
    EXPECT_EQ(StatisticsNarrow(screen.GetSumRows()[0][0]->GetSourceText()), "-900");
    // Three months fill columns 0 to 2, even where a value was never set; the columns from 3 on
    // are hidden.
    EXPECT_TRUE(screen.GetValueRows2()[2][0]->IsVisible());
    EXPECT_FALSE(screen.GetValueRows1()[3][0]->IsVisible());
    EXPECT_FALSE(screen.GetValueRows2()[5][0]->IsVisible());
    EXPECT_EQ(StatisticsNarrow(screen.GetLabelRows1()[0][0]->GetSourceText()), "Entrance fees");

    // The characters: six counts, no cost rows and no sum.
    Click(u"characters");
    // The character counts reuse the cells of the income rows: column 1, row 0 held money of the
    // second month and now shows its 42 visitors.
    EXPECT_EQ(StatisticsNarrow(screen.GetValueRows1()[1][0]->GetSourceText()), "42");
    EXPECT_EQ(StatisticsNarrow(screen.GetLabelRows1()[0][5]->GetSourceText()), "Devices");
    EXPECT_FALSE(screen.GetValueRows2()[0][0]->IsVisible());
    EXPECT_FALSE(screen.GetSumRows()[0][0]->IsVisible());
    EXPECT_FALSE(screen.GetText(u"tablemiddletext")->IsVisible());

    // Eight months, six columns: the table scrolls over two.
    records.resize(8, Record(5, 2008));
    STATISTIC().SetMonthData(records);
    screen.UpdateTable();
    screen.GetColumnScroll()->GetThumbRange(low, high);
    EXPECT_EQ(high, 2);
    // The thumb is moved in code, so its handler is called by hand. At position 2 the first column
    // shows the third record, "Jan/7".
    screen.GetColumnScroll()->SetThumbPos(2);
    screen.ColumnScrolled();
    EXPECT_EQ(StatisticsNarrow(screen.GetMonthHeaders()[0][0]->GetSourceText()), "Jan/7");

    screen.Hide();
    EXPECT_FALSE(screen.IsOpen());
    EXPECT_EQ(GUIMAIN().GetGameSpeed(), 1);
}

TEST_F(StatisticsTest, TheParkValueButtonOpensTheParkRankingGraph)
{
    GUIStatisticImpl& screen = GUISTATISTIC();
    screen.Show(true);
    EXPECT_TRUE(screen.IsGraphView());
    EXPECT_TRUE(Button(u"parkranking")->IsChecked());
    EXPECT_FALSE(Button(u"finances")->IsChecked());
    // The park ranking offers no switch between table and graph, and its legend is disabled. Both
    // come back into use with another mode.
    EXPECT_FALSE(Button(u"viewgraph")->IsVisible());
    EXPECT_FALSE(Button(u"viewtable")->IsVisible());
    EXPECT_TRUE(screen.GetLegendButtons()[0][0]->IsDisabled());
    EXPECT_TRUE(screen.GetGraphPicture()->IsVisible());
    EXPECT_FALSE(screen.GetColumnScroll()->IsVisible());
    EXPECT_TRUE(screen.GetGraphScroll()->IsVisible());

    // Back to the table in the finances mode.
    Click(u"finances");
    Click(u"viewtable");
    EXPECT_FALSE(screen.IsGraphView());
    EXPECT_TRUE(screen.GetText(u"tablemiddletext")->IsVisible());
    EXPECT_FALSE(screen.GetGraphPicture()->IsVisible());
}

TEST_F(StatisticsTest, ZoomStaysBetweenOneAndTen)
{
    GUIStatisticImpl& screen = GUISTATISTIC();
    screen.Show(false);
    Click(u"viewgraph");
    EXPECT_TRUE(Button(u"zoomin")->IsDisabled());
    // Calls the handler directly, past the disabled button, to show that the lower limit holds in
    // the handler as well.
    screen.ZoomInPressed();
    EXPECT_EQ(screen.GetZoom(), 1);
    // Twelve steps from 1 would reach 13; the zoom stops at 10. The repeat event is the one fired
    // while the button is held down.
    for (int i = 0; i < 12; ++i)
        Button(u"zoomout")->FireEvent(GUIBase::EventLeftRepeat);
    EXPECT_EQ(screen.GetZoom(), 10);
    EXPECT_TRUE(Button(u"zoomout")->IsDisabled());
    EXPECT_FALSE(Button(u"zoomin")->IsDisabled());

    // 40 months at zoom 2: the window starts at month 14 at the latest.
    STATISTIC().SetMonthData(std::vector<StatisticMonthRecord>(40, Record(1, 2000)));
    // Eight steps in from 10 lead to zoom 2.
    for (int i = 0; i < 8; ++i)
        screen.ZoomInPressed();
    ASSERT_EQ(screen.GetZoom(), 2);
    // The value starts at 0, so the expected 14 must come from the call. It leaves 26 of the 40
    // months from the last start on.
    int32_t low = 1, high = 0;
    screen.GetGraphScroll()->GetThumbRange(low, high);
    EXPECT_EQ(high, 14);
}

TEST_F(StatisticsTest, TheParkValueLineIsDrawnPixelByPixel)
{
    GUIStatisticImpl& screen = GUISTATISTIC();
    std::vector<StatisticMonthRecord> records(3, Record(1, 2000));
    records[0].parkvalue = 0;
    records[1].parkvalue = 50;
    records[2].parkvalue = 500; // capped at the maximum, 100
    // The scale runs from 0 to this maximum, not to the largest record: 50 lies halfway up, and
    // 500 is drawn at the top like 100.
    STATISTIC().SetMaxParkValue(100.0f);
    STATISTIC().SetMonthData(records);
    // Must come before Show, which already draws the graph.
    GraphSize(60, 100);
    screen.Show(true);
    EXPECT_EQ(StatisticsNarrow(screen.GetText(u"maxlinevalue")->GetSourceText()), "100");
    EXPECT_EQ(StatisticsNarrow(screen.GetText(u"minlinevalue")->GetSourceText()), "0");
    // Zoom 1: six steps of 10 pixels; the points (0, 99), (9, 50), (19, 0).
    EXPECT_EQ(Pixel(0, 99), kWhite);
    // Each step ends one pixel before the next multiple of 10, hence x = 9 and 19. Halfway up the
    // rows 0 to 99 is 49.5, drawn in row 50.
    EXPECT_EQ(Pixel(9, 50), kWhite);
    EXPECT_EQ(Pixel(19, 0), kWhite);
    EXPECT_EQ(Pixel(14, 25), kWhite); // on the second segment
    EXPECT_EQ(Pixel(59, 99), kWhite); // the zero line along the bottom
    EXPECT_EQ(Pixel(20, 0), kBlack);  // no line past the last month
    EXPECT_EQ(Pixel(30, 50), kBlack);
    // At x = 5 the first segment runs at about row 72, so row 50 lies above it and stays black.
    EXPECT_EQ(Pixel(5, 50), kBlack);
    // The texture beyond the picture stays black.
    EXPECT_EQ(Pixel(60, 99), kBlack);

    // Equal values: every point and the zero line on the bottom row.
    for (StatisticMonthRecord& record : records)
        record.parkvalue = 30;
    STATISTIC().SetMonthData(records);
    // Redraws at once instead of waiting for the next timer tick.
    screen.UpdateGraph();
    // The value 30 on a scale up to 100 would lie near row 69. With equal values the line lies on
    // the bottom row instead, one pixel high, as the black pixel above it shows.
    EXPECT_EQ(Pixel(9, 99), kWhite);
    EXPECT_EQ(Pixel(9, 98), kBlack);
    EXPECT_EQ(Pixel(0, 0), kBlack);
}

TEST_F(StatisticsTest, LegendButtonsAddTheirCategoriesLinesInTheirColours)
{
    GUIStatisticImpl& screen = GUISTATISTIC();
    std::vector<StatisticMonthRecord> records(2, Record(1, 2000));
    records[0].visitors = 10;
    records[1].visitors = 20;
    records[0].animals = 20;
    records[1].animals = 10;
    STATISTIC().SetMonthData(records);
    GraphSize(60, 100);
    screen.Show(false);
    Click(u"characters");
    Click(u"viewgraph");
    // No line chosen: black, and the scale texts keep their (empty) text.
    EXPECT_EQ(Pixel(0, 99), kBlack);
    EXPECT_EQ(screen.GetText(u"maxlinevalue")->GetSourceText(), u"");

    GraphicButton* visitors = screen.GetLegendButtons()[0][0];
    GraphicButton* animals = screen.GetLegendButtons()[0][2];
    // Click takes a button's name, but the legend buttons are reached by index, so the check state
    // and the event are set by hand in the same order.
    visitors->SetChecked(true);
    visitors->FireEvent(GUIBase::EventLeftClick);
    // One series 10 to 20: low 10, high 20; from (0, 99) to (9, 0) in dark red.
    EXPECT_EQ(Pixel(0, 99), (std::array<int, 4>{178, 0, 0, 255}));
    EXPECT_EQ(Pixel(9, 0), (std::array<int, 4>{178, 0, 0, 255}));
    EXPECT_EQ(StatisticsNarrow(screen.GetText(u"minlinevalue")->GetSourceText()), "10");
    animals->SetChecked(true);
    animals->FireEvent(GUIBase::EventLeftClick);
    // Animals fall from 20 to 10 while visitors rise from 10 to 20. The scale stays at 10 to 20,
    // and the second line runs the opposite way, from the top left down to (9, 99).
    EXPECT_EQ(Pixel(0, 0), (std::array<int, 4>{178, 0, 178, 255}));
    EXPECT_EQ(Pixel(9, 99), (std::array<int, 4>{178, 0, 178, 255}));

    // A change of mode unchecks the legend.
    Click(u"finances");
    EXPECT_FALSE(visitors->IsChecked());
    EXPECT_FALSE(animals->IsChecked());
}

TEST_F(StatisticsTest, AFailedInitOnlyPausesAndTouchesNoWidget)
{
    GUIStatisticImpl& screen = GUISTATISTIC();
    // The fixture has already built the screen, so it is taken down first; this also releases the
    // graph texture.
    screen.Exit();
    EXPECT_EQ(screen.GetGraphTexture(), nullptr);
    // The layout is valid in form but has just two pictures. The buttons, texts and scroll bars
    // the screen needs are missing, so Init refuses it.
    WriteLayout("statistics.txt",
                u"Type|Parent|Name|Texture|PixelPosX|PixelPosY|PixelSizeX|PixelSizeY\r\n"
                u"Picture||statisticsback||0|0|100|100\r\n"
                u"Picture||tabletextmid||0|0|100|100\r\n");
    EXPECT_FALSE(screen.Init());
    AISYSTEM().SetGameSpeed(2);
    // Show still pauses the game, but the screen does not count as open.
    screen.Show(true);
    EXPECT_TRUE(GUIMAIN().IsPaused());
    EXPECT_FALSE(screen.IsOpen());
    screen.TimerTick();
    screen.ZoomOutPressed();
    screen.ViewGraphPressed();
    screen.UpdateGraph();
    screen.UpdateTable();
    screen.Hide();
    // The zoom is still 1 after ZoomOutPressed and the timer count still 0 after TimerTick, so the
    // handlers changed nothing without a built screen.
    EXPECT_EQ(screen.GetZoom(), 1);
    EXPECT_EQ(screen.GetTimerCount(), 0u);
}
